// The setting dialog and the CW settings dialog, opened from the set-mode page against the
// simulated transceiver: their reads, what each change sends, the checks of the CW fields and
// the keyer memories' character set.
#include "app/Conversions.h"
#include "controls/NumEdit.h"
#include "controls/Sliders.h"
#include "mainwindow/SetMode.h"
#include "tests/mainwindow/companions/CompanionWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vyxtest;
using vyx::LevelToPercent;
using vyx::NumberToBcd2;
using vyx::PercentToLevel;

namespace {

// Fixture for the dialogs opened from the set-mode page; like the page tests, each test starts its
// own window against a fresh simulator.
class DialogTest : public ::testing::Test {
protected:
    // Same start-up as the page tests: no session bus means the test is skipped, and the page must
    // exist before any dialog button is clicked.
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        ASSERT_TRUE(w.start());
        ASSERT_NE(g_pSetMode, nullptr);
    }
    // Opens a dialog from its button and runs `body` while it is open (as the page's modal run).
    template <class Dialog>
    void withDialog(int button, const std::function<void(Dialog&)>& body) {
        bool ran = false;
        // The hook takes the place of the page's modal run. It builds and shows the dialog without
        // a blocking loop, so `body` can drive it directly and it is hidden afterwards.
        g_pSetMode->dialogHook = [&](CMyFontDialog& d) {
            // Create must succeed with the dialog's own template id before its controls can be
            // looked up.
            ASSERT_TRUE(d.Create(d.templateId(), nullptr));
            d.show();
            ran = true;
            // The cast relies on the caller naming the dialog type that `button` opens.
            body(static_cast<Dialog&>(d));
            d.hide();
        };
        g_pSetMode->DlgItem<QAbstractButton>(button)->click();
        // Clearing the hook means a later click runs the real modal dialog. `ran` then confirms
        // that the click actually reached the hook.
        g_pSetMode->dialogHook = {};
        EXPECT_TRUE(ran);
    }
    // Settles first, so frames still queued are counted, then keeps the frames that start with
    // `prefix`.
    QStringList sent(const QString& prefix) {
        w.settle();
        QStringList out;
        for (const QString& f : w.frames())
            if (f.startsWith(prefix)) out << f;
        return out;
    }
    // Emits activated by hand because setCurrentIndex does not emit the user-only signal the
    // dialogs react to.
    static void choose(CMyFontDialog& d, int id, int index) {
        auto* c = d.DlgItem<QComboBox>(id);
        c->setCurrentIndex(index);
        emit c->activated(index);
    }
    // A synthetic focus-out, so the field's leave handling runs without moving Qt's real focus.
    static void leave(QWidget* field) {
        QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(field, &e);
    }
    // The companion window with its simulator and captured message boxes, shared by the fixture
    // helpers.
    CompanionWindow w;
};

}  // namespace

// The setting dialog reads its items when it opens, sends each list change at once, and Restore
// sends a fixed set of values. It exists only as long as it is open.
TEST_F(DialogTest, SettingDialogReadsOnOpeningAndSendsEachChange) {
    withDialog<CSetting>(CSetMode::kSettingId, [&](CSetting& d) {
        // g_pSetting points at the open dialog for its lifetime and is checked to be cleared after
        // the hook returns.
        EXPECT_EQ(g_pSetting, &d);
        EXPECT_EQ(sent("1A 0"), (QStringList{"1A 05 00 51 FD", "1A 06 FD", "1A 05 00 03 FD", "1A 05 00 04 FD",
                                             "1A 05 00 05 FD", "1A 05 00 06 FD", "1A 05 00 07 FD", "1A 05 00 08 FD"}));
        // The replies select the entries (the simulator is on MID).
        EXPECT_EQ(d.DlgItem<QComboBox>(CSetting::kTxBandwidthId)->currentIndex(), 1);

        w.sim.clearReceived();
        // The first two changes send different commands: the MID high-cut entry is item 06 of "1A
        // 05 00", while the TX bandwidth is the separate "1A 06" command.
        choose(d, CSetting::kMidHighId, 2);  // "2800"
        choose(d, CSetting::kTxBandwidthId, 2);  // "NAR"
        choose(d, CSetting::kRfSqlId, 1);
        EXPECT_EQ(sent("1A 0"), (QStringList{"1A 05 00 06 02 FD", "1A 06 02 FD", "1A 05 00 51 01 FD"}));

        w.sim.clearReceived();
        d.DlgItem<QAbstractButton>(CSetting::kRestoreId)->click();
        // Restore sends "1A 06 00" and then items 03 to 08 with the values listed, in that order.
        // RF/SQL (item 51) is not among them.
        EXPECT_EQ(sent("1A 0"), (QStringList{"1A 06 00 FD", "1A 05 00 03 00 FD", "1A 05 00 04 03 FD",
                                             "1A 05 00 05 02 FD", "1A 05 00 06 01 FD", "1A 05 00 07 03 FD",
                                             "1A 05 00 08 00 FD"}));
        // After Restore the combos show the restored entries, except RF/SQL, which keeps the index
        // chosen before.
        EXPECT_EQ(d.DlgItem<QComboBox>(CSetting::kRfSqlId)->currentIndex(), 1) << "RF/SQL stays";
        EXPECT_EQ(d.DlgItem<QComboBox>(CSetting::kNarLowId)->currentText(), QStringLiteral("500"));
    });
    // Checked outside the hook, after the dialog has been hidden and destroyed.
    EXPECT_EQ(g_pSetting, nullptr);
}

