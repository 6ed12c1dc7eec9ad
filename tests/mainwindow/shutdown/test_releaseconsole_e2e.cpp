// The built program on a serial line (the simulated transceiver on a pty at 19200 baud), keyed and
// released by another program (requests 15 1 and 15 0 on the session bus) as a logging or digital
// mode program does. While it transmits the polling reads the radio's meters; a release goes ahead
// of a read that waits for its answer, and that read is given up on purpose: the program's
// standard error says nothing of it. A command the radio leaves unanswered after its last
// transmission is still reported there.
#include "TestSupport.h"

#include "tests/mainwindow/remote/RemoteBus.h"
#include "tests/mainwindow/shutdown/PtyRadio.h"
#include "ProgramServices.h"
#include "XServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <functional>

using e2e::PtyRadio;
using e2e::waitUntil;
using remotebus::request;

namespace {

const QByteArray kUnkey = QByteArray::fromHex("fefe70e01c0000fd");

// The program's reply wait, fixed by the settings (no link test): far longer than the radio
// takes to answer, so a read the radio answers is never given up for want of its answer.
constexpr int kReplyWaitMs = 1500;
// How long the radio takes to answer each frame while it transmits: a read is on the line that
// long, so a release asked the moment the radio hears a read reaches the line while the read
// still waits for its answer. (Otherwise the radio answers at once: the program reads the whole
// radio after a release.)
constexpr int kTurnaroundMs = 450;
// Releases that cut a read short: enough to see a report, which came at most of them before.
constexpr int kCutShort = 4;
constexpr int kMostCycles = 12;

// The last frames the radio heard, from their command on.
QString lastHeard(const PtyRadio& radio, int count = 30) {
    QStringList out;
    for (const QByteArray& f : radio.sim.framesForRig()) out << e2e::hex(f);
    return out.mid(std::max<qsizetype>(0, out.size() - count)).join(QStringLiteral(", "));
}

// The program's standard error goes to a file in `out` (its output stays on the test's); the
// function returned reads what it has written so far.
std::function<QByteArray()> errorsInto(e2e::OffscreenProgram& program, const QTemporaryDir& out) {
    const QString file = out.filePath(QStringLiteral("stderr.txt"));
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.setStandardErrorFile(file);
    return [file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
}

// The commands the program's standard error says were not answered after their last
// transmission (the count of every such line).
int reportedUnanswered(const QByteArray& err) {
    int n = 0;
    const QRegularExpression line(QStringLiteral("CI-V: (\\d+) command\\(s\\) not answered after their last transmission"));
    for (auto it = line.globalMatch(QString::fromLocal8Bit(err)); it.hasNext();) n += it.next().captured(1).toInt();
    return n;
}

}  // namespace

TEST(ReleaseConsole, AReadGivenUpForAReleaseIsNotReportedAnUnansweredCommandIs) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
    }
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config, out;
    PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    QByteArray ini = e2e::ptyIni(radio.path);
    ini.replace("[Setup]\r\n", "[Setup]\r\nLatency=" + QByteArray::number(kReplyWaitMs) + "\r\n");
    folder.write("IC7000VYX.ini", ini);
    e2e::OffscreenProgram program(config.path());
    const auto standardError = errorsInto(program, out);
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The start-up reads the whole radio; then the program serves requests and polling runs.
    ASSERT_TRUE(vyxtest::waitProgramServices(90000)) << "the start-up never ended";
    ASSERT_TRUE(waitUntil([&] { return radio.frames(0x15, 0x02).size() >= 2; }, 90000)) << "no polling";

    int cycles = 0, cutShort = 0;
    while (cutShort < kCutShort && cycles < kMostCycles) {
        ++cycles;
        SCOPED_TRACE(cycles);
        ASSERT_EQ(request(15, 1), 0);
        ASSERT_TRUE(waitUntil([&] { return radio.sim.state().transmitting; }, 15000)) << "not keyed: " << lastHeard(radio).toStdString();
        radio.sim.setTurnaroundMs(kTurnaroundMs);
        // The next frame the radio hears (the polling reads the meters while it transmits), and
        // the release asked for at once.
        const qsizetype heard = radio.sim.framesForRig().size();
        ASSERT_TRUE(waitUntil([&] { return radio.sim.framesForRig().size() > heard; }, 4 * kReplyWaitMs + 10000))
            << "nothing read while transmitting";
        QElapsedTimer sinceRead;
        sinceRead.start();
        ASSERT_EQ(request(15, 0), 0);
        qint64 releasedAfter = -1;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (radio.sim.framesForRig().indexOf(kUnkey, heard) < 0) return false;
                releasedAfter = sinceRead.elapsed();
                return true;
            },
            15000))
            << "no release";
        radio.sim.setTurnaroundMs(0);
        ASSERT_TRUE(waitUntil([&] { return !radio.sim.state().transmitting; }, 15000));
        // On the line before the radio answered the read (it answers kTurnaroundMs after it heard
        // it): the read stopped waiting and was given up.
        if (releasedAfter < kTurnaroundMs - 50) ++cutShort;
        // The late answer and the polling's next turn.
        QThread::msleep(2 * kReplyWaitMs);
    }
    std::printf("%d of %d releases went out while a read waited for its answer\n", cutShort, cycles);
    EXPECT_GE(cutShort, kCutShort) << "too few releases cut a read short to tell anything";
    // The console said nothing of them; the reports come once a second at most, and all of them
    // once the engine stops: seen here after a second and a half.
    QThread::msleep(1500);
    EXPECT_EQ(reportedUnanswered(standardError()), 0) << standardError().constData();

    // A read the radio never answers (three transmissions of the S-meter read) is reported, once.
    const qsizetype before = radio.frames(0x15, 0x02).size();
    radio.sim.setFault(vyxsim::Fault::Silence, 3, [](const QByteArray& f) {
        return f.size() == 7 && std::uint8_t(f[4]) == 0x15 && std::uint8_t(f[5]) == 0x02;
    });
    ASSERT_TRUE(waitUntil([&] { return radio.frames(0x15, 0x02).size() >= before + 4; }, 20 * kReplyWaitMs))
        << "the silent read was not sent three times and then read again";
    EXPECT_TRUE(waitUntil([&] { return reportedUnanswered(standardError()) >= 1; }, 5000)) << standardError().constData();

    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(reportedUnanswered(standardError()), 1) << standardError().constData();
}

