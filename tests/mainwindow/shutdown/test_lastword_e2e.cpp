// The built program keyed by the PTT window's button (a real click on a private desktop), then
// ended in a way that skips its shutdown, or cuts it short: its X server killed (a crash of the
// display, after which the toolkit calls exit()), SIGQUIT, a fatal error of the toolkit, a plain
// exit(), and the display lost while the shutdown that SIGTERM asks for runs. Whatever the way,
// the last 1C 00 frame the radio heard is 1C 00 00, it came soon after the end began, and nothing
// keyed the radio after it; through a rig driver its own PTT is left off as well. The process
// still ends as that end asks: the status of exit(), SIGQUIT's and SIGABRT's deaths.
#include "ReleaseCheck.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using vyxtest::Journey;
using vyxtest::kAnyPtt;
using vyxtest::kKey;
using vyxtest::kUnkey;

namespace {

struct End {
    const char* name;
    bool radioOnPty;  // else the shipped dummy driver, whose own PTT is logged too
    std::function<bool(Journey&)> end;
    int exitCode;  // -1: dies of `signal`; -2: 0 or 1 (whichever end came first)
    int signal;
};

const End kEnds[] = {
    {"the display lost", true, [](Journey& j) { return j.killDisplay(); }, 1, 0},
    {"SIGQUIT", true, [](Journey& j) { return j.sendSignal(SIGQUIT); }, -1, SIGQUIT},
    {"a fatal error of the toolkit", true, [](Journey& j) { j.tell(QStringLiteral("fatal")); return true; }, -1, SIGABRT},
    {"exit()", true, [](Journey& j) { j.tell(QStringLiteral("exit 3")); return true; }, 3, 0},
    // The orderly shutdown asked for, and the display lost while it runs.
    {"SIGTERM, then the display lost", true, [](Journey& j) { return j.sendSignal(SIGTERM) && j.killDisplay(); }, -2, 0},
    {"the display lost, through the dummy driver", false, [](Journey& j) { return j.killDisplay(); }, 1, 0},
};

// The bound from the end's beginning to the unkey on the line (vyxtest::releaseBoundMs): the
// unkey goes ahead of anything queued at once; the rest is room for a busy machine.

}  // namespace

TEST(LastWord, EveryEndUnkeysTheRadio) {
    for (const End& e : kEnds) {
        SCOPED_TRACE(e.name);
        Journey j;
        Journey::Options options;
        options.radio = e.radioOnPty;
        if (!e.radioOnPty) options.moreSettings = "[VyxDummy]\nFrameLog=frames.log\n";
        QString error;
        bool skip = false;
        if (!j.start(options, &error, &skip)) {
            if (skip) GTEST_SKIP() << error.toStdString();
            FAIL() << error.toStdString();
        }

        // Keyed by the PTT window's button, as the user does.
        const int before = j.frameCount();
        j.clickOn(QStringLiteral("CTxRx/1038"));
        ASSERT_TRUE(j.waitFrame(kKey, before)) << "not keyed\n" << j.diagnostics().toStdString();
        if (!e.radioOnPty) {
            ASSERT_TRUE(j.waitFrame(QRegularExpression(QStringLiteral("^PTT 1$")), before))
                << "the driver's PTT is not on\n" << j.diagnostics().toStdString();
        }
        const int keyedAt = int(j.frames().lastIndexOf(kKey));

        const qint64 takeUp = vyxtest::takeUpMs(j);
        const qint64 boundMs = vyxtest::releaseBoundMs(takeUp);
        QElapsedTimer ending;
        ending.start();
        ASSERT_TRUE(e.end(j)) << "could not end the program that way";
        const qint64 unkeyMs = vyxtest::waitRelease(j, keyedAt, ending, int(boundMs * 3));
        int status = -2;
        ASSERT_TRUE(j.waitExit(20000, &status)) << "the program did not end\n" << j.diagnostics().toStdString();
        // What was still on its way to the radio arrives.
        QThread::msleep(500);

        const QStringList heard = j.frames();
        const QString tail = heard.mid(keyedAt).join(QLatin1Char('\n'));
        vyxtest::expectLastPttReleases(heard, keyedAt, j.diagnostics());
        EXPECT_GE(unkeyMs, 0) << "no unkey heard";
        EXPECT_LE(unkeyMs, boundMs) << "the unkey came late; a line of the test was taken up in " << takeUp << " ms";
        if (!e.radioOnPty) {
            const int lastDriverPtt = int(heard.lastIndexOf(QRegularExpression(QStringLiteral("^PTT [01]$"))));
            ASSERT_GE(lastDriverPtt, 0);
            EXPECT_EQ(heard.at(lastDriverPtt), QStringLiteral("PTT 0")) << "the driver's PTT is left on\n" << tail.toStdString();
        }
        // The process ends as that end asks, not differently because of the unkey.
        if (e.exitCode == -2)
            EXPECT_TRUE(status == 0 || status == 1) << status << "\n" << j.errors().toStdString();
        else
            EXPECT_EQ(status, e.exitCode) << j.errors().toStdString();
        EXPECT_EQ(j.exitSignal(), e.signal) << j.errors().toStdString();
        std::printf("[ %s ] unkey on the line %lld ms after the end began\n", e.name, static_cast<long long>(unkeyMs));
    }
}

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
