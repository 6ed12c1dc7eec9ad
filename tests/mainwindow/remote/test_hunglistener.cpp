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

// Runs the window while three notifications go out every 5 ms (an S-meter reading as the
// parser sends it), until it has run `minMs` and the radio was sent `minFrames` frames and
// `minNotifications` notifications went out, or `capMs` has passed: the frames the radio got per
// second, and how late a 20 ms UI timer came. A phase long enough for its counts makes its rate
// worth comparing however slow the machine is.
struct Phase {
    int frames = 0;
    qint64 ms = 0;
    double framesPerSecond = 0;
    qint64 worstLateMs = 0;
    int ticks = 0;
    int lateTicks = 0;  // more than 100 ms late
    int notifications = 0;
    double lateShare() const { return ticks > 0 ? double(lateTicks) / ticks : 1.0; }
};

struct Until {
    int minMs;
    int minFrames;
    int minNotifications;
    int capMs;
};

Phase run(RemoteWindow& w, const Until& until) {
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
    QTimer notify;
    QObject::connect(&notify, &QTimer::timeout, [&] {
        for (int i = 0; i < 3; ++i) w.dlg->SendNotification(20, p.notifications++ % 255);
    });
    const int before = int(w.sim.framesForRig().size());
    auto frames = [&] { return int(w.sim.framesForRig().size()) - before; };
    clock.start();
    ui.start(20);
    notify.start(5);
    pumpUntil(
        [&] {
            return clock.elapsed() >= until.capMs || (clock.elapsed() >= until.minMs && frames() >= until.minFrames &&
                                                      p.notifications >= until.minNotifications);
        },
        until.capMs + 1000);
    notify.stop();
    ui.stop();
    p.frames = frames();
    p.ms = clock.elapsed();
    p.framesPerSecond = p.frames * 1000.0 / double(p.ms);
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

    // Each phase polls at least this many frames, so that its rate is worth comparing: two
    // sanitized programs per core on a busy machine poll a frame a second or less while the
    // notifications go out.
    constexpr int kFrames = 20;
    constexpr int kCapMs = 150000;
    const Phase before = run(w, {12000, kFrames, 0, kCapMs});
    ASSERT_GE(before.frames, kFrames) << "the radio is not polled";

    QProcess client;
    client.start(QString::fromLocal8Bit(VYX_BUS_LISTENER), {});
    ASSERT_TRUE(client.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil([&] { return client.canReadLine(); }, 20000)) << client.readAllStandardError().toStdString();
    ASSERT_TRUE(client.readLine().startsWith("registered"));
    ASSERT_EQ(w.dlg->remoteControl()->listenerCount(), 1);
    ::kill(pid_t(client.processId()), SIGSTOP);

    // Thousands of notifications to the stopped client: more than the bus takes in at once for it.
    const Phase hung = run(w, {30000, kFrames, 10000, kCapMs});
    ::kill(pid_t(client.processId()), SIGCONT);
    // Once more without the hang: the machine's own drift over the run is averaged out.
    const Phase after = run(w, {12000, kFrames, 0, kCapMs});
    client.kill();
    client.waitForFinished(5000);

    const double normal = (before.framesPerSecond + after.framesPerSecond) / 2;
    const double normalLateShare = (before.lateShare() + after.lateShare()) / 2;
    const qint64 normalWorstLateMs = std::max(before.worstLateMs, after.worstLateMs);
    auto print = [](const char* name, const Phase& p) {
        std::printf("%-20s %5d frames in %6lld ms: %6.2f frames/s; %6d notifications; UI timer late at most %5lld ms, "
                    "%d of %d ticks over 100 ms\n",
                    name, p.frames, static_cast<long long>(p.ms), p.framesPerSecond, p.notifications,
                    static_cast<long long>(p.worstLateMs), p.lateTicks, p.ticks);
    };
    print("before", before);
    print("the listener hung", hung);
    print("after", after);
    ASSERT_GE(after.frames, kFrames) << "the radio is no longer polled";
    EXPECT_GE(hung.notifications, 10000) << "the notifications to the hung listener held the window";
    // A listener that holds the program holds the polling for as long as it hangs (seconds, at
    // each notification), bringing the rate near nothing; a busy machine moves it by tens of
    // per cent either way whatever the listeners do.
    EXPECT_GE(hung.frames, kFrames) << "the polling stalled";
    EXPECT_GE(hung.framesPerSecond, normal * 0.7) << "poll frames per second";
    // The UI timer keeps its time as it does without the hang: a stall caused by the stopped
    // client would last as long as the hang (seconds) and strike every tick; a busy machine makes
    // some ticks late whatever the listeners do, as many with the hang as before and after it.
    EXPECT_LE(hung.worstLateMs, std::max<qint64>(1000, 2 * normalWorstLateMs)) << "UI timer";
    EXPECT_LE(hung.lateShare(), std::max(0.01, 2 * normalLateShare))
        << hung.lateTicks << " of " << hung.ticks << " ticks more than 100 ms late";
    // The program still answers.
    EXPECT_EQ(w.dlg->OnRemoteControl(13, 0), 1);
}
