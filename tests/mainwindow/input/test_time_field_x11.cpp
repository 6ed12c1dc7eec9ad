// The sked page's hh:mm field typed into with a real keyboard and mouse: Ctrl+A selects the
// time, and digits typed over it, over a selection or from a click in its middle replace the
// digits from there on, the ':' stepped over.
#include "controls/MaskEdit.h"
#include "skeds/Skeds.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;
constexpr int kSkedsTab = 3;

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

// The point of the field where a click puts the caret before character `n`.
QPoint before(QLineEdit* field, int n) {
    const int y = field->height() / 2;
    for (int x = 0; x < field->width(); ++x)
        if (field->cursorPositionAt(QPoint(x, y)) == n) return QPoint(x + 1, y);
    return QPoint(-1, -1);
}

}  // namespace

TEST(TimeFieldOnX, CtrlASelectsAndDigitsTypeOverTheTime) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    CompanionWindow w;
    w.link->settings_.showPtt = false;
    w.link->settings_.showQuickSet = false;
    w.link->settings_.showAudioRec = false;
    CMyFontDialog::SetMainWindow(w.dlg.get());
    struct Case {
        const char* what;
        std::function<bool(CTimeEdit*)> act;
        const char* selects;  // the selection before typing
        const char* typed;
        const char* shows;
    };
    const Case cases[] = {
        // Clicked between the minute digits, then Ctrl+A: the new time replaces the whole text
        // (not only the last digit, "12:31").
        {"a click in the middle, Ctrl+A, a new time",
         [](CTimeEdit* f) {
             return clickOn(f, 1, before(f, 4)) && pressKeys({QStringLiteral("ctrl+a")});
         },
         "12:33", "1415", "14:15"},
        {"a click before the second hour digit",
         [](CTimeEdit* f) { return clickOn(f, 1, before(f, 1)); }, "", "45", "14:53"},
        {"a click before the ':'", [](CTimeEdit* f) { return clickOn(f, 1, before(f, 2)); }, "", "41", "12:41"},
        {"the middle '2:3' selected with the mouse",
         [](CTimeEdit* f) {
             const QPoint at = f->mapToGlobal(QPoint(0, 0));
             return clickOn(f, 1, before(f, 4)) && dragAcross(at + before(f, 1), at + before(f, 4));
         },
         "2:3", "05", "10:53"},
        {"Shift+Home from the end selects all", [](CTimeEdit* f) {
             return clickOn(f, 1, before(f, 5)) && pressKeys({QStringLiteral("End"), QStringLiteral("shift+Home")});
         },
         "12:33", "2359", "23:59"},
    };
    const MainLoopRun r = runMainLoop(*w.dlg, {
        [&] {
            ASSERT_TRUE(shown(w.dlg.get()));
            w.dlg->EnablePolling(false);
            QTabBar* tabs = w.dlg->tabCtrl()->tabBar();
            ASSERT_TRUE(clickOn(tabs, 1, tabs->tabRect(kSkedsTab).center()));
            ASSERT_TRUE(pumpUntil([&] { return g_pSkeds->isVisible(); }));
            ASSERT_TRUE(clickOn(g_pSkeds->GetDlgItem(CSkeds::kNewId)));
            // New has done its work (the time of now, the focus on the description) before the
            // field is given a time of its own: on a busy machine the click comes in late.
            ASSERT_TRUE(pumpUntil([&] { return g_pSkeds->GetDlgItem(CSkeds::kDescriptionId)->hasFocus(); }));
            auto* field = g_pSkeds->DlgItem<CTimeEdit>(CSkeds::kTimeId);
            ASSERT_TRUE(shown(field));
            for (const Case& c : cases) {
                // The time of a sked, as the page shows it when one is picked.
                field->SetTime(QTime(12, 33));
                if (!c.act(field)) {
                    ADD_FAILURE() << c.what << ": " << field->text().toStdString() << " ["
                                  << field->selectedText().toStdString() << "]";
                    continue;
                }
                EXPECT_TRUE(pumpUntil([&] { return field->selectedText() == QLatin1String(c.selects); }, vyxtest::kUiReactionMs))
                    << c.what << ": selected [" << field->selectedText().toStdString() << "]";
                ASSERT_TRUE(typeText(QString::fromLatin1(c.typed))) << c.what;
                EXPECT_TRUE(pumpUntil([&] { return field->text() == QLatin1String(c.shows); }, vyxtest::kUiReactionMs))
                    << c.what << ": typed " << c.typed << ", shows " << field->text().toStdString();
            }
        },
        [&] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); },
    });
    EXPECT_EQ(r.stepsRun, 2);
    CMyFontDialog::SetMainWindow(nullptr);
}
