// The memory page, the split presets and the quick-set window with a recording main window and
// real files in a temporary program folder.
#include "memories/BankFile.h"
#include "memories/MemPage.h"
#include "memories/QuickSet.h"
#include "memories/SplitFile.h"
#include "memories/SplitPage.h"
#include "controls/NumEdit.h"
#include "shared/Ini.h"
#include "tests/controls/ModalHelper.h"
#include "shared/Language.h"
#include "shared/DataLimits.h"
#include "shared/Registry.h"
#include "shared/ToolTipLoc.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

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

    // A VFO button of the main window ends memory mode and no memory is selected any more:
    // pressing Memory Mode again sends nothing until a memory is chosen.
    memoryMode()->setChecked(true);
    page.OnMemoryMode();
    page.LeaveMemoryMode();
    EXPECT_FALSE(memoryMode()->isChecked());
    EXPECT_EQ(memories()->currentIndex(), -1);
    EXPECT_EQ(page.selectedMemoryNumber(), 0);
    main.sent.clear();
    memoryMode()->setChecked(true);
    page.OnMemoryMode();
    EXPECT_TRUE(main.sent.isEmpty());
    memories()->setCurrentIndex(0);
    page.OnMemoryChange();
    EXPECT_EQ(main.sent.value(2), (SentCommand{0x08, 0xF9, QByteArray("\x00\x05\x00", 3)}));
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
    // Sorted as the lists sort, without regard to letter case.
    EXPECT_EQ(page.presetLines(),
              (QStringList{"Alpha ~ -10.000 ~ CW ~ 1", "broken line", "Zeta ~ +1.500 ~ USB ~ 2"}));
    EXPECT_EQ(page.DlgItem<QComboBox>(CSplit::kDescriptionListId)->itemText(2), "Zeta");
    EXPECT_EQ(page.DlgItem<QComboBox>(CSplit::kPresetListId)->currentIndex(), 2);
    EXPECT_EQ(page.DlgItem<QComboBox>(CSplit::kModeListId)->count(), 10);

    // At the end of the program: the selection is kept, the file nobody changed left as it is.
    page.DlgItem<QComboBox>(CSplit::kPresetListId)->setCurrentIndex(1);
    ASSERT_TRUE(page.SaveSplits());
    EXPECT_EQ(readFile(path), "Zeta ~ +1.500 ~ USB ~ 2\nbroken line\r\nAlpha ~ -10.000 ~ CW ~ 1\n");
    EXPECT_EQ(main.ini().GetInt("Split", "Corrente", -1), 1);

    // A preset saved: the file is written at once, whole and sorted.
    page.SetDlgItemText(CSplit::kDescriptionId, "Mid");
    page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->SetValue(500);
    page.OnSave();
    EXPECT_EQ(readFile(path).toStdString(), "Alpha ~ -10.000 ~ CW ~ 1\nbroken line\nMid ~ +500 ~ USB ~ 2\nZeta ~ +1.500 ~ USB ~ 2\n");
}

// One line too long for a preset costs no more than itself: the presets after it are read, the
// user is told, and the file is kept aside whole at the next save.
TEST(SplitPage, ALongLineLosesOnlyItself) {
    vyxtest::MessageBoxRecorder boxes;
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    const QString path = dir.filePath("Split.Dat");
    const QByteArray file = "Zeta ~ +1.500 ~ USB ~ 2\n" + QByteArray(3000, 'x') + "\nAlpha ~ -10.000 ~ CW ~ 1\n";
    writeFile(path, file);
    QWidget window;
    CSplit page;
    page.mainDialog = &main;
    page.filePath = path;
    ASSERT_TRUE(page.Create(CSplit::kTemplateId, &window));
    EXPECT_EQ(page.presetLines(), (QStringList{"Alpha ~ -10.000 ~ CW ~ 1", "Zeta ~ +1.500 ~ USB ~ 2"}));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("holds more than the program can read")) << boxes.boxes[0].text.toStdString();
    // Nothing changed: the file stays whole where it is.
    ASSERT_TRUE(page.SaveSplits());
    EXPECT_EQ(readFile(path), file);
    EXPECT_FALSE(QFileInfo::exists(path + ".refused"));
    // A preset deleted: the file is kept aside whole, and what the page holds written at once.
    boxes.answer = 6;  // Yes
    page.selectPreset(1);
    page.OnDelete();
    EXPECT_EQ(readFile(path + ".refused"), file);
    EXPECT_EQ(readFile(path), "Alpha ~ -10.000 ~ CW ~ 1\n");
}

TEST(SplitPage, AFileThatCouldNotBeReadIsNotOverwritten) {
    vyxtest::MessageBoxRecorder boxes;
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    const QString path = dir.filePath("Split.Dat");
    ASSERT_TRUE(QDir().mkdir(path));  // there, but not readable as a file
    QWidget window;
    CSplit page;
    page.mainDialog = &main;
    page.filePath = path;
    ASSERT_TRUE(page.Create(CSplit::kTemplateId, &window));
    // Told once; with nothing entered nothing is saved and the file stays.
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("cannot be read")) << boxes.boxes[0].text.toStdString();
    page.SaveSplits();
    EXPECT_EQ(boxes.boxes.size(), 1);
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

