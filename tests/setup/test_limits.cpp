// The band and mode limits: the checks of a band's fields, the General row, Save, Restore
// default, Cancel and Read form RTX.
#include "controls/NumEdit.h"
#include "platform/WinTypes.h"
#include "setup/Limiti.h"
#include "tests/setup/SetupFixture.h"

#include <QComboBox>

#include <gtest/gtest.h>

using vyxtest::SetupFolder;

namespace {

// The main window's band table is reset to the defaults before Create so the dialog starts from
// known limits. Pass shown as true where a test checks focus or visibility: the dialog is then
// shown and made active first.
struct OpenLimits {
    CLimiti dlg;
    explicit OpenLimits(SetupFolder& f, bool shown = false) {
        for (int r = 0; r < vyx::kBandRows; ++r) f.main.bands[std::size_t(r)] = vyx::bandDefaults()[std::size_t(r)].entry;
        dlg.mainDialog = &f.main;
        EXPECT_TRUE(dlg.Create(CLimiti::kTemplateId, nullptr));
        if (shown) {
            dlg.show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        }
    }
    QComboBox* bands() const { return dlg.DlgItem<QComboBox>(1052); }
    int value(int id) const { return int(dlg.DlgItem<CNumEdit>(id)->GetValue()); }
    void set(int id, int hz) { dlg.DlgItem<CNumEdit>(id)->SetValue(hz); }
};

}  // namespace

// FirstBadLimitField returns 0 when the row passes its checks. Otherwise it returns the id of the
// field to focus: the upper field of a reversed pair (1118 for the band, 1120 for CW), or 1117
// when the general lower limit lies above the band's lower limit. Equal ends pass. Where two pairs
// fail, CW is reported before FM and RTTY before FM.
TEST(Limits, ChecksOfABandsFields) {
    const vyx::BandEntry base = vyx::bandDefaults()[0].entry;  // 160 m
    const struct { const char* name; std::function<void(vyx::BandEntry&)> edit; int generalFrom; int field; } cases[] = {
        {"valid", [](vyx::BandEntry&) {}, 30000, 0},
        {"equal ends pass", [](vyx::BandEntry& r) { r.cwLower = r.cwUpper; r.upperLimit = r.lowerLimit; }, 30000, 0},
        {"general above band", [](vyx::BandEntry&) {}, 1900000, 1117},
        {"band reversed", [](vyx::BandEntry& r) { r.lowerLimit = r.upperLimit + 1; }, 30000, 1118},
        {"CW reversed", [](vyx::BandEntry& r) { r.cwLower = r.cwUpper + 1; }, 30000, 1120},
        {"LSB reversed", [](vyx::BandEntry& r) { r.lsbLower = r.lsbUpper + 1; }, 30000, 1124},
        {"USB reversed", [](vyx::BandEntry& r) { r.usbLower = 5; r.usbUpper = 4; }, 30000, 1126},
        {"RTTY reversed", [](vyx::BandEntry& r) { r.rttyLower = r.rttyUpper + 1; }, 30000, 1122},
        {"FM reversed", [](vyx::BandEntry& r) { r.fmLower = 9; }, 30000, 1128},
        {"first failure wins", [](vyx::BandEntry& r) { r.fmLower = 9; r.cwLower = r.cwUpper + 1; }, 30000, 1120},
        {"RTTY before FM", [](vyx::BandEntry& r) { r.fmLower = 9; r.rttyLower = r.rttyUpper + 1; }, 30000, 1122},
    };
    for (const auto& c : cases) {
        vyx::BandEntry row = base;
        c.edit(row);
        EXPECT_EQ(vyx::FirstBadLimitField(c.generalFrom, row), c.field) << c.name;
    }
}

// The first band is 160 m, whose lower limit is 1800000, while 1115 and 1116 hold the general
// coverage. A CW lower limit of 1900000 fails, so the move to band 3 is refused with a box, the
// list returns to band 0 and focus goes to the CW upper field.
TEST(Limits, AFailingBandKeepsTheListOnItAndFocusesTheField) {
    SetupFolder f;
    OpenLimits l(f, true);
    EXPECT_EQ(l.value(1115), 30000);
    EXPECT_EQ(l.value(1116), 470000000);
    EXPECT_EQ(l.value(1117), 1800000);
    l.set(1119, 1900000);  // CW low above CW high
    l.bands()->setCurrentIndex(3);
    EXPECT_EQ(f.boxTexts(), QStringList{"The new value is not valid"});
    EXPECT_EQ(l.bands()->currentIndex(), 0);
    EXPECT_EQ(l.dlg.shownBand, 0);
    EXPECT_EQ(QApplication::focusWidget(), l.dlg.GetDlgItem(1120));
    EXPECT_EQ(l.value(1119), 1900000);  // the field keeps what was typed
    // Mended, the band changes and keeps the new value.
    l.set(1119, 1810000);
    l.bands()->setCurrentIndex(3);
    EXPECT_EQ(l.dlg.shownBand, 3);
    EXPECT_EQ(l.value(1117), 10100000);
    EXPECT_EQ(l.dlg.limits[0].cwLower, 1810000);
    EXPECT_EQ(f.main.bands[0].cwLower, 1800000);  // the live table waits for Save
}

