/*
 * Tests the small dialogs and helpers of the controls library. These cover the modeless progress
 * window and how it disables and re-enables its owner, the number entry box with its limit
 * buttons, the VFO choice box, and the work-in-progress page. They also cover building the
 * program's own controls from dialog tables, and the folder rules and questions of the path
 * dialog. Dialogs that run modally are driven through whenModal, whose callback acts while the
 * dialog runs and then closes it. Message boxes are answered and recorded by MessageBoxRecorder,
 * and the recorded texts are compared with string-table entries.
 */
#include "controls/ButtonST.h"
#include "controls/DialogBuilder.h"
#include "controls/MaskEdit.h"
#include "controls/MyGridCtrl.h"
#include "controls/NumEdit.h"
#include "controls/ODrawCombo.h"
#include "controls/Sliders.h"
#include "controls/PathDialog.h"
#include "controls/ProgressDlg.h"
#include "controls/SmallDialogs.h"
#include "platform/WinTypes.h"
#include "resources/StringTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "ModalHelper.h"
#include "TestSupport.h"

using namespace vyx;
using vyxtest::whenModal;

namespace {

// ---- CProgressDlg ------------------------------------------------------------------------

struct Owner {
    // A shown, active window registered as the main window, which the progress window takes as its
    // owner.
    QWidget window;
    Owner() {
        window.resize(300, 200);
        window.show();
        CMyFontDialog::SetMainWindow(&window);
        QApplication::setActiveWindow(&window);
    }
    // Clears the registration, so no later test finds a window that no longer exists.
    ~Owner() { CMyFontDialog::SetMainWindow(nullptr); }
};

TEST(ProgressDlg, OwnerIsDisabledWhileShownAndEnabledHoweverItEnds) {
    struct Case {
        const char* how;
        std::function<void(std::unique_ptr<CProgressDlg>&)> end;
    };
    // The three ways the progress window can go away: DestroyWindow, deletion through the smart
    // pointer, and hiding. Each must give the owner back enabled.
    const Case cases[] = {
        {"DestroyWindow", [](auto& p) { p->DestroyWindow(); }},
        {"destruction", [](auto& p) { p.reset(); }},
        {"hidden", [](auto& p) { p->hide(); }},
    };
    for (const auto& c : cases) {
        Owner owner;
        auto progress = std::make_unique<CProgressDlg>();
        ASSERT_TRUE(progress->Create());
        EXPECT_TRUE(progress->isVisible()) << c.how;
        EXPECT_EQ(progress->Owner(), &owner.window) << c.how;
        EXPECT_FALSE(owner.window.isEnabled()) << c.how;
        // The window itself stays usable while its owner is disabled.
        EXPECT_TRUE(progress->isEnabled()) << c.how;
        c.end(progress);
        EXPECT_TRUE(owner.window.isEnabled()) << c.how;
    }
}

TEST(ProgressDlg, UsableWhileAModalOwnerRuns) {
    // The modal dialog that owns the progress window while DoModal runs. The number passed in is
    // used as it stands.
    CMyFontDialog main(139, nullptr);
    bool ownerEnabled = true, cancelled = false, visible = false;
    whenModal([&](QDialog* d) {
        {
            CProgressDlg progress;
            EXPECT_TRUE(progress.Create());
            ownerEnabled = d->isEnabled();
            visible = progress.isVisible();
            // Item 2 is the cancel button. Its click only raises the flag that CheckCancelButton
            // reads.
            QTest::mouseClick(progress.GetDlgItem(2), Qt::LeftButton);
            cancelled = progress.CheckCancelButton();
        }
        EXPECT_TRUE(d->isEnabled());
        // The code given to done is what DoModal returns, so 7 proves that the callback ran to its
        // end.
        d->done(7);
    });
    EXPECT_EQ(main.DoModal(), 7);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(visible);
    EXPECT_TRUE(cancelled);
}

TEST(ProgressDlg, OwnerThatGoesFirstLeavesTheWindowToItsCaller) {
    auto owner = std::make_unique<Owner>();
    CProgressDlg progress;
    ASSERT_TRUE(progress.Create());
    // The owner is destroyed first, and the progress window must keep working afterwards. With no
    // text set, the status line is just the position.
    owner.reset();
    progress.SetPos(3);
    EXPECT_EQ(progress.StatusText(), "3");
}

TEST(ProgressDlg, AnOwnerDisabledBeforeStaysDisabled) {
    Owner owner;
    owner.window.setEnabled(false);
    {
        CProgressDlg progress;
        ASSERT_TRUE(progress.Create());
        // The owner was already disabled, so the progress window records that it disabled nothing.
        // It then leaves the owner disabled when it goes.
        EXPECT_FALSE(progress.OwnerDisabled());
    }
    EXPECT_FALSE(owner.window.isEnabled());
}

TEST(ProgressDlg, StatusLineShowsTextAndPosition) {
    // The status is "text : position". ToggleShowPosition drops the position, an empty text drops
    // the text and separator, and both together give an empty line.
    struct Case { const char* text; bool toggle; const char* shown; };
    const Case cases[] = {
        {"Reading", false, "Reading : 17"},
        {"Reading", true, "Reading"},
        {"", false, "17"},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        Owner owner;
        CProgressDlg progress;
        ASSERT_TRUE(progress.Create());
        progress.SetCaption("Memories");
        progress.SetRange(0, 99, c.text);
        progress.SetStep(1);
        if (c.toggle) progress.ToggleShowPosition();
        // SetPos returns 0 on this first call. Item 1003 is the bar, whose value must follow the
        // position.
        EXPECT_EQ(progress.SetPos(17), 0);
        EXPECT_EQ(progress.StatusText(), QString(c.shown)) << c.text << c.toggle;
        EXPECT_EQ(progress.DlgItem<QProgressBar>(1003)->value(), 17);
        EXPECT_EQ(progress.windowTitle(), "Memories");
        if (!c.toggle && *c.text) vyxtest::screenshot(&progress, "progressdlg");
    }
}

TEST(ProgressDlg, AbortEscapeAndCloseBoxOnlyRaiseTheCancelFlagOnce) {
    Owner owner;
    CProgressDlg progress;
    ASSERT_TRUE(progress.Create());
    progress.SetRange(0, 10, "Writing");
    EXPECT_FALSE(progress.CheckCancelButton());
    // Enter is checked first, so a default-button press cannot count as a cancel.
    QTest::keyClick(&progress, Qt::Key_Return);  // Enter does nothing
    EXPECT_FALSE(progress.CheckCancelButton());
    const std::function<void()> aborts[] = {
        [&] { QTest::keyClick(&progress, Qt::Key_Escape); },
        [&] { QTest::mouseClick(progress.GetDlgItem(2), Qt::LeftButton); },
        [&] { progress.close(); },
    };
    // Each way of aborting keeps the window shown. The flag reads true once and is cleared by that
    // read, so the next check is false again.
    for (const auto& abort : aborts) {
        abort();
        EXPECT_TRUE(progress.isVisible());
        EXPECT_TRUE(progress.CheckCancelButton());
        EXPECT_FALSE(progress.CheckCancelButton());
    }
    EXPECT_FALSE(owner.window.isEnabled());
    progress.HideCancelButton();
    EXPECT_FALSE(progress.GetDlgItem(2)->isVisible());
}

TEST(ProgressDlg, ReportingProgressHandlesWaitingEvents) {
    Owner owner;
    CProgressDlg progress;
    ASSERT_TRUE(progress.Create());
    int ran = 0;
    // A zero-delay timer only runs when events are handled. Its count rising inside SetPos and
    // inside CheckCancelButton shows both of them process waiting events.
    QTimer::singleShot(0, [&] { ++ran; });
    progress.SetPos(1);
    EXPECT_EQ(ran, 1);
    QTimer::singleShot(0, [&] { ++ran; });
    progress.CheckCancelButton();
    EXPECT_EQ(ran, 2);
}

// ---- CManualInput ------------------------------------------------------------------------

TEST(ManualInput, LimitsLineAndButtonsFromTheLimitTexts) {
    // The limit texts are read by their leading number, 1000 and 2000. The middle button is their
    // midpoint, (1000 + 2000) / 2 = 1500. All values are shown with '.' grouping.
    CManualInput in;
    in.lowLimitText = "1000 Hz";
    in.highLimitText = "2000 Hz";
    in.initialValue = 1200;
    QString limits, low, middle, high, field;
    whenModal([&](QDialog* d) {
        auto* dlg = static_cast<CManualInput*>(d);
        limits = dlg->GetDlgItemText(1050);
        low = dlg->GetDlgItemText(1315);
        middle = dlg->GetDlgItemText(1316);
        high = dlg->GetDlgItemText(1317);
        field = dlg->GetDlgItemText(1103);
        // Item 1306 is expected hidden in this box.
        EXPECT_FALSE(dlg->GetDlgItem(1306)->isVisible());
        vyxtest::screenshot(dlg, "manualinput");
        // Clicking a limit button ends the box with IDOK and puts that button's value in result.
        QTest::mouseClick(dlg->GetDlgItem(1316), Qt::LeftButton);
    });
    EXPECT_EQ(in.DoModal(), IDOK);
    EXPECT_EQ(limits, "Valid value from 1.000 Hz to 2.000 Hz");
    EXPECT_EQ(low, "1.000 Hz");
    EXPECT_EQ(middle, "1.500 Hz");
    EXPECT_EQ(high, "2.000 Hz");
    EXPECT_EQ(field, "1.200");
    EXPECT_EQ(in.result, 1500.0);
    EXPECT_EQ(in.lowValue, 1000.0);
    EXPECT_EQ(in.highValue, 2000.0);
}

TEST(ManualInput, TypedValueIsTakenWithEnter) {
    struct Case { int decimals; int sign; double initial; const char* keys; const char* shown; double result; };
    const Case cases[] = {
        {1, 0, 1234.5, "", "1.234.5", 1234.5},   // the same '.' for decimals and thousands
        {0, 0, 0, "145", "145", 145},
        {0, 1, 600, "-", "-600", -600},
        {2, 0, 0, "7a5", "0.75", 0.75},          // letters are dropped
    };
    for (const auto& c : cases) {
        CManualInput in;
        in.decimals = c.decimals;
        in.showSign = c.sign;
        in.initialValue = c.initial;
        QString shown;
        whenModal([&](QDialog* d) {
            auto* field = static_cast<CManualInput*>(d)->DlgItem<CNumEdit>(1103);
            field->setFocus();
            // Moves the cursor to the end without selecting, so the keys are added after the
            // initial text.
            field->end(false);
            QTest::keyClicks(field, c.keys);
            shown = field->text();
            QTest::keyClick(field, Qt::Key_Return);
        });
        EXPECT_EQ(in.DoModal(), IDOK) << c.keys;
        EXPECT_EQ(shown, QString(c.shown)) << c.keys;
        EXPECT_DOUBLE_EQ(in.result, c.result) << c.keys;
    }
}

// The box takes a value outside the limits it shows: the caller drops or clamps it.
TEST(ManualInput, AValueOutsideTheLimitsIsTakenForTheCallerToCheck) {
    struct Case { const char* low; const char* high; const char* keys; double result; };
    const Case cases[] = {
        {"0%", "100%", "150", 150},
        {"-900 Hz", "900 Hz", "-2000", -2000},
        {"50 Hz", "3600 Hz", "9", 9},
    };
    for (const auto& c : cases) {
        CManualInput in;
        in.lowLimitText = c.low;
        in.highLimitText = c.high;
        bool stayedOpen = false;
        whenModal([&](QDialog* d) {
            auto* field = static_cast<CManualInput*>(d)->DlgItem<CNumEdit>(1103);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, c.keys);
            QTest::keyClick(field, Qt::Key_Return);
            // Enter with a value beyond the limits must close the box. If it stays open, Escape
            // closes it so the test cannot hang.
            stayedOpen = d->isVisible();
            if (stayedOpen) QTest::keyClick(field, Qt::Key_Escape);
        });
        EXPECT_EQ(in.DoModal(), IDOK) << c.keys;
        EXPECT_FALSE(stayedOpen) << c.keys;
        EXPECT_DOUBLE_EQ(in.result, c.result) << c.keys;
    }
}

