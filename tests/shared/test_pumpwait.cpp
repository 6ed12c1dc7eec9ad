// PumpWait: the interface stays live while it waits; it ends early on the abort flag or when the
// program is closing.
#include "shared/PumpWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class PumpWaitTest : public ::testing::Test {
protected:
    void TearDown() override {
        vyx::setProgramClosing(false);
        g_pumpWaitAbort = 0;
    }
};

// Swallows the quit request after PumpWait's watcher has seen it, so the test program goes on.
// This test comes first: the watcher must be installed after the swallower to be asked before it.
class QuitSwallower : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Quit; }
};

TEST_F(PumpWaitTest, AQuitRequestDuringAWaitEndsIt) {
    QuitSwallower swallow;
    qApp->installEventFilter(&swallow);  // installed first, asked last
    vyx::watchProgramClosing();
    QObject ctx;
    QTimer::singleShot(20, &ctx, [] { QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit)); });
    QElapsedTimer clock;
    clock.start();
    PumpWait(5000);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(g_pumpWaitAbort.load(), 1) << "the waits further out end too";
    qApp->removeEventFilter(&swallow);
}

TEST_F(PumpWaitTest, WaitsItsTimeWhileAButtonStillWorks) {
    QPushButton button("Stop");
    button.show();
    QElapsedTimer clock;
    clock.start();
    qint64 clickedAt = -1;
    QObject::connect(&button, &QPushButton::clicked, [&] { clickedAt = clock.elapsed(); });
    QTimer::singleShot(30, &button, [&] { QTest::mouseClick(&button, Qt::LeftButton); });
    PumpWait(200);
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 200);
    EXPECT_LT(elapsed, 1500);
    ASSERT_GE(clickedAt, 0) << "the click was handled during the wait";
    EXPECT_LT(clickedAt, 200);
}

TEST_F(PumpWaitTest, ZeroHandlesWhatIsQueuedAndReturns) {
    int ran = 0;
    QObject target;
    QMetaObject::invokeMethod(&target, [&] { ++ran; }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&target, [&] { ++ran; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    PumpWait(0);
    EXPECT_EQ(ran, 2);
    EXPECT_LT(clock.elapsed(), 200);
}

TEST_F(PumpWaitTest, AHandlerThatSetsTheFlagEndsTheWaitAndTheFlagIsClearedByTheNext) {
    QObject ctx;
    QTimer::singleShot(20, &ctx, [] { g_pumpWaitAbort = 1; });  // as the shutdown does
    QElapsedTimer clock;
    clock.start();
    PumpWait(5000);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(g_pumpWaitAbort.load(), 1);
    clock.restart();
    PumpWait(50);  // a new wait starts by clearing the flag
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_EQ(g_pumpWaitAbort.load(), 0);
}

TEST_F(PumpWaitTest, ANestedWaitEndedByTheFlagEndsTheOuterOneToo) {
    QObject ctx;
    bool innerRan = false;
    QTimer::singleShot(10, &ctx, [&] {
        QTimer::singleShot(20, &ctx, [] { g_pumpWaitAbort = 1; });
        PumpWait(3000);
        innerRan = true;
    });
    QElapsedTimer clock;
    clock.start();
    PumpWait(5000);
    EXPECT_TRUE(innerRan);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST_F(PumpWaitTest, ACloseRequestEndsTheRunningWaitsOnceAndLaterWaitsRunTheirTime) {
    QObject ctx;
    bool innerEnded = false;
    QTimer::singleShot(10, &ctx, [&] {
        QTimer::singleShot(20, &ctx, [] { vyx::setProgramClosing(true); });
        PumpWait(3000);
        innerEnded = true;
    });
    QElapsedTimer clock;
    clock.start();
    PumpWait(5000);
    EXPECT_TRUE(innerEnded);
    EXPECT_LT(clock.elapsed(), 1000) << "the wait further out ends with the inner one";
    EXPECT_EQ(g_pumpWaitAbort.load(), 1);
    EXPECT_FALSE(vyx::programClosing()) << "the request was taken";
    // A close that was not carried out (a window that refused it) leaves no trace on what follows.
    clock.restart();
    PumpWait(200);
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_LT(clock.elapsed(), 1500);
}

}  // namespace
