/*
 * Converts between 16-bit mono samples and the RTP payloads of each server encoding. codecSpecFor
 * turns the server's encoding number and Speex band into the rate, frame size and payload types,
 * and makeEncoder builds the sending encoder from that spec. On the receive side, receiveRateFor
 * and makeDecoder both choose by payload type with the same test: the session's Speex type counts
 * as Speex only when it is not a static type, so a rate of 0 goes with a null decoder. The GSM and
 * Speex classes each own a library state that their constructor creates and their destructor
 * frees.
 */
#include "netdriver/AudioCodecs.h"
#include "netdriver/LpcCodec.h"

#include <gsm.h>
#include <speex/speex.h>

#include <algorithm>
#include <cstring>

namespace vyx::net {

// ---- G.711 ----------------------------------------------------------------------------------
// Segment-based companding as the ITU reference describes it; u-law with the 0x84 bias.

std::uint8_t LinearToUlaw(std::int16_t sample) {
    // The clip keeps the biased value at or below 0x7FFF, so the exponent search starting at bit
    // 14 always finds the top bit.
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    int s = sample;
    const int sign = s < 0 ? 0x80 : 0;
    if (s < 0)
        s = -s;
    // Worked case: 1000 becomes 1132 (0x46C), the loop stops at bit 10 with exponent 3, the
    // mantissa is (1132 >> 6) & 0x0F = 1, and the code is ~0x31 = 0xCE.
    s = std::min(s, kClip) + kBias;
    int exponent = 7;
    // Each zero top bit lowers the exponent by one segment. The exponent > 0 bound keeps small
    // values in segment 0.
    for (int mask = 0x4000; (s & mask) == 0 && exponent > 0; mask >>= 1)
        --exponent;
    const int mantissa = (s >> (exponent + 3)) & 0x0F;
    return std::uint8_t(~(sign | (exponent << 4) | mantissa));
}

std::int16_t UlawToLinear(std::uint8_t code) {
    const int u = ~code & 0xFF;
    const int exponent = (u >> 4) & 0x07;
    const int mantissa = u & 0x0F;
    // This reverses the encoder and adds back the bias. For 0xCE: u = 0x31, exponent 3, mantissa
    // 1, ((8 + 132) << 3) - 132 = 988, which is close to the 1000 that was encoded.
    const int magnitude = (((mantissa << 3) + 0x84) << exponent) - 0x84;
    return std::int16_t((u & 0x80) ? -magnitude : magnitude);
}

std::uint8_t LinearToAlaw(std::int16_t sample) {
    int s = sample >> 3;  // A-law works on 13 bits
    int mask;
    if (s >= 0) {
        mask = 0xD5;
    } else {
        mask = 0x55;
        // Using -s - 1 puts a negative value on the same scale as a positive one, so -8 maps like
        // 7.
        s = -s - 1;
    }
    static const int segEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    int seg = 0;
    // Picks the first segment whose end is at least s. A value past every segment end keeps seg at
    // 8.
    while (seg < 8 && s > segEnd[seg])
        ++seg;
    if (seg >= 8)
        return std::uint8_t(0x7F ^ mask);
    int a = seg << 4;
    // Segments 0 and 1 share one step size, so both shift by 1. Higher segments shift by their own
    // number.
    a |= seg < 2 ? (s >> 1) & 0x0F : (s >> seg) & 0x0F;
    return std::uint8_t(a ^ mask);
}

std::int16_t AlawToLinear(std::uint8_t code) {
    const int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    switch (seg) {
    case 0: t += 8; break;
    case 1: t += 0x108; break;
    default: t += 0x108; t <<= seg - 1; break;
    }
    // In A-law a set top bit after the XOR means positive, which is the opposite of the u-law sign
    // bit.
    return std::int16_t((a & 0x80) ? t : -t);
}

// ---- what each encoding uses ------------------------------------------------------------

CodecSpec codecSpecFor(int encoding, int speexBand, std::uint8_t speexIncomingPt, std::uint8_t speexOutgoingPt) {
    CodecSpec s;
    if (encoding < EncUlaw || encoding > EncL16)
        encoding = EncUlaw;
    s.encoding = encoding;
    switch (encoding) {
    case EncAlaw: s.sendPt = s.receivePt = PtAlaw; break;
    case EncLpc: s.sendPt = s.receivePt = PtLpc; break;
    case EncGsm: s.sendPt = s.receivePt = PtGsm; break;
    case EncSpeex:
        // Any band other than 0 or 1 becomes ultra-wide.
        s.speexBand = speexBand == 0 ? 0 : speexBand == 1 ? 1 : 2;
        s.sampleRate = s.speexBand == 0 ? 8000 : s.speexBand == 1 ? 16000 : 32000;
        // A 20 ms frame is a fiftieth of a second: 160, 320 or 640 samples for bands 0, 1 and 2.
        s.frameSamples = s.sampleRate / 50;
        // Speex uses the session's negotiated types, which may differ per direction, instead of a
        // static type.
        s.sendPt = speexOutgoingPt;
        s.receivePt = speexIncomingPt;
        break;
    // 882 is 44100 / 50, one 20 ms frame.
    case EncL16: s.sampleRate = 44100; s.frameSamples = 882; s.sendPt = s.receivePt = PtL16Mono; break;
    default: break;
    }
    return s;
}

namespace {
bool isStaticType(std::uint8_t pt) { return pt == PtUlaw || pt == PtGsm || pt == PtLpc || pt == PtAlaw || pt == PtL16Mono; }
}  // namespace

int receiveRateFor(std::uint8_t pt, std::uint8_t speexPt, int speexBand) {
    // A Speex type that collides with a static type is treated as that static type, and
    // makeDecoder makes the same choice.
    if (pt == speexPt && !isStaticType(pt))
        return codecSpecFor(EncSpeex, speexBand, speexPt, speexPt).sampleRate;
    switch (pt) {
    case PtUlaw:
    case PtAlaw:
    case PtLpc:
    case PtGsm: return 8000;
    case PtL16Mono: return 44100;
    default: return 0;
    }
}

// ---- codecs ---------------------------------------------------------------------------------

namespace {

class G711Encoder : public AudioEncoder {
public:
    G711Encoder(bool alaw, int samples) : alaw_(alaw), samples_(samples) {}
    QByteArray encode(const std::int16_t* frame) override {
        // The caller must supply at least samples_ samples. Each sample gives exactly one byte.
        QByteArray out(samples_, '\0');
        for (int i = 0; i < samples_; ++i)
            out[i] = char(alaw_ ? LinearToAlaw(frame[i]) : LinearToUlaw(frame[i]));
        return out;
    }

private:
    bool alaw_;
    int samples_;
};

class G711Decoder : public AudioDecoder {
public:
    explicit G711Decoder(bool alaw) : alaw_(alaw) {}
    bool decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) override {
        if (size == 0)
            return false;
        for (std::size_t i = 0; i < size; ++i)
            out.push_back(alaw_ ? AlawToLinear(data[i]) : UlawToLinear(data[i]));
        return true;
    }

private:
    bool alaw_;
};

class L16Encoder : public AudioEncoder {
public:
    explicit L16Encoder(int samples) : samples_(samples) {}
    QByteArray encode(const std::int16_t* frame) override {
        QByteArray out(samples_ * 2, '\0');
        for (int i = 0; i < samples_; ++i) {
            const auto v = std::uint16_t(frame[i]);
            // The high byte goes first, which is network byte order.
            out[2 * i] = char(v >> 8);
            out[2 * i + 1] = char(v & 0xFF);
        }
        return out;
    }

private:
    int samples_;
};

class L16Decoder : public AudioDecoder {
public:
    bool decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) override {
        if (size < 2)
            return false;
        // A trailing odd byte is ignored.
        for (std::size_t i = 0; i + 1 < size; i += 2)
            out.push_back(std::int16_t(std::uint16_t(data[i] << 8 | data[i + 1])));
        return true;
    }
};

