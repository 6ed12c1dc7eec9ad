// End to end with the built programs: IC7000VYX started from a copy of its program folder with
// Setup\Driver naming VYXClient2.dll, vyx-lanserver with the simulated transceiver behind it.
#include "FakeSoundDevices.h"
#include "LanServerProcess.h"
#include "PrivatePulse.h"
#include "ProgramServices.h"
#include "TestSupport.h"
#include "UdpPeer.h"
#include "XServer.h"
#include "netdriver/Password.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <csignal>

namespace {

// How long the program may take from its start to the polling through the server: some seconds
// on a quiet machine, a minute and more under the sanitizers on two busy cores.
constexpr int kStartMs = 180000;
// How long the program may take to answer another program or to key the radio through the
// driver: a fraction of a second on a quiet machine; under a load of thirty on two cores a call
// has gone unanswered for ten seconds.
constexpr int kReactionMs = 30000;

QProcessEnvironment environment(const QTemporaryDir& config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    return env;
}

// vyx-lanserver of the test's program folder with its log of the frames the client sent.
class Server : public vyxtest::LanServerProcess {
public:
    Server(const QString& folder, const QTemporaryDir& config, const QStringList& extra = {})
        : LanServerProcess(folder, environment(config), extra) {}
};

class ProgramThroughLan : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(server.port, 0) << server.log.join('\n').toStdString();
        folder.write("IC7000VYX.ini",
                     "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\n"
                     "Driver=VYXClient2.dll - Client for lan CAT Control 2.0.0.1\r\n"
                     "[AudioRecorder]\r\nAbilitato=0\r\n"
                     "[VYXClient2]\r\nServer=127.0.0.1\r\nPort=" + QByteArray::number(server.port) +
                     "\r\nAudioOn=0\r\nAutoConnect=1\r\n");
        program.setProcessEnvironment(environment(config));
        program.setWorkingDirectory(QDir::tempPath());
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    }
    QString scrambledDefault() const {
        return QString::fromLatin1(vyx::net::ScramblePassword("OSTREL", vyx::net::defaultScrambleTable()).toHex());
    }

    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    Server server{folder.path(), config};
    QProcess program;
};

}  // namespace

TEST_F(ProgramThroughLan, ConnectsReadsTheRigAndStopsTheDriverAtTheEnd) {
    auto env = program.processEnvironment();
    env.insert("VYX_TEST_CLOSE_MAIN", "1");
    program.setProcessEnvironment(env);
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForFinished(kStartMs));
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("main window shown")) << out.toStdString();
    EXPECT_FALSE(err.contains("message box:")) << err.toStdString();

    ASSERT_TRUE(server.waitFor("client gone")) << server.log.join('\n').toStdString();
    const QStringList& log = server.log;
    const int start = int(log.indexOf("client connected"));
    ASSERT_GE(start, 0);
    // The login, then the answer to the accepted login without audio.
    EXPECT_EQ(log.mid(start + 1, 4), (QStringList{"frame 16", "frame 12 " + scrambledDefault(), "frame 3", "frame 1"}))
        << log.join('\n').toStdString();
    // The link test and the full read went to the radio through the server.
    EXPECT_GE(server.count("frame 5 fefe70e003fd"), 2) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("frame 5 fefe70e004fd")) << log.join('\n').toStdString();
    // At the end the driver stops: PTT off, then the connection closes.
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{"frame 4 00", "client gone"})) << log.join('\n').toStdString();
}

TEST_F(ProgramThroughLan, ServerDroppingTheConnectionLeavesTheProgramRunningWithoutReconnecting) {
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Wait for the polling that follows the start-up.
    ASSERT_TRUE(server.waitFor("frame 5 fefe70e01416fd", kStartMs)) << server.log.join('\n').toStdString();
    server.process.write("drop\n");
    server.process.waitForBytesWritten(1000);
    ASSERT_TRUE(server.waitFor("client gone"));
    // The program goes off line: no message, no new connection, and it keeps running.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2500)
        server.read();
    EXPECT_EQ(server.count("client connected"), 1);
    EXPECT_EQ(program.state(), QProcess::Running);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_FALSE(err.contains("message box:")) << err.toStdString();
}

