// The setup dialog on a temporary program folder: what it shows, what OK stores (and refuses),
// Cancel, Restore Default, Change Language, the colour sample, the driver it asks, the font
// lists, and the PTT settings opened from it.
#include "app/RigDriver.h"
#include "audio/AudioSet.h"
#include "controls/ButtonST.h"
#include "controls/ColorEdit.h"
#include "controls/ODrawCombo.h"
#include "platform/WinTypes.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/PTTSet.h"
#include "audio/AudioSet.h"
#include "shared/Ini.h"
#include "shared/Registry.h"
#include "tests/setup/SetupFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

using vyxtest::SetupFolder;

namespace {

// The driver list entry for the dummy library, in the "file - description - version" shape. The
// tests below expect only such an entry, naming a library present in the Drivers folder, to load a
// driver.
const QString kDummyEntry = QStringLiteral("VyxDummy.dll - Simulated transceiver - Ver. 1.0.0");

// Creates the setup dialog on a fixture folder, with its main-dialog pointer set to the fixture's
// main object before Create. Dialog setup can therefore reach the main object for driver, audio
// and language state. The helpers read a control by its numeric id.
struct OpenSetup {
    CIC7000VYXSetup dlg;
    explicit OpenSetup(SetupFolder& f) {
        dlg.mainDialog = &f.main;
        // EXPECT rather than ASSERT, because a constructor cannot return early from the test. A
        // failed Create still shows up as a test failure.
        EXPECT_TRUE(dlg.Create(CIC7000VYXSetup::kTemplateId, nullptr));
    }
    QString text(int id) const { return dlg.GetDlgItemText(id); }
    QComboBox* combo(int id) const { return dlg.DlgItem<QComboBox>(id); }
    QCheckBox* check(int id) const { return dlg.DlgItem<QCheckBox>(id); }
};

}  // namespace

TEST(Setup, EmptyFileShowsTheDefaultsInTheTemplatesOwnFont) {
    SetupFolder f;
    // Audio recording switched off, so the audio line shows the disabled text and opening does not
    // start the sound system. Only the PulseAudio tests leave this key unset.
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    QWidget bigOwner;
    QFont big = bigOwner.font();
    big.setPointSize(20);
    bigOwner.setFont(big);
    // The font dialog class is given a main window whose font is 20 points. The setup must still
    // come up at the template's 8 points, so it does not inherit the owner's font.
    CMyFontDialog::SetMainWindow(&bigOwner);
    OpenSetup s(f);
    // Cleared again before the local owner widget is destroyed, so nothing later reaches a deleted
    // window.
    CMyFontDialog::SetMainWindow(nullptr);

    EXPECT_EQ(s.dlg.font().pointSize(), 8);
    EXPECT_EQ(s.text(1184), "COM1:19200,8,1,N,RTS ON,DTR ON");
    EXPECT_EQ(s.text(1185), "PTT -> Tune mode:RTTY Power:20%");
    EXPECT_EQ(s.text(1186), "Audio support disabled");
    EXPECT_EQ(s.text(1025), "70");
    EXPECT_EQ(s.combo(1209)->currentText(), "IC-7000");
    EXPECT_EQ(s.text(1165), "0");
    EXPECT_EQ(s.text(1166), "15");  // the S-meter scale the program reads without the key
    EXPECT_EQ(s.text(1120), "1000");
    EXPECT_EQ(s.text(1122), ".");
    EXPECT_TRUE(s.check(1121)->isChecked());
    EXPECT_TRUE(s.check(1320)->isChecked());
    EXPECT_TRUE(s.check(1210)->isChecked());  // memory E99 in use, as the connection reads it
    EXPECT_FALSE(s.check(1314)->isChecked());
    EXPECT_EQ(s.text(1321), "30");
    EXPECT_EQ(s.text(1261), "8");
    EXPECT_EQ(s.text(1104), "8");
    EXPECT_EQ(s.combo(1162)->currentText(), "AUTO");
    EXPECT_EQ(s.text(1215), "Change Language");
    auto* sample = s.dlg.DlgItem<CGCColorEdit>(1182);
    EXPECT_EQ(sample->BkColor(), QColor(0, 0, 0));
    EXPECT_EQ(sample->TextColor(), QColor(90, 230, 90));
    EXPECT_EQ(sample->text(), "14");
    // The colour sample shows its digits in a 26-point font, independent of the dialog's own 8
    // points.
    EXPECT_EQ(sample->font().pointSize(), 26);
    auto* example = s.dlg.DlgItem<CMyBtnST>(1299);
    EXPECT_TRUE(example->IsChecked());
    EXPECT_EQ(example->GetColor(CButtonST::BTNST_COLOR_FG_OUT), QColor(255, 0, 0));
    // An empty file opens without any message box.
    EXPECT_TRUE(f.boxes.boxes.isEmpty());
    // Opening writes nothing.
    EXPECT_FALSE(f.ini().KeyExists("Setup", "Baud"));
}

