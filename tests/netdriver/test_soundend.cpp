// The driver's sound devices end whole, whatever stops the driver: the radio's audio plays on a
// null sink of the test's own on the private PulseAudio server, runs dry (the far end stops
// sending), and the sound server's answer to what the sink asked then (say when drained) is held
// back until the stop has destroyed the sink, as a busy machine delays it; handed over then, it
// must reach nothing that is gone. Each end runs in a child process whose freed memory is
// overwritten, so an answer that reaches a destroyed sink kills it (SIGSEGV).
//
// The stops: the driver's stop on the window's thread (DrvStop: Exit, the close box, the orderly
// end of a signal, the shutdown), on another thread (the last word, an end on a thread of its
// own), Setup's re-opening, the library's end, the server dropping the connection; and the sound
// devices' own close, which all of them reach.
#include "FakeSoundDevices.h"
#include "PrivatePulse.h"
#include "PulseAnswers.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "UdpPeer.h"
#include "app/RigDriver.h"
#include "netdriver/AudioCodecs.h"
#include "netdriver/DriverSettings.h"
#include "netdriver/QtSoundDevices.h"
#include "netdriver/RtpAudioHooks.h"
#include "netdriver/RtpWire.h"
#include "netdriver/VYXClient2App.h"
#include "simulator/lanserver/LanRigBridge.h"
#include "simulator/lanserver/LanServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYX_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VYX_TEST_ASAN)
#define VYX_TEST_ASAN 1
#endif
#ifdef VYX_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

using namespace vyx::net;
namespace pulse = vyxtest::pulse;

