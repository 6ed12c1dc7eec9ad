// The bank editor offscreen, driven as a user drives it: fields, toggles, store, sort, window
// place, the IC-7100 set and the store of the current setting. Each test checks what reached the
// simulated transceiver and what is in the bank file on disk.
#include "EditorFixtures.h"

#include "shared/Registry.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

using namespace memtest;
using vyxtest::EditorBench;

TEST(BankEditor, GridHoldsTheBankAndAnEmptyBankStartsWithoutAFile) {
    EditorBench bench;
    CDlgMem& a = bench.open(1);
    CMyGridCtrl* g = a.grid();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->GetRowCount(), 100);
    EXPECT_EQ(g->GetColumnCount(), 18);
    EXPECT_EQ(g->GetItemText(0, 0), "Nr");
    EXPECT_EQ(g->GetItemText(0, 9), "^Tx");
    EXPECT_EQ(g->GetItemText(0, 17), "Sel.");
    EXPECT_EQ(g->GetItemText(1, 0), "01");
    EXPECT_EQ(g->GetItemText(99, 0), "99");
    EXPECT_EQ(a.DlgItem<QComboBox>(IdNumber)->count(), 99);
    EXPECT_TRUE(a.windowTitle().startsWith("IC7000VYX - Memory Bank"));
    QTest::keyClick(&a, Qt::Key_Escape);  // Esc and Enter do not close the editor
    QTest::keyClick(&a, Qt::Key_Return);
    EXPECT_TRUE(a.isVisible());
    // No file yet and nothing entered: the close box hides the editor, which writes an empty bank.
    a.close();
    EXPECT_FALSE(a.isVisible());
    const QByteArray bytes = readAll(bench.bankFile(1));
    EXPECT_EQ(bytes.count("\r\n"), 1783);
    EXPECT_EQ(bench.ini.GetInt("MemorieA", "RigaCorrente", -1), 1);
}

TEST(BankEditor, TheBankFileIsFoundWhateverItsLetterCase) {
    EditorBench bench;
    writeBank(bench.folder.file("MEMA.DAT"), {memoryOf(3, "UPPER", 7050000)});
    CDlgMem& a = bench.open(1);
    EXPECT_EQ(a.rowEntry(a.FindRow(3))[ColDescription], "UPPER");
    a.grid()->SetItemText(a.FindRow(3), ColDescription, "SAVED");
    a.hide();
    EXPECT_EQ(QDir(bench.folder.path()).entryList({"*.dat", "*.DAT"}, QDir::Files), QStringList({"MEMA.DAT"}));
    EXPECT_EQ(onDisk(bench.folder.file("MEMA.DAT"), 3)[ColDescription], "SAVED");
}

// The editor closed (and saved again) with nothing changed leaves the bank file as it is, its
// bytes and its time; a change is written when the editor closes.
TEST(BankEditor, ABankNobodyChangedIsNotWrittenAgain) {
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(3, "THREE", 7050000), memoryOf(7, "SEVEN", 145500000)});
    const QByteArray before = readAll(bench.bankFile(1));
    const QDateTime written = QFileInfo(bench.bankFile(1)).lastModified();
    QThread::msleep(20);
    CDlgMem& a = bench.open(1);
    EXPECT_TRUE(a.SaveBank());
    a.hide();
    EXPECT_EQ(readAll(bench.bankFile(1)), before);
    EXPECT_EQ(QFileInfo(bench.bankFile(1)).lastModified(), written);

    CDlgMem& again = bench.open(1);
    again.grid()->SetItemText(again.FindRow(7), ColDescription, "CHANGED");
    again.hide();
    EXPECT_EQ(onDisk(bench.bankFile(1), 7)[ColDescription], "CHANGED");
    EXPECT_EQ(onDisk(bench.bankFile(1), 3)[ColDescription], "THREE");
}

