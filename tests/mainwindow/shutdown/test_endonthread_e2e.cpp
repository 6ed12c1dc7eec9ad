// The built program keyed by the PTT window's button (a real click on a private desktop), then
// ended from another thread than the UI thread, or through a rig driver:
//  * the program's own threads never take the signals that end it: each of them blocks them, and
//    a signal sent to the command engine's thread alone acts as the same signal sent to the
//    process (SIGQUIT: the release, then death by the signal);
//  * exit() and a fatal error inside a rig driver's call on the engine's thread release the
//    transmitter all the same (the engine's thread cannot send the release itself then), and
//    the process ends as that end asks;
//  * through the dummy rig driver, the display lost or exit() on the UI thread release the
//    transmitter and the process ends, every time (a driver thread that waits for the UI thread
//    used to keep the process from ending).
#include "ReleaseCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/syscall.h>
#include <unistd.h>

using vyxtest::Journey;
using vyxtest::kKey;
using vyxtest::kUnkey;

namespace {

const QRegularExpression kDriverPtt(QStringLiteral("^PTT [01]$"));

// From the end's beginning to the end of the process: the last word's bounded waits and the
// shutdown of a loaded machine.
constexpr int kEndBoundMs = 20000;

const int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT};

struct ProgramThread {
    int tid = 0;
    QString name;
    quint64 blocked = 0;  // SigBlk of /proc/<pid>/task/<tid>/status
};

QList<ProgramThread> threadsOf(qint64 pid) {
    QList<ProgramThread> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ProgramThread t;
        t.tid = tid.toInt();
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly)) t.name = QString::fromLatin1(comm.readAll()).trimmed();
        QFile status(tasks.filePath(tid + QStringLiteral("/status")));
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("SigBlk:")) t.blocked = line.mid(7).trimmed().toULongLong(nullptr, 16);
        out << t;
    }
    return out;
}

bool blocks(quint64 mask, int signal) { return (mask >> (signal - 1)) & 1; }

// The program started on the radio on a pty or through the dummy driver (its frames logged), then
// keyed from the PTT window; true once the key is on the line, at `keyedAt` among its frames.
// `driverEnd`, when given, is the dummy driver's VYX_TEST_DRIVER_END for this program alone;
// `takeUp`, when given, receives the program's take-up of a line of the test, measured before the
// key (which may end the process).
bool startKeyed(Journey& j, bool radioOnPty, QString* error, int* keyedAt, const char* driverEnd = nullptr,
                qint64* takeUp = nullptr) {
    Journey::Options options;
    options.radio = radioOnPty;
    if (!radioOnPty) options.moreSettings = "[VyxDummy]\nFrameLog=frames.log\n";
    bool skip = false;
    if (driverEnd) qputenv("VYX_TEST_DRIVER_END", driverEnd);
    const bool started = j.start(options, error, &skip);
    if (driverEnd) qunsetenv("VYX_TEST_DRIVER_END");
    if (!started) return false;
    if (takeUp) *takeUp = vyxtest::takeUpMs(j);
    const int before = j.frameCount();
    j.clickOn(QStringLiteral("CTxRx/1038"));
    if (!j.waitFrame(kKey, before)) {
        *error = QStringLiteral("not keyed (") + j.state(QStringLiteral("CTxRx/1038")) + QStringLiteral(")\n") +
                 j.diagnostics();
        return false;
    }
    *keyedAt = int(j.frames().lastIndexOf(kKey));
    return true;
}