TEST(Setup, OkStoresEveryKeyInOrderInOneSave) {
    SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    OpenSetup s(f);
    // Choosing the second model writes its address into the address field as hex text, "88". The
    // typed "5e" below then overrides it.
    s.combo(1209)->setCurrentIndex(1);
    EXPECT_EQ(s.text(1025), "88");
    // Each case gives the text typed, the key it lands in and the stored text. The address is read
    // as hex, so "5e" becomes 0x5e = 94. The decimal mark is stored as its character code, "," as
    // 44. A refresh of 20 comes back as 50, the lowest value the dialog stores.
    const struct { int id; const char* typed; const char* section; const char* key; const char* stored; } edits[] = {
        {1025, "5e", "Setup", "Indirizzo", "94"},
        {1041, "/tmp/журнал/vyx.log", "Setup", "Log", "/tmp/журнал/vyx.log"},
        {1120, "10", "Cluster", "Moltiplicatore", "10"},
        {1122, ",", "Cluster", "Decimale", "44"},
        {1165, "3", "S-Meter", "Inferiore", "3"},
        {1166, "9", "S-Meter", "Divisore", "9"},
        {1167, "20", "S-Meter", "Refresh", "50"},
        {1168, "300", "Setup", "ScannerTime", "300"},
        {1321, "7", "Setup", "GiorniUpd", "7"},
        {1169, "40", "Setup", "Latency", "40"},
    };
    // All fields are typed before the single OK, so one save has to carry every key.
    for (const auto& e : edits) s.dlg.SetDlgItemText(e.id, e.typed);
    s.combo(1162)->setEditText("+2");
    s.check(1121)->setChecked(false);
    s.check(1210)->setChecked(false);
    s.check(1314)->setChecked(true);
    s.check(1320)->setChecked(false);
    s.dlg.SetDlgItemText(1261, "11");
    // Command 1 is OK and command 2 is Cancel, as in the other tests.
    s.dlg.OnCommand(1, 0);

    for (const auto& e : edits)
        EXPECT_EQ(f.ini().GetString(e.section, e.key, "-"), e.stored) << e.section << "\\" << e.key;
    // Keys that come from controls or defaults rather than typed text. RTX is the model index, 1.
    // Driver is empty because the link is a port. TuneSec and the PTT keys are the PTT defaults,
    // written back even though the PTT dialog was never opened.
    const struct { const char* section; const char* key; const char* stored; } keys[] = {
        {"Setup", "RTX", "1"}, {"Setup", "UTCOffset", "+2"}, {"Cluster", "AutoMode", "0"},
        {"Setup", "UseMemTemp", "0"}, {"Setup", "SyncClockStup", "1"}, {"Setup", "ToolTips", "0"},
        {"Setup", "Porta", "1"}, {"Setup", "Driver", ""}, {"Setup", "Baud", "19200"},
        {"Setup", "TextG", "230"}, {"Setup", "CheckOnR", "255"}, {"TxRx", "TuneSec", "5"},
        {"Setup", "PTTModo", "RTTY"}, {"Setup", "PTTCopyOFF", "@[off]@"},
    };
    for (const auto& k : keys) EXPECT_EQ(f.ini().GetString(k.section, k.key, "-"), k.stored) << k.key;
    // keysOf lists keys in file order. The expected order is the order in which one OK writes
    // them, so a reordered write shows here.
    EXPECT_EQ(f.keysOf("Setup"),
              (QStringList{"Baud", "Bit", "RTS", "DTR", "PortaModo", "RTX", "Indirizzo", "Parita", "Driver", "Porta",
                           "Stop", "Log", "UTCOffset", "BkgR", "BkgG", "BkgB", "TextR", "TextG", "TextB", "CheckOnR",
                           "CheckOnG", "CheckOnB", "PTTModo", "PTTPower", "PTTCopyON", "PTTCopyOFF", "PTTFront",
                           "PTTKey", "UseMemTemp", "SyncClockStup", "ScannerTime", "ToolTips", "GiorniUpd",
                           "Latency"}));
    EXPECT_EQ(f.keysOf("Cluster"), (QStringList{"AutoMode", "Decimale", "Moltiplicatore"}));
    EXPECT_EQ(f.keysOf("S-Meter"), (QStringList{"Inferiore", "Divisore", "Refresh"}));
    // The main font size comes from the "11" typed into its field. The other size keeps its 8, and
    // both go to the profile, not the settings file.
    EXPECT_EQ(vyx::profileInt("CurrentSet", "FontSizeMain", 0), 11);
    EXPECT_EQ(vyx::profileInt("CurrentSet", "FontSizeOther", 0), 8);
    EXPECT_TRUE(f.main.driverSetupDone);
    // OK also marks the driver setup done on the main object and ends the dialog with IDOK.
    EXPECT_EQ(s.dlg.result(), vyx::IDOK);
}

// Each stored value is opened, shown and saved again by OK. An in-range refresh reads back
// unchanged. Out-of-range values are shown as stored, but OK writes them bounded: 20 becomes 50
// and 40000 becomes 30000.
TEST(Setup, StoredValuesComeBackAsTheyWere) {
    const struct { const char* section; const char* key; const char* stored; int field; const char* shown;
                   const char* storedAgain; } cases[] = {
        {"Setup", "Indirizzo", "8", 1025, "8", "8"},
        {"S-Meter", "Refresh", "20", 1167, "20", "50"},
        {"S-Meter", "Refresh", "40000", 1167, "40000", "30000"},
        {"Cluster", "Decimale", "44", 1122, ",", "44"},
        {"Setup", "Baud", "38400", 0, nullptr, "38400"},
    };
    for (const auto& c : cases) {
        SetupFolder f;
        f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
        f.ini().WriteString(c.section, c.key, c.stored);
        OpenSetup s(f);
        // A null shown text means the value has no field to check.
        if (c.shown) {
            EXPECT_EQ(s.text(c.field), c.shown) << c.key;
        }
        s.dlg.OnCommand(1, 0);
        EXPECT_EQ(f.ini().GetString(c.section, c.key), c.storedAgain) << c.key << " " << c.stored;
    }
}

