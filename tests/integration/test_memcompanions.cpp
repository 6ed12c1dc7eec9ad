// The memory page, the split presets and the quick-set window with a recording main window and
// real files in a temporary program folder.
#include "memories/BankFile.h"
#include "memories/MemPage.h"
#include "memories/QuickSet.h"
#include "memories/SplitPage.h"
#include "shared/Registry.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vyxtest::SentCommand;

namespace {

// A bank file: the signature line, then per memory its number and 17 column lines.
QByteArray bankFile(const QList<QPair<int, QString>>& memories) {
    QByteArray out = vyx::bankFileSignature() + "\r\n";
    for (const auto& m : memories) {
        out += QByteArray::number(m.first) + "\r\n" + m.second.toLatin1() + "\r\n";
        for (int c = 1; c < 17; ++c)
            out += "x\r\n";
    }
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct MemPageFixture : ::testing::Test {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};
    QWidget window;
    CMem page;

    void create() {
        page.mainDialog = &main;
        ASSERT_TRUE(page.Create(CMem::kTemplateId, &window));
    }
    QComboBox* banks() { return page.DlgItem<QComboBox>(CMem::kBankListId); }
    QComboBox* memories() { return page.DlgItem<QComboBox>(CMem::kMemoryListId); }
    QAbstractButton* memoryMode() { return page.DlgItem<QAbstractButton>(CMem::kMemoryModeId); }
};

}  // namespace

TEST_F(MemPageFixture, ListsBankNamesAndMemoriesInNumberOrder) {
    main.ini().WriteString("Memorie", "NomeBanco3", "Repeaters");
    main.ini().WriteInt("Memorie", "SelBanco", 2);
    main.ini().WriteInt("Memorie", "SelMem", 1);
    writeFile(dir.filePath("MemC.Dat"), bankFile({{10, "Ten"}, {2, "Two"}, {7, "Seven"}}));
    create();
    ASSERT_EQ(banks()->count(), 5);
    EXPECT_EQ(banks()->itemText(0), "A -> ");
    EXPECT_EQ(banks()->itemText(2), "C -> Repeaters");
    EXPECT_EQ(banks()->currentIndex(), 2);
    ASSERT_EQ(memories()->count(), 3);
    EXPECT_EQ(memories()->itemText(0), "02 -> Two");
    EXPECT_EQ(memories()->itemText(2), "10 -> Ten");
    EXPECT_EQ(page.selectedMemoryNumber(), 7);
    // Restoring the selections sends nothing to the radio.
    EXPECT_TRUE(main.sent.isEmpty());
    vyxtest::screenshot(&page, "memory_page");
    EXPECT_EQ(page.GetBankName(3), "Repeaters");
    EXPECT_EQ(page.GetBankName(0), "");
    EXPECT_EQ(page.GetBankName(6), "");
}

TEST_F(MemPageFixture, MemoryModeSelectsBankAndMemoryOnTheRadio) {
    writeFile(dir.filePath("MemC.Dat"), bankFile({{5, "Five"}, {7, "Seven"}}));
    main.ini().WriteInt("Memorie", "SelBanco", 2);
    main.ini().WriteInt("Memorie", "SelMem", 1);
    main.vfo = 1;
    main.vfoButtons[1] = true;
    create();
    memoryMode()->setChecked(true);
    page.OnMemoryMode();
    const QList<SentCommand> expected = {{0x08, 0xFD, {}},
                                         {0x08, 0xA0, QByteArray("\x03\x00\x00", 3)},
                                         {0x08, 0xF9, QByteArray("\x00\x07\x00", 3)}};
    EXPECT_EQ(main.sent, expected);
    EXPECT_EQ(main.notified, (QList<QPair<int, int>>{{100, 3}, {98, 7}, {75, 4}}));
    EXPECT_EQ(main.resyncs, 1);
    EXPECT_FALSE(main.storeEnabled);
    EXPECT_FALSE(main.vfoButtons[0] || main.vfoButtons[1]);
    EXPECT_EQ(page.savedVfo, 1);

    // Released: back to the VFO it came from, and Store is usable again.
    memoryMode()->setChecked(false);
    page.OnMemoryMode();
    EXPECT_TRUE(main.calls.contains("OnVfoB"));
    EXPECT_TRUE(main.storeEnabled);

    // A VFO button of the main window ends memory mode with no VFO to return to.
    memoryMode()->setChecked(true);
    page.OnMemoryMode();
    page.LeaveMemoryMode();
    EXPECT_FALSE(memoryMode()->isChecked());
    EXPECT_EQ(page.savedVfo, 249);
}

TEST_F(MemPageFixture, NothingIsSentOutsideMemoryModeOrWithoutAVfoToReturnTo) {
    writeFile(dir.filePath("MemA.Dat"), bankFile({{1, "One"}}));
    create();
    banks()->setCurrentIndex(0);
    page.OnBankChange();
    EXPECT_EQ(memories()->count(), 1);
    memories()->setCurrentIndex(0);
    page.OnMemoryChange();
    EXPECT_TRUE(main.sent.isEmpty());
    page.SelectMemory(6, 1);
    page.SelectMemory(1, 100);
    EXPECT_TRUE(main.sent.isEmpty());

    // Entered while no VFO was known: leaving it selects none.
    memoryMode()->setChecked(true);
    page.OnMemoryMode();
    main.sent.clear();
    memoryMode()->setChecked(false);
    page.OnMemoryMode();
    EXPECT_TRUE(main.sent.isEmpty());
    EXPECT_FALSE(main.calls.contains("OnVfoA") || main.calls.contains("OnVfoB"));
}

