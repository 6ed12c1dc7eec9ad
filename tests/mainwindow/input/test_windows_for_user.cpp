// Windows the program opens for the user come up above the main window with the focus, their
// title bars on the screen; the right button of the level and tuning sliders and of the main
// display opens the value entry, whose caller drops a value outside the limits.
#include "controls/ColourScheme.h"
#include "controls/DialogBuilder.h"
#include "controls/NumEdit.h"
#include "controls/SmallDialogs.h"
#include "mainwindow/PanelFront.h"
#include "mainwindow/SetMode.h"
#include "memories/DlgMem.h"
#include "memories/MemPage.h"
#include "scanner/Scan.h"
#include "scanner/ScanFrEScluse.h"
#include "platform/MessageBoxService.h"
#include "skeds/Skeds.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/support/MainLoop.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/XServer.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

using namespace vyxtest;

namespace {

constexpr int kExitId = 1094;
constexpr int kMainDisplayId = 1000;
constexpr int kValueFieldId = 1103;  // the value entry's field

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

// The value entry once it is up.
CManualInput* valueEntry(QWidget* modal) {
    auto* input = qobject_cast<CManualInput*>(modal);
    return input && shown(input) ? input : nullptr;
}

// Where a control lies on the screen.
QRect screenArea(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// How many pixels of `r` have the colour (alpha aside).
int pixelsOf(const QImage& screen, const QRect& r, QRgb colour) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (screen.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// The colour most pixels of one of the program's button pictures have (its lamp).
QRgb lampColour(int id) {
    const QImage img = vyx::buttonBitmap(id);
    QHash<QRgb, int> counts;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255) ++counts[img.pixel(x, y)];
    QRgb best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(best)) best = it.key();
    return best;
}

// Waits (bounded) until the screen shows picture `id` on `button` and none of `others` (a lamp
// has some 80 pixels of its colour; the caption's smoothed edges may have a few); the last grab is
// saved as `shot`.
bool showsPicture(QWidget* button, int id, std::initializer_list<int> others, const QString& shot) {
    QImage screen;
    const bool seen = pumpUntil([&] {
        screen = grabScreen();
        const QRect r = screenArea(button);
        if (pixelsOf(screen, r, lampColour(id)) <= 20) return false;
        for (int other : others)
            if (pixelsOf(screen, r, lampColour(other)) > 4) return false;
        return true;
    });
    saveScreenshot(screen, shot);
    if (!seen) {
        const QRect r = screenArea(button);
        std::cerr << shot.toStdString() << ": " << lampColour(id) << "x" << pixelsOf(screen, r, lampColour(id));
        for (int other : others) std::cerr << " " << other << "x" << pixelsOf(screen, r, lampColour(other));
        std::cerr << " area " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << "\n";
    }
    return seen;
}

// A button with the check lamp: lit after a click, dark after the next (or the other way round
// when it starts on).
void clickShowsTheCheckLamp(QAbstractButton* b, const QString& name) {
    ASSERT_TRUE(settled(b));
    for (int click = 0; click < 3; ++click) {
        if (click) {
            ASSERT_TRUE(clickAt(b->mapToGlobal(b->rect().center())));
        }
        const bool on = b->isChecked();
        EXPECT_TRUE(showsPicture(b, on ? 220 : 219, {on ? 219 : 220}, name + (on ? "-on" : "-off")))
            << name.toStdString() << (on ? " shows no lit lamp" : " shows no dark lamp") << " after " << click
            << " clicks";
    }
}

struct ButtonRow {
    int id;
    const char* name;
};

// Each of the check buttons of `window` in turn, as above.
void clicksShowTheCheckLamps(QWidget* window, std::initializer_list<ButtonRow> rows, const QString& prefix) {
    for (const ButtonRow& r : rows) {
        SCOPED_TRACE(r.name);
        auto* b = qobject_cast<QAbstractButton*>(vyx::findControl(window, r.id));
        ASSERT_TRUE(b);
        clickShowsTheCheckLamp(b, prefix + QLatin1String(r.name));
    }
}

// A push button's lamp: lit under the pointer, dark once it has moved to `away`.
void pointerLightsTheLamp(QWidget* b, int lit, int dark, QWidget* away, const QString& name) {
    ASSERT_TRUE(pointAt(b));
    EXPECT_TRUE(showsPicture(b, lit, {dark}, name + "-lit")) << name.toStdString() << " is not lit under the pointer";
    ASSERT_TRUE(pointAt(away, QPoint(away->width() - 10, away->height() - 10)));
    EXPECT_TRUE(showsPicture(b, dark, {lit}, name + "-dark")) << name.toStdString() << " stays lit";
}

class MainWindowOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        CMyFontDialog::SetMainWindow(w.dlg.get());
    }
    void TearDown() override { CMyFontDialog::SetMainWindow(nullptr); }
    // Runs the steps in the main window's loop and ends with a click on Exit.
    void run(std::vector<std::function<void()>> steps) {
        steps.push_back([this] { ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId))); });
        const std::size_t count = steps.size();
        const MainLoopRun r = runMainLoop(*w.dlg, std::move(steps));
        EXPECT_EQ(r.stepsRun, int(count));
    }
    // Shows the main window's tab page `index` with a click on its tab; false when `page` does not
    // come up.
    bool showPage(int index, QWidget* page) {
        if (!shown(w.dlg.get())) return false;
        QTabBar* tabs = w.dlg->tabCtrl()->tabBar();
        return clickOn(tabs, 1, tabs->tabRect(index).center()) && pumpUntil([&] { return page && page->isVisible(); });
    }
    CompanionWindow w;
};

}  // namespace

