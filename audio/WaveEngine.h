#pragma once
// CWaveEngine: records audio into WAV files and plays WAV files back, one operation at a time,
// through the system's sound devices (Qt Multimedia). When the rig driver delivers the audio
// no input device is opened: the driver's blocks are appended with WriteData. Every outcome is
// an integer result code, 0 meaning success. UI thread only.
//
// The recording format (the "format block", kMaxFormatSize bytes) and the format of the file
// being played are kept apart: a playback never changes what the next recording uses.
#include "audio/WavFile.h"
#include "shared/WaveDevice.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QAudioSink;
class QAudioSource;
class QIODevice;
class QWidget;

namespace vyx {
class MainDialogHost;
}

class CWaveEngine : public QObject {
    Q_OBJECT
public:
    enum State { Idle = 0, Recording = 1, Playing = 2 };
    // The size of the format block: the fixed part and room for a codec's extra bytes.
    static constexpr int kMaxFormatSize = 50;
    // Bytes per playback buffer; a buffer holds whole sample frames.
    static constexpr int kBufferSize = 32000;

    CWaveEngine();
    ~CWaveEngine() override;

    vyx::MainDialogHost* mainWindow = nullptr;

    // Opens audio support once: 0 ready (also when already open), 1 the system has no input
    // device.
    int Init();
    bool IsInitialised() const { return initialised_; }
    int GetMaxFormatSize() const { return kMaxFormatSize; }
    // Takes a recording format from a block of `length` bytes: at most kMaxFormatSize bytes are
    // copied, never more than given, the rest of the block is zero-filled. A block that is no
    // usable PCM format (IsUsablePcm) is refused: false, the format stays as it was.
    bool SetFormat(const std::uint8_t* block, int length);
    bool SetFormat(const vyx::WaveFormatEx& format);
    // The current recording format block (GetMaxFormatSize bytes); null before Init.
    const std::uint8_t* GetFormat() const { return format_.get(); }
    vyx::WaveFormatEx format() const;
    // "PCM" and "11.025 kHz, 8 Bit, Mono" of the recording format.
    QString GetFormatTagName() const;
    QString GetFormatName() const;
    // Frees the format block and clears the initialised state; stops what runs.
    void Release();

    // PCM with 1..8 channels of 8, 16 or 32 bits, 1000..384000 samples per second and the
    // block alignment those give.
    static bool IsUsablePcm(const vyx::WaveFormatEx& format);
    // Selects the input device the chooser asks (Init and Record select the saved one).
    void SelectInputDevice(const QString& name) { inputDevice_.SelectByName(true, name); }
    // The PCM formats offered by the chooser that the selected input device records.
    QList<vyx::WaveFormatEx> RecordableFormats();
    // The format chooser: a list of the formats the input device records, the current one
    // selected. 0 another format was chosen, -1 unchanged or cancelled, 1 error (not
    // initialised, or the device records none of them).
    int ChooseFormat(QWidget* owner, const QString& title);
    // Whether the device named by `name` ("  Default" or a device's name) records (input) or
    // plays the format.
    static bool DeviceAccepts(bool input, const QString& name, const vyx::WaveFormatEx& format);

    // Starts a recording into a new file: 0, 1 the input device cannot be opened (or there is
    // none), 10 + n the file could not be created (n 11..17), 5 the device did not start.
    int Record(const QString& path);
    void StopRecording();
    int PauseRecording(bool pause);
    // Appends a block of the driver's audio; 1 when the write was short (the recording stops).
    int WriteData(const std::uint8_t* bytes, int count);

    // Starts a playback of `length` bytes (0: to the end) from `startOffset` of the data
    // chunk: 0, 1 a device is already open, 10 + n the file check failed (n 1..8), 2 the
    // output device cannot play the file's format.
    int Play(const QString& path, quint32 startOffset, quint32 length);
    // The file check alone: 0 or n (1..8); `bytesToPlay` gets the bytes that would play.
    int OpenPlayFile(const QString& path, quint32 startOffset, quint32 length, quint32* bytesToPlay = nullptr);
    void StopPlaying();
    int PausePlayback(bool pause);
    // Restarts the running playback at `position` (bytes of the data chunk, aligned down to
    // whole sample frames): 0, 20 beyond the part being played, 21 no playback device open,
    // 22 nothing was played yet, 23 a recording runs, or Play's codes. The stopped playback
    // does not count as ended; a restart that fails ends the playback.
    int SeekPlayback(quint32 position);

    State state() const { return state_; }
    bool deviceOpen() const { return deviceOpen_; }
    // Playing: bytes played plus the start offset; recording: data bytes written; idle 0.
    qint64 GetPosition() const;
    // "%d:%02d:%02d" of the device position since it was opened: the time played, or the
    // time of the audio recorded (from the sound card or the rig driver); a pause holds it.
    // Empty when idle.
    QString GetTimeText() const;
    static QString TimeText(qint64 milliseconds);
    static QString FormatTagName(const vyx::WaveFormatEx& format);
    static QString FormatName(const vyx::WaveFormatEx& format);
    // The playing file's length in ms (0 when idle).
    qint64 playDurationMs() const;
    // The ms of the playing part handed to the sound server so far (0 when idle).
    qint64 processedMs() const;

    // Called once when a playback ends, by itself, by StopPlaying or by a failed seek.
    std::function<void()> onPlaybackEnded;

private:
    bool driverAudio() const;
    void readInput();
    void finishPlayback(int generation);
    void closePlayback();
    void onSinkState(int generation);
    qint64 playedMs() const;
    qint64 recordedMs() const;
    void armEndTimer();
    void onEndTimer();

    bool initialised_ = false;
    std::unique_ptr<std::uint8_t[]> format_;
    vyx::WaveFormatEx playFormat_{};
    State state_ = Idle;
    bool deviceOpen_ = false;
    quint32 startOffset_ = 0;
    // The running recording's bytes per second, as its file header says.
    qint64 recordBytesPerSec_ = 0;
    // The recording is paused: what the input still delivers is not written.
    bool recordPaused_ = false;
    quint32 bytesToPlay_ = 0;
    QString playPath_;
    CWaveDevice inputDevice_;
    CWaveDevice outputDevice_;
    vyx::WavWriter writer_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* sourceIo_ = nullptr;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QIODevice> playIo_;
    // The playback's clock, without its pauses: when the data ran out, the end is told once
    // the sound itself has been played.
    QElapsedTimer playClock_;
    qint64 pausedMs_ = 0;
    QElapsedTimer pauseClock_;
    int generation_ = 0;
    QTimer endTimer_;
    bool draining_ = false;
    // What the sound server still holds when the file's length has passed.
    static constexpr int kEndTailMs = 100;
    static constexpr qint64 kSinkBufferUs = 200000;
};
