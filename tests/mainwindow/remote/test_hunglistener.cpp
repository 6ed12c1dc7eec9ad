// A listener that stops reading its messages holds up nothing: while thousands of notifications
// go to a client process that is stopped, the radio is polled at the same rate as before and the
// UI thread's timers stay on time.
#include "integration/RemoteControl.h"
#include "tests/mainwindow/remote/RemoteWindow.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

// Runs the window for `ms` while `tick` sends notifications: the frames the radio got per
// second, and the worst lateness of a 20 ms UI timer.
struct Phase {
    double framesPerSecond = 0;
    qint64 worstLateMs = 0;
    int ticks = 0;
    int lateTicks = 0;  // more than 100 ms late
    int notifications = 0;
};

Phase run(RemoteWindow& w, int ms) {
    Phase p;
    QElapsedTimer clock;
    QTimer ui;
    ui.setTimerType(Qt::PreciseTimer);
    qint64 last = -1;
    QObject::connect(&ui, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0) {
            const qint64 late = now - last - 20;
            p.worstLateMs = std::max(p.worstLateMs, late);
            ++p.ticks;
            if (late > 100) ++p.lateTicks;
        }
        last = now;
    });
    // The notifications: three every 5 ms, an S-meter reading as the parser sends it.
    QTimer notify;
    QObject::connect(&notify, &QTimer::timeout, [&] {
        for (int i = 0; i < 3; ++i) w.dlg->SendNotification(20, p.notifications++ % 255);
    });
    const int before = int(w.sim.framesForRig().size());
    clock.start();
    ui.start(20);
    notify.start(5);
    pumpUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
    notify.stop();
    ui.stop();
    p.framesPerSecond = (int(w.sim.framesForRig().size()) - before) * 1000.0 / clock.elapsed();
    return p;
}

}  // namespace

TEST(HungListener, StallsNeitherThePollingNorTheWindow) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    w.link->settings_.idlePeriodMs = 20;  // a busy poll, so its rate is measured finely
    ASSERT_TRUE(w.dlg->StartWindow());
    ASSERT_TRUE(w.dlg->remoteControl() && w.dlg->remoteControl()->started);
    w.dlg->EnablePolling(true);

    const Phase before = run(w, 12000);
    // Polled at all (two sanitized programs per core on a busy machine poll a few frames a second).
    ASSERT_GT(before.framesPerSecond, 0.5) << "the radio is polled";

    QProcess client;
    client.start(QString::fromLocal8Bit(VYX_BUS_LISTENER), {});
    ASSERT_TRUE(client.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil([&] { return client.canReadLine(); }, 20000)) << client.readAllStandardError().toStdString();
    ASSERT_TRUE(client.readLine().startsWith("registered"));
    ASSERT_EQ(w.dlg->remoteControl()->listenerCount(), 1);
    ::kill(pid_t(client.processId()), SIGSTOP);

    const Phase hung = run(w, 30000);
    ::kill(pid_t(client.processId()), SIGCONT);
    // Once more without the hang: the machine's own drift over the run is averaged out.
    const Phase after = run(w, 12000);
    client.kill();
    client.waitForFinished(5000);

    const double normal = (before.framesPerSecond + after.framesPerSecond) / 2;
    std::printf("poll frames/s: %.2f before, %.2f with the hung listener, %.2f after; notifications %d; UI timer "
                "late at most %lld ms, %d of %d ticks over 100 ms (before: %lld ms)\n",
                before.framesPerSecond, hung.framesPerSecond, after.framesPerSecond, hung.notifications,
                hung.worstLateMs, hung.lateTicks, hung.ticks, before.worstLateMs);
    EXPECT_GE(hung.notifications, 10000);
    // A listener that holds the program holds the polling for as long as it hangs (seconds, at
    // each notification), bringing the rate near nothing; a busy machine moves it by tens of
    // per cent either way whatever the listeners do.
    EXPECT_GE(hung.framesPerSecond, normal * 0.7) << "poll frames per second";
    // The UI timer keeps its time: a stall caused by the stopped client would last as long as
    // the hang (seconds) and strike every tick; a busy machine (sanitized tests sharing two
    // cores) makes a rare tick late whatever the listeners do.
    EXPECT_LE(hung.worstLateMs, 1000) << "UI timer";
    EXPECT_LE(hung.lateTicks, std::max(1, hung.ticks / 100))
        << hung.lateTicks << " of " << hung.ticks << " ticks more than 100 ms late";
    // The program still answers.
    EXPECT_EQ(w.dlg->OnRemoteControl(13, 0), 1);
}
