// The built program against the simulated transceiver on a pty at 19200 baud. VFO A is chosen by
// another program (request 9 0), Split turned off and on again (7 0, 7 1): the program visits VFO B
// to read its frequency. The moment the radio hears the visit's 07 01 the program is asked to end:
// by a logout's SIGTERM, a closed terminal's SIGHUP, Ctrl-C's SIGINT, or another program's request
// 12 on the session bus; and once more by SIGTERM after a flood of eight other programs turned
// Split on while the radio was keyed and the radio was released. Whatever the end: request 12 is
// answered 0, the release reaches the radio at once and before anything else puts it back on
// VFO A, the radio ends on VFO A, and the process is gone soon with status 0.
#include "TestSupport.h"
#include "ProgramServices.h"

#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <thread>
#include <vector>

using e2e::hex;
using e2e::PtyRadio;
using e2e::waitUntil;

namespace {

const QString kUnkey = QStringLiteral("1C 00 00 FD");
const QString kVfoA = QStringLiteral("07 00 FD");
const QString kVfoB = QStringLiteral("07 01 FD");

// From the end's beginning to the release on the line: it goes ahead of everything queued at
// once. The bound is ten times the 0.3 s the release promises (bench/end prints its time), and
// twice the time the program took just before to answer another program on the bus: on a busy
// machine an end asked for waits as long before the program's threads run.
constexpr int kUnkeyPromiseBoundMs = 3000;

// From the end's beginning to the end of the process: the shutdown's own waits (the release's
// answer, the radio back on the VFO in use, the engine's stop, two pauses of half a second) on a
// loaded machine, ten times over.
constexpr int kEndBoundMs = 20000;
// An end that came after the visit was over proves nothing: the row is run again, this often.
constexpr int kAttempts = 3;

int request(QDBusConnection bus, int code, int value) { return vyxtest::remoteRequest(code, value, bus); }
int request(int code, int value) { return request(QDBusConnection::sessionBus(), code, value); }

// Eight other programs, each on a connection of its own, asking as fast as they are answered for
// a mix of reads and settings: Split on among them, VFO A, never VFO B.
class Flood {
public:
    void start() {
        for (int c = 0; c < 8; ++c)
            clients_.emplace_back([this, c] {
                const QString name = QStringLiteral("vyx-endinvisit-flood-%1").arg(c);
                {
                    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                    static const int kAsks[][2] = {{0, 0},  {2, 0},  {7, 1},  {20, 0}, {6, 0},  {4, 0},
                                                   {21, 0}, {9, 0},  {75, 0}, {22, 0}, {26, 0}, {1, 0}};
                    for (int n = c; !stop_; ++n) {
                        const auto& ask = kAsks[n % std::size(kAsks)];
                        const int value = ask[0] == 1 ? 14000000 + 100 * (n % 1000) : ask[1];
                        if (request(bus, ask[0], value) == INT_MIN && !stop_) QThread::msleep(20);  // gone
                        ++asked_;
                    }
                }
                QDBusConnection::disconnectFromBus(name);
            });
    }
    void stop() {
        stop_ = true;
        for (std::thread& t : clients_) t.join();
        clients_.clear();
    }
    int asked() const { return asked_; }
    ~Flood() { stop(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> asked_{0};
    std::vector<std::thread> clients_;
};

enum class End { Signal, Request };

struct Row {
    const char* name;
    End end;
    int signal;
    bool flood;  // keyed, flooded (Split on among the requests), released, then ended
};

const Row kRows[] = {
    {"SIGTERM", End::Signal, SIGTERM, false},
    {"SIGHUP", End::Signal, SIGHUP, false},
    {"SIGINT", End::Signal, SIGINT, false},
    {"request 12", End::Request, 0, false},
    {"SIGTERM after a flood turned Split on", End::Signal, SIGTERM, true},
};

QStringList wire(const PtyRadio& radio) {
    QStringList out;
    for (const QByteArray& f : radio.sim.framesForRig()) out << hex(f);
    return out;
}

enum class Outcome { Done, Missed };

// One run of a row: the program started, the visit begun, the end asked for the moment the radio
// hears 07 01. Missed when the radio was back on VFO A before the release reached it (the end
// came after the visit).
Outcome runRow(const Row& row) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    PtyRadio radio;
    // A set-up that went wrong fails the row; the program is killed when it goes out of scope.
    auto failed = [](const char* why) {
        ADD_FAILURE() << why;
        return Outcome::Done;
    };
    if (!radio.path.startsWith("/dev/")) return failed("no pty");
    folder.write("IC7000VYX.ini", e2e::ptyIni(radio.path));
    e2e::OffscreenProgram program(config.path());
    program.start(folder.file("IC7000VYX"), {});
    if (!program.waitForStarted(10000)) return failed("the program did not start");
    // The start-up reads the whole radio; then the program serves requests and polling runs.
    if (!vyxtest::waitProgramServices(90000)) return failed("the start-up never ended");
    if (!waitUntil([&] { return radio.frames(0x15, 0x02).size() >= 2; }, 90000)) return failed("no polling");
    const QRegularExpressionMatch delay =
        QRegularExpression(QStringLiteral("\nDelay=(\\d+)")).match(QString::fromLatin1(folder.read("IC7000VYX.ini")));

    if (request(9, 0) != 0 || request(7, 0) != 0) return failed("VFO A or Split off refused");
    if (!waitUntil([&] { return radio.sim.state().activeVfo == 0 && !radio.sim.state().split; }, 10000))
        return failed("not on VFO A with Split off");
    // (Measured before the visit: requests wait while it lasts.)
    const qint64 takeUp = vyxtest::longestAnswerMs();
    const qint64 unkeyBoundMs = kUnkeyPromiseBoundMs + 2 * takeUp;
    Flood flood;
    qsizetype from = radio.sim.framesForRig().size();
    if (row.flood) {
        if (request(15, 1) != 0 || !waitUntil([&] { return radio.sim.state().transmitting; }, 10000))
            return failed("not keyed");
        flood.start();
        // Split on (the visit waits for the radio to be in receive), and a good deal more.
        waitUntil([&] { return radio.sim.state().split && flood.asked() >= 200; }, 20000);
        if (!radio.sim.state().split) return failed("the flood did not turn Split on");
        from = radio.sim.framesForRig().size();
        if (request(15, 0) != 0) return failed("the release was refused");
    } else if (request(7, 1) != 0) {
        return failed("Split on refused");
    }

    // The visit's 07 01 on the line.
    qsizetype visitAt = -1;
    waitUntil(
        [&] {
            visitAt = radio.sim.framesForRig().indexOf(QByteArray::fromHex("fefe70e00701fd"), from);
            return visitAt >= 0;
        },
        30000);
    QElapsedTimer ending;
    ending.start();
    int answer = INT_MIN;
    if (visitAt >= 0) {
        if (row.end == End::Signal)
            EXPECT_EQ(::kill(pid_t(program.processId()), row.signal), 0);
        else
            answer = request(12, 0);
    }
    // The release on the line, however the end was asked.
    qint64 releaseMs = -1;
    if (visitAt >= 0)
        waitUntil(
            [&] {
                if (radio.sim.framesForRig().indexOf(QByteArray::fromHex("fefe70e01c0000fd"), visitAt) < 0) return false;
                releaseMs = ending.elapsed();
                return true;
            },
            3 * unkeyBoundMs);
    const bool ended = program.waitForFinished(int(std::max<qint64>(1, kEndBoundMs - ending.elapsed())));
    const qint64 endMs = ending.elapsed();
    flood.stop();
    radio.sim.waitUntilQuiet(2000);
    const QStringList heard = wire(radio);
    EXPECT_GE(visitAt, 0) << "no visit of VFO B: " << heard.mid(int(from)).join(", ").toStdString();
    if (visitAt < 0) return Outcome::Done;

    // What the radio heard from the visit on (the first frames of it: the polling repeats itself).
    const QString tail = heard.mid(int(visitAt), 60).join(QStringLiteral(", "));
    const int release = int(heard.indexOf(kUnkey, visitAt));
    const int firstBack = int(heard.indexOf(kVfoA, visitAt));
    // The visit was over (the program had put the radio back) before the end's release came.
    if (release < 0 ? firstBack >= 0 : (firstBack >= 0 && firstBack < release)) {
        std::printf("[ %s ] the end came after the visit (%lld ms): %s\n", row.name, static_cast<long long>(endMs),
                    tail.left(200).toStdString().c_str());
        if (ended) return Outcome::Missed;
    }
    if (row.end == End::Request) EXPECT_EQ(answer, 0) << "request 12 was not served";
    EXPECT_TRUE(ended) << "the program still runs " << kEndBoundMs << " ms after the end was asked; the radio heard "
                       << tail.toStdString();
    if (ended) {
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
    // The release went out, and then the radio was put back on VFO A: the last VFO it heard of is
    // A, and that is where it is.
    EXPECT_GE(release, 0) << "no release: " << tail.toStdString();
    EXPECT_GE(releaseMs, 0);
    EXPECT_LE(releaseMs, unkeyBoundMs) << "the release came late; the program answered a request in " << takeUp
                                       << " ms just before";
    const int lastA = int(heard.lastIndexOf(kVfoA));
    EXPECT_GT(lastA, release) << "the radio was not put back on VFO A after the release: " << tail.toStdString();
    EXPECT_GT(lastA, int(heard.lastIndexOf(kVfoB))) << tail.toStdString();
    EXPECT_EQ(radio.sim.state().activeVfo, 0) << tail.toStdString();
    EXPECT_FALSE(radio.sim.state().transmitting);
    std::printf("[ %s ] reply wait %s ms; release on the line after %lld ms, the program ended after %lld ms: %s\n",
                row.name, delay.captured(1).toStdString().c_str(), static_cast<long long>(releaseMs),
                static_cast<long long>(endMs), tail.left(200).toStdString().c_str());
    return Outcome::Done;
}

}  // namespace

TEST(EndInVisit, EveryEndAskedWhileSplitVisitsTheOtherVfoReleasesPutsTheVfoBackAndEnds) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
    }
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        int attempt = 0;
        Outcome outcome = Outcome::Missed;
        while (outcome == Outcome::Missed && attempt++ < kAttempts) outcome = runRow(row);
        EXPECT_EQ(outcome, Outcome::Done) << "the end never came while the radio was on VFO B (" << kAttempts
                                          << " attempts): the release waited for the visit's end";
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