TEST_F(MainWindowOnX, TheBankEditorOpensAboveWithTheFocusAndItsTitleBarOnTheScreen) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        QTabBar* tabs = w.dlg->tabCtrl()->tabBar();
        ASSERT_TRUE(clickOn(tabs, 1, tabs->tabRect(1).center()));
        ASSERT_TRUE(pumpUntil([&] { return g_pMem->isVisible(); }));
        ASSERT_TRUE(clickOn(g_pMem->GetDlgItem(CMem::kFirstBankButtonId)));
        CDlgMem* editor = g_pDlgMem[0];
        ASSERT_TRUE(shown(editor));
        EXPECT_TRUE(stackedAbove(editor, w.dlg.get()));
        EXPECT_TRUE(hasXFocus(editor));
        // Framed by the window manager, the whole frame lies on the screen.
        const QRect screen = editor->screen()->availableGeometry();
        EXPECT_TRUE(pumpUntil([&] {
            const QRect f = editor->frameGeometry();
            return f != editor->geometry() && screen.contains(f.topLeft());
        })) << "frame at " << editor->frameGeometry().y() << ", window at " << editor->geometry().y();

        // Closed and opened again with its button, it comes up the same way.
        ASSERT_TRUE(clickOn(g_pMem->GetDlgItem(CMem::kFirstBankButtonId)));  // off
        ASSERT_TRUE(pumpUntil([&] { return !editor->isVisible(); }));
        ASSERT_TRUE(clickOn(g_pMem->GetDlgItem(CMem::kFirstBankButtonId)));  // on
        ASSERT_TRUE(shown(editor));
        EXPECT_TRUE(stackedAbove(editor, w.dlg.get()));
        EXPECT_TRUE(hasXFocus(editor));
        ASSERT_TRUE(clickOn(g_pMem->GetDlgItem(CMem::kFirstBankButtonId)));
        ASSERT_TRUE(pumpUntil([&] { return !editor->isVisible(); }));
    }});
}