// Keyed through the network driver, then ended in ways that skip the shutdown: SIGQUIT, and
// exit() (as the toolkit calls it when the display goes away). Before the process goes the
// driver's own PTT is let go and 1C 00 00 reaches the radio through the server, the last of the
// PTT frames; the driver's connection closes, and the process ends as that end asks, each of
// several times (a driver thread waiting for the UI thread inside exit() used to hold it).
TEST_F(ProgramThroughLan, AnEndThatSkipsTheShutdownUnkeysThroughTheDriverAndEnds) {
    struct End {
        const char* name;
        std::function<void(QProcess&)> end;
        QProcess::ExitStatus exitStatus;
        int exitCode;  // the status, or the signal of a crash
    };
    const End ends[] = {
        {"SIGQUIT", [](QProcess& p) { ::kill(pid_t(p.processId()), SIGQUIT); }, QProcess::CrashExit, SIGQUIT},
        {"exit(3)", [](QProcess& p) { p.write("exit 3\n"); p.waitForBytesWritten(2000); }, QProcess::NormalExit, 3},
        // A repaint still due when exit() runs: the driver's end among the exit handlers must not
        // handle it, since the toolkit's objects it needs may be gone by then.
        {"exit(3), a repaint due",
         [](QProcess& p) {
             p.write("repaint\nexit 3\n");
             p.waitForBytesWritten(2000);
         },
         QProcess::NormalExit, 3},
    };
    // The clipboard's transmit marker keys the radio.
    folder.write("IC7000VYX.ini", folder.read("IC7000VYX.ini") + "[CurrentSet]\r\nCluster=1\r\n");
    auto env = program.processEnvironment();
    env.insert("VYX_TEST_STDIN", "1");
    program.setProcessEnvironment(env);
    for (const End& e : ends)
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(std::string(e.name) + ", round " + std::to_string(round));
            const int connectedBefore = server.count("client connected");
            const int pollsBefore = server.count("frame 5 fefe70e01416fd");
            program.start(folder.file("IC7000VYX"), {});
            ASSERT_TRUE(program.waitForStarted(10000));
            QElapsedTimer started;
            started.start();
            while (server.count("frame 5 fefe70e01416fd") <= pollsBefore && started.elapsed() < kStartMs)
                server.read();
            ASSERT_GT(server.count("client connected"), connectedBefore) << server.log.join('\n').toStdString();
            const int from = int(server.log.size());
            program.write("clipboard @[on]@\n");
            program.waitForBytesWritten(2000);
            QElapsedTimer keying;
            keying.start();
            while (server.log.indexOf("frame 5 fefe70e01c0001fd", from) < 0 && keying.elapsed() < kReactionMs)
                server.read();
            const int keyedAt = int(server.log.indexOf("frame 5 fefe70e01c0001fd", from));
            ASSERT_GE(keyedAt, 0) << "not keyed\n" << server.log.mid(from).join('\n').toStdString();

            e.end(program);
            const bool ended = program.waitForFinished(20000);
            EXPECT_TRUE(ended) << "the program did not end\n" << program.readAllStandardError().toStdString();
            if (!ended) {
                program.kill();
                program.waitForFinished(3000);
            }
            EXPECT_EQ(program.exitStatus(), e.exitStatus);
            EXPECT_EQ(program.exitCode(), e.exitCode) << program.readAllStandardError().toStdString();
            QElapsedTimer closing;
            closing.start();
            while (server.count("client gone") < server.count("client connected") && closing.elapsed() < 5000)
                server.read();
            const QStringList tail = server.log.mid(keyedAt);
            const QRegularExpression civPtt(QStringLiteral("^frame 5 fefe70e01c00..fd$"));
            const QRegularExpression driverPtt(QStringLiteral("^frame 4 0[01]$"));
            EXPECT_EQ(tail.value(tail.lastIndexOf(civPtt)).toStdString(), "frame 5 fefe70e01c0000fd")
                << tail.join('\n').toStdString();
            EXPECT_EQ(tail.value(tail.lastIndexOf(driverPtt)).toStdString(), "frame 4 00") << tail.join('\n').toStdString();
            EXPECT_EQ(server.count("client gone"), server.count("client connected")) << "the connection stays open";
            if (::testing::Test::HasFailure()) return;
        }
}

