#pragma once
// The LAN test server's "sound card": its microphone is a tone generator that runs in real time
// (20 ms at a time), its speaker keeps every sample it is given, so a test can check what the
// driver sent.
#include "netdriver/SoundDevices.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vyxsim {

class ToneDevices : public vyx::net::SoundDevices {
public:
    ToneDevices() = default;
    ~ToneDevices() override { close(); }

    void setToneFrequency(double hz) { frequency_ = hz; }
    void setToneAmplitude(double amplitude);
    // When the first block with a non-silent tone went to the session (the epoch before).
    std::chrono::steady_clock::time_point toneOnsetTime() const;

    QStringList inputNames() override { return {QStringLiteral("Tone")}; }
    QStringList outputNames() override { return {QStringLiteral("Recorder")}; }
    int openCapture(int device, int rate, int periodSamples, vyx::net::CaptureSink sink, QString* error) override;
    int openPlayback(int device, int rate, int bufferSamples, QString* error) override;
    void play(const std::int16_t* samples, std::size_t count) override;
    void close() override;

    // What was played (the decoded audio from the client), at playbackRate().
    std::vector<std::int16_t> received() const;
    int playbackRate() const { return playRate_.load(); }
    void clearReceived();

private:
    void run(int rate, int periodSamples);
    void stopCapture();

    std::atomic<double> frequency_{1000.0};
    std::atomic<double> amplitude_{8000.0};
    std::atomic<int> playRate_{0};
    mutable std::mutex onsetMutex_;
    std::chrono::steady_clock::time_point onset_{};
    std::mutex sinkMutex_;
    vyx::net::CaptureSink sink_;
    std::thread thread_;
    std::mutex stopMutex_;
    std::condition_variable stopCv_;
    bool stop_ = false;
    mutable std::mutex playMutex_;
    std::vector<std::int16_t> received_;
    bool playing_ = false;
};

}  // namespace vyxsim
