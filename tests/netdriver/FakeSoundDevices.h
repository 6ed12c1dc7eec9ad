#pragma once
// An in-process sound device for exact tests: the test feeds the samples the "microphone"
// records and reads back every sample the session played, with the time it came.
#include "netdriver/SoundDevices.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace vyxtest {

class FakeSoundDevices : public vyx::net::SoundDevices {
public:
    using Clock = std::chrono::steady_clock;

    // ---- switches ----
    QStringList inputs{QStringLiteral("Fake Microphone")};
    QStringList outputs{QStringLiteral("Fake Speaker")};
    int captureRate = 0;   // 0: the rate asked for
    int playbackRate = 0;  // 0: the rate asked for
    bool failCapture = false;
    bool failPlayback = false;

    QStringList inputNames() override { return inputs; }
    QStringList outputNames() override { return outputs; }

    int openCapture(int device, int rate, int periodSamples, vyx::net::CaptureSink sink, QString* error) override {
        std::lock_guard l(mutex_);
        openedInput = device;
        capturePeriod = periodSamples;
        if (failCapture || device >= int(inputs.size())) {
            *error = QStringLiteral("Fake Microphone is busy");
            return 0;
        }
        sink_ = std::move(sink);
        capturing_ = true;
        return openedCaptureRate = captureRate ? captureRate : rate;
    }
    int openPlayback(int device, int rate, int bufferSamples, QString* error) override {
        std::lock_guard l(mutex_);
        openedOutput = device;
        playbackBuffer = bufferSamples;
        if (failPlayback || device >= int(outputs.size())) {
            *error = QStringLiteral("Fake Speaker is busy");
            return 0;
        }
        playing_ = true;
        return openedPlaybackRate = playbackRate ? playbackRate : rate;
    }
    void play(const std::int16_t* samples, std::size_t count) override {
        std::lock_guard l(mutex_);
        if (!playing_)
            return;
        played_.insert(played_.end(), samples, samples + count);
        playTimes_.push_back({Clock::now(), played_.size()});
        changed_.notify_all();
    }
    void close() override {
        std::lock_guard l(mutex_);
        sink_ = nullptr;
        if (capturing_ || playing_)
            closedAt = Clock::now();
        capturing_ = playing_ = false;
        ++closes;
    }

    // ---- the test's side ----
    // Records `samples` as the microphone would; false when capture is not open.
    bool feed(const std::vector<std::int16_t>& samples) {
        std::lock_guard l(mutex_);
        if (!capturing_ || !sink_)
            return false;
        sink_(samples.data(), samples.size());
        return true;
    }
    std::vector<std::int16_t> played() const {
        std::lock_guard l(mutex_);
        return played_;
    }
    bool waitPlayed(std::size_t count, int timeoutMs) const {
        std::unique_lock l(mutex_);
        return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return played_.size() >= count; });
    }
    // When the sample at `index` was handed over.
    Clock::time_point playTime(std::size_t index) const {
        std::lock_guard l(mutex_);
        for (const auto& [t, end] : playTimes_)
            if (end > index)
                return t;
        return {};
    }
    void clearPlayed() {
        std::lock_guard l(mutex_);
        played_.clear();
        playTimes_.clear();
    }
    bool capturing() const {
        std::lock_guard l(mutex_);
        return capturing_;
    }

    int openedInput = -2, openedOutput = -2;
    int openedCaptureRate = 0, openedPlaybackRate = 0;
    int capturePeriod = 0, playbackBuffer = 0;
    int closes = 0;
    Clock::time_point closedAt{};  // when an open device was last closed

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    vyx::net::CaptureSink sink_;
    bool capturing_ = false;
    bool playing_ = false;
    std::vector<std::int16_t> played_;
    std::vector<std::pair<Clock::time_point, std::size_t>> playTimes_;
};

// Strength of `frequency` in `samples` at `rate` (Goertzel), relative to the signal's power: near
// 1 for a pure tone of that frequency, near 0 for anything else.
inline double toneShare(const std::vector<std::int16_t>& samples, int rate, double frequency) {
    if (samples.empty())
        return 0;
    const double w = 2 * 3.14159265358979323846 * frequency / rate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (std::int16_t x : samples) {
        const double s0 = x + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += double(x) * x;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return energy > 0 ? 2 * power / (double(samples.size()) * energy) : 0;
}

inline std::vector<std::int16_t> tone(int rate, double frequency, int count, double amplitude = 8000,
                                      int start = 0) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = std::int16_t(amplitude * std::sin(2 * 3.14159265358979323846 * frequency * (start + i) / rate));
    return out;
}

}  // namespace vyxtest
