/*
 * Tests CNumEdit, a number field shaped by SetFormat, in which '.' groups every three digits and
 * ',' marks the decimals. It covers SetValue and GetValue round trips, typing, Backspace, Delete,
 * cut, copy, paste and drop, all of which reformat the text. It also checks the notifications a
 * Fixture's dialog receives through vyx::ControlNotifications, keyed by the edit's object name.
 * The last test checks that CGCColorEdit returns the previous colours, applies them to its palette
 * and validates font changes.
 */
#include "controls/ControlNotify.h"
#include "controls/NumEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// The edit's id is 1000 from its object name. Every (id, code) the dialog receives is appended to
// got, in order. The dialog is shown and the edit focused before any keys are sent.
struct Fixture {
    QDialog parent;
    CNumEdit* edit = new CNumEdit(&parent);
    QList<QPair<int, int>> got;
    Fixture() {
        edit->setObjectName("1000");
        new vyx::ControlNotifications(&parent, [this](int id, int code) { got.append({id, code}); });
        parent.resize(200, 40);
        edit->setGeometry(5, 5, 180, 24);
        parent.show();
        edit->setFocus();
    }
    void type(const QString& s) { QTest::keyClicks(edit, s); }
};

// A CNumEdit with no SetFormat call shows 0 with no decimals.
TEST(NumEdit, DefaultFieldShowsFormattedZero) {
    CNumEdit e;
    EXPECT_EQ(e.text(), "0");
    EXPECT_EQ(e.GetValue(), 0.0);
}

struct ValueCase {
    int decimals, minD, maxD, showSign, signFirst;
    double value;
    const char* shown;
    double readBack;
};

// SetValue rounds to the decimals and groups the integer digits. With showSign set, a sign is
// always shown, and signFirst puts it in front; otherwise '-' follows the digits. GetValue parses
// the shown text, so 7.06 with one decimal reads back as 7.1.
TEST(NumEdit, SetValueShowsAndReadsBack) {
    const ValueCase cases[] = {
        {2, 1, 11, 0, 0, 0.05, "0,05", 0.05},
        {2, 1, 11, 0, 0, 1234.5, "1.234,50", 1234.5},
        {2, 1, 11, 0, 0, 12345.67, "12.345,67", 12345.67},
        {0, 1, 9, 0, 0, 0, "0", 0},
        {0, 1, 9, 0, 0, 140700000, "140.700.000", 140700000},
        {0, 1, 9, 1, 1, -600, "-600", -600},
        {0, 1, 9, 1, 1, 600, "+600", 600},
        {3, 1, 2, 0, 0, 0.05, "0,050", 0.05},      // minimum raised to 4, maximum stays 2
        {1, 1, 11, 0, 0, 7.06, "7,1", 7.1},        // rounded to the decimals
        {0, 1, 11, 1, 0, -250, "250-", -250},      // sign after the number still reads negative
    };
    for (const auto& c : cases) {
        CNumEdit e;
        e.SetFormat(c.decimals, ',', 0, c.minD, c.maxD, c.showSign, c.signFirst, 0);
        e.SetValue(c.value);
        EXPECT_EQ(e.text(), QString(c.shown)) << c.value;
        EXPECT_DOUBLE_EQ(e.GetValue(), c.readBack) << c.shown;
    }
}

TEST(NumEdit, ValueWithTooManyDigitsKeepsPreviousText) {
    CNumEdit e;
    e.SetFormat(3, ',', 0, 1, 2, 0, 0, 0);  // at most 2 digits, at least 4: nothing fits but 0,0xx
    e.SetValue(0.05);
    // 1 would need more digits than the maximum, so SetValue is refused and the text from 0.05
    // stays.
    e.SetValue(1);
    EXPECT_EQ(e.text(), "0,050");
}

TEST(NumEdit, TypingNineDigitsGroupsThemAndRefusesTheTenth) {
    Fixture f;
    f.edit->SetFormat(0, ',', 0, 1, 9, 0, 0, 1);
    f.edit->SetValue(0);
    // end(false) puts the caret after the last digit without selecting. Each digit is grouped as
    // it arrives, and the tenth is refused because at most 9 digits are allowed.
    f.edit->end(false);
    f.type("140700000");
    EXPECT_EQ(f.edit->text(), "140.700.000");
    f.edit->end(false);
    f.type("5");
    EXPECT_EQ(f.edit->text(), "140.700.000");
    EXPECT_EQ(f.edit->GetValue(), 140700000.0);
}

