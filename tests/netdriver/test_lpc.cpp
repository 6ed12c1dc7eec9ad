// The LPC codec of payload type 7: the 14-byte frame as the wire carries it, the decoder's
// reading of each field, the encoder's fields for known signals, and a voiced sound's pitch and
// level through a round trip.
#include "netdriver/AudioCodecs.h"
#include "netdriver/LpcCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <random>

using namespace vyx::net;

namespace {

// A vowel-like sound: a pulse train at `pitchHz` through two formant resonators (700 and
// 1220 Hz), scaled to an RMS of `rms`.
std::vector<std::int16_t> vowel(double pitchHz, int count, double rms) {
    std::vector<double> x(static_cast<std::size_t>(count));
    const double period = 8000.0 / pitchHz;
    double phase = 0;
    double y1[2] = {}, y2[2] = {};
    const double formants[2][2] = {{700, 130}, {1220, 70}};
    for (int i = 0; i < count; ++i) {
        double v = 0;
        if (phase <= 0) {
            v = 1.0;
            phase += period;
        }
        phase -= 1;
        for (int f = 0; f < 2; ++f) {
            const double r = std::exp(-M_PI * formants[f][1] / 8000.0);
            const double c = 2 * r * std::cos(2 * M_PI * formants[f][0] / 8000.0);
            const double y = v + c * y1[f] - r * r * y2[f];
            y2[f] = y1[f];
            y1[f] = y;
            v = y;
        }
        x[std::size_t(i)] = v;
    }
    const double have = std::sqrt(std::inner_product(x.begin(), x.end(), x.begin(), 0.0) / count);
    std::vector<std::int16_t> out(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = std::int16_t(std::lround(x[std::size_t(i)] * rms / have));
    return out;
}

double rmsOf(const std::int16_t* s, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(n));
}

// The period in samples: the first autocorrelation peak (50 to 300 Hz) close to the strongest.
double pitchOf(const std::vector<std::int16_t>& s) {
    std::vector<double> r(162, 0.0);
    for (int lag = 25; lag <= 161; ++lag) {
        double c = 0, e0 = 0, e1 = 0;
        for (std::size_t i = 0; i + std::size_t(lag) < s.size(); ++i) {
            c += double(s[i]) * s[i + std::size_t(lag)];
            e0 += double(s[i]) * s[i];
            e1 += double(s[i + std::size_t(lag)]) * s[i + std::size_t(lag)];
        }
        r[std::size_t(lag)] = c / std::sqrt(e0 * e1);
    }
    const double best = *std::max_element(r.begin() + 26, r.begin() + 161);
    for (int lag = 26; lag <= 160; ++lag)
        if (r[std::size_t(lag)] >= 0.9 * best && r[std::size_t(lag)] >= r[std::size_t(lag - 1)] &&
            r[std::size_t(lag)] >= r[std::size_t(lag + 1)])
            return lag;
    return 0;
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int v : list)
        out.push_back(std::uint8_t(v));
    return out;
}

}  // namespace

// The layout of the server's audio library: the period in bytes 0-1 (most significant first),
// the gain in byte 2, a zero byte 3 and k1..k10 in bytes 4-13. A frame built that way by hand is
// read field by field, and a frame we write is that frame byte for byte.
TEST(LpcFrame, FieldsTakeTheServerLibrarysPlaces) {
    const auto wire = bytes({0x35, 0x55, 0x80, 0x00, 0x8D, 0x40, 0xFF, 0x00, 0x01, 0x7F, 0x81, 0x0A, 0xF6, 0x03});
    const std::array<std::int8_t, kLpcOrder> k = {-115, 64, -1, 0, 1, 127, -127, 10, -10, 3};
    const LpcFrame read = LpcFrame::unpack(wire.data());
    EXPECT_EQ(read.period, 0x3555);  // 53.33 samples
    EXPECT_EQ(read.gain, 0x80);
    EXPECT_EQ(read.k, k);

    LpcFrame f;
    f.period = 0x3555;
    f.gain = 0x80;
    f.k = k;
    const auto packed = f.pack();
    EXPECT_EQ(std::vector<std::uint8_t>(packed.begin(), packed.end()), wire);

    // Byte 3 is no coefficient: whatever a sender puts there changes nothing.
    auto odd = wire;
    odd[3] = 0x5A;
    EXPECT_EQ(LpcFrame::unpack(odd.data()).k, k);
}