// Runs each dialog through its real modal loop. Neither Escape nor Return may close it, and only
// the button clicked afterwards ends it with IDCANCEL.
TEST_F(DialogTest, EscAndEnterLeaveTheDialogsOpenCloseEndsThem) {
    for (int button : {CSetMode::kSettingId, CSetMode::kCwSettingId}) {
        bool stillOpen = false;
        // Starts at a value DoModal does not return, so a modal run that never happens fails the
        // check.
        int result = -5;
        g_pSetMode->dialogHook = [&](CMyFontDialog& d) {
            // The single shot is queued before DoModal is entered, so it runs inside the modal
            // event loop once the dialog is up.
            QTimer::singleShot(0, &d, [&] {
                // The keys are sent only once the dialog is visible; sent earlier, they would
                // prove nothing.
                pumpUntil([&] { return d.isVisible(); });
                QTest::keyClick(&d, Qt::Key_Escape);
                QTest::keyClick(&d, Qt::Key_Return);
                QCoreApplication::processEvents();
                // processEvents lets the two key clicks take full effect before visibility is
                // read.
                stillOpen = d.isVisible();
                d.DlgItem<QAbstractButton>(1322)->click();
            });
            // The hook blocks here until the click in the single shot ends the dialog.
            result = d.DoModal();
        };
        g_pSetMode->DlgItem<QAbstractButton>(button)->click();
        g_pSetMode->dialogHook = {};
        EXPECT_TRUE(stillOpen) << button;
        EXPECT_EQ(result, vyx::IDCANCEL) << button;
    }
}

