/*
 * Tests CTimeEdit, an HH:MM field that checks every typed, pasted or dropped character against
 * hour and minute limits. It also tests CMaskEdit, both with the signed mask "S 00:00" and without
 * a mask. For each case, a fresh Field fixture sets the owner's text with SetText and places the
 * caret. The case then sends keys, clipboard pastes or drag-and-drop events, and compares the
 * text, caret, GetTime and the beep counter from vyx::controlBeepCount. The last test checks that
 * Return reaches the dialog through vyx::ControlNotifications only after EnableEnterNotify.
 */
#include "controls/ControlNotify.h"
#include "controls/MaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Each Field is a new dialog with a focused time edit, so no text, caret or owner digits carry
// over from one case to the next.
struct Field {
    QDialog dlg;
    CTimeEdit* time = new CTimeEdit(&dlg);
    Field() {
        time->setObjectName("1200");
        dlg.show();
        time->setFocus();
    }
};

// start is applied with SetText and later restored by Backspace. caret is where typing begins, and
// shown with caretAfter is the expected result.
struct TypeCase {
    const char* start;  // the owner's text
    int caret;
    const char* keys;
    const char* shown;
    int caretAfter;
};

// Typing overwrites in place and skips the ':'. For example, "19" from caret 0 writes 1 and then
// 9, and the caret jumps over the ':' to 3. A refused key leaves both the text and the caret as
// they were.
TEST(TimeEdit, TypingOverwritesWithinTheLimits) {
    const TypeCase cases[] = {
        {"12:34", 0, "24", "22:34", 1},   // 24 is above the hour limit: the 4 is refused
        {"12:34", 0, "19", "19:34", 3},   // the ':' is typed by the control itself
        {"12:34", 2, "5", "12:54", 4},    // at the ':' the literal comes first, then 0-5
        {"12:34", 2, "6", "12:34", 3},    // a 6 cannot start the minutes
        {"12:34", 3, "59", "12:59", 5},
        {"12:50", 3, "5", "12:50", 4},
        {"12:34", 5, "1", "12:34", 5},    // beyond the mask
        {"19:34", 0, "2", "20:34", 1},    // 29 is no hour: the second digit drops to 0
        {"08:47", 3, "5", "08:57", 4},    // 57 is a minute: the second digit stays
        {"23:59", 0, "1", "13:59", 1},
        {"12:34", 0, "a", "12:34", 0},
    };
    for (const auto& c : cases) {
        Field f;
        f.time->SetText(c.start);
        f.time->setCursorPosition(c.caret);
        QTest::keyClicks(f.time, c.keys);
        EXPECT_EQ(f.time->text(), QString(c.shown)) << c.start << " @" << c.caret << " " << c.keys;
        EXPECT_EQ(f.time->cursorPosition(), c.caretAfter) << c.start << " @" << c.caret << " " << c.keys;
        // Every case, refused keys included, must still leave a valid time.
        EXPECT_TRUE(f.time->GetTime().isValid()) << c.shown;
    }
}

// 'x' is no digit, and no hour starts with 3, so both keys are refused and each one beeps.
TEST(TimeEdit, RefusedCharactersBeep) {
    Field f;
    f.time->SetText("12:34");
    f.time->setCursorPosition(0);
    const int before = vyx::controlBeepCount();
    QTest::keyClicks(f.time, "x3");
    EXPECT_EQ(vyx::controlBeepCount(), before + 2);
}

// Backspace does not delete here. It moves left and puts back the owner's digit: first the 5 at
// position 4, then the 1 at position 3, which was never changed.
TEST(TimeEdit, BackspaceRestoresTheOwnersDigit) {
    Field f;
    f.time->SetText("08:15");
    f.time->setCursorPosition(3);
    QTest::keyClicks(f.time, "19");
    ASSERT_EQ(f.time->text(), "08:19");
    QTest::keyClick(f.time, Qt::Key_Backspace);
    EXPECT_EQ(f.time->text(), "08:15");
    EXPECT_EQ(f.time->cursorPosition(), 4);
    QTest::keyClick(f.time, Qt::Key_Backspace);
    EXPECT_EQ(f.time->text(), "08:15");
    EXPECT_EQ(f.time->cursorPosition(), 3);
}

