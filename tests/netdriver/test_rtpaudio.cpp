// The audio link's pieces without a network: G.711 against reference values, the other codecs
// by what comes back out of them, the RTP and RTCP wire format, dotted addresses and the choice
// of a sound device from a stored setting.
#include "FakeSoundDevices.h"
#include "netdriver/AudioCodecs.h"
#include "netdriver/Resampler.h"
#include "netdriver/RtpAudioHooks.h"
#include "netdriver/RtpWire.h"
#include "netdriver/SoundDevices.h"

#include <gtest/gtest.h>

using namespace vyx::net;

namespace {

TEST(G711, ReferenceValues) {
    struct Case {
        std::int16_t linear;
        std::uint8_t ulaw;
        std::uint8_t alaw;
    };
    // Silence, a small and a mid value each way, and both ends of the range.
    const Case cases[] = {
        {0, 0xFF, 0xD5},       {1000, 0xCE, 0xFA},   {-1000, 0x4E, 0x7A},
        {32767, 0x80, 0xAA},   {-32768, 0x00, 0x2A}, {16, 0xFD, 0xD4},
    };
    for (const Case& c : cases) {
        // Each linear value is checked against both the u-law and the A-law code.
        EXPECT_EQ(LinearToUlaw(c.linear), c.ulaw) << c.linear;
        EXPECT_EQ(LinearToAlaw(c.linear), c.alaw) << c.linear;
    }
    EXPECT_EQ(UlawToLinear(0xFF), 0);
    EXPECT_EQ(UlawToLinear(0x00), -32124);
    EXPECT_EQ(UlawToLinear(0x80), 32124);
    EXPECT_EQ(AlawToLinear(0xD5), 8);
    EXPECT_EQ(AlawToLinear(0x55), -8);
    EXPECT_EQ(AlawToLinear(0xAA), 32256);
}

// A-law maps every one of the 256 codes back to itself through a decode and an encode.
TEST(G711, EveryCodeRoundTrips) {
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(LinearToAlaw(AlawToLinear(std::uint8_t(code))), code) << "A-law " << code;
        // u-law has two zeros: 0x7F (negative zero) decodes to 0, which encodes as 0xFF.
        const int back = LinearToUlaw(UlawToLinear(std::uint8_t(code)));
        EXPECT_EQ(back, code == 0x7F ? 0xFF : code) << "u-law " << code;
    }
    // Decoding is monotonic: larger codes of one sign never decode to smaller magnitudes.
    for (int code = 0x01; code < 0x80; ++code)
        EXPECT_LT(UlawToLinear(std::uint8_t(code - 1)), UlawToLinear(std::uint8_t(code)));
}

TEST(Codecs, SpecsPerEncoding) {
    struct Case {
        int encoding, band;
        int rate, frame;
        int sendPt, receivePt;
    };
    // Encoding 4 sends on the fourth argument (97) and receives on the third (96). Band 7 gets
    // band 2's rate and frame. Encodings 9 and -1 get encoding 0's spec. Frames are 20 ms long, as
    // in 160 at 8000 Hz and 882 at 44100 Hz.
    const Case cases[] = {
        {0, 0, 8000, 160, 0, 0},      {1, 0, 8000, 160, 8, 8},
        {2, 0, 8000, 160, 7, 7},      {3, 0, 8000, 160, 3, 3},
        {4, 0, 8000, 160, 97, 96},    {4, 1, 16000, 320, 97, 96},
        {4, 2, 32000, 640, 97, 96},   {4, 7, 32000, 640, 97, 96},
        {5, 0, 44100, 882, 11, 11},   {9, 0, 8000, 160, 0, 0},
        {-1, 0, 8000, 160, 0, 0},
    };
    for (const Case& c : cases) {
        const CodecSpec s = codecSpecFor(c.encoding, c.band, 96, 97);
        EXPECT_EQ(s.sampleRate, c.rate) << c.encoding << "/" << c.band;
        EXPECT_EQ(s.frameSamples, c.frame) << c.encoding << "/" << c.band;
        EXPECT_EQ(s.sendPt, c.sendPt) << c.encoding << "/" << c.band;
        EXPECT_EQ(s.receivePt, c.receivePt) << c.encoding << "/" << c.band;
    }
    // Encoding 2 builds an encoder even when both dynamic payload types are zero, as its payload
    // type is fixed.
    EXPECT_NE(makeEncoder(codecSpecFor(2, 0, 0, 0)), nullptr);
    EXPECT_NE(makeDecoder(PtLpc, 96, 0), nullptr);
    // An unknown payload type such as 99 gives no decoder, and receiveRateFor gives 0 for it.
    EXPECT_EQ(makeDecoder(99, 96, 0), nullptr);
    EXPECT_EQ(receiveRateFor(PtLpc, 96, 0), 8000);
    EXPECT_EQ(receiveRateFor(99, 96, 0), 0);
    // Payload type 96 with band 1 is received at 16000 Hz.
    EXPECT_EQ(receiveRateFor(96, 96, 1), 16000);
}

