// The bank editor offscreen, driven as a user drives it: fields, toggles, grid, buttons. Each test
// checks what reached the simulated transceiver and what is in the bank file on disk.
#include "EditorBench.h"

#include "memories/MemoryContent.h"

#include "shared/Registry.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>


using namespace vyx;
using vyxtest::EditorBench;
using vyxtest::checked;
using vyxtest::fieldValue;

namespace {

enum {
    IdNumber = 1287, IdDescription = 1075, IdSelected = 1210, IdDupPlus = 1049, IdDupMinus = 1051, IdSplit = 1040,
    IdRxFreq = 1031, IdTxFreq = 1032, IdRxMode = 1154, IdTxMode = 1155, IdRxFilter = 1156, IdRxTone = 1080,
    IdRxToneOn = 1037, IdRxTsqlOn = 1538, IdRxDtcsOn = 1540, IdTxToneOn = 1038, IdTxTsqlOn = 1539, IdTxDtcsOn = 1541,
    IdDelete = 1074, IdSave = 1042, IdTransfer = 1043, IdSync = 1045, IdCopy = 1140, IdCut = 1141, IdPaste = 1142,
    IdDeleteBlock = 1077, IdRemap = 1078, IdSaveToFile = 1079, IdLoadFromFile = 1092,
};

const QByteArray kRepeaterFrame = QByteArray::fromHex(
    "FEFE70E01A00010005010000504501050111000885000885000023000090440105011100088500088500002352455045415445520"
    "0FD");

MemoryEntry memoryOf(int number, const QString& name, long long rxHz, const QString& offset = " ", long long txHz = 0) {
    MemoryEntry e = emptyMemory(number);
    e[ColDescription] = name;
    e[ColRxFreq] = groupedFrequencyText(rxHz);
    e[ColRxMode] = "FM";
    e[ColRxFilter] = "1";
    e[ColRxTone] = e[ColTxTone] = "88.5";
    e[ColRxTsql] = e[ColTxTsql] = "88.5";
    e[ColRxDtcs] = e[ColTxDtcs] = "023-NN";
    e[ColRxToneFunction] = e[ColTxToneFunction] = " ";
    e[ColOffset] = offset;
    e[ColTxFreq] = groupedFrequencyText(txHz ? txHz : rxHz);
    e[ColTxMode] = "FM";
    e[ColTxFilter] = "1";
    return e;
}

// Writes a bank file holding the given memories (the others empty), in number order.
void writeBank(const QString& path, const QList<MemoryEntry>& memories) {
    BankFileContent c;
    c.status = BankLoadStatus::Loaded;
    for (const MemoryEntry& e : memories) c.records[int(leadingInteger(e[ColNumber]))] = e;
    QString error;
    ASSERT_TRUE(writeBankFile(path, rowsFromContent(c), &error)) << error.toStdString();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MemoryEntry onDisk(const QString& path, int number) {
    const BankFileContent c = readBankFile(path);
    auto it = c.records.find(number);
    return it == c.records.end() ? MemoryEntry{} : it->second;
}

// Fills the fields of memory 05 of bank A as the repeater and leaves Save to the caller.
void enterRepeater(CDlgMem& a) {
    vyxtest::pickMemory(a, 5);
    vyxtest::typeInto(a, IdDescription, "REPEATER");
    vyxtest::typeInto(a, IdRxFreq, "145500000");
    vyxtest::choose(a, IdRxMode, "FM");
    vyxtest::choose(a, IdTxMode, "FM");
    vyxtest::choose(a, IdRxFilter, "1");
    vyxtest::click(a, IdDupMinus);
    vyxtest::click(a, IdRxToneOn);
    vyxtest::click(a, IdSelected);
}

QString hexOf(const QList<QByteArray>& frames) {
    QStringList out;
    for (const QByteArray& f : frames) out.append(QString::fromLatin1(f.toHex(' ').toUpper()));
    return out.join('\n');
}

}  // namespace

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
    // No file yet and nothing entered: hiding writes an empty bank of 1783 lines.
    a.hide();
    const QByteArray bytes = readAll(bench.bankFile(1));
    EXPECT_EQ(bytes.count("\r\n"), 1783);
    EXPECT_EQ(bench.ini.GetInt("MemorieA", "RigaCorrente", -1), 1);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vyxtest::MessageBoxRecorder boxes;
        EditorBench bench;
        writeBank(bench.bankFile(1), {memoryOf(7, "KEEP", 7050000)});
        const QByteArray before = readAll(bench.bankFile(1));
        CDlgMem& a = bench.open(1);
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

