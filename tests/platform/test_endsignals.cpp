#include "platform/EndLedger.h"
#include "platform/EndSignals.h"
#include "platform/LastWord.h"
#include "platform/ProgramThread.h"
#include "platform/TerminationSignals.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/SignalMasks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vyxtest::pumpUntil;
using namespace std::chrono_literals;

pid_t threadId() { return pid_t(::syscall(SYS_gettid)); }

// The signals waiting on one thread of this process (its own, not the process's).
quint64 waitingOn(pid_t thread) {
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(thread));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigPnd:")) return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

bool has(quint64 mask, int signal) { return (mask >> (signal - 1)) & 1; }

// Sends `signal` to this process from another one, as a user's kill or a service manager does.
void sendFromAnotherProgram(int signal) {
    const pid_t target = ::getpid();
    const pid_t sender = ::fork();
    if (sender == 0) {
        ::kill(target, signal);
        std::_Exit(0);
    }
    ::waitpid(sender, nullptr, 0);
}

// How long exit() lingers once it has destroyed every static object (0: not at all).
std::atomic<int> g_lingerMs{0};

void lingerAfterTheStaticObjects() {
    if (const int ms = g_lingerMs.load(); ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Registered before any static object is made, so exit() calls it after it destroyed them all.
__attribute__((constructor(101))) void registerLingerFirst() { std::atexit(lingerAfterTheStaticObjects); }

}  // namespace

// Whichever thread the program starts, a toolkit's too, never takes a signal that ends the
// program (they wait for the signal thread), but does take the signals of its own faults, so
// that a crash is reported where it happens; SIGPIPE is ignored.
TEST(EndSignals, NoOtherThreadTakesThemButEachTakesItsOwnFaults) {
    ASSERT_TRUE(vyx::endSignalsTaken());
    std::vector<sigset_t> masks(2);
    std::thread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &masks[0]); }).join();
    struct Reader : QThread {
        sigset_t* mask;
        explicit Reader(sigset_t* m) : mask(m) {}
        void run() override { pthread_sigmask(SIG_BLOCK, nullptr, mask); }
    } reader(&masks[1]);
    reader.start();
    reader.wait();
    for (const sigset_t& mask : masks) {
        for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                      SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMAX})
            EXPECT_EQ(sigismember(&mask, s), 1) << sigabbrev_np(s) << " not blocked";
        for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGPIPE, SIGCHLD})
            EXPECT_EQ(sigismember(&mask, s), 0) << sigabbrev_np(s) << " blocked";
    }
    struct sigaction pipe {};
    ::sigaction(SIGPIPE, nullptr, &pipe);
    EXPECT_EQ(pipe.sa_handler, SIG_IGN);
}