namespace {

// The quick-set window with a recording main window whose panel shows one setting.
struct QuickSetFixture : ::testing::Test {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};
    vyxtest::MessageBoxRecorder boxes{1};
    CQuickSet window;

    void SetUp() override {
        window.mainDialog = &main;
        window.filePath = dir.filePath("QuickSet.dat");
        ASSERT_TRUE(window.Create(CQuickSet::kTemplateId, nullptr));
        // VFO B, 7.050.000, LSB, filter 2, Pre and NB on, PO 50, SQL 0, RF 100, Comp off.
        main.checkedButtons = {1032, 1034, 1036};
        main.mainHz = 7050000;
        main.mode = 0;
        main.filter = 2;
        main.sliders = {{1012, 50}, {1008, 0}, {1025, 100}};
    }
    QString file() { return QString::fromLatin1(readFile(window.filePath)); }
};

}  // namespace

TEST_F(QuickSetFixture, StoreWritesTheSettingAndKeepsTheRestOfTheFile) {
    writeFile(window.filePath, "; my notes\r\n[BUTTON1]\r\nDescrizione=Net\r\nMODO=5\r\n[Other]\r\nx=1\r\n");
    window.LoadButtons();
    window.StoreButton(1, "40m SSB");
    const CIni ini(window.filePath);
    const QList<QPair<QString, QString>> expected = {
        {"Descrizione", "40m SSB"}, {"VFO", "1"}, {"FREQUENZA", "7050000"}, {"MODO", "0"}, {"ATTENUATORE", "0"},
        {"PREAMPLI", "1"}, {"FILTRO", "2"}, {"NR", "0"}, {"NB", "1"}, {"ANF", "0"}, {"POTENZA", "50"},
        {"SQL", "0"}, {"RF", "100"}, {"COMP", "0"}};
    for (const auto& kv : expected)
        EXPECT_EQ(ini.GetString("BUTTON2", kv.first, "?"), kv.second) << kv.first.toStdString();
    const QString text = file();
    EXPECT_TRUE(text.startsWith("; my notes\r\n[BUTTON1]\r\nDescrizione=Net\r\nMODO=5\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("[Other]\r\nx=1\r\n"));
    EXPECT_EQ(window.GetDlgItemText(1113), "40m SSB");
    EXPECT_TRUE(main.sent.isEmpty());
}

// A store rewrites every used button: a button nobody changed keeps the bytes of its description
// as an older program wrote them in the single-byte code page, also where they happen to form
// UTF-8 ("Caf" C3 A9, "Fu" DF 93). A description that reaches the store with line breaks or a tab
// is stored on its one line, a blank in each such place, and the buttons after it read back whole.
TEST_F(QuickSetFixture, AButtonNotChangedKeepsItsBytesAndADescriptionStaysOnItsLine) {
    const QByteArray old = "[BUTTON1]\r\nDescrizione=Caf\xC3\xA9\r\nMODO=5\r\n[BUTTON2]\r\nDescrizione=Fu\xDF\x93\r\n";
    writeFile(window.filePath, old);
    window.LoadButtons();
    EXPECT_EQ(window.GetDlgItemText(1112), QString::fromUtf8("Café"));
    window.StoreButton(2, "Two\r\nlines\tand\na tab");
    window.StoreButton(3, "Next");
    const QByteArray saved = readFile(window.filePath);
    EXPECT_TRUE(saved.contains("Descrizione=Caf\xC3\xA9\r\n")) << saved.toHex(' ').toStdString();
    EXPECT_TRUE(saved.contains("Descrizione=Fu\xDF\x93\r\n")) << saved.toHex(' ').toStdString();
    EXPECT_TRUE(saved.contains("Descrizione=Two  lines and a tab\r\n")) << saved.toStdString();
    CQuickSet again;
    again.mainDialog = &main;
    again.filePath = window.filePath;
    ASSERT_TRUE(again.Create(CQuickSet::kTemplateId, nullptr));
    again.LoadButtons();
    EXPECT_EQ(again.GetDlgItemText(1112), QString::fromUtf8("Café"));
    EXPECT_EQ(again.GetDlgItemText(1114), "Two  lines and a tab");
    EXPECT_EQ(again.GetDlgItemText(1115), "Next");
    EXPECT_EQ(again.entries[2].frequency, 7050000u);
}

// A description in any script is stored and shown again; a button of an older file, with letters
// of the single-byte code page, shows as it did and keeps its bytes. A file that cannot be
// written is told at once, in a box and on standard error, and keeps what it held.
TEST_F(QuickSetFixture, DescriptionsInAnyScriptAndASaveThatFails) {
    writeFile(window.filePath, "[BUTTON1]\r\nDescrizione=Caf\xE9 \xB0\r\nMODO=5\r\n");
    window.LoadButtons();
    EXPECT_EQ(window.GetDlgItemText(1112), QString::fromUtf8("Café °"));
    const QString typed = QString::fromUtf8("Ελλάδα 日本 Ж");
    window.StoreButton(1, typed);
    const QByteArray saved = readFile(window.filePath);
    EXPECT_TRUE(saved.startsWith("[BUTTON1]\r\nDescrizione=Caf\xE9 \xB0\r\nMODO=5\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("Descrizione=" + typed.toUtf8() + "\r\n")) << saved.toStdString();
    CQuickSet again;
    again.mainDialog = &main;
    again.filePath = window.filePath;
    ASSERT_TRUE(again.Create(CQuickSet::kTemplateId, nullptr));
    again.LoadButtons();
    EXPECT_EQ(again.GetDlgItemText(1112), QString::fromUtf8("Café °"));
    EXPECT_EQ(again.GetDlgItemText(1113), typed);
    EXPECT_TRUE(boxes.boxes.isEmpty());

    vyxtest::ReadOnlyFolder readOnly(dir.path());
    VYX_REQUIRE_MOUNTED(readOnly);
    testing::internal::CaptureStderr();
    window.StoreButton(2, "20m CW");
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("The quick sets could not be saved:\n")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains("QuickSet.dat cannot be written: ")) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(err.count("IC7000VYX: The quick sets could not be saved: "), 1) << err.toStdString();
    EXPECT_EQ(readFile(window.filePath), saved);
}

// QuickSet.dat never grows beyond what its reader reads: a store that would pass that size is
// refused and told, and the file keeps every quick set stored before.
TEST_F(QuickSetFixture, AStoreThatWouldPassTheFileSizeIsRefusedAndTheFileReadsBack) {
    // As long as the store dialog's field takes, in a script of three bytes a letter.
    const QString longText(30000, QChar(0x6771));
    QStringList stored;
    for (int i = 0; i < 4; ++i) {
        const qsizetype told = boxes.boxes.size();
        testing::internal::CaptureStderr();
        window.StoreButton(i, longText + QString::number(i));
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        if (boxes.boxes.size() == told) {
            stored << longText + QString::number(i);
            continue;
        }
        EXPECT_TRUE(boxes.boxes.last().text.contains("would hold more than 262144 bytes"))
            << boxes.boxes.last().text.left(300).toStdString();
        EXPECT_TRUE(err.contains("IC7000VYX: The quick sets could not be saved: ")) << err.left(300).toStdString();
    }
    ASSERT_EQ(stored.size(), 2);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("The quick sets could not be saved:\n")) << boxes.boxes[0].text.toStdString();
    EXPECT_LE(QFileInfo(window.filePath).size(), vyx::limits::kIniFileBytes);
    CQuickSet again;
    again.mainDialog = &main;
    again.filePath = window.filePath;
    ASSERT_TRUE(again.Create(CQuickSet::kTemplateId, nullptr));
    again.LoadButtons();
    for (int i = 0; i < stored.size(); ++i) EXPECT_EQ(again.GetDlgItemText(1112 + i), stored[i]) << i;
    EXPECT_EQ(again.GetDlgItemText(1112 + int(stored.size())), "");
}

TEST_F(QuickSetFixture, StoreProposesTheFirstFreeButtonAndRefusesAnEmptyDescription) {
    // No VFO in use (memory mode): message 1485, nothing stored.
    main.checkedButtons = {};
    window.OnStore();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Select a VFO before attempting to save a Quick-Set");
    EXPECT_FALSE(QFile::exists(window.filePath));

    main.checkedButtons = {1031};
    writeFile(window.filePath, "[BUTTON1]\r\nDescrizione=a\r\n[BUTTON2]\r\nDescrizione=b\r\n");
    window.LoadButtons();
    EXPECT_EQ(window.FirstFreeButton(), 3);
    int proposed = 0;
    int attempts = 0;
    vyxtest::whenModal([&](QDialog* d) {
        auto* store = qobject_cast<CQuickSetStore*>(d);
        ASSERT_NE(store, nullptr);
        proposed = store->DlgItem<QComboBox>(CQuickSetStore::kNumberListId)->currentIndex() + 1;
        // An empty description keeps the dialog open with message 1432.
        store->accept();
        attempts = int(boxes.boxes.size());
        EXPECT_TRUE(store->isVisible());
        store->SetDlgItemText(CQuickSetStore::kDescriptionId, "20m CW");
        store->accept();
    });
    window.OnStore();
    EXPECT_EQ(proposed, 3);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(boxes.boxes.value(1).text, "Invalid description.");
    EXPECT_EQ(window.entries[2].description, "20m CW");
    EXPECT_EQ(CIni(window.filePath).GetString("BUTTON3", "VFO", "?"), "0");

    // All twenty used: button 1 is proposed.
    for (int i = 0; i < CQuickSet::kButtons; ++i) window.entries[std::size_t(i)].description = "x";
    EXPECT_EQ(window.FirstFreeButton(), 1);
}

TEST_F(QuickSetFixture, ApplySendsTheSettingInOrderAndIgnoresFreeButtons) {
    writeFile(window.filePath,
              "[BUTTON1]\r\nDescrizione=40m\r\nVFO=1\r\nFREQUENZA=7050000\r\nMODO=0\r\nATTENUATORE=0\r\nPREAMPLI=1\r\n"
              "FILTRO=2\r\nNR=0\r\nNB=1\r\nANF=0\r\nPOTENZA=50\r\nSQL=0\r\nRF=100\r\nCOMP=0\r\n"
              // hand-edited: out-of-range values and a mode the rig does not have
              "[BUTTON2]\r\nDescrizione=odd\r\nVFO=7\r\nMODO=99\r\nATTENUATORE=3\r\nPOTENZA=250\r\nSQL=-4\r\nRF=101\r\n"
              "COMP=2\r\nFILTRO=2\r\n"
              "[BUTTON3]\r\nDescrizione=\r\nVFO=1\r\nFREQUENZA=7000000\r\n");
    window.LoadButtons();
    main.dataBytes = 2;
    main.mainHz = 0;
    window.ApplyButton(0);
    EXPECT_EQ(main.calls, (QStringList{"OnVfoB", "OnFrequencyEntered 7050000", "SetMode 0", "SetFilter 2", "ReadAll"}));
    const QList<SentCommand> expected = {
        {0x11, 0x00, {}},
        {0x16, 0x02, QByteArray("\x01\x00", 2)},
        {0x16, 0x40, QByteArray("\x00\x00", 2)},
        {0x16, 0x22, QByteArray("\x01\x00", 2)},
        {0x16, 0x41, QByteArray("\x00\x00", 2)},
        {0x14, 0x0A, QByteArray("\x01\x28", 2)},
        {0x14, 0x03, QByteArray("\x00\x00", 2)},
        {0x14, 0x02, QByteArray("\x02\x55", 2)},
        {0x16, 0x44, QByteArray("\x00\x00", 2)},
    };
    EXPECT_EQ(main.sent, expected);

    // Clamped values: VFO B, no mode, levels 255 / 0 / 255, switches on.
    main.sent.clear();
    main.calls.clear();
    window.ApplyButton(1);
    EXPECT_FALSE(main.calls.join(' ').contains("SetMode")) << main.calls.join(" / ").toStdString();
    EXPECT_EQ(main.calls.value(0), "OnVfoB");
    ASSERT_EQ(main.sent.size(), 9);
    EXPECT_EQ(main.sent[0], (SentCommand{0x11, 0x12, {}}));
    EXPECT_EQ(main.sent[5], (SentCommand{0x14, 0x0A, QByteArray("\x02\x55", 2)}));
    EXPECT_EQ(main.sent[6], (SentCommand{0x14, 0x03, QByteArray("\x00\x00", 2)}));
    EXPECT_EQ(main.sent[7], (SentCommand{0x14, 0x02, QByteArray("\x02\x55", 2)}));
    EXPECT_EQ(main.sent[8], (SentCommand{0x16, 0x44, QByteArray("\x01\x00", 2)}));

    // A free button (empty description, whatever else its section holds) sends nothing.
    main.sent.clear();
    main.calls.clear();
    window.ApplyButton(2);
    window.ApplyButton(10);
    EXPECT_TRUE(main.sent.isEmpty());
    EXPECT_TRUE(main.calls.isEmpty());
}

TEST(QuickSet, AMissingFileGivesTwentyFreeButtons) {
    QTemporaryDir dir;
    CQuickSet window;
    window.filePath = dir.filePath("QuickSet.dat");
    ASSERT_TRUE(window.Create(CQuickSet::kTemplateId, nullptr));
    window.LoadButtons();
    for (int i = 0; i < CQuickSet::kButtons; ++i) {
        EXPECT_TRUE(window.entries[std::size_t(i)].description.isEmpty());
        EXPECT_EQ(window.GetDlgItemText(CQuickSet::kFirstButtonId + i), "");
    }
    EXPECT_EQ(window.FirstFreeButton(), 1);
}

namespace {

// The split page with a recording main window and Split.Dat in a temporary folder.
struct SplitRig {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};
    vyxtest::MessageBoxRecorder boxes{6};  // IDYES
    QWidget window;
    CSplit page;

    void create(const QByteArray& file = QByteArray()) {
        if (!file.isNull()) {
            QFile out(dir.filePath("Split.Dat"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file);
        }
        page.mainDialog = &main;
        page.filePath = dir.filePath("Split.Dat");
        ASSERT_TRUE(page.Create(CSplit::kTemplateId, &window));
    }
    // Fills the fields as a user would and presses Save.
    void save(const QString& description, double split, const QString& mode, int filter) {
        page.SetDlgItemText(CSplit::kDescriptionId, description);
        page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->SetValue(split);
        auto* modes = page.DlgItem<QComboBox>(CSplit::kModeListId);
        modes->setCurrentIndex(modes->findText(mode));
        page.DlgItem<QComboBox>(CSplit::kFilterListId)->setCurrentIndex(filter - 1);
        page.DlgItem<QAbstractButton>(CSplit::kSaveId)->click();
    }
    QStringList descriptions() {
        QStringList out;
        auto* list = page.DlgItem<QComboBox>(CSplit::kDescriptionListId);
        for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
        return out;
    }
    int selected() { return page.DlgItem<QComboBox>(CSplit::kDescriptionListId)->currentIndex(); }
};

struct SplitFixture : ::testing::Test, SplitRig {};

}  // namespace

TEST_F(SplitFixture, SavedPresetIsStoredAndSelectedAgain) {
    create();
    save("20m DX", 1500, "USB", 2);
    save("A~B", -10000, "CW", 1);
    EXPECT_EQ(page.presetLines(), (QStringList{"20m DX ~ +1.500 ~ USB ~ 2", "A B ~ -10.000 ~ CW ~ 1"}));
    page.OnNew();
    EXPECT_EQ(page.GetDlgItemText(CSplit::kDescriptionId), "");
    EXPECT_EQ(page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->GetValue(), 0);

    // Chosen from the visible list: the fields show the preset.
    auto* list = page.DlgItem<QComboBox>(CSplit::kDescriptionListId);
    list->setCurrentIndex(0);
    emit list->activated(0);
    EXPECT_EQ(page.GetDlgItemText(CSplit::kDescriptionId), "20m DX");
    EXPECT_EQ(page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->GetValue(), 1500);
    EXPECT_EQ(page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->text(), "+1.500");
    EXPECT_EQ(page.DlgItem<QComboBox>(CSplit::kModeListId)->currentText(), "USB");
    EXPECT_EQ(page.DlgItem<QComboBox>(CSplit::kFilterListId)->currentIndex(), 1);

    ASSERT_TRUE(page.SaveSplits());
    EXPECT_EQ(readFile(dir.filePath("Split.Dat")), "20m DX ~ +1.500 ~ USB ~ 2\nA B ~ -10.000 ~ CW ~ 1\n");
    EXPECT_EQ(main.ini().GetInt("Split", "Corrente", -1), 0);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// The offset of a preset line is its leading whole number once the '.' are dropped.
TEST(SplitPage, TheOffsetOfALineIsReadAsAWholeNumber) {
    struct Case { const char* offset; double shown; };
    const Case cases[] = {{"+1.500", 1500}, {"-10.000", -10000}, {"1500 Hz", 1500}, {" +2.000", 2000}, {"abc", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        SplitRig rig;
        rig.create(QByteArray("DX ~ ") + c.offset + " ~ USB ~ 2\n");
        rig.page.selectPreset(0);
        rig.page.OnSelect();
        EXPECT_EQ(rig.page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->GetValue(), c.shown);
        EXPECT_EQ(rig.page.DlgItem<QComboBox>(CSplit::kFilterListId)->currentIndex(), 1);
    }
}

TEST(SplitPage, SameDescriptionCases) {
    struct Case {
        const char* name;
        QString description;
        double split;
        int answer;  // to message 126: 6 Yes, 7 No
        QStringList lines;
        int asked;
    } cases[] = {
        {"same line in another case only selects", "20M dx", 1500, 6,
         {"20m DX ~ +1.500 ~ USB ~ 2", "40m ~ +5.000 ~ LSB ~ 1"}, 0},
        {"other offset, Yes replaces", "20m DX", 2000, 6,
         {"20m DX ~ +2.000 ~ USB ~ 2", "40m ~ +5.000 ~ LSB ~ 1"}, 1},
        {"other offset, No keeps", "20m DX", 2000, 7, {"20m DX ~ +1.500 ~ USB ~ 2", "40m ~ +5.000 ~ LSB ~ 1"}, 1},
        {"a stored description that begins with the new one", "20m", 3000, 6,
         {"20m ~ +3.000 ~ USB ~ 2", "40m ~ +5.000 ~ LSB ~ 1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitRig f;
        f.create("20m DX ~ +1.500 ~ USB ~ 2\n40m ~ +5.000 ~ LSB ~ 1\n");
        f.boxes.answer = c.answer;
        f.save(c.description, c.split, "USB", 2);
        EXPECT_EQ(f.page.presetLines(), c.lines);
        EXPECT_EQ(f.boxes.boxes.size(), c.asked);
        if (c.asked) {
            EXPECT_EQ(f.boxes.boxes[0].text, "A split with these values already exist, Replace ?");
        }
        // The two lists name the same presets in the same order, and the same one is selected.
        QStringList expectedDescriptions;
        for (const QString& l : c.lines) expectedDescriptions << CSplit::DescriptionOf(l);
        EXPECT_EQ(f.descriptions(), expectedDescriptions);
        EXPECT_EQ(f.page.DlgItem<QComboBox>(CSplit::kPresetListId)->currentIndex(), f.selected());
    }
}

TEST_F(SplitFixture, DescriptionsThatSortApartFromTheirLinesStayPaired) {
    // "A B ~" sorts before "A ~" as a line, but "A" before "A B" as a description: selecting
    // and deleting must act on the preset the user sees.
    create("A ~ +1.000 ~ USB ~ 1\nA B ~ +2.000 ~ LSB ~ 2\n");
    const QStringList lines = page.presetLines();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(descriptions()[i], CSplit::DescriptionOf(lines[i]));
    const int a = int(descriptions().indexOf("A"));
    auto* list = page.DlgItem<QComboBox>(CSplit::kDescriptionListId);
    list->setCurrentIndex(a);
    emit list->activated(a);
    EXPECT_EQ(page.GetDlgItemText(CSplit::kDescriptionId), "A");
    EXPECT_EQ(page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->GetValue(), 1000);
    page.OnDelete();
    EXPECT_EQ(page.presetLines(), (QStringList{"A B ~ +2.000 ~ LSB ~ 2"}));
    EXPECT_EQ(descriptions(), (QStringList{"A B"}));
}

// What the page saves reads back whole: the description field takes what a line leaves, typed
// in any script; a preset whose line would still pass a line's length is refused with a message.
TEST_F(SplitFixture, WhatIsSavedReadsBackWhole) {
    QByteArray atTheLimit = "d ~ +1 ~ FM ~ 1";  // a line of 1024 bytes, as another program may leave it
    atTheLimit.insert(1, QByteArray(vyx::limits::kLineBytes - atTheLimit.size(), 'd'));
    create("zz ~ +1.000 ~ USB ~ 1\n" + atTheLimit + "\n");
    ASSERT_EQ(page.presetLines().size(), 2);
    auto* description = page.DlgItem<QLineEdit>(CSplit::kDescriptionId);
    auto* split = page.DlgItem<CNumEdit>(CSplit::kSplitFieldId);
    auto* modes = page.DlgItem<QComboBox>(CSplit::kModeListId);
    const struct {
        QString typed;
        int fieldBytes;  // what the field holds at most of it
    } cases[] = {{QString(1100, 'n'), vyx::kSplitDescriptionBytes},
                 {QString(600, QChar(0x416)), vyx::kSplitDescriptionBytes / 2 * 2}};  // two bytes a letter
    for (const auto& c : cases) {
        description->clear();
        // Typed a letter at a time, as the keyboard sends them (in any script).
        for (const QChar letter : c.typed) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(description, &press);
        }
        EXPECT_EQ(vyx::SplitLineBytes(description->text()).size(), c.fieldBytes);
        split->SetValue(-999999999);
        modes->setCurrentIndex(modes->findText("RTTY-R"));
        page.DlgItem<QComboBox>(CSplit::kFilterListId)->setCurrentIndex(2);
        page.DlgItem<QAbstractButton>(CSplit::kSaveId)->click();
    }
    ASSERT_EQ(page.presetLines().size(), 4);
    EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).text.toStdString();

    // The preset at the line's limit, its offset made longer: refused, nothing changes.
    const int index = int(page.presetLines().indexOf(QString::fromLatin1(atTheLimit)));
    ASSERT_GE(index, 0);
    page.selectPreset(index);
    page.OnSelect();
    split->SetValue(999999999);
    page.DlgItem<QAbstractButton>(CSplit::kSaveId)->click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Split.Dat holds lines of at most 1024 characters, and this one would have 1034: "
                                   "shorten it.");
    EXPECT_TRUE(page.presetLines().contains(QString::fromLatin1(atTheLimit)));

    ASSERT_TRUE(page.SaveSplits());
    const QByteArray saved = readFile(dir.filePath("Split.Dat"));
    for (const QByteArray& line : saved.split('\n')) EXPECT_LE(line.size(), vyx::limits::kLineBytes);
    SplitRig again;
    writeFile(again.dir.filePath("Split.Dat"), saved);
    again.create();
    EXPECT_EQ(again.page.presetLines(), page.presetLines());
    EXPECT_TRUE(again.boxes.boxes.isEmpty()) << again.boxes.boxes.value(0).text.toStdString();
}

// Split.Dat reads back as many presets as the page saves.
TEST_F(SplitFixture, SaveStopsAtThePresetsTheFileHolds) {
    QByteArray full;
    for (int i = 0; i < vyx::limits::kSplitPresets; ++i) full += "p" + QByteArray::number(i) + " ~ +1.000 ~ USB ~ 1\n";
    create(full);
    save("one more", 2000, "CW", 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Split.Dat holds at most 1000 entries: delete one before adding another.");
    EXPECT_EQ(page.presetLines().size(), vyx::limits::kSplitPresets);
    save("p999", 2000, "CW", 1);  // replaces p999, after the question
    EXPECT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(page.presetLines().contains("p999 ~ +2.000 ~ CW ~ 1"));
    EXPECT_EQ(page.presetLines().size(), vyx::limits::kSplitPresets);
    ASSERT_TRUE(page.SaveSplits());
    SplitRig again;
    writeFile(again.dir.filePath("Split.Dat"), readFile(dir.filePath("Split.Dat")));
    again.create();
    EXPECT_EQ(again.page.presetLines().size(), vyx::limits::kSplitPresets);
    EXPECT_TRUE(again.boxes.boxes.isEmpty()) << again.boxes.boxes.value(0).text.toStdString();
}

TEST_F(SplitFixture, MessagesAndDeletion) {
    create("a ~ +1.000 ~ USB ~ 1\nb ~ +2.000 ~ USB ~ 1\nc ~ +3.000 ~ USB ~ 1\n");
    save("", 1500, "USB", 1);
    save("x", 0, "USB", 1);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].text, "Add a description of the split");
    EXPECT_EQ(boxes.boxes[1].text, "Split value not set");
    EXPECT_EQ(page.presetLines().size(), 3);

    // Deleting the last selects the new last one; deleting the only one leaves nothing selected.
    page.selectPreset(2);
    page.OnDelete();
    EXPECT_EQ(page.presetLines(), (QStringList{"a ~ +1.000 ~ USB ~ 1", "b ~ +2.000 ~ USB ~ 1"}));
    EXPECT_EQ(selected(), 1);
    page.selectPreset(0);
    page.OnDelete();
    EXPECT_EQ(selected(), 0);
    page.OnDelete();
    EXPECT_TRUE(page.presetLines().isEmpty());
    EXPECT_EQ(selected(), -1);
    main.ini().WriteInt("Split", "Corrente", 9);
    ASSERT_TRUE(page.SaveSplits());
    EXPECT_EQ(readFile(dir.filePath("Split.Dat")), "");
    EXPECT_EQ(main.ini().GetInt("Split", "Corrente", -1), 9);  // not written for an empty list
}

TEST_F(SplitFixture, ActiveSendsTheOtherVfoSettingAndSplit) {
    create();
    main.vfo = 0;
    main.mainHz = 14195000;
    main.dataBytes = 5;
    save("dx", 5000, "USB", 1);
    main.sent.clear();
    page.ApplySplit();
    const QList<SentCommand> expected = {
        {0x07, 0xF9, {}},
        {0x07, 0x01, {}},
        {0x05, 0x00, QByteArray("\x00\x20\x14\x00\x00", 5)},
        {0x06, 0x01, QByteArray("\x01\x00\x00\x00\x00", 5)},
        {0x07, 0x00, {}},
        {0x0F, 0x01, {}},
    };
    EXPECT_EQ(main.sent, expected);
    // The visit of VFO B is the main window's from the first frame to the one that brings the
    // radio back (an end in between puts it back on VFO A).
    EXPECT_EQ(main.visits, (QStringList{"leave 0 at 0", "stay at 4", "back at 5"}));
    EXPECT_EQ(main.subHz, 14200000);
    EXPECT_EQ(main.vfo, 0);
    EXPECT_TRUE(main.splitButton);
    EXPECT_EQ(main.otherVfoMode, "USB");
    EXPECT_EQ(main.otherVfoFilter, 1);
    EXPECT_EQ(main.resyncs, 1);

    // From VFO B the visit is VFO A's. The program ending while it lasts: nothing more is sent,
    // the end puts the radio back.
    for (const bool ending : {false, true}) {
        SCOPED_TRACE(ending ? "ending in the visit" : "from VFO B");
        main.sent.clear();
        main.visits.clear();
        main.resyncs = 0;
        main.vfo = 1;
        main.stayResult = !ending;
        page.ApplySplit();
        EXPECT_EQ(main.sent.size(), ending ? 4 : 6);
        EXPECT_EQ(main.sent.value(1), (SentCommand{0x07, 0x00, {}}));
        if (!ending) EXPECT_EQ(main.sent.value(4), (SentCommand{0x07, 0x01, {}}));
        const QStringList visits = ending ? QStringList{"leave 1 at 0", "stay at 4"}
                                          : QStringList{"leave 1 at 0", "stay at 4", "back at 5"};
        EXPECT_EQ(main.visits, visits);
        EXPECT_EQ(main.resyncs, ending ? 0 : 1);
    }
    main.stayResult = true;

    // A zero offset: message 110 and nothing sent; a cancelled VFO question sends nothing.
    main.sent.clear();
    page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->SetValue(0);
    page.ApplySplit();
    EXPECT_EQ(boxes.boxes.value(0).text, "Split value not set");
    page.DlgItem<CNumEdit>(CSplit::kSplitFieldId)->SetValue(5000);
    main.vfo = 249;
    main.askedVfo = -1;
    page.ApplySplit();
    EXPECT_TRUE(main.sent.isEmpty());
}

TEST_F(SplitFixture, TypingADescriptionSelectsTheFirstThatBeginsWithIt) {
    create("alpha ~ +1.000 ~ USB ~ 1\nalps ~ +2.000 ~ LSB ~ 2\nbeta ~ +3.000 ~ CW ~ 3\nbetter ~ +4.000 ~ CW ~ 1\n");
    const struct {
        const char* typed;
        int selected;  // -1: the selection stays where it was
    } cases[] = {
        {"AL", 0},  // the first entry of the list begins with it too
        {"alp", 0},
        {"alps", 1},
        {"BET", 2},
        {"bett", 3},
        {"x", -1},
    };
    auto* field = page.DlgItem<QLineEdit>(CSplit::kDescriptionId);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        page.DlgItem<QComboBox>(CSplit::kDescriptionListId)->setCurrentIndex(3);
        field->clear();
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(selected(), c.selected < 0 ? 3 : c.selected);
        // Selecting without loading: the field keeps what was typed.
        EXPECT_EQ(page.GetDlgItemText(CSplit::kDescriptionId), c.typed);
    }
}

// ---- texts and tips of the four windows through the language table --------------------------

namespace {

void hover(QWidget* w) {
    QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), w->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(w, &e);
}

// The tip a control shows when hovered, or a null text when none shows.
QString shownTip(QWidget* w) {
    QToolTip::hideText();
    for (int i = 0; i < 500 && QToolTip::isVisible(); ++i) QTest::qWait(10);
    if (QToolTip::isVisible()) return QStringLiteral("(a tip stays up)");
    hover(w);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

struct LanguageFixture : ::testing::Test {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};

    void SetUp() override {
        // Entries grouped by their first letter, as a language file has them.
        QFile f(dir.filePath("Italiano.lng"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(CLanguage::Marker().toLatin1() + "\r\n"
                "\"Activate the Split with the indicated values\"=\"Attiva lo split\"\r\n"
                "\"Active\"=\"Attiva\"\r\n"
                "\"Click for recall settings\"=\"Clic per richiamare\"\r\n"
                "\"IC7000VYX - Quick Set Store\"=\"IC7000VYX - Memorizza impostazione\"\r\n"
                "\"Memories\"=\"Memorie\"\r\n"
                "\"Memory Mode\"=\"Modo memoria\"\r\n"
                "\"Open/close the memory bank\"=\"Apri/chiudi il banco\"\r\n"
                "\"QUICKSET\"=\"IMPOSTAZIONI RAPIDE\"\r\n"
                "\"Select Button Number :\"=\"Numero del tasto :\"\r\n"
                "\"Split\"=\"Divisa\"\r\n"
                "\"Store\"=\"Memorizza\"\r\n");
        f.close();
        ASSERT_EQ(theLanguage().Load(f.fileName(), false), 0);
    }
    void TearDown() override {
        CToolTipLoc::SetToolTipsOn(true);
        theLanguage().Load(dir.filePath("none.lng"), false);
    }
};

}  // namespace

TEST_F(LanguageFixture, TheFourWindowsReadInTheLanguageAndTheirTipsObeyTheSwitch) {
    QWidget host;
    CMem memories;
    memories.mainDialog = &main;
    ASSERT_TRUE(memories.Create(CMem::kTemplateId, &host));
    CSplit split;
    split.mainDialog = &main;
    split.filePath = dir.filePath("Split.Dat");
    ASSERT_TRUE(split.Create(CSplit::kTemplateId, &host));
    CQuickSet quick;
    quick.mainDialog = &main;
    quick.filePath = dir.filePath("QuickSet.dat");
    ASSERT_TRUE(quick.Create(CQuickSet::kTemplateId, nullptr));
    CQuickSetStore store;
    ASSERT_TRUE(store.Create(CQuickSetStore::kTemplateId, nullptr));

    struct Case {
        CMyFontDialog* window;
        const char* caption;
        int control;
        const char* text;
        const char* tip;  // of the same control
    };
    const Case cases[] = {
        {&memories, "Memorie", CMem::kMemoryModeId, "Modo memoria", nullptr},
        {&memories, "Memorie", CMem::kFirstBankButtonId, nullptr, "Apri/chiudi il banco"},
        {&split, "Divisa", CSplit::kActiveId, "Attiva", "Attiva lo split"},
        {&quick, "IMPOSTAZIONI RAPIDE", 1330, "Memorizza", nullptr},
        {&quick, "IMPOSTAZIONI RAPIDE", 1112, nullptr, "Clic per richiamare"},
        {&store, "IC7000VYX - Memorizza impostazione", -1, nullptr, nullptr},
    };
    host.show();
    quick.show();
    store.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.window->windowTitle(), c.caption);
        if (c.text) {
            EXPECT_EQ(c.window->GetDlgItemText(c.control), c.text);
        }
        if (c.tip) {
            QWidget* w = c.window->GetDlgItem(c.control);
            ASSERT_NE(w, nullptr);
            CToolTipLoc::SetToolTipsOn(true);
            EXPECT_EQ(shownTip(w), c.tip);
            CToolTipLoc::SetToolTipsOn(false);
            EXPECT_TRUE(shownTip(w).isNull());
        }
    }
    // The store dialog's label, an unnamed static of its table.
    bool labelTranslated = false;
    for (QLabel* l : store.findChildren<QLabel*>()) labelTranslated |= l->text() == "Numero del tasto :";
    EXPECT_TRUE(labelTranslated);
}
