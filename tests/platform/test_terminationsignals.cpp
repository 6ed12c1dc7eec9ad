#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

std::atomic<int> g_sentinelHits{0};
extern "C" void sentinelHandler(int) { ++g_sentinelHits; }

}  // namespace

class TerminationSignalsTest : public ::testing::TestWithParam<int> {};

// The callback runs from the event loop on this thread, never inside the signal handler.
TEST_P(TerminationSignalsTest, SignalReachesTheEventLoopNotTheHandler) {
    std::vector<int> seen;
    QThread* ranOn = nullptr;
    vyx::TerminationSignals watcher([&](int s) {
        seen.push_back(s);
        ranOn = QThread::currentThread();
    });
    ASSERT_TRUE(watcher.installed());
    ASSERT_EQ(::raise(GetParam()), 0);
    EXPECT_TRUE(seen.empty()) << "called inside the signal handler";
    ASSERT_TRUE(pumpUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<int>{GetParam()});
    EXPECT_EQ(ranOn, QThread::currentThread());
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, TerminationSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// A signal that comes while the callback still runs (a shutdown that handles events) is
// reported in turn, and the first callback is not cut short by it.
TEST(TerminationSignals, SecondSignalDuringTheCallbackComesAfterIt) {
    std::vector<QString> events;
    vyx::TerminationSignals watcher([&](int s) {
        events.push_back(QStringLiteral("begin %1").arg(s));
        if (s == SIGTERM) {
            ::raise(SIGINT);
            pumpUntil([&] { return events.size() >= 3; }, 300);
        }
        events.push_back(QStringLiteral("end %1").arg(s));
    });
    ::raise(SIGTERM);
    ASSERT_TRUE(pumpUntil([&] { return events.size() >= 4; }));
    const std::vector<QString> expected{"begin 15", "begin 2", "end 2", "end 15"};
    EXPECT_EQ(events, expected);
}

// Once the object is gone, the signals have the handlers they had before.
TEST(TerminationSignals, DestructorRestoresThePreviousHandlers) {
    struct sigaction sentinel {};
    sentinel.sa_handler = sentinelHandler;
    sigemptyset(&sentinel.sa_mask);
    struct sigaction saved[3];
    const int sigs[3] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(::sigaction(sigs[i], &sentinel, &saved[i]), 0);
    {
        int calls = 0;
        vyx::TerminationSignals watcher([&](int) { ++calls; });
        ::raise(SIGHUP);
        EXPECT_TRUE(pumpUntil([&] { return calls == 1; }));
        EXPECT_EQ(g_sentinelHits.load(), 0);
    }
    g_sentinelHits = 0;
    for (int s : sigs) ::raise(s);
    EXPECT_EQ(g_sentinelHits.load(), 3);
    for (int i = 0; i < 3; ++i) ::sigaction(sigs[i], &saved[i], nullptr);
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
                ::kill(::getpid(), SIGTERM);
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