TEST(ManualInput, WithoutLimitsTheButtonsAreEmptyAndGiveZero) {
    // With only one limit text set, neither limit is shown. The upper button is empty and, when
    // clicked, ends the box with 0.
    CManualInput in;
    in.initialValue = 42;
    in.lowLimitText = "10 dB";  // the upper text is missing
    QString limits, low;
    whenModal([&](QDialog* d) {
        auto* dlg = static_cast<CManualInput*>(d);
        limits = dlg->GetDlgItemText(1050);
        low = dlg->GetDlgItemText(1315);
        QTest::mouseClick(dlg->GetDlgItem(1317), Qt::LeftButton);
    });
    EXPECT_EQ(in.DoModal(), IDOK);
    EXPECT_TRUE(limits.isEmpty());
    EXPECT_TRUE(low.isEmpty());
    EXPECT_EQ(in.result, 0.0);
}

TEST(ManualInput, EscapeCancels) {
    CManualInput in;
    in.initialValue = 5;
    // Escape goes to the focused widget if there is one, the way a user's key would.
    whenModal([](QDialog* d) { QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape); });
    EXPECT_EQ(in.DoModal(), IDCANCEL);
}

TEST(ManualInput, LeadingNumberReadsLikeAtof) {
    struct Case { const char* text; double value; };
    // Leading blanks are skipped and an exponent is read. A text with no number in front, or an
    // empty one, gives 0, and "7." reads as 7.
    const Case cases[] = {{"1000 Hz", 1000}, {" -12.5dB", -12.5}, {"3e2 x", 300}, {"Hz", 0}, {"", 0}, {"7.", 7}};
    for (const auto& c : cases) EXPECT_EQ(leadingNumber(c.text), c.value) << c.text;
}

