#include "netdriver/LpcCodec.h"

#include <algorithm>
#include <cmath>

namespace vyx::net {

namespace {

constexpr double kRate = 8000.0;
constexpr double kMinPitchHz = 50.0;
constexpr double kMaxPitchHz = 300.0;
constexpr double kPitchLowpassHz = 800.0;
constexpr double kLagWindowHz = 60.0;
// Normalised correlation at the pitch lag that makes a frame voiced; a frame after a voiced
// one needs less, so a vowel's weaker frames do not break up.
constexpr double kVoicedThreshold = 0.4;
constexpr double kStaysVoicedThreshold = 0.3;
// A lag close to the best one at a shorter period is the true period (the best may be a
// multiple of it).
constexpr double kShorterLagShare = 0.85;
// The synthesis filter stays strictly stable whatever the bytes say.
constexpr double kMaxReflection = 0.995;

template <typename T>
T clampRound(double v, double lo, double hi) {
    return T(std::clamp(std::lround(v), long(lo), long(hi)));
}

}  // namespace

std::array<std::uint8_t, kLpcFrameBytes> LpcFrame::pack() const {
    std::array<std::uint8_t, kLpcFrameBytes> b{};
    b[0] = std::uint8_t(period >> 8);
    b[1] = std::uint8_t(period & 0xFF);
    b[2] = gain;
    b[3] = 0;
    for (int i = 0; i < kLpcOrder; ++i)
        b[std::size_t(kLpcFirstCoefficient + i)] = std::uint8_t(k[std::size_t(i)]);
    return b;
}

LpcFrame LpcFrame::unpack(const std::uint8_t* bytes) {
    LpcFrame f;
    f.period = std::uint16_t(bytes[0] << 8 | bytes[1]);
    f.gain = bytes[2];
    for (int i = 0; i < kLpcOrder; ++i)
        f.k[std::size_t(i)] = std::int8_t(bytes[kLpcFirstCoefficient + i]);
    return f;
}

// ---- encoder ------------------------------------------------------------------------------

LpcEncoder::LpcEncoder() {
    // Hamming window scaled to a mean square of 1, so the windowed energy is the signal's.
    double sum = 0;
    for (int i = 0; i < kWindow; ++i) {
        window_[std::size_t(i)] = 0.54 - 0.46 * std::cos(2 * M_PI * i / (kWindow - 1));
        sum += window_[std::size_t(i)] * window_[std::size_t(i)];
    }
    const double scale = std::sqrt(kWindow / sum);
    for (double& w : window_)
        w *= scale;
}

LpcFrame LpcEncoder::encode(const std::int16_t* samples) {
    constexpr int n = kLpcFrameSamples;
    std::copy(speech_.begin() + n, speech_.end(), speech_.begin());
    std::copy(lowpass_.begin() + n, lowpass_.end(), lowpass_.begin());
    // Second-order Butterworth low-pass for the pitch search (bilinear transform).
    const double c = 1.0 / std::tan(M_PI * kPitchLowpassHz / kRate);
    const double a0 = 1.0 + std::sqrt(2.0) * c + c * c;
    const double b0 = 1.0 / a0, b1 = 2.0 / a0, b2 = 1.0 / a0;
    const double a1 = 2.0 * (1.0 - c * c) / a0, a2 = (1.0 - std::sqrt(2.0) * c + c * c) / a0;
    for (int i = 0; i < n; ++i) {
        const double x = samples[i] / 32768.0;
        speech_[std::size_t(kWindow - n + i)] = x;
        const double y = b0 * x + b1 * in1_ + b2 * in2_ - a1 * lp1_ - a2 * lp2_;
        in2_ = in1_;
        in1_ = x;
        lp2_ = lp1_;
        lp1_ = y;
        lowpass_[std::size_t(kPitchBuffer - n + i)] = y;
    }

    LpcFrame frame;
    const double period = pitchPeriod();
    frame.period = clampRound<std::uint16_t>(period * 256.0, 0, 65535);

    // Autocorrelation of the windowed speech, then Levinson-Durbin for the reflection
    // coefficients; the error left is the excitation's energy over the window.
    std::array<double, kWindow> w{};
    for (int i = 0; i < kWindow; ++i)
        w[std::size_t(i)] = speech_[std::size_t(i)] * window_[std::size_t(i)];
    std::array<double, kLpcOrder + 1> r{};
    for (int lag = 0; lag <= kLpcOrder; ++lag)
        for (int i = lag; i < kWindow; ++i)
            r[std::size_t(lag)] += w[std::size_t(i)] * w[std::size_t(i - lag)];
    if (r[0] <= 1e-12)
        return LpcFrame{};  // silence
    // A noise floor 40 dB down and a lag window (60 Hz Gaussian) keep the analysis well
    // conditioned: a pure tone would otherwise give coefficients at the stability limit and no
    // excitation at all.
    r[0] *= 1.0001;
    for (int lag = 1; lag <= kLpcOrder; ++lag) {
        const double x = 2 * M_PI * kLagWindowHz * lag / kRate;
        r[std::size_t(lag)] *= std::exp(-0.5 * x * x);
    }
    std::array<double, kLpcOrder + 1> a{}, previous{};
    double error = r[0];
    for (int i = 1; i <= kLpcOrder; ++i) {
        double acc = r[std::size_t(i)];
        for (int j = 1; j < i; ++j)
            acc += a[std::size_t(j)] * r[std::size_t(i - j)];
        const double k = std::clamp(-acc / error, -kMaxReflection, kMaxReflection);
        previous = a;
        a[std::size_t(i)] = k;
        for (int j = 1; j < i; ++j)
            a[std::size_t(j)] = previous[std::size_t(j)] + k * previous[std::size_t(i - j)];
        error *= 1.0 - k * k;
        frame.k[std::size_t(i - 1)] = clampRound<std::int8_t>(k * 128.0, -127, 127);
    }
    frame.gain = clampRound<std::uint8_t>(std::sqrt(std::max(error, 0.0)) * 256.0, 0, 255);
    return frame;
}

double LpcEncoder::pitchPeriod() {
    const int minLag = int(std::floor(kRate / kMaxPitchHz));
    const int maxLag = int(std::ceil(kRate / kMinPitchHz));
    const double* x = lowpass_.data();
    constexpr int n = kPitchBuffer;
    double energy = 0;
    for (int i = 0; i < n; ++i)
        energy += x[i] * x[i];
    if (energy < 1e-7 * n) {
        voicedBefore_ = false;
        return 0;
    }
    // Normalised by the whole buffer's energy: a long lag overlaps less of it, so chance
    // likeness of noise at long lags does not pass for a period.
    std::vector<double> corr(std::size_t(maxLag + 2), 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double c = 0;
        for (int i = 0; i + lag < n; ++i)
            c += x[i] * x[i + lag];
        corr[std::size_t(lag)] = c / energy;
    }
    int best = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (corr[std::size_t(lag)] > corr[std::size_t(best)])
            best = lag;
    // The first peak close to the best one: the period rather than a multiple of it.
    for (int lag = minLag; lag < best; ++lag) {
        const double v = corr[std::size_t(lag)];
        if (v >= kShorterLagShare * corr[std::size_t(best)] && v >= corr[std::size_t(lag - 1)] &&
            v >= corr[std::size_t(lag + 1)]) {
            best = lag;
            break;
        }
    }
    const double peak = corr[std::size_t(best)];
    const bool voiced = peak >= kVoicedThreshold || (voicedBefore_ && peak >= kStaysVoicedThreshold);
    voicedBefore_ = voiced;
    if (!voiced)
        return 0;
    // Parabola through the peak and its neighbours for the fraction of a sample.
    const double left = corr[std::size_t(best - 1)], right = corr[std::size_t(best + 1)];
    const double bend = left - 2 * peak + right;
    const double shift = bend < 0 ? std::clamp(0.5 * (left - right) / bend, -0.5, 0.5) : 0.0;
    return best + shift;
}

// ---- decoder ------------------------------------------------------------------------------

LpcDecoder::LpcDecoder() : noise_(0x4C5043u) {}

void LpcDecoder::decode(const LpcFrame& frame, std::vector<std::int16_t>& out) {
    constexpr int n = kLpcFrameSamples;
    constexpr double window = n * 3 / 2;
    const double period = frame.period / 256.0;
    // The gain is the excitation's RMS over the analysis window: a pulse per period, or noise
    // uniform in -1..1 (mean square 1/3), carries that energy.
    const double gain = frame.gain / 256.0;
    const double amplitude = period > 0 ? gain * std::sqrt(period / window) : gain * std::sqrt(3.0 / window);
    std::array<double, kLpcOrder + 1> k{};
    for (int i = 1; i <= kLpcOrder; ++i)
        k[std::size_t(i)] = std::clamp(frame.k[std::size_t(i - 1)] / 128.0, -kMaxReflection, kMaxReflection);

    // Across the frame from the previous frame's values to this one's while both are voiced;
    // otherwise the previous frame's values hold for the whole frame.
    const bool glide = period_ > 0 && period > 0;
    const double periodStep = glide ? (period - period_) / n : 0;
    const double gainStep = glide ? (amplitude - gain_) / n : 0;
    std::array<double, kLpcOrder + 1> kStep{};
    if (glide)
        for (int i = 1; i <= kLpcOrder; ++i)
            kStep[std::size_t(i)] = (k[std::size_t(i)] - k_[std::size_t(i)]) / n;

    double p = period_, g = gain_;
    std::array<double, kLpcOrder + 1> kc = k_;
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (int s = 0; s < n; ++s) {
        double u = 0;
        if (p <= 0) {
            u = uniform(noise_) * g;
            phase_ = 0;  // a voiced frame after noise starts with its pulse
        } else {
            if (phase_ <= 0) {
                u = g;
                phase_ += p;
            }
            phase_ -= 1;
        }
        double f = u;
        for (int j = kLpcOrder; j >= 1; --j) {
            f -= backward_[std::size_t(j - 1)] * kc[std::size_t(j)];
            backward_[std::size_t(j)] = backward_[std::size_t(j - 1)] + f * kc[std::size_t(j)];
            kc[std::size_t(j)] += kStep[std::size_t(j)];
        }
        backward_[0] = f;
        out.push_back(clampRound<std::int16_t>(f * 32768.0, -32768, 32767));
        p += periodStep;
        g += gainStep;
    }
    period_ = period;
    gain_ = amplitude;
    k_ = k;
}

}  // namespace vyx::net
