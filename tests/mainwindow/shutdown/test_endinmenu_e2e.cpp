// The built program keyed by the PTT window's button, the mode button's menu opened by a real
// click on a private desktop, then asked to end while the menu is open: by a logout's SIGTERM,
// a closed terminal's SIGHUP, Ctrl-C's SIGINT, or another program's request 12 on the session
// bus. Whatever the end, 1C 00 00 reaches the radio at once, nothing keys it afterwards, the menu
// closes and the program ends through its shutdown, soon and with status 0. The same while Tune's
// carrier runs, a long operation during which other programs' requests are refused: request 12
// is not, it is answered 0 and ends the program as a signal does.
#include "ReleaseCheck.h"
#include "ProgramServices.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

using vyxtest::Journey;
using vyxtest::kKey;

namespace {

// From the end's beginning to the release on the line (vyxtest::releaseBoundMs): it goes ahead
// of anything queued at once; the rest is room for a busy machine.
// From the end's beginning to the end of the process: the shutdown's own waits on a loaded
// machine.
constexpr int kEndBoundMs = 20000;


struct End {
    const char* name;
    std::function<bool(Journey&)> end;
};

const End kEnds[] = {
    {"SIGTERM", [](Journey& j) { return j.sendSignal(SIGTERM); }},
    {"SIGHUP", [](Journey& j) { return j.sendSignal(SIGHUP); }},
    {"SIGINT", [](Journey& j) { return j.sendSignal(SIGINT); }},
    {"request 12",
     [](Journey&) {
         const int answer = vyxtest::remoteRequest(12, 0);
         if (answer != 0) std::printf("request 12 was answered %d\n", answer);
         return answer == 0;
     }},
};

// What the radio heard and how the program ended once `e` asked for the end; `keyedAt` is the
// frame that keyed the radio, `takeUp` the program's take-up of a line of the test measured
// before (vyxtest::takeUpMs).
void endAndCheck(Journey& j, const End& e, int keyedAt, qint64 takeUp) {
    const qint64 boundMs = vyxtest::releaseBoundMs(takeUp);
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(e.end(j)) << "could not ask for the end that way";
    const qint64 unkeyMs = vyxtest::waitRelease(j, keyedAt, ending, int(boundMs * 3));
    int status = -2;
    const bool ended = j.waitExit(kEndBoundMs, &status);
    const qint64 endMs = ending.elapsed();
    EXPECT_TRUE(ended) << "the program still runs " << kEndBoundMs << " ms after the end was asked\n"
                       << j.diagnostics().toStdString();
    QThread::msleep(300);  // what was on its way to the radio arrives

    const QStringList heard = j.frames();
    const QString tail = heard.mid(keyedAt).join(QLatin1Char('\n'));
    EXPECT_GE(unkeyMs, 0) << "no release heard\n" << tail.toStdString();
    EXPECT_LE(unkeyMs, boundMs) << "the release came late; a line of the test was taken up in " << takeUp << " ms";
    vyxtest::expectLastPttReleases(heard, keyedAt);
    if (ended) {
        EXPECT_EQ(status, 0) << j.errors().toStdString();
        EXPECT_EQ(j.exitSignal(), 0);
    }
    std::printf("[ %s ] release on the line after %lld ms, the program ended after %lld ms\n", e.name,
                static_cast<long long>(unkeyMs), static_cast<long long>(endMs));
}

}  // namespace

TEST(EndInMenu, EveryEndReleasesAndEndsWhileTheModeMenuIsOpen) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    for (const End& e : kEnds) {
        SCOPED_TRACE(e.name);
        Journey j;
        QString error;
        bool skip = false;
        ASSERT_TRUE(j.start({}, &error, &skip)) << error.toStdString();

        // Keyed by the PTT window's button, as the user does.
        const int before = j.frameCount();
        j.clickOn(QStringLiteral("CTxRx/1038"));
        ASSERT_TRUE(j.waitFrame(kKey, before)) << "not keyed\n" << j.diagnostics().toStdString();
        const int keyedAt = int(j.frames().lastIndexOf(kKey));
        const qint64 takeUp = vyxtest::takeUpMs(j);
        // The mode button's menu, opened by a click, stays open.
        j.clickOn(QStringLiteral("CIC7000VYXDlg/1113"));
        ASSERT_TRUE(j.waitWindow(QStringLiteral("QMenu"))) << "no mode menu\n" << j.diagnostics().toStdString();
        endAndCheck(j, e, keyedAt, takeUp);
    }
}

// Tune pressed in the PTT window: a carrier of a minute, while which other programs' requests are
// refused. Each end, another program's request 12 among them, releases and ends the program.
TEST(EndInTune, EveryEndReleasesAndEndsDuringTunesCarrier) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    for (const End& e : kEnds) {
        SCOPED_TRACE(e.name);
        Journey j;
        QString error;
        bool skip = false;
        Journey::Options options;
        options.moreSettings = "[TxRx]\r\nTuneSec=60\r\n";
        ASSERT_TRUE(j.start(options, &error, &skip)) << error.toStdString();

        const qint64 takeUp = vyxtest::takeUpMs(j);
        const int before = j.frameCount();
        j.clickOn(QStringLiteral("CTxRx/1027"));
        ASSERT_TRUE(j.waitFrame(kKey, before, 20000)) << "Tune keyed nothing\n" << j.diagnostics().toStdString();
        endAndCheck(j, e, int(j.frames().lastIndexOf(kKey)), takeUp);
    }
}

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
