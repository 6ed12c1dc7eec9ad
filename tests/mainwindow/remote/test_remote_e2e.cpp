// The built program, run from a copy of its program folder with the dummy rig driver, driven by
// other programs on the session bus: gdbus tunes and keys it, a client of the test registers and
// hears the changes, the rig service follows, and a shutdown request ends the program.
#include "RemoteBus.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

using remotebus::kInterface;
using remotebus::kPath;
using remotebus::kService;
using remotebus::request;
using remotebus::waitFor;

QString item(const QString& name) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                    QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    m << name;
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    return reply.isValid() ? reply.value() : QStringLiteral("<error>");
}

QString gdbus(const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("gdbus")), QStringList{"call", "--session"} + args);
    p.waitForFinished(15000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

}  // namespace

class Listener : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void notify(int code, int value) { notes << qMakePair(code, value); }

public:
    QList<QPair<int, int>> notes;
};

TEST(RemoteControlProgram, OtherProgramsTuneKeyReadAndEndIt) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    }
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty()) << "gdbus (libglib2.0-bin)";
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\n"
                                  "Driver=VyxDummy.dll - Dummy driver\r\n[AudioRecorder]\r\nAbilitato=0\r\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    env.remove("VYX_TEST_CLOSE_MAIN");
    program.setProcessEnvironment(env);
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(kService).value(); }, 60000))
        << program.readAllStandardError().toStdString();

    Listener listener;
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("Notify"), &listener,
                                                      SLOT(notify(int, int))));
    EXPECT_EQ(request(66, 0), 0);

    // gdbus as a user types it.
    const QStringList to = {"--dest", kService, "--object-path", kPath, "--method", kInterface + ".Request"};
    EXPECT_EQ(gdbus(to + QStringList{"1", "14074000"}), QStringLiteral("(0,)"));
    EXPECT_EQ(gdbus(to + QStringList{"0", "0"}), QStringLiteral("(14074000,)"));
    EXPECT_EQ(gdbus(to + QStringList{"64", "0"}), QStringLiteral("(1250,)")) << "version 1.25.0";
    EXPECT_TRUE(waitFor([&] { return item("RcvFreq") == QStringLiteral("14074,000"); }, 10000)) << item("RcvFreq").toStdString();
    EXPECT_TRUE(waitFor([&] { return listener.notes.contains(qMakePair(0, 14074000)); }, 10000));

    // Keyed through the PTT window: the radio reports that it transmits.
    EXPECT_EQ(request(15, 1), 0);
    EXPECT_TRUE(waitFor([&] { return item("RadioState") == QStringLiteral("trasmit"); }, 10000));
    EXPECT_EQ(request(15, 0), 0);
    EXPECT_TRUE(waitFor([&] { return item("RadioState") == QStringLiteral("receive"); }, 10000));
    EXPECT_TRUE(waitFor([&] { return listener.notes.contains(qMakePair(15, 0)); }, 10000));

    // A logging program's command.
    EXPECT_EQ(gdbus({"--dest", "net.ostrel.ZID_Ozizizaro", "--object-path", "/DDEServer", "--method",
                     "net.ostrel.DdeTopic.Execute", "000setvfob"}),
              QStringLiteral("(true,)"));
    EXPECT_TRUE(waitFor([&] { return item("RadioVFO") == QStringLiteral("1"); }, 10000)) << item("RadioVFO").toStdString();

    // The end on request: answered first, the listeners told last, the program gone.
    EXPECT_EQ(request(12, 0), 0);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(waitFor([&] { return !listener.notes.isEmpty() && listener.notes.last() == qMakePair(12, 0); }, 5000));
    EXPECT_FALSE(QString::fromLocal8Bit(program.readAllStandardError()).contains("message box:"));
}

// The simulated radio of the dummy driver is the radio it was when the program starts again in
// the same folder: another program tunes it, ends the program by request, starts it again, and
// reads the frequency it tuned (the program reads it from the radio at its start).
TEST(RemoteControlProgram, TheSimulatedRadioIsTheSameRadioAtTheNextStart) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    }
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\n"
                                  "Driver=VyxDummy.dll - Dummy driver\r\n[AudioRecorder]\r\nAbilitato=0\r\n");
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    for (const int frequency : {7074000, 0}) {
        SCOPED_TRACE(frequency ? "the first start" : "the start after");
        QProcess program;
        remotebus::startProgram(program, folder.file("IC7000VYX"), config.path());
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(kService).value(); }, 60000));
        if (frequency) {
            EXPECT_EQ(request(0, 0), 14195000) << "the radio starts at its defaults";
            ASSERT_EQ(request(1, frequency), 0);
            ASSERT_TRUE(waitFor([&] { return item("RcvFreq") == QStringLiteral("7074,000"); }, 10000));
        } else {
            EXPECT_EQ(request(0, 0), 7074000);
        }
        EXPECT_EQ(request(12, 0), 0);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 0);
        // Gone from the bus before the next start takes the names.
        ASSERT_TRUE(waitFor([&] { return !bus->isServiceRegistered(kService).value(); }, 10000));
    }
}

