// The main frequency display is a display: after the clicks, tab switches, wheel turns and step
// buttons of a person at the keyboard it shows neither a selection nor a text caret, on the
// screen as the X server holds it.
#include "controls/NumEdit.h"
#include "scanner/Scan.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"
#include "tests/support/XServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;
constexpr int kMainDisplayId = 1000;
constexpr int kStepUp1kHzId = 1214;
constexpr int kScannerTab = 2, kUtilityTab = 6;

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

QRect onScreen(QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The display's pixels over a bit more than one blink of a caret (QApplication's cursor flash
// time): what differs between the pictures blinks. Empty when every picture was the same.
QString blinkingOrSelected(CNumEdit* display, const QString& name) {
    const QRect r = onScreen(display);
    const QColor highlight = display->palette().color(QPalette::Active, QPalette::Highlight);
    const int flash = qMax(QApplication::cursorFlashTime(), 200);
    QImage first;
    QElapsedTimer t;
    t.start();
    int pictures = 0;
    while (t.elapsed() < flash + flash / 2 || pictures < 4) {
        pumpUntil([] { return false; }, flash / 4);
        const QImage shot = grabScreen().copy(r);
        if (shot.isNull()) return QStringLiteral("no picture from the X server");
        ++pictures;
        int selected = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (QColor(shot.pixel(x, y)).rgb() == highlight.rgb()) ++selected;
        if (selected > 20) {
            saveScreenshot(shot, name);
            return QStringLiteral("%1 pixels in the selection colour").arg(selected);
        }
        if (first.isNull()) {
            first = shot;
        } else if (shot != first) {
            saveScreenshot(first, name + QStringLiteral("-a"));
            saveScreenshot(shot, name + QStringLiteral("-b"));
            return QStringLiteral("the picture changes while nothing changes the frequency (a blinking caret)");
        }
    }
    return {};
}

class DisplayOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        w.link->settings_.showPtt = false;
        w.link->settings_.showQuickSet = false;
        w.link->settings_.showAudioRec = false;
        CMyFontDialog::SetMainWindow(w.dlg.get());
    }
    void TearDown() override { CMyFontDialog::SetMainWindow(nullptr); }
    void run(std::function<void()> step) {
        std::vector<std::function<void()>> steps{std::move(step),
                                                 [this] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); }};
        const MainLoopRun r = runMainLoop(*w.dlg, std::move(steps));
        EXPECT_EQ(r.stepsRun, 2);
    }
    void clickTab(int index) {
        QTabBar* tabs = w.dlg->tabCtrl()->tabBar();
        ASSERT_TRUE(clickOn(tabs, 1, tabs->tabRect(index).center()));
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->tabCtrl()->currentIndex() == index; }));
    }
    CompanionWindow w;
};

}  // namespace

TEST_F(DisplayOnX, NoSelectionOrCaretAfterTheScannerTheTabsTheWheelAndTheStepButtons) {
    run([&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        w.dlg->EnablePolling(false);
        w.settle();
        auto* display = w.dlg->DlgItem<CNumEdit>(kMainDisplayId);
        ASSERT_NE(display, nullptr);

        // A click on the display.
        ASSERT_TRUE(clickOn(display));
        w.settle();
        EXPECT_FALSE(display->hasSelectedText());
        EXPECT_EQ(blinkingOrSelected(display, QStringLiteral("display-clicked")), QString());

        // Scanner: Start, Stop; then the Utility page.
        clickTab(kScannerTab);
        ASSERT_TRUE(clickOn(g_pScan->GetDlgItem(CScan::kStartId)));
        w.settle();
        ASSERT_TRUE(clickOn(g_pScan->GetDlgItem(CScan::kStopId)));
        w.settle();
        clickTab(kUtilityTab);
        w.settle();
        EXPECT_FALSE(display->hasSelectedText()) << display->selectedText().toStdString();
        EXPECT_EQ(blinkingOrSelected(display, QStringLiteral("display-after-scanner")), QString());

        // The wheel over the display, then a step button. The scanner's Stop started the polling
        // again: a frequency read answered after a step would show the old frequency until the
        // next read, which is not what this test looks at.
        w.dlg->EnablePolling(false);
        w.settle();
        const double before = w.dlg->state.mainFrequency();
        ASSERT_TRUE(clickAt(onScreen(display).center(), 4));  // wheel up
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() != before; }, vyxtest::kUiReactionMs));
        w.settle();
        EXPECT_FALSE(display->hasSelectedText());
        EXPECT_EQ(blinkingOrSelected(display, QStringLiteral("display-after-wheel")), QString());
        const double wheeled = w.dlg->state.mainFrequency();
        ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kStepUp1kHzId)));
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() == wheeled + 1000; }, vyxtest::kUiReactionMs));
        w.settle();
        EXPECT_FALSE(display->hasSelectedText());
        EXPECT_EQ(blinkingOrSelected(display, QStringLiteral("display-after-step")), QString());

        // Dragged over with the mouse: still nothing selected.
        const QRect r = onScreen(display);
        ASSERT_TRUE(dragAcross(QPoint(r.left() + 8, r.center().y()), QPoint(r.right() - 8, r.center().y())));
        w.settle();
        EXPECT_FALSE(display->hasSelectedText()) << display->selectedText().toStdString();
        EXPECT_EQ(blinkingOrSelected(display, QStringLiteral("display-after-drag")), QString());
    });
}