// Each case leaves one field invalid. OK must show exactly its message, leave the file byte for
// byte as before and keep the dialog open. It must also put focus on the faulty control and leave
// the main object untouched.
TEST(Setup, RefusedOkLeavesTheFileAsItWas) {
    // Model index 2 clears the address to "00" (see the model test), which the dialog refuses as
    // an address.
    const struct { const char* name; std::function<void(OpenSetup&)> edit; const char* message; int focus; } cases[] = {
        {"OTHER", [](OpenSetup& s) { s.combo(1209)->setCurrentIndex(2); }, "Not valid communication address", 1025},
        {"empty address", [](OpenSetup& s) { s.dlg.SetDlgItemText(1025, ""); }, "Not valid communication address", 1025},
        {"three digits", [](OpenSetup& s) { s.dlg.SetDlgItemText(1025, "170"); }, "Not valid communication address", 1025},
        {"no model", [](OpenSetup& s) { s.combo(1209)->setEditText(""); }, "Select the RTX", 1209},
        {"unknown model", [](OpenSetup& s) { s.combo(1209)->setEditText("IC-705"); }, "Select the RTX", 1209},
    };
    for (const auto& c : cases) {
        SetupFolder f;
        f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
        f.ini().WriteInt("Setup", "Porta", 4);
        const QByteArray before = f.iniBytes();
        OpenSetup s(f);
        // Shown and waited until active, because the focus check only means something on an active
        // window.
        s.dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.dlg));
        c.edit(s);
        s.dlg.OnCommand(1, 0);
        EXPECT_EQ(f.boxTexts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(f.iniBytes(), before) << c.name;
        EXPECT_TRUE(s.dlg.isVisible()) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), s.dlg.GetDlgItem(c.focus)) << c.name;
        EXPECT_FALSE(f.main.driverSetupDone) << c.name;
        EXPECT_TRUE(f.main.calls.isEmpty()) << c.name;
        // After the refusal the same dialog still works. A typed hex address is accepted, stored
        // as 0x7c = 124, and the third model is stored as RTX 2.
        if (QString(c.name) == "OTHER") {
            // A typed address then passes.
            s.dlg.SetDlgItemText(1025, "7c");
            s.dlg.OnCommand(1, 0);
            EXPECT_EQ(f.ini().GetInt("Setup", "Indirizzo", 0), 0x7c);
            EXPECT_EQ(f.ini().GetInt("Setup", "RTX", 0), 2);
        }
    }
}

TEST(Setup, EmptyDecimalAndAPortAboveCom99) {
    SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    OpenSetup s(f);
    s.dlg.SetDlgItemText(1122, "");
    // A port name with three digits, set directly in the values the COM dialog fills.
    s.dlg.values.portName = "COM123";  // as the COM dialog hands back a port the system reported
    s.dlg.OnCommand(1, 0);
    // An empty decimal mark is stored as 0, not refused. COM123 is stored as port number 123.
    EXPECT_EQ(f.ini().GetString("Cluster", "Decimale"), "0");
    EXPECT_EQ(f.ini().GetString("Setup", "Porta"), "123");
}

// No keys are written before opening, so an empty file after Cancel proves nothing was saved. The
// font profile key keeps its -1 default too.
TEST(Setup, CancelStoresNothing) {
    SetupFolder f;
    OpenSetup s(f);
    s.dlg.SetDlgItemText(1165, "5");
    s.combo(1209)->setCurrentIndex(1);
    s.dlg.OnCommand(2, 0);
    EXPECT_TRUE(f.iniBytes().isEmpty());
    EXPECT_FALSE(f.main.driverSetupDone);
    EXPECT_TRUE(f.main.calls.isEmpty());
    EXPECT_EQ(vyx::profileInt("CurrentSet", "FontSizeMain", -1), -1);
}

// OK without a change keeps the link the file names (a driver without a port number is the
// driver, as the connection reads it) and stores every key of the link, in the dialog's words;
// a file that names no link gets the COM1 the dialog shows.
TEST(Setup, OkWithoutChangeKeepsTheLinkAndStoresEveryKeyOfIt) {
    // Each case gives a starting file, the beginning of the link line the dialog shows, and the
    // link keys expected after OK. The "09600" case shows the baud rate read as a number and
    // stored back as 9600.
    const struct {
        const char* name;
        QByteArray file;
        const char* portLine;  // the line's beginning
        QByteArray after;      // the file's link keys after OK, as "Key=value" lines in file order
    } cases[] = {
        {"a driver and no port number, as a first start has it",
         "[Setup]\r\nDriver=VyxDummy.dll - Simulated transceiver\r\nRTX=0\r\nIndirizzo=112\r\n",
         "VyxDummy.dll - Simulated transceiver",
         "Driver=VyxDummy.dll - Simulated transceiver\r\nBaud=19200\r\nBit=8\r\nRTS=1\r\nDTR=1\r\nPortaModo=0\r\n"
         "Parita=N\r\nPorta=0\r\nStop=1\r\n"},
        {"a port with line settings written its own way", "[Setup]\r\nPorta=3\r\nBaud=09600\r\nRTS=0\r\n",
         "COM3:9600,8,1,N,RTS OFF,DTR ON",
         "Porta=3\r\nBaud=9600\r\nRTS=0\r\nBit=8\r\nDTR=1\r\nPortaModo=0\r\nParita=N\r\nDriver=\r\nStop=1\r\n"},
        {"no link at all", "[Setup]\r\nIndirizzo=112\r\n", "COM1:19200,8,1,N,RTS ON,DTR ON",
         "Baud=19200\r\nBit=8\r\nRTS=1\r\nDTR=1\r\nPortaModo=0\r\nParita=N\r\nDriver=\r\nPorta=1\r\nStop=1\r\n"},
    };
    const QStringList linkKeys = {"Porta", "Driver", "Baud", "Bit", "Parita", "Stop", "RTS", "DTR", "PortaModo"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFolder f;
        // The file is written in raw bytes with CRLF endings, so the byte comparison below sees
        // the exact lines the save produces.
        f.folder.write("IC7000VYX.ini", c.file + "[AudioRecorder]\r\nAbilitato=0\r\n");
        OpenSetup s(f);
        EXPECT_TRUE(s.text(1184).startsWith(c.portLine)) << qPrintable(s.text(1184));
        s.dlg.OnCommand(1, 0);
        ASSERT_TRUE(f.main.driverSetupDone);
        QByteArray after;
        // Splitting on '\n' leaves the '\r' at each line's end. Appending '\n' restores the CRLF
        // form used in the expected bytes. Only lines whose name before '=' is a link key are
        // kept, in file order.
        for (const QByteArray& line : f.iniBytes().split('\n'))
            if (linkKeys.contains(QString::fromLatin1(line.left(line.indexOf('=')))))
                after += line + '\n';
        EXPECT_EQ(after, c.after);
    }
}

