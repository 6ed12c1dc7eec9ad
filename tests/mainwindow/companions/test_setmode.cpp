// The set-mode page against the simulated transceiver: what it reads when shown and once a
// second, what each control sends, and the clock fields' checks.
#include "controls/MaskEdit.h"
#include "mainwindow/SetMode.h"
#include "tests/mainwindow/companions/CompanionWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

// Fixture for the set-mode page's tests; each test gets a freshly started CompanionWindow (and so
// a fresh simulated transceiver) and reaches the page through the global g_pSetMode.
class SetModeTest : public ::testing::Test {
protected:
    // Skips the test when there is no session bus. Otherwise it starts the window and requires
    // that starting it created the page, because every test reaches the controls through `page`.
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        ASSERT_TRUE(w.start());
        ASSERT_NE(g_pSetMode, nullptr);
        page = g_pSetMode;
    }
    // The focus arriving at and leaving a field, as the window system reports it.
    static void focus(QWidget* field, bool in) {
        // The event goes straight to the field, so the page's focus handling runs even though the
        // window is never activated and Qt's real focus does not move.
        QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &e);
    }
    // Waits for the queued traffic to settle, then keeps only the frames starting "1A 05". This
    // drops the window's other traffic, such as its own polling.
    QStringList setModeFrames() {
        w.settle();
        QStringList out;
        for (const QString& f : w.frames())
            if (f.startsWith(QStringLiteral("1A 05"))) out << f;
        return out;
    }
    CompanionWindow w;
    CSetMode* page = nullptr;
};

}  // namespace

// Shown means the page's tab is current. The page then reads each item once in a fixed order, and
// after that it reads the year, date and time items once a second for as long as it stays visible.
TEST_F(SetModeTest, ShowingThePageReadsItsItemsInOrderThenTheClockEverySecond) {
    // The simulator's replies are chosen so that each control ends on an entry other than its
    // first, which proves the replies reach the controls. For example, item 0043 "05 30 01" must
    // show as "- 05:30", and items 0039/0040 "2025"/"1224" must show as 24 December 2025.
    w.sim.modifyState([](vyxsim::RigState& s) {
        s.setModeItems[0x0010] = QByteArray::fromHex("02");
        s.setModeItems[0x0012] = QByteArray::fromHex("01");
        s.setModeItems[0x0044] = QByteArray::fromHex("03");
        s.setModeItems[0x0036] = QByteArray::fromHex("01");
        s.setModeItems[0x0042] = QByteArray::fromHex("01");
        s.setModeItems[0x0043] = QByteArray::fromHex("053001");
        s.setModeItems[0x0039] = QByteArray::fromHex("2025");
        s.setModeItems[0x0040] = QByteArray::fromHex("1224");
        s.setModeItems[0x0041] = QByteArray::fromHex("2359");
    });
    QTabWidget* tabs = w.dlg->tabCtrl();
    // Index 5 must be the page object itself, so that switching tabs in the next step really shows
    // it.
    ASSERT_EQ(tabs->widget(5), page) << "the Set Mode tab is the page, not a placeholder";
    tabs->setCurrentIndex(5);
    ASSERT_TRUE(page->isVisible());
    // A read is the item number with no data, for example "1A 05 00 12 FD". The expected order
    // starts with the three combo items and ends with the opening-message item.
    const QStringList first = {"1A 05 00 12 FD", "1A 05 00 11 FD", "1A 05 00 10 FD", "1A 05 00 44 FD",
                               "1A 05 00 39 FD", "1A 05 00 40 FD", "1A 05 00 41 FD", "1A 05 00 42 FD",
                               "1A 05 00 43 FD", "1A 05 00 36 FD"};
    // Waits until at least as many frames as expected have arrived; only the first ten are
    // compared, since the clock reads may already follow.
    ASSERT_TRUE(pumpUntil([&] { return setModeFrames().size() >= first.size(); }));
    EXPECT_EQ(setModeFrames().mid(0, first.size()), first);
    // The replies fill the page.
    w.settle();
    EXPECT_EQ(page->DlgItem<QComboBox>(CSetMode::kMarkId)->currentText(), QStringLiteral("2125 Hz"));
    EXPECT_EQ(page->DlgItem<QComboBox>(CSetMode::kPolarityId)->currentText(), QStringLiteral("Reverse"));
    EXPECT_EQ(page->DlgItem<QComboBox>(CSetMode::kPowerOffId)->currentText(), QStringLiteral("90 min."));
    EXPECT_TRUE(page->DlgItem<QAbstractButton>(CSetMode::kOpeningMessageId)->isChecked());
    EXPECT_TRUE(page->DlgItem<QAbstractButton>(CSetMode::kClock2Id)->isChecked());
    EXPECT_TRUE(page->GetDlgItem(CSetMode::kOffsetId)->isEnabled());
    EXPECT_EQ(page->DlgItem<CMaskEdit>(CSetMode::kOffsetId)->text(), QStringLiteral("- 05:30"));
    EXPECT_EQ(page->DlgItem<QDateEdit>(CSetMode::kDateId)->date(), QDate(2025, 12, 24));
    EXPECT_EQ(page->DlgItem<CMaskEdit>(CSetMode::kTimeId)->text(), QStringLiteral("23:59"));
    // The pattern matches only frames with at least one byte between the item number and FD, that
    // is, sets. An empty result means showing the page and receiving the replies wrote nothing to
    // the radio.
    EXPECT_EQ(setModeFrames().filter(QRegularExpression("^1A 05 00 .. .. ")), QStringList{}) << "showing sends nothing";

    // The clock once a second.
    w.sim.clearReceived();
    // Counting starts from an empty log, so these three frames are a later tick's reads, in the
    // order year, date, time. The wait of up to 3000 ms leaves room for at least one one-second
    // tick.
    ASSERT_TRUE(pumpUntil([&] { return setModeFrames().size() >= 3; }, 3000));
    EXPECT_EQ(setModeFrames().mid(0, 3), (QStringList{"1A 05 00 39 FD", "1A 05 00 40 FD", "1A 05 00 41 FD"}));

    // While the time field has the focus only the year is read.
    focus(page->GetDlgItem(CSetMode::kTimeId), true);
    w.settle();
    w.sim.clearReceived();
    ASSERT_TRUE(pumpUntil([&] { return setModeFrames().size() >= 2; }, 3000));
    // Two year reads in a row, with no date or time read between them, show that ticks made while
    // the time field is being edited skip the items that would overwrite it.
    EXPECT_EQ(setModeFrames().mid(0, 2), (QStringList{"1A 05 00 39 FD", "1A 05 00 39 FD"}));
    focus(page->GetDlgItem(CSetMode::kTimeId), false);

    // Hidden, it reads nothing more.
    tabs->setCurrentIndex(0);
    // Switching to tab 0 hides the page, which must stop its clock timer; the accessor checks the
    // timer directly rather than waiting for frames.
    EXPECT_FALSE(page->clockTimerRunning());
}