// With no owner text set, there is nothing to restore, so Backspace only beeps and the field stays
// empty.
TEST(TimeEdit, BackspaceWithoutOwnerTextOnlyBeeps) {
    Field f;
    const int before = vyx::controlBeepCount();
    QTest::keyClick(f.time, Qt::Key_Backspace);
    EXPECT_EQ(vyx::controlBeepCount(), before + 1);
    EXPECT_EQ(f.time->text(), "");
}

// Delete, Insert and Ctrl+X leave the text unchanged. Ctrl+X still puts the selection on the
// clipboard.
TEST(TimeEdit, InsertDeleteAndCutChangeNothing) {
    Field f;
    f.time->SetText("12:34");
    f.time->setCursorPosition(1);
    QTest::keyClick(f.time, Qt::Key_Delete);
    QTest::keyClick(f.time, Qt::Key_Insert);
    f.time->selectAll();
    QTest::keyClick(f.time, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(f.time->text(), "12:34");
    EXPECT_EQ(QApplication::clipboard()->text(), "12:34");  // cut copies only
}

TEST(TimeEdit, PasteAndDropAreTypedThroughTheChecks) {
    struct Case { const char* text; int at; const char* shown; };
    const Case cases[] = {
        {"21:45", 0, "21:45"},
        {"2145", 0, "21:45"},   // the ':' is typed by the control
        {"27:99", 0, "22:34"},  // the 7 is refused: typing stops there
        {"9", 0, "12:34"},      // no hour starts with 9
        {"2", 0, "22:34"},
        {"99", 3, "12:34"},
        {"5x", 3, "12:54"},
    };
    // Each case is tried as a Ctrl+V paste and as a drop, and both must give the same text.
    // Characters are typed one by one until the first refused one. For example, "27:99" writes the
    // 2, then the 7 is refused, giving "22:34".
    for (const auto& c : cases) {
        for (bool drop : {false, true}) {
            Field f;
            f.time->SetText("12:34");
            f.time->setCursorPosition(c.at);
            if (drop) {
                QMimeData mime;
                mime.setText(c.text);
                // Steps right from the left edge until cursorPositionAt reaches c.at, so the drop
                // lands at the same caret position the paste uses.
                QPoint at(0, f.time->height() / 2);
                while (at.x() < f.time->width() && f.time->cursorPositionAt(at) < c.at) at.rx()++;
                // The drag-enter event goes first so the widget can accept the drop that follows.
                QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(f.time, &enter);
                QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(f.time, &dropEvent);
            } else {
                QApplication::clipboard()->setText(c.text);
                QTest::keyClick(f.time, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(f.time->text(), QString(c.shown)) << c.text << (drop ? " dropped" : " pasted");
            EXPECT_TRUE(f.time->GetTime().isValid()) << c.text;
        }
    }
}

TEST(TimeEdit, NoImpossibleTimeByTyping) {
    // Every two-key sequence at every position leaves a time of 00:00 to 23:59.
    for (int at = 0; at < 5; ++at) {
        for (char a = '0'; a <= '9'; ++a) {
            for (char b = '0'; b <= '9'; ++b) {
                Field f;
                f.time->SetText("19:59");
                f.time->setCursorPosition(at);
                QTest::keyClicks(f.time, QString(QChar(a)) + QChar(b));
                ASSERT_TRUE(f.time->GetTime().isValid()) << at << a << b << " -> " << qPrintable(f.time->text());
            }
        }
    }
}

TEST(TimeEdit, SetAndGetTime) {
    CTimeEdit t;
    // Only the time of day is shown. An invalid QDateTime clears the field and makes GetTime
    // invalid.
    t.SetTime(QDateTime(QDate(2026, 12, 12), QTime(7, 5)));
    EXPECT_EQ(t.text(), "07:05");
    EXPECT_EQ(t.GetTime(), QTime(7, 5));
    EXPECT_EQ(t.GetTimeStr(), "07:05");
    t.SetTime(QDateTime());
    EXPECT_EQ(t.text(), "");
    EXPECT_FALSE(t.GetTime().isValid());
    // An impossible text set by a program is never reported as a time.
    t.setText("25:61");
    // QLineEdit::setText bypasses the checks. GetTime and GetTimeStr still report no time for
    // "25:61".
    EXPECT_FALSE(t.GetTime().isValid());
    EXPECT_EQ(t.GetTimeStr(), "");
}

TEST(MaskEdit, SignedOffsetMask) {
    QDialog dlg;
    auto* e = new CMaskEdit(&dlg);
    // The mask gives position 0 to a sign, 1 to a blank, 2-3 to the hours, 4 to the ':' and 5-6 to
    // the minutes.
    e->SetMask("S 00:00");
    dlg.show();
    e->setFocus();
    // The hours (positions 2-3) and the minutes (5-6) are checked as pairs around the ':'.
    struct Case { const char* start; int pos; const char* key; const char* shown; };
    // A hour pair that would go above 23 is refused, e.g. 2 then 4. A leading 2 over a 9 turns the
    // second digit into 0, so 19 becomes 20. Minutes refuse a first digit above 5.
    const Case cases[] = {
        {"+ 01:00", 0, "-", "- 01:00"}, {"+ 01:00", 0, "5", "+ 01:00"},
        {"+ 01:00", 1, "1", "+ 01:00"},                                     // the blank cannot be typed
        {"+ 01:00", 2, "9", "+ 01:00"}, {"+ 01:00", 2, "1", "+ 11:00"},
        {"+ 01:00", 3, "8", "+ 08:00"},                                     // -08:00 and the like
        {"+ 21:00", 3, "4", "+ 21:00"}, {"+ 19:00", 2, "2", "+ 20:00"},
        {"+ 01:00", 4, "0", "+ 01:00"},                                     // nor the ':'
        {"+ 01:00", 5, "6", "+ 01:00"}, {"+ 01:00", 5, "3", "+ 01:30"},
        {"+ 01:00", 6, "9", "+ 01:09"},
    };
    for (const auto& c : cases) {
        e->SetText(c.start);
        e->setCursorPosition(c.pos);
        QTest::keyClicks(e, c.key);
        EXPECT_EQ(e->text(), QString(c.shown)) << c.start << " @" << c.pos << " " << c.key;
    }
    // The arrow keys step over the positions that cannot be typed.
    e->SetText("+ 01:00");
    e->setCursorPosition(0);
    // After two Right presses from position 0, the caret is at the first hour digit, so the typed
    // 1 lands at position 2.
    QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClicks(e, "1");
    EXPECT_EQ(e->text(), "+ 11:00");
    // A pasted offset steps over the blank and the ':' of the text.
    e->SetText("+ 01:00");
    e->setCursorPosition(0);
    // Pasted over the whole mask, "- 05:30" comes out unchanged: its sign and digits are typed,
    // and its blank and ':' line up with the mask's literals.
    QApplication::clipboard()->setText("- 05:30");
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "- 05:30");
}

TEST(MaskEdit, WithoutMaskItIsAPlainEdit) {
    // Without SetMask, letters and spaces are accepted and Backspace deletes as usual.
    CMaskEdit e;
    e.show();
    QTest::keyClicks(&e, "abc 1");
    EXPECT_EQ(e.text(), "abc 1");
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), "abc ");
}

TEST(MaskEdit, EnterNotifiesTheParentWhenEnabled) {
    QDialog dlg;
    auto* e = new CMaskEdit(&dlg);
    e->setObjectName("1075");
    QList<QPair<int, int>> got;
    // The parent's notification hook receives the control's id, taken from its object name (1075),
    // together with a notification code.
    new vyx::ControlNotifications(&dlg, [&](int id, int code) { got.append({id, code}); });
    dlg.show();
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Return);
    // Before EnableEnterNotify, Return reaches no one.
    EXPECT_TRUE(got.isEmpty());
    e->EnableEnterNotify();
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], qMakePair(1075, int(vyx::NOTIFY_ENTER)));
}

}  // namespace