    CDlgMem& c = bench.create(3);  // a bank never placed keeps the default place
    EXPECT_FALSE(c.RestoreWindowPosition());
    bench.editors[1].reset();
    CDlgMem& b = bench.create(2);
    ASSERT_TRUE(b.RestoreWindowPosition());
    b.show();
    QApplication::processEvents();
    EXPECT_EQ(b.frameGeometry().size(), frame.size());

    // Resizing moves the buttons down and grows the grid by the same amount.
    const QRect grid = b.grid()->geometry();
    const QPoint save = b.GetDlgItem(IdSave)->pos();
    b.resize(b.width() + 100, b.height() + 100);
    QApplication::processEvents();
    EXPECT_EQ(b.grid()->geometry().size(), grid.size() + QSize(100, 100));
    EXPECT_EQ(b.GetDlgItem(IdSave)->pos(), save + QPoint(0, 100));
}

TEST(BankEditor, DeleteAsksThenClearsTheMemoryInTheRadioAndTheFile) {
    vyxtest::MessageBoxRecorder boxes(IDNO);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "REPEATER", 145500000), memoryOf(6, "OTHER", 145600000)});
    bench.rig.setMemory(1, 5, kRepeaterFrame.mid(6, 47));
    CDlgMem& a = bench.open(1);
    vyxtest::clickCell(a.grid(), a.FindRow(5), ColDescription);
    ASSERT_EQ(a.currentMemory, 5);
    vyxtest::click(a, IdDelete);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Delete the selected memory?");
    EXPECT_EQ(boxes.boxes[0].caption, "IC7000VYX - ATTENTION");
    EXPECT_TRUE(bench.radioFrames().isEmpty());  // No: nothing happens

    boxes.answer = IDYES;
    QTest::keyClick(a.grid(), Qt::Key_Delete);  // the Delete key on the grid does the same
    const QList<QByteArray> frames = bench.radioFrames();
    EXPECT_EQ(hexOf(frames), "FE FE 70 E0 08 FD\nFE FE 70 E0 08 A0 01 FD\nFE FE 70 E0 08 00 05 FD\nFE FE 70 E0 0B FD");
    const int wait = bench.host.events.indexOf("wait 500");
    ASSERT_GE(wait, 0);
    EXPECT_TRUE(bench.host.events[wait - 1].startsWith("FE FE 70 E0 08 00 05 FD"));
    EXPECT_TRUE(bench.host.events[wait + 1].startsWith("FE FE 70 E0 0B FD"));
    EXPECT_TRUE(bench.rig.memory(1, 5).isEmpty());
    EXPECT_EQ(a.rowEntry(a.FindRow(5)), emptyMemory(5));
    EXPECT_EQ(onDisk(bench.bankFile(1), 5), emptyMemory(5));
    EXPECT_EQ(onDisk(bench.bankFile(1), 6)[ColDescription], "OTHER");
}

TEST(BankEditor, TransferToVfo) {
    EditorBench bench;
    writeBank(bench.bankFile(3), {memoryOf(12, "NET", 145500000)});
    CDlgMem& c = bench.open(3);
    vyxtest::pickMemory(c, 12);
    bench.host.memoryMode = true;
    vyxtest::click(c, IdTransfer);
    EXPECT_EQ(hexOf(bench.radioFrames()),
              "FE FE 70 E0 07 00 FD\nFE FE 70 E0 08 A0 03 FD\nFE FE 70 E0 08 00 12 FD\nFE FE 70 E0 0A FD");
    EXPECT_FALSE(bench.host.memoryMode);
    EXPECT_TRUE(bench.host.sawEvent("resync"));
}

