#pragma once
// CAudioRecorder: the one audio recorder of the program, a floating window with Record, Pause,
// Play and Settings, the elapsed time, the file name and "Record only if SQL OFF". Record and
// Play serve every other part of the program (skeds, voice keyer, PTT window, shutdown).
#include "audio/WaveEngine.h"
#include "controls/MyFontDialog.h"

#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>

namespace vyx {
class MainDialogHost;

// The squelch messages of the frame parser (WM_USER + 12 and + 13).
constexpr unsigned WM_SQUELCH_CLOSED = 0x0400 + 12;
constexpr unsigned WM_SQUELCH_OPEN = 0x0400 + 13;

// The recording format block kept in the profile (AudioRecorder\Format).
QByteArray readRecordingFormat();
void writeRecordingFormat(const QByteArray& block);

// Posted to the window a playback was started for when it ends (WM_PLAYBACK_DONE).
class PlaybackDoneEvent : public QEvent {
public:
    static QEvent::Type type();
    PlaybackDoneEvent() : QEvent(type()) {}
};
}  // namespace vyx

class CAudioRecorder : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 252;
    static constexpr int kRecordId = 1112;
    static constexpr int kPauseId = 1059;
    static constexpr int kPlayId = 1198;
    static constexpr int kSettingsId = 1060;
    static constexpr int kFileNameId = 1200;
    static constexpr int kTimeId = 1201;
    static constexpr int kRecSqlId = 1202;
    static constexpr int kSliderId = 1204;

    // Record's result while a recording runs.
    static constexpr int kAlreadyRecording = 52;

    explicit CAudioRecorder(QWidget* parent = nullptr);
    ~CAudioRecorder() override;

    vyx::MainDialogHost* mainDialog = nullptr;
    std::uint8_t initialised = 0;
    CWaveEngine engine;
    QString fileName = QStringLiteral("AUTO");
    QString folder;

    // start: records `file` ("AUTO": a name from the UTC clock) in `folder` (empty: the data
    // folder): 0, 52 while recording, or the engine's codes. !start stops a recording: 0.
    int Record(bool start, const QString& file, const QString& folder, bool append = false, bool appendIfExists = false);
    // start: plays `file` of `folder` from byteOffset for length bytes (0, 0: all); `notify`
    // gets a PlaybackDoneEvent when it ends: 0, 2 while playing, 1 while recording or the file
    // check's codes 1..8, or the engine's codes (11 the file cannot be opened). !start stops: 0.
    int Play(bool start, const QString& file, const QString& folder, quint32 byteOffset = 0, quint32 length = 0,
             QObject* notify = nullptr);
    void SetPause(bool pause);
    // The voice keyer holds the recorder between two repetitions of a phrase: meanwhile Play
    // answers 2 and Record 1, as during a playback.
    void SetKeyerHold(bool hold) { keyerHold_ = hold; }
    bool keyerHold() const { return keyerHold_; }
    // The file of the recording that runs now; empty while none runs.
    QString recordingPath() const;

    // Button handlers: they act on the check state as they find it.
    void OnRecord();
    void OnPause();
    void OnPlay();
    // Settings button: the audio settings while idle, then the settings read again.
    void OnSettings();
    // The frame parser's squelch messages (only while "Record only if SQL OFF" is ticked).
    void OnSquelchMessage(unsigned message);
    // Every second: blinks Pause while paused, else shows position and time.
    void OnTimerTick();
    // One audio block of the rig driver: appended while recording and not paused.
    void OnDriverAudio(const std::uint8_t* bytes, int length);
    // The position slider: pressed pauses a playback, released restarts it at that byte.
    void OnPausePlay();
    void OnSliderReleased();
    // A seek is restarting the playback.
    bool seeking() const { return seeking_; }

    void SaveSettings();
    void LoadSettings();

    bool isChecked(int id) const;
    void setChecked(int id, bool on);
    // "VYX%y%m%d%H%M%S.WAV" of the UTC clock.
    static QString MakeAutoWaveName();
    // The automatic name, or when a file of that name exists in `dir` (a recording of the same
    // second) the first free "VYX..._n.WAV".
    static QString MakeFreeAutoWaveName(const QString& dir);
    // The file name field's rule: empty -> AUTO; a name without ".wav"/".WAV" gets ".WAV".
    static QString NormaliseFileName(const QString& name);
    // Alternates while paused (the blinking Pause button).
    bool pauseBlink() const { return pauseBlink_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}  // Esc does nothing; the close box hides the window
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onPlaybackEnded();
    void onRecordingFailed(const QString& path, const QString& why);
    QString pathOf(const QString& file, const QString& dir) const;
    // The same text for every way of writing one file's path.
    static QString fileKey(const QString& path);
    // A new name from the clock for a recording in `dir`, kept from the Record button.
    QString newAutoName(const QString& dir);
    void setUsable(int id, bool usable);
    void saveRect();

    QPointer<QObject> notifyWindow_;
    bool notifyPending_ = false;
    bool pauseBlink_ = false;
    bool seeking_ = false;
    bool keyerHold_ = false;
    QString captionText_;
    QString recordingPath_;
    // Files the Record button never writes over: every file a playback was asked for, and
    // every recording named from the clock.
    QSet<QString> keptFiles_;
};

extern CAudioRecorder* g_pAudioRecorder;
