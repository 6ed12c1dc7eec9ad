#pragma once
// CWaveEngine: records audio into WAV files and plays WAV files back, one operation at a time,
// through the system's sound devices (Qt Multimedia). When the rig driver delivers the audio
// no input device is opened: the driver's blocks are appended with WriteData. Every outcome is
// an integer result code, 0 meaning success. UI thread only.
#include "audio/WavFile.h"
#include "shared/WaveDevice.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QAudioSink;
class QAudioSource;
class QIODevice;

namespace vyx {
class MainDialogHost;
}

class CWaveEngine : public QObject {
    Q_OBJECT
public:
    enum State { Idle = 0, Recording = 1, Playing = 2 };
    // The size of the format block: the fixed part and room for a codec's extra bytes.
    static constexpr int kMaxFormatSize = 50;

    CWaveEngine();
    ~CWaveEngine() override;

    vyx::MainDialogHost* mainWindow = nullptr;

    // Opens audio support once: 0 ready (also when already open), 1 no input device exists.
    int Init();
    bool IsInitialised() const { return initialised_; }
    int GetMaxFormatSize() const { return kMaxFormatSize; }
    // Copies the engine's format block size from `format` (at least the 18-byte fixed part and
    // its cbSize extra bytes are read; the rest of the block is zero-filled).
    void SetFormat(const vyx::WaveFormatEx* format);
    // The current format block (GetMaxFormatSize bytes).
    const std::uint8_t* GetFormat() const { return format_.get(); }
    // Frees the format block and clears the initialised state; stops what runs.
    void Release();

    // Starts a recording into a new file: 0, 1 the input device cannot be opened, 10 + n the
    // file could not be created (n 11..17).
    int Record(const QString& path);
    void StopRecording();
    int PauseRecording(bool pause);
    // Appends a block of the driver's audio; 1 when the write was short.
    int WriteData(const std::uint8_t* bytes, int count);

    // Starts a playback of `length` bytes (0: to the end) from `startOffset` of the data
    // chunk: 0, 1 a device is already open, 10 + n the file check failed (n 1..8), 2 the
    // output device cannot play the file's format.
    int Play(const QString& path, quint32 startOffset, quint32 length);
    // The file check alone: 0 or n (1..8); `bytesToPlay` gets the bytes that would play.
    int OpenPlayFile(const QString& path, quint32 startOffset, quint32 length, quint32* bytesToPlay = nullptr);
    void StopPlaying();
    int PausePlayback(bool pause);

    State state() const { return state_; }
    bool deviceOpen() const { return deviceOpen_; }
    // Playing: bytes played plus the start offset; recording: data bytes written; idle 0.
    qint64 GetPosition() const;
    // "%d:%02d:%02d" of the time since the device started; empty when idle.
    QString GetTimeText() const;
    static QString TimeText(qint64 milliseconds);
    // The names the recorder's caption shows: "PCM" and "11.025 kHz, 8 Bit, Mono".
    static QString FormatTagName(const vyx::WaveFormatEx& format);
    static QString FormatName(const vyx::WaveFormatEx& format);

    // Called when a playback ends by itself or is stopped.
    std::function<void()> onPlaybackEnded;

private:
    bool driverAudio() const;
    void readInput();
    void finishPlayback();

    bool initialised_ = false;
    std::unique_ptr<std::uint8_t[]> format_;
    State state_ = Idle;
    bool deviceOpen_ = false;
    quint32 startOffset_ = 0;
    CWaveDevice inputDevice_;
    CWaveDevice outputDevice_;
    vyx::WavWriter writer_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* sourceIo_ = nullptr;
    std::unique_ptr<QAudioSink> sink_;
    std::unique_ptr<QIODevice> playIo_;
    qint64 recordStartMs_ = 0;
};
