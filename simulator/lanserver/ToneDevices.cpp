/*
 * Stands in for a sound card. openCapture starts a thread that generates a sine tone one period at
 * a time at real-time pace and hands each block to the session's sink. openPlayback and play
 * record what the session decodes, bounded to two minutes. Frequency and amplitude are atomics
 * read once per block, and the first non-silent block delivered to a sink stamps onset_. close
 * stops the generator and the recording but keeps the recorded samples.
 */
#include "simulator/lanserver/ToneDevices.h"

#include <cmath>

namespace vyxsim {

// Stops any earlier generator before installing the new sink. The requested rate is always
// accepted and returned, and device and error are unused.
int ToneDevices::openCapture(int, int rate, int periodSamples, vyx::net::CaptureSink sink, QString*) {
    stopCapture();
    {
        std::lock_guard l(sinkMutex_);
        sink_ = std::move(sink);
    }
    {
        std::lock_guard l(stopMutex_);
        stop_ = false;
    }
    thread_ = std::thread([this, rate, periodSamples] { run(rate, periodSamples); });
    return rate;
}

void ToneDevices::run(int rate, int periodSamples) {
    // One period at a time, on a steady clock, as a sound card delivers it.
    const int period = std::max(1, periodSamples);
    // One period's duration in microseconds, e.g. 960 samples at 48000 Hz gives 20000.
    const auto step = std::chrono::microseconds(std::int64_t(period) * 1000000 / rate);
    auto next = std::chrono::steady_clock::now();
    std::int64_t n = 0;
    std::vector<std::int16_t> block(static_cast<std::size_t>(period));
    for (;;) {
        // n keeps counting across blocks, so the sine stays continuous and a new frequency takes
        // effect at the next block.
        const double w = 2 * 3.14159265358979323846 * frequency_.load() / rate;
        const double a = amplitude_.load();
        for (int i = 0; i < period; ++i, ++n)
            block[std::size_t(i)] = std::int16_t(a * std::sin(w * double(n)));
        {
            std::lock_guard l(sinkMutex_);
            if (sink_) {
                if (a != 0) {
                    std::lock_guard o(onsetMutex_);
                    if (onset_ == std::chrono::steady_clock::time_point{})
                        onset_ = std::chrono::steady_clock::now();
                }
                sink_(block.data(), block.size());
            }
        }
        // Deadlines advance from the first one rather than from now, so pacing does not drift.
        // Setting stop_ ends the wait at once.
        next += step;
        std::unique_lock l(stopMutex_);
        if (stopCv_.wait_until(l, next, [this] { return stop_; }))
            return;
    }
}

void ToneDevices::setToneAmplitude(double amplitude) {
    amplitude_ = amplitude;
    std::lock_guard o(onsetMutex_);
    // Resetting onset_ lets the next non-silent block stamp a fresh onset time.
    onset_ = {};
}

std::chrono::steady_clock::time_point ToneDevices::toneOnsetTime() const {
    std::lock_guard o(onsetMutex_);
    return onset_;
}

// Clears earlier recordings and stores the rate that playbackRate reports.
int ToneDevices::openPlayback(int, int rate, int, QString*) {
    std::lock_guard l(playMutex_);
    received_.clear();
    playing_ = true;
    playRate_ = rate;
    return rate;
}

void ToneDevices::play(const std::int16_t* samples, std::size_t count) {
    std::lock_guard l(playMutex_);
    if (!playing_)
        return;
    received_.insert(received_.end(), samples, samples + count);
    // Keeps only the newest rate*120 samples, e.g. 960000 at 8000 Hz, trimming from the front.
    // Samples arriving before openPlayback or after close are dropped.
    const std::size_t limit = std::size_t(std::max(1, playRate_.load())) * 120;  // two minutes at most
    if (received_.size() > limit)
        received_.erase(received_.begin(), received_.begin() + std::ptrdiff_t(received_.size() - limit));
}

void ToneDevices::stopCapture() {
    {
        std::lock_guard l(stopMutex_);
        stop_ = true;
    }
    // The notify wakes run's timed wait immediately, so the join does not wait out a period.
    stopCv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard l(sinkMutex_);
    sink_ = nullptr;
}

void ToneDevices::close() {
    stopCapture();
    std::lock_guard l(playMutex_);
    playing_ = false;
}

std::vector<std::int16_t> ToneDevices::received() const {
    std::lock_guard l(playMutex_);
    return received_;
}

void ToneDevices::clearReceived() {
    std::lock_guard l(playMutex_);
    received_.clear();
}

}  // namespace vyxsim