TEST(BankEditor, SavingTheRepeaterSendsTheExactFrameTwiceAndKeepsItOnDisk) {
    vyxtest::MessageBoxRecorder boxes;
    EditorBench bench;
    CDlgMem& a = bench.open(1);
    enterRepeater(a);
    EXPECT_EQ(fieldValue(a, IdTxFreq), 144900000);
    EXPECT_TRUE(checked(a, IdTxToneOn));  // DUP on: the transmit tone follows the receive one
    vyxtest::screenshot(&a, "memories_bank_editor");
    vyxtest::click(a, IdSave);
    EXPECT_TRUE(boxes.boxes.isEmpty());

    const QList<QByteArray> frames = bench.radioFrames();
    ASSERT_EQ(frames.size(), 2) << hexOf(frames).toStdString();
    EXPECT_EQ(frames[0].toHex(' '), kRepeaterFrame.toHex(' '));
    EXPECT_EQ(frames[1], kRepeaterFrame);
    EXPECT_EQ(bench.rig.memory(1, 5), kRepeaterFrame.mid(6, 47));

    const int row = a.FindRow(5);
    ASSERT_GE(row, 1);
    const MemoryEntry shown = a.rowEntry(row);
    EXPECT_EQ(shown[ColDescription], "REPEATER");
    EXPECT_EQ(shown[ColRxFreq], "145.500.000");
    EXPECT_EQ(shown[ColTxFreq], "144.900.000");
    EXPECT_EQ(shown[ColOffset], "DUP-");
    EXPECT_EQ(shown[ColRxToneFunction], "Tone");
    EXPECT_EQ(shown[ColRxTone], "88.5");
    EXPECT_EQ(shown[ColSelected], "1");
    // A stored memory is in the file at once: a crash right after Save loses nothing.
    EXPECT_EQ(onDisk(bench.bankFile(1), 5), shown);
}

TEST(BankEditor, DuplexAndToneTogglesAndTheTransmitFrequency) {
    EditorBench bench;  // offsets: 100 kHz below 60 MHz, 600 kHz to 200 MHz, 5 MHz above
    CDlgMem& a = bench.open(1);
    struct Case { const char* rx; int toggle; long long tx; };
    const Case cases[] = {
        {"145500000", IdDupMinus, 144900000}, {"145500000", IdDupPlus, 146100000},
        {"435000000", IdDupMinus, 430000000}, {"29600000", IdDupMinus, 29500000},
        {"52000000", IdDupPlus, 52100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rx);
        vyxtest::pickMemory(a, 1);
        vyxtest::typeInto(a, IdRxFreq, c.rx);
        vyxtest::click(a, c.toggle);
        EXPECT_EQ(fieldValue(a, IdTxFreq), c.tx);
        vyxtest::click(a, c.toggle);  // off again: transmit on the receive frequency
        EXPECT_EQ(fieldValue(a, IdTxFreq), fieldValue(a, IdRxFreq));
    }
    // The three offset toggles exclude each other.
    vyxtest::click(a, IdDupPlus);
    vyxtest::click(a, IdDupMinus);
    EXPECT_FALSE(checked(a, IdDupPlus));
    vyxtest::click(a, IdSplit);
    EXPECT_FALSE(checked(a, IdDupMinus));
    EXPECT_TRUE(checked(a, IdSplit));
    // Tone functions of one side exclude each other; without DUP the sides are independent.
    vyxtest::click(a, IdRxToneOn);
    vyxtest::click(a, IdRxTsqlOn);
    EXPECT_FALSE(checked(a, IdRxToneOn));
    EXPECT_TRUE(checked(a, IdRxTsqlOn));
    EXPECT_FALSE(checked(a, IdTxTsqlOn));
    vyxtest::click(a, IdDupPlus);  // DUP on copies the receive functions to the transmit side
    EXPECT_TRUE(checked(a, IdTxTsqlOn));
    vyxtest::click(a, IdTxDtcsOn);  // and a transmit change is copied back
    EXPECT_TRUE(checked(a, IdRxDtcsOn));
    EXPECT_FALSE(checked(a, IdRxTsqlOn));
}

