// PumpWait: the interface stays live while it waits; it ends early on the abort flag or when the
// program is closing.
#include "shared/PumpWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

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

namespace {

// What happened to the requests of a test, in order: "ran 1", "refused 2".
class Requests {
public:
    vyx::OutsideRequests::Admission ask(int n, const void* source = nullptr,
                                        vyx::OutsideRequests::Keying keying = vyx::OutsideRequests::Keying::None) {
        const auto a = vyx::OutsideRequests::admit(
            source, [this, n] { log << QStringLiteral("ran %1").arg(n); },
            [this, n] { log << QStringLiteral("refused %1").arg(n); }, keying);
        if (a == vyx::OutsideRequests::Admission::Now) log << QStringLiteral("ran %1").arg(n);
        if (a == vyx::OutsideRequests::Admission::Refused) log << QStringLiteral("refused %1").arg(n);
        return a;
    }
    QStringList log;
};

using Admission = vyx::OutsideRequests::Admission;

class OutsideRequestsTest : public PumpWaitTest {
protected:
    void SetUp() override { vyx::OutsideRequests::open(); }
    void TearDown() override {
        // Nothing of one test is left for the next.
        vyx::OutsideRequests::close();
        vyx::OutsideRequests::open();
        QCoreApplication::processEvents();
        PumpWaitTest::TearDown();
    }
};

}  // namespace

// Requests of both services that come while a wait runs (here nested in another) are served
// once the outermost one has ended, in the order they came, never inside; one that comes after
// the wait but before those held were served waits its turn.
TEST_F(OutsideRequestsTest, HeldDuringTheWaitsAndServedInOrderAfterTheOutermost) {
    Requests r;
    const int remote = 0, rigService = 0;
    QObject ctx;
    QStringList insideTheWaits;
    QTimer::singleShot(10, &ctx, [&] {
        EXPECT_EQ(r.ask(1, &remote), Admission::Held);
        QTimer::singleShot(30, &ctx, [&] { EXPECT_EQ(r.ask(3, &remote), Admission::Held); });
        PumpWait(100);  // a wait inside the wait
        EXPECT_EQ(r.ask(4, &rigService), Admission::Held) << "the outer wait still runs";
    });
    QTimer::singleShot(20, &ctx, [&] { EXPECT_EQ(r.ask(2, &rigService), Admission::Held); });
    PumpWait(300);
    insideTheWaits = r.log;
    EXPECT_EQ(r.ask(5, &remote), Admission::Held) << "behind those still held";
    EXPECT_TRUE(insideTheWaits.isEmpty()) << insideTheWaits.join(", ").toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.log, (QStringList{"ran 1", "ran 2", "ran 3", "ran 4", "ran 5"}));
    EXPECT_EQ(r.ask(6), Admission::Now);
}

// A hold an operation takes for its whole length (its frames one after the other) keeps
// requests out between its waits too; they are served once it ends.
TEST_F(OutsideRequestsTest, AnOperationsHoldSpansItsWaits) {
    Requests r;
    {
        const vyx::HoldScope operation;
        PumpWait(10);
        EXPECT_EQ(r.ask(1), Admission::Held);
        PumpWait(10);
        QCoreApplication::processEvents();
        EXPECT_TRUE(r.log.isEmpty()) << "served between the operation's waits";
    }
    EXPECT_EQ(vyx::OutsideRequests::holdCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(r.log, QStringList{"ran 1"});
}

// The ways a request is refused and never run: while a long wait runs (and what was held when
// it began), beyond the bound of held requests, once held longer than a caller may wait, when
// its service stops, and from the start of the program's end on.
TEST_F(OutsideRequestsTest, RefusedWhenLongFullExpiredWithdrawnOrClosed) {
    {
        Requests r;
        auto wait = std::make_unique<vyx::HoldScope>();
        EXPECT_EQ(r.ask(1), Admission::Held);
        {
            const vyx::HoldScope tune(vyx::HoldScope::Length::Long);
            EXPECT_EQ(r.log, QStringList{"refused 1"}) << "held when the long wait began";
            EXPECT_EQ(r.ask(2), Admission::Refused);
        }
        EXPECT_EQ(r.ask(3), Admission::Held) << "after the long wait";
        wait.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(r.log, (QStringList{"refused 1", "refused 2", "ran 3"}));
    }
    {
        Requests r;
        auto wait = std::make_unique<vyx::HoldScope>();
        for (int n = 1; n <= vyx::OutsideRequests::kMaxHeld; ++n) ASSERT_EQ(r.ask(n), Admission::Held) << n;
        EXPECT_EQ(r.ask(0), Admission::Refused);
        EXPECT_EQ(r.log, QStringList{"refused 0"});
        wait.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(r.log.size(), vyx::OutsideRequests::kMaxHeld + 1);
        EXPECT_EQ(r.log.last(), QStringLiteral("ran %1").arg(vyx::OutsideRequests::kMaxHeld));
    }
    {
        // Answered as refused when it expires, while the wait still runs; the younger one is
        // served after the wait.
        Requests r;
        QObject ctx;
        QElapsedTimer clock;
        clock.start();
        qint64 askedAt = -1, refusedAt = -1;
        EXPECT_EQ(r.ask(1), Admission::Now);
        QTimer::singleShot(0, &ctx, [&] {
            askedAt = clock.elapsed();
            r.ask(2);
        });
        // Asked late in the wait: it has not expired when the wait ends, however late a busy
        // machine runs the timers.
        QTimer::singleShot(vyx::OutsideRequests::kExpiryMs - 500, &ctx, [&] { r.ask(3); });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &ctx, [&] {
            if (refusedAt < 0 && r.log.contains("refused 2")) refusedAt = clock.elapsed();
        });
        watch.start(10);
        PumpWait(vyx::OutsideRequests::kExpiryMs + 1500);
        watch.stop();
        ASSERT_GE(refusedAt, 0) << "not refused while the wait ran";
        EXPECT_GE(refusedAt - askedAt, vyx::OutsideRequests::kExpiryMs) << "refused before it expired";
        QCoreApplication::processEvents();
        EXPECT_EQ(r.log, (QStringList{"ran 1", "refused 2", "ran 3"}));
    }
    {
        Requests r;
        const int one = 0, other = 0;
        auto wait = std::make_unique<vyx::HoldScope>();
        r.ask(1, &one);
        r.ask(2, &other);
        vyx::OutsideRequests::withdraw(&one);
        EXPECT_EQ(r.log, QStringList{"refused 1"});
        r.ask(3, &one);
        vyx::OutsideRequests::close();
        EXPECT_EQ(r.log, (QStringList{"refused 1", "refused 2", "refused 3"}));
        wait.reset();
        EXPECT_EQ(r.ask(4), Admission::Refused) << "the program ends";
        QCoreApplication::processEvents();
        EXPECT_EQ(r.log, (QStringList{"refused 1", "refused 2", "refused 3", "refused 4"}));
        vyx::OutsideRequests::open();
        EXPECT_EQ(r.ask(5), Admission::Now);
    }
}