namespace {

// A child's whole run: the driver's start, its audio, the end; many times that on two busy cores
// under the sanitizers.
constexpr int kChildMs = 120000;
// How long the sink may take to run dry once the audio stops, and the server to answer it: a
// fraction of a second on a quiet machine.
constexpr int kDryMs = 30000;

void say(const char* format, int value) {
    std::printf(format, value);
    std::printf("\n");
    std::fflush(stdout);
}

// The audio played (`play`, 20 ms at a time in real time for 400 ms) has run dry on the sink and
// what the sink asked then is answered and held. Prints the figures; false if it never ran dry.
bool ranDry(const std::function<void(int frame)>& play) {
    for (int frame = 0; frame < 20; ++frame) {
        play(frame);
        QTest::qWait(20);
    }
    QElapsedTimer t;
    t.start();
    while (pulse::underflows() == 0 && t.elapsed() < kDryMs)
        QTest::qWait(10);
    const bool held = pulse::waitAnswersHeld(kDryMs);
    say("underflows %d", pulse::underflows());
    say("drains asked %d", pulse::drainsAsked());
    say("answers held %d", pulse::answersHeld());
    return pulse::underflows() > 0 && held;
}

// After the stop: the held answers handed over, and some time for what they set off.
int afterTheStop() {
    const int delivered = pulse::deliverHeld(kDryMs);
    say("delivered %d", delivered);
    QTest::qWait(300);
    say("survived %d", 1);
    return delivered < 0 ? 3 : 0;
}

// The server's audio parameters: u-law at `port`, intervals of 20 ms.
QByteArray audioBlock(std::uint16_t port) {
    QByteArray block(28, '\0');
    block[0] = 1;
    block[2] = char(port & 0xFF);
    block[3] = char(port >> 8);
    block[16] = 1;
    block[20] = 1;
    block[24] = char(1800 & 0xFF);
    block[25] = char(1800 >> 8);
    return block;
}

// ---- child: the sound devices alone ----------------------------------------------------------

int devicesEnd(const QString& output) {
    QtSoundDevices devices;
    const int device = chooseDevice(output, devices.outputNames());
    QString error;
    pulse::holdDrainAnswers();
    const int rate = devices.openPlayback(device, 8000, 160, &error);
    if (rate <= 0) {
        std::printf("cannot open %s: %s\n", qPrintable(output), qPrintable(error));
        return 2;
    }
    const auto tone = vyxtest::tone(rate, 700, rate / 50 * 20);
    if (!ranDry([&](int frame) { devices.play(tone.data() + frame * (rate / 50), std::size_t(rate / 50)); }))
        return 4;
    devices.close();
    return afterTheStop();
}

// ---- child: the driver, stopped one way --------------------------------------------------------

class LoopbackUi : public DriverUi {
public:
    quint16 port = 0;
    AccessResult runAccessDialog(CVYXClient2App& app) override {
        return app.ConnectSocket("127.0.0.2", QString::number(port), "127.0.0.1") && app.StartReceiving() ? Connected
                                                                                                        : Abandoned;
    }
    int runSetupDialog(CVYXClient2App&) override { return -1; }
};

int driverEnd(const QString& how, const QString& output, const QString& input) {
    vyxtest::UdpPeer peer;  // the far end of the audio
    vyxsim::LanServer server;
    server.setServeAudio(false);
    if (peer.port() == 0 || !server.start("127.0.0.2")) {
        std::printf("no server\n");
        return 2;
    }
    server.setAudioParams(audioBlock(peer.port()));
    QTemporaryDir dir;
    QSettings(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"))
        .setValue(QStringLiteral("Setup/LastPath"), dir.path() + QStringLiteral("/"));
    QFile ini(dir.filePath(QStringLiteral("IC7000VYX.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 2;
    ini.write("[VYXClient2]\r\nServer=127.0.0.2\r\nPort=" + QByteArray::number(server.port()) + "\r\nAudioOn=1\r\n");
    ini.close();
    DriverSettings::setProfileString(QStringLiteral("Audio/AudioInput"), input);
    DriverSettings::setProfileString(QStringLiteral("Audio/AudioOutput"), output);

    // As the library holds them: the devices outlive the driver, which stops the audio first.
    QtSoundDevices devices;
    RtpAudioHooks hooks(devices);
    LoopbackUi ui;
    ui.port = server.port();
    CVYXClient2App app;
    app.InitInstance(dir.path());
    app.setUi(&ui);
    app.setAudioHooks(&hooks);
    vyxtest::TestHost host([&](int slot) { return app.RxSlotAddress(slot); });
    pulse::holdDrainAnswers();
    if (app.Init(host.handle(), vyxtest::kWmDriverData, vyxtest::kWmDriverAudio, vyxtest::kWmDriverHelp) != 13 ||
        !QTest::qWaitFor([&] { return hooks.session().running(); }, kDryMs)) {
        std::printf("no audio session: %d %s\n", app.audioErrorCode(), qPrintable(app.audioErrorText()));
        return 2;
    }
    // The radio's audio, u-law, from the far end.
    auto encoder = makeEncoder(codecSpecFor(0, 0, 96, 97));
    const auto tone = vyxtest::tone(8000, 700, 160 * 20);
    if (!ranDry([&](int frame) {
            RtpHeader h;
            h.payloadType = 0;
            h.sequence = std::uint16_t(frame + 1);
            h.timestamp = std::uint32_t(frame * 160);
            h.ssrc = 0x81;
            peer.send(vyxtest::loopback(1), peer.port(), buildRtpPacket(h, encoder->encode(tone.data() + frame * 160)));
        }))
        return 4;

    if (how == "stop") {
        app.Stop();
    } else if (how == "stop-elsewhere") {
        std::thread([&] { app.Stop(); }).join();
    } else if (how == "setup") {
        app.Setup(host.handle(), vyxtest::kWmDriverHelp);
    } else if (how == "library-end") {
        app.ExitInstance();
    } else if (how == "dropped") {
        server.dropClient();
        if (!QTest::qWaitFor([&] { return !hooks.session().running(); }, kDryMs)) {
            std::printf("the audio outlived the connection\n");
            return 5;
        }
    } else {
        return 2;
    }
    if (hooks.session().running()) {
        std::printf("the audio still runs after the stop\n");
        return 5;
    }
    const int code = afterTheStop();
    app.Stop();
    return code;
}

// ---- the tests -------------------------------------------------------------------------------

class SoundEnd : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vyxtest::pulseReady()) {
            if (vyxtest::underTestServices())
                FAIL() << "the test services did not start PulseAudio";
            GTEST_SKIP() << "no private PulseAudio server (run under scripts/test-services.sh)";
        }
        sinks = std::make_unique<vyxtest::PrivatePulse>(QStringLiteral("VYXend"));
        ASSERT_TRUE(sinks->ok());
    }
    // The child ended whole, after the sink had run dry and with every held answer handed over.
    static void expectWhole(const pulse::ChildEnd& end) {
        EXPECT_TRUE(end.finished && end.status == QProcess::NormalExit && end.code == 0) << end.describe().toStdString();
        EXPECT_TRUE(end.output.contains(QLatin1String("survived 1"))) << end.output.toStdString();
    }
    std::unique_ptr<vyxtest::PrivatePulse> sinks;
};

}  // namespace

TEST_F(SoundEnd, TheDevicesCloseWithTheServersAnswerStillToCome) {
    expectWhole(pulse::runAsChild({QStringLiteral("--devices-end"), sinks->outDescription}, kChildMs));
}

TEST_F(SoundEnd, EveryStopOfTheDriverEndsItsAudioWhole) {
    for (const char* how : {"stop", "stop-elsewhere", "setup", "library-end", "dropped"}) {
        SCOPED_TRACE(how);
        expectWhole(pulse::runAsChild({QStringLiteral("--driver-end"), QString::fromLatin1(how), sinks->outDescription,
                                       sinks->micDescription},
                                      kChildMs));
    }
}

// A user who connects again and again (each connection and Setup's re-opening load the driver
// library anew, through the program's own binding): however often, one stopped sink at most is
// kept for the sound server's late answers, since each start lets go of those of the starts
// before it (of the library's earlier loads too) once its own streams are ready.
TEST_F(SoundEnd, ConnectingAgainAndAgainKeepsOneStoppedSinkAtMost) {
#ifndef VYX_TEST_ASAN
    GTEST_SKIP() << "tells a freed object by AddressSanitizer's poisoning of freed memory";
#else
    std::optional<vyxtest::UdpPeer> pair{std::in_place};
    ASSERT_NE(pair->port(), 0);
    const std::uint16_t port = pair->port();
    pair.reset();  // the pair is the server's and the driver's now
    vyxtest::TempProgramFolder folder;
    vyxsim::SimulatedRig rig;
    vyxsim::LanServer server;
    vyxsim::LanRigBridge bridge{server, rig};
    qputenv("VYX_TEST_MESSAGE_BOXES", "1");
    ASSERT_TRUE(server.start("127.0.0.2"));
    server.setAudioParams(audioBlock(port));
    QSettings host(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
    host.setValue(QStringLiteral("Setup/LastPath"), folder.path() + QStringLiteral("/"));
    host.sync();
    QSettings driver(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2"));
    driver.setValue(QStringLiteral("Setup/NetAdapter"), QStringLiteral("lo"));
    driver.setValue(QStringLiteral("Audio/AudioInput"), sinks->micDescription);
    driver.setValue(QStringLiteral("Audio/AudioOutput"), sinks->outDescription);
    driver.sync();
    folder.write(QStringLiteral("IC7000VYX.ini"), "[Setup]\r\nIndirizzo=112\r\n[VYXClient2]\r\nServer=127.0.0.2\r\nPort=" +
                                                      QByteArray::number(server.port()) + "\r\nAudioOn=1\r\nAutoConnect=1\r\n");
    QObject window;
    auto kept = [](const std::vector<const void*>& objects, std::size_t upTo) {
        int n = 0;
        for (std::size_t i = 0; i < upTo; ++i)
            n += __asan_address_is_poisoned(objects[i]) ? 0 : 1;
        return n;
    };
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE("connection " + std::to_string(round));
        bool dummy = true;
        QString error;
        ASSERT_TRUE(vyx::LoadDriverFromSetting(QStringLiteral("VYXClient2.dll - Client for lan CAT Control 2.0.0.1"), &dummy,
                                               &error))
            << error.toStdString();
        vyx::RigDriverHostWindow hostWindow(&window, vyx::RigDriverHostWindow::Handlers{});
        const std::size_t before = pulse::streamObjects().size();
        server.clearReceivedAudio();
        ASSERT_EQ(vyx::g_rigDriver.DrvInit(hostWindow.handle(), vyx::WM_DRIVER_DATA, vyx::WM_DRIVER_AUDIO, vyx::WM_DRIVER_HELP), 13);
        // Both streams ready: the microphone's audio reaches the server.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !server.receivedAudio().empty() && pulse::streamObjects().size() > before; },
                                    kDryMs));
        EXPECT_EQ(kept(pulse::streamObjects(), before), 0) << "sinks of earlier connections are kept";
        hostWindow.StopDriver();
    }
    vyx::FreeRigDriver();
    const auto objects = pulse::streamObjects();
    EXPECT_LE(kept(objects, objects.size()), 1) << "of " << objects.size() << " sinks and sources";
#endif
}

int main(int argc, char** argv) {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The driver tells its host by the title: this host is the main program.
    QCoreApplication::setApplicationName(QStringLiteral("IC7000VYX tests"));
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--devices-end"))
        return devicesEnd(args.value(2));
    if (args.value(1) == QLatin1String("--driver-end"))
        return driverEnd(args.value(2), args.value(3), args.value(4));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