// Each case starts from an empty log, so the compared frames are exactly what that one action
// sent, with the value as a data byte after the item number.
TEST_F(SetModeTest, EachControlSendsItsItem) {
    struct Case {
        const char* what;
        std::function<void()> act;
        QStringList frames;
    };
    // setCurrentIndex alone does not emit QComboBox::activated, which is the user-only signal the
    // page reacts to, so the helper emits it by hand to stand for a user's choice.
    auto choose = [this](int id, int index) {
        auto* c = page->DlgItem<QComboBox>(id);
        c->setCurrentIndex(index);
        emit c->activated(index);
    };
    auto click = [this](int id) { page->DlgItem<QAbstractButton>(id)->click(); };
    // The date case expects two frames because the year and the month/day are separate items, for
    // example 2024-03-15 gives "00 39 20 24" and then "00 40 03 15".
    const Case cases[] = {
        {"90 min.", [&] { choose(CSetMode::kPowerOffId, 3); }, {"1A 05 00 44 03 FD"}},
        {"mark 2125 Hz", [&] { choose(CSetMode::kMarkId, 2); }, {"1A 05 00 10 02 FD"}},
        {"shift 200 Hz", [&] { choose(CSetMode::kShiftId, 1); }, {"1A 05 00 11 01 FD"}},
        {"polarity reverse", [&] { choose(CSetMode::kPolarityId, 1); }, {"1A 05 00 12 01 FD"}},
        {"opening message", [&] { click(CSetMode::kOpeningMessageId); }, {"1A 05 00 36 01 FD"}},
        {"clock 2 on", [&] { click(CSetMode::kClock2Id); }, {"1A 05 00 42 01 FD"}},
        {"15 March 2024",
         [&] { page->DlgItem<QDateEdit>(CSetMode::kDateId)->setDate(QDate(2024, 3, 15)); },
         {"1A 05 00 39 20 24 FD", "1A 05 00 40 03 15 FD"}},
    };
    for (const Case& c : cases) {
        w.sim.clearReceived();
        c.act();
        EXPECT_EQ(setModeFrames(), c.frames) << c.what;
    }
    // The offset field's enabled state follows the clock 2 check box, which the "clock 2 on" case
    // switched on.
    EXPECT_TRUE(page->GetDlgItem(CSetMode::kOffsetId)->isEnabled()) << "clock 2 on enables its offset";
}