TEST(NumEdit, DigitsEnterFromTheRightThroughTheDecimalPoint) {
    Fixture f;
    f.edit->SetFormat(2, ',', 0, 1, 11, 0, 0, 0);
    f.edit->SetValue(0);
    f.edit->end(false);
    // With two decimals, digits come in from the right: 0,00 becomes 0,01 and then 0,15.
    f.type("1");
    EXPECT_EQ(f.edit->text(), "0,01");
    f.type("5");
    EXPECT_EQ(f.edit->text(), "0,15");
    EXPECT_DOUBLE_EQ(f.edit->GetValue(), 0.15);
}

TEST(NumEdit, LettersAndShortcutCharactersAreDropped) {
    Fixture f;
    f.edit->SetValue(12);
    f.edit->end(false);
    // Letters and the '.' and ',' characters are not digits and are dropped. The Ctrl+V press does
    // not change the text either.
    f.type("a,x.");
    QTest::keyClick(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.edit->text(), "12");
}

TEST(NumEdit, SignKeysChangeTheSign) {
    Fixture f;
    f.edit->SetFormat(0, ',', 0, 1, 9, 1, 1, 0);
    f.edit->SetValue(-600);
    EXPECT_EQ(f.edit->text(), "-600");
    f.edit->end(false);
    // Typing '+' or '-' at the end flips the sign and leaves the digits alone.
    f.type("+");
    EXPECT_EQ(f.edit->text(), "+600");
    EXPECT_EQ(f.edit->GetValue(), 600.0);
    f.type("-");
    EXPECT_EQ(f.edit->GetValue(), -600.0);
}

TEST(NumEdit, BackspaceBehindAGroupSeparatorBringsItBack) {
    Fixture f;
    f.edit->SetValue(1234);
    ASSERT_EQ(f.edit->text(), "1.234");
    // Caret 2 sits just behind the '.' of "1.234". Backspace removes only that separator,
    // reformatting puts it back, and the caret stays at 2.
    f.edit->setCursorPosition(2);
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    EXPECT_EQ(f.edit->text(), "1.234");
    EXPECT_EQ(f.edit->cursorPosition(), 2);
    // A real digit goes: the caret keeps its place beside the 3.
    f.edit->setCursorPosition(4);
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    EXPECT_EQ(f.edit->text(), "124");
}

TEST(NumEdit, DeleteReformats) {
    Fixture f;
    f.edit->SetValue(12345);
    f.edit->setCursorPosition(0);
    // Delete at 0 removes the 1 of "12.345", and the remaining 2345 is regrouped.
    QTest::keyClick(f.edit, Qt::Key_Delete);
    EXPECT_EQ(f.edit->text(), "2.345");
}

TEST(NumEdit, OwnerTextIsFormattedAndSameTextChangesNothing) {
    CNumEdit e;
    // SetWindowText formats the owner's text and returns false only when the result equals what is
    // already shown.
    EXPECT_TRUE(e.SetWindowText("1234"));
    EXPECT_EQ(e.text(), "1.234");
    EXPECT_FALSE(e.SetWindowText("1.234"));
    e.SetFormat(0, ',', 0, 1, 3, 0, 0, 0);
    EXPECT_TRUE(e.SetWindowText("98765"));  // too many digits: ignored
    EXPECT_EQ(e.text(), "1.234");
    EXPECT_TRUE(e.SetWindowText("-77"));    // the sign is not taken
    EXPECT_EQ(e.GetValue(), 77.0);
}

TEST(NumEdit, CutOfADigitFormatsAndPutsTheCaretBehindTheNext) {
    Fixture f;
    f.edit->SetValue(12345);
    ASSERT_EQ(f.edit->text(), "12.345");
    // The selection is the 3 of "12.345". After the cut, 1245 is regrouped and the caret lands at
    // 4, just behind the 4.
    f.edit->setSelection(3, 1);
    f.edit->Cut();
    EXPECT_EQ(f.edit->text(), "1.245");
    EXPECT_EQ(f.edit->cursorPosition(), 4);
    EXPECT_EQ(QApplication::clipboard()->text(), "3");
}

TEST(NumEdit, CopyWithoutSelectionLeavesClipboardEmpty) {
    Fixture f;
    QApplication::clipboard()->setText("old");
    f.edit->SetValue(55);
    // Copy with nothing selected empties the clipboard instead of keeping "old". Copying a
    // selection gives the digits without group separators.
    f.edit->deselect();
    f.edit->Copy();
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
    f.edit->SetValue(1234);
    f.edit->selectAll();
    f.edit->Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "1234");
}