// Each codec carries a tone through: payload size as the server expects it, and what comes out
// is still that tone.
TEST(Codecs, ToneSurvivesEveryCodec) {
    struct Case {
        int encoding, band;
        int payloadSize;  // -1: varies (Speex)
        double minShare;
    };
    // Trace of payload sizes: G.711 gives 160 bytes for 160 samples, one byte each. Encoding 5
    // gives 1764 = 882 samples times 2 bytes. Speex size varies with the frame. minShare is the
    // least share of the output's energy that has to sit at 700 Hz.
    const Case cases[] = {
        {0, 0, 160, 0.95}, {1, 0, 160, 0.95}, {2, 0, 14, 0.5}, {3, 0, 33, 0.6}, {4, 0, -1, 0.6},
        {4, 1, -1, 0.6},   {4, 2, -1, 0.6},   {5, 0, 1764, 0.99},
    };
    for (const Case& c : cases) {
        const CodecSpec s = codecSpecFor(c.encoding, c.band, 96, 96);
        auto enc = makeEncoder(s);
        auto dec = makeDecoder(s.receivePt, 96, c.band);
        ASSERT_TRUE(enc && dec) << c.encoding;
        std::vector<std::int16_t> out;
        const int frames = 25;
        for (int f = 0; f < frames; ++f) {
            const auto in = vyxtest::tone(s.sampleRate, 700, s.frameSamples, 8000, f * s.frameSamples);
            const QByteArray payload = enc->encode(in.data());
            if (c.payloadSize >= 0) {
                EXPECT_EQ(payload.size(), c.payloadSize) << c.encoding;
            } else {
                EXPECT_GT(payload.size(), 0) << "without DTX every frame is sent";
            }
            // Every decoded frame is appended to out, so out ends up with frames * frameSamples
            // samples.
            ASSERT_TRUE(dec->decode(reinterpret_cast<const std::uint8_t*>(payload.constData()),
                                    std::size_t(payload.size()), out));
        }
        ASSERT_EQ(out.size(), std::size_t(frames * s.frameSamples)) << c.encoding;
        // Skip the codec's start-up; the rest is the tone.
        const std::vector<std::int16_t> tail(out.begin() + 5 * s.frameSamples, out.end());
        EXPECT_GT(vyxtest::toneShare(tail, s.sampleRate, 700), c.minShare) << c.encoding << "/" << c.band;
        // The share at 1300 Hz must stay under 5 %, so the codec may not add strong energy at a
        // frequency that is not in the input.
        EXPECT_LT(vyxtest::toneShare(tail, s.sampleRate, 1300), 0.05) << c.encoding << "/" << c.band;
    }
}

TEST(Codecs, L16IsBigEndianAndMalformedPayloadsAreRefused) {
    const CodecSpec s = codecSpecFor(EncL16, 0, 0, 0);
    std::vector<std::int16_t> frame(std::size_t(s.frameSamples), 0);
    frame[0] = 0x1234;
    frame[1] = -2;
    const QByteArray p = makeEncoder(s)->encode(frame.data());
    // 0x1234 goes out as 12 34 and -2 as ff fe, most significant byte first.
    EXPECT_EQ(p.left(4).toHex(), "1234fffe");
    std::vector<std::int16_t> out;
    // Three bytes are refused by the GSM decoder, and an empty payload is refused by the u-law
    // decoder. A refused payload appends nothing to out.
    EXPECT_FALSE(makeDecoder(PtGsm, 96, 0)->decode(reinterpret_cast<const std::uint8_t*>("abc"), 3, out));
    EXPECT_FALSE(makeDecoder(PtUlaw, 96, 0)->decode(nullptr, 0, out));
    EXPECT_TRUE(out.empty());
}

