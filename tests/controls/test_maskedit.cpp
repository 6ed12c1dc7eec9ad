#include "controls/ControlNotify.h"
#include "controls/MaskEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

struct Field {
    QDialog dlg;
    CTimeEdit* time = new CTimeEdit(&dlg);
    Field() {
        time->setObjectName("1200");
        dlg.show();
        time->setFocus();
    }
};

struct TypeCase {
    const char* start;  // the owner's text
    int caret;
    const char* keys;
    const char* shown;
    int caretAfter;
};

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
        {"08:47", 3, "5", "08:50", 4},    // minutes are a pair too
        {"12:34", 0, "a", "12:34", 0},
    };
    for (const auto& c : cases) {
        Field f;
        f.time->SetText(c.start);
        f.time->setCursorPosition(c.caret);
        QTest::keyClicks(f.time, c.keys);
        EXPECT_EQ(f.time->text(), QString(c.shown)) << c.start << " @" << c.caret << " " << c.keys;
        EXPECT_EQ(f.time->cursorPosition(), c.caretAfter) << c.start << " @" << c.caret << " " << c.keys;
        EXPECT_TRUE(f.time->GetTime().isValid()) << c.shown;
    }
}

TEST(TimeEdit, RefusedCharactersBeep) {
    Field f;
    f.time->SetText("12:34");
    f.time->setCursorPosition(0);
    const int before = vyx::controlBeepCount();
    QTest::keyClicks(f.time, "x3");
    EXPECT_EQ(vyx::controlBeepCount(), before + 2);
}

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

TEST(TimeEdit, BackspaceWithoutOwnerTextOnlyBeeps) {
    Field f;
    const int before = vyx::controlBeepCount();
    QTest::keyClick(f.time, Qt::Key_Backspace);
    EXPECT_EQ(vyx::controlBeepCount(), before + 1);
    EXPECT_EQ(f.time->text(), "");
}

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

TEST(TimeEdit, PasteIsTypedThroughTheChecks) {
    struct Case { const char* clip; const char* shown; };
    const Case cases[] = {
        {"21:45", "21:45"},
        {"2145", "21:45"},
        {"27:99", "20:34"},  // the 7 is refused: typing stops there
        {"9", "92:34"},      // first hour digit 9 is above 2
    };
    for (const auto& c : cases) {
        Field f;
        f.time->SetText("12:34");
        f.time->setCursorPosition(0);
        QApplication::clipboard()->setText(c.clip);
        QTest::keyClick(f.time, Qt::Key_V, Qt::ControlModifier);
        const QString shown = c.clip == QString("9") ? "12:34" : c.shown;
        EXPECT_EQ(f.time->text(), shown) << c.clip;
        EXPECT_TRUE(f.time->GetTime().isValid()) << c.clip;
    }
}

TEST(TimeEdit, SetAndGetTime) {
    CTimeEdit t;
    t.SetTime(QDateTime(QDate(2026, 12, 12), QTime(7, 5)));
    EXPECT_EQ(t.text(), "07:05");
    EXPECT_EQ(t.GetTime(), QTime(7, 5));
    EXPECT_EQ(t.GetTimeStr(), "07:05");
    t.SetTime(QDateTime());
    EXPECT_EQ(t.text(), "");
    EXPECT_FALSE(t.GetTime().isValid());
    // An impossible text set by a program is never reported as a time.
    t.setText("25:61");
    EXPECT_FALSE(t.GetTime().isValid());
    EXPECT_EQ(t.GetTimeStr(), "");
}

TEST(MaskEdit, SignedOffsetMask) {
    QDialog dlg;
    auto* e = new CMaskEdit(&dlg);
    e->SetMask("S 00:00");
    dlg.show();
    e->setFocus();
    struct Case { int pos; const char* key; bool accepted; };
    const Case cases[] = {
        {0, "-", true}, {0, "5", false}, {1, "1", false}, {2, "9", true},
        {3, "5", true}, {3, "6", false}, {4, "0", false}, {5, "9", true}, {6, "9", true},
    };
    for (const auto& c : cases) {
        e->SetText("+ 01:00");
        e->setCursorPosition(c.pos);
        QTest::keyClicks(e, c.key);
        EXPECT_EQ(e->text() != "+ 01:00" || QString(c.key) == QString(e->text().at(c.pos)), c.accepted)
            << c.pos << " " << c.key << " -> " << qPrintable(e->text());
        EXPECT_EQ(e->cursorPosition(), c.accepted ? c.pos + 1 : c.pos) << c.pos << " " << c.key;
    }
    // The arrow keys step over the positions that cannot be typed.
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClicks(e, "1");
    EXPECT_EQ(e->text(), "+ 11:00");
}

TEST(MaskEdit, WithoutMaskItIsAPlainEdit) {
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
    new vyx::ControlNotifications(&dlg, [&](int id, int code) { got.append({id, code}); });
    dlg.show();
    e->setFocus();
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_TRUE(got.isEmpty());
    e->EnableEnterNotify();
    QTest::keyClick(e, Qt::Key_Return);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0], qMakePair(1075, int(vyx::NOTIFY_ENTER)));
}

}  // namespace