// The CW dialog reads six items of "1A 05 00", six of "1A 05 01" and then the four keyer memories,
// and it converts the replied levels to the units the fields show.
TEST_F(DialogTest, CwDialogReadsEverythingAndShowsTheReplies) {
    w.sim.modifyState([](vyxsim::RigState& s) {
        s.setModeItems[0x0013] = QByteArray::fromHex("0070");
        s.setModeItems[0x0014] = QByteArray::fromHex("0060");
        s.setModeItems[0x0100] = QByteArray::fromHex("12");
        // Simulator memory 2 is filled with trailing spaces to 55 characters; the dialog shows it
        // in its second memory field with the padding removed.
        s.keyerMemories[2] = QByteArray("CQ CQ DE IW0ABC").leftJustified(55, ' ');
    });
    withDialog<CCWSetting>(CSetMode::kCwSettingId, [&](CCWSetting& d) {
        EXPECT_EQ(g_pCWSetting, &d);
        // Reads are listed in the order sent, and the four "1A 02" frames read memories 1 to 4.
        EXPECT_EQ(sent("1A 0"),
                  (QStringList{"1A 05 00 13 FD", "1A 05 00 14 FD", "1A 05 00 15 FD", "1A 05 00 16 FD",
                               "1A 05 00 78 FD", "1A 05 00 79 FD", "1A 05 01 00 FD", "1A 05 01 01 FD",
                               "1A 05 01 02 FD", "1A 05 01 03 FD", "1A 05 01 04 FD", "1A 05 01 05 FD",
                               "1A 02 01 FD", "1A 02 02 FD", "1A 02 03 FD", "1A 02 04 FD"}));
        // Replies come as BCD levels, so "0070" must display as 21 WPM, both in the field and in
        // the stored keySpeedWpm.
        EXPECT_EQ(d.DlgItem<CNumEdit>(CCWSetting::kSpeedId)->GetValue(), 21) << "level 70 is 21 WPM";
        EXPECT_EQ(d.keySpeedWpm, 21);
        EXPECT_EQ(d.DlgItem<CNumEdit>(CCWSetting::kPitchId)->GetValue(), 600) << "level 60 is 600 Hz";
        EXPECT_EQ(d.DlgItem<CNumEdit>(CCWSetting::kRepeatId)->GetValue(), 12);
        // The simulator's memory numbers start at 1 while the dialog's fields start at
        // kFirstMemoryId, so simulator memory 2 appears in field kFirstMemoryId + 1.
        EXPECT_EQ(d.DlgItem<QLineEdit>(CCWSetting::kFirstMemoryId + 1)->text(), QStringLiteral("CQ CQ DE IW0ABC"));
        // The slider's range is 0 to 100 percent, not the radio's level range.
        EXPECT_EQ(d.DlgItem<QSlider>(CCWSetting::kLevelId)->maximum(), 100) << "the side tone goes in percent";
    });
}

