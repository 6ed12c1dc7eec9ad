// End to end on loopback with the private PulseAudio server: Drivers/VYXClient2.dll, bound by the
// program's own binding, logs in to the LAN test server (TCP and UDP on 127.0.0.2, the driver
// on 127.0.0.1 through the "lo" interface). The server sends a 1 kHz tone over RTP, which must
// be heard on the monitor of the driver's output sink; a 700 Hz tone played into the driver's
// input source must reach the server, decoded. Once per codec.
#include "FakeSoundDevices.h"
#include "PrivatePulse.h"
#include "TestSupport.h"
#include "UdpPeer.h"
#include "app/RigDriver.h"
#include "simulator/lanserver/LanRigBridge.h"

#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace vyx;
using vyxsim::LanServer;

namespace {

QByteArray block(std::uint16_t port, int encoding, int band) {
    QByteArray b(28, '\0');
    auto put = [&](int at, std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((std::uint32_t(v) >> (8 * i)) & 0xFF);
    };
    b[0] = 1;
    b[2] = char(port & 0xFF);
    b[3] = char(port >> 8);
    put(4, encoding);
    put(8, band);
    b[12] = char(96);
    b[13] = char(97);
    put(16, 1);
    put(20, 1);
    put(24, 1800);
    return b;
}

// How long the audio may take to start or stop each way: a second or so, the sound server's
// streams and the codecs' threads many times that on two busy cores under the sanitizers.
constexpr int kStartMs = 30000;

// The newest `ms` milliseconds of `samples` at `rate`.
std::vector<std::int16_t> tail(const std::vector<std::int16_t>& samples, int rate, int ms, std::size_t from = 0) {
    const std::size_t n = std::size_t(rate) * std::size_t(ms) / 1000;
    if (samples.size() < from + n)
        return {};
    return std::vector<std::int16_t>(samples.end() - std::ptrdiff_t(n), samples.end());
}

class AudioEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vyxtest::pulseReady()) {
            if (vyxtest::underTestServices())
                FAIL() << "the test services did not start PulseAudio";
            GTEST_SKIP() << "no private PulseAudio server (run under scripts/test-services.sh)";
        }
        pulse = std::make_unique<vyxtest::PrivatePulse>(QStringLiteral("VYXe2e"));
        ASSERT_TRUE(pulse->ok());
        portPair.emplace();
        ASSERT_NE(portPair->port(), 0);
        qputenv("VYX_TEST_MESSAGE_BOXES", "1");
        ASSERT_TRUE(server.start("127.0.0.2"));
        server.setToneFrequency(1000);
        QSettings host(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
        host.setValue(QStringLiteral("Setup/LastPath"), folder.path() + QStringLiteral("/"));
        host.sync();
        QSettings driver(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2"));
        driver.setValue(QStringLiteral("Setup/NetAdapter"), QStringLiteral("lo"));
        driver.setValue(QStringLiteral("Audio/AudioInput"), pulse->micDescription);
        driver.setValue(QStringLiteral("Audio/AudioOutput"), pulse->outDescription);
        driver.sync();
        folder.write(QStringLiteral("IC7000VYX.ini"),
                     "[Setup]\r\nIndirizzo=112\r\n[VYXClient2]\r\nServer=127.0.0.2\r\nPort=" +
                         QByteArray::number(server.port()) + "\r\nAudioOn=1\r\nAutoConnect=1\r\n");
        QString error;
        bool dummy = true;
        ASSERT_TRUE(LoadDriverFromSetting(QStringLiteral("VYXClient2.dll - Client for lan CAT Control 2.0.0.1"), &dummy, &error))
            << error.toStdString();
        window = std::make_unique<QObject>();
        hostWindow = std::make_unique<RigDriverHostWindow>(window.get(), RigDriverHostWindow::Handlers{});
        ASSERT_TRUE(pulse->startRecording(16000));
        ASSERT_TRUE(pulse->startPlaying(vyxtest::tone(8000, 700, 8000 * 120), 8000));
    }
    void TearDown() override {
        if (hostWindow)
            hostWindow->StopDriver();
        hostWindow.reset();
        FreeRigDriver();
        server.stop();
        pulse.reset();
    }

    vyxtest::TempProgramFolder folder;
    std::unique_ptr<vyxtest::PrivatePulse> pulse;
    std::optional<vyxtest::UdpPeer> portPair;  // finds an even port pair free on both addresses
    vyxsim::SimulatedRig rig;
    LanServer server;
    vyxsim::LanRigBridge bridge{server, rig};
    std::unique_ptr<QObject> window;
    std::unique_ptr<RigDriverHostWindow> hostWindow;
};

}  // namespace

TEST_F(AudioEndToEnd, ToneBothWaysForEveryCodec) {
    const std::uint16_t port = portPair->port();
    portPair.reset();  // the pair is the server's and the driver's now
    struct Case {
        const char* name;
        int encoding, band;
    };
    const Case cases[] = {{"u-law", 0, 0}, {"A-law", 1, 0}, {"LPC", 2, 0}, {"GSM", 3, 0}, {"Speex", 4, 0},
                          {"Speex wide band", 4, 1}, {"L16", 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setAudioParams(block(port, c.encoding, c.band));
        server.clearReceivedAudio();
        ASSERT_EQ(g_rigDriver.DrvInit(hostWindow->handle(), WM_DRIVER_DATA, WM_DRIVER_AUDIO, WM_DRIVER_HELP), 13);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.audioRunning(); }, kStartMs)) << "server audio " << server.audioErrorCode();
        EXPECT_EQ(server.clientAddress(), "127.0.0.1");
        const std::size_t mark = pulse->recorded().size();
        // The server's tone on the monitor of the driver's output sink.
        double heard = 0, other = 1;
        (void)QTest::qWaitFor([&] {
            const auto t = tail(pulse->recorded(), 16000, 250, mark);
            heard = vyxtest::toneShare(t, 16000, 1000);
            other = vyxtest::toneShare(t, 16000, 700);
            return heard > 0.5;
        }, kStartMs);
        EXPECT_GT(heard, 0.5) << "1 kHz not heard at the output";
        EXPECT_LT(other, 0.1) << "the microphone leaks into the output";
        // The microphone's tone at the server, decoded.
        double received = 0;
        (void)QTest::qWaitFor([&] {
            const int rate = server.receivedAudioRate();
            received = rate > 0 ? vyxtest::toneShare(tail(server.receivedAudio(), rate, 250), rate, 700) : 0;
            return received > 0.5;
        }, kStartMs);
        EXPECT_GT(received, 0.5) << "700 Hz not received by the server " << server.receivedAudio().size() << " at " << server.receivedAudioRate() << " recorded " << pulse->recorded().size();
        g_rigDriver.DrvStop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !server.audioRunning(); }, kStartMs));
    }
}
