// The driver's audio start and end through its LAN session: the LAN test server on 127.0.0.2
// answers the login and the audio parameters, the driver connects from 127.0.0.1, sockets of the
// test on 127.0.0.2 take the driver's RTP and RTCP, and the in-process sound device stands in
// for the PC's sound card.
#include "FakeSoundDevices.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "UdpPeer.h"
#include "netdriver/RtpAudioHooks.h"
#include "netdriver/VYXClient2App.h"
#include "simulator/lanserver/LanServer.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace vyx::net;
using vyxsim::LanServer;
using vyxtest::FakeSoundDevices;
using vyxtest::loopback;

namespace {

class LoopbackUi : public DriverUi {
public:
    quint16 port = 0;
    QString bind = QStringLiteral("127.0.0.1");  // the chosen interface's address
    AccessResult runAccessDialog(CVYXClient2App& app) override {
        return app.ConnectSocket("127.0.0.2", QString::number(port), bind) && app.StartReceiving() ? Connected
                                                                                                  : Abandoned;
    }
    int runSetupDialog(CVYXClient2App&) override { return -1; }
};

// The audio parameter block as the server sends it: 28 bytes with enable at 0, the port base
// little-endian at 2 and 3, encoding at 4, band at 8, the incoming and outgoing payload types at
// 12 and 13, the multipliers at 16 and 20 and the largest packet at 24; bytes 1, 14 and 15 stay
// zero.
struct Block {
    int enable = 1;
    std::uint16_t port = 0;
    int encoding = 0, band = 0;
    std::uint8_t inPt = 96, outPt = 97;
    int inMul = 1, outMul = 1, maxPacket = 1800;

    QByteArray bytes() const {
        QByteArray b(28, '\0');
        // Stores v little-endian: 1800 (0x708) becomes 08 07 00 00.
        auto put = [&](int at, std::int32_t v) {
            for (int i = 0; i < 4; ++i)
                b[at + i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
        };
        b[0] = char(enable);
        b[2] = char(port & 0xFF);
        b[3] = char(port >> 8);
        put(4, encoding);
        put(8, band);
        b[12] = char(inPt);
        b[13] = char(outPt);
        put(16, inMul);
        put(20, outMul);
        put(24, maxPacket);
        return b;
    }
};

// The parse result is ignored; a packet that does not parse yields a default-constructed header.
RtpHeader header(const QByteArray& packet) {
    RtpHeader h;
    const std::uint8_t* payload = nullptr;
    std::size_t size = 0;
    parseRtpPacket(reinterpret_cast<const std::uint8_t*>(packet.constData()), std::size_t(packet.size()), &h, &payload, &size);
    return h;
}

class DriverAudio : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 means the peer found no free even pair within its attempts.
        ASSERT_NE(peer.port(), 0);
        server.setServeAudio(false);  // the test's sockets are the far end
        ASSERT_TRUE(server.start("127.0.0.2"));
        ui.port = server.port();
        // Points the host's last path at the temporary folder, where the ini written next names
        // the test server and turns audio on.
        QSettings host(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
        host.setValue(QStringLiteral("Setup/LastPath"), dir.path() + QStringLiteral("/"));
        QFile f(dir.filePath(QStringLiteral("IC7000VYX.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[VYXClient2]\r\nServer=127.0.0.2\r\nPort=" + QByteArray::number(server.port()) + "\r\nAudioOn=1\r\n");
        f.close();
        DriverSettings::setProfileString(QStringLiteral("Audio/AudioInput"), kDefaultDevice);
        DriverSettings::setProfileString(QStringLiteral("Audio/AudioOutput"), kDefaultDevice);
        app = std::make_unique<CVYXClient2App>();
        app->InitInstance(dir.path());
        app->setUi(&ui);
        app->setAudioHooks(&hooks);
        // The host copies the bytes from the driver's own receive slot addresses.
        host_ = std::make_unique<vyxtest::TestHost>([this](int slot) { return app->RxSlotAddress(slot); });
    }
    void TearDown() override {
        // The driver is stopped and destroyed before the server, so its goodbye and disconnect
        // still find the server running.
        app->Stop();
        app.reset();
        server.stop();
    }
    // A default block whose port base is the peer's pair, so the driver's RTP and RTCP reach the
    // test's sockets.
    Block block() const {
        Block b;
        b.port = peer.port();
        return b;
    }
    void login(const Block& b) {
        // The server answers the login with this block; the waits then require the connection and
        // the server's audio start frame before the test goes on.
        server.setAudioParams(b.bytes());
        ASSERT_EQ(app->Init(host_->handle(), vyxtest::kWmDriverData, vyxtest::kWmDriverAudio, vyxtest::kWmDriverHelp), 13);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsConnected(); }, 3000));
        ASSERT_TRUE(server.waitForType(LAN_AUDIO_TX_START, 3000));
    }
    bool waitAudioStarted() { return QTest::qWaitFor([&] { return hooks.session().running(); }, 3000); }
    // The next RTP packet the driver sends, after the microphone recorded a frame.
    QByteArray nextPacket(int rate = 8000, std::uint32_t* from = nullptr) {
        QByteArray p;
        // Each round feeds one 20 ms frame (rate / 50 samples, 160 at 8000 Hz) and waits up to 100
        // ms, so at most about 2 s pass before an empty result.
        for (int i = 0; i < 20 && p.isEmpty(); ++i) {
            devices.feed(std::vector<std::int16_t>(std::size_t(rate / 50), 100));
            p = peer.receive(false, 100, from);
        }
        return p;
    }
    // CI-V and PTT still go through the LAN session.
    void expectLanStillWorks() {
        // Old frames are cleared so the waits below only match what this call causes.
        server.clearFrames();
        const std::uint8_t frame[] = {0xFE, 0xFE, 0x70, 0xE0, 0x03, 0xFD};
        EXPECT_TRUE(app->SendCommand(frame, sizeof frame));
        app->SetPtt(1);
        EXPECT_TRUE(server.waitForType(LAN_PTT, 2000));
        EXPECT_TRUE(server.waitForType(LAN_CIV, 2000));
        // Clearing the host first makes count() == 1 mean exactly the CI-V answer sent next
        // reached the host.
        host_->clear();
        server.sendCiv(QByteArray::fromHex("fefee070fbfd"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return host_->count() == 1; }, 2000));
        app->SetPtt(0);
    }

    QTemporaryDir dir;
    vyxtest::UdpPeer peer;
    LanServer server;
    LoopbackUi ui;
    FakeSoundDevices devices;
    // Built from devices, which must therefore be declared, and so constructed, before it.
    RtpAudioHooks hooks{devices};
    std::unique_ptr<CVYXClient2App> app;
    std::unique_ptr<vyxtest::TestHost> host_;
    vyxtest::MessageBoxRecorder boxes;
};

