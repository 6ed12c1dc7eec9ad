// The setup dialog's OK, the PTT settings and the COM settings' port callback.
#include "setup/ComSet.h"
#include "setup/IC7000VYXSetup.h"
#include "setup/PTTSet.h"
#include "shared/Ini.h"
#include "tests/integration/FakeMainDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(Setup, OkMarksTheSetupDoneAndFreesTheDriver) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    CIC7000VYXSetup setup;
    setup.mainDialog = &main;
    ASSERT_TRUE(setup.Create(CIC7000VYXSetup::kTemplateId, nullptr));
    setup.OnCommand(1, 0);
    EXPECT_TRUE(main.driverSetupDone);
    EXPECT_EQ(main.calls, QStringList{"FreeRigDriver"});
}

TEST(Setup, CancelChangesNothing) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    CIC7000VYXSetup setup;
    setup.mainDialog = &main;
    ASSERT_TRUE(setup.Create(CIC7000VYXSetup::kTemplateId, nullptr));
    setup.OnCommand(2, 0);
    EXPECT_FALSE(main.driverSetupDone);
    EXPECT_TRUE(main.calls.isEmpty());
}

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
    ini.WriteInt("Setup", "PTTKey", 65);
    ini.WriteString("Setup", "PTTModo", "PSK");
    ini.WriteInt("Setup", "PTTFront", 1);
    CPTTSet dlg(ini);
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

TEST(ComSet, PortCallbackFillsBothLists) {
    vyx::g_serialPortDescriptions.clear();
    vyx::g_serialPortNames.clear();
    const vyx::SerialPortInfo ports[] = {{"COM3", "FT232R USB UART (/dev/ttyUSB0)", "usb"},
                                         {"COM7", "pty (/dev/pts/4)", "user"},
                                         {"COM9", nullptr, nullptr}};
    for (const auto& p : ports)
        EXPECT_EQ(CComSet::AddPortCallback(nullptr, &p), 1);
    EXPECT_EQ(vyx::g_serialPortDescriptions,
              (QStringList{"COM3 - FT232R USB UART (/dev/ttyUSB0) ", "COM7 - pty (/dev/pts/4) ", "COM9 -  "}));
    EXPECT_EQ(vyx::g_serialPortNames, (QStringList{"COM3", "COM7", "COM9"}));
}