// The audio settings opened from the setup are told whether a driver carries the link from the
// choice made in this dialog, not from the link the program runs now.
TEST(Setup, AudioSettingsFollowTheDriverChosenHere) {
    // programOnDriver sets whether the running program uses a driver with audio. driverInUse is
    // what the audio dialog must be told, which follows the link in the dialog instead: 0 for a
    // chosen port, 1 for a chosen driver.
    const struct {
        const char* name;
        QByteArray link;
        bool programOnDriver;
        int driverInUse;
    } cases[] = {
        {"a port chosen, the program on a driver with audio", "Porta=3\r\n", true, 0},
        {"a driver chosen, the program on a port", "Porta=0\r\nDriver=VyxDummy.dll - Simulated transceiver\r\n", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFolder f;
        f.folder.write("IC7000VYX.ini", "[Setup]\r\n" + c.link + "[AudioRecorder]\r\nAbilitato=0\r\n");
        f.main.driver = c.programOnDriver;
        f.main.driverAudio = c.programOnDriver;
        OpenSetup s(f);
        int told = -1;
        bool seen = false;
        // The handler runs when the audio dialog goes modal. It records the value passed in and
        // cancels, so the test does not block; seen confirms it ran.
        vyxtest::onModal<CAudioSet>([&](CAudioSet* a) {
            told = a->driverInUse;
            a->EndDialog(vyx::IDCANCEL);
        }, &seen);
        // Command 1186, the audio line's id, opens the audio settings.
        s.dlg.OnCommand(1186, 0);
        ASSERT_TRUE(seen);
        EXPECT_EQ(told, c.driverInUse);
    }
}

TEST(Setup, RestoreDefaultDeletesItsKeysOnly) {
    SetupFolder f;
    const QStringList restored = vyx::RestoredSetupKeys();
    const QStringList kept = {"Setup\\Porta", "Setup\\RTX", "Setup\\Indirizzo", "Setup\\PTTModo", "Setup\\Driver",
                              "Setup\\Baud", "TxRx\\TuneSec", "Setup\\UTCOffset"};
    // Each "Section\Key" name is split at the backslash into section and key. Restored and kept
    // keys alike are written as "7".
    for (const QString& k : restored + kept) f.ini().WriteString(k.section(QChar('\\'), 0, 0) , k.section(QChar('\\'), 1, 1), "7");
    vyx::writeProfileString("CurrentSet", "FontMain", "Courier");
    OpenSetup s(f);
    // Command 1262 is Restore Default. It asks first, and the keys below are gone afterwards, so
    // the fixture's box answer accepts the question.
    s.dlg.OnCommand(1262, 0);
    EXPECT_EQ(f.boxTexts(), QStringList{"ATTENTION !!!\nRestore the default settings of the program ?"});
    for (const QString& k : restored)
        EXPECT_FALSE(f.ini().KeyExists(k.section(QChar('\\'), 0, 0), k.section(QChar('\\'), 1, 1))) << qPrintable(k);
    for (const QString& k : kept)
        EXPECT_EQ(f.ini().GetString(k.section(QChar('\\'), 0, 0), k.section(QChar('\\'), 1, 1)), "7") << qPrintable(k);
    // The restore list holds 23 keys, among them the language. The link, model, address, PTT mode,
    // driver, baud, tune time and UTC offset stay.
    EXPECT_EQ(restored.size(), 23);
    EXPECT_TRUE(restored.contains("Setup\\Language"));
    // Restore sets the profile flag that resets window positions. It leaves the stored main font
    // alone and ends the dialog with OK.
    EXPECT_EQ(vyx::profileInt("CurrentSet", "ResetPosition", 0), 1);
    EXPECT_EQ(vyx::profileString("CurrentSet", "FontMain"), "Courier");
    EXPECT_TRUE(f.main.driverSetupDone);
    EXPECT_EQ(s.dlg.result(), vyx::IDOK);
}

// A settings file whose folder takes no new file: OK and Restore Default tell at once, in a box
// and on standard error, that nothing was saved; the file and the dialog stay as they were, and
// the end of the program does not tell it again.
TEST(Setup, ASaveThatFailsIsToldAtOnceInABoxAndOnStandardError) {
    // OK shows only the failure box. Restore Default shows its question first and then the
    // failure, so the expected box count is the questions plus one.
    const struct { const char* name; int command; QStringList asked; } cases[] = {
        {"OK", 1, {}},
        {"Restore Default", 1262, {"ATTENTION !!!\nRestore the default settings of the program ?"}},
    };
    for (const auto& c : cases) {
        SetupFolder f;
        f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
        f.ini().WriteString("Setup", "Log", "/tmp/old.log");
        const QByteArray before = f.iniBytes();
        OpenSetup s(f);
        s.dlg.show();
        s.dlg.SetDlgItemText(1041, "/tmp/new.log");
        // The folder becomes read-only only after the dialog has opened and read the file. Only
        // the save meets the failure.
        vyxtest::ReadOnlyFolder readOnly(f.folder.path());
        VYX_REQUIRE_MOUNTED(readOnly);
        // Standard error is captured around the single command to count how often the failure is
        // written there.
        testing::internal::CaptureStderr();
        s.dlg.OnCommand(c.command, 0);
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        const QStringList boxes = f.boxTexts();
        ASSERT_EQ(boxes.size(), c.asked.size() + 1) << c.name;
        EXPECT_EQ(boxes.mid(0, c.asked.size()), c.asked) << c.name;
        EXPECT_TRUE(boxes.last().startsWith("The settings could not be saved:\n")) << c.name;
        EXPECT_TRUE(boxes.last().contains("IC7000VYX.ini cannot be written: ")) << boxes.last().toStdString();
        // Masking with 0xF0 keeps the message box icon bits, which must be the error icon.
        EXPECT_EQ(f.boxes.boxes.last().type & 0xF0, unsigned(vyx::MB_ICONERROR)) << c.name;
        EXPECT_EQ(err.count("IC7000VYX: The settings could not be saved: "), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("IC7000VYX.ini cannot be written: ")) << err.toStdString();
        EXPECT_EQ(f.iniBytes(), before) << c.name;
        EXPECT_TRUE(s.dlg.isVisible()) << c.name;
        EXPECT_FALSE(f.main.driverSetupDone) << c.name;
        // The write failure has already been taken, so nothing is left for the end of the program
        // to report.
        EXPECT_TRUE(f.ini().TakeWriteFailure().isEmpty()) << c.name;
    }
}

TEST(Setup, RestoreDefaultAnsweredNoChangesNothing) {
    SetupFolder f;
    // The box answers No to the restore question. The file, the setup-done flag and the position
    // reset must all stay as they were.
    f.boxes.answer = vyx::IDNO;
    f.ini().WriteString("Setup", "Log", "x");
    const QByteArray before = f.iniBytes();
    OpenSetup s(f);
    s.dlg.OnCommand(1262, 0);
    EXPECT_EQ(f.iniBytes(), before);
    EXPECT_FALSE(f.main.driverSetupDone);
    EXPECT_EQ(vyx::profileInt("CurrentSet", "ResetPosition", 0), 0);
}

// Change Language runs the main object's language dialog. The setup counts as done exactly when a
// language was chosen, and a later Cancel neither undoes that nor writes the file.
TEST(Setup, ChangeLanguageMarksTheSetupDoneEvenWhenCancelledAfter) {
    for (bool chosen : {true, false}) {
        SetupFolder f;
        f.main.languageChosen = chosen;
        OpenSetup s(f);
        s.dlg.OnCommand(1215, 0);
        s.dlg.OnCommand(2, 0);
        EXPECT_EQ(f.main.calls, QStringList{"RunLanguageDialog"});
        EXPECT_EQ(f.main.driverSetupDone, chosen);
        EXPECT_TRUE(f.iniBytes().isEmpty());
    }
}

TEST(Setup, ModelChoiceSetsTheAddressOnly) {
    SetupFolder f;
    OpenSetup s(f);
    // A log path typed first must survive each model change, since the model sets only the address
    // field and its hint.
    s.dlg.SetDlgItemText(1041, "log.txt");
    const struct { int index; const char* address; const char* hint; } cases[] = {
        {1, "88", "Default=88"}, {2, "00", ""}, {0, "70", "Default=70"}};
    for (const auto& c : cases) {
        s.combo(1209)->setCurrentIndex(c.index);
        EXPECT_EQ(s.text(1025), c.address);
        EXPECT_EQ(s.text(1342), c.hint);
    }
    EXPECT_EQ(s.text(1041), "log.txt");
}

TEST(Setup, ColourSampleShowsThePanelsLightColours) {
    SetupFolder f;
    // Text (220,100,10) on background (180,20,0). The example button's background is the panel
    // background lightened by 80 per channel and capped at 255: 180+80 gives 255, 20 gives 100 and
    // 0 gives 80.
    const int text[3] = {220, 100, 10}, back[3] = {180, 20, 0};
    for (int i = 0; i < 3; ++i) {
        const char* c = i == 0 ? "R" : i == 1 ? "G" : "B";
        f.ini().WriteInt("Setup", QStringLiteral("Text") + c, text[i]);
        f.ini().WriteInt("Setup", QStringLiteral("Bkg") + c, back[i]);
    }
    OpenSetup s(f);
    auto* example = s.dlg.DlgItem<CMyBtnST>(1299);
    EXPECT_EQ(example->GetColor(CButtonST::BTNST_COLOR_BK_OUT), QColor(255, 100, 80));
    EXPECT_EQ(example->GetColor(CButtonST::BTNST_COLOR_BK_IN), QColor(255, 100, 80));
    EXPECT_EQ(example->GetColor(CButtonST::BTNST_COLOR_FG_IN), QColor(255, 0, 0));  // checked: the check-on colour
    EXPECT_EQ(s.dlg.DlgItem<CGCColorEdit>(1182)->BkColor(), QColor(180, 20, 0));

    // A chosen background colour redraws the sample and is stored at OK; a cancelled choice
    // changes nothing.
    s.dlg.chooseColour = [](const QColor&) { return QColor(10, 20, 30); };
    s.dlg.OnCommand(1113, 0);
    // An invalid QColor counts as a cancelled choice. Button 1114 therefore changes nothing, and
    // TextR is still 220 after OK.
    s.dlg.chooseColour = [](const QColor&) { return QColor(); };
    s.dlg.OnCommand(1114, 0);
    EXPECT_EQ(s.dlg.DlgItem<CGCColorEdit>(1182)->BkColor(), QColor(10, 20, 30));
    // The sample takes the new background, and the button is redrawn from it plus 80 per channel:
    // 10, 20, 30 becomes 90, 100, 110.
    EXPECT_EQ(example->GetColor(CButtonST::BTNST_COLOR_BK_OUT), QColor(90, 100, 110));
    EXPECT_EQ(example->GetColor(CButtonST::BTNST_COLOR_FG_IN), QColor(255, 0, 0));
    s.dlg.OnCommand(1, 0);
    EXPECT_EQ(f.ini().GetInt("Setup", "BkgB", -1), 30);
    EXPECT_EQ(f.ini().GetInt("Setup", "TextR", -1), 220);
}

TEST(Setup, ChosenDriverIsAskedThroughTheDialogsOwnHandle) {
    // No pause between unloading and loading a driver, so the test does not wait.
    vyx::SetRigDriverReloadPauseMs(0);
    SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    f.ini().WriteInt("Setup", "Porta", 0);
    f.ini().WriteString("Setup", "Driver", kDummyEntry);
    // The link runs on the same library, bound by the program.
    ASSERT_TRUE(vyx::LoadRigDriver(f.folder.file("Drivers/VyxDummy.dll")));
    void* hostModule = vyx::g_rigDriver.module;
    f.main.driver = true;
    // The program's unload, as the main window does it.
    f.main.freeRigDriver = [] { vyx::FreeRigDriver(); };
    {
        OpenSetup s(f);
        EXPECT_EQ(s.text(1185), "PTT: VyxDummy.dll");
        EXPECT_EQ(s.text(1184), kDummyEntry);
        EXPECT_EQ(s.text(1186), "Audio support disabled");  // the dummy has no audio
        // Opening loaded the dialog's own driver, which answered the PTT line; the audio line
        // shows the dummy has no audio. OK unloads only that handle.
        EXPECT_TRUE(s.dlg.driver().Loaded());
        s.dlg.OnCommand(1, 0);
        EXPECT_FALSE(s.dlg.driver().Loaded());
        EXPECT_EQ(f.ini().GetString("Setup", "Driver"), kDummyEntry);
        EXPECT_EQ(f.ini().GetInt("Setup", "Porta", -1), 0);
    }
    // The program's driver is neither stopped nor unloaded: the link can still call it.
    EXPECT_TRUE(f.main.calls.isEmpty());
    // The global driver keeps the same module and its PTT entry still answers, so the dialog's
    // unload did not release the program's copy.
    ASSERT_EQ(vyx::g_rigDriver.module, hostModule);
    ASSERT_TRUE(vyx::g_rigDriver.DrvIsSupportPTT);
    EXPECT_EQ(vyx::g_rigDriver.DrvIsSupportPTT(), 1);
    // Freed here by the test, so the second part starts with no library bound.
    vyx::FreeRigDriver();

    // A stopped link's driver is unloaded at OK so that the next connection loads the new one.
    f.main.driver = false;
    OpenSetup again(f);
    again.dlg.OnCommand(1, 0);
    EXPECT_EQ(f.main.calls, QStringList{"FreeRigDriver"});
}

TEST(Setup, DriverEntriesThatNameNoLibraryFallBackToTheTuneLine) {
    // A missing file, an entry starting with the separator, a bare file name and a port name. For
    // none of them is a driver loaded; the PTT line falls back to the tune text and the link line
    // shows the entry as stored.
    const char* entries[] = {"Gone.dll - missing - Ver. 1.0.0", "-VyxDummy.dll", "VyxDummy.dll", "COM7"};
    for (const char* entry : entries) {
        SetupFolder f;
        f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
        f.ini().WriteInt("Setup", "Porta", 0);
        f.ini().WriteString("Setup", "Driver", entry);
        OpenSetup s(f);
        EXPECT_FALSE(s.dlg.driver().Loaded()) << entry;
        EXPECT_EQ(s.text(1185), "PTT -> Tune mode:RTTY Power:20%") << entry;
        EXPECT_EQ(s.text(1184), entry);
    }
    // The file name is the text before " - ". An entry starting with "-" yields an empty name.
    EXPECT_EQ(vyx::DriverFileOfEntry("-VyxDummy.dll"), "");
    EXPECT_EQ(vyx::DriverFileOfEntry("VyxDummy.dll - x"), "VyxDummy.dll");
}

TEST(Setup, AudioLineFromTheWaveEngine) {
    // Runs only where PulseAudio is marked ready. A session that sets VYX_IN_SESSION counts a
    // missing PulseAudio as a failure, not a skip.
    if (qgetenv("VYX_PULSE_READY") != "1") {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "PulseAudio is needed";
        GTEST_SKIP() << "no PulseAudio";
    }
    SetupFolder f;
    OpenSetup s(f);
    // With audio recording not switched off, the audio line reports the PCM format from the wave
    // engine, and no box is shown.
    EXPECT_TRUE(s.text(1186).startsWith("Audio : PCM ")) << qPrintable(s.text(1186));
    EXPECT_TRUE(f.boxes.boxes.isEmpty());
}

TEST(Setup, PttDialogCopiesIntoTheSetupAndWritesItsKeys) {
    SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    OpenSetup s(f);
    bool seen = false;
    // The PTT dialog is filled as a user would: CW, 45%, 9 seconds, F11, the checkbox and "TX!".
    // It is then confirmed with its own OK.
    vyxtest::onModal<CPTTSet>(
        [](CPTTSet* p) {
            p->DlgItem<QComboBox>(1015)->setCurrentText("CW");
            p->SetDlgItemText(1253, "45");
            p->SetDlgItemText(1217, "9");
            p->DlgItem<QComboBox>(1021)->setCurrentText("F11");
            p->DlgItem<QCheckBox>(1187)->setChecked(true);
            p->SetDlgItemText(1186, "TX!");
            p->OnCommand(1, 0);
        },
        &seen);
    s.dlg.OnCommand(1185, 0);
    ASSERT_TRUE(seen);
    // The setup's PTT line and values take the PTT dialog's choices. F11 is key code 122 and the
    // checked box gives pttFront 1.
    EXPECT_EQ(s.text(1185), "PTT -> Tune mode:CW Power:45%");
    EXPECT_EQ(s.dlg.values.pttKey, 122);
    EXPECT_EQ(s.dlg.values.tuneSeconds, 9);
    EXPECT_EQ(s.dlg.values.pttFront, 1);
    EXPECT_EQ(s.dlg.values.pttCopyOn, "TX!");
    // Written by the PTT dialog itself: a Cancel of the setup keeps them.
    EXPECT_EQ(f.ini().GetString("Setup", "PTTModo"), "CW");
    EXPECT_EQ(f.ini().GetInt("TxRx", "TuneSec", 0), 9);
    s.dlg.OnCommand(2, 0);
    EXPECT_EQ(f.ini().GetInt("Setup", "PTTKey", 0), 122);
    EXPECT_FALSE(f.ini().KeyExists("Setup", "Baud"));
}

// A PTT dialog whose save fails tells it at once, in a box and on standard error, and stays open:
// neither the file nor the setup dialog changes, and the end of the program does not tell it again.
TEST(Setup, PttDialogWhoseSaveFailsStaysOpenAndChangesNothing) {
    SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    f.ini().WriteString("Setup", "PTTModo", "USB");
    f.ini().WriteInt("Setup", "PTTKey", 17);
    const QByteArray before = f.iniBytes();
    OpenSetup s(f);
    // A copy of the setup's values before the PTT dialog, compared afterwards to show the failed
    // save did not reach them.
    const vyx::SetupValues shown = s.dlg.values;
    vyxtest::ReadOnlyFolder readOnly(f.folder.path());
    VYX_REQUIRE_MOUNTED(readOnly);
    bool seen = false, stillOpen = false;
    QString err;
    vyxtest::onModal<CPTTSet>(
        [&](CPTTSet* p) {
            p->DlgItem<QComboBox>(1015)->setCurrentText("CW");
            p->DlgItem<QComboBox>(1021)->setCurrentText("F11");
            p->SetDlgItemText(1253, "45");
            testing::internal::CaptureStderr();
            p->OnCommand(1, 0);
            err = QString::fromStdString(testing::internal::GetCapturedStderr());
            stillOpen = p->isVisible();
            p->OnCommand(2, 0);
        },
        &seen);
    s.dlg.OnCommand(1185, 0);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(stillOpen);
    const QStringList boxes = f.boxTexts();
    // One box only: the PTT dialog's failure, with the error icon and one stderr line. The file,
    // the setup values and the pending write failure stay unchanged.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("The settings could not be saved:\n")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains("IC7000VYX.ini cannot be written: ")) << boxes[0].toStdString();
    EXPECT_EQ(f.boxes.boxes[0].type & 0xF0, unsigned(vyx::MB_ICONERROR));
    EXPECT_EQ(err.count("IC7000VYX: The settings could not be saved: "), 1) << err.toStdString();
    EXPECT_EQ(f.iniBytes(), before);
    EXPECT_EQ(s.dlg.values.pttKey, shown.pttKey);
    EXPECT_EQ(s.dlg.values.tuneMode, shown.tuneMode);
    EXPECT_EQ(s.dlg.values.tunePower, shown.tunePower);
    EXPECT_TRUE(f.ini().TakeWriteFailure().isEmpty());
}

// ---- font lists ----

TEST(FontLists, OneEntryPerFamilyAndTheStoredFaceByItsBeginning) {
    SetupFolder f;
    QStringList families;
    // Private system families are left out, as the list must show one entry per public family.
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family)) families << family;
    ASSERT_FALSE(families.isEmpty());
    const QString face = families.first();
    // The stored face is only the first three letters of a family, upper-cased. The list must
    // select the entry that starts with them.
    vyx::writeProfileString("CurrentSet", "FontOther", face.left(3).toUpper());
    OpenSetup s(f);
    auto* list = s.dlg.DlgItem<CODrawCombo>(1260);
    ASSERT_EQ(list->count(), families.size());
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    QStringList sorted = families;
    // A stable, case-insensitive sort, so families equal apart from case keep their database
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(shown, sorted);
    EXPECT_EQ(list->currentIndex(), vyx::FindByPrefix(shown, face.left(3)));
    EXPECT_NE(list->currentIndex(), -1);
    EXPECT_NE(list->drawer(), nullptr);
    s.dlg.OnCommand(1, 0);
    // OK writes the selected family's full name back in place of the stored prefix.
    EXPECT_EQ(vyx::profileString("CurrentSet", "FontOther"), list->currentText());
}

