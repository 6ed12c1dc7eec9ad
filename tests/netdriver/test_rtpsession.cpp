// The RTP audio session against a UDP socket of the test on loopback (the session on 127.0.0.1,
// the far end on 127.0.0.2) and the in-process sound device: what goes out on the wire per
// encoding, how received packets are taken, mixed and played, RTCP, the start's errors and the
// teardown.
#include "FakeSoundDevices.h"
#include "UdpPeer.h"
#include "netdriver/RtpAudioSession.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vyx::net;
using vyxtest::FakeSoundDevices;
using vyxtest::loopback;

namespace {

// Result of parse: ok is false when parseRtpPacket rejects the bytes, and then header and payload
// are not to be relied on.
struct Packet {
    RtpHeader header;
    QByteArray payload;
    bool ok = false;
};

// Parses one received datagram with the production parser, so the checks below go by the same
// header layout the session writes. An empty QByteArray, which is what a receive that got nothing
// gives back, comes out as a Packet with ok false.
Packet parse(const QByteArray& bytes) {
    Packet p;
    const std::uint8_t* payload = nullptr;
    std::size_t size = 0;
    p.ok = parseRtpPacket(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()),
                          &p.header, &payload, &size);
    // The payload is copied into the Packet's own QByteArray, so the Packet still holds its bytes
    // after the datagram buffer is gone.
    if (p.ok)
        p.payload = QByteArray(reinterpret_cast<const char*>(payload), qsizetype(size));
    return p;
}

// Builds one far-end RTP packet. Header fields not set here keep RtpHeader's defaults.
QByteArray rtp(std::uint8_t pt, std::uint16_t seq, std::uint32_t ts, std::uint32_t ssrc, const QByteArray& payload) {
    RtpHeader h;
    h.payloadType = pt;
    h.sequence = seq;
    h.timestamp = ts;
    h.ssrc = ssrc;
    return buildRtpPacket(h, payload);
}

// Big-endian 16-bit samples, all equal to value. The default 882 samples is one 20 ms frame at
// 44100 Hz (44100 / 50), so the payload is 1764 bytes. For example, 1000 is 0x03E8 and gives the
// bytes 03 e8.
QByteArray l16(std::int16_t value, int samples = 882) {
    QByteArray b;
    for (int i = 0; i < samples; ++i)
        b.append(char(std::uint16_t(value) >> 8)).append(char(value & 0xFF));
    return b;
}

// One fixture session and one peer are reused across cases. Tests that loop call teardown and
// drain between runs so that a packet from one run is not read as the next run's.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(peer.port(), 0); }
    // The session may be running or already stopped here. The tests below call teardown twice in a
    // row without harm.
    void TearDown() override { session.teardown(); }

    // The session is bound to loopback(1) and sends to the peer's address. Both sides use the same
    // port number on different loopback addresses. Speex uses payload type 96 for incoming packets
    // and 97 for outgoing ones, so a type 99 packet matches neither.
    AudioSessionConfig config(int encoding, int band = 0) {
        AudioSessionConfig c;
        c.localAddress = loopback(1);
        c.portBase = peer.port();
        c.destination = peer.address();
        c.destinationPort = peer.port();
        c.encoding = encoding;
        c.speexBand = band;
        c.speexIncomingPt = 96;
        c.speexOutgoingPt = 97;
        c.maxPacketSize = 1800;
        c.cname = "tester@127.0.0.1";
        return c;
    }
    // On failure the assertion message shows the error code and text that start filled in.
    void start(const AudioSessionConfig& c) {
        int code = -1;
        QString text;
        ASSERT_TRUE(session.start(c, &code, &text)) << code << " " << text.toStdString();
    }
    // Sends two packets in sequence so the session takes the source.
    void announce(std::uint8_t pt, std::uint32_t ssrc, std::uint16_t& seq, const QByteArray& payload) {
        // Each packet's timestamp is seq × 160, which keeps consecutive packets one 8 kHz frame
        // apart.
        for (int i = 0; i < 2; ++i, ++seq)
            peer.send(loopback(1), peer.port(), rtp(pt, seq, seq * 160u, ssrc, payload));
    }

    vyxtest::UdpPeer peer;
    FakeSoundDevices devices;
    RtpAudioSession session{devices};
};

