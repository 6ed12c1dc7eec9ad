#include "platform/LastWord.h"
#include "platform/TerminationSignals.h"
#include "tests/support/PumpUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using vyxtest::pumpUntil;

// A signal for the process, as another program sends it.
void sendToProcess(int signal) { ASSERT_EQ(::kill(::getpid(), signal), 0); }

std::string signalName(int signal) {
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "RTMIN_" + std::to_string(signal - SIGRTMIN);
    return sigabbrev_np(signal);
}

}  // namespace

class TerminationSignalsTest : public ::testing::TestWithParam<int> {};

// Every asynchronous signal whose default action ends the process, but SIGQUIT and SIGABRT, asks
// for the orderly end: the callback runs from the event loop on this thread, whichever thread
// sends it.
TEST_P(TerminationSignalsTest, SignalReachesTheEventLoop) {
    std::vector<int> seen;
    QThread* ranOn = nullptr;
    vyx::TerminationSignals watcher([&](int s) {
        seen.push_back(s);
        ranOn = QThread::currentThread();
    });
    ASSERT_TRUE(watcher.installed());
    std::thread([signal = GetParam()] { sendToProcess(signal); }).join();
    ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<int>{GetParam()});
    EXPECT_EQ(ranOn, QThread::currentThread());
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, TerminationSignalsTest,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                           SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX),
                         [](const auto& info) { return signalName(info.param); });

// A signal that comes while the callback still runs (a shutdown that handles events) is
// reported in turn, and the first callback is not cut short by it.
TEST(TerminationSignals, SecondSignalDuringTheCallbackComesAfterIt) {
    std::vector<QString> events;
    vyx::TerminationSignals watcher([&](int s) {
        events.push_back(QStringLiteral("begin %1").arg(s));
        if (s == SIGTERM) {
            sendToProcess(SIGINT);
            pumpUntil([&] { return events.size() >= 3; }, 300);
        }
        events.push_back(QStringLiteral("end %1").arg(s));
    });
    sendToProcess(SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return events.size() >= 4; }));
    const std::vector<QString> expected{"begin 15", "begin 2", "end 2", "end 15"};
    EXPECT_EQ(events, expected);
}

// While no event loop takes them (before the program set one up, or once it is gone) they end
// the process, after the last word, as their default action does; one that comes while another
// end is under way ends it as that end asked.
TEST(TerminationSignalsDeathTest, WithoutTheEventLoopTheyEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto endWithoutTheLoop = [](int signal, bool hadOne) {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        if (hadOne) {
            vyx::TerminationSignals watcher([](int) { std::fprintf(stderr, "event loop\n"); });
        }
        vyx::setLastWord([] {
            std::fprintf(stderr, "last word said\n");
            std::fflush(stderr);
        });
        sendToProcess(signal);
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(99);
    };
    for (const int signal : {SIGTERM, SIGUSR1, SIGXCPU}) {
        SCOPED_TRACE(signalName(signal));
        EXPECT_EXIT(endWithoutTheLoop(signal, false), ::testing::KilledBySignal(signal), "last word said");
        EXPECT_EXIT(endWithoutTheLoop(signal, true), ::testing::KilledBySignal(signal), "last word said");
    }
    // During an orderly end (the event loop gone with the main window) its status counts.
    EXPECT_EXIT(
        {
            vyx::claimOrderlyEnd(0);
            sendToProcess(SIGHUP);
            std::this_thread::sleep_for(std::chrono::seconds(10));
            std::_Exit(99);
        },
        ::testing::ExitedWithCode(0), "");
}

// The start-up's pause handles nothing for its time, unless a signal to end comes: then it ends
// at once, and the event loop still reports the signal afterwards.
TEST(TerminationSignals, PauseHandlesNothingAndEndsAtASignal) {
    struct Case {
        const char* what;
        int signalAfterMs;  // -1: none
        qint64 atLeastMs, belowMs;
    };
    const Case cases[] = {
        {"no signal", -1, 400, 5000},
        {"a signal during the pause", 100, 90, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> seen;
        vyx::TerminationSignals watcher([&](int s) { seen.push_back(s); });
        ASSERT_TRUE(watcher.installed());
        bool handled = false;
        QTimer::singleShot(0, [&] { handled = true; });
        std::thread raiser;
        if (c.signalAfterMs >= 0)
            raiser = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(c.signalAfterMs));
                sendToProcess(SIGTERM);
            });
        QElapsedTimer t;
        t.start();
        vyx::pauseUnlessEndSignalled(c.signalAfterMs >= 0 ? 3000 : 400);
        const qint64 took = t.elapsed();
        if (raiser.joinable()) raiser.join();
        EXPECT_FALSE(handled) << "an event was handled in the pause";
        EXPECT_GE(took, c.atLeastMs);
        EXPECT_LT(took, c.belowMs);
        EXPECT_TRUE(seen.empty());
        ASSERT_TRUE(pumpUntil([&] { return handled; }));
        if (c.signalAfterMs >= 0) {
            ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
            EXPECT_EQ(seen, std::vector<int>{SIGTERM});
        }
    }
}