TEST(BankEditor, RefusedStoresSendNothingAndLeaveTheGridAndFile) {
    struct Case { const char* name; const char* description; const char* rx; const char* tx; bool split; int focus;
                  QString message; };
    const Case cases[] = {
        {"no description", "", "145500000", "145500000", false, IdDescription,
         "Add a description to the highlighted memory"},
        {"both out", "X", "10000", "500000000", false, IdRxFreq,
         "The frequency Rx and Tx are out of limits : 30000Hz - 470000000Hz"},
        {"split rx out", "X", "10000", "145500000", true, IdRxFreq, "Rx Frequency out of limits : 30000Hz - 470000000Hz"},
        {"split tx out", "X", "145500000", "470000001", true, IdTxFreq,
         "Tx Frequency out of limits : 30000Hz - 470000000Hz"},
    };
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(7, "KEEP", 7050000)});
    const QByteArray before = readAll(bench.bankFile(1));
    CDlgMem& a = bench.open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyxtest::MessageBoxRecorder boxes;
        vyxtest::pickMemory(a, 7);
        vyxtest::typeInto(a, IdDescription, c.description);
        if (c.split) vyxtest::click(a, IdSplit);
        vyxtest::typeInto(a, IdRxFreq, c.rx);
        vyxtest::typeInto(a, IdTxFreq, c.tx);
        vyxtest::click(a, IdSave);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, c.message);
        EXPECT_EQ(boxes.boxes[0].caption, "IC7000VYX - ERROR");
        EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(MB_ICONERROR));
        EXPECT_TRUE(a.storeRefused);
        EXPECT_EQ(a.focusWidget(), a.GetDlgItem(c.focus));
        EXPECT_TRUE(bench.radioFrames().isEmpty());
        EXPECT_EQ(a.rowEntry(a.FindRow(7)), memoryOf(7, "KEEP", 7050000));
        EXPECT_EQ(readAll(bench.bankFile(1)), before);
    }
}

TEST(BankEditor, OneFrequencyOutsideTheLimitsTakesTheOtherWithoutSplit) {
    EditorBench bench;
    CDlgMem& a = bench.open(1);
    vyxtest::pickMemory(a, 3);
    vyxtest::typeInto(a, IdDescription, "SIMPLEX");
    vyxtest::typeInto(a, IdRxFreq, "145500000");
    vyxtest::typeInto(a, IdTxFreq, "0");
    vyxtest::click(a, IdSave);
    EXPECT_EQ(fieldValue(a, IdTxFreq), 145500000);
    const QList<QByteArray> frames = bench.radioFrames();
    ASSERT_EQ(frames.size(), 2);
    const QByteArray bcd = QByteArray::fromHex("0000504501");
    EXPECT_EQ(frames[0].mid(6 + 4, 5), bcd);
    EXPECT_EQ(frames[0].mid(6 + 21, 5), bcd);
}

TEST(BankEditor, ControlBytesOfTheDescriptionNeverReachTheFrame) {
    EditorBench bench;
    CDlgMem& a = bench.open(1);
    vyxtest::pickMemory(a, 9);
    const QString name = QString::fromLatin1("AB\xfd\xfe" "CD");
    vyxtest::typeInto(a, IdDescription, name);
    ASSERT_EQ(a.GetDlgItemText(IdDescription), name);
    vyxtest::typeInto(a, IdRxFreq, "7050000");
    vyxtest::click(a, IdSave);
    const QList<QByteArray> frames = bench.radioFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].size(), 54);
    EXPECT_EQ(frames[0].indexOf(char(0xFD)), 53);
    EXPECT_EQ(frames[0].mid(6 + 38, 9), QByteArray("AB  CD\0\0\0", 9));
    EXPECT_EQ(a.rowEntry(a.FindRow(9))[ColDescription], name);  // the grid keeps its text
    EXPECT_EQ(onDisk(bench.bankFile(1), 9)[ColDescription], name);
}