// The built program on a desktop of its own (Xvfb with a window manager), ended by the loss of
// that display (the X server killed: the toolkit calls exit(1) and the last word releases the
// transmitter), through each link to the radio:
//   - the radio on a pty, answering every frame late, so that a read of the polling always waits
//     for its answer on the line when the end comes and the release cuts it short; before, a read
//     the radio never answers (three transmissions) is reported once;
//   - the dummy rig driver, as ./run starts the program: its answers reach the engine through the
//     window's thread, which is the one ending.
// The release goes out once (its answer was heard) and standard error tells of no command the
// radio left unanswered but the silent read.
TEST(ReleaseConsole, ADisplayLostEndReportsOnlyWhatTheRadioLeftUnanswered) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
    }
    enum class Link { Pty, Driver };
    for (const Link link : {Link::Pty, Link::Driver}) {
        SCOPED_TRACE(link == Link::Pty ? "the radio on a pty" : "the dummy rig driver");
        vyxtest::PrivateXServer x;
        QString error;
        if (!x.start(1024, 768, &error) || !x.startWindowManager(&error)) {
            if (vyxtest::servicesRequired()) FAIL() << error.toStdString();
            GTEST_SKIP() << error.toStdString();
        }
        vyxtest::TempProgramFolder folder;
        QTemporaryDir config, out;
        PtyRadio radio;
        ASSERT_TRUE(radio.path.startsWith("/dev/"));
        QByteArray ini = link == Link::Pty
                             ? e2e::ptyIni(radio.path)
                             : QByteArray("[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated "
                                          "transceiver\r\nRTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n"
                                          "[VyxDummy]\r\nEcho=1\r\nBaud=19200\r\nFrameLog=frames.txt\r\n");
        // The debug log: every frame the engine sends, and each one it drops for want of an answer.
        const QString debugLog = out.filePath(QStringLiteral("debug.txt"));
        ini.replace("[Setup]\r\n", "[Setup]\r\nLatency=" + QByteArray::number(kReplyWaitMs) + "\r\nLog=" +
                                       debugLog.toLocal8Bit() + "\r\n");
        folder.write("IC7000VYX.ini", ini);
        // What the radio heard, oldest first, as hex from the command on.
        auto heard = [&] {
            QStringList frames;
            if (link == Link::Pty) {
                for (const QByteArray& f : radio.sim.framesForRig()) frames << e2e::hex(f);
                return frames;
            }
            QFile f(folder.file("frames.txt"));
            if (!f.open(QIODevice::ReadOnly)) return frames;
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.size() > 8) frames << e2e::hex(QByteArray::fromHex(line));
            return frames;
        };
        e2e::OffscreenProgram program(config.path());
        QProcessEnvironment env = program.processEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", x.display());
        program.setProcessEnvironment(env);
        const auto standardError = errorsInto(program, out);
        program.start(folder.file("IC7000VYX"), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(waitUntil([&] { return heard().count(QStringLiteral("15 02 FD")) >= 2; }, 90000)) << "no polling";

        int silent = 0;
        if (link == Link::Pty) {
            // A read the radio never answers (three transmissions of the S-meter read): reported.
            const qsizetype before = radio.frames(0x15, 0x02).size();
            radio.sim.setFault(vyxsim::Fault::Silence, 3, [](const QByteArray& f) {
                return f.size() == 7 && std::uint8_t(f[4]) == 0x15 && std::uint8_t(f[5]) == 0x02;
            });
            ASSERT_TRUE(waitUntil([&] { return radio.frames(0x15, 0x02).size() >= before + 4; }, 20 * kReplyWaitMs))
                << "the silent read was not sent three times and then read again";
            ASSERT_TRUE(waitUntil([&] { return reportedUnanswered(standardError()) >= 1; }, 5000))
                << standardError().constData();
            silent = 1;
            // From here on every frame waits for its answer on the line.
            radio.sim.setTurnaroundMs(kTurnaroundMs);
        }
        // The display goes the moment the radio hears the next frame.
        const qsizetype before = heard().size();
        ASSERT_TRUE(waitUntil([&] { return heard().size() > before; }, 4 * kReplyWaitMs + 10000));
        x.kill();
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_EQ(heard().mid(before).count(QStringLiteral("1C 00 00 FD")), 1)
            << "the release, answered, goes out once: " << heard().mid(before).join(", ").toStdString();
        // Of the end's own frames (from its release on) none was dropped unanswered; and standard
        // error told of the frames dropped, no more: with the radio on the pty, the silent read.
        QFile logFile(debugLog);
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QByteArray log = logFile.readAll();
        const qsizetype release = log.lastIndexOf("TX:FEFE70E01C0000FD");
        ASSERT_GE(release, 0) << "no release in the debug log";
        const QByteArray endsOwn = log.mid(release);
        EXPECT_FALSE(endsOwn.contains("not answered after")) << endsOwn.constData();
        EXPECT_GE(log.count("not answered after"), silent);
        EXPECT_EQ(reportedUnanswered(standardError()), log.count("not answered after")) << standardError().constData();
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