TEST_F(SessionTest, PacketsOnTheWirePerEncoding) {
    struct Case {
        int encoding, band;
        int pt;
        int rate;
        // For Speex only the payload type, sequence, timestamp and a non-empty payload are
        // checked.
        int payloadSize;  // -1: Speex, varies
        QByteArray firstBytes;
    };
    const Case cases[] = {
        {0, 0, 0, 8000, 160, "cece"},       // u-law of 1000
        {1, 0, 8, 8000, 160, "fafa"},       // A-law of 1000
        {3, 0, 3, 8000, 33, {}},
        {2, 0, 7, 8000, 14, {}},
        {4, 0, 97, 8000, -1, {}},
        {4, 1, 97, 16000, -1, {}},
        {4, 2, 97, 32000, -1, {}},
        {5, 0, 11, 44100, 1764, "03e803e8"},  // big-endian 1000
        {9, 0, 0, 8000, 160, "cece"},       // unknown encodings act as u-law
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << " band " << c.band);
        start(config(c.encoding, c.band));
        EXPECT_EQ(devices.openedCaptureRate, c.rate);
        EXPECT_EQ(devices.openedPlaybackRate, c.rate);
        // The session works in 20 ms frames: 8000 / 50 = 160 samples, 44100 / 50 = 882 samples.
        // Three frames fed in should give exactly three packets.
        const int frame = c.rate / 50;
        ASSERT_TRUE(devices.feed(std::vector<std::int16_t>(std::size_t(3 * frame), 1000)));
        std::vector<Packet> got;
        for (int i = 0; i < 3; ++i)
            got.push_back(parse(peer.receive(false, 2000)));
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(got[i].ok) << i;
            EXPECT_EQ(got[i].header.payloadType, c.pt);
            EXPECT_EQ(got[i].header.ssrc, session.ssrc());
            if (c.payloadSize >= 0) {
                EXPECT_EQ(got[i].payload.size(), c.payloadSize);
            }
            if (!c.firstBytes.isEmpty()) {
                // firstBytes is hex, so half its length is the number of raw bytes compared. For
                // example, "cece" means the first two payload bytes must both be 0xCE.
                EXPECT_EQ(got[i].payload.left(int(c.firstBytes.size() / 2)).toHex(), c.firstBytes);
            }
            if (i > 0) {
                // The difference is cast to uint16 so that a sequence number wrapping from 65535
                // to 0 still counts as a step of 1. The unsigned timestamp subtraction wraps in
                // the same way.
                EXPECT_EQ(std::uint16_t(got[i].header.sequence - got[i - 1].header.sequence), 1);
                EXPECT_EQ(got[i].header.timestamp - got[i - 1].header.timestamp, std::uint32_t(frame));
            }
        }
        if (c.encoding == 4) {
            for (const Packet& p : got) {
                EXPECT_GT(p.payload.size(), 0);
            }
        }
        EXPECT_EQ(session.packetsSent(), 3);
        // The same session object is started again in the next iteration, so it must be torn down
        // first. Draining the peer clears any leftover datagrams.
        session.teardown();
        peer.drain();
    }
}

// Each run is a fresh start of the same session object. The first packet of each run is read after
// feeding one u-law frame.
TEST_F(SessionTest, InitialSequenceTimestampAndSourceAreRandom) {
    std::vector<RtpHeader> firsts;
    for (int run = 0; run < 3; ++run) {
        start(config(EncUlaw));
        devices.feed(std::vector<std::int16_t>(160, 0));
        const Packet p = parse(peer.receive(false, 2000));
        ASSERT_TRUE(p.ok);
        firsts.push_back(p.header);
        session.teardown();
        peer.drain();
    }
    // Three runs agreeing on all three by chance is as good as impossible.
    const bool allSame = firsts[0].ssrc == firsts[1].ssrc && firsts[1].ssrc == firsts[2].ssrc;
    EXPECT_FALSE(allSame);
    EXPECT_FALSE(firsts[0].sequence == firsts[1].sequence && firsts[1].sequence == firsts[2].sequence);
    EXPECT_FALSE(firsts[0].timestamp == firsts[1].timestamp && firsts[1].timestamp == firsts[2].timestamp);
}