TEST(Resampler, ConvertsRateAndKeepsTheTone) {
    Resampler up(8000, 48000);
    std::vector<std::int16_t> out;
    for (int i = 0; i < 10; ++i) {
        const auto in = vyxtest::tone(8000, 1000, 160, 8000, i * 160);
        up.process(in.data(), in.size(), out);
    }
    // Ten frames of 160 samples at 8000 Hz are 1600 samples, which is 9600 at 48000 Hz. The
    // 60-sample tolerance allows for the resampler's delay.
    EXPECT_NEAR(double(out.size()), 9600.0, 60.0);
    // The first 960 output samples, 20 ms at 48000 Hz, are skipped before the tone is measured.
    const std::vector<std::int16_t> tail(out.begin() + 960, out.end());
    EXPECT_GT(vyxtest::toneShare(tail, 48000, 1000), 0.9);
    Resampler same(8000, 8000);
    EXPECT_TRUE(same.passThrough());
}

TEST(RtpWire, HeaderBytesAndParsing) {
    RtpHeader h;
    h.payloadType = 8;
    h.marker = true;
    h.sequence = 0xABCD;
    h.timestamp = 0x01020304;
    h.ssrc = 0xDEADBEEF;
    const QByteArray p = buildRtpPacket(h, "xy");
    // Trace: 80 is version 2 with no padding, no extension and no CSRC. 88 is the marker bit 0x80
    // with payload type 8. Then come the sequence, timestamp and SSRC, most significant byte
    // first, and the payload "xy" as 7879.
    EXPECT_EQ(p.toHex(), "8088abcd01020304deadbeef7879");
    RtpHeader back;
    const std::uint8_t* payload = nullptr;
    std::size_t size = 0;
    ASSERT_TRUE(parseRtpPacket(reinterpret_cast<const std::uint8_t*>(p.constData()), std::size_t(p.size()), &back,
                               &payload, &size));
    EXPECT_EQ(back.payloadType, 8);
    EXPECT_TRUE(back.marker);
    EXPECT_EQ(back.sequence, 0xABCD);
    EXPECT_EQ(back.timestamp, 0x01020304u);
    EXPECT_EQ(back.ssrc, 0xDEADBEEFu);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(payload), qsizetype(size)), "xy");

    // One CSRC, an extension of one word and two bytes of padding around a payload "P".
    const QByteArray full = QByteArray::fromHex("b100000100000002000000030000000400010001aabbccdd50") + QByteArray::fromHex("0002");
    ASSERT_TRUE(parseRtpPacket(reinterpret_cast<const std::uint8_t*>(full.constData()), std::size_t(full.size()), &back,
                               &payload, &size));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(payload), qsizetype(size)), "P");

    const char* bad[] = {"40000001000000020000000300",                   // version 1
                         "80000001000000020000",                         // short
                         "81000001000000020000000300",                   // CSRC missing
                         "a0000001000000020000000300ff",                 // padding longer than the packet
                         "80c8000600000001000000000000000000000000000000000000000000"};  // an SR
    for (const char* hex : bad) {
        const QByteArray b = QByteArray::fromHex(hex);
        // Each malformed packet must be refused as a whole.
        EXPECT_FALSE(parseRtpPacket(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size()), &back,
                                    &payload, &size))
            << hex;
    }
}