TEST_F(DialogTest, CwNumberFieldsSendValidChangesAndRestoreTheRest) {
    // A change in range is sent as a BCD level when its field is left. A value out of range sends
    // nothing, raises a box starting with the listed text and puts the stored value back.
    withDialog<CCWSetting>(CSetMode::kCwSettingId, [&](CCWSetting& d) {
        w.settle();
        struct Case {
            const char* what;
            int id;
            int value;
            QStringList frames;
            QString message;  // empty: none
        } cases[] = {
            {"pitch 600", CCWSetting::kPitchId, 600, {"1A 05 00 14 00 60 FD"}, {}},
            {"speed 20", CCWSetting::kSpeedId, 20, {"1A 05 00 13 00 67 FD"}, {}},
            {"speed 39 goes as 38", CCWSetting::kSpeedId, 39, {"1A 05 00 13 01 51 FD"}, {}},
            {"repeat 30", CCWSetting::kRepeatId, 30, {"1A 05 01 00 30 FD"}, {}},
            {"ratio 33", CCWSetting::kRatioId, 33, {"1A 05 01 01 33 FD"}, {}},
            {"pitch 950", CCWSetting::kPitchId, 950, {}, "CW pitch not valid"},
            {"pitch 250", CCWSetting::kPitchId, 250, {}, "CW pitch not valid"},
            {"speed 5", CCWSetting::kSpeedId, 5, {}, "CW speed not valid"},
            {"speed 61", CCWSetting::kSpeedId, 61, {}, "CW speed not valid"},
            {"repeat 0", CCWSetting::kRepeatId, 0, {}, "CW keyer repeat time not valid"},
            {"ratio 50", CCWSetting::kRatioId, 50, {}, "CW keyer ratio not valid"},
            {"ratio 27", CCWSetting::kRatioId, 27, {}, "CW keyer ratio not valid"},
        };
        // Without the pause, the read-back after each set follows at once, so `synced` is reached
        // quickly between cases.
        d.readBackPauseMs = 0;
        // Every field shows what the radio last reported (the read-back of the last change came).
        auto synced = [&] {
            // pitchHz > 0 guards the start, before any reply has filled the stored values, when
            // zero fields would equal zero stored values.
            return int(d.DlgItem<CNumEdit>(CCWSetting::kPitchId)->GetValue()) == d.pitchHz &&
                   int(d.DlgItem<CNumEdit>(CCWSetting::kSpeedId)->GetValue()) == d.keySpeedWpm &&
                   int(d.DlgItem<CNumEdit>(CCWSetting::kRepeatId)->GetValue()) == d.repeatTime &&
                   int(d.DlgItem<CNumEdit>(CCWSetting::kRatioId)->GetValue()) == d.dotDashRatio && d.pitchHz > 0;
        };
        for (const Case& c : cases) {
            // Each case waits until the previous case's read-back has arrived, so `before` is the
            // value the radio reported and no late reply overwrites the field mid-case.
            ASSERT_TRUE(pumpUntil(synced)) << c.what;
            w.settle();
            auto* field = d.DlgItem<CNumEdit>(c.id);
            const double before = field->GetValue();
            w.sim.clearReceived();
            w.boxes.boxes.clear();
            // SetValue followed by a synthetic focus-out stands for typing a value and tabbing
            // away.
            field->SetValue(c.value);
            leave(field);
            QStringList sets;
            // A read such as "1A 05 00 14 FD" has exactly four spaces, so more than four marks a
            // set carrying data.
            for (const QString& f : sent("1A 05"))
                if (f.count(QLatin1Char(' ')) > 4) sets << f;  // the sets, not the reads
            EXPECT_EQ(sets, c.frames) << c.what;
            if (c.message.isEmpty()) {
                EXPECT_TRUE(w.boxes.boxes.isEmpty()) << c.what;
            } else {
                ASSERT_EQ(w.boxes.boxes.size(), 1) << c.what;
                EXPECT_TRUE(w.boxes.boxes.at(0).text.startsWith(c.message)) << c.what;
                // On refusal the field shows again the value it had before the invalid entry.
                EXPECT_EQ(field->GetValue(), before) << c.what << ": the stored value comes back";
            }
        }
        // Enter in a field sends as leaving it does.
        ASSERT_TRUE(pumpUntil(synced));
        w.settle();
        w.sim.clearReceived();
        auto* speed = d.DlgItem<CNumEdit>(CCWSetting::kSpeedId);
        speed->SetValue(25);
        // NOTIFY_ENTER is what the field emits on Enter. Speed 25 must be sent as "00 90" without
        // the field losing focus.
        emit speed->notify(CCWSetting::kSpeedId, vyx::NOTIFY_ENTER);
        // value(0) yields an empty string when nothing was sent, so a missing frame fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(sent("1A 05 00 13").value(0), QStringLiteral("1A 05 00 13 00 90 FD"));
        // Unchanged: nothing at all.
        ASSERT_TRUE(pumpUntil(synced));
        w.settle();
        w.sim.clearReceived();
        // Leaving fields whose values equal the stored ones sends neither a set nor a read,
        // checked over all "1A" traffic.
        for (int id : {CCWSetting::kPitchId, CCWSetting::kSpeedId, CCWSetting::kRepeatId, CCWSetting::kRatioId})
            leave(d.GetDlgItem(id));
        // The empty list covers reads too, since the prefix is only "1A".
        EXPECT_EQ(sent("1A"), QStringList{});
    });
}

// A CW change is sent at once and its item is read back about half a second later, while a
// level-limit click is sent and never read back.
TEST_F(DialogTest, ACwChangeIsReadBackAfterHalfASecond) {
    withDialog<CCWSetting>(CSetMode::kCwSettingId, [&](CCWSetting& d) {
        w.settle();
        auto* pitch = d.DlgItem<CNumEdit>(CCWSetting::kPitchId);
        w.sim.clearReceived();
        QElapsedTimer t;
        t.start();
        pitch->SetValue(700);
        leave(pitch);
        // Right after leaving only the set is present, "00 80" for 700 Hz; the read has not been
        // sent yet.
        EXPECT_EQ(sent("1A 05 00 14"), QStringList{"1A 05 00 14 00 80 FD"});
        ASSERT_TRUE(pumpUntil([&] { return sent("1A 05 00 14").size() == 2; }, 3000));
        // 480 rather than 500 leaves some slack for timer precision while still proving the read
        // was delayed.
        EXPECT_GE(t.elapsed(), 480);
        EXPECT_EQ(sent("1A 05 00 14").last(), QStringLiteral("1A 05 00 14 FD"));
        // pitchHz takes the new value only once the read-back reply is processed.
        ASSERT_TRUE(pumpUntil([&] { return d.pitchHz == 700; }));
        // A list: sent and read back the same way.
        w.sim.clearReceived();
        // A combo change follows the same pattern: the set with the entry index, then the delayed
        // read.
        choose(d, CCWSetting::kKeyerTypeId, 2);
        ASSERT_TRUE(pumpUntil([&] { return sent("1A 05 01 04").size() == 2; }, 3000));
        EXPECT_EQ(sent("1A 05 01 04"), (QStringList{"1A 05 01 04 02 FD", "1A 05 01 04 FD"}));
        // The level limit is sent at once and not read back.
        w.sim.clearReceived();
        d.DlgItem<QAbstractButton>(CCWSetting::kLevelLimitId)->click();
        // 700 ms is longer than the read-back pause, so a read-back, had there been one, would
        // have arrived within the wait.
        QTest::qWait(700);
        EXPECT_EQ(sent("1A 05 00 16"), QStringList{"1A 05 00 16 01 FD"});
    });
}