// The intervals are multiples of a 160-sample frame. Capture waits until 3 × 160 = 480 samples
// have been fed, then sends them as three separate packets.
TEST_F(SessionTest, CaptureIntervalSendsWholeIntervalsOfFrames) {
    AudioSessionConfig c = config(EncUlaw);
    c.inputMultiplier = 3;
    c.outputMultiplier = 4;
    start(c);
    // 3 × 160 = 480 for capture, and 4 × 160 = 640 for the playback buffer.
    EXPECT_EQ(devices.capturePeriod, 480);
    EXPECT_EQ(devices.playbackBuffer, 640);
    devices.feed(std::vector<std::int16_t>(320, 0));
    EXPECT_TRUE(peer.receive(false, 200).isEmpty()) << "two frames are less than one interval";
    // The total is now 320 + 170 = 490 samples: one 480-sample interval, split into three 160-byte
    // packets in sequence, plus 10 samples left over.
    devices.feed(std::vector<std::int16_t>(170, 0));
    std::uint16_t seq = 0;
    for (int i = 0; i < 3; ++i) {
        const Packet p = parse(peer.receive(false, 2000));
        ASSERT_TRUE(p.ok) << i;
        EXPECT_EQ(p.payload.size(), 160);
        if (i > 0) {
            EXPECT_EQ(p.header.sequence, std::uint16_t(seq + 1));
        }
        seq = p.header.sequence;
    }
    EXPECT_TRUE(peer.receive(false, 100).isEmpty()) << "the 10 samples left wait for the next interval";
}