// Each case spoils one thing: the odd port base and a packet limit of 599 give code 1 alone, while
// the multipliers outside 1 to 100 and the busy microphone give code 2 with a reason; the test
// then checks the shown text and that the LAN session is untouched.
TEST_F(DriverAudio, FailedStartsShowTheirCodeAndKeepTheLanSession) {
    struct Case {
        const char* name;
        std::function<void(Block&, FakeSoundDevices&)> change;
        QString message;
    };
    const QString head = QStringLiteral("Error %1 connecting audio channel.\n\n");
    const Case cases[] = {
        {"odd port base", [](Block& b, FakeSoundDevices&) { b.port += 1; }, head.arg(1)},
        {"packet size 599", [](Block& b, FakeSoundDevices&) { b.maxPacket = 599; }, head.arg(1)},
        {"input multiplier 0", [](Block& b, FakeSoundDevices&) { b.inMul = 0; }, head.arg(2) + "Interval multiplier out of range (1 to 100)"},
        {"output multiplier 101", [](Block& b, FakeSoundDevices&) { b.outMul = 101; }, head.arg(2) + "Interval multiplier out of range (1 to 100)"},
        {"microphone busy", [](Block&, FakeSoundDevices& d) { d.failCapture = true; }, head.arg(2) + "Fake Microphone is busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block b = block();
        // Reset for each case, since the busy-microphone case leaves the fake failing.
        devices.failCapture = false;
        c.change(b, devices);
        boxes.boxes.clear();
        login(b);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.boxes.isEmpty(); }, 3000));
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_TRUE(app->audioRunning()) << "the failed start counts as tried";
        EXPECT_FALSE(devices.capturing());
        expectLanStillWorks();
        // A good block now is ignored until the stop.
        devices.failCapture = false;
        const int opened = devices.openedInput;
        // -2 marks openedInput so any attempt to open an input in the next 150 ms would overwrite
        // it.
        devices.openedInput = -2;
        server.sendFrame(LAN_AUDIO_PARAMS, block().bytes());
        QTest::qWait(150);
        EXPECT_EQ(devices.openedInput, -2);
        EXPECT_EQ(boxes.boxes.size(), 1);
        devices.openedInput = opened;
        // Only Stop clears the tried start, letting the next case log in and start afresh.
        app->Stop();
        EXPECT_FALSE(app->audioRunning());
    }
}