// A reader that went away: SIGPIPE, sent or raised by a write, ends nothing, and the write fails
// with EPIPE, as a stdio stream's flush does.
TEST(EndSignals, APipeWithoutReaderIsAFailedWrite) {
    ASSERT_EQ(::kill(::getpid(), SIGPIPE), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    FILE* out = ::fdopen(fds[1], "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "an answer\n");
    EXPECT_EQ(std::fflush(out), EOF);
    EXPECT_EQ(errno, EPIPE);
    std::fclose(out);
}

// A thread that has them unblocked (one a library started before main() blocked them, or one
// that starts another program) hands a signal it takes on to the signal thread: the end comes as
// ever, and the thread goes on.
TEST(EndSignals, AThreadThatTakesOneHandsItOn) {
    std::vector<int> seen;
    vyx::TerminationSignals watcher([&](int s) { seen.push_back(s); });
    ASSERT_TRUE(watcher.installed());
    std::atomic<bool> ready{false}, stop{false};
    std::atomic<int> rounds{0};
    std::thread open([&] {
        const sigset_t ends = vyx::endSignalSet();
        pthread_sigmask(SIG_UNBLOCK, &ends, nullptr);
        ready = true;
        while (!stop) {
            ++rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(pthread_kill(open.native_handle(), SIGUSR2), 0);
    EXPECT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<int>{SIGUSR2});
    const int before = rounds;
    EXPECT_TRUE(pumpUntil([&] { return rounds > before + 2; })) << "the thread that took the signal was stopped";
    stop = true;
    open.join();
}

// A write past the file size limit (which the kernel tells its own thread with SIGXFSZ) fails
// with EFBIG, on a thread that blocks the end signals as on one that does not; it ends nothing.
TEST(EndSignals, AWritePastTheFileSizeLimitIsAFailedWrite) {
    std::vector<int> seen;
    vyx::TerminationSignals watcher([&](int s) { seen.push_back(s); });
    ASSERT_TRUE(watcher.installed());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    for (const bool unblocked : {false, true}) {
        SCOPED_TRACE(unblocked ? "a thread that takes the end signals" : "a thread that blocks them");
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("big%1").arg(int(unblocked))));
        ssize_t first = 0, second = 0;
        int error = 0;
        std::thread writer([&] {
            if (unblocked) {
                const sigset_t ends = vyx::endSignalSet();
                pthread_sigmask(SIG_UNBLOCK, &ends, nullptr);
            }
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) return;
            const rlimit small{4096, before.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
            static const char block[8192] = {};
            first = ::write(fd, block, sizeof block);
            second = ::write(fd, block, sizeof block);
            error = errno;
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::close(fd);
        });
        writer.join();
        EXPECT_EQ(first, 4096);
        EXPECT_EQ(second, -1);
        EXPECT_EQ(error, EFBIG);
        pumpUntil([] { return false; }, 300);
        EXPECT_TRUE(seen.empty()) << "a failed write asked for the end";
    }
}

// The programs the program starts (the companion, a viewer for the help) start with no signal
// blocked and SIGPIPE as its default has it, though every thread here blocks the end signals and
// SIGPIPE is ignored.
TEST(EndSignals, AStartedProgramHasFreshSignals) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* how;
        std::function<bool(const QString& copy)> start;
    };
    const Case cases[] = {
        {"a QProcess with the child's modifier",
         [](const QString& copy) {
             QProcess p;
             p.setChildProcessModifier(vyx::freshSignalsInChild);
             p.start(QStringLiteral("cp"), {QStringLiteral("/proc/self/status"), copy});
             return p.waitForFinished(10000) && p.exitCode() == 0;
         }},
        {"started detached with fresh signals",
         [](const QString& copy) {
             bool started = false;
             vyx::startWithFreshSignals([&] {
                 started = QProcess::startDetached(QStringLiteral("cp"), {QStringLiteral("/proc/self/status"), copy});
             });
             return started;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const QString copy = dir.filePath(QStringLiteral("status%1").arg(n++));
        ASSERT_TRUE(c.start(copy));
        const vyxtest::SignalMasks m = vyxtest::copiedSignalMasks(copy);
        ASSERT_TRUE(m.read) << "no status copied";
        EXPECT_EQ(m.blocked, 0u);
        EXPECT_FALSE(vyxtest::hasSignal(m.ignored, SIGPIPE));
    }
    // This thread's mask is as it was.
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    EXPECT_EQ(sigismember(&now, SIGTERM), 1);
}

// A signal sent to one thread that blocks it (tgkill, as a debugger, a profiler or a library's
// pthread_kill sends it) acts as the same signal sent to the process, within a look or two of the
// signal thread, and waits there no longer: on a thread of the program, on the window's thread
// (whose id is the process's), and once, not again, on a thread that blocks every signal (which
// keeps it, but it is acted on all the same).
TEST(EndSignals, ASignalSentToOneThreadActsAsSentToTheProcess) {
    std::vector<int> seen;
    vyx::TerminationSignals watcher([&](int s) { seen.push_back(s); });
    ASSERT_TRUE(watcher.installed());
    struct Case {
        const char* thread;
        int signal;
        bool blocksEverything;
        bool mainThread;
    };
    const Case cases[] = {
        {"a thread of the program", SIGUSR1, false, false},
        {"the window's thread", SIGRTMIN + 4, false, true},
        {"a thread that blocks every signal", SIGUSR2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thread);
        seen.clear();
        std::atomic<pid_t> target{0};
        std::atomic<bool> stop{false};
        std::thread other;
        if (c.mainThread) {
            target = threadId();
        } else {
            other = std::thread([&] {
                if (c.blocksEverything) {
                    sigset_t all;
                    sigfillset(&all);
                    pthread_sigmask(SIG_BLOCK, &all, nullptr);
                }
                target = threadId();
                while (!stop) std::this_thread::sleep_for(2ms);
            });
            while (target == 0) std::this_thread::yield();
        }
        QElapsedTimer sent;
        sent.start();
        ASSERT_EQ(::syscall(SYS_tgkill, ::getpid(), target.load(), c.signal), 0);
        EXPECT_TRUE(pumpUntil([&] { return !seen.empty(); }, 10 * 2 * vyx::kThreadLookMs))
            << "not taken " << 10 * 2 * vyx::kThreadLookMs << " ms after it was sent";
        const qint64 tookMs = sent.elapsed();
        // Some more looks: it is not taken again, and (but where every signal is blocked) it
        // waits on the thread no more.
        pumpUntil([] { return false; }, 3 * vyx::kThreadLookMs);
        EXPECT_EQ(seen, std::vector<int>{c.signal});
        if (!c.blocksEverything) EXPECT_FALSE(has(waitingOn(target), c.signal)) << "still waiting on the thread";
        std::printf("[ %s ] taken after %lld ms\n", c.thread, static_cast<long long>(tookMs));
        stop = true;
        if (other.joinable()) other.join();
    }
}

// A signal of the set that the program was started with ignored (SIGHUP under nohup, SIGINT and
// SIGQUIT in a script's background job) stays ignored, sent to the process or to one thread; the
// others are taken as ever.
TEST(EndSignalsDeathTest, ASignalIgnoredAtStartStaysIgnored) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [] {
        std::vector<int> seen;
        vyx::TerminationSignals watcher([&](int s) { seen.push_back(s); });
        if (!watcher.installed()) std::_Exit(10);
        ::kill(::getpid(), SIGHUP);
        ::kill(::getpid(), SIGINT);
        ::syscall(SYS_tgkill, ::getpid(), threadId(), SIGHUP);
        // SIGQUIT would end the process at once, were it not ignored.
        ::kill(::getpid(), SIGQUIT);
        pumpUntil([] { return false; }, 4 * vyx::kThreadLookMs);
        for (int s : seen) std::fprintf(stderr, "taken: %s\n", sigabbrev_np(s));
        if (!seen.empty()) std::_Exit(11);
        struct sigaction hup {};
        ::sigaction(SIGHUP, nullptr, &hup);
        if (hup.sa_handler != SIG_IGN) std::_Exit(12);
        ::kill(::getpid(), SIGTERM);
        if (!pumpUntil([&] { return !seen.empty(); }, 5000) || seen != std::vector<int>{SIGTERM}) std::_Exit(13);
        std::_Exit(0);
    };
    // The child inherits them ignored, as from nohup or a shell.
    struct sigaction ignore {}, before[3];
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const int ignored[3] = {SIGHUP, SIGINT, SIGQUIT};
    for (int i = 0; i < 3; ++i) ::sigaction(ignored[i], &ignore, &before[i]);
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
    for (int i = 0; i < 3; ++i) ::sigaction(ignored[i], &before[i], nullptr);
}

// SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP and SIGSYS sent by another program are an end asked from
// outside: the last word, then the end the signal asks for (its default action). The same number
// raised by the program itself, or a fault of its own code, stays a crash, without the last word.
TEST(EndSignalsDeathTest, AFaultsSignalFromAnotherProgramIsAnEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto endWith = [](const std::function<void()>& end) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        vyx::installLastWordEnds();
        vyx::setLastWord([] {
            std::fprintf(stderr, "last word said\n");
            std::fflush(stderr);
        });
        end();
        std::this_thread::sleep_for(10s);
        std::_Exit(99);
    };
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        EXPECT_EXIT(endWith([signal] { sendFromAnotherProgram(signal); }), ::testing::KilledBySignal(signal),
                    "last word said");
    }
    // The program's own: a crash, however the sanitizers report it.
    const auto crashed = [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 99; };
    EXPECT_EXIT(endWith([] { ::raise(SIGSEGV); }), crashed, ::testing::Not(::testing::HasSubstr("last word said")));
    EXPECT_EXIT(endWith([] {
                    volatile int* nowhere = nullptr;
                    *nowhere = 1;
                }),
                crashed, ::testing::Not(::testing::HasSubstr("last word said")));
}