TEST(NumEdit, PastedTextKeepsDigitsOnlyAndSignsSetTheSign) {
    Fixture f;
    f.edit->SetFormat(0, ',', 0, 1, 9, 1, 1, 0);
    f.edit->SetValue(5);
    // Pasting over a selection keeps only the digits (12). A '-' in the pasted text makes the
    // value negative, and without one the sign shown is '+'.
    f.edit->selectAll();
    QApplication::clipboard()->setText("12x");
    f.edit->Paste();
    EXPECT_EQ(f.edit->text(), "+12");
    EXPECT_EQ(f.edit->GetValue(), 12.0);
    f.edit->selectAll();
    QApplication::clipboard()->setText("-1.500 Hz");
    // Shift+Insert is handled as a paste too.
    QTest::keyClick(f.edit, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(f.edit->text(), "-1.500");
    EXPECT_EQ(f.edit->GetValue(), -1500.0);
}

TEST(NumEdit, DroppedTextKeepsDigitsOnly) {
    Fixture f;
    f.edit->SetFormat(0, ',', 0, 1, 9, 1, 0, 0);  // sign shown after the number
    f.edit->SetValue(0);
    QMimeData mime;
    mime.setText("-7a05 kHz");
    // The drop point is near the right edge. From "-7a05 kHz" only 705 and the '-' are taken, and
    // the sign is shown after the number, as this format asks.
    const QPoint at(f.edit->width() - 4, f.edit->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.edit, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.edit, &drop);
    EXPECT_EQ(f.edit->text(), "705-");
    EXPECT_EQ(f.edit->GetValue(), -705.0);
}

TEST(NumEdit, PasteOfTooManyDigitsKeepsTheText) {
    Fixture f;
    f.edit->SetFormat(0, ',', 0, 1, 4, 0, 0, 0);
    f.edit->SetValue(12);
    f.edit->end(false);
    // 12 followed by 999 would be five digits, above the maximum of 4, so the whole paste is
    // refused.
    QApplication::clipboard()->setText("999");
    f.edit->Paste();
    EXPECT_EQ(f.edit->text(), "12");
}

TEST(NumEdit, NotificationsReachTheParent) {
    Fixture f;
    f.edit->SetFormat(0, ',', 0, 1, 9, 0, 0, 1);
    f.edit->EnableRightClickNotify();
    // A right click is reported as a button down and a button up. Return is reported as
    // NOTIFY_ENTER here, unlike in EnterWithoutEnterNotifySendsNothing, where SetFormat is not
    // called.
    QTest::mouseClick(f.edit, Qt::RightButton);
    QTest::keyClick(f.edit, Qt::Key_Return);
    ASSERT_EQ(f.got.size(), 3);
    EXPECT_EQ(f.got[0], qMakePair(1000, int(vyx::WM_RBUTTONDOWN)));
    EXPECT_EQ(f.got[1], qMakePair(1000, int(vyx::WM_RBUTTONUP)));
    EXPECT_EQ(f.got[2], qMakePair(1000, int(vyx::NOTIFY_ENTER)));
    f.got.clear();
    // The left release is posted: it arrives once the click has been handled.
    QTest::mouseClick(f.edit, Qt::LeftButton);
    // The left release is not yet in got right after the click. QTRY_COMPARE processes events
    // until it arrives.
    EXPECT_TRUE(f.got.isEmpty());
    QTRY_COMPARE(f.got.size(), 1);
    EXPECT_EQ(f.got[0], qMakePair(1000, int(vyx::WM_LBUTTONUP)));
}

TEST(NumEdit, EnterWithoutEnterNotifySendsNothing) {
    Fixture f;
    QTest::keyClick(f.edit, Qt::Key_Return);
    // Events are processed first so that a queued notification would show up in got.
    QApplication::processEvents();
    EXPECT_TRUE(f.got.isEmpty());
}

TEST(ColorEdit, ColoursAndFonts) {
    CGCColorEdit e;
    const QColor before = e.BkColor();
    // SetBkColor and SetTextColor return the colour that was set before. The new colours land in
    // the palette's Base and Text roles.
    EXPECT_EQ(e.SetBkColor(Qt::black), before);
    const QColor textBefore = e.TextColor();
    EXPECT_EQ(e.SetTextColor(QColor(90, 230, 90)), textBefore);
    EXPECT_EQ(e.palette().color(QPalette::Base), QColor(Qt::black));
    EXPECT_EQ(e.palette().color(QPalette::Text), QColor(90, 230, 90));
    // An empty face name or a zero point size is refused.
    EXPECT_FALSE(e.SetPointFont(10, ""));
    EXPECT_FALSE(e.SetPointFont(0, "Sans"));
    ASSERT_TRUE(e.SetPointFont(14, "Sans"));
    EXPECT_EQ(e.font().pointSize(), 14);
    // SetFontBold sets the weight to QFont::Black and keeps the point size.
    ASSERT_TRUE(e.SetFontBold());
    EXPECT_EQ(e.font().weight(), QFont::Black);
    EXPECT_EQ(e.font().pointSize(), 14);
    vyxtest::screenshot(&e, "colouredit");
}

}  // namespace