TEST_F(MainWindowOnX, AMessageBoxOpensAboveItsWindowAndEnterPressesTheButtonWithTheFocus) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        vyx::setMessageBoxHook({});
        struct Seen {
            bool above = false, focused = false, focusOnDefault = false;
        } seen;
        whenModalOpens([&](QWidget* box) {
            if (!shown(box)) return;
            seen.above = stackedAbove(box, w.dlg.get());
            seen.focused = hasXFocus(box);
            auto* focus = qobject_cast<QPushButton*>(box->focusWidget());
            seen.focusOnDefault = focus && focus->isDefault();
            pressKeys({QStringLiteral("Return")});
        });
        // The question of a restore: No is the default, as for every question whose Yes loses data.
        const int answer = vyx::messageBox(QStringLiteral("Restore?"), QString(),
                                           vyx::MB_YESNO | vyx::MB_ICONQUESTION | vyx::MB_DEFBUTTON2);
        EXPECT_TRUE(seen.above);
        EXPECT_TRUE(seen.focused);
        EXPECT_TRUE(seen.focusOnDefault) << "the button that looks focused is the one Enter presses";
        EXPECT_EQ(answer, vyx::IDNO);
    }});
}

TEST_F(MainWindowOnX, TheSkedCountdownOpensAboveTheMainWindowWithTheFocus) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        g_pSkeds->countdownSeconds = 3;
        g_pSkeds->entryList = {QStringLiteral("201402031405 ~ test ~ 7.050.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ ")};
        bool above = false, focused = false;
        QTimer::singleShot(0, [&] {
            QWidget* countdown = nullptr;
            pumpUntil([&] {
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (qobject_cast<CAttivaSkeds*>(t) && t->isVisible()) countdown = t;
                return countdown != nullptr;
            });
            if (!shown(countdown)) return;
            above = stackedAbove(countdown, w.dlg.get());
            focused = hasXFocus(countdown);
        });
        EXPECT_TRUE(g_pSkeds->CheckSkeds(5, QStringLiteral("201402031405")));
        EXPECT_TRUE(above);
        EXPECT_TRUE(focused);
        // The sked tuned to 40 m: the band button says so, although the radio's answer brings
        // the frequency the display already holds.
        w.settle();
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->GetDlgItemText(1052).startsWith(QStringLiteral("40")); }, vyxtest::kUiReactionMs))
            << w.dlg->GetDlgItemText(1052).toStdString();
    }});
}

TEST_F(MainWindowOnX, TheRightButtonOfTheMainDisplayTypesAFrequencyWithinTheLimits) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        whenModalOpens([&](QWidget* modal) {
            CManualInput* input = valueEntry(modal);
            ASSERT_NE(input, nullptr);
            EXPECT_TRUE(stackedAbove(input, w.dlg.get()));
            EXPECT_TRUE(hasXFocus(input));
            auto* field = input->DlgItem<CNumEdit>(kValueFieldId);
            // A click in the field drops the selection; Ctrl+A selects the whole value again.
            ASSERT_TRUE(clickOn(field, 1, QPoint(field->width() - 4, field->height() / 2)));
            ASSERT_TRUE(pumpUntil([&] { return !field->hasSelectedText(); }, vyxtest::kUiReactionMs));
            ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a")}));
            EXPECT_TRUE(pumpUntil([&] { return field->selectedText() == field->text() && !field->text().isEmpty(); }, vyxtest::kUiReactionMs));
            // A value within the limits is taken.
            ASSERT_TRUE(typeText(QStringLiteral("7050000")));
            ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        });
        w.sim.clearReceived();
        ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kMainDisplayId), 3));
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() == 7050000; }, vyxtest::kUiReactionMs));
        EXPECT_TRUE(w.received(QStringLiteral("05 00 00 05 07 00 FD"))) << w.frames().join(", ").toStdString();

        // Above the upper limit: the box closes as for any value, and the frequency stays.
        bool closed = false;
        whenModalOpens([&](QWidget* modal) {
            CManualInput* input = valueEntry(modal);
            ASSERT_NE(input, nullptr);
            ASSERT_TRUE(typeText(QStringLiteral("999999999")));
            ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
            closed = pumpUntil([&] { return !input->isVisible(); }, vyxtest::kUiReactionMs);
            if (!closed) pressKeys({QStringLiteral("Escape")});
        });
        w.settle();
        w.sim.clearReceived();
        ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kMainDisplayId), 3));
        ASSERT_TRUE(pumpUntil([] { return !QApplication::activeModalWidget(); }, 8000));
        EXPECT_TRUE(closed) << "the value entry kept a value beyond its limits";
        w.settle();
        EXPECT_EQ(w.dlg->state.mainFrequency(), 7050000);
        // The display may send its own frequency again as it loses the focus; never the value typed.
        for (const QString& f : w.frames())
            EXPECT_TRUE(!f.startsWith(QLatin1String("05 ")) || f == QLatin1String("05 00 00 05 07 00 FD")) << f.toStdString();
    }});
}