// Keyed through the network driver by another program (Request(15, 1) of the remote control on
// the session bus), the program on an X server of the test's own; then the X server is killed,
// as a display that crashes, and the toolkit ends the process with exit(1). Before the process
// goes, 1C 00 00 and the driver's PTT off reach the server, which sees the client go, and the
// process is gone with the toolkit's status, well within ten times the last word's bound (the
// driver's stop handled the window's events inside exit(), the broken display called exit()
// again from there, and that end waited for the first without end: the process never ended).
// The same for an exit() asked again while the last word of a first one is said: the process
// ends with the first one's status, and no event is handled meanwhile (a probe request asked on
// the program's test input then goes unanswered).
TEST_F(ProgramThroughLan, TheDisplayLostEndsTheProgramThroughTheDriverEveryTime) {
    struct End {
        const char* name;
        std::function<void(QProcess&, vyxtest::PrivateXServer&)> end;
        int exitCode;
        int rounds;
    };
    const int rounds = qEnvironmentVariableIntValue("VYX_END_ROUNDS") > 0 ? qEnvironmentVariableIntValue("VYX_END_ROUNDS") : 4;
    const End ends[] = {
        {"the display lost", [](QProcess&, vyxtest::PrivateXServer& x) { x.kill(); }, 1, rounds},
        {"exit(3), then exit(4) during its last word",
         [](QProcess& p, vyxtest::PrivateXServer&) {
             p.write("exit 3\n");
             p.waitForBytesWritten(2000);
             // The release, the driver's PTT off and the driver's stop follow: the probe request
             // and the second end come while they are under way.
             QThread::msleep(150);
             p.write("windows\nexit 4\n");
             p.waitForBytesWritten(2000);
         },
         3, 2},
    };
    // From the end's beginning until the process is gone: ten times the last word's bound.
    constexpr int kEndBoundMs = 15000;
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    auto requestPtt = [](int on) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                        QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                        QStringLiteral("Request"));
        m << 15 << on;
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, kReactionMs);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1000;
    };
    for (const End& e : ends)
        for (int round = 1; round <= e.rounds; ++round) {
            SCOPED_TRACE(std::string(e.name) + ", round " + std::to_string(round));
            vyxtest::PrivateXServer x;
            QString error;
            if (!x.start(1024, 768, &error)) {
                if (vyxtest::servicesRequired())
                    FAIL() << "no X server: " << error.toStdString();
                GTEST_SKIP() << error.toStdString();
            }
            auto env = program.processEnvironment();
            env.insert("QT_QPA_PLATFORM", "xcb");
            env.insert("DISPLAY", x.display());
            env.insert("VYX_TEST_STDIN", "1");
            program.setProcessEnvironment(env);
            const int connectedBefore = server.count("client connected");
            const int pollsBefore = server.count("frame 5 fefe70e01416fd");
            program.start(folder.file("IC7000VYX"), {});
            ASSERT_TRUE(program.waitForStarted(10000));
            QElapsedTimer started;
            started.start();
            while (server.count("frame 5 fefe70e01416fd") <= pollsBefore && started.elapsed() < kStartMs)
                server.read();
            ASSERT_GT(server.count("client connected"), connectedBefore) << server.log.join('\n').toStdString();
            ASSERT_GT(server.count("frame 5 fefe70e01416fd"), pollsBefore)
                << "no polling\n" << program.readAllStandardError().toStdString();
            const int from = int(server.log.size());
            // Another program keys the radio; a request held while the program is busy is asked again.
            int answer = -1;
            QElapsedTimer asking;
            asking.start();
            while ((answer = requestPtt(1)) != 0 && asking.elapsed() < 2 * kReactionMs)
                QThread::msleep(200);
            ASSERT_EQ(answer, 0) << "Request(15, 1) not served\n" << program.readAllStandardError().toStdString();
            QElapsedTimer keying;
            keying.start();
            while (server.log.indexOf("frame 5 fefe70e01c0001fd", from) < 0 && keying.elapsed() < kReactionMs)
                server.read();
            const int keyedAt = int(server.log.indexOf("frame 5 fefe70e01c0001fd", from));
            ASSERT_GE(keyedAt, 0) << "not keyed\n" << server.log.mid(from).join('\n').toStdString();

            QElapsedTimer ending;
            ending.start();
            e.end(program, x);
            const bool ended = program.waitForFinished(kEndBoundMs);
            const qint64 endMs = ending.elapsed();
            const QString err = QString::fromLocal8Bit(program.readAllStandardError());
            const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
            EXPECT_FALSE(out.contains(QLatin1String("windows end"))) << "events were handled after the end began\n"
                                                                      << out.toStdString();
            EXPECT_TRUE(ended) << "the program did not end within " << kEndBoundMs << " ms\n" << err.toStdString();
            if (!ended) {
                program.kill();
                program.waitForFinished(3000);
            } else {
                EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
                EXPECT_EQ(program.exitCode(), e.exitCode) << err.toStdString();
                std::printf("%s: ended %lld ms after the end began\n", e.name, static_cast<long long>(endMs));
            }
            QElapsedTimer closing;
            closing.start();
            while (server.count("client gone") < server.count("client connected") && closing.elapsed() < 5000)
                server.read();
            const QStringList tail = server.log.mid(keyedAt);
            const QRegularExpression civPtt(QStringLiteral("^frame 5 fefe70e01c00..fd$"));
            const QRegularExpression driverPtt(QStringLiteral("^frame 4 0[01]$"));
            EXPECT_EQ(tail.value(tail.lastIndexOf(civPtt)).toStdString(), "frame 5 fefe70e01c0000fd")
                << tail.join('\n').toStdString();
            EXPECT_EQ(tail.value(tail.lastIndexOf(driverPtt)).toStdString(), "frame 4 00") << tail.join('\n').toStdString();
            EXPECT_EQ(server.count("client gone"), server.count("client connected")) << "the server never saw the client go";
            if (::testing::Test::HasFailure()) return;
        }
}

