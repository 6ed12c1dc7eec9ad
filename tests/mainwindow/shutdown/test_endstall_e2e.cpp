// The built program on a private desktop, keyed by a click on the PTT window's button, then asked
// to end by a signal while its window's thread cannot run: the X server stopped (as a display that
// hangs, or an X link over a network that stalls: the window's thread waits in the X connection),
// or the window's thread held for good (as by a call that never returns). The transmitter is
// released at once all the same, without that thread, and the end that thread cannot finish is
// finished without it: the process is gone soon after, status 0, while the X server is still
// stopped. And the same end without any stall, for comparison.
#include "ReleaseCheck.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

using vyxtest::Journey;
using vyxtest::kKey;

namespace {

// From the signal to the end of the process, the window's thread held: the watch gives it 6 s
// without a sign of life, then the last word ends the process (the radio answers at once).
constexpr int kGoneBoundMs = 15000;

struct Row {
    const char* name;
    int signal;
    // What holds the window's thread before the signal (nothing for the control).
    std::function<bool(Journey&)> hold;
    bool held;
};

}  // namespace

TEST(EndWithTheWindowHeld, TheReleaseGoesAtOnceAndTheEndFinishesWithoutTheWindow) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    const Row rows[] = {
        {"display stopped, SIGTERM", SIGTERM,
         [](Journey& j) {
             if (!j.pauseDisplay(true)) return false;
             // The window's thread meets the stopped server as it paints the polling's values.
             QThread::msleep(2000);
             return true;
         },
         true},
        {"window's thread held, SIGINT", SIGINT,
         [](Journey& j) {
             j.tell(QStringLiteral("hang"));
             QThread::msleep(500);
             return true;
         },
         true},
        {"nothing held, SIGTERM", SIGTERM, [](Journey&) { return true; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Journey j;
        QString error;
        bool skip = false;
        ASSERT_TRUE(j.start({}, &error, &skip)) << error.toStdString();

        const int before = j.frameCount();
        j.clickOn(QStringLiteral("CTxRx/1038"));
        ASSERT_TRUE(j.waitFrame(kKey, before)) << "not keyed\n" << j.diagnostics().toStdString();
        const int keyedAt = int(j.frames().lastIndexOf(kKey));
        const qint64 takeUp = vyxtest::takeUpMs(j);
        ASSERT_TRUE(row.hold(j)) << "could not hold the window's thread";

        QElapsedTimer ending;
        ending.start();
        ASSERT_TRUE(j.sendSignal(row.signal));
        const qint64 boundMs = vyxtest::releaseBoundMs(takeUp);
        const qint64 releaseMs = vyxtest::waitRelease(j, keyedAt, ending, int(boundMs * 3));
        int status = -2;
        const bool ended = j.waitExit(kGoneBoundMs * 2, &status);
        const qint64 goneMs = ending.elapsed();
        // The display answers again for what follows (a failure's report reads the screen).
        j.pauseDisplay(false);
        QThread::msleep(300);  // what was on its way to the radio arrives

        EXPECT_GE(releaseMs, 0) << "no release\n" << j.diagnostics().toStdString();
        EXPECT_LE(releaseMs, boundMs) << "the release came late; the program took up a line in " << takeUp << " ms";
        vyxtest::expectLastPttReleases(j.frames(), keyedAt);
        ASSERT_TRUE(ended) << "the program still runs " << goneMs << " ms after the signal\n"
                           << j.diagnostics().toStdString();
        EXPECT_LE(goneMs, kGoneBoundMs) << j.errors().toStdString();
        EXPECT_EQ(status, 0) << j.errors().toStdString();
        EXPECT_EQ(j.exitSignal(), 0);
        EXPECT_EQ(j.errors().contains(QStringLiteral("the end goes on without it")), row.held)
            << j.errors().toStdString();
        std::printf("[ %s ] release on the line after %lld ms, the program gone after %lld ms\n", row.name,
                    static_cast<long long>(releaseMs), static_cast<long long>(goneMs));
    }
}

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