TEST_F(MemPageFixture, BankButtonShowsItsEditorAndEmptyNamesAreNotSaved) {
    main.ini().WriteString("Memorie", "NomeBanco1", "Old");
    create();
    auto* bankB = page.DlgItem<QAbstractButton>(1287);
    bankB->click();
    EXPECT_TRUE(main.calls.contains("ShowMemoryBank 1 2 0"));
    page.DlgItem<QLineEdit>(1103)->clear();
    page.DlgItem<QLineEdit>(1104)->setText("HF");
    page.SaveSettings();
    EXPECT_EQ(main.ini().GetString("Memorie", "NomeBanco1"), "Old");
    EXPECT_EQ(main.ini().GetString("Memorie", "NomeBanco2"), "HF");
    EXPECT_EQ(main.ini().GetInt("Memorie", "SelBanco", 9), -1);
}

TEST(SplitPage, PresetsAreWrittenBackWhole) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    const QString path = dir.filePath("Split.Dat");
    // A line without separators in the middle must not cost the lines after it.
    writeFile(path, "Zeta ~ +1.500 ~ USB ~ 2\nbroken line\r\nAlpha ~ -10.000 ~ CW ~ 1\n");
    main.ini().WriteInt("Split", "Corrente", 2);
    QWidget window;
    CSplit page;
    page.mainDialog = &main;
    page.filePath = path;
    ASSERT_TRUE(page.Create(CSplit::kTemplateId, &window));
    EXPECT_EQ(page.presetLines(),
              (QStringList{"Alpha ~ -10.000 ~ CW ~ 1", "Zeta ~ +1.500 ~ USB ~ 2", "broken line"}));
    EXPECT_EQ(page.DlgItem<QComboBox>(CSplit::kDescriptionListId)->itemText(1), "Zeta");
    EXPECT_EQ(page.DlgItem<QComboBox>(CSplit::kPresetListId)->currentIndex(), 2);
    EXPECT_EQ(page.DlgItem<QComboBox>(CSplit::kModeListId)->count(), 10);

    page.DlgItem<QComboBox>(CSplit::kPresetListId)->setCurrentIndex(1);
    ASSERT_TRUE(page.SaveSplits());
    EXPECT_EQ(readFile(path), "Alpha ~ -10.000 ~ CW ~ 1\nZeta ~ +1.500 ~ USB ~ 2\nbroken line\n");
    EXPECT_EQ(main.ini().GetInt("Split", "Corrente", -1), 1);
}

TEST(SplitPage, AFileThatCouldNotBeReadIsNotOverwritten) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    const QString path = dir.filePath("Split.Dat");
    ASSERT_TRUE(QDir().mkdir(path));  // there, but not readable as a file
    QWidget window;
    CSplit page;
    page.mainDialog = &main;
    page.filePath = path;
    ASSERT_TRUE(page.Create(CSplit::kTemplateId, &window));
    EXPECT_FALSE(page.SaveSplits());
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(QuickSet, LoadsTheUsedButtonsAndTheirCaptions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("QuickSet.dat");
    writeFile(path,
              "[BUTTON1]\r\nDescrizione=40m SSB\r\nVFO=1\r\nFREQUENZA=7050000\r\nMODO=0\r\nFILTRO=2\r\nPREAMPLI=1\r\n"
              "[BUTTON2]\r\nDescrizione=\r\nVFO=1\r\n"
              "[BUTTON20]\r\nDescrizione=Last\r\nCOMP=0\r\n");
    CQuickSet window;
    window.filePath = path;
    ASSERT_TRUE(window.Create(CQuickSet::kTemplateId, nullptr));
    EXPECT_EQ(window.initialised, 1);
    window.LoadButtons();
    EXPECT_EQ(window.GetDlgItemText(1112), "40m SSB");
    EXPECT_EQ(window.GetDlgItemText(1113), "");
    EXPECT_EQ(window.GetDlgItemText(1131), "Last");
    EXPECT_EQ(window.entries[0].frequency, 7050000u);
    EXPECT_EQ(window.entries[0].vfo, 1);
    EXPECT_EQ(window.entries[0].filter, 2);
    EXPECT_EQ(window.entries[0].compressor, 1);  // a button without COMP loads it as on
    EXPECT_EQ(window.entries[1].vfo, 0);         // a free button reads nothing else
    EXPECT_EQ(window.entries[19].compressor, 0);
}

TEST(QuickSet, PositionIsStoredOnlyForAVisibleNormalWindow) {
    CQuickSet window;
    ASSERT_TRUE(window.Create(CQuickSet::kTemplateId, nullptr));
    vyx::deleteProfileValue("QuickSet", "Top");
    window.SaveWindowPosition();  // hidden: nothing
    EXPECT_EQ(vyx::profileInt("QuickSet", "Top", -7777), -7777);
    window.setGeometry(120, 80, 200, 300);
    window.show();
    window.SaveWindowPosition();
    EXPECT_NE(vyx::profileInt("QuickSet", "Top", -7777), -7777);
    EXPECT_GT(vyx::profileInt("QuickSet", "Right", 0), vyx::profileInt("QuickSet", "Left", 0));
}
