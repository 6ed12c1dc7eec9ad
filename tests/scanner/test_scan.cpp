// The scanner page keeps its [Scanner] settings and its mode list.
#include "scanner/Scan.h"
#include "tests/integration/FakeMainDialog.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The values go into the ini before the page exists, so Create must load them and SaveSettings
// write them back.
TEST(ScanPage, SettingsSurviveOpeningAndSaving) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    CIni& ini = main.ini();
    ini.WriteInt("Scanner", "FrStart", 144000000);
    ini.WriteInt("Scanner", "FrStop", 146000000);
    ini.WriteString("Scanner", "Modo", "wfm");
    ini.WriteString("Scanner", "Step", "12.5 KHz");
    ini.WriteInt("Scanner", "Filtro", 3);
    ini.WriteInt("Scanner", "PausaSQL1", -1);
    ini.WriteInt("Scanner", "SoloSel", 0);
    ini.WriteInt("Scanner", "ExcFr1", 145500000);
    QWidget window;
    CScan page;
    page.mainDialog = &main;
    ASSERT_TRUE(page.Create(CScan::kTemplateId, &window));
    auto* modes = page.DlgItem<QComboBox>(CScan::kModeListId);
    // The mode list holds ten entries.
    ASSERT_EQ(modes->count(), 10);
    EXPECT_EQ(modes->currentText(), "WFM");  // the stored text found by prefix, any case

    modes->setCurrentText("AM");
    page.SaveSettings();
    EXPECT_EQ(ini.GetInt("Scanner", "FrStart", 0), 144000000);
    EXPECT_EQ(ini.GetInt("Scanner", "FrStop", 0), 146000000);
    EXPECT_EQ(ini.GetString("Scanner", "Modo"), "AM");
    EXPECT_EQ(ini.GetString("Scanner", "Step"), "12.5 KHz");
    EXPECT_EQ(ini.GetInt("Scanner", "Filtro", 0), 3);
    // A negative pause value comes back unchanged.
    EXPECT_EQ(ini.GetInt("Scanner", "PausaSQL1", 0), -1);
    // The default 9 would show if SaveSettings left the key out.
    EXPECT_EQ(ini.GetInt("Scanner", "SoloSel", 9), 0);
    // Never written by the test, so the 1 read back comes from the page's save.
    EXPECT_EQ(ini.GetInt("Scanner", "Log", 9), 1);
    EXPECT_EQ(ini.GetInt("Scanner", "ExcFr1", 0), 145500000);  // not the page's to write
}
