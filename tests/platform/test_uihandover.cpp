#include "platform/UiHandover.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using vyx::UiHandover;

namespace {
void pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
}  // namespace

TEST(UiHandover, SendRunsOnUiThreadAndBlocksUntilHandled) {
    QObject target;
    UiHandover h(&target);
    std::atomic<bool> returned{false};
    QThread* ranOn = nullptr;
    int value = 0;
    std::thread worker([&] {
        const bool ok = h.send([&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        EXPECT_TRUE(ok);
        EXPECT_EQ(value, 42);  // handled before send() returned
        returned = true;
    });
    pumpUntil([&] { return returned.load(); });
    worker.join();
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(UiHandover, StopReleasesASenderWhileTheUiThreadIsBusyAndSkipsTheCall) {
    QObject target;
    UiHandover h(&target);
    std::atomic<bool> returned{false};
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        EXPECT_FALSE(h.send([&] { ran = true; }));
        returned = true;
    });
    // The UI thread does not pump: it is "waiting for the worker". Stopping must not deadlock.
    QThread::msleep(50);
    h.stop();
    worker.join();
    EXPECT_TRUE(returned);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran) << "an abandoned call must never run";
    EXPECT_FALSE(h.send([] {})) << "refused after stop";
}

TEST(UiHandover, SendTimeoutGivesUpAndSendOnOwnThreadRunsAtOnce) {
    QObject target;
    UiHandover h(&target);
    bool ran = false;
    EXPECT_TRUE(h.send([&] { ran = true; }));
    EXPECT_TRUE(ran);
    std::atomic<bool> lateRan{false};
    std::thread worker([&] { EXPECT_FALSE(h.sendTimeout([&] { lateRan = true; }, 30)); });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(lateRan);
}

TEST(UiHandover, AnAbandonedCallOutlivesTheHandoverSafely) {
    // The hand-over of a driver host can go before the UI thread reaches a call it gave up on.
    QObject target;
    auto* h = new UiHandover(&target);
    std::atomic<bool> ran{false};
    std::thread worker([&] { EXPECT_FALSE(h->sendTimeout([&] { ran = true; }, 20)); });
    worker.join();
    delete h;
    QCoreApplication::processEvents();  // the queued call comes up now and must touch nothing freed
    EXPECT_FALSE(ran);
}

// A sender that must not wait for a held UI thread without a bound: it goes on once its own
// condition holds (looked at when nudged) or once the bound has passed, and the call left behind
// runs in its turn, in order with those sent after it; one left before a stop never runs, also
// once the hand-over runs again.
TEST(UiHandover, ASenderGoesOnWithoutAHeldUiThreadAndTheCallRunsInItsTurn) {
    struct Case {
        const char* name;
        bool nudge;        // the sender's condition comes true meanwhile and it is nudged
        bool stopBefore;   // the hand-over stops (and runs again) before the UI thread gets to the call
        int boundMs;
        qint64 leftBelowMs;  // the sender went on before this
    };
    const Case cases[] = {
        {"nudged", true, false, 60000, 5000},
        {"the bound passed", false, false, 100, 5000},
        {"stopped before its turn", true, true, 60000, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject target;
        UiHandover h(&target);
        std::vector<int> ran;  // UI thread only
        std::atomic<bool> goOn{false};
        std::atomic<int> handed{-1};
        std::atomic<qint64> tookMs{-1};
        std::thread worker([&] {
            QElapsedTimer t;
            t.start();
            handed = int(h.sendOrLeave([&ran] { ran.push_back(1); }, c.boundMs, [&] { return goOn.load(); }));
            tookMs = t.elapsed();
        });
        // The UI thread is held (it handles nothing) while the sender waits.
        QThread::msleep(50);
        if (c.nudge) {
            goOn = true;
            h.nudge();
        }
        worker.join();
        EXPECT_EQ(handed.load(), int(UiHandover::Handed::Left));
        EXPECT_LT(tookMs.load(), c.leftBelowMs);
        EXPECT_TRUE(ran.empty());
        if (c.stopBefore) {
            h.stop();
            h.restart();
        }
        // A call sent after it runs after it.
        std::thread later([&] { h.sendOrLeave([&ran] { ran.push_back(2); }, 60000, [] { return false; }); });
        pumpUntil([&] { return !ran.empty() && ran.back() == 2; });
        later.join();
        EXPECT_EQ(ran, c.stopBefore ? std::vector<int>{2} : std::vector<int>({1, 2}));
    }
}