// A flood of mixed requests (20 000, or as many as two minutes take), a third of them VFO A,
// VFO B and A=B (each of which starts a read-back of the rig), from one program, while another
// asks for the frequency every 10 ms: that one is answered within 50 ms at the 99th percentile
// (held to 150 ms more than three times what the bus itself took at its 99th percentile,
// measured by the same caller in turn with it), and every request is answered.
TEST(RemoteControlProgram, AFloodOfRequestsNeverHoldsAnotherCaller) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    }
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\n"
                                  "Driver=VyxDummy.dll - Dummy driver\r\n[AudioRecorder]\r\nAbilitato=0\r\n");
    QProcess program;
    remotebus::startProgram(program, folder.file("IC7000VYX"), config.path());
    ASSERT_TRUE(program.waitForStarted(10000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(kService).value(); }, 60000));
    ASSERT_EQ(request(64, 0), 1250);

    // The prober: a program of its own, with blocking calls from a thread of its own.
    std::atomic<bool> flooding{true};
    std::vector<qint64> probes;
    std::vector<qint64> busProbes;  // the bus daemon's own answers, asked in turn with the program
    int probeFailures = 0;
    QStringList failedProbes;  // what each failed probe heard, and after how long
    std::thread prober([&] {
        const QString name = QStringLiteral("vyx-prober");
        {
            QDBusConnection conn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            while (flooding) {
                QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Request"));
                m << 0 << 0;
                QElapsedTimer t;
                t.start();
                const QDBusMessage reply = conn.call(m, QDBus::Block, 10000);
                const qint64 ms = t.elapsed();
                if (reply.type() == QDBusMessage::ReplyMessage) {
                    probes.push_back(ms);
                } else {
                    ++probeFailures;
                    failedProbes << QStringLiteral("%1 after %2 ms (%3 probes answered before)")
                                        .arg(reply.errorName())
                                        .arg(ms)
                                        .arg(probes.size());
                }
                QThread::msleep(10);
                // The same round trip to the bus daemon: what the machine's load alone costs.
                QElapsedTimer b;
                b.start();
                const QDBusMessage id = conn.call(QDBusMessage::createMethodCall(
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")),
                                                  QDBus::Block, 10000);
                if (id.type() == QDBusMessage::ReplyMessage) busProbes.push_back(b.elapsed());
                QThread::msleep(10);
            }
        }
        QDBusConnection::disconnectFromBus(name);
    });

    // The flood: calls sent as fast as they are answered (two in flight) on a connection of its own.
    const QList<QPair<int, int>> mix = {{9, 0},  {2, 0},  {10, 0}, {0, 0},  {20, 0}, {11, 0}, {75, 0},
                                        {26, 0}, {9, 0},  {6, 0},  {64, 0}, {10, 0}, {22, 0}, {4, 0},
                                        {11, 0}, {57, 600}, {1, 14074000}, {67, 0}};
    QDBusConnection flood = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vyx-flood"));
    ASSERT_TRUE(flood.isConnected());
    constexpr int kRequests = 20000;
    // A busy two-core machine answers some fifty a second: the flood then stops after two minutes,
    // long enough for thousands of requests and their read-backs.
    constexpr qint64 kFloodMs = 120000;
    constexpr int kAtLeast = 1000;
    constexpr int kInFlight = 2;
    QList<QDBusPendingCall> inFlight;
    int sent = 0, answered = 0, failed = 0;
    QElapsedTimer floodTime;
    floodTime.start();
    while ((sent < kRequests || !inFlight.isEmpty()) && floodTime.elapsed() < kFloodMs + 60000) {
        while (sent < kRequests && floodTime.elapsed() < kFloodMs && inFlight.size() < kInFlight) {
            const auto& [code, value] = mix.at(sent % mix.size());
            QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Request"));
            m << code << value;
            inFlight << flood.asyncCall(m, 30000);
            ++sent;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (auto it = inFlight.begin(); it != inFlight.end();) {
            if (!it->isFinished()) {
                ++it;
                continue;
            }
            if (it->isError()) ++failed; else ++answered;
            it = inFlight.erase(it);
        }
    }
    flooding = false;
    prober.join();
    QDBusConnection::disconnectFromBus(QStringLiteral("vyx-flood"));
    std::printf("flood: %d requests in %lld ms, %zu probes\n", answered + failed, static_cast<long long>(floodTime.elapsed()),
                probes.size());
    EXPECT_EQ(answered, sent) << failed << " failed";
    EXPECT_GE(sent, kAtLeast);
    EXPECT_EQ(probeFailures, 0) << failedProbes.join(QLatin1String("; ")).toStdString();
    ASSERT_GE(probes.size(), std::size_t(20));
    ASSERT_GE(busProbes.size(), std::size_t(20));
    std::sort(probes.begin(), probes.end());
    std::sort(busProbes.begin(), busProbes.end());
    auto p99Of = [](const std::vector<qint64>& v) { return v.at(std::min(v.size() - 1, v.size() * 99 / 100)); };
    const qint64 p99 = p99Of(probes);
    const qint64 busP99 = p99Of(busProbes);
    std::printf("probes: median %lld ms, 99th percentile %lld ms, longest %lld ms; the bus daemon's: median %lld ms, "
                "99th percentile %lld ms\n",
                static_cast<long long>(probes.at(probes.size() / 2)), static_cast<long long>(p99),
                static_cast<long long>(probes.back()), static_cast<long long>(busProbes.at(busProbes.size() / 2)),
                static_cast<long long>(busP99));
    // No request holds another caller: a read-back runs after its answer, and nothing the
    // requests start (a look-up of the version, a helper program started) waits on the window's
    // thread. Under the sanitizers on two loaded cores the 99th percentile is 10-20 ms, and some
    // 65-130 ms with eight test programs sharing the two, when the bus daemon's own answers take
    // some tens at their 99th percentile; a caller held behind a read-back of the radio waits
    // hundreds of milliseconds more than the bus.
    EXPECT_LT(p99, 150 + 3 * busP99) << "the bus daemon's 99th percentile " << busP99 << " ms";

    // The program is still itself: it answers, and it ends on request.
    EXPECT_GT(request(0, 0), 0);
    EXPECT_EQ(request(12, 0), 0);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0);
}

#include "test_remote_e2e.moc"
