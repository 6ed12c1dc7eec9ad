// The main window runs its own loop the way the program runs it, and a person's clicks reach the
// floating windows meanwhile; Mini swaps in the compact window without ending the program, Full
// brings the main window back, and only Exit ends the loop, with the whole shutdown.
#include "controls/ColourScheme.h"
#include "mainwindow/MainLook.h"
#include "mainwindow/Mini.h"
#include "mainwindow/TxRx.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/support/MainLoop.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/XServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;
constexpr int kMiniId = 1112;

QString lastOf(const QStringList& frames, const QString& prefix) {
    for (auto it = frames.crbegin(); it != frames.crend(); ++it)
        if (it->startsWith(prefix)) return *it;
    return {};
}

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

// Whether the X window of `w` shows the program's own icon: the icon a plain window given the
// program's icon carries, and not the one a window with an icon of its own would show.
bool ownIcon(QWidget* w) {
    auto iconOf = [](const QIcon& given, QString* icon) {
        QWidget plain;
        plain.resize(60, 40);
        plain.setWindowIcon(given);
        plain.show();
        if (!shown(&plain) || !settled(&plain)) return false;
        return pumpUntil([&] { return !(*icon = windowProperty(&plain, QStringLiteral("_NET_WM_ICON"))).isEmpty(); },
                         3000);
    };
    QString programs, other;
    QPixmap square(32, 32);
    square.fill(Qt::blue);
    if (!iconOf(vyx::programIcon(), &programs) || !iconOf(QIcon(square), &other) || programs == other) return false;
    return windowProperty(w, QStringLiteral("_NET_WM_ICON")) == programs;
}

// Whether the X server shows `w` in a border one pixel wide, of the scheme's light background,
// around the scheme's background.
bool thinBorder(QWidget* w) {
    const vyx::ColourScheme scheme = vyx::AppliedColourScheme(w);
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    return pumpUntil(
        [&] {
            const QImage screen = grabScreen();
            const auto is = [&](int x, int y, const QColor& c) { return QColor(screen.pixel(x, y)) == c; };
            for (int x = r.left(); x <= r.right(); ++x)
                if (!is(x, r.top(), scheme.backgroundLight) || !is(x, r.bottom(), scheme.backgroundLight)) return false;
            for (int y = r.top(); y <= r.bottom(); ++y)
                if (!is(r.left(), y, scheme.backgroundLight) || !is(r.right(), y, scheme.backgroundLight)) return false;
            return is(r.left() + 1, r.center().y(), scheme.background);
        },
        3000);
}

}  // namespace

TEST(FloatingWindows, ThePttWindowKeysAndUnkeysWhileTheMainWindowRuns) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    CompanionWindow w;
    // Shown from the start, as the setup has it; the quick-set window, which would share its
    // corner of a small screen, is off.
    w.link->settings_.showPtt = true;
    w.link->settings_.showQuickSet = false;
    const MainLoopRun run = runMainLoop(*w.dlg, {
        [&] {
            ASSERT_TRUE(shown(g_pTxRx));
            // A tool window with a caption and no window menu: the window manager is asked for a
            // caption and a border, and to move the window, nothing else (no window menu, no
            // closing, minimising, maximising or resizing: the Motif hints that X window managers
            // read). Openbox then offers neither maximising nor resizing (it keeps its close and
            // minimise, which it never lets the hints take away).
            ASSERT_TRUE(settled(g_pTxRx));
            QString hints;
            EXPECT_TRUE(asksForCaptionOnly(g_pTxRx, &hints)) << hints.toStdString();
            const QString actions = windowProperty(g_pTxRx, QStringLiteral("_NET_WM_ALLOWED_ACTIONS"));
            EXPECT_TRUE(actions.contains(QLatin1String("_NET_WM_ACTION_MOVE"))) << actions.toStdString();
            for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ"})
                EXPECT_FALSE(actions.contains(QLatin1String(action))) << action << " in " << actions.toStdString();
            const QStringList extents = windowProperty(g_pTxRx, QStringLiteral("_NET_FRAME_EXTENTS")).split(QLatin1Char(','));
            ASSERT_EQ(extents.size(), 4);
            EXPECT_GT(extents[2].trimmed().toInt(), extents[3].trimmed().toInt()) << "no caption";
            auto* key = g_pTxRx->DlgItem<QAbstractButton>(CTxRx::kPttId);
            w.settle();
            w.sim.clearReceived();
            ASSERT_TRUE(clickOn(key));
            EXPECT_TRUE(w.received(QStringLiteral("1C 00 01 FD"))) << w.frames().join(", ").toStdString();
            ASSERT_TRUE(clickOn(key));
            EXPECT_TRUE(w.received(QStringLiteral("1C 00 00 FD"))) << w.frames().join(", ").toStdString();
        },
        [&] {
            w.sim.clearReceived();
            ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId)));
        },
    });
    EXPECT_EQ(run.stepsRun, 2);
    EXPECT_TRUE(w.dlg->state.shuttingDown) << "Exit ends the loop through the shutdown";
    EXPECT_EQ(lastOf(w.frames(), QStringLiteral("1C 00 0")), QStringLiteral("1C 00 00 FD"));
}

TEST(FloatingWindows, MiniKeepsTheProgramRunningUntilExit) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    CompanionWindow w;
    const MainLoopRun run = runMainLoop(*w.dlg, {
        [&] {
            // The window carries the program's icon, and so does the compact window in its place
            // (a window without one shows the window manager's).
            EXPECT_TRUE(ownIcon(w.dlg.get())) << "main window";
            w.dlg->tabCtrl()->setCurrentIndex(3);
            ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kMiniId)));
            EXPECT_TRUE(pumpUntil([&] { return g_pMini->isVisible() && !w.dlg->isVisible(); }, vyxtest::kUiReactionMs));
        },
        [&] {
            // Back in the loop: the compact window is up and answers.
            ASSERT_TRUE(shown(g_pMini));
            EXPECT_TRUE(ownIcon(g_pMini)) << "compact window";
            // A bar without caption, in a thin border around the panel's background.
            EXPECT_TRUE(thinBorder(g_pMini));
            EXPECT_FALSE(w.dlg->isVisible());
            EXPECT_EQ(w.dlg->state.miniActive, 1);
            ASSERT_TRUE(clickOn(g_pMini->GetDlgItem(CIC7000VYXMini::kFullId)));
            EXPECT_TRUE(pumpUntil([&] { return w.dlg->isVisible() && !g_pMini->isVisible(); }, vyxtest::kUiReactionMs));
        },
        [&] {
            ASSERT_TRUE(shown(w.dlg.get()));
            EXPECT_EQ(w.dlg->state.miniActive, 0);
            w.sim.clearReceived();
            ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId)));
        },
    });
    EXPECT_EQ(run.stepsRun, 3) << "the loop ended before Exit";
    EXPECT_TRUE(w.dlg->state.shuttingDown);
    EXPECT_EQ(lastOf(w.frames(), QStringLiteral("1C 00 0")), QStringLiteral("1C 00 00 FD"));
    EXPECT_TRUE(w.folder.read(QStringLiteral("IC7000VYX.ini")).contains("Child=3")) << "settings saved at the end";
}