// The decoder reads each field as the layout says: a pulse per period of the amplitude the gain
// gives, noise of that energy without a period, and k1's sign.
TEST(LpcDecoder, ReadsEachFieldOfTheFrame) {
    // Period 80 samples, gain 0.5, flat filter: pulses of 0.5 * sqrt(80 / 240).
    const auto pulses = bytes({0x50, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    LpcDecoder d;
    std::vector<std::int16_t> out;
    d.decode(LpcFrame::unpack(pulses.data()), out);  // a frame's values take hold in the next
    out.clear();
    for (int i = 0; i < 3; ++i)
        d.decode(LpcFrame::unpack(pulses.data()), out);
    ASSERT_EQ(out.size(), 480u);
    const int amplitude = int(std::lround(0.5 * std::sqrt(80.0 / 240.0) * 32768));
    std::vector<int> at;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i] != 0) {
            at.push_back(int(i));
            EXPECT_NEAR(out[i], amplitude, 1) << i;
        }
    }
    ASSERT_EQ(at.size(), 6u);
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_EQ(at[i] - at[i - 1], 80);

    // k1 = -115/128: each pulse decays by that factor sample by sample (a low-pass).
    auto lowpass = pulses;
    lowpass[4] = std::uint8_t(-115);
    LpcDecoder d2;
    out.clear();
    d2.decode(LpcFrame::unpack(lowpass.data()), out);
    out.clear();
    d2.decode(LpcFrame::unpack(lowpass.data()), out);
    ASSERT_GT(out[0], 0);
    EXPECT_NEAR(double(out[1]) / out[0], 115.0 / 128.0, 0.01);
    EXPECT_NEAR(double(out[2]) / out[1], 115.0 / 128.0, 0.01);

    // Unvoiced: zero-mean noise whose energy over 240 samples is the gain's square.
    const auto noise = bytes({0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    LpcDecoder d3;
    out.clear();
    for (int i = 0; i < 41; ++i)
        d3.decode(LpcFrame::unpack(noise.data()), out);
    const std::vector<std::int16_t> tail(out.begin() + 160, out.end());
    const double expected = 0.5 / std::sqrt(240.0) * 32768;
    EXPECT_NEAR(rmsOf(tail.data(), tail.size()), expected, 0.1 * expected);
    const double mean = std::accumulate(tail.begin(), tail.end(), 0.0) / double(tail.size());
    EXPECT_LT(std::abs(mean), 0.1 * expected);
}

// The encoder's fields for signals whose parameters are known, read at their places in the frame.
TEST(LpcEncoder, FieldsOfKnownSignals) {
    struct Case {
        const char* name;
        std::vector<std::int16_t> signal;
        double period;  // samples; 0 unvoiced
        bool lowpass;   // k1 < 0
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<int> uniform(-6000, 6000);
    std::vector<std::int16_t> noise(3200);
    for (auto& s : noise)
        s = std::int16_t(uniform(random));
    const Case cases[] = {
        {"a vowel at 150 Hz", vowel(150, 3200, 4000), 8000.0 / 150, true},
        {"a vowel at 100 Hz", vowel(100, 3200, 4000), 80, true},
        {"white noise", noise, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LpcEncoder e;
        for (int f = 0; f < 20; ++f) {
            const auto packed = e.encode(c.signal.data() + f * kLpcFrameSamples).pack();
            if (f < 3)
                continue;  // the analysis window fills first
            const double period = (packed[0] << 8 | packed[1]) / 256.0;
            if (c.period > 0) {
                EXPECT_NEAR(period, c.period, 0.05 * c.period) << f;
            } else {
                EXPECT_EQ(period, 0) << f;
            }
            EXPECT_GT(packed[2], 0) << f;
            if (c.lowpass) {
                EXPECT_LT(std::int8_t(packed[4]), -32) << f;
            } else {
                EXPECT_LT(std::abs(std::int8_t(packed[4])), 32) << f;
            }
            EXPECT_EQ(packed[3], 0) << f;
        }
    }
    // Silence is a frame of zeros.
    LpcEncoder e;
    const std::vector<std::int16_t> quiet(kLpcFrameSamples, 0);
    const auto packed = e.encode(quiet.data()).pack();
    EXPECT_EQ(std::vector<std::uint8_t>(packed.begin(), packed.end()), std::vector<std::uint8_t>(14, 0));
}

// Through the codec a voiced sound keeps its pitch within 5 % and its level within 3 dB.
TEST(LpcCodec, VoicedSoundKeepsPitchAndLevel) {
    const struct {
        double pitchHz, rms;
    } cases[] = {{100, 4000}, {150, 2000}, {220, 6000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitchHz << " Hz at RMS " << c.rms);
        const CodecSpec spec = codecSpecFor(EncLpc, 0, 96, 96);
        ASSERT_EQ(spec.sendPt, PtLpc);
        ASSERT_EQ(spec.frameSamples, kLpcFrameSamples);
        auto enc = makeEncoder(spec);
        auto dec = makeDecoder(PtLpc, 96, 0);
        ASSERT_TRUE(enc && dec);
        const int frames = 50;
        const auto in = vowel(c.pitchHz, frames * kLpcFrameSamples, c.rms);
        std::vector<std::int16_t> out;
        for (int f = 0; f < frames; ++f) {
            const QByteArray payload = enc->encode(in.data() + f * kLpcFrameSamples);
            ASSERT_EQ(payload.size(), kLpcFrameBytes);
            ASSERT_TRUE(dec->decode(reinterpret_cast<const std::uint8_t*>(payload.constData()),
                                    std::size_t(payload.size()), out));
        }
        ASSERT_EQ(out.size(), in.size());
        const std::vector<std::int16_t> tail(out.begin() + 10 * kLpcFrameSamples, out.end());
        const double period = 8000.0 / c.pitchHz;
        EXPECT_NEAR(pitchOf(tail), period, 0.05 * period);
        const double levelDb = 20 * std::log10(rmsOf(tail.data(), tail.size()) / c.rms);
        EXPECT_LT(std::abs(levelDb), 3.0) << levelDb << " dB";
    }
    // Two frames in one payload decode as two; a part of a frame is refused.
    auto dec = makeDecoder(PtLpc, 96, 0);
    std::vector<std::int16_t> out;
    const std::vector<std::uint8_t> two(28, 0);
    EXPECT_TRUE(dec->decode(two.data(), two.size(), out));
    EXPECT_EQ(out.size(), 320u);
    EXPECT_FALSE(dec->decode(two.data(), 13, out));
    EXPECT_FALSE(dec->decode(two.data(), 0, out));
    EXPECT_EQ(out.size(), 320u);
}
