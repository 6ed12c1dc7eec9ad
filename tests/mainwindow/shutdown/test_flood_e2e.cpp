// The built program under a flood of answers: the radio's side of the pty sends valid frequency
// answers back to back for 10 s. The UI thread stays below one core, the window keeps answering
// the programs on the bus, and when the flood ends polling goes on and Exit works as ever.
#include "TestSupport.h"

#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using e2e::PtyRadio;
using e2e::waitUntil;

namespace {

double threadCpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/task/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = f.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// A Request to the program's bus service; the time it took, or -1 without an answer.
qint64 requestMs(const QString& item) {
    QElapsedTimer t;
    t.start();
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                      QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    call << item;
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    return reply.isValid() ? t.elapsed() : -1;
}

QByteArray frequencyAnswer(int hz) {
    QByteArray f = QByteArray::fromHex("fefee07003");
    for (int i = 0; i < 5; ++i) {
        const int two = hz % 100;
        hz /= 100;
        f.append(char((two / 10) << 4 | (two % 10)));
    }
    f.append(char(0xFD));
    return f;
}

}  // namespace

TEST(FloodEndToEnd, WindowStaysResponsiveUnderAFloodOfAnswers) {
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
                 "[AudioRecorder]\r\nAbilitato=0\r\n[SerialDevices]\r\nCOM5=" + radio.path.toLocal8Bit() + "\r\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto cleanup = qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    });
    ASSERT_TRUE(waitUntil([&] { return !radio.frames(0x15, 0x02).isEmpty(); }, 60000)) << "no polling";
    const qint64 pid = program.processId();

    // The radio answers nothing else meanwhile; its frequency answers come back to back.
    radio.sim.setFault(vyxsim::Fault::Silence, -1);
    std::atomic<bool> flooding{true};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        int hz = 14000000;
        while (flooding) {
            e2e::writeAll(radio.master(), frequencyAnswer(hz));
            hz += 10;
            ++sent;
        }
    });
    const double cpu0 = threadCpuSeconds(pid);
    QElapsedTimer t;
    t.start();
    qint64 slowest = 0;
    int requests = 0;
    while (t.elapsed() < 10000) {
        const qint64 ms = requestMs("RcvFreq");
        EXPECT_GE(ms, 0) << "the window did not answer on the bus during the flood";
        slowest = std::max(slowest, ms);
        ++requests;
        QThread::msleep(200);
    }
    const double cpu = threadCpuSeconds(pid) - cpu0;
    const double wall = t.elapsed() / 1000.0;
    flooding = false;
    flood.join();
    std::printf("flood: %d answers in %.1f s; UI thread %.1f %% of a core; %d bus requests, slowest %lld ms\n",
                sent.load(), wall, 100.0 * cpu / wall, requests, static_cast<long long>(slowest));
    EXPECT_LT(cpu / wall, 0.9) << "the UI thread took a whole core";
    EXPECT_LT(slowest, 1000);

    // Afterwards the radio is polled again and Exit (here SIGTERM) ends the program.
    radio.sim.clearFault();
    const int before = int(radio.frames(0x15, 0x02).size());
    EXPECT_TRUE(waitUntil([&] { return radio.frames(0x15, 0x02).size() > before + 3; }, 20000)) << "polling stopped";
    ASSERT_EQ(::kill(pid_t(pid), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitCode(), 0);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