// The program with audio on: the driver's audio runs between the program's start and its end,
// through sinks of the test's own on the private PulseAudio server, and the program still ends
// cleanly with the sound devices open.
class ProgramWithAudio : public ::testing::Test {
protected:
    void SetUp() override {
        if (!vyxtest::pulseReady()) {
            if (vyxtest::underTestServices())
                FAIL() << "the test services did not start PulseAudio";
            GTEST_SKIP() << "no private PulseAudio server (run under scripts/test-services.sh)";
        }
        ASSERT_TRUE(pulse.ok());
        ASSERT_NE(portPair->port(), 0);
        port = portPair->port();
        portPair.reset();
        server = std::make_unique<Server>(folder.path(), config,
                                          QStringList{"--address", "127.0.0.2", "--audio-encoding", "3", "--audio-port",
                                                      QString::number(port)});
        ASSERT_NE(server->port, 0) << server->log.join('\n').toStdString();
        folder.write("IC7000VYX.ini",
                     "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\n"
                     "Driver=VYXClient2.dll - Client for lan CAT Control 2.0.0.1\r\n"
                     "[AudioRecorder]\r\nAbilitato=0\r\n"
                     "[VYXClient2]\r\nServer=127.0.0.2\r\nPort=" + QByteArray::number(server->port) +
                     "\r\nAudioOn=1\r\nAutoConnect=1\r\n");
        QDir(config.path()).mkpath("OSTREL");
        QFile profile(config.filePath("OSTREL/VYXClient2.conf"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("[Audio]\nAudioInput=" + pulse.micDescription.toLatin1() + "\nAudioOutput=" +
                      pulse.outDescription.toLatin1() + "\n[Setup]\nNetAdapter=lo\n");
        profile.close();
        program.setProcessEnvironment(environment(config));
        program.setWorkingDirectory(QDir::tempPath());
    }
    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    }

    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    vyxtest::PrivatePulse pulse{QStringLiteral("VYXprog")};
    std::optional<vyxtest::UdpPeer> portPair{std::in_place};
    std::uint16_t port = 0;
    std::unique_ptr<Server> server;
    QProcess program;
};

TEST_F(ProgramWithAudio, AudioRunsWhileTheProgramRunsAndEndsWithIt) {
    ASSERT_TRUE(pulse.startPlaying(vyxtest::tone(8000, 700, 8000 * 60), 8000));
    auto env = program.processEnvironment();
    env.insert("VYX_TEST_CLOSE_MAIN", "1");
    program.setProcessEnvironment(env);
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The driver's audio (GSM here) reaches the server while the program starts up.
    EXPECT_TRUE(server->waitFor("audio received ", 30000)) << server->log.join('\n').toStdString();
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end with its audio running";
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("message box:")) << err.toStdString();
    ASSERT_TRUE(server->waitFor("client gone")) << server->log.join('\n').toStdString();
    const QStringList& log = server->log;
    const int start = int(log.indexOf("client connected"));
    ASSERT_GE(start, 0);
    EXPECT_EQ(log.mid(start + 1, 6), (QStringList{"frame 16", "frame 12 " + QString::fromLatin1(vyx::net::ScramblePassword(
                                                                                     "OSTREL", vyx::net::defaultScrambleTable()).toHex()),
                                                  "frame 3", "frame 0", "frame 7", "frame 2"}))
        << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("frame 4 00")) << log.join('\n').toStdString();
}