// Each time or offset value is sent only when the field loses focus, and only when it is complete,
// in range and different from the value it had. Otherwise the field goes back to its earlier text
// and nothing is sent.
TEST_F(SetModeTest, TimeAndOffsetFieldsSendOnlyAChangedWholeValue) {
    auto* time = page->DlgItem<CMaskEdit>(CSetMode::kTimeId);
    auto* offset = page->DlgItem<CMaskEdit>(CSetMode::kOffsetId);
    struct Case {
        const char* what;
        CMaskEdit* field;
        QString before, typed;
        QStringList frames;
        QString after;  // what the field shows afterwards
    } cases[] = {
        {"12:00 to 12:05", time, "12:00", "12:05", {"1A 05 00 41 12 05 FD"}, "12:05"},
        {"unchanged", time, "12:00", "12:00", {}, "12:00"},
        {"hour 24", time, "12:00", "24:10", {}, "12:00"},
        {"half typed", time, "12:00", "1_:__", {}, "12:00"},
        {"- 05:30", offset, "+ 01:00", "- 05:30", {"1A 05 00 43 05 30 01 FD"}, "- 05:30"},
        {"+ 00:00", offset, "- 01:00", "+ 00:00", {"1A 05 00 43 00 00 00 FD"}, "+ 00:00"},
        {"minutes 75", offset, "+ 01:00", "+ 05:75", {}, "+ 01:00"},
        {"no sign", offset, "+ 01:00", "  05:30", {}, "+ 01:00"},
    };
    for (const Case& c : cases) {
        // SetText gives the field its starting value before focus arrives, and the lower-case
        // setText between focus in and focus out stands for the typing. "1_:__" shows the mask's
        // empty places.
        c.field->SetText(c.before);
        focus(c.field, true);
        c.field->setText(c.typed);
        // The log is cleared after the typing and before focus leaves, so only what leaving sends
        // is compared.
        w.sim.clearReceived();
        focus(c.field, false);
        EXPECT_EQ(setModeFrames(), c.frames) << c.what;
        // The cases show the offset's sign byte: "- 05:30" sends "05 30 01", while "+ 00:00" sends
        // "00 00 00".
        EXPECT_EQ(c.field->text(), c.after) << c.what;
    }
    // After every case has ended with a focus-out, the page must no longer consider the time field
    // focused, or the once-a-second clock read would keep skipping the date and time.
    EXPECT_FALSE(page->timeFieldFocus);
}

TEST_F(SetModeTest, EnterSendsTheTimeAndLeavingSendsItOnceMore) {
    auto* time = page->DlgItem<CMaskEdit>(CSetMode::kTimeId);
    time->SetText(QStringLiteral("08:00"));
    focus(time, true);
    time->setText(QStringLiteral("08:30"));
    w.sim.clearReceived();
    // A Return key release, not a key press, is what sends the time. The frame must appear before
    // any focus change.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(time, &release);
    EXPECT_EQ(setModeFrames(), QStringList{"1A 05 00 41 08 30 FD"});
    focus(time, false);
    // The log was not cleared, so the second identical frame is what leaving sent. Leaving after
    // Enter sends the same value again rather than treating it as already sent.
    EXPECT_EQ(setModeFrames(), (QStringList{"1A 05 00 41 08 30 FD", "1A 05 00 41 08 30 FD"}));
}

// Dates that cannot be shown, whether replied by the radio or passed directly, must leave the
// picker on its last valid date and must not raise a message box.
TEST_F(SetModeTest, ARepliedDateOutsideTheRangesLeavesThePickerSilently) {
    auto* picker = page->DlgItem<QDateEdit>(CSetMode::kDateId);
    // Sets a known valid date that every later check compares against.
    page->ShowClockDate(2023, 7, 1);
    ASSERT_EQ(picker->date(), QDate(2023, 7, 1));
    // The radio's clock items hold nonsense; the page is shown, so the clock is read every second.
    w.sim.modifyState([](vyxsim::RigState& s) {
        // Year "0099" and month/day "13 32" cannot form a valid date.
        s.setModeItems[0x0039] = QByteArray::fromHex("0099");
        s.setModeItems[0x0040] = QByteArray::fromHex("1332");
    });
    w.dlg->tabCtrl()->setCurrentIndex(5);
    w.sim.clearReceived();
    // Two date reads after clearing mean at least one reply with the invalid date was processed
    // before the picker is checked.
    ASSERT_TRUE(pumpUntil([&] { return setModeFrames().count("1A 05 00 40 FD") >= 2; }, 4000));
    EXPECT_EQ(picker->date(), QDate(2023, 7, 1));
    EXPECT_TRUE(w.boxes.boxes.isEmpty()) << "no error box";
    // Each tuple is invalid on its own: 30 February, a year earlier than the picker accepts, month
    // 0, month 13 and day 0.
    for (auto [y, m, d] : {std::tuple{2024, 2, 30}, {1899, 1, 1}, {2024, 0, 5}, {2024, 13, 1}, {2024, 5, 0}}) {
        page->ShowClockDate(y, m, d);
        EXPECT_EQ(picker->date(), QDate(2023, 7, 1)) << y << "-" << m << "-" << d;
    }
}

