// The program goes on after a stop (SIGCONT: the shell's fg after Ctrl+Z, or any continue) while
// the window's thread waits: here the resynchronisation that a click on the PTT window's button
// runs, reading the whole radio on a radio that answers 100 ms late. The continue's work (the
// radio read again) runs once that wait is over, never nested inside it, and the radio is read
// soon after. This process takes its signals as the program does: on a signal thread of its own,
// started before anything else (main() below), so a real SIGCONT reaches the window as it does
// the program's.
#include "mainwindow/TxRx.h"
#include "platform/EndSignals.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/support/PumpUntil.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

// A read of the radio's frequency or mode among the frames from `from` on.
bool readSince(const QStringList& frames, qsizetype from) {
    for (qsizetype i = std::max<qsizetype>(from, 0); i < frames.size(); ++i)
        if (frames.at(i) == QStringLiteral("03 FD") || frames.at(i) == QStringLiteral("04 FD")) return true;
    return false;
}

}  // namespace

TEST(ContinueAfterStop, RunsAfterTheWaitUnderWayNeverInsideItAndReadsTheRadio) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(w.dlg->commandThread.IsRunning());
    w.sim.setTurnaroundMs(100);
    auto* ptt = g_pTxRx->DlgItem<QAbstractButton>(CTxRx::kPttId);
    ASSERT_NE(ptt, nullptr);
    // Keyed, then released: the continue comes during each click's wait.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        w.steps.clear();
        // The continue comes while the click's resynchronisation waits for the radio.
        std::thread continuer([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(::getpid(), SIGCONT);
        });
        QElapsedTimer clicked;
        clicked.start();
        ptt->click();  // keys (or releases) and reads the radio again before it returns
        const qint64 clickMs = clicked.elapsed();
        const qsizetype returnedAt = w.steps.size();
        const qsizetype heardAtReturn = w.frames().size();
        continuer.join();
        ASSERT_GT(clickMs, 200) << "the click's wait was over before the continue came";
        ASSERT_TRUE(pumpUntil([&] { return w.steps.contains(QStringLiteral("continue after stop")); }, 10000))
            << w.steps.join(QStringLiteral(", ")).toStdString();
        EXPECT_GE(w.steps.indexOf(QStringLiteral("continue after stop")), returnedAt)
            << "the continue's work ran inside the click's wait: " << w.steps.join(QStringLiteral(", ")).toStdString();
        // It reads the radio, soon after the click's wait was over.
        EXPECT_TRUE(pumpUntil([&] { return readSince(w.frames(), heardAtReturn); }, 5000))
            << w.frames().mid(heardAtReturn).join(QStringLiteral(" / ")).toStdString();
        pumpUntil([&] { return w.dlg->engineIdle(); }, 20000);
    }
}

int main(int argc, char** argv) {
    // As the program's main() does: the signals are taken by a thread of their own before any
    // other thread starts.
    vyx::takeEndSignals();
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