TEST(RtpWire, RtcpCompoundPackets) {
    RtcpSenderInfo info{0x0102030405060708ull, 160, 3, 480};
    RtcpReportBlock block;
    block.ssrc = 77;
    block.fractionLost = 64;
    block.cumulativeLost = -1;
    block.highestSequence = 0x10005;
    // Sender info and one report block make an SR, followed by an SDES packet with the CNAME.
    // Every packet is padded so the total is a multiple of 4 bytes.
    const QByteArray sr = buildRtcpCompound(0x11223344, &info, {block}, "me@127.0.0.1", false);
    ASSERT_EQ(sr.size() % 4, 0);
    // SR header: version 2, one report block, type 200, length 12 words minus one.
    EXPECT_EQ(sr.left(8).toHex(), "81c8000c11223344");
    const auto packets = parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(sr.constData()), std::size_t(sr.size()));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].type, RtcpSR);
    EXPECT_EQ(packets[0].sender.ntpTimestamp, info.ntpTimestamp);
    EXPECT_EQ(packets[0].sender.packetCount, 3u);
    EXPECT_EQ(packets[0].sender.octetCount, 480u);
    ASSERT_EQ(packets[0].blocks.size(), 1u);
    EXPECT_EQ(packets[0].blocks[0].ssrc, 77u);
    EXPECT_EQ(packets[0].blocks[0].fractionLost, 64);
    EXPECT_EQ(packets[0].blocks[0].cumulativeLost, -1);
    EXPECT_EQ(packets[0].blocks[0].highestSequence, 0x10005u);
    EXPECT_EQ(packets[1].type, RtcpSDES);
    EXPECT_EQ(packets[1].ssrc, 0x11223344u);
    EXPECT_EQ(packets[1].cname, "me@127.0.0.1");

    // Without sender info the report is an RR. The last argument appends a BYE after the SDES,
    // which makes three packets.
    const QByteArray bye = buildRtcpCompound(5, nullptr, {}, "x", true);
    const auto byePackets = parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(bye.constData()), std::size_t(bye.size()));
    ASSERT_EQ(byePackets.size(), 3u);
    EXPECT_EQ(byePackets[0].type, RtcpRR);
    EXPECT_EQ(byePackets[2].type, RtcpBYE);
    EXPECT_EQ(byePackets[2].ssrc, 5u);

    // A compound packet must start with a report and its lengths must add up.
    const QByteArray sdesFirst = sr.mid(sr.size() - 8 - 4 * 4);
    EXPECT_TRUE(parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(sdesFirst.constData()), std::size_t(sdesFirst.size())).empty());
    // Dropping the last 4 bytes leaves the final packet shorter than its length field says, and
    // the whole compound is refused.
    const QByteArray cut = sr.left(sr.size() - 4);
    EXPECT_TRUE(parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(cut.constData()), std::size_t(cut.size())).empty());
}

TEST(AudioStart, DottedAddresses) {
    struct Case {
        const char* text;
        bool dotted;
    };
    // A string must hold exactly four decimal octets, each 0-255, with no empty part, no spaces
    // and no trailing dot.
    const Case cases[] = {
        {"10.0.0.0", true},   {"192.168.1.10", true}, {"255.255.255.255", true}, {"01.2.3.4", true},
        {"10.01.0.1", false}, {"1.2.3", false},       {"256.1.1.1", false},      {"", false},
        {"1.2.3.4.5", false}, {"1..2.3", false},      {"1.2.3.4.", false},       {"a.b.c.d", false},
        {" 1.2.3.4", false},  {"1.2.3.999", false},   {"localhost", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDottedIPv4(c.text), c.dotted) << c.text;
    EXPECT_FALSE(IsDottedIPv4(nullptr));
}

TEST(AudioStart, ServerResolution) {
    std::uint32_t a = 0;
    QString text;
    EXPECT_TRUE(resolveAudioServer("192.168.1.10", &a, &text));
    EXPECT_EQ(a, 0xC0A8010Au);
    EXPECT_TRUE(resolveAudioServer("localhost", &a, &text));
    EXPECT_EQ(a >> 24, 127u);
    // Names under .invalid never resolve. Such a name and an empty name both set the text "Host
    // not found".
    EXPECT_FALSE(resolveAudioServer("no-such-host.invalid", &a, &text));
    EXPECT_EQ(text, "Host not found");
    EXPECT_FALSE(resolveAudioServer("", &a, &text));
    EXPECT_EQ(text, "Host not found");
}

TEST(AudioStart, DeviceChoiceFromStoredSetting) {
    const QStringList system = {"USB Audio CODEC", "Built-in Audio Analog Stereo", "usb headset", "VYX_Null_Output"};
    struct Case {
        const char* stored;
        int device;
    };
    // A setting that starts with three digits selects that device index, and other leading digits
    // select the default, -1. Any other text is matched as a case-insensitive prefix against the
    // names in sorted order. "USB" therefore picks "USB Audio CODEC" before "usb headset", and " "
    // matches "  Default", which is -1.
    const Case cases[] = {
        {"  Default", -1},
        {"", -1},
        {"001 some card", 1},
        {"003", 3},
        {"12 not three digits", -1},
        {"VYX_Null_Output", 3},
        {"vyx_null", 3},                 // the setup dialog matches the beginning, ignoring case
        {"USB", 0},                      // the first in the dialog's sorted list
        {"usb h", 2},
        {"Built-in Audio Analog Stereo", 1},
        {"Gone card", -1},
        {" ", -1},                       // the beginning of "  Default"
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseDevice(QString::fromLatin1(c.stored), system), c.device) << c.stored;
}

}  // namespace