// exit() destroys the static objects while other threads run on: the signal thread still looks at
// each thread's waiting signals (and remembers the one it acted on for a thread that never takes
// it), and an end asked then still says the last word. None of what they use is gone.
TEST(EndSignalsDeathTest, WhatTheEndsUseOutlivesExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [](bool quitMeanwhile) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        std::vector<int> seen;
        vyx::TerminationSignals watcher([&](int s) { seen.push_back(s); });
        if (!watcher.installed()) std::_Exit(10);
        // A signal of the set waiting on a thread that blocks every signal: acted on from the
        // signal thread, and remembered there for as long as the thread lives.
        std::atomic<pid_t> target{0};
        std::thread([&target] {
            sigset_t all;
            sigfillset(&all);
            pthread_sigmask(SIG_BLOCK, &all, nullptr);
            target = threadId();
            for (;;) ::pause();
        }).detach();
        while (target == 0) std::this_thread::yield();
        ::syscall(SYS_tgkill, ::getpid(), target.load(), SIGUSR2);
        if (!pumpUntil([&] { return !seen.empty(); }, 10 * 2 * vyx::kThreadLookMs)) std::_Exit(11);
        // A last word whose call keeps its text apart from itself (on the heap).
        const std::string word(64, 'w');
        vyx::setLastWord([word] { std::fprintf(stderr, "last word said (%zu)\n", word.size()); });
        // And a file that an end finishes.
        vyx::endledger::addFile("a recording", [word] { std::fprintf(stderr, "file finished (%zu)\n", word.size()); });
        g_lingerMs = 5 * vyx::kThreadLookMs;
        if (quitMeanwhile)
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(3 * vyx::kThreadLookMs));
                ::kill(::getpid(), SIGQUIT);
            }).detach();
        std::exit(0);
    };
    EXPECT_EXIT(child(false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(child(true), ::testing::KilledBySignal(SIGQUIT),
                ::testing::AllOf(::testing::HasSubstr("last word said (64)"), ::testing::HasSubstr("file finished (64)")));
}

// A signal that asks for the orderly end, in a program that watches its orderly ends: the release
// runs at once on the signal thread, whatever the UI thread does. A UI thread held for good (it
// answers none of the signal thread's questions) does not hold the end: once it has shown no sign
// of life for its bound, the end goes on without it as the last word ends the process (the word
// said, the files finished) and the process ends with the orderly end's status. A UI thread that
// runs ends the program itself, and the watch says nothing.
TEST(EndSignalsDeathTest, AnOrderlyEndTheUiThreadCannotFinishIsFinishedWithoutIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto child = [](bool held) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        static QElapsedTimer clock;
        clock.start();
        vyx::TerminationSignals watcher([](int) {
            std::fprintf(stderr, "ended by the UI thread\n");
            std::_Exit(7);
        });
        if (!watcher.installed()) std::_Exit(10);
        vyx::watchOrderlyEnds();
        vyx::setEndReleaseCall([] { std::fprintf(stderr, "released %s\n", clock.elapsed() < 2000 ? "at once" : "late"); });
        vyx::setLastWord([] {
            std::fprintf(stderr, "last word said %s\n",
                         clock.elapsed() >= vyx::kWindowStallMs - 100 ? "after the stall's bound" : "early");
        });
        vyx::endledger::addFile("a recording", [] { std::fprintf(stderr, "file finished\n"); });
        sendFromAnotherProgram(SIGTERM);
        if (held) std::this_thread::sleep_for(60s);
        else pumpUntil([] { return false; }, 60000);
        std::_Exit(11);
    };
    using ::testing::AllOf;
    using ::testing::HasSubstr;
    using ::testing::Not;
    EXPECT_EXIT(child(true), ::testing::ExitedWithCode(0),
                AllOf(HasSubstr("released at once"), HasSubstr("last word said after the stall's bound"),
                      HasSubstr("file finished"), HasSubstr("the end goes on without it"),
                      Not(HasSubstr("ended by the UI thread"))));
    EXPECT_EXIT(child(false), ::testing::ExitedWithCode(7),
                AllOf(HasSubstr("released at once"), HasSubstr("ended by the UI thread"),
                      Not(HasSubstr("last word said")), Not(HasSubstr("without it"))));
}