TEST(BankEditor, DeleteBlockChecksTheRangeAndClearsOnlyIt) {
    struct Case { const char* from; const char* to; bool valid; };
    const Case cases[] = {{"10", "5", false}, {"0", "5", false}, {"3", "4", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to);
        vyxtest::MessageBoxRecorder boxes(IDYES);
        EditorBench bench;
        writeBank(bench.bankFile(1), {memoryOf(2, "TWO", 145000000), memoryOf(3, "THREE", 145100000),
                                      memoryOf(4, "FOUR", 145200000), memoryOf(5, "FIVE", 145300000)});
        CDlgMem& a = bench.open(1);
        bool stayedOpen = false;
        vyxtest::onNextModal([&](QWidget* w) {
            auto* ask = qobject_cast<CDelBlockMem*>(w);
            ASSERT_TRUE(ask);
            vyxtest::typeInto(*ask, 1333, c.from);
            vyxtest::typeInto(*ask, 1334, c.to);
            vyxtest::click(*ask, 1057);
            stayedOpen = ask->isVisible();
            if (stayedOpen) {
                EXPECT_EQ(ask->focusWidget(), ask->GetDlgItem(1333));
                ask->reject();
            }
        });
        vyxtest::click(a, IdDeleteBlock);
        ASSERT_FALSE(boxes.boxes.isEmpty());
        if (!c.valid) {
            EXPECT_TRUE(stayedOpen);
            EXPECT_EQ(boxes.boxes[0].text, "Invalid memory, input memory from No. 1 to No.99");
            EXPECT_TRUE(bench.radioFrames().isEmpty());
            continue;
        }
        EXPECT_EQ(boxes.boxes[0].text, "Delete all memories from 3 to 4 ?");
        EXPECT_EQ(bench.radioFrames().count(QByteArray::fromHex("FEFE70E00BFD")), 2);
        const int off = bench.host.events.indexOf("polling off");
        ASSERT_GE(off, 0);
        EXPECT_LT(off, bench.host.events.indexOf(QRegularExpression("^FE FE 70 E0 08 FD.*")));
        EXPECT_EQ(bench.host.events.last(), "polling on");
        const BankFileContent file = readBankFile(bench.bankFile(1));
        EXPECT_EQ(file.records.at(2)[ColDescription], "TWO");
        EXPECT_EQ(file.records.at(3), emptyMemory(3));
        EXPECT_EQ(file.records.at(4), emptyMemory(4));
        EXPECT_EQ(file.records.at(5)[ColDescription], "FIVE");
    }
}

TEST(BankEditor, RemapNumbersTheMemoriesInTheSortOrder) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(1, "HIGH", 145500000), memoryOf(2, "MID", 144000000),
                                  memoryOf(50, "LOW", 7050000)});
    CDlgMem& a = bench.open(1);
    vyxtest::clickHeader(a.grid(), ColRxFreq);
    vyxtest::click(a, IdRemap);
    EXPECT_EQ(boxes.boxes.value(0).text, "Remapping memory (from 1 to 99) using the current sort ?");
    // The 96 empty memories (frequency 0) take the first numbers, then the lowest frequency.
    const BankFileContent file = readBankFile(bench.bankFile(1));
    EXPECT_EQ(file.records.at(97)[ColDescription], "LOW");
    EXPECT_EQ(file.records.at(98)[ColDescription], "MID");
    EXPECT_EQ(file.records.at(99)[ColDescription], "HIGH");
    EXPECT_EQ(file.records.at(1), emptyMemory(1));
    EXPECT_EQ(file.records.size(), 99u);
    EXPECT_EQ(a.sortColumn, 0);
    EXPECT_EQ(a.grid()->GetItemText(1, ColNumber), "01");
    EXPECT_TRUE(bench.host.sawEvent("sync 1 2"));
    EXPECT_TRUE(bench.host.pollingOn);
}

TEST(BankEditor, RemapStoppedPartWayKeepsTheOldNumbersAndSavesNothing) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(1, "HIGH", 145500000), memoryOf(50, "LOW", 7050000)});
    const QByteArray before = readAll(bench.bankFile(1));
    CDlgMem& a = bench.open(1);
    vyxtest::clickHeader(a.grid(), ColRxFreq);
    bench.host.closingAfterChecks = 40;  // the main window closes while the remap runs
    vyxtest::click(a, IdRemap);
    EXPECT_EQ(readAll(bench.bankFile(1)), before);
    QList<int> numbers;
    for (int r = 1; r <= 99; ++r) numbers.append(int(leadingInteger(a.grid()->GetItemText(r, ColNumber))));
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < 99; ++i) EXPECT_EQ(numbers[i], i + 1);  // no number twice
    EXPECT_EQ(a.rowEntry(a.FindRow(50))[ColDescription], "LOW");
    EXPECT_FALSE(bench.host.sawEvent("sync"));
    EXPECT_TRUE(bench.host.pollingOn);
}