// A source only counts once it has sent two packets in sequence. The first of them is never
// played, which is why only 160 samples are heard after the second.
TEST_F(SessionTest, ReceivedPacketsAreValidatedDecodedAndPlayed) {
    start(config(EncUlaw));
    const QByteArray ulaw(160, char(0xCE));
    std::uint16_t seq = 10;
    peer.send(loopback(1), peer.port(), rtp(PtUlaw, seq++, 0, 0x1111, ulaw));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_TRUE(devices.played().empty()) << "one packet does not make a source yet";
    peer.send(loopback(1), peer.port(), rtp(PtUlaw, seq++, 160, 0x1111, ulaw));
    ASSERT_TRUE(devices.waitPlayed(160, 2000));
    EXPECT_EQ(devices.played(), std::vector<std::int16_t>(160, UlawToLinear(0xCE)));
    EXPECT_EQ(session.sourceCount(), 1);

    // Dropped: our own source, an LPC payload that is no whole frame, an unknown type, a duplicate.
    peer.send(loopback(1), peer.port(), rtp(PtUlaw, 500, 0, session.ssrc(), ulaw));
    peer.send(loopback(1), peer.port(), rtp(PtUlaw, 501, 160, session.ssrc(), ulaw));
    // LPC frames are 14 bytes, so a 13-byte payload is not a whole frame. The sequence number
    // still advances to 13.
    peer.send(loopback(1), peer.port(), rtp(PtLpc, seq++, 320, 0x1111, QByteArray(13, 'x')));
    peer.send(loopback(1), peer.port(), rtp(99, seq++, 480, 0x1111, ulaw));
    // seq is now 14, so seq − 3 = 11, which is the packet already played above.
    peer.send(loopback(1), peer.port(), rtp(PtUlaw, seq - 3, 160, 0x1111, ulaw));
    // Played: an A-law packet of the same source (every static type is decoded).
    peer.send(loopback(1), peer.port(), rtp(PtAlaw, seq++, 640, 0x1111, QByteArray(160, char(0xFA))));
    ASSERT_TRUE(devices.waitPlayed(320, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto played = devices.played();
    ASSERT_EQ(played.size(), 320u);
    EXPECT_EQ(std::vector<std::int16_t>(played.begin() + 160, played.end()),
              std::vector<std::int16_t>(160, AlawToLinear(0xFA)));
    // Only the two packets carrying the session's own SSRC count here, not the other three dropped
    // packets.
    EXPECT_EQ(session.ownPacketsDropped(), 2);
    EXPECT_EQ(session.sourceCount(), 1);
}

// L16 runs at 44100 Hz, so every block is 882 samples. Each mixed sample is a + b clamped to the
// int16 range: 30000 + 30000 plays as 32767, −30000 + −30000 as −32768, and −5 + 5 as 0.
TEST_F(SessionTest, TwoSourcesAreMixedWithClippingAndReported) {
    start(config(EncL16));
    std::uint16_t seqA = 100, seqB = 7000;
    // Only A's second packet is played, so 882 samples are expected at this point.
    announce(PtL16Mono, 0xA, seqA, l16(1000));  // A paces the output
    ASSERT_TRUE(devices.waitPlayed(882, 2000));
    announce(PtL16Mono, 0xB, seqB, l16(2000));
    const struct {
        std::int16_t a, b, mixed;
    } rounds[] = {{1000, 2000, 3000}, {30000, 30000, 32767}, {-30000, -30000, -32768}, {-5, 5, 0}};
    std::size_t expected = 882;
    for (const auto& r : rounds) {
        // B's frame waits for A's, which makes the block.
        if (r.a != 1000) {
            peer.send(loopback(1), peer.port(), rtp(PtL16Mono, seqB++, 0, 0xB, l16(r.b)));
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        peer.send(loopback(1), peer.port(), rtp(PtL16Mono, seqA++, 0, 0xA, l16(r.a)));
        expected += 882;
        ASSERT_TRUE(devices.waitPlayed(expected, 2000)) << r.a;
        const auto played = devices.played();
        EXPECT_EQ(std::vector<std::int16_t>(played.end() - 882, played.end()), std::vector<std::int16_t>(882, r.mixed))
            << r.a << " + " << r.b;
    }
    EXPECT_EQ(session.sourceCount(), 2);
    // Nothing sent: the report is a receiver report, with a block for each source.
    const QByteArray report = peer.receiveRtcpWith(RtcpRR, 4000);
    const auto packets = parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(report.constData()), std::size_t(report.size()));
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[0].type, RtcpRR);
    ASSERT_EQ(packets[0].blocks.size(), 2u);
    for (const auto& b : packets[0].blocks) {
        EXPECT_TRUE(b.ssrc == 0xA || b.ssrc == 0xB);
        EXPECT_EQ(b.cumulativeLost, 0);
        // Sequence numbers are post-incremented, so seqA − 1 and seqB − 1 are the last ones sent.
        // They must match the low 16 bits of each report block's highest sequence.
        EXPECT_EQ(b.highestSequence & 0xFFFF, b.ssrc == 0xA ? seqA - 1u : seqB - 1u);
    }
    EXPECT_EQ(packets[1].cname, "tester@127.0.0.1");
}

// Reads the first sender report and then the goodbye from teardown. It also checks that the
// devices are closed before the goodbye arrives and that a second teardown adds nothing.
TEST_F(SessionTest, SenderReportWithinThreeSecondsAndOneGoodbyeAtTheEnd) {
    const auto started = std::chrono::steady_clock::now();
    start(config(EncUlaw));
    devices.feed(std::vector<std::int16_t>(800, 0));
    const QByteArray report = peer.receiveRtcpWith(RtcpSR, 3000);
    ASSERT_FALSE(report.isEmpty()) << "no sender report within 3 s";
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000)) << "the first comes after about 2.5 s";
    const auto packets = parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(report.constData()), std::size_t(report.size()));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].type, RtcpSR);
    EXPECT_EQ(packets[0].ssrc, session.ssrc());
    // 800 samples make 5 frames of 160. u-law is one byte per sample, so 800 payload octets.
    EXPECT_EQ(packets[0].sender.packetCount, 5u);
    EXPECT_EQ(packets[0].sender.octetCount, 800u);
    EXPECT_EQ(packets[1].type, RtcpSDES);
    EXPECT_EQ(packets[1].cname, "tester@127.0.0.1");

    peer.drain();
    const std::uint32_t ssrc = session.ssrc();
    QByteArray bye;
    std::chrono::steady_clock::time_point byeArrived{};
    // The listener is already waiting before teardown is called, so the goodbye is caught even if
    // it goes out while teardown is still running. byeArrived is then compared with the devices'
    // closing time.
    std::thread listener([&] {
        bye = peer.receiveRtcpWith(RtcpBYE, 3000);
        byeArrived = std::chrono::steady_clock::now();
    });
    session.teardown();
    listener.join();
    ASSERT_FALSE(bye.isEmpty());
    const auto byePackets = parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(bye.constData()), std::size_t(bye.size()));
    EXPECT_EQ(byePackets.back().type, RtcpBYE);
    EXPECT_EQ(byePackets.back().ssrc, ssrc);
    // Capture and playback were stopped before the goodbye went out.
    EXPECT_FALSE(devices.capturing());
    EXPECT_LT(devices.closedAt, byeArrived);
    // After teardown the capture side no longer takes samples, so feed reports failure.
    EXPECT_FALSE(devices.feed(std::vector<std::int16_t>(160, 0)));
    session.teardown();
    // Neither receive call may see a datagram.
    EXPECT_TRUE(peer.receive(true, 300).isEmpty()) << "a second teardown sends nothing";
    EXPECT_TRUE(peer.receive(false, 0).isEmpty());
}