TEST(FontLists, EachEntryIsDrawnInItsOwnFace) {
    CFontDrawC drawer;
    QComboBox combo;
    // The combo is filled by the drawer, so each item carries the data the drawer paints from.
    drawer.FillComboBox(&combo);
    // Two faces that draw the same text differently.
    int a = -1, b = -1;
    QImage first;
    // Each item is drawn into a white 300x24 image with a plain 12-point option font. Any
    // difference between two images comes from the face in the item's data.
    auto draw = [&](int index) {
        QImage img(300, 24, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        QStyleOptionViewItem opt;
        opt.font = QFont(QString(), 12);
        DrawItemInfo info;
        info.painter = &p;
        info.rect = img.rect();
        info.itemId = index;
        info.text = QStringLiteral("Sample text Wg 123");
        info.data = combo.itemData(index);
        info.option = &opt;
        drawer.DrawItem(info, false);
        return img;
    };
    // The first item is the reference. The loop stops at the first item whose image differs from
    // it.
    for (int i = 0; i < combo.count() && b < 0; ++i) {
        const QImage img = draw(i);
        if (a < 0) {
            a = i;
            first = img;
        } else if (img != first) {
            b = i;
        }
    }
    // Skipped when every face on the system draws the sample alike, since then no difference can
    // be shown.
    if (b < 0) GTEST_SKIP() << "the system has only faces that draw alike";
    EXPECT_NE(draw(a), draw(b));
    // No data, no drawing.
    QImage blank(50, 20, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QPainter p(&blank);
    // An item with id -1 and no data: the drawer must leave the white image untouched.
    DrawItemInfo none;
    none.painter = &p;
    none.rect = blank.rect();
    none.itemId = -1;
    drawer.DrawItem(none, false);
    p.end();
    QImage white(50, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_EQ(blank, white);
    // Measuring gives every entry a positive height.
    MeasureItemInfo m;
    drawer.MeasureItem(m);
    EXPECT_GT(m.itemHeight, 0);
}

// ---- PTT settings opened alone ----

TEST(PttSet, KeyCodes) {
    const struct { const char* name; int code; } cases[] = {
        {"NONE", 0}, {"CTRL", 17}, {"ALT GR", 18}, {"F11", 122}, {"F12", 123}, {"F10", 0}, {"ctrl", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CPTTSet::KeyCodeForName(QString::fromLatin1(c.name)), c.code) << c.name;
    EXPECT_EQ(CPTTSet::KeyNameForCode(18), "ALT GR");
    EXPECT_EQ(CPTTSet::KeyNameForCode(65), "NONE");
}

TEST(PttSet, DefaultsOfAnEmptyFileAndOkWritesThemBack) {
    QTemporaryDir dir;
    // A settings file in an empty temporary folder, so the PTT dialog shows its defaults. OK
    // writes all its keys, including the unchanged tune time and copy text.
    CIni ini(dir.filePath("IC7000VYX.ini"));
    CPTTSet dlg(ini);
    ASSERT_TRUE(dlg.Create(CPTTSet::kTemplateId, nullptr));
    EXPECT_EQ(dlg.DlgItem<QComboBox>(1015)->currentText(), "RTTY");
    EXPECT_EQ(dlg.GetDlgItemText(1253), "20");
    EXPECT_EQ(dlg.GetDlgItemText(1217), "5");
    EXPECT_EQ(dlg.DlgItem<QComboBox>(1021)->currentText(), "NONE");
    EXPECT_FALSE(dlg.DlgItem<QCheckBox>(1187)->isChecked());
    EXPECT_EQ(dlg.GetDlgItemText(1186), "@[on]@");
    EXPECT_EQ(dlg.GetDlgItemText(1104), "@[off]@");

    dlg.DlgItem<QComboBox>(1021)->setCurrentText("F12");
    dlg.DlgItem<QComboBox>(1015)->setCurrentText("USB");
    dlg.SetDlgItemText(1253, "35");
    dlg.OnCommand(1, 0);
    // F12 maps to 123 and the typed power to 35, both kept on the dialog and stored.
    EXPECT_EQ(dlg.GetPttKeyCode(), 123);
    EXPECT_EQ(dlg.tunePower, 35u);
    EXPECT_EQ(ini.GetInt("Setup", "PTTKey", -1), 123);
    EXPECT_EQ(ini.GetString("Setup", "PTTModo"), "USB");
    EXPECT_EQ(ini.GetInt("Setup", "PTTPower", -1), 35);
    EXPECT_EQ(ini.GetInt("TxRx", "TuneSec", -1), 5);
    EXPECT_EQ(ini.GetString("Setup", "PTTCopyON"), "@[on]@");
}

TEST(PttSet, UnknownKeyAndModeAndTheWindowsOwnCall) {
    QTemporaryDir dir;
    CIni ini(dir.filePath("IC7000VYX.ini"));
    // Key code 65 has no name and PSK is no listed mode. The list shows NONE, and the mode combo
    // has no selection (index -1).
    ini.WriteInt("Setup", "PTTKey", 65);
    ini.WriteString("Setup", "PTTModo", "PSK");
    ini.WriteInt("Setup", "PTTFront", 1);
    CPTTSet dlg(ini);
    // Opened from the PTT window, the checkbox is disabled but keeps its stored state. OK writes
    // PTTFront back as 1, the unknown key as 0 and the mode as empty text.
    dlg.fromPttWindow = true;
    ASSERT_TRUE(dlg.Create(CPTTSet::kTemplateId, nullptr));
    EXPECT_EQ(dlg.DlgItem<QComboBox>(1021)->currentText(), "NONE");
    EXPECT_EQ(dlg.DlgItem<QComboBox>(1015)->currentIndex(), -1);
    // Opened from the PTT window the box cannot change, and its stored state is kept.
    EXPECT_FALSE(dlg.DlgItem<QCheckBox>(1187)->isEnabled());
    EXPECT_TRUE(dlg.DlgItem<QCheckBox>(1187)->isChecked());
    dlg.OnCommand(1, 0);
    EXPECT_EQ(ini.GetInt("Setup", "PTTKey", -1), 0);
    EXPECT_EQ(ini.GetString("Setup", "PTTModo", "x"), "");
    EXPECT_EQ(ini.GetInt("Setup", "PTTFront", -1), 1);
}

// The audio settings change what is stored; the status lines keep what they showed at opening
// (building the audio line again would start the sound system again).
TEST(Setup, TheAudioLineStaysAfterTheAudioDialog) {
    // Needs PulseAudio like the audio line test, because enabling recording in the audio dialog
    // uses the sound system.
    if (qgetenv("VYX_PULSE_READY") != "1") {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "PulseAudio is needed";
        GTEST_SKIP() << "no PulseAudio";
    }
    SetupFolder f;
    f.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    OpenSetup s(f);
    ASSERT_EQ(s.text(1186), "Audio support disabled");
    bool seen = false;
    vyxtest::onModal<CAudioSet>(
        [](CAudioSet* a) {
            // The audio dialog turns recording on with the temporary folder and confirms. Its own
            // OK stores Abilitato=1, while the setup's audio line keeps its text from opening.
            a->DlgItem<QAbstractButton>(CAudioSet::kEnabledId)->setChecked(true);
            a->SetDlgItemText(CAudioSet::kFolderId, QDir::tempPath());
            a->OnCommand(1, 0);
        },
        &seen);
    s.dlg.OnCommand(1186, 0);
    ASSERT_TRUE(seen);
    EXPECT_EQ(f.ini().GetInt("AudioRecorder", "Abilitato", -1), 1);
    EXPECT_EQ(s.text(1186), "Audio support disabled");
}