// 16-bit linear audio needs packets of 1776 bytes. A server that allows fewer still gets a
// running session: its audio is played, the microphone's is not sent, and the user is told so
// once, not for every frame.
TEST_F(DriverAudio, LinearAudioTooLargeForThePacketSizeIsPlayedAndOnlyTheSendingFailsOnce) {
    Block b = block();
    b.encoding = 5;
    // One byte under the 1776 needed: 882 two-byte samples (1764 bytes) plus the 12-byte fixed RTP
    // header.
    b.maxPacket = 1775;
    login(b);
    ASSERT_TRUE(waitAudioStarted());
    EXPECT_EQ(app->audioErrorCode(), 0);
    for (std::uint16_t seq = 1; seq <= 3; ++seq) {
        RtpHeader h;
        // Type 11 with timestamps stepping by 882 matches what the encoding 5 row in the codec
        // table uses for 44100 Hz.
        h.payloadType = 11;
        h.sequence = seq;
        h.timestamp = seq * 882u;
        h.ssrc = 0x1616;
        QByteArray payload;
        for (int i = 0; i < 882; ++i)
            payload.append(char(0x03)).append(char(0xE8));  // 1000, big-endian
        peer.send(loopback(1), peer.port(), buildRtpPacket(h, payload));
    }
    // Waiting for two of the three packets leaves room for playback to start late; sample 441, in
    // the middle of the first packet, must decode to 1000.
    ASSERT_TRUE(devices.waitPlayed(2 * 882, 3000)) << "the server's audio is played";
    EXPECT_EQ(devices.played()[441], 1000);

    auto notSent = [&] {
        int n = 0;
        for (const auto& box : boxes.boxes)
            n += box.text.startsWith(QStringLiteral("The audio of this PC cannot be sent to the server")) ? 1 : 0;
        return n;
    };
    for (int f = 0; f < 10; ++f)
        devices.feed(std::vector<std::int16_t>(882, 100));
    // Ten frames are fed, yet nothing may arrive within 300 ms, since each packet would exceed the
    // server's limit.
    EXPECT_TRUE(peer.receive(false, 300).isEmpty()) << "no packet larger than the server allows";
    ASSERT_TRUE(QTest::qWaitFor([&] { return notSent() > 0; }, 3000));
    for (int f = 0; f < 10; ++f)
        devices.feed(std::vector<std::int16_t>(882, 100));
    QTest::qWait(200);
    // The second batch of frames must not add a message: the user is told only once.
    EXPECT_EQ(notSent(), 1);
    EXPECT_EQ(boxes.boxes.size(), 1) << boxes.boxes.value(0).text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains(QStringLiteral("1776 bytes"))) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(hooks.session().running());
}

TEST_F(DriverAudio, UnknownServerNameFailsWithCodeZero) {
    Block b = block();
    b.enable = 0;
    login(b);
    // The name does not resolve, so the start fails before any device is opened, with code 0 and
    // the resolver's text.
    EXPECT_FALSE(app->StartAudio("no-such-host.invalid"));
    EXPECT_EQ(app->audioErrorCode(), 0);
    EXPECT_EQ(app->audioErrorText(), "Host not found");
    EXPECT_EQ(devices.openedInput, -2) << "nothing is opened for a name that does not resolve";
}