// The call sign comes from the window's state, not from a field on the page. The button and a
// direct OnSetCallsign call both send it.
TEST_F(SetModeTest, CallSignGoesInUpperCaseFilledToTenCharacters) {
    w.dlg->state.callSign = QStringLiteral("ab1cd");
    w.sim.clearReceived();
    page->DlgItem<QAbstractButton>(CSetMode::kCallSignId)->click();
    // "ab1cd" becomes the ASCII bytes of "AB1CD" followed by five spaces (20), so the data is
    // always ten bytes.
    EXPECT_EQ(setModeFrames(), QStringList{"1A 05 00 37 41 42 31 43 44 20 20 20 20 20 FD"});
    w.dlg->state.callSign = QStringLiteral("iw0abc/portable");
    w.sim.clearReceived();
    page->OnSetCallsign();
    // "iw0abc/portable" is longer than ten characters, so only "IW0ABC/POR" is sent.
    EXPECT_EQ(setModeFrames(), QStringList{"1A 05 00 37 49 57 30 41 42 43 2F 50 4F 52 FD"}) << "cut at ten";
}

// Clicking Synchronize only arms it and tells the user so. The next timer call that falls on a
// full minute sends the year, the date and the time once, and later minutes send nothing.
TEST_F(SetModeTest, SynchronizeSetsTheClockAtTheNextFullMinute) {
    page->DlgItem<QAbstractButton>(CSetMode::kSyncId)->click();
    // The message box is captured by w.boxes rather than shown, so the test can read its text
    // without blocking.
    ASSERT_EQ(w.boxes.boxes.size(), 1);
    EXPECT_EQ(w.boxes.boxes.at(0).text, QStringLiteral("Synchronization will be made to the exchange of the minute."));
    QDateTime now(QDate(2024, 3, 15), QTime(10, 30, 59));
    // The lambda captures `now` by reference, so each later assignment to `now` changes the time
    // the window sees.
    w.dlg->clock = [&now] { return now; };
    w.sim.clearReceived();
    // OnTimer is called directly with the window's own timer id, so no real second has to pass.
    w.dlg->OnTimer(w.dlg->timerId);
    EXPECT_EQ(setModeFrames(), QStringList{}) << "not before the minute";
    // At exactly 10:31:00 the three frames carry 2024, 03 15 and 10 31 in BCD.
    now = QDateTime(QDate(2024, 3, 15), QTime(10, 31, 0));
    w.dlg->OnTimer(w.dlg->timerId);
    EXPECT_EQ(setModeFrames(),
              (QStringList{"1A 05 00 39 20 24 FD", "1A 05 00 40 03 15 FD", "1A 05 00 41 10 31 FD"}));
    w.sim.clearReceived();
    // One minute later nothing is sent, which shows the synchronization disarmed itself after
    // firing.
    now = now.addSecs(60);
    w.dlg->OnTimer(w.dlg->timerId);
    EXPECT_EQ(setModeFrames(), QStringList{}) << "once";
}

// Builds its own window for the IC-7100 model instead of using the fixture, so it repeats the
// session-bus check and filters the frames inline.
TEST(SetModeIc7100, OneDateFrameAndTheIc7000ItemsDisabled) {
    if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    CompanionWindow w(vyxsim::RigModel::IC7100);
    ASSERT_TRUE(w.start());
    CSetMode* page = g_pSetMode;
    ASSERT_NE(page, nullptr);
    page->DlgItem<QDateEdit>(CSetMode::kDateId)->setDate(QDate(2024, 3, 15));
    w.settle();
    QStringList sent;
    for (const QString& f : w.frames())
        if (f.startsWith(QStringLiteral("1A 05"))) sent << f;
    // On this model a single "01 20" item carries year and month/day together, so setting the date
    // sends one frame instead of two.
    EXPECT_EQ(sent, QStringList{"1A 05 01 20 20 24 03 15 FD"});
    // The call sign, CW setting and setting buttons must be disabled for this model; the id is
    // printed when a check fails.
    for (int id : {CSetMode::kCallSignId, CSetMode::kCwSettingId, CSetMode::kSettingId})
        EXPECT_FALSE(page->GetDlgItem(id)->isEnabled()) << id;
}