// After the end began: the release on the line within the bound, nothing keyed after it, the
// driver's own PTT left off, the process ended as asked.
// `takeUp` is the program's take-up of a line of the test, measured before the end.
void expectReleasedAndEnded(Journey& j, int keyedAt, const QElapsedTimer& ending, qint64 takeUp, bool driver,
                            int exitCode, int signal) {
    const qint64 boundMs = vyxtest::releaseBoundMs(takeUp);
    const qint64 unkeyMs = vyxtest::waitRelease(j, keyedAt, ending, int(boundMs * 3));
    int status = -2;
    const bool ended = j.waitExit(kEndBoundMs, &status);
    EXPECT_TRUE(ended) << "the program did not end within " << kEndBoundMs << " ms\n" << j.diagnostics().toStdString();
    QThread::msleep(300);  // what was on its way to the radio arrives
    const QStringList heard = j.frames();
    const QString tail = heard.mid(keyedAt).join(QLatin1Char('\n'));
    vyxtest::expectLastPttReleases(heard, keyedAt);
    EXPECT_GE(unkeyMs, 0) << "no release heard\n" << tail.toStdString() << "\n" << j.errors().toStdString();
    EXPECT_LE(unkeyMs, boundMs) << "the release came late; a line of the test was taken up in " << takeUp << " ms";
    if (driver) {
        const int lastDriverPtt = int(heard.lastIndexOf(kDriverPtt));
        ASSERT_GE(lastDriverPtt, 0);
        EXPECT_EQ(heard.at(lastDriverPtt), QStringLiteral("PTT 0")) << "the driver's PTT is left on\n" << tail.toStdString();
    }
    if (!ended) return;
    EXPECT_EQ(status, exitCode) << j.errors().toStdString();
    EXPECT_EQ(j.exitSignal(), signal) << j.errors().toStdString();
    std::printf("release on the line %lld ms after the end began (a line of the test taken up in %lld ms)\n",
                static_cast<long long>(unkeyMs), static_cast<long long>(takeUp));
}

}  // namespace

// Every thread of the program but its signal thread blocks the end signals; SIGQUIT sent to the
// command engine's thread alone is not taken there, but acts as sent to the process: the release,
// then death by the signal.
TEST(EndOnThread, TheProgramsThreadsNeverTakeTheEndSignals) {
    Journey j;
    QString error;
    int keyedAt = -1;
    ASSERT_TRUE(startKeyed(j, true, &error, &keyedAt)) << error.toStdString();
    const qint64 pid = j.pid();
    ASSERT_GT(pid, 0);

    const QList<ProgramThread> threads = threadsOf(pid);
    int engine = 0;
    QStringList names;
    for (const ProgramThread& t : threads) {
        names << t.name;
        if (t.name == QLatin1String("vyx-engine")) engine = t.tid;
        // The one thread that takes them (waiting for them unblocks them there).
        if (t.name == QLatin1String("vyx-signals")) continue;
        // Every other thread, the UI thread and the toolkit's too.
        for (int s : kEndSignals)
            EXPECT_TRUE(blocks(t.blocked, s)) << t.name.toStdString() << " takes signal " << s;
        for (int s : {SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN})
            EXPECT_TRUE(blocks(t.blocked, s)) << t.name.toStdString() << " takes signal " << s;
    }
    // The link's threads are there, named: the engine, the serial port's, the last word's and the
    // signal thread.
    for (const char* name : {"vyx-engine", "vyx-serial", "vyx-lastword", "vyx-signals"})
        EXPECT_FALSE(names.filter(QRegularExpression(QStringLiteral("^") + QLatin1String(name))).isEmpty())
            << name << " not among " << names.join(' ').toStdString();
    ASSERT_NE(engine, 0) << "no engine thread among " << names.join(' ').toStdString();

    const qint64 takeUp = vyxtest::takeUpMs(j);
    QElapsedTimer ending;
    ending.start();
    ASSERT_EQ(::syscall(SYS_tgkill, pid_t(pid), pid_t(engine), SIGQUIT), 0);
    expectReleasedAndEnded(j, keyedAt, ending, takeUp, false, -1, SIGQUIT);
}

// exit() or a fatal error inside a rig driver's call, on the command engine's thread: the
// release reaches the radio, the driver's own PTT is left off, the process ends as asked.
TEST(EndOnThread, AnEndInsideTheDriversCallOnTheEnginesThreadReleases) {
    struct End {
        const char* name;
        const char* driverEnd;  // VYX_TEST_DRIVER_END: the key's own frame ends the process
        int exitCode;           // -1: dies of `signal`
        int signal;
    };
    const End ends[] = {
        {"exit(3)", "1C0001 exit 3", 3, 0},
        {"a fatal error", "1C0001 fatal", -1, SIGABRT},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.name);
        Journey j;
        QString error;
        int keyedAt = -1;
        qint64 takeUp = 0;
        // The key's frame ends the process from inside the driver's call that sends it: the end
        // began once the key is on the wire (timed from when the test saw it there).
        ASSERT_TRUE(startKeyed(j, false, &error, &keyedAt, e.driverEnd, &takeUp)) << error.toStdString();
        QElapsedTimer ending;
        ending.start();
        expectReleasedAndEnded(j, keyedAt, ending, takeUp, true, e.exitCode, e.signal);
    }
}