// Keyed by another program (Request(15, 1) on the session bus) while the driver's audio plays on
// the test's null sink, then ended by SIGTERM, as a user ends a keyed session from the terminal
// or a service manager does: every time the release reaches the server first (1C 00 00, then the
// driver's PTT off), the process ends with status 0, no crash (the sound server's client thread
// called back a sink the driver's stop had destroyed), and the settings are written.
// VYX_END_ROUNDS sets the rounds (default 2).
TEST_F(ProgramWithAudio, KeyedAndEndedBySigtermReleasesFirstAndEndsWhole) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    const int rounds = qEnvironmentVariableIntValue("VYX_END_ROUNDS") > 0 ? qEnvironmentVariableIntValue("VYX_END_ROUNDS") : 2;
    // From the signal until the process is gone: the release, the driver's stop (its pauses, the
    // audio's goodbye) and the shutdown's saving, ten times over on a busy machine.
    constexpr int kEndBoundMs = 30000;
    ASSERT_TRUE(pulse.startPlaying(vyxtest::tone(8000, 700, 8000 * 60), 8000));
    const QByteArray seed = folder.read("IC7000VYX.ini");
    auto audioLines = [this] {
        int n = 0;
        for (const QString& l : server->log)
            n += l.startsWith(QLatin1String("audio received ")) ? 1 : 0;
        return n;
    };
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        folder.write("IC7000VYX.ini", seed);
        const int connectedBefore = server->count("client connected");
        const int audioBefore = audioLines();
        program.start(folder.file("IC7000VYX"), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        QElapsedTimer started;
        started.start();
        while (audioLines() <= audioBefore && started.elapsed() < kStartMs)
            server->read();
        ASSERT_GT(server->count("client connected"), connectedBefore) << server->log.join('\n').toStdString();
        ASSERT_GT(audioLines(), audioBefore)
            << "the driver's audio did not run\n" << program.readAllStandardError().toStdString();
        const int from = int(server->log.size());
        int answer = -1;
        QElapsedTimer asking;
        asking.start();
        while ((answer = vyxtest::remoteRequest(15, 1, QDBusConnection::sessionBus(), kReactionMs)) != 0 &&
               asking.elapsed() < 2 * kReactionMs)
            QThread::msleep(200);
        ASSERT_EQ(answer, 0) << "Request(15, 1) not served\n" << program.readAllStandardError().toStdString();
        QElapsedTimer keying;
        keying.start();
        while (server->log.indexOf("frame 5 fefe70e01c0001fd", from) < 0 && keying.elapsed() < kReactionMs)
            server->read();
        const int keyedAt = int(server->log.indexOf("frame 5 fefe70e01c0001fd", from));
        ASSERT_GE(keyedAt, 0) << "not keyed\n" << server->log.mid(from).join('\n').toStdString();

        QElapsedTimer ending;
        ending.start();
        ::kill(pid_t(program.processId()), SIGTERM);
        const bool ended = program.waitForFinished(kEndBoundMs);
        const qint64 endMs = ending.elapsed();
        const QString err = QString::fromLocal8Bit(program.readAllStandardError());
        EXPECT_TRUE(ended) << "the program did not end\n" << err.toStdString();
        if (!ended) {
            program.kill();
            program.waitForFinished(3000);
        } else {
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "died by signal " << program.exitCode() << "\n"
                                                                  << err.toStdString();
            EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
            std::printf("round %d: ended %lld ms after SIGTERM, status %d%s\n", round, static_cast<long long>(endMs),
                        program.exitCode(), program.exitStatus() == QProcess::CrashExit ? " (a crash)" : "");
        }
        QElapsedTimer closing;
        closing.start();
        while (server->count("client gone") < server->count("client connected") && closing.elapsed() < 5000)
            server->read();
        const QStringList tail = server->log.mid(keyedAt);
        const QRegularExpression civPtt(QStringLiteral("^frame 5 fefe70e01c00..fd$"));
        const QRegularExpression driverPtt(QStringLiteral("^frame 4 0[01]$"));
        EXPECT_EQ(tail.value(tail.lastIndexOf(civPtt)).toStdString(), "frame 5 fefe70e01c0000fd") << tail.join('\n').toStdString();
        EXPECT_EQ(tail.value(tail.lastIndexOf(driverPtt)).toStdString(), "frame 4 00") << tail.join('\n').toStdString();
        EXPECT_EQ(server->count("client gone"), server->count("client connected")) << "the server never saw the client go";
        // The shutdown saved the settings: the current tab page.
        const QByteArray ini = folder.read("IC7000VYX.ini");
        EXPECT_TRUE(ini.contains("\r\nChild=")) << "the settings were not written\n" << ini.constData();
        if (::testing::Test::HasFailure()) return;
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
