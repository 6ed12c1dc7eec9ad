#pragma once
// The experimental linear predictive encoding of RTP payload type 7 ("LPC", 8000 Hz): every
// 20 ms frame of 160 samples travels as 14 bytes,
//
//   bytes 0-1   pitch period in samples x 256, unsigned, most significant byte first; 0 = unvoiced
//   byte  2     gain x 256, unsigned (the excitation's RMS over the 240-sample analysis window,
//               samples scaled to -1..1)
//   byte  3     0 (sent as 0, not read)
//   bytes 4-13  the ten reflection coefficients k1..k10 x 128, signed; A(z) = 1 + sum a_j z^-j
//               predicts x[n] from -sum a_j x[n-j], k_i is the i-th Levinson step's a_i
//
// This is the layout the server's audio library reads and writes.
//
// The encoder analyses the current frame with the 80 samples before it (a scaled Hamming
// window of 240 samples, tenth-order autocorrelation LPC) and finds the pitch on a low-passed
// copy of the last three frames. The decoder excites the all-pole lattice with a pulse train (voiced) or noise
// (unvoiced), interpolating period, gain and coefficients across a frame from the previous
// frame's values when both are voiced.
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vyx::net {

constexpr int kLpcFrameSamples = 160;
constexpr int kLpcFrameBytes = 14;
constexpr int kLpcOrder = 10;
constexpr int kLpcFirstCoefficient = 4;  // byte of k1

// One frame's parameters, as the 14 bytes carry them.
struct LpcFrame {
    std::uint16_t period = 0;  // samples x 256; 0 = unvoiced
    std::uint8_t gain = 0;     // x 256
    std::array<std::int8_t, kLpcOrder> k{};  // x 128

    std::array<std::uint8_t, kLpcFrameBytes> pack() const;
    static LpcFrame unpack(const std::uint8_t* bytes);
};

class LpcEncoder {
public:
    LpcEncoder();
    // One frame of kLpcFrameSamples samples.
    LpcFrame encode(const std::int16_t* samples);

private:
    double pitchPeriod();  // samples, 0 when unvoiced

    static constexpr int kWindow = kLpcFrameSamples * 3 / 2;  // 240
    static constexpr int kPitchBuffer = 3 * kLpcFrameSamples;  // 480
    std::array<double, kWindow> window_{};
    std::array<double, kWindow> speech_{};       // the last 240 samples, -1..1
    std::array<double, kPitchBuffer> lowpass_{};  // the last 480 samples, low-passed
    double lp1_ = 0, lp2_ = 0, in1_ = 0, in2_ = 0;  // the low-pass's state
    bool voicedBefore_ = false;
};

class LpcDecoder {
public:
    LpcDecoder();
    // One frame -> kLpcFrameSamples samples appended to `out`.
    void decode(const LpcFrame& frame, std::vector<std::int16_t>& out);

private:
    double period_ = 0, gain_ = 0;   // the previous frame's, gain as the excitation's amplitude
    std::array<double, kLpcOrder + 1> k_{};
    std::array<double, kLpcOrder + 1> backward_{};
    double phase_ = 0;  // samples since the last pitch pulse
    std::minstd_rand noise_;
};

}  // namespace vyx::net