// exit() or a fatal error on the dummy driver's own thread (the one that hands the radio's frames
// to the window): the last word said there stops the driver, which must not wait for its own
// thread; the release reaches the radio and the process ends as asked, each of several times.
// And an exit() asked again, on the driver's own thread, while the last word of an exit() on the
// UI thread is being said: the process ends with the first end's status, after the release.
TEST(EndOnThread, AnEndOnTheDriversOwnThreadReleasesAndEndsAsAsked) {
    struct End {
        const char* name;
        const char* driverEnd;  // VYX_TEST_DRIVER_END
        bool exitOnUiThread;    // then "exit 3" on the program's test input ends it
        int exitCode;           // -1: dies of `signal`
        int signal;
        int rounds;
    };
    const End ends[] = {
        {"exit(3) on the driver's thread", "1C0001 exit 3 own", false, 3, 0, 3},
        {"a fatal error on the driver's thread", "1C0001 fatal own", false, -1, SIGABRT, 1},
        {"exit(3) on the UI thread, exit(4) on the driver's thread during its last word", "1C0000 exit 4 own", true, 3, 0,
         2},
    };
    for (const End& e : ends)
        for (int round = 1; round <= e.rounds; ++round) {
            SCOPED_TRACE(std::string(e.name) + ", round " + std::to_string(round));
            Journey j;
            QString error;
            int keyedAt = -1;
            qint64 takeUp = 0;
            ASSERT_TRUE(startKeyed(j, false, &error, &keyedAt, e.driverEnd, &takeUp)) << error.toStdString();
            // Without the UI thread's exit, the key's frame asks the driver's own thread to end
            // the process as soon as it takes up its next delivery: the end began once the key
            // is on the wire (timed from when the test saw it there).
            QElapsedTimer ending;
            ending.start();
            if (e.exitOnUiThread) {
                ASSERT_TRUE(j.waitFrame(QRegularExpression(QStringLiteral("^PTT 1$")))) << j.diagnostics().toStdString();
                ending.restart();
                j.tell(QStringLiteral("exit 3"));
            }
            expectReleasedAndEnded(j, keyedAt, ending, takeUp, true, e.exitCode, e.signal);
            EXPECT_FALSE(j.errors().contains(QLatin1String("Resource deadlock avoided"))) << j.errors().toStdString();
            if (::testing::Test::HasFailure()) return;
        }
}

// Through the dummy rig driver (the first-run settings), the display lost or exit() on the UI
// thread: released and ended, each of several times.
TEST(EndOnThread, AnEndThroughTheDummyDriverEndsEveryTime) {
    struct End {
        const char* name;
        std::function<bool(Journey&)> end;
        int exitCode;
    };
    const End ends[] = {
        {"the display lost", [](Journey& j) { return j.killDisplay(); }, 1},
        {"exit(3)", [](Journey& j) { j.tell(QStringLiteral("exit 3")); return true; }, 3},
    };
    const int rounds = qEnvironmentVariableIntValue("VYX_END_ROUNDS") > 0 ? qEnvironmentVariableIntValue("VYX_END_ROUNDS") : 3;
    for (const End& e : ends)
        for (int round = 1; round <= rounds; ++round) {
            SCOPED_TRACE(std::string(e.name) + ", round " + std::to_string(round));
            Journey j;
            QString error;
            int keyedAt = -1;
            ASSERT_TRUE(startKeyed(j, false, &error, &keyedAt)) << error.toStdString();
            ASSERT_TRUE(j.waitFrame(QRegularExpression(QStringLiteral("^PTT 1$")))) << j.diagnostics().toStdString();
            const qint64 takeUp = vyxtest::takeUpMs(j);
            QElapsedTimer ending;
            ending.start();
            ASSERT_TRUE(e.end(j));
            expectReleasedAndEnded(j, keyedAt, ending, takeUp, true, e.exitCode, 0);
            if (::testing::Test::HasFailure()) return;
        }
}

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
