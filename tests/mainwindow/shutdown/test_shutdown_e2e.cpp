// The built program ending while the radio is keyed: the simulated transceiver on a real
// pseudo-terminal records every frame it receives, the program is keyed through the clipboard
// marker and then ended in each way a user or the desktop ends it. Whatever the way, the last
// 1C 00 frame the radio received is 1C 00 00, the settings are saved and the program exits with
// status 0 within 3 s.
#include "TestSupport.h"

#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>
#include <QDir>

#include <gtest/gtest.h>

#include <csignal>

using e2e::PtyRadio;
using e2e::waitUntil;

namespace {

const QByteArray kUnkey = QByteArray::fromHex("fefe70e01c0000fd");
const QByteArray kKey = QByteArray::fromHex("fefe70e01c0001fd");

// The published transmit state, as a program on the bus reads it.
QString radioState() {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                      QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    call << QStringLiteral("RadioState");
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value() : QString();
}

enum class Silent { No, OnePollRead, Everything };

struct Ending {
    const char* name;
    int signal;  // 0: the window's close box
    Silent silent;
    int secondSignal;  // sent while the first ending runs (0: none)
};

class ShutdownEndToEnd : public ::testing::TestWithParam<Ending> {};

}  // namespace

TEST_P(ShutdownEndToEnd, TransmitterIsReleasedAndSettingsSaved) {
    const Ending& e = GetParam();
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
    }
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    folder.write("IC7000VYX.ini",
                 "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\nPorta=5\r\nBaud=19200\r\nPortaModo=0\r\n"
                 "[AudioRecorder]\r\nAbilitato=0\r\n[CurrentSet]\r\nCluster=1\r\n[SerialDevices]\r\nCOM5=" +
                     radio.path.toLocal8Bit() + "\r\n");

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    env.insert("VYX_TEST_STDIN", "1");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto cleanup = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    });

    // Polling runs once the start-up is over: the radio is asked for its S-meter.
    ASSERT_TRUE(waitUntil([&] { return !radio.frames(0x15, 0x02).isEmpty(); }, 60000)) << "no polling";
    EXPECT_EQ(radioState(), "receive");

    program.write("clipboard @[on]@\n");
    program.waitForBytesWritten(2000);
    ASSERT_TRUE(waitUntil([&] { return radio.sim.state().transmitting; }, 10000)) << "not keyed";
    EXPECT_TRUE(radio.frames(0x1C, 0x00).contains(kKey));
    // The programs on the bus are told at once, not at the next change the radio reports.
    EXPECT_TRUE(waitUntil([] { return radioState() == "trasmit"; }, 5000)) << radioState().toStdString();

    const int unkeysBefore = int(radio.frames(0x1C, 0x00).count(kUnkey));
    if (e.silent == Silent::OnePollRead) {
        // One of the transmit meters is never answered: the engine sends it again and again.
        radio.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) {
            return f.size() == 7 && std::uint8_t(f[4]) == 0x15 && std::uint8_t(f[5]) == 0x11;
        });
        const int before = int(radio.frames(0x15, 0x11).size());
        ASSERT_TRUE(waitUntil([&] { return radio.frames(0x15, 0x11).size() >= before + 2; }, 10000))
            << "no retransmission";
    } else if (e.silent == Silent::Everything) {
        radio.sim.setFault(vyxsim::Fault::Silence, -1);
        const int before = int(radio.sim.framesForRig().size());
        ASSERT_TRUE(waitUntil([&] { return radio.sim.framesForRig().size() >= before + 2; }, 10000));
    }

    const qsizetype endAt = radio.sim.framesForRig().size();
    QElapsedTimer ending;
    ending.start();
    if (e.signal) {
        ASSERT_EQ(::kill(pid_t(program.processId()), e.signal), 0);
    } else {
        program.write("close\n");
        program.waitForBytesWritten(2000);
    }
    if (e.secondSignal) {
        QThread::msleep(100);
        ::kill(pid_t(program.processId()), e.secondSignal);
    }
    ASSERT_TRUE(program.waitForFinished(3000)) << "still running 3 s after the ending";
    const qint64 took = ending.elapsed();
    std::printf("%s: ended %lld ms after the request\n", e.name, static_cast<long long>(took));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_LE(took, 3000);

    // Nothing goes on the line after the release (what was queued before the end, a read of the
    // transmit state among it, is dropped); the release may go again while unanswered.
    const QList<QByteArray> wire = radio.sim.framesForRig();
    const qsizetype release = wire.indexOf(kUnkey, endAt);
    ASSERT_GE(release, 0) << "no release after the end was asked";
    for (qsizetype i = release + 1; i < wire.size(); ++i)
        if (wire.at(i) != kUnkey) ADD_FAILURE() << "after the release the radio heard " << wire.at(i).toHex(' ').toStdString();
    const QList<QByteArray> transmitFrames = radio.frames(0x1C, 0x00);
    ASSERT_FALSE(transmitFrames.isEmpty());
    EXPECT_EQ(transmitFrames.last().toHex(' ').toStdString(), kUnkey.toHex(' ').toStdString());
    const int unkeys = int(transmitFrames.count(kUnkey)) - unkeysBefore;
    // Unanswered, it is sent as often as any frame, and no second ending cuts that short.
    const int expectedUnkeys = e.silent == Silent::Everything ? 3 : 1;
    EXPECT_EQ(unkeys, expectedUnkeys);
    if (e.silent != Silent::Everything) {
        EXPECT_FALSE(radio.sim.state().transmitting);
    }

    // The shutdown saved the settings: the current tab page.
    const QByteArray ini = folder.read("IC7000VYX.ini");
    EXPECT_TRUE(ini.contains("\r\nChild=")) << ini.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ShutdownEndToEnd,
    ::testing::Values(Ending{"CloseWhileRetransmitting", 0, Silent::OnePollRead, 0},
                      Ending{"Sigterm", SIGTERM, Silent::No, 0},
                      Ending{"Sigint", SIGINT, Silent::No, 0},
                      Ending{"Sighup", SIGHUP, Silent::No, 0},
                      Ending{"Close", 0, Silent::No, 0},
                      Ending{"SigtermWhileRetransmitting", SIGTERM, Silent::OnePollRead, 0},
                      Ending{"SecondSignalDuringTheUnkey", SIGTERM, Silent::Everything, SIGINT},
                      Ending{"CloseWithSilentRadio", 0, Silent::Everything, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A rig driver whose send never returns (the transmitter's key frame hangs in it): the program
// still ends within 3 s whatever ends it, with its settings saved; the driver's thread is left
// where it hangs.
struct HungEnding {
    const char* name;
    int signal;  // 0: the window's close box
};

class HungDriverShutdown : public ::testing::TestWithParam<HungEnding> {};

TEST_P(HungDriverShutdown, EndsWithin3s) {
    const HungEnding& e = GetParam();
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
    }
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", e2e::dummyDriverIni(folder.file("stats.txt"), "1C0001"));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    env.insert("VYX_TEST_STDIN", "1");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto cleanup = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    });
    QByteArray err;
    auto readErr = [&] {
        program.waitForReadyRead(50);
        err += program.readAllStandardError();
        program.readAllStandardOutput();
    };
    // The start-up is over once polling runs: the start-up's own read of the rig asks for the
    // S-meter once, polling again and again. (Keyed during the start-up's reads, the hung send
    // would hold the start-up itself, which ends through a signal only.)
    auto sMeterReads = [&] { return e2e::sMeterReadsIn(folder.read("stats.txt")); };
    ASSERT_TRUE(waitUntil([&] {
        readErr();
        return sMeterReads() >= 4;
    }, 60000)) << "no polling\n" << err.constData();
    program.write("clipboard @[on]@\n");
    program.waitForBytesWritten(2000);
    ASSERT_TRUE(waitUntil([&] {
        readErr();
        return err.contains("VyxDummy: send hangs");
    }, 10000)) << err.constData();

    QElapsedTimer ending;
    ending.start();
    if (e.signal) {
        ASSERT_EQ(::kill(pid_t(program.processId()), e.signal), 0);
    } else {
        program.write("close\n");
        program.waitForBytesWritten(2000);
    }
    const bool ended = program.waitForFinished(3000);
    const qint64 took = ending.elapsed();
    err += program.readAllStandardError();
    ASSERT_TRUE(ended) << "still running 3 s after the ending\n" << err.constData();
    std::printf("%s: ended %lld ms after the request\n", e.name, static_cast<long long>(took));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray ini = folder.read("IC7000VYX.ini");
    EXPECT_TRUE(ini.contains("\r\nChild=")) << ini.constData();
}

INSTANTIATE_TEST_SUITE_P(Endings, HungDriverShutdown,
                         ::testing::Values(HungEnding{"Close", 0}, HungEnding{"Sigterm", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