TEST(BankEditor, SortingTwiceReversesAndTheSortIsKeptForTheBank) {
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(3, "BRAVO", 145000000), memoryOf(7, "ALPHA", 430000000),
                                  memoryOf(1, "CHARLIE", 7050000)});
    CDlgMem& a = bench.open(1);
    CMyGridCtrl* g = a.grid();
    vyxtest::clickHeader(g, ColDescription);
    EXPECT_EQ(vyxtest::namedRowsInOrder(a), QStringList({"ALPHA", "BRAVO", "CHARLIE"}));
    EXPECT_TRUE(a.sortAscending);
    vyxtest::clickHeader(g, ColDescription);
    EXPECT_EQ(vyxtest::namedRowsInOrder(a), QStringList({"CHARLIE", "BRAVO", "ALPHA"}));
    EXPECT_FALSE(a.sortAscending);
    vyxtest::screenshot(&a, "memories_bank_sorted");
    vyxtest::clickHeader(g, ColRxFreq);  // another column starts ascending, by value not by text
    EXPECT_TRUE(a.sortAscending);
    EXPECT_EQ(vyxtest::namedRowsInOrder(a), QStringList({"CHARLIE", "BRAVO", "ALPHA"}));
    vyxtest::clickHeader(g, ColDescription);
    vyxtest::clickHeader(g, ColDescription);  // descending by description again
    vyxtest::clickCell(g, a.FindRow(3), ColRxMode);
    const int cursorRow = a.FindRow(3);
    a.hide();  // hiding saves the bank and its grid keys

    EXPECT_EQ(bench.ini.GetInt("MemorieA", "ColonnaOrdinamento", -1), ColDescription);
    EXPECT_EQ(bench.ini.GetInt("MemorieA", "ModoOrdinamento", -1), 0);
    EXPECT_EQ(bench.ini.GetInt("MemorieA", "RigaCorrente", -1), cursorRow);
    EXPECT_EQ(bench.ini.GetInt("MemorieA", "ColonnaCorrente", -1), ColRxMode);
    // The file lists the records in the display order...
    const QByteArray bytes = readAll(bench.bankFile(1));
    EXPECT_LT(bytes.indexOf("\r\nCHARLIE\r\n"), bytes.indexOf("\r\nBRAVO\r\n"));
    EXPECT_LT(bytes.indexOf("\r\nBRAVO\r\n"), bytes.indexOf("\r\nALPHA\r\n"));
    // ...and a new editor puts each back on its number, sorted and with the cursor as it was.
    bench.editors[0].reset();
    CDlgMem& again = bench.create(1);
    EXPECT_EQ(vyxtest::namedRowsInOrder(again), QStringList({"CHARLIE", "BRAVO", "ALPHA"}));
    EXPECT_EQ(again.rowEntry(again.FindRow(7))[ColDescription], "ALPHA");
    EXPECT_EQ(again.currentRow, cursorRow);
    EXPECT_EQ(again.currentMemory, 3);
}