class GsmEncoder : public AudioEncoder {
public:
    GsmEncoder() : gsm_(gsm_create()) {}
    ~GsmEncoder() override { gsm_destroy(gsm_); }
    QByteArray encode(const std::int16_t* frame) override {
        gsm_signal in[160];
        // Copies exactly 160 samples, so the frame must hold at least that many.
        std::memcpy(in, frame, sizeof in);
        gsm_frame out;
        gsm_encode(gsm_, in, out);
        return QByteArray(reinterpret_cast<const char*>(out), sizeof out);
    }

private:
    gsm gsm_;
};

class GsmDecoder : public AudioDecoder {
public:
    GsmDecoder() : gsm_(gsm_create()) {}
    ~GsmDecoder() override { gsm_destroy(gsm_); }
    bool decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) override {
        // One or more whole 33-byte frames.
        if (size == 0 || size % sizeof(gsm_frame) != 0)
            return false;
        for (std::size_t off = 0; off < size; off += sizeof(gsm_frame)) {
            gsm_frame in;
            std::memcpy(in, data + off, sizeof in);
            gsm_signal samples[160];
            // On failure, samples from earlier frames of this payload stay appended in out.
            if (gsm_decode(gsm_, in, samples) != 0)
                return false;
            out.insert(out.end(), samples, samples + 160);
        }
        return true;
    }

private:
    gsm gsm_;
};

class LpcEncoderAdapter : public AudioEncoder {
public:
    QByteArray encode(const std::int16_t* frame) override {
        const auto bytes = encoder_.encode(frame).pack();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    }

private:
    LpcEncoder encoder_;
};

