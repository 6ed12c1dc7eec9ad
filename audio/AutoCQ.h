#pragma once
// CAutoCQ: the voice keyer page among the main window's tab pages. Four spoken phrases
// (Frase1.wav .. Frase4.wav in the data folder), each with Record, Transmit and Loop buttons
// and a loop pause: Transmit keys the radio and plays the phrase once; Loop keys, plays,
// unkeys, waits the pause (measured from the unkeying) and starts again until released.
//
// The transmitter is never left keyed: every way a run ends unkeys it (the end of the
// playback, a playback that fails, Stop, the link dropping, the program closing), and a guard
// unkeys a phrase that is still keyed two seconds after its file's length. No phrase plays
// while the radio is not keyed: the phrase starts once the key has gone out to the radio, and a
// key the window refused (its send queue is full), one still on its way after kKeyWaitMs (the
// line is busy), or one a release took back before it went out ends the run before anything
// plays, and the page says so.
#include "controls/TabPageSSL.h"

#include <QString>
#include <QTimer>

#include <cstdint>

class CAudioRecorder;

namespace vyx {
class MainDialogHost;

// What the keyer needs of the main window to key the radio.
class KeyerHost {
public:
    virtual ~KeyerHost() = default;
    // Keys (true) or unkeys the transmitter: CI-V 1C 00 01 or 1C 00 00, without waiting. False
    // when a key was refused (the send queue is full, or the program ends): the radio was not
    // told and stays in receive. A release is never refused.
    virtual bool SetPtt(bool on) = 0;
    // Where the last key SetPtt(true) took stands: on its way (queued, or on the line until its
    // exchange with the radio ends), gone out to the radio, or taken back before it went out (a
    // release went ahead of it).
    enum class KeyState { OnItsWay, OnAir, TakenBack };
    virtual KeyState LastKey() const = 0;
    // A command sent now reaches the radio.
    virtual bool LinkUp() const = 0;
    // The program is shutting down.
    virtual bool Closing() const = 0;
};
}  // namespace vyx

class CAutoCQ : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 253;
    static constexpr int kRecordIds[4] = {1188, 1189, 1190, 1191};
    static constexpr int kTransmitIds[4] = {1184, 1185, 1186, 1187};
    static constexpr int kLoopIds[4] = {1192, 1193, 1194, 1195};
    static constexpr int kPauseIds[4] = {1104, 1105, 1106, 1107};
    // The longest loop pause: one day.
    static constexpr int kMaxPauseMs = 86400 * 1000;
    // How long after its file's length a phrase may still be keyed while its playback stands
    // still.
    static constexpr int kGuardMs = 2000;
    // How long a key taken may be on its way to the radio before the run ends unplayed: about a
    // second of other programs' share of the line, and the frames the program queued itself.
    static constexpr int kKeyWaitMs = 3000;

    explicit CAutoCQ(QWidget* parent = nullptr);
    ~CAutoCQ() override;

    vyx::MainDialogHost* mainDialog = nullptr;
    vyx::KeyerHost* keyerHost = nullptr;
    // The recorder that records and plays the phrases (g_pAudioRecorder when not set).
    CAudioRecorder* recorder = nullptr;
    bool initialised = false;
    // The main window's audio recorder mode: 0 (audio support off) disables the whole page.
    int audioRecorderMode = 0;

    int phrase = 0;
    int buttonId = 0;
    int loopPauseMs = 0;
    std::uint8_t recording = 0;
    std::uint8_t transmitting = 0;
    std::uint8_t looping = 0;
    // Monotonic ms when SetPtt last unkeyed.
    qint64 pttOffTick = 0;

    // Non-zero enables, 0 disables the twelve buttons and the four pause fields (all stay
    // disabled while audioRecorderMode is 0).
    void EnableButtons(int on);
    // The pause fields, as whole seconds, to [AutoCQ] Pausa1..Pausa4.
    void SavePauses();

    void RecordPhrase(int n, int id);
    void TransmitPhrase(int n, int id);
    // c: the Loop button's check state; p: the pause in ms. 0 running or stopped, 1 failed.
    int LoopPhrase(bool c, int n, int id, int p);
    // False when the key was refused: the radio stays in receive.
    bool SetPtt(bool on);
    bool keyed() const { return keyed_; }
    // The end of a phrase's playback (WM_PLAYBACK_DONE).
    void OnPlaybackDone();
    // The program closes: unkey, stop and play nothing more.
    void StopForShutdown();
    // A pause field's seconds as ms, within 0 .. kMaxPauseMs.
    static int PauseMs(double seconds);

protected:
    bool OnInitDialog() override;
    bool event(QEvent* e) override;

private:
    CAudioRecorder* rec() const;
    QString phraseFile(int n) const;
    void setButton(int id, const QString& text, int tooltipId);
    void endTransmit();
    void endLoop();
    void startPhrase();
    void onLoopPauseEnd();
    void failPlay(int result, bool loop);
    void tellKeyRefused();
    // The key was taken: the phrase plays once it has gone out to the radio.
    void awaitKey();
    void onKeyLook();
    void playKeyed();
    void armGuard();
    void watchLink();
    void onLinkWatch();

    bool keyed_ = false;
    bool unkeyPending_ = false;
    qint64 guardProgress_ = -1;
    qint64 keyTakenTick_ = 0;
    QTimer keyTimer_;
    QTimer pauseTimer_;
    QTimer guardTimer_;
    QTimer linkTimer_;
};

extern CAutoCQ* g_pAutoCQ;