// In the General row the band fields are disabled and show the general coverage of 30000 to
// 470000000, while the mode fields stay editable. Moving to another band enables them again.
TEST(Limits, TheGeneralRowsBandFieldsCannotBeEdited) {
    SetupFolder f;
    OpenLimits l(f);
    l.bands()->setCurrentIndex(vyx::kGeneralBand);
    EXPECT_FALSE(l.dlg.GetDlgItem(1117)->isEnabled());
    EXPECT_FALSE(l.dlg.GetDlgItem(1118)->isEnabled());
    EXPECT_EQ(l.value(1117), 30000);
    EXPECT_EQ(l.value(1118), 470000000);
    EXPECT_TRUE(l.dlg.GetDlgItem(1119)->isEnabled());
    l.bands()->setCurrentIndex(1);
    EXPECT_TRUE(l.dlg.GetDlgItem(1117)->isEnabled());
}

// Band 4 is 20 m. The question box is answered Yes by the fixture's default answer. Save stores
// the dialog's limits in the main window's table without touching the band frequencies, then calls
// for one resync.
TEST(Limits, SaveWritesEveryBandInOrderAndResyncs) {
    SetupFolder f;
    OpenLimits l(f);
    l.bands()->setCurrentIndex(4);  // 20 m
    l.set(1127, 14300000);
    l.set(1128, 14350000);
    l.set(1115, 100000);
    l.dlg.OnCommand(1, 0);
    EXPECT_EQ(f.boxTexts(), QStringList{"Save these settings?"});
    EXPECT_EQ(l.dlg.result(), vyx::IDOK);
    EXPECT_EQ(f.main.resyncs, 1);
    EXPECT_EQ(f.main.bands[4].fmLower, 14300000);
    EXPECT_EQ(f.main.bands[4].fmUpper, 14350000);
    EXPECT_EQ(f.main.bands[4].frequency, vyx::bandDefaults()[4].entry.frequency);
    const QStringList keys = f.keysOf("Banda");
    // There are 13 rows of 12 keys each: the band's down and up, then CW, RTTY, LSB, USB and FM
    // pairs. The General row comes last, at index 144.
    ASSERT_EQ(keys.size(), 13 * 12);
    EXPECT_EQ(keys.mid(0, 12),
              (QStringList{"160_limite_down", "160_limite_up", "160_limite_downCW", "160_limite_upCW",
                           "160_limite_downRTTY", "160_limite_upRTTY", "160_limite_downLSB", "160_limite_upLSB",
                           "160_limite_downUSB", "160_limite_upUSB", "160_limite_downFM", "160_limite_upFM"}));
    EXPECT_EQ(keys.at(12 * 12), "General_limite_down");
    EXPECT_EQ(f.ini().GetInt("Banda", "20_limite_downFM", 0), 14300000);
    EXPECT_EQ(f.ini().GetInt("Banda", "70_limite_up", 0), 440000000);
    // The general coverage goes to the Setup section, not to Banda.
    EXPECT_EQ(f.ini().GetInt("Setup", "LimiteInferiore", 0), 100000);
    EXPECT_EQ(f.ini().GetInt("Setup", "LimiteSuperiore", 0), 470000000);
}

// The general lower limit 500000000 lies above its upper limit 470000000, and the 160 m upper
// limit 1700000 lies below its lower limit 1800000. In every case nothing is written, no resync is
// requested and the dialog stays open. A refused check also focuses the failing field.
TEST(Limits, SaveRefusals) {
    const struct { const char* name; int answer; std::function<void(OpenLimits&)> edit; QStringList boxes; int focus; } cases[] = {
        {"answered No", vyx::IDNO, [](OpenLimits&) {}, {"Save these settings?"}, 0},
        {"general reversed", vyx::IDYES, [](OpenLimits& l) { l.set(1115, 500000000); },
         {"Save these settings?", "The new value is not valid"}, 1115},
        {"band reversed", vyx::IDYES, [](OpenLimits& l) { l.set(1118, 1700000); },
         {"Save these settings?", "The new value is not valid"}, 1118},
    };
    for (const auto& c : cases) {
        SetupFolder f;
        f.boxes.answer = c.answer;
        OpenLimits l(f, true);
        c.edit(l);
        l.dlg.OnCommand(1, 0);
        EXPECT_EQ(f.boxTexts(), c.boxes) << c.name;
        EXPECT_TRUE(f.iniBytes().isEmpty()) << c.name;
        EXPECT_EQ(f.main.resyncs, 0) << c.name;
        EXPECT_TRUE(l.dlg.isVisible()) << c.name;
        if (c.focus) {
            EXPECT_EQ(QApplication::focusWidget(), l.dlg.GetDlgItem(c.focus)) << c.name;
        }
    }
}