TEST_F(MainWindowOnX, TheRightButtonOfALevelSliderOpensTheValueEntryNotTheSystemMenu) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        QSlider* af = w.dlg->DlgItem<QSlider>(1271);
        ASSERT_TRUE(af && af->isVisible());
        QString limits;
        bool menuShown = false;
        whenModalOpens([&](QWidget* modal) {
            CManualInput* input = valueEntry(modal);
            menuShown = w.dlg->findChild<QMenu*>(QStringLiteral("systemMenu"))->isVisible();
            if (!input) {
                pressKeys({QStringLiteral("Escape")});
                return;
            }
            limits = input->lowLimitText + QLatin1Char('-') + input->highLimitText;
            ASSERT_TRUE(typeText(QStringLiteral("40")));
            ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        });
        w.sim.clearReceived();
        ASSERT_TRUE(clickOn(af, 3));
        EXPECT_TRUE(pumpUntil([&] { return !QApplication::activeModalWidget(); }, vyxtest::kUiReactionMs));
        EXPECT_FALSE(menuShown);
        EXPECT_EQ(limits, QStringLiteral("0%-100%"));
        EXPECT_TRUE(w.received(QStringLiteral("14 01 00 40 FD")) || w.received(QStringLiteral("14 01 01 02 FD")))
            << w.frames().join(", ").toStdString();
    }});
}

TEST_F(MainWindowOnX, TheTuningScaleTunesOnAClickAndTypesOnTheRightButton) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        QSlider* scale = nullptr;
        for (int id : {1236, 1250})
            if (auto* s = w.dlg->DlgItem<QSlider>(id); s && s->isVisible()) scale = s;
        ASSERT_NE(scale, nullptr);
        // A click left of the thumb pages the scale down; the release tunes to it.
        const int before = scale->value();
        w.sim.clearReceived();
        ASSERT_TRUE(clickOn(scale, 1, QPoint(16, scale->height() / 2)));
        EXPECT_TRUE(pumpUntil([&] { return scale->value() != before; }, vyxtest::kUiReactionMs));
        EXPECT_TRUE(pumpUntil([&] {
            return std::abs(w.dlg->state.mainFrequency() - scale->value()) < 1 && scale->value() != before;
        }, vyxtest::kUiReactionMs)) << "the display follows the scale";
        EXPECT_TRUE(pumpUntil([&] {
            for (const QString& f : w.frames())
                if (f.startsWith(QStringLiteral("05 ")) || f.startsWith(QStringLiteral("00 "))) return true;
            return false;
        }, vyxtest::kUiReactionMs)) << w.frames().join(", ").toStdString();

        whenModalOpens([&](QWidget* modal) {
            CManualInput* input = valueEntry(modal);
            if (!input) return;
            ASSERT_TRUE(typeText(QStringLiteral("7100000")));
            ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        });
        ASSERT_TRUE(clickOn(scale, 3));
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() == 7100000; }, vyxtest::kUiReactionMs));
    }});
}