// Each keyer memory is sent padded with spaces to 55 characters. A star may stand in only one
// memory: a text adding a second one is refused with a message and nothing is sent.
TEST_F(DialogTest, KeyerMemoriesArePaddedToFiftyFiveAndTheStarIsKeptToOne) {
    // Memory 1 already holds the star, so any star typed into another memory is a second one.
    w.sim.modifyState([](vyxsim::RigState& s) { s.keyerMemories[1] = QByteArray("CQ * TEST").leftJustified(55, ' '); });
    withDialog<CCWSetting>(CSetMode::kCwSettingId, [&](CCWSetting& d) {
        w.settle();
        // memoryTexts is indexed from 0 and holds the text with its padding removed.
        ASSERT_EQ(d.memoryTexts[0], QStringLiteral("CQ * TEST"));
        auto* mem2 = d.DlgItem<QLineEdit>(CCWSetting::kFirstMemoryId + 1);
        auto* mem3 = d.DlgItem<QLineEdit>(CCWSetting::kFirstMemoryId + 2);
        // Ten characters repeated five times plus five more make exactly 55, so no padding is
        // added.
        const QString full = QStringLiteral("ABCDEFGHIJ").repeated(5) + QStringLiteral("KLMNO");
        ASSERT_EQ(full.size(), 55);
        struct Case {
            const char* what;
            QLineEdit* field;
            QString text;
            QString frame;  // empty: nothing sent
        } cases[] = {
            {"55 characters unchanged", mem2, full,
             "1A 02 02 " + QString::fromLatin1(full.toLatin1().toHex(' ').toUpper()) + " FD"},
            {"shorter padded", mem3, "5NN TU",
             "1A 02 03 " + QString::fromLatin1(QByteArray("5NN TU").leftJustified(55, ' ').toHex(' ').toUpper()) +
                 " FD"},
            {"a second star", mem3, "TU *", {}},
        };
        // Each case starts from a settled, cleared log and no boxes, so the frames and message
        // belong to that case alone.
        for (const Case& c : cases) {
            w.settle();
            w.sim.clearReceived();
            w.boxes.boxes.clear();
            c.field->setText(c.text);
            leave(c.field);
            QStringList sets;
            // A memory read such as "1A 02 03 FD" is 11 characters, so anything over 20 is a set
            // carrying text.
            for (const QString& f : sent("1A 02"))
                if (f.size() > 20) sets << f;
            EXPECT_EQ(sets, c.frame.isEmpty() ? QStringList{} : QStringList{c.frame}) << c.what;
            if (c.frame.isEmpty()) {
                ASSERT_EQ(w.boxes.boxes.size(), 1) << c.what;
                // The refusal box is identified by its opening words alone.
                EXPECT_TRUE(w.boxes.boxes.at(0).text.startsWith(QStringLiteral("The special character *")));
            }
        }
        // The memory is read back.
        ASSERT_TRUE(pumpUntil([&] { return d.memoryTexts[2] == QStringLiteral("5NN TU"); }, 3000));
    });
}