// Restore Default is command 3. It deletes only the limit keys, in Banda and in Setup. 40_freq and
// Porta survive, and the main window's limits return to the defaults: 7035000 for the 40 m CW
// upper limit.
TEST(Limits, RestoreDefaultDeletesTheKeysAndRefreshes) {
    SetupFolder f;
    OpenLimits l(f);
    f.main.bands[2].cwUpper = 7030000;
    f.main.bands[2].frequency = 7012000;
    f.ini().WriteInt("Banda", "40_limite_upCW", 7030000);
    f.ini().WriteInt("Banda", "40_freq", 7012000);
    f.ini().WriteInt("Setup", "LimiteInferiore", 100000);
    f.ini().WriteInt("Setup", "LimiteSuperiore", 60000000);
    f.ini().WriteInt("Setup", "Porta", 3);
    l.bands()->setCurrentIndex(2);
    // This unsaved general edit is discarded by the refresh, so 1115 shows 30000 afterwards.
    l.set(1115, 1000);
    l.dlg.OnCommand(3, 0);
    EXPECT_EQ(f.boxTexts(), QStringList{"ATTENTION !!!\nRestore the default settings of the program ?"});
    EXPECT_EQ(f.boxes.boxes.at(0).type, unsigned(vyx::MB_YESNO | vyx::MB_ICONEXCLAMATION | vyx::MB_DEFBUTTON2));
    EXPECT_EQ(f.main.bands[2].cwUpper, 7035000);
    EXPECT_EQ(f.main.bands[2].frequency, 7012000);  // not a limit
    EXPECT_EQ(f.keysOf("Banda"), QStringList{"40_freq"});
    EXPECT_FALSE(f.ini().KeyExists("Setup", "LimiteInferiore"));
    EXPECT_FALSE(f.ini().KeyExists("Setup", "LimiteSuperiore"));
    EXPECT_EQ(f.ini().GetInt("Setup", "Porta", 0), 3);
    EXPECT_EQ(f.main.resyncs, 1);
    // The dialog stays open on the first band, with the general coverage of the main window.
    EXPECT_EQ(l.bands()->currentIndex(), 0);
    EXPECT_EQ(l.value(1115), 30000);
    // 1838000 is the default CW upper limit of 160 m, the band the dialog returns to.
    EXPECT_EQ(l.value(1120), 1838000);
    // Nothing is left to lose: Cancel closes at once.
    l.dlg.OnCommand(2, 0);
    EXPECT_EQ(l.dlg.result(), vyx::IDCANCEL);
    // Cancel closes without a further box, so the only box recorded is the Restore Default
    // question.
    EXPECT_EQ(f.boxes.boxes.size(), 1);
}

// A settings file whose folder takes no new file: Save and Restore Default tell at once, in a box
// and on standard error, that nothing was saved; the file, the limits the program uses and the
// dialog stay as they were.
TEST(Limits, ASaveThatFailsIsToldAtOnceInABoxAndOnStandardError) {
    const struct { const char* name; int command; QString asked; } cases[] = {
        {"Save", 1, "Save these settings?"},
        {"Restore Default", 3, "ATTENTION !!!\nRestore the default settings of the program ?"},
    };
    for (const auto& c : cases) {
        SetupFolder f;
        // A limit key is written so the file is not empty and Restore Default has something to
        // delete. The file's bytes are kept for the comparison afterwards.
        f.ini().WriteInt("Banda", "40_limite_upCW", 7030000);
        const QByteArray before = f.iniBytes();
        OpenLimits l(f, true);
        f.main.bands[2].cwUpper = 7030000;
        l.set(1115, 100000);
        // The folder is made read-only only after the file and the dialog exist, so only the
        // command's own write fails.
        vyxtest::ReadOnlyFolder readOnly(f.folder.path());
        VYX_REQUIRE_MOUNTED(readOnly);
        // Standard error is captured around the command alone, so the message can be counted
        // exactly once.
        testing::internal::CaptureStderr();
        l.dlg.OnCommand(c.command, 0);
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        const QStringList boxes = f.boxTexts();
        ASSERT_EQ(boxes.size(), 2) << c.name;
        EXPECT_EQ(boxes[0], c.asked) << c.name;
        EXPECT_TRUE(boxes[1].startsWith("The settings could not be saved:\n")) << c.name;
        EXPECT_TRUE(boxes[1].contains("IC7000VYX.ini cannot be written: ")) << boxes[1].toStdString();
        // Masking with 0xF0 keeps only the icon bits of the box type.
        EXPECT_EQ(f.boxes.boxes[1].type & 0xF0, unsigned(vyx::MB_ICONERROR)) << c.name;
        EXPECT_EQ(err.count("IC7000VYX: The settings could not be saved: "), 1) << err.toStdString();
        EXPECT_EQ(f.iniBytes(), before) << c.name;
        EXPECT_TRUE(l.dlg.isVisible()) << c.name;
        // No write failure is left pending in the settings object after the command.
        EXPECT_TRUE(f.ini().TakeWriteFailure().isEmpty()) << c.name;
        // Restore Default would otherwise have reset this limit to 7035000.
        EXPECT_EQ(f.main.bands[2].cwUpper, 7030000) << c.name;
        EXPECT_EQ(f.main.resyncs, 0) << c.name;
        EXPECT_EQ(l.value(1115), 100000) << c.name;
    }
}

