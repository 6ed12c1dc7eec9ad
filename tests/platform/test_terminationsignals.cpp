#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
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