// Each way text can enter a memory field is tried: typing, pasting, dropping and inserting. Only
// the CW character set may end up in the field.
TEST_F(DialogTest, KeyerMemoriesTakeOnlyTheCwCharacterSetHoweverTextArrives) {
    withDialog<CCWSetting>(CSetMode::kCwSettingId, [&](CCWSetting& d) {
        auto* mem = d.DlgItem<QLineEdit>(CCWSetting::kFirstMemoryId);
        mem->setFocus();
        mem->clear();
        // "!" and "#" are dropped while lower-case letters, "*", "^", "/", "?", ",", ".", the
        // space and digits are kept.
        QTest::keyClicks(mem, QStringLiteral("ab!#*^/?,. 9Z"));
        EXPECT_EQ(mem->text(), QStringLiteral("ab*^/?,. 9Z")) << "typed";
        mem->clear();
        // On paste the characters outside the set (!, #, ; and the braces) are removed, leaving
        // "CQDEK".
        QApplication::clipboard()->setText(QStringLiteral("CQ!DE#K;{}"));
        QTest::keySequence(mem, QKeySequence::Paste);
        EXPECT_EQ(mem->text(), QStringLiteral("CQDEK")) << "pasted";
        mem->clear();
        QMimeData data;
        data.setText(QStringLiteral("TEST\u00e8@\tK"));
        // Both the enter and the drop event are needed for the drop to be accepted. The accented
        // letter, "@" and the tab are removed.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(mem, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(mem, &drop);
        EXPECT_EQ(mem->text(), QStringLiteral("TESTK")) << "dropped";
        // Any other way in (the X selection, an input method) meets the same set.
        mem->insert(QStringLiteral("A!B"));
        EXPECT_EQ(mem->text(), QStringLiteral("TESTK"));
        mem->insert(QStringLiteral(" 73"));
        EXPECT_EQ(mem->text(), QStringLiteral("TESTK 73"));
    });
}

// The side tone is shown and entered in percent but sent as the radio's level in BCD, and it is
// sent only when the value changes.
TEST_F(DialogTest, SideToneLevelIsAPercentSentAsTheRigsLevel) {
    // The simulator replies level 128 for item 0015.
    w.sim.modifyState([](vyxsim::RigState& s) { s.setModeItems[0x0015] = QByteArray::fromHex("0128"); });
    withDialog<CCWSetting>(CSetMode::kCwSettingId, [&](CCWSetting& d) {
        w.settle();
        auto* slider = d.DlgItem<CMySliderControl>(CCWSetting::kLevelId);
        // sideToneLevel holds the percent, so it is compared against the conversion of 128.
        ASSERT_TRUE(pumpUntil([&] { return d.sideToneLevel == LevelToPercent(128); }));
        EXPECT_EQ(slider->value(), LevelToPercent(128));
        // Builds the expected frame from the same conversion functions the dialog uses, so the
        // test does not depend on the exact rounding of the percent-to-level mapping.
        auto level = [](int percent) {
            std::uint8_t bcd[2];
            NumberToBcd2(bcd, PercentToLevel(percent));
            return QStringLiteral("1A 05 00 15 %1 %2 FD").arg(bcd[0], 2, 16, QLatin1Char('0')).arg(bcd[1], 2, 16, QLatin1Char('0')).toUpper();
        };
        w.sim.clearReceived();
        slider->setValue(30);
        emit slider->notify(CCWSetting::kLevelId, 0x202);
        // The second notify at the same position sends nothing more, so only one frame is
        // expected.
        emit slider->notify(CCWSetting::kLevelId, 0x202);  // released again where it is
        EXPECT_EQ(sent("1A 05 00 15"), QStringList{level(30)});
        // numberHook supplies the value a user would type for each 0x205 notify. 101 and -1 are
        // out of range, 30 equals the current value, and only 100 is sent.
        for (auto [typed, sends] : {std::pair{101.0, false}, {-1.0, false}, {30.0, false}, {100.0, true}}) {
            w.sim.clearReceived();
            // typed is copied into the lambda because the structured binding changes on each pass.
            d.numberHook = [typed = typed](double, const QString&, const QString&) { return std::optional<double>(typed); };
            emit slider->notify(CCWSetting::kLevelId, 0x205);
            EXPECT_EQ(sent("1A 05 00 15"), sends ? QStringList{level(int(typed))} : QStringList{}) << typed;
        }
        EXPECT_EQ(slider->value(), 100);
        // PercentToLevel(100) is 255, which NumberToBcd2 writes as the two bytes 02 55.
        EXPECT_EQ(level(100), QStringLiteral("1A 05 00 15 02 55 FD"));
    });
}