TEST(BankEditor, WindowPlaceIsKeptInTheRegistryProfile) {
    EditorBench bench;
    CDlgMem& a = bench.open(2);
    a.move(140, 90);
    a.resize(900, 560);
    QApplication::processEvents();
    const QRect frame = a.frameGeometry();
    a.hide();
    EXPECT_EQ(profileInt("MemorieB", "Left", -1), frame.left());
    EXPECT_EQ(profileInt("MemorieB", "Top", -1), frame.top());
    EXPECT_EQ(profileInt("MemorieB", "Right", -1), frame.left() + frame.width());
    EXPECT_EQ(profileInt("MemorieB", "Bottom", -1), frame.top() + frame.height());
    EXPECT_TRUE(bench.host.sawEvent("release 2"));

    // (The main window places it there again when it opens it: the companion placement tests.)
    // Resizing moves the buttons down and grows the grid by the same amount.
    CDlgMem& b = a;
    b.show();
    QApplication::processEvents();
    const QRect grid = b.grid()->geometry();
    const QPoint save = b.GetDlgItem(IdSave)->pos();
    b.resize(b.width() + 100, b.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(b.grid()->geometry().size(), grid.size() + QSize(100, 100));
    EXPECT_EQ(b.GetDlgItem(IdSave)->pos(), save + QPoint(0, 100));
}

TEST(BankEditor, Ic7100SetRewritesOnlyBanksItChanged) {
    vyxtest::TempProgramFolder folder(false);
    CIni ini(folder.file("IC7000VYX.ini"));
    vyxtest::FakeHost host;
    host.iniFile = &ini;
    // A bank file with LF line ends only, as another writer may leave it: read, not rewritten.
    QByteArray lfOnly = formatBankFile(rowsFromContent(BankFileContent{BankLoadStatus::Loaded, {},
                                                                       {{4, memoryOf(4, "FOUR", 145000000)}}, false, {}}));
    lfOnly.replace("\r\n", "\n");
    folder.write("MemA.Dat", lfOnly);
    CDlgMem7100 a(&host);
    a.bankLetter = "A";
    a.bankFilePath = folder.file("MemA.Dat");
    a.CreateEditor();
    a.LoadBank();
    EXPECT_EQ(a.rowEntry(a.FindRow(4))[ColDescription], "FOUR");
    EXPECT_TRUE(a.SaveBank());
    EXPECT_EQ(folder.read("MemA.Dat"), lfOnly);

    CDlgMem7100 b(&host);  // no file: none is made
    b.bankLetter = "B";
    b.bankFilePath = folder.file("MemB.Dat");
    b.CreateEditor();
    b.LoadBank();
    EXPECT_TRUE(b.SaveBank());
    EXPECT_FALSE(QFileInfo::exists(folder.file("MemB.Dat")));
    EXPECT_FALSE(a.isVisible());
    EXPECT_TRUE(a.DlgItem<QComboBox>(4101));  // the digital-voice fields of the IC-7100 template

    // A bank the set did change is written, in the program's own layout.
    a.grid()->SetItemText(a.FindRow(4), ColDescription, "CHANGED");
    EXPECT_TRUE(a.SaveBank());
    const QByteArray rewritten = folder.read("MemA.Dat");
    EXPECT_EQ(rewritten.count("\r\n"), 1783);
    EXPECT_EQ(readBankFile(folder.file("MemA.Dat")).records.at(4)[ColDescription], "CHANGED");
}

// The editor saves its bank after a change to one memory: every text of the other memories keeps
// the bytes an older program wrote it with in the single-byte code page, though they happen to
// form UTF-8 ("Caf" C3 A9 reads as "Café"), and a tab stays where it was; the changed memory is
// written from the grid.
TEST(BankEditor, TextsNobodyChangedKeepTheirBytesWhenTheBankIsSaved) {
    vyxtest::TempProgramFolder folder(false);
    CIni ini(folder.file("IC7000VYX.ini"));
    vyxtest::FakeHost host;
    host.iniFile = &ini;
    QByteArray file = formatBankFile(rowsFromContent(BankFileContent{
        BankLoadStatus::Loaded, {},
        {{1, memoryOf(1, "CAFE", 145000000)}, {2, memoryOf(2, "TAB", 145500000)}, {4, memoryOf(4, "FOUR", 433000000)}}, false, {}}));
    file.replace("\r\nCAFE\r\n", "\r\nCaf\xC3\xA9\r\n").replace("\r\nTAB\r\n", "\r\nT\tb\r\n");
    folder.write("MemA.Dat", file);
    CDlgMem a(&host);
    a.bankLetter = "A";
    a.bankFilePath = folder.file("MemA.Dat");
    a.CreateEditor();
    a.LoadBank();
    ASSERT_EQ(a.rowEntry(a.FindRow(1))[ColDescription], QString::fromUtf8("Café"));
    a.grid()->SetItemText(a.FindRow(4), ColDescription, "CHANGED");
    EXPECT_TRUE(a.SaveBank());
    QByteArray expected = file;
    expected.replace("\r\nFOUR\r\n", "\r\nCHANGED\r\n");
    EXPECT_EQ(folder.read("MemA.Dat").toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}

// F1 in either set of bank editors opens the bank editor's help topic.
TEST(BankEditor, F1OpensTheBankEditorsHelpInBothSets) {
    vyxtest::TempProgramFolder folder(false);
    CIni ini(folder.file("IC7000VYX.ini"));
    vyxtest::FakeHost host;
    host.iniFile = &ini;
    vyxtest::UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTemporaryDir helpDir;
    const QString help = helpDir.filePath("IC7000VYX.html");
    QFile(help).open(QIODevice::WriteOnly);
    CMyFontDialog::SetHelpFile(help);
    CDlgMem ic7000(&host);
    CDlgMem7100 ic7100(&host);
    for (CDlgMem* editor : {static_cast<CDlgMem*>(&ic7000), static_cast<CDlgMem*>(&ic7100)}) {
        editor->bankLetter = "A";
        editor->bankFilePath = folder.file("MemA.Dat");
        editor->CreateEditor();
        catcher.urls.clear();
        QTest::keyClick(editor, Qt::Key_F1);
        ASSERT_EQ(catcher.urls.size(), 1) << editor->metaObject()->className();
        EXPECT_EQ(catcher.urls[0].fragment(), QStringLiteral("230")) << editor->metaObject()->className();
    }
    CMyFontDialog::SetHelpFile(QString());
    QDesktopServices::unsetUrlHandler("file");
}

TEST(StoreCurrentSetting, OkAtOnceChoosesBankAMemoryOne) {
    EditorBench bench;
    bench.host.names[2] = "Home";
    CMemorizza ask(&bench.host);
    QStringList banks;
    vyxtest::onNextModal([&](QWidget* w) {
        auto* d = qobject_cast<CMemorizza*>(w);
        ASSERT_TRUE(d);
        for (int i = 0; i < d->DlgItem<QComboBox>(1288)->count(); ++i)
            banks.append(d->DlgItem<QComboBox>(1288)->itemText(i));
        EXPECT_EQ(d->DlgItem<QComboBox>(1289)->count(), 99);
        vyxtest::screenshot(d, "memories_store_setting");
        vyxtest::click(*d, 1);
    });
    EXPECT_EQ(ask.DoModal(), IDOK);
    EXPECT_EQ(ask.bank, 1);
    EXPECT_EQ(ask.memory, 1);
    EXPECT_EQ(banks, QStringList({"A -> ", "B -> Home", "C -> ", "D -> ", "E -> "}));

    CMemorizza abort(&bench.host);
    vyxtest::onNextModal([](QWidget* w) { vyxtest::click(*qobject_cast<CMyFontDialog*>(w), 2); });
    EXPECT_EQ(abort.DoModal(), IDCANCEL);
    EXPECT_EQ(abort.bank, 0);
    EXPECT_EQ(abort.memory, 0);
}

TEST(StoreCurrentSetting, FillsTheChosenEditorFromTheRigAndSendsNothing) {
    vyxtest::MessageBoxRecorder boxes;
    EditorBench bench;
    for (int bank = 1; bank <= kBankCount; ++bank) bench.create(bank);
    writeBank(bench.bankFile(2), {memoryOf(7, "KEPT", 7050000)});
    CDlgMem* editors[kBankCount];
    for (int i = 0; i < kBankCount; ++i) editors[i] = bench.editors[i].get();
    MemoryFields current;  // the main window's panel: FM on 145.5 MHz, DUP-, no second display
    current.rx.frequencyHz = 145500000;
    current.rx.mode = "FM";
    current.rx.filter = 2;
    current.rx.tone = "100.0";
    current.rx.toneFunction = ToneFunction::Tone;
    current.duplex = Duplex::Minus;
    current.tx = current.rx;
    current.tx.frequencyHz = 0;

    vyxtest::onNextModal([](QWidget* w) {
        auto* d = qobject_cast<CMemorizza*>(w);
        ASSERT_TRUE(d);
        d->DlgItem<QComboBox>(1288)->setCurrentIndex(1);
        d->DlgItem<QComboBox>(1289)->setCurrentIndex(6);
        vyxtest::click(*d, 1);
    });
    ASSERT_TRUE(storeCurrentSetting(bench.host, editors, current));
    CDlgMem& b = *editors[1];
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.DlgItem<QComboBox>(IdNumber)->currentText(), "07");
    EXPECT_EQ(b.GetDlgItemText(IdDescription), "KEPT");
    EXPECT_EQ(fieldValue(b, IdRxFreq), 145500000);
    EXPECT_EQ(fieldValue(b, IdTxFreq), 145500000);
    EXPECT_EQ(b.GetDlgItemText(IdRxMode), "FM");
    EXPECT_EQ(b.GetDlgItemText(IdRxFilter), "2");
    EXPECT_TRUE(checked(b, IdDupMinus));
    EXPECT_TRUE(checked(b, IdRxToneOn));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Insert the description and press Save");
    EXPECT_EQ(b.focusWidget(), b.GetDlgItem(IdDescription));
    EXPECT_TRUE(bench.radioFrames().isEmpty());
    EXPECT_EQ(onDisk(bench.bankFile(2), 7)[ColRxFreq], "7.050.000");
    // A desktop activates the editor after the fill (and again when the message closes): the
    // setting stays in the fields for its Save.
    QWidget other;
    other.show();
    other.activateWindow();
    QElapsedTimer t;
    t.start();
    while (!other.isActiveWindow() && t.elapsed() < 3000) QCoreApplication::processEvents();
    b.activateWindow();
    t.restart();
    while (!b.isActiveWindow() && t.elapsed() < 3000) QCoreApplication::processEvents();
    ASSERT_TRUE(b.isActiveWindow());
    EXPECT_EQ(fieldValue(b, IdRxFreq), 145500000);
    EXPECT_EQ(b.GetDlgItemText(IdRxMode), "FM");
    other.hide();

    // A model without memory banks refuses the editor: nothing is filled.
    b.hide();
    bench.refuseEditors = true;
    boxes.boxes.clear();
    vyxtest::onNextModal([](QWidget* w) { vyxtest::click(*qobject_cast<CMyFontDialog*>(w), 1); });
    EXPECT_FALSE(storeCurrentSetting(bench.host, editors, current));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Sorry but this feature"));
    EXPECT_FALSE(editors[0]->isVisible());
}

TEST(BankEditor, InMemoryModeTheRadioFollowsTheCursor) {
    EditorBench bench;
    writeBank(bench.bankFile(2), {memoryOf(4, "RPT", 145500000, "DUP-", 144900000), memoryOf(8, "SIMPLEX", 7050000)});
    CDlgMem& b = bench.open(2);
    b.SetBankCaption("Home");
    EXPECT_EQ(b.windowTitle(), "IC7000VYX - Memory Bank  B - Home");

    vyxtest::clickCell(b.grid(), b.FindRow(8), ColDescription);  // VFO mode: nothing goes to the page
    EXPECT_EQ(bench.host.pageMemoryIndex, -1);
    bench.host.memoryMode = true;
    vyxtest::clickCell(b.grid(), b.FindRow(4), ColDescription);
    EXPECT_EQ(bench.host.pageBankIndex, 1);
    EXPECT_EQ(bench.host.pageMemoryIndex, 3);
    EXPECT_TRUE(bench.host.sawEvent("memory mode"));
    EXPECT_TRUE(bench.host.dupMinus);
    EXPECT_FALSE(bench.host.dupPlus);

    // Memory Mode off on the editor returns the radio to the VFO through the page.
    b.activateWindow();
    QApplication::processEvents();
    bench.host.events.clear();
    auto* mode = b.DlgItem<QAbstractButton>(1291);
    mode->setChecked(true);
    vyxtest::click(b, 1291);
    EXPECT_FALSE(bench.host.memoryMode);
    EXPECT_EQ(bench.host.events.value(0), "vfo mode");

    // Save and Active: the memory is stored, then selected on the radio.
    bench.host.events.clear();
    vyxtest::pickMemory(b, 8);
    vyxtest::click(b, 1044);
    EXPECT_EQ(bench.radioFrames().size(), 2);
    EXPECT_TRUE(bench.host.memoryMode);
    EXPECT_EQ(bench.host.pageMemoryIndex, 7);
}

// What the grid's in-place editor commits, column by column: a text the field below for the
// column can hold is kept in the form the grid shows, one it cannot hold leaves the cell as it
// was (the keyboard path of both is in the real-input tests of the main window).
TEST(BankEditor, GridCellsTakeWhatTheFieldsBelowCanHold) {
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(1, "ONE", 145500000)});
    CDlgMem& a = bench.open(1);
    CMyGridCtrl* g = a.grid();
    ASSERT_TRUE(g);
    struct Case {
        int col;
        const char* typed;
        const char* kept;  // the cell's text afterwards
    };
    const Case cases[] = {
        {ColDescription, "TWELVELETTERS", "TWELVELET"},
        {ColRxFreq, "7050000", "7.050.000"},
        {ColRxFreq, "14.074.000", "14.074.000"},
        {ColRxFreq, "7O5", "14.074.000"},
        {ColRxMode, "cw-r", "CW-R"},
        {ColRxMode, "DV", "CW-R"},
        {ColTxMode, "usb", "USB"},
        {ColRxFilter, "3", "3"},
        {ColRxFilter, "0", "3"},
        {ColRxTone, "100", "100.0"},
        {ColRxTone, "123,0", "123.0"},
        {ColRxTone, "100.1", "123.0"},
        {ColTxTsql, "254.1", "254.1"},
        {ColRxDtcs, "754-rn", "754-RN"},
        {ColRxDtcs, "024-NN", "754-RN"},
        {ColRxDtcs, "023-NX", "754-RN"},
        {ColRxToneFunction, "tsql", "TSql"},
        {ColRxToneFunction, "", " "},
        {ColOffset, "dup-", "DUP-"},
        {ColOffset, "DUP", "DUP-"},
    };
    const int row = a.FindRow(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " " + c.typed);
        const QModelIndex cell = g->model()->index(row - 1, c.col);
        g->model()->setData(cell, QString::fromLatin1(c.typed), Qt::EditRole);
        EXPECT_EQ(g->GetItemText(row, c.col), QString::fromLatin1(c.kept));
    }
}

