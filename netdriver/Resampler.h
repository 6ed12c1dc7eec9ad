#pragma once
// Sampling-rate conversion of 16-bit mono audio (speexdsp); a pass-through when both rates are equal.
#include <cstdint>
#include <vector>

struct SpeexResamplerState_;

namespace vyx::net {

class Resampler {
public:
    Resampler(int fromRate, int toRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts `count` samples and appends the result to `out`.
    void process(const std::int16_t* in, std::size_t count, std::vector<std::int16_t>& out);
    bool passThrough() const { return state_ == nullptr; }
    int fromRate() const { return from_; }
    int toRate() const { return to_; }

private:
    int from_;
    int to_;
    SpeexResamplerState_* state_ = nullptr;
};

}  // namespace vyx::net