TEST_F(DriverAudio, DisabledBlockThenEnabledBlockStartsTowardsTheLanPeer) {
    Block off = block();
    off.enable = 0;
    login(off);
    // After the disabled block nothing is started and openedInput stays -2, showing no input was
    // opened.
    QTest::qWait(100);
    EXPECT_FALSE(app->audioRunning());
    EXPECT_EQ(devices.openedInput, -2);
    // A later enabled block from the server starts the audio without any call from the test.
    server.sendFrame(LAN_AUDIO_PARAMS, block().bytes());
    ASSERT_TRUE(waitAudioStarted());
    std::uint32_t from = 0;
    const QByteArray p = nextPacket(8000, &from);
    ASSERT_FALSE(p.isEmpty()) << "the audio goes to the TCP peer's address at the port base";
    EXPECT_EQ(from, loopback(1)) << "from the local address of the TCP connection";
    // Encoding 0 sends payload type 0, the same as encoding 9 in the codec table.
    EXPECT_EQ(header(p).payloadType, 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(app->audioErrorCode(), 0);
}

// With a network interface chosen for the link, the audio leaves from it too, where the server
// knows its client (not from the system's own choice of address).
TEST_F(DriverAudio, AudioLeavesFromTheInterfaceTheLinkComesFrom) {
    ui.bind = QStringLiteral("127.0.0.3");
    login(block());
    ASSERT_TRUE(waitAudioStarted()) << app->audioErrorCode() << app->audioErrorText().toStdString();
    std::uint32_t from = 0;
    EXPECT_FALSE(nextPacket(8000, &from).isEmpty());
    EXPECT_EQ(from, loopback(3));
}

TEST_F(DriverAudio, AudioGoesToTheLanPeerWhateverTheServerTextResolvesTo) {
    Block off = block();
    off.enable = 0;
    login(off);
    // Waiting until the block's port base is known ensures the manual start below uses it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->audioParams().portBase() == off.port; }, 2000));
    // Another address than the one the LAN link reached: the audio still goes to the link's peer.
    ASSERT_TRUE(app->StartAudio("127.0.0.9")) << app->audioErrorCode() << app->audioErrorText().toStdString();
    std::uint32_t from = 0;
    EXPECT_FALSE(nextPacket(8000, &from).isEmpty());
    // The audio comes from loopback(1) and goes to the link's peer, not to 127.0.0.9.
    EXPECT_EQ(from, loopback(1));
    app->Stop();
    EXPECT_FALSE(peer.receiveRtcpWith(RtcpBYE, 1000).isEmpty()) << "the goodbye goes there too";
}

TEST_F(DriverAudio, LanServerSendsItsToneAndKeepsWhatItReceives) {
    // A temporary peer only finds a free even port pair; releasing it lets the server and the
    // driver bind that pair themselves.
    std::optional<vyxtest::UdpPeer> pair{std::in_place};
    Block b = block();
    b.port = pair->port();
    // Encoding 1 gives payload type 8 at 8000 Hz, per the codec table.
    b.encoding = 1;
    pair.reset();  // the server's and the driver's now
    server.setServeAudio(true);
    server.setToneFrequency(1000);
    login(b);
    ASSERT_TRUE(waitAudioStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.audioRunning(); }, 3000));
    // The server's tone, played by the driver.
    ASSERT_TRUE(devices.waitPlayed(8000, 5000));
    const auto played = devices.played();
    // Over the last 4000 samples, half a second at 8000 Hz, at least 90 percent of the signal must
    // be the 1000 Hz tone.
    EXPECT_GT(vyxtest::toneShare(std::vector<std::int16_t>(played.end() - 4000, played.end()), 8000, 1000), 0.9);
    // The driver's microphone, decoded by the server.
    for (int f = 0; f < 50; ++f)
        devices.feed(vyxtest::tone(8000, 700, 160, 8000, f * 160));
    // Fifty frames of 160 samples, 8000 in all, are fed; 7000 received leaves room for frames
    // still in transit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.receivedAudio().size() >= 7000; }, 3000));
    const auto received = server.receivedAudio();
    EXPECT_EQ(server.receivedAudioRate(), 8000);
    EXPECT_GT(vyxtest::toneShare(std::vector<std::int16_t>(received.end() - 4000, received.end()), 8000, 700), 0.9);
    app->Stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server.audioRunning(); }, 3000)) << "the server's session ends with the client";
}

TEST_F(DriverAudio, BlockFieldsChooseCodecRateAndPayloadTypes) {
    struct Case {
        int encoding, band;
        int pt, rate, step;
    };
    // Each row maps encoding and band to payload type, capture rate and timestamp step; encoding 4
    // with band 1 captures at 16000 Hz and steps 320, a 20 ms frame.
    const Case cases[] = {{4, 1, 97, 16000, 320}, {4, 0, 97, 8000, 160}, {5, 0, 11, 44100, 882},
                          {9, 0, 0, 8000, 160},   {1, 0, 8, 8000, 160},  {3, 0, 3, 8000, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "encoding " << c.encoding << " band " << c.band);
        Block b = block();
        b.encoding = c.encoding;
        b.band = c.band;
        login(b);
        ASSERT_TRUE(waitAudioStarted());
        EXPECT_EQ(devices.openedCaptureRate, c.rate);
        const RtpHeader first = header(nextPacket(c.rate));
        const RtpHeader second = header(nextPacket(c.rate));
        EXPECT_EQ(first.payloadType, c.pt);
        EXPECT_EQ(second.timestamp - first.timestamp, std::uint32_t(c.step));
        app->Stop();
        // Draining between cases keeps leftover packets out of the next case's first and second
        // packet.
        peer.drain();
    }
    // Speex is received with the block's incoming type, and only with it.
    Block b = block();
    b.encoding = 4;
    login(b);
    ASSERT_TRUE(waitAudioStarted());
    // The test encodes with the table's encoding 4 at band 0 and type 96, the block's default
    // incoming type.
    auto encoder = makeEncoder(codecSpecFor(4, 0, 96, 96));
    const auto frame = vyxtest::tone(8000, 500, 160);
    for (std::uint16_t seq = 1; seq <= 4; ++seq) {
        RtpHeader h;
        h.payloadType = seq <= 2 ? 97 : 96;  // our own outgoing type is not decoded
        h.sequence = seq;
        h.ssrc = 0x5EE;
        peer.send(loopback(1), peer.port(), buildRtpPacket(h, encoder->encode(frame.data())));
    }
    // Only 160 samples may be played: the same count as one decoded frame.
    EXPECT_TRUE(devices.waitPlayed(160, 2000));
    QTest::qWait(50);
    EXPECT_EQ(devices.played().size(), 160u) << "two type-97 packets dropped, the first 96 validates, the second plays";
}

