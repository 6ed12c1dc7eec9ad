#include "platform/UiHandover.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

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
