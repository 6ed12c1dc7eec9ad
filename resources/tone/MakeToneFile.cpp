// Writes the program's 1750 Hz tone file: one second of a 1750 Hz sine, 22050 samples a second,
// 16-bit mono PCM, with 10 ms ramps at both ends so the transmitter hears no click. The repeater
// opening tone the PTT window plays.
//
//   vyx_make_tone <output.wav>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void put16(std::vector<unsigned char>& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void put32(std::vector<unsigned char>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void tag(std::vector<unsigned char>& out, const char* t) { out.insert(out.end(), t, t + 4); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vyx_make_tone <output.wav>\n");
        return 2;
    }
    constexpr int kRate = 22050;
    constexpr int kSamples = kRate;  // one second
    constexpr int kRamp = kRate / 100;
    constexpr double kHz = 1750.0;
    constexpr double kAmplitude = 0.6 * 32767.0;
    const double pi = std::acos(-1.0);

    std::vector<unsigned char> out;
    tag(out, "RIFF");
    put32(out, 36 + kSamples * 2);
    tag(out, "WAVE");
    tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, kRate);
    put32(out, kRate * 2);
    put16(out, 2);
    put16(out, 16);
    tag(out, "data");
    put32(out, kSamples * 2);
    for (int i = 0; i < kSamples; ++i) {
        double gain = 1.0;
        if (i < kRamp) gain = double(i) / kRamp;
        if (kSamples - 1 - i < kRamp) gain = double(kSamples - 1 - i) / kRamp;
        const double v = kAmplitude * gain * std::sin(2.0 * pi * kHz * i / kRate);
        put16(out, static_cast<unsigned>(static_cast<std::int16_t>(std::lround(v))) & 0xFFFF);
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