TEST(BankEditor, RemapCancelledByTheUserKeepsTheOldNumbers) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(1, "HIGH", 145500000), memoryOf(50, "LOW", 7050000)});
    const QByteArray before = readAll(bench.bankFile(1));
    CDlgMem& a = bench.open(1);
    vyxtest::clickHeader(a.grid(), ColRxFreq);
    vyxtest::onNextModal([](QWidget* w) {
        // The progress window: its Cancel button, then Yes to "Abort operation".
        for (auto* b : w->findChildren<QAbstractButton*>()) b->click();
    });
    vyxtest::click(a, IdRemap);
    EXPECT_TRUE(std::any_of(boxes.boxes.begin(), boxes.boxes.end(),
                            [](const auto& b) { return b.text == "Abort operation"; }));
    EXPECT_EQ(readAll(bench.bankFile(1)), before);
    EXPECT_EQ(a.rowEntry(a.FindRow(50))[ColDescription], "LOW");
    EXPECT_EQ(a.rowEntry(a.FindRow(1))[ColDescription], "HIGH");
}

TEST(BankEditor, CutAndPasteMovesAMemoryBetweenBanks) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "REPEATER", 145500000, "DUP-", 144900000)});
    writeBank(bench.bankFile(2), {memoryOf(10, "OLD", 430000000)});
    CDlgMem& a = bench.open(1);
    CDlgMem& b = bench.open(2);
    a.activateWindow();

    // Nothing copied yet: Paste is off; an empty memory cannot be copied.
    vyxtest::clickCell(a.grid(), a.FindRow(6), ColDescription);
    EXPECT_FALSE(a.GetDlgItem(IdCopy)->isEnabled());
    EXPECT_FALSE(a.GetDlgItem(IdCut)->isEnabled());
    EXPECT_FALSE(a.GetDlgItem(IdPaste)->isEnabled());
    vyxtest::clickCell(a.grid(), a.FindRow(5), ColDescription);
    EXPECT_TRUE(a.GetDlgItem(IdCut)->isEnabled());
    vyxtest::click(a, IdCut);
    EXPECT_TRUE(a.GetDlgItem(IdPaste)->isEnabled());
    EXPECT_EQ(bench.host.clipboard.mode, MemoryClipboard::Cut);

    // A cut pasted onto its own memory changes nothing.
    vyxtest::click(a, IdPaste);
    EXPECT_TRUE(bench.radioFrames().isEmpty());
    EXPECT_EQ(a.rowEntry(a.FindRow(5))[ColDescription], "REPEATER");

    b.activateWindow();
    vyxtest::clickCell(b.grid(), b.FindRow(10), ColDescription);
    vyxtest::click(b, IdPaste);
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_EQ(boxes.boxes[0].text, "ATTENTION: Overwrite memory 10 ?");
    const QList<QByteArray> frames = bench.radioFrames();
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(frames[0].mid(6, 3), QByteArray::fromHex("020010"));  // bank B, memory 10
    EXPECT_EQ(frames[0].mid(6 + 38, 9), QByteArray("REPEATER\0", 9));
    EXPECT_EQ(frames[0].mid(6 + 21, 5), QByteArray::fromHex("0000904401"));
    EXPECT_EQ(frames.last(), QByteArray::fromHex("FEFE70E00BFD"));  // then the source is cleared
    EXPECT_EQ(b.rowEntry(b.FindRow(10))[ColDescription], "REPEATER");
    EXPECT_EQ(onDisk(bench.bankFile(2), 10)[ColOffset], "DUP-");
    EXPECT_EQ(a.rowEntry(a.FindRow(5)), emptyMemory(5));
    EXPECT_FALSE(bench.rig.memory(2, 10).isEmpty());

    // A second paste of the same cut is a copy: the source is not asked for again.
    bench.rig.clearReceived();
    bench.host.events.clear();
    vyxtest::clickCell(b.grid(), b.FindRow(11), ColDescription);
    vyxtest::click(b, IdPaste);
    EXPECT_EQ(b.rowEntry(b.FindRow(11))[ColDescription], "REPEATER");
    EXPECT_FALSE(bench.host.sawEvent("delete bank memory"));
    EXPECT_EQ(bench.radioFrames().size(), 2);
}