TEST_F(MainWindowOnX, OffLineStaysAWordWhenTheDisplayIsClicked) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        w.dlg->EnablePolling(false);
        w.dlg->ShowOfflineText();
        ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kMainDisplayId)));
        // The click gives the display the focus, which it hands on to the Mode button.
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->GetDlgItem(1113)->hasFocus(); }, vyxtest::kUiReactionMs));
        EXPECT_EQ(w.dlg->GetDlgItemText(kMainDisplayId), QStringLiteral("OFF LINE"));
    }});
}

TEST_F(MainWindowOnX, AEqualsBShowsTheCopiedModeOnTheSecondDisplaysLabel) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        auto label = [&] { return w.dlg->GetDlgItemText(1043); };
        // VFO B in CW, back to VFO A in USB: the label tells B's mode.
        ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(1032)));
        w.settle();
        w.dlg->frontPanel()->logic().SetMode(0x03);
        w.settle();
        ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(1031)));
        w.settle();
        w.dlg->frontPanel()->logic().SetMode(0x01);
        w.settle();
        ASSERT_TRUE(pumpUntil([&] { return label().contains(QStringLiteral("CW")); }, vyxtest::kUiReactionMs)) << label().toStdString();
        ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(4)));
        w.settle();
        EXPECT_TRUE(pumpUntil([&] { return label().contains(QStringLiteral("USB")); }, vyxtest::kUiReactionMs)) << label().toStdString();
        EXPECT_FALSE(label().contains(QStringLiteral("CW"))) << label().toStdString();
    }});
}

TEST_F(MainWindowOnX, ThePagesShowTheFramesOfUncheckedBoxesAndEmptyFields) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        // The Skeds page (the pages keep the desktop's colours, whatever the scheme).
        QTabBar* tabs = w.dlg->tabCtrl()->tabBar();
        ASSERT_TRUE(clickOn(tabs, 1, tabs->tabRect(3).center()));
        ASSERT_TRUE(pumpUntil([&] { return g_pSkeds->isVisible(); }));
        QCheckBox* box = nullptr;
        QLineEdit* field = nullptr;
        for (auto* c : g_pSkeds->findChildren<QCheckBox*>())
            if (c->isVisible() && !c->isChecked() && !box) box = c;
        for (auto* e : g_pSkeds->findChildren<QLineEdit*>())
            if (e->isVisible() && !e->hasFocus() && !field) field = e;
        ASSERT_TRUE(box && field);
        field->clear();
        QTest::qWait(200);
        const QImage screen = grabScreen();
        saveScreenshot(screen, QStringLiteral("skeds-page"));
        QStyleOptionButton opt;
        opt.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
        const QRect onScreen(box->mapToGlobal(indicator.topLeft()), indicator.size());
        EXPECT_GT(inkCount(screen, onScreen), 8) << "the unchecked box is not drawn";
        const QRect fieldRect(field->mapToGlobal(QPoint(0, 0)), field->size());
        EXPECT_GT(inkCount(screen, fieldRect), 8) << "the empty field has no frame";
    }});
}

// The set-mode page's Setting and CW Setting dialogs have a caption and no window menu: the
// window manager is asked to move them and nothing else; their Close button ends them.
TEST_F(MainWindowOnX, TheSetModePagesDialogsHaveACaptionAndNoWindowMenu) {
    run({[&] {
        QTabBar* tabs = w.dlg->tabCtrl()->tabBar();
        ASSERT_TRUE(clickOn(tabs, 1, tabs->tabRect(5).center()));
        ASSERT_TRUE(pumpUntil([&] { return g_pSetMode->isVisible(); }));
        for (const int button : {int(CSetMode::kSettingId), int(CSetMode::kCwSettingId)}) {
            SCOPED_TRACE(button);
            QString dialog, hints;
            bool captionOnly = false;
            whenModalOpens([&](QWidget* modal) {
                dialog = QString::fromLatin1(modal->metaObject()->className());
                if (shown(modal) && settled(modal)) captionOnly = asksForCaptionOnly(modal, &hints);
                clickOn(static_cast<CMyFontDialog*>(modal)->GetDlgItem(1322));
            });
            ASSERT_TRUE(clickOn(g_pSetMode->GetDlgItem(button)));
            ASSERT_TRUE(pumpUntil([&] { return !dialog.isEmpty() && !QApplication::activeModalWidget(); }, 8000));
            EXPECT_TRUE(captionOnly) << dialog.toStdString() << ": " << hints.toStdString();
        }
    }});
}