// ---- CSceltaVFO, CInProgress ---------------------------------------------------------------

TEST(SceltaVFO, MustBeAnsweredWithAButton) {
    struct Case { int button; int vfo; };
    // Button 1031 chooses VFO 1 and button 1032 chooses VFO 0.
    for (const Case c : {Case{1031, 1}, Case{1032, 0}}) {
        CSceltaVFO dlg;
        // Set to -1 first, so the test can see that a button wrote the choice.
        dlg.selectedVfo = -1;
        bool openAfterEscape = false;
        whenModal([&](QDialog* d) {
            // Neither Escape nor a close request may end this box: only a button does.
            QTest::keyClick(d, Qt::Key_Escape);
            d->close();
            openAfterEscape = d->isVisible();
            vyxtest::screenshot(d, "sceltavfo");
            QTest::mouseClick(static_cast<CSceltaVFO*>(d)->GetDlgItem(c.button), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_TRUE(openAfterEscape);
        EXPECT_EQ(dlg.selectedVfo, c.vfo);
    }
}

TEST(InProgress, IsAPageWithItsText) {
    QWidget main;
    CInProgress page;
    // Create makes a child page of the given widget, not a window of its own.
    ASSERT_TRUE(page.Create(4002, &main));
    EXPECT_EQ(page.parentWidget(), &main);
    EXPECT_FALSE(page.isWindow());
    bool found = false;
    for (QLabel* l : page.findChildren<QLabel*>()) found = found || l->text() == "Work in progress ...";
    EXPECT_TRUE(found);
    page.show();
    vyxtest::screenshot(&page, "inprogress");
}

// ---- dialog-table factories ---------------------------------------------------------------

TEST(ProgramControls, DialogTablesMakeTheProgramsOwnControls) {
    registerProgramControls();
    // A second registration must not fail or duplicate the factories.
    registerProgramControls();  // twice is harmless
    // The "custom:" class names make buildDialog create the program's own control classes.
    // DS_VERTICAL makes the slider vertical.
    const DialogItem items[] = {
        {1, "custom:CMyBtnST", "ATT", 0, 0, 0, 0, 0, nullptr, DS_NONE},
        {2, "custom:CTimeEdit", "", 0, 0, 0, 0, 0, nullptr, DS_NONE},
        {3, "custom:CMySliderControl", "", 0, 0, 0, 0, 0, nullptr, DS_VERTICAL},
        {4, "custom:CZipSliderCtl", "", 0, 0, 0, 0, 0, nullptr, DS_NONE},
        {5, "custom:CNumEdit", "", 0, 0, 0, 0, 0, nullptr, DS_NONE},
        {6, "custom:CMyGridCtrl", "", 0, 0, 0, 0, 0, nullptr, DS_NONE},
        {7, "custom:CODrawCombo", "", 0, 0, 0, 0, 0, nullptr, DS_NONE},
    };
    // The item count is taken from the array, so adding a row needs no other change.
    const DialogTemplate t = {31500, "test", 0, 0, "MS Shell Dlg", 8, items, sizeof(items) / sizeof(items[0])};
    QWidget w;
    buildDialog(&w, t);
    auto* button = qobject_cast<CMyBtnST*>(findControl(&w, 1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "ATT");
    EXPECT_NE(qobject_cast<CTimeEdit*>(findControl(&w, 2)), nullptr);
    auto* slider = qobject_cast<CMySliderControl*>(findControl(&w, 3));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->orientation(), Qt::Vertical);
    EXPECT_NE(qobject_cast<CZipSliderCtl*>(findControl(&w, 4)), nullptr);
    EXPECT_NE(qobject_cast<CNumEdit*>(findControl(&w, 5)), nullptr);
    EXPECT_NE(qobject_cast<CMyGridCtrl*>(findControl(&w, 6)), nullptr);
    EXPECT_NE(qobject_cast<CODrawCombo*>(findControl(&w, 7)), nullptr);
}

// ---- CPathDialog ----------------------------------------------------------------------------

TEST(PathDialog, FileNameRules) {
    struct Case { const char* name; bool valid; };
    const Case cases[] = {
        {"Recordings", true}, {"New folder", true}, {"a.b", true}, {"", false}, {"name ", false},
        {"name.", false}, {"\tname", false}, {".hidden", false}, {"..", false}, {"a|b", false},
        {"a:b", false}, {"a\\b", false}, {"a*b", false}, {"a?b", false}, {"a<b", false}, {"a\"b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CPathDialog::IsFileNameValid(c.name), c.valid) << c.name;
}

TEST(PathDialog, MakeSurePathExistsChecksAndCreatesEveryLevel) {
    QTemporaryDir tmp;
    const QString base = tmp.path();
    QFile blocker(base + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case { QString path; bool checkOnly; int result; };
    // Result 0 means the path is valid, or exists or was created. 1 means the path is refused, and
    // 2 means a file blocks a level. The root alone is valid, while empty, relative, '..' and
    // over-long paths, an empty level and a trailing '/' are all refused.
    const Case cases[] = {
        {"/", true, 0},
        {"/", false, 0},
        {"", true, 1},
        {"relative/dir", true, 1},
        {base + "/a|b", true, 1},
        {base + "/Temp/", true, 1},                  // a '/' at the end
        {base + "//x", true, 1},                     // an empty level
        {base + "/../etc", true, 1},
        {"/" + QString(CPathDialog::kMaxPath, 'a'), true, 1},
        {base + "/New folder/Sub", true, 0},         // valid, nothing created
        {base + "/file/sub", false, 2},              // a file stands where a folder must be
    };
    for (const auto& c : cases) EXPECT_EQ(CPathDialog::MakeSurePathExists(c.path, c.checkOnly), c.result) << qPrintable(c.path);
    // The check-only case above must have created nothing. Only the call that follows makes both
    // levels.
    EXPECT_FALSE(QFileInfo::exists(base + "/New folder"));
    EXPECT_EQ(CPathDialog::MakeSurePathExists(base + "/New folder/Sub", false), 0);
    EXPECT_TRUE(QFileInfo(base + "/New folder/Sub").isDir());
}

TEST(PathDialog, ConfirmPathAsksOnceAndReports) {
    QTemporaryDir tmp;
    const QString base = tmp.path();
    QFile(base + "/file").open(QIODevice::WriteOnly);
    struct Case { QString path; int answer; int result; QList<int> boxIds; bool created; };
    // An existing folder asks nothing. A missing one asks once with string 131, even for two
    // levels: answering no gives -1 and creates nothing, answering yes gives 0 and creates both. A
    // refused path shows 132 and gives 1. A blocking file asks 131, then shows 133 and gives 2.
    const Case cases[] = {
        {base, IDYES, 0, {}, true},                              // exists: no question
        {base + "/New folder/Sub", IDNO, -1, {131}, false},
        {base + "/New folder/Sub", IDYES, 0, {131}, true},       // one question for both levels
        {base + "/a|b", IDYES, 1, {132}, false},
        {base + "/Temp/", IDYES, 1, {132}, false},
        {base + "/file/sub", IDYES, 2, {131, 133}, false},       // a file stands in the way
    };
    for (const auto& c : cases) {
        vyxtest::MessageBoxRecorder boxes(c.answer);
        EXPECT_EQ(CPathDialog::ConfirmPath(c.path), c.result) << qPrintable(c.path);
        ASSERT_EQ(boxes.boxes.size(), c.boxIds.size()) << qPrintable(c.path);
        for (int i = 0; i < c.boxIds.size(); ++i)
            EXPECT_EQ(boxes.boxes[i].text, loadString(c.boxIds[i]).replace("%1", c.path));
        EXPECT_EQ(QFileInfo(c.path).isDir(), c.created) << qPrintable(c.path);
    }
}

TEST(PathDialog, BrowserAcceptsAConfirmedFolderOnly) {
    QTemporaryDir tmp;
    const QString wanted = tmp.path() + "/Audio/2026";
    vyxtest::MessageBoxRecorder boxes(IDYES);
    CPathDialog dlg("Choose the folder", "Folder of the recordings", tmp.path());
    bool stayedOpen = false, okEnabledAtStart = false;
    QString initial;
    whenModal([&](QDialog* d) {
        auto* browser = dlg.browser();
        ASSERT_EQ(browser, d);
        auto* edit = browser->pathEdit();
        initial = edit->text();
        okEnabledAtStart = browser->okButton()->isEnabled();
        edit->clear();
        // A refused path makes OK show a box, which the recorder answers, and the browser stays
        // open.
        QTest::keyClicks(edit, tmp.path() + "/a|b");
        QTest::mouseClick(browser->okButton(), Qt::LeftButton);
        stayedOpen = browser->isVisible();
        vyxtest::screenshot(browser, "pathdialog");
        edit->clear();
        // An empty path disables OK.
        EXPECT_FALSE(browser->okButton()->isEnabled());
        QTest::keyClicks(edit, wanted);
        QTest::mouseClick(browser->okButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(initial, tmp.path());
    EXPECT_TRUE(okEnabledAtStart);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dlg.GetPathName(), wanted);
    EXPECT_TRUE(QFileInfo(wanted).isDir());
    // One box for the refused path and one question for the missing folder, which the yes answer
    // created.
    ASSERT_EQ(boxes.boxes.size(), 2);  // 132 for a|b, then 131
}

TEST(PathDialog, CancelGivesMinusOne) {
    CPathDialog dlg("", "", "");
    // Rejecting the browser makes DoModal return -1 rather than 0.
    whenModal([](QDialog* d) { d->reject(); });
    EXPECT_EQ(dlg.DoModal(), -1);
}

}  // namespace