TEST(BankEditor, ACutIsKeptWhenThePasteIsRefused) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "REPEATER", 145500000)});
    CDlgMem& a = bench.open(1);
    vyxtest::clickCell(a.grid(), a.FindRow(5), ColDescription);
    vyxtest::click(a, IdCut);
    bench.host.upper = 100000000;  // the radio's limits change: 145.5 MHz can no longer be stored
    vyxtest::clickCell(a.grid(), a.FindRow(8), ColDescription);
    vyxtest::click(a, IdPaste);
    EXPECT_TRUE(a.storeRefused);
    EXPECT_FALSE(bench.host.sawEvent("delete bank memory"));
    EXPECT_TRUE(bench.radioFrames().isEmpty());
    EXPECT_EQ(onDisk(bench.bankFile(1), 5)[ColDescription], "REPEATER");
    EXPECT_EQ(bench.host.clipboard.mode, MemoryClipboard::Cut);
}

TEST(BankEditor, ToneChosenInTheGridReachesTheRadioWhenTheRowIsLeft) {
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(4, "TONE", 145500000)});
    CDlgMem& a = bench.open(1);
    CMyGridCtrl* g = a.grid();
    bench.host.pickedTone = 100.0;
    const QRect cell = vyxtest::cellRect(g, a.FindRow(4), ColRxTone);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(bench.host.sawEvent("pick tone 88.5"));
    EXPECT_EQ(g->GetItemText(a.FindRow(4), ColRxTone), "100.0");
    EXPECT_TRUE(bench.radioFrames().isEmpty());  // not before the cursor leaves the row
    vyxtest::clickCell(g, a.FindRow(20), ColDescription);
    const QList<QByteArray> frames = bench.radioFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].mid(6, 3), QByteArray::fromHex("010004"));
    EXPECT_EQ(frames[0].mid(6 + 12, 3), QByteArray::fromHex("001000"));
    EXPECT_EQ(onDisk(bench.bankFile(1), 4)[ColRxTone], "100.0");
}

TEST(BankEditor, AFailedSaveKeepsTheOldFileAndStopsTheSynchronisation) {
    vyxtest::MessageBoxRecorder boxes;
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "REPEATER", 145500000)});
    const QByteArray before = readAll(bench.bankFile(1));
    CDlgMem& a = bench.open(1);
    a.grid()->SetItemText(a.FindRow(5), ColDescription, "CHANGED");
    const QStringList files = QDir(bench.folder.path()).entryList(QDir::Files);
    {
        vyxtest::FullDisk full;
        ASSERT_TRUE(full.active());
        vyxtest::click(a, IdSync);
    }
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Impossible to save the memories : ")) << boxes.boxes[0].text.toStdString();
    EXPECT_GT(boxes.boxes[0].text.size(), 34);  // with the system's reason
    EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(MB_ICONERROR));
    EXPECT_FALSE(bench.host.sawEvent("sync"));
    EXPECT_EQ(readAll(bench.bankFile(1)), before);
    EXPECT_EQ(QDir(bench.folder.path()).entryList(QDir::Files), files);  // no stray temporary file
    // Once there is room again the same bank saves and the synchronisation runs.
    vyxtest::click(a, IdSync);
    EXPECT_TRUE(bench.host.sawEvent("sync 1 0"));
    EXPECT_EQ(onDisk(bench.bankFile(1), 5)[ColDescription], "CHANGED");
}

TEST(BankEditor, ARemapThatCannotBeSavedKeepsTheOldNumbers) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(1, "HIGH", 145500000), memoryOf(50, "LOW", 7050000)});
    const QByteArray before = readAll(bench.bankFile(1));
    CDlgMem& a = bench.open(1);
    vyxtest::clickHeader(a.grid(), ColRxFreq);
    {
        vyxtest::FullDisk full;
        vyxtest::click(a, IdRemap);
    }
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes[1].text.startsWith("Impossible to save the memories : "));
    EXPECT_EQ(readAll(bench.bankFile(1)), before);
    EXPECT_EQ(a.rowEntry(a.FindRow(50))[ColDescription], "LOW");
    EXPECT_EQ(a.rowEntry(a.FindRow(1))[ColDescription], "HIGH");
    EXPECT_EQ(a.sortColumn, int(ColRxFreq));
    EXPECT_FALSE(bench.host.sawEvent("sync"));
}