// The Skeds page's Split button is a check button with the program's lamp: dark while split is
// off, lit once a click turns it on, on the same face as the page's other buttons.
TEST_F(MainWindowOnX, TheSkedsSplitButtonShowsItsLamp) {
    run({[&] {
        ASSERT_TRUE(shown(w.dlg.get()));
        QTabBar* tabs = w.dlg->tabCtrl()->tabBar();
        ASSERT_TRUE(clickOn(tabs, 1, tabs->tabRect(3).center()));
        ASSERT_TRUE(pumpUntil([&] { return g_pSkeds->isVisible(); }));
        auto* split = g_pSkeds->DlgItem<QAbstractButton>(1040);
        QWidget* del = g_pSkeds->GetDlgItem(1151);
        ASSERT_TRUE(split && del);
        ASSERT_FALSE(split->isChecked());
        const QRect splitArea = screenArea(split);
        const QRect deleteArea = screenArea(del);
        const QRgb lampOff = lampColour(219), lampOn = lampColour(220);
        QImage screen;
        // Away from the button, so that it is drawn as it stands.
        ASSERT_TRUE(clickOn(g_pSkeds, 1, QPoint(g_pSkeds->width() - 10, g_pSkeds->height() - 10)));
        EXPECT_TRUE(pumpUntil([&] {
            screen = grabScreen();
            return pixelsOf(screen, splitArea, lampOff) > 20;
        })) << "no dark lamp on the button";
        saveScreenshot(screen, QStringLiteral("skeds-split-off"));
        EXPECT_EQ(pixelsOf(screen, splitArea, lampOn), 0);
        EXPECT_EQ(dominantColour(screen, splitArea), dominantColour(screen, deleteArea));

        ASSERT_TRUE(clickOn(split));
        ASSERT_TRUE(pumpUntil([&] { return split->isChecked(); }));
        ASSERT_TRUE(clickOn(g_pSkeds, 1, QPoint(g_pSkeds->width() - 10, g_pSkeds->height() - 10)));
        EXPECT_TRUE(pumpUntil([&] {
            screen = grabScreen();
            return pixelsOf(screen, splitArea, lampOn) > 20;
        })) << "no lit lamp on the button";
        saveScreenshot(screen, QStringLiteral("skeds-split-on"));
        EXPECT_EQ(pixelsOf(screen, splitArea, lampOff), 0);
    }});
}

// The memory page's bank buttons and Memory Mode light their lamp while on, Synchronize under the
// pointer; the bank editor's ten toggles light theirs while on.
TEST_F(MainWindowOnX, TheMemoryButtonsShowTheirLamps) {
    run({[&] {
        ASSERT_TRUE(showPage(1, g_pMem));
        clicksShowTheCheckLamps(g_pMem,
                                {{1286, "bank-a"}, {1287, "bank-b"}, {1288, "bank-c"}, {1289, "bank-d"},
                                 {1290, "bank-e"}, {CMem::kMemoryModeId, "memory-mode"}},
                                QStringLiteral("mempage-"));
        ASSERT_TRUE(pumpUntil([&] {
            return std::none_of(std::begin(g_pDlgMem), std::end(g_pDlgMem), [](CDlgMem* e) { return e && e->isVisible(); });
        }));
        pointerLightsTheLamp(g_pMem->GetDlgItem(CMem::kSynchronizeId), 220, 219, g_pMem,
                             QStringLiteral("mempage-synchronize"));

        ASSERT_TRUE(clickOn(g_pMem->GetDlgItem(CMem::kFirstBankButtonId)));
        CDlgMem* editor = g_pDlgMem[0];
        ASSERT_TRUE(shown(editor));
        clicksShowTheCheckLamps(editor,
                                {{1049, "dup-plus"}, {1051, "dup-minus"}, {1040, "split"}, {1291, "memory-mode"},
                                 {1037, "rx-tone"}, {1538, "rx-tsql"}, {1540, "rx-dtcs"}, {1038, "tx-tone"},
                                 {1539, "tx-tsql"}, {1541, "tx-dtcs"}},
                                QStringLiteral("editor-"));
        ASSERT_TRUE(clickOn(g_pMem->GetDlgItem(CMem::kFirstBankButtonId)));
        ASSERT_TRUE(pumpUntil([&] { return !editor->isVisible(); }));
    }});
}

