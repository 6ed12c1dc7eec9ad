#pragma once
// The system's sound devices through Qt Multimedia (PulseAudio or PipeWire here). The devices
// live on a thread of their own with its own event loop, so the host's threads never drive them.
#include "netdriver/SoundDevices.h"

#include <QList>
#include <QThread>

#include <deque>
#include <mutex>

class QAudioSink;
class QAudioSource;
class QIODevice;
class QTimer;

namespace vyx::net {

class QtSoundDevices : public SoundDevices {
public:
    QtSoundDevices();
    ~QtSoundDevices() override;

    QStringList inputNames() override;
    QStringList outputNames() override;
    int openCapture(int device, int rate, int periodSamples, CaptureSink sink, QString* error) override;
    int openPlayback(int device, int rate, int bufferSamples, QString* error) override;
    void play(const std::int16_t* samples, std::size_t count) override;
    void close() override;

private:
    void onThread(const std::function<void()>& call);
    void readCaptured();
    void feedSink();
    // On the devices' thread, once a stream opened after them is ready: the sinks stopped before
    // can no longer be called back, and go.
    void dropStoppedSinks();

    QThread thread_;
    std::mutex threadMutex_;  // the start of the thread
    QObject* worker_ = nullptr;
    QAudioSource* source_ = nullptr;
    QIODevice* sourceIo_ = nullptr;
    QAudioSink* sink_ = nullptr;
    QIODevice* sinkIo_ = nullptr;
    // Sinks stopped by close() (and by the devices of an earlier load of the driver), kept until
    // the sound server can no longer answer for them (see close()).
    QList<QObject*> stoppedSinks_;
    QTimer* feedTimer_ = nullptr;
    CaptureSink captureSink_;
    QByteArray captureRest_;
    std::mutex ringMutex_;
    std::deque<std::int16_t> ring_;
    std::size_t ringLimit_ = 0;
    bool playing_ = false;
};

}  // namespace vyx::net