// 1124 is the LSB upper field of band 0, and a CW lower limit of 1900000 fails band 0's check. In
// the sixth case the LSB edit sits on the same band as the failing field, so nothing is stored and
// nothing is asked. In the last case the move to band 1 stores the LSB edit first. In no case is
// the settings file or the main window's table changed, not even when Yes closes the dialog.
TEST(Limits, CancelAsksOnlyAfterAChange) {
    const struct { const char* name; std::function<void(OpenLimits&)> edit; int answer; bool asked; bool closed; } cases[] = {
        {"no change", [](OpenLimits&) {}, vyx::IDNO, false, true},
        {"band field, answered No", [](OpenLimits& l) { l.set(1124, 1900000); }, vyx::IDNO, true, false},
        {"band field, answered Yes", [](OpenLimits& l) { l.set(1124, 1900000); }, vyx::IDYES, true, true},
        {"general field", [](OpenLimits& l) { l.set(1116, 60000000); }, vyx::IDNO, true, false},
        // Only what passes its check is stored, and only what is stored counts as a change.
        {"a field that fails its check", [](OpenLimits& l) { l.set(1119, 1900000); }, vyx::IDNO, false, true},
        {"a change and a field that fails its check",
         [](OpenLimits& l) {
             l.set(1124, 1900000);
             l.set(1119, 1900000);
         },
         vyx::IDNO, false, true},
        {"a change stored by a move to another band, then a failing field",
         [](OpenLimits& l) {
             l.set(1124, 1900000);
             l.bands()->setCurrentIndex(1);
             l.set(1119, 7300000);
         },
         vyx::IDNO, true, false},
    };
    for (const auto& c : cases) {
        SetupFolder f;
        f.boxes.answer = c.answer;
        OpenLimits l(f, true);
        c.edit(l);
        l.dlg.OnCommand(2, 0);
        EXPECT_EQ(f.boxTexts(), c.asked ? QStringList{"Close the window loosing the changes?"} : QStringList{}) << c.name;
        EXPECT_EQ(l.dlg.isVisible(), !c.closed) << c.name;
        EXPECT_TRUE(f.iniBytes().isEmpty()) << c.name;
        EXPECT_EQ(f.main.bands[0].lsbUpper, vyx::bandDefaults()[0].entry.lsbUpper) << c.name;
    }
}

// Command 1318 sends the rig one command with those two bytes and no data. The stored general
// limits are shown only when both keys exist. A lower limit stored without an upper one leaves the
// display at 30000 to 470000000.
TEST(Limits, ReadFromRigAsksTheBandEdgesAndShowsStoredOnes) {
    const struct { int lower; int upper; int shownFrom; int shownTo; } cases[] = {
        {0, 0, 30000, 470000000}, {100000, 0, 30000, 470000000}, {100000, 60000000, 100000, 60000000}};
    for (const auto& c : cases) {
        SetupFolder f;
        if (c.lower) f.ini().WriteInt("Setup", "LimiteInferiore", c.lower);
        if (c.upper) f.ini().WriteInt("Setup", "LimiteSuperiore", c.upper);
        OpenLimits l(f);
        l.dlg.OnCommand(1318, 0);
        ASSERT_EQ(f.main.sent.size(), 1);
        EXPECT_EQ(f.main.sent.at(0), (vyxtest::SentCommand{0x02, 0xF9, QByteArray()}));
        EXPECT_EQ(l.value(1115), c.shownFrom);
        EXPECT_EQ(l.value(1116), c.shownTo);
    }
}