// The scanner page's frameless buttons: Scan Memory, Log and Record light their lamp while
// ticked, the push buttons under the pointer; Fr. Exc. shows that frequencies are ignored from
// the moment one is set in its dialog until it is cleared there.
TEST_F(MainWindowOnX, TheScannerButtonsShowTheirLamps) {
    run({[&] {
        ASSERT_TRUE(showPage(2, g_pScan));
        clicksShowTheCheckLamps(g_pScan,
                                {{CScan::kScanMemoryId, "scan-memory"}, {CScan::kLogId, "log"},
                                 {CScan::kRecordId, "record"}},
                                QStringLiteral("scanner-"));
        for (const ButtonRow& r : {ButtonRow{CScan::kStartId, "start"}, ButtonRow{CScan::kViewLogId, "view-log"},
                                   ButtonRow{CScan::kPresetId, "preset"}, ButtonRow{CScan::kExcludedId, "fr-exc"}}) {
            SCOPED_TRACE(r.name);
            QWidget* b = g_pScan->GetDlgItem(r.id);
            ASSERT_TRUE(b && b->isEnabled());
            pointerLightsTheLamp(b, 222, 221, g_pScan, QStringLiteral("scanner-") + QLatin1String(r.name));
            // No frame: the button's face is the page's, as just below it.
            const QImage screen = grabScreen();
            const QRect below(screenArea(b).bottomLeft() + QPoint(0, 3), QSize(b->width(), 4));
            EXPECT_EQ(dominantColour(screen, screenArea(b)), dominantColour(screen, below));
        }

        // Fr. Exc.'s dialog: a frequency typed into the first field, then the field emptied.
        QWidget* excluded = g_pScan->GetDlgItem(CScan::kExcludedId);
        for (const char* frequency : {"7050000", "0"}) {
            SCOPED_TRACE(frequency);
            bool done = false;
            whenModalOpens([&](QWidget* modal) {
                auto* dlg = qobject_cast<CScanFrEScluse*>(modal);
                if (!dlg || !shown(dlg) || !settled(dlg)) return;
                if (clickOn(dlg->GetDlgItem(CScanFrEScluse::kFieldIds[0])) && pressKeys({QStringLiteral("ctrl+a")}) &&
                    typeText(QLatin1String(frequency)))
                    done = clickOn(dlg->GetDlgItem(CScanFrEScluse::kOkId));
            });
            ASSERT_TRUE(clickOn(excluded));
            ASSERT_TRUE(pumpUntil([&] { return done && !QApplication::activeModalWidget(); }, 10000));
            ASSERT_TRUE(pointAt(g_pScan, QPoint(g_pScan->width() - 10, g_pScan->height() - 10)));
            const bool set = QLatin1String(frequency) != QLatin1String("0");
            EXPECT_TRUE(showsPicture(excluded, set ? 325 : 221, {set ? 221 : 325, 222},
                                     QStringLiteral("scanner-fr-exc-%1").arg(set ? "set" : "cleared")));
        }
    }});
}