// Once the held requests were served, what waited for the hold's end (the window's read-backs)
// goes on; a hold started again before they were served defers both.
TEST_F(OutsideRequestsTest, TheOwnersHookRunsAfterTheHeldRequestsOnceNothingHolds) {
    Requests r;
    const int owner = 0;
    vyx::OutsideRequests::setAfterRelease(&owner, [&] { r.log << QStringLiteral("after"); });
    {
        auto wait = std::make_unique<vyx::HoldScope>();
        r.ask(1);
    }
    {
        const vyx::HoldScope again;
        QCoreApplication::processEvents();
        EXPECT_TRUE(r.log.isEmpty()) << r.log.join(", ").toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(r.log, (QStringList{"ran 1", "after"}));
    vyx::OutsideRequests::setAfterRelease(&owner, {});
}

// A release of the transmitter is never held or refused, whatever holds it meets: it is served at
// once (the caller serves it inside the wait it comes in). The keys held before it are taken back
// and their callers hear they were refused, so that none goes out after the release; the other
// requests held keep their turn, and so do the keys that come after it. Another program's end of
// the program, which releases the transmitter first, is taken the same way.
TEST_F(OutsideRequestsTest, AReleaseIsServedAtOnceWhateverHoldsAndTakesBackTheKeysHeldBeforeIt) {
    using Keying = vyx::OutsideRequests::Keying;
    const int remote = 0, rigService = 0;
    struct Hold {
        const char* name;
        // Sets up the hold, asks the release through `release`, and ends the hold.
        std::function<void(Requests&, const std::function<void()>& release)> around;
        QStringList log;  // what became of the requests, in order
    };
    const Hold holds[] = {
        {"a wait, a key and a request held",
         [&](Requests& r, const std::function<void()>& release) {
             const vyx::HoldScope wait;
             EXPECT_EQ(r.ask(1, &remote, Keying::Key), Admission::Held);
             EXPECT_EQ(r.ask(2, &rigService), Admission::Held);
             EXPECT_EQ(r.ask(3, &rigService, Keying::Key), Admission::Held);
             release();
             EXPECT_EQ(r.ask(4, &remote, Keying::Key), Admission::Held) << "a key after the release keeps its turn";
         },
         {"refused 1", "refused 3", "ran 0", "ran 2", "ran 4"}},
        {"a long wait",
         [&](Requests& r, const std::function<void()>& release) {
             const vyx::HoldScope tune(vyx::HoldScope::Length::Long);
             EXPECT_EQ(r.ask(1, &remote, Keying::Key), Admission::Refused);
             release();
         },
         {"refused 1", "ran 0"}},
        {"as many held as are kept",
         [&](Requests& r, const std::function<void()>& release) {
             const vyx::HoldScope wait;
             for (int n = 1; n <= vyx::OutsideRequests::kMaxHeld; ++n) ASSERT_EQ(r.ask(n + 10), Admission::Held) << n;
             release();
         },
         [] {
             QStringList l{"ran 0"};
             for (int n = 1; n <= vyx::OutsideRequests::kMaxHeld; ++n) l << QStringLiteral("ran %1").arg(n + 10);
             return l;
         }()},
        {"held past a caller's patience",
         [&](Requests&, const std::function<void()>& release) {
             const vyx::HoldScope wait;
             QObject ctx;
             QTimer::singleShot(vyx::OutsideRequests::kExpiryMs + 200, &ctx, [&] { release(); });
             PumpWait(vyx::OutsideRequests::kExpiryMs + 400);
         },
         {"ran 0"}},
        {"the program ends",
         [&](Requests& r, const std::function<void()>& release) {
             vyx::OutsideRequests::close();
             EXPECT_EQ(r.ask(1, &remote, Keying::Key), Admission::Refused);
             release();
             vyx::OutsideRequests::open();
         },
         {"refused 1", "ran 0"}},
    };
    for (const Keying asked : {Keying::Release, Keying::End}) {
        for (const Hold& hold : holds) {
            SCOPED_TRACE(std::string(asked == Keying::End ? "the end, " : "a release, ") + hold.name);
            Requests r;
            bool done = false;
            hold.around(r, [&] {
                done = true;
                EXPECT_EQ(r.ask(0, &rigService, asked), Admission::Now);
            });
            EXPECT_TRUE(done);
            QCoreApplication::processEvents();
            EXPECT_EQ(r.log, hold.log) << r.log.join(", ").toStdString();
        }
    }
}