TEST(BankEditor, AForeignBankFileIsNeverWrittenOver) {
    vyxtest::MessageBoxRecorder boxes;
    EditorBench bench;
    const QByteArray foreign = "My shopping list\r\n01\r\nMILK\r\n";
    bench.folder.write("MemA.Dat", foreign);
    CDlgMem& a = bench.open(1);
    EXPECT_TRUE(a.bankFileRefused());
    EXPECT_EQ(vyxtest::namedRowsInOrder(a), QStringList());
    a.hide();  // the bank is saved when hidden: nothing was entered, the file stays
    EXPECT_EQ(readAll(bench.bankFile(1)), foreign);
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // A memory entered into the bank: the bank is written, the foreign file is kept aside.
    bench.open(1);
    vyxtest::pickMemory(a, 1);
    vyxtest::typeInto(a, IdDescription, "NEW");
    vyxtest::typeInto(a, IdRxFreq, "7050000");
    vyxtest::click(a, IdSave);
    EXPECT_EQ(onDisk(bench.bankFile(1), 1)[ColDescription], "NEW");
    EXPECT_EQ(readAll(bench.bankFile(1) + ".refused"), foreign);
}

TEST(BankEditor, LoadFromFileTakesOnlyABankFile) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "ALPHA", 145500000), memoryOf(9, "NINE", 7050000)});
    writeBank(bench.bankFile(3), {memoryOf(2, "OLD", 430000000)});
    CDlgMem& a = bench.open(1);
    CDlgMem& c = bench.open(3);
    const QString copy = bench.folder.file("copies/bankA.mem");
    QDir().mkpath(QFileInfo(copy).path());

    auto fileDialog = [](const QString& path) {
        return [path](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_TRUE(d);
            d->selectFile(path);
            QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
        };
    };
    // Save To File from bank A, then over the same copy again (asked first).
    vyxtest::onNextModal(fileDialog(copy));
    vyxtest::click(a, IdSaveToFile);
    EXPECT_EQ(readBankFile(copy).records.at(9)[ColDescription], "NINE");
    EXPECT_EQ(bench.ini.GetString("MemorieA", "PathFileSalva"), QFileInfo(copy).absolutePath() + '/');
    vyxtest::onNextModal(fileDialog(copy));
    vyxtest::click(a, IdSaveToFile);
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_EQ(boxes.boxes.last().text, QString("The file <%1> exist.\n\nOverwrite ?").arg(copy));

    // A foreign file: bank C keeps its memories, nothing is saved or sent.
    const QString foreign = bench.folder.file("copies/notes.mem");
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a bank\r\n");
    f.close();
    const QByteArray cBefore = readAll(bench.bankFile(3));
    vyxtest::onNextModal(fileDialog(foreign));
    vyxtest::click(c, IdLoadFromFile);
    EXPECT_EQ(c.rowEntry(c.FindRow(2))[ColDescription], "OLD");
    EXPECT_EQ(readAll(bench.bankFile(3)), cBefore);
    EXPECT_FALSE(bench.host.sawEvent("sync"));

    // The copy of bank A loaded into bank C: C's memories, C's file, and the radio follows.
    vyxtest::onNextModal(fileDialog(copy));
    vyxtest::click(c, IdLoadFromFile);
    EXPECT_EQ(c.rowEntry(c.FindRow(9))[ColDescription], "NINE");
    EXPECT_EQ(c.rowEntry(c.FindRow(2)), emptyMemory(2));
    EXPECT_EQ(onDisk(bench.bankFile(3), 5)[ColDescription], "ALPHA");
    EXPECT_TRUE(bench.host.sawEvent("sync 3 1"));
}

TEST(BankEditor, Ic7100SetRewritesOnlyBanksItChanged) {
    vyxtest::TempProgramFolder folder(false);
    CIni ini(folder.file("IC7000VYX.ini"));
    vyxtest::FakeHost host;
    host.iniFile = &ini;
    // A bank file with LF line ends only, as another writer may leave it: read, not rewritten.
    QByteArray lfOnly = formatBankFile(rowsFromContent(BankFileContent{BankLoadStatus::Loaded, {},
                                                                       {{4, memoryOf(4, "FOUR", 145000000)}}}));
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