class LpcDecoderAdapter : public AudioDecoder {
public:
    bool decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) override {
        // One or more whole 14-byte frames.
        if (size == 0 || size % kLpcFrameBytes != 0)
            return false;
        for (std::size_t off = 0; off < size; off += kLpcFrameBytes)
            decoder_.decode(LpcFrame::unpack(data + off), out);
        return true;
    }

private:
    LpcDecoder decoder_;
};

const SpeexMode* speexMode(int band) {
    return speex_lib_get_mode(band == 0 ? SPEEX_MODEID_NB : band == 1 ? SPEEX_MODEID_WB : SPEEX_MODEID_UWB);
}

class SpeexEncoder : public AudioEncoder {
public:
    explicit SpeexEncoder(int band) : state_(speex_encoder_init(speexMode(band))) {
        speex_bits_init(&bits_);
        // Sets quality 10, complexity 1, VAD on and DTX off.
        int quality = 10, complexity = 1, vad = 1, dtx = 0;
        speex_encoder_ctl(state_, SPEEX_SET_QUALITY, &quality);
        speex_encoder_ctl(state_, SPEEX_SET_COMPLEXITY, &complexity);
        speex_encoder_ctl(state_, SPEEX_SET_VAD, &vad);
        speex_encoder_ctl(state_, SPEEX_SET_DTX, &dtx);
        // The library's frame size replaces the 160 default. encode reads that many samples, which
        // for this band matches spec.frameSamples.
        speex_encoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frameSize_);
    }
    ~SpeexEncoder() override {
        speex_bits_destroy(&bits_);
        speex_encoder_destroy(state_);
    }
    QByteArray encode(const std::int16_t* frame) override {
        std::vector<spx_int16_t> in(frame, frame + frameSize_);
        // Resetting the bits makes each payload carry only this frame.
        speex_bits_reset(&bits_);
        speex_encode_int(state_, in.data(), &bits_);
        char out[1024];
        // The number of bytes written, up to 1024, sets the payload size.
        const int n = speex_bits_write(&bits_, out, sizeof out);
        return QByteArray(out, n);
    }

private:
    void* state_;
    SpeexBits bits_;
    int frameSize_ = 160;
};

class SpeexDecoder : public AudioDecoder {
public:
    explicit SpeexDecoder(int band) : state_(speex_decoder_init(speexMode(band))) {
        speex_bits_init(&bits_);
        speex_decoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frameSize_);
    }
    ~SpeexDecoder() override {
        speex_bits_destroy(&bits_);
        speex_decoder_destroy(state_);
    }
    bool decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& out) override {
        // Empty payloads and payloads over 2048 bytes are rejected before the bit buffer is
        // touched.
        if (size == 0 || size > 2048)
            return false;
        speex_bits_read_from(&bits_, reinterpret_cast<const char*>(data), int(size));
        std::vector<spx_int16_t> samples(static_cast<std::size_t>(frameSize_));
        bool any = false;
        // A payload may carry more than one frame.
        for (int frames = 0; frames < 8; ++frames) {
            if (speex_decode_int(state_, &bits_, samples.data()) != 0)
                break;
            out.insert(out.end(), samples.begin(), samples.end());
            any = true;
            // Fewer than 5 bits left are taken as padding, not another frame.
            if (speex_bits_remaining(&bits_) < 5)
                break;
        }
        // The payload is true only when at least one frame was appended.
        return any;
    }

private:
    void* state_;
    SpeexBits bits_;
    int frameSize_ = 160;
};

}  // namespace

std::unique_ptr<AudioEncoder> makeEncoder(const CodecSpec& spec) {
    switch (spec.encoding) {
    case EncUlaw: return std::make_unique<G711Encoder>(false, spec.frameSamples);
    case EncAlaw: return std::make_unique<G711Encoder>(true, spec.frameSamples);
    case EncGsm: return std::make_unique<GsmEncoder>();
    case EncLpc: return std::make_unique<LpcEncoderAdapter>();
    case EncSpeex: return std::make_unique<SpeexEncoder>(spec.speexBand);
    case EncL16: return std::make_unique<L16Encoder>(spec.frameSamples);
    // Reached only for an encoding outside 0..5, which codecSpecFor never produces.
    default: return nullptr;
    }
}

std::unique_ptr<AudioDecoder> makeDecoder(std::uint8_t pt, std::uint8_t speexPt, int speexBand) {
    if (pt == speexPt && !isStaticType(pt))
        return std::make_unique<SpeexDecoder>(speexBand == 0 ? 0 : speexBand == 1 ? 1 : 2);
    switch (pt) {
    case PtUlaw: return std::make_unique<G711Decoder>(false);
    case PtAlaw: return std::make_unique<G711Decoder>(true);
    case PtGsm: return std::make_unique<GsmDecoder>();
    case PtLpc: return std::make_unique<LpcDecoderAdapter>();
    case PtL16Mono: return std::make_unique<L16Decoder>();
    default: return nullptr;
    }
}

}  // namespace vyx::net