TEST_F(DriverAudio, DeviceSettingsChooseTheDevices) {
    devices.inputs = {"Alpha In", "Fake Microphone", "Zulu In"};
    devices.outputs = {"Beta Out", "Fake Speaker"};
    struct Case {
        const char* input;
        const char* output;
        int in, out;
    };
    const Case cases[] = {
        {"  Default", "  Default", -1, -1},
        {"001", "000 first", 1, 0},
        {"fake mic", "Fake Speaker", 1, 1},   // stored names select the device they name
        {"Gone USB card", "Zulu", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        DriverSettings::setProfileString(QStringLiteral("Audio/AudioInput"), QString::fromLatin1(c.input));
        DriverSettings::setProfileString(QStringLiteral("Audio/AudioOutput"), QString::fromLatin1(c.output));
        login(block());
        ASSERT_TRUE(waitAudioStarted());
        EXPECT_EQ(devices.openedInput, c.in);
        EXPECT_EQ(devices.openedOutput, c.out);
        app->Stop();
    }
}

TEST_F(DriverAudio, StopSendsOneGoodbyeAndTheNextLoginStartsAgain) {
    login(block());
    ASSERT_TRUE(waitAudioStarted());
    const QByteArray first = nextPacket();
    ASSERT_FALSE(first.isEmpty());
    // Draining first leaves only RTCP sent after the stop for the goodbye search.
    peer.drain();
    app->Stop();
    EXPECT_FALSE(devices.capturing());
    const QByteArray bye = peer.receiveRtcpWith(RtcpBYE, 1000);
    ASSERT_FALSE(bye.isEmpty());
    const auto packets = parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(bye.constData()), std::size_t(bye.size()));
    // The goodbye's last packet carries the SSRC of the stream the driver sent.
    EXPECT_EQ(packets.back().ssrc, header(first).ssrc);
    app->Stop();
    EXPECT_TRUE(peer.receive(true, 300).isEmpty()) << "a second stop sends nothing";

    login(block());
    ASSERT_TRUE(waitAudioStarted());
    const QByteArray again = nextPacket();
    ASSERT_FALSE(again.isEmpty());
    // The second login must use a new SSRC, showing a new session and not the old one resumed.
    EXPECT_NE(header(again).ssrc, header(first).ssrc) << "a new session";
}

TEST_F(DriverAudio, DroppedConnectionEndsTheAudioWithinOneSecond) {
    login(block());
    ASSERT_TRUE(waitAudioStarted());
    ASSERT_FALSE(nextPacket().isEmpty());
    peer.drain();
    QByteArray bye;
    // The listener waits for the goodbye on another thread so the one-second wait starts before
    // the drop and runs while the main thread drops the client.
    std::thread listener([&] { bye = peer.receiveRtcpWith(RtcpBYE, 1000); });
    server.dropClient();
    listener.join();
    EXPECT_FALSE(bye.isEmpty()) << "no goodbye within 1 s of the drop";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !devices.capturing(); }, 1000));
    // feed returns false once the microphone is no longer capturing.
    EXPECT_FALSE(devices.feed(std::vector<std::int16_t>(160, 100)));
    peer.drain();
    EXPECT_TRUE(peer.receive(false, 200).isEmpty()) << "the microphone is no longer sent";
    EXPECT_FALSE(app->IsConnected());
    app->Stop();  // the host's stop afterwards finds nothing left to end
    EXPECT_TRUE(peer.receive(true, 200).isEmpty());
}

}  // namespace