// Each case makes one change to a working u-law config and checks the returned code and a part of
// the error text. An empty text matches any message, because contains of an empty string is true.
TEST_F(SessionTest, StartErrorsLeaveNothingOpen) {
    struct Case {
        const char* name;
        std::function<void(AudioSessionConfig&, FakeSoundDevices&)> change;
        int code;
        const char* text;  // a part of it
    };
    const Case cases[] = {
        {"odd port base", [](AudioSessionConfig& c, FakeSoundDevices&) { c.portBase += 1; }, 1, ""},
        {"port base 0", [](AudioSessionConfig& c, FakeSoundDevices&) { c.portBase = 0; }, 1, ""},
        {"packet size 599", [](AudioSessionConfig& c, FakeSoundDevices&) { c.maxPacketSize = 599; }, 1, ""},
        {"input multiplier 0", [](AudioSessionConfig& c, FakeSoundDevices&) { c.inputMultiplier = 0; }, 2, "multiplier"},
        {"input multiplier 101", [](AudioSessionConfig& c, FakeSoundDevices&) { c.inputMultiplier = 101; }, 2, "multiplier"},
        {"output multiplier 101", [](AudioSessionConfig& c, FakeSoundDevices&) { c.outputMultiplier = 101; }, 2, "multiplier"},
        {"input busy", [](AudioSessionConfig&, FakeSoundDevices& d) { d.failCapture = true; }, 2, "Fake Microphone is busy"},
        {"output busy", [](AudioSessionConfig&, FakeSoundDevices& d) { d.failPlayback = true; }, 2, "Fake Speaker is busy"},
        {"no such output device", [](AudioSessionConfig& c, FakeSoundDevices&) { c.outputDevice = 4; }, 2, "busy"},
        {"no destination", [](AudioSessionConfig& c, FakeSoundDevices&) { c.destination = 0; }, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate session and set of devices, so the fixture session stays free to prove that
        // the ports were released.
        FakeSoundDevices devs;
        RtpAudioSession s(devs);
        AudioSessionConfig cfg = config(EncUlaw);
        c.change(cfg, devs);
        int code = -1;
        QString text;
        EXPECT_FALSE(s.start(cfg, &code, &text));
        EXPECT_EQ(code, c.code);
        EXPECT_TRUE(text.contains(QLatin1String(c.text))) << text.toStdString();
        EXPECT_FALSE(s.running());
        EXPECT_FALSE(devs.capturing());
        s.teardown();  // the stop after a failed start: nothing left to do, nothing breaks
        s.teardown();
        // The ports are free again: a good start on them works.
        start(config(EncUlaw));
        session.teardown();
    }
    // The same ports twice: the second session cannot have them.
    start(config(EncUlaw));
    FakeSoundDevices other;
    RtpAudioSession second(other);
    int code = -1;
    QString text;
    // The fixture session already holds these ports, so the second start fails with the same code
    // 1 as the port errors above.
    EXPECT_FALSE(second.start(config(EncUlaw), &code, &text));
    EXPECT_EQ(code, 1);
    // Nor can a second start of the running session, which goes on as it was.
    EXPECT_FALSE(session.start(config(EncAlaw), &code, &text));
    EXPECT_TRUE(session.running());
    devices.feed(std::vector<std::int16_t>(160, 0));
    // The refused A-law restart left the session encoding u-law.
    EXPECT_EQ(parse(peer.receive(false, 2000)).header.payloadType, PtUlaw);
    AudioSessionConfig big = config(EncL16);
    // 1776 bytes is one 1764-byte L16 frame plus the 12-byte fixed RTP header, and a start with
    // this limit must succeed.
    big.maxPacketSize = 1776;
    session.teardown();
    start(big);
}

// The devices run at 48 kHz while the wire stays at 8 kHz, so the session has to resample in both
// directions.
TEST_F(SessionTest, DeviceRatesAreConvertedBothWays) {
    devices.captureRate = 48000;
    devices.playbackRate = 48000;
    start(config(EncUlaw));
    // 1 kHz recorded at 48 kHz reaches the wire as 1 kHz at 8 kHz.
    for (int i = 0; i < 10; ++i)
        devices.feed(vyxtest::tone(48000, 1000, 960, 8000, i * 960));
    std::vector<std::int16_t> sent;
    for (;;) {
        const Packet p = parse(peer.receive(false, 300));
        if (!p.ok)
            break;
        for (char b : p.payload)
            sent.push_back(UlawToLinear(std::uint8_t(b)));
    }
    // Ten 20 ms frames at 48 kHz come to 1600 samples at 8 kHz. At least 1440, or nine frames'
    // worth, must have been sent, and the first 160 are left out of the tone measurement.
    ASSERT_GE(sent.size(), 1440u);
    EXPECT_GT(vyxtest::toneShare(std::vector<std::int16_t>(sent.begin() + 160, sent.end()), 8000, 1000), 0.9);

    // 1 kHz received at 8 kHz is played as 1 kHz at 48 kHz.
    std::uint16_t seq = 1;
    // Twelve in-sequence packets with one SSRC. The first only establishes the source, so eleven
    // are played, each as 160 × 6 = 960 samples at 48 kHz.
    for (int i = 0; i < 12; ++i, ++seq) {
        const auto frame = vyxtest::tone(8000, 1000, 160, 8000, i * 160);
        QByteArray payload;
        for (std::int16_t v : frame)
            payload.append(char(LinearToUlaw(v)));
        peer.send(loopback(1), peer.port(), rtp(PtUlaw, seq, seq * 160u, 0x5150, payload));
    }
    ASSERT_TRUE(devices.waitPlayed(10 * 960, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto played = devices.played();
    // The expected total is 11 × 960 = 10560 samples, with 100 samples of slack either way.
    EXPECT_NEAR(double(played.size()), 11 * 960.0, 100.0);
    EXPECT_GT(vyxtest::toneShare(std::vector<std::int16_t>(played.begin() + 960, played.end()), 48000, 1000), 0.9);
}

}  // namespace
