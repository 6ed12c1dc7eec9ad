// The bank editor's operations on whole memories, offscreen: delete, delete block, remap, copy,
// cut and paste, grid editing, failed saves, foreign files and the ".mem" copies.
#include "EditorFixtures.h"

#include "shared/Registry.h"

#include "memories/MemoryPickers.h"

#include "controls/ProgressDlg.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

using namespace memtest;
using vyxtest::EditorBench;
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

// Delete Block clicked in editor `a`, its range from..to typed and started.
void deleteBlock(CDlgMem& a, const char* from, const char* to) {
    vyxtest::onNextModal([from, to](QWidget* w) {
        auto* ask = qobject_cast<CDelBlockMem*>(w);
        ASSERT_TRUE(ask);
        vyxtest::typeInto(*ask, 1333, from);
        vyxtest::typeInto(*ask, 1334, to);
        vyxtest::click(*ask, 1057);
    });
    vyxtest::click(a, IdDeleteBlock);
}

TEST(BankEditor, DeleteBlockChecksTheRangeAndClearsOnlyIt) {
    struct Case { const char* from; const char* to; bool valid; };
    const Case cases[] = {{"10", "5", false}, {"0", "5", false}, {"3", "4", true}};
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(2, "TWO", 145000000), memoryOf(3, "THREE", 145100000),
                                  memoryOf(4, "FOUR", 145200000), memoryOf(5, "FIVE", 145300000)});
    CDlgMem& a = bench.open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + "-" + c.to);
        vyxtest::MessageBoxRecorder boxes(IDYES);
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

// Delete Block over memories 2 to 6 while the radio does not take one of memory 4's frames, or
// while the program ends: the range stops there, and a memory leaves the bank only when the
// radio no longer holds it (it answered the clear, or the clear went out just before the end cut
// its answer short). Once the program ends nothing more goes to the radio, nothing is asked of
// the user and the polling stays off.
TEST(BankEditor, DeleteBlockStopsWhereTheRadioDidNotTakeTheClear) {
    const QByteArray select4 = QByteArray::fromHex("FEFE70E0080004FD");
    const QByteArray clear = QByteArray::fromHex("FEFE70E00BFD");
    struct Case {
        const char* what;
        QByteArray frame;     // memory 4's frame that fares badly
        RadioStep step;       // what becomes of it
        bool programEnds;     // the end comes while it waits
        bool fourCleared;     // memory 4 leaves the bank
    } cases[] = {
        {"the clear unanswered", clear, RadioStep::Unanswered, false, false},
        {"the selection refused", select4, RadioStep::NotTaken, false, false},
        {"the selection unanswered", select4, RadioStep::Unanswered, false, false},
        {"the end cuts the clear's answer short", clear, RadioStep::Unanswered, true, true},
        {"the end takes the clear back", clear, RadioStep::NotTaken, true, false},
        {"the end during the selection", select4, RadioStep::Unanswered, true, false},
    };
    EditorBench bench;
    QList<MemoryEntry> memories;
    for (int n = 2; n <= 6; ++n) memories << memoryOf(n, QString("M%1").arg(n), 145000000 + n * 12500);
    writeBank(bench.bankFile(1), memories);
    CDlgMem& a = bench.open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyxtest::MessageBoxRecorder boxes(IDYES);
        // The bank as it was, the program running, the polling on.
        writeBank(bench.bankFile(1), memories);
        a.LoadBank();
        bench.host.events.clear();
        bench.host.frames.clear();
        bench.host.isClosing = false;
        bench.host.pollingOn = true;
        int clears = 0;
        bench.host.outcome = [&](const QByteArray& f) {
            // Memory 4 is the third of the range: its clear is the third 0B.
            const bool target = f == c.frame && (f != clear || ++clears == 3);
            if (!target) return RadioStep::Done;
            if (c.programEnds) bench.host.isClosing = true;
            return c.step;
        };
        deleteBlock(a, "2", "6");
        // Memory 4's frame: the first 08 00 04, the third 0B.
        int bad = -1;
        for (int i = 0, seen = 0; i < bench.host.events.size() && bad < 0; ++i)
            if (bench.host.events[i].startsWith(c.frame.toHex(' ').toUpper()) && (c.frame != clear || ++seen == 3)) bad = i;
        ASSERT_GE(bad, 0);
        for (const QString& e : bench.host.events.mid(bad + 1))
            EXPECT_FALSE(e.startsWith("FE FE")) << "after memory 4's frame: " << e.toStdString();
        const BankFileContent file = readBankFile(bench.bankFile(1));
        for (int n = 2; n <= 6; ++n) {
            const bool cleared = n < 4 || (n == 4 && c.fourCleared);
            EXPECT_EQ(file.records.at(n)[ColDescription], cleared ? "" : QString("M%1").arg(n)) << "memory " << n;
            EXPECT_EQ(a.rowEntry(a.FindRow(n))[ColDescription], cleared ? "" : QString("M%1").arg(n)) << "memory " << n;
        }
        int told = 0;
        for (const auto& b : boxes.boxes) told += b.text.contains("was not cleared");
        EXPECT_EQ(told, c.programEnds ? 0 : 1);
        EXPECT_EQ(bench.host.pollingOn, !c.programEnds);
    }
}

// Delete Block over memories 2 to 6 writes the bank file after each memory the radio cleared: an
// end that leaves the program no time for the rest finds the file in step with the radio. A file
// that cannot take a clear (the disk full once memory 2 is cleared) stops the range there, with
// one message.
TEST(BankEditor, DeleteBlockWritesEachClearedMemoryAtOnce) {
    const QByteArray clear = QByteArray::fromHex("FEFE70E00BFD");
    struct Case {
        const char* what;
        bool diskFull;  // from memory 2's clear on
    } cases[] = {{"room on the disk", false}, {"the disk full", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vyxtest::MessageBoxRecorder boxes(IDYES);
        EditorBench bench;
        QList<MemoryEntry> memories;
        for (int n = 2; n <= 6; ++n) memories << memoryOf(n, QString("M%1").arg(n), 145000000 + n * 12500);
        writeBank(bench.bankFile(1), memories);
        CDlgMem& a = bench.open(1);
        int clears = 0;
        QStringList onDiskAtFourthClear;
        std::unique_ptr<vyxtest::FullDisk> full;
        bench.host.outcome = [&](const QByteArray& f) {
            if (f != clear) return RadioStep::Done;
            ++clears;
            if (c.diskFull && clears == 1) full = std::make_unique<vyxtest::FullDisk>();
            // Memory 4 is the third of the range: what the file holds as its clear goes out.
            if (clears == 3)
                for (int n = 2; n <= 6; ++n) onDiskAtFourthClear << onDisk(bench.bankFile(1), n)[ColDescription];
            return RadioStep::Done;
        };
        deleteBlock(a, "2", "6");
        const bool limited = !full || full->active();
        full.reset();
        ASSERT_TRUE(limited);
        int told = 0;
        for (const auto& b : boxes.boxes) told += b.text.startsWith("Impossible to save the memories : ");
        if (c.diskFull) {
            EXPECT_EQ(clears, 1) << "the range went on clearing what the file could not take";
            EXPECT_EQ(told, 1);
            EXPECT_EQ(onDisk(bench.bankFile(1), 2)[ColDescription], "M2");  // the old file kept whole
            continue;
        }
        EXPECT_EQ(clears, 5);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(onDiskAtFourthClear, (QStringList{"", "", "M4", "M5", "M6"}));
        for (int n = 2; n <= 6; ++n) EXPECT_EQ(onDisk(bench.bankFile(1), n), emptyMemory(n)) << "memory " << n;
    }
}

TEST(BankEditor, RemapNumbersTheMemoriesInTheSortOrder) {
    const struct {
        const char* what;
        int headerClicks;       // on the frequency column: 1 ascending, 2 descending
        int low, mid, high;     // the numbers the three memories get
        const char* firstRow;   // the number shown first afterwards: sorted by number, same direction
    } cases[] = {
        // The 96 empty memories (frequency 0) take the first numbers, then the lowest frequency.
        {"ascending", 1, 97, 98, 99, "01"},
        {"descending", 2, 3, 2, 1, "99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vyxtest::MessageBoxRecorder boxes(IDYES);
        EditorBench bench;
        writeBank(bench.bankFile(1), {memoryOf(1, "HIGH", 145500000), memoryOf(2, "MID", 144000000),
                                      memoryOf(50, "LOW", 7050000)});
        CDlgMem& a = bench.open(1);
        for (int i = 0; i < c.headerClicks; ++i) vyxtest::clickHeader(a.grid(), ColRxFreq);
        vyxtest::click(a, IdRemap);
        EXPECT_EQ(boxes.boxes.value(0).text, "Remapping memory (from 1 to 99) using the current sort ?");
        const BankFileContent file = readBankFile(bench.bankFile(1));
        EXPECT_EQ(file.records.at(c.low)[ColDescription], "LOW");
        EXPECT_EQ(file.records.at(c.mid)[ColDescription], "MID");
        EXPECT_EQ(file.records.at(c.high)[ColDescription], "HIGH");
        EXPECT_EQ(file.records.size(), 99u);
        EXPECT_EQ(a.sortColumn, 0);
        EXPECT_EQ(a.sortAscending, c.headerClicks == 1);
        EXPECT_EQ(a.grid()->GetItemText(1, ColNumber), c.firstRow);
        EXPECT_EQ(bench.host.ini().GetInt(a.settingsSection(), "ModoOrdinamento", -1), c.headerClicks == 1 ? 1 : 0);
        EXPECT_TRUE(bench.host.sawEvent("sync 1 2"));
        EXPECT_TRUE(bench.host.pollingOn);
    }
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
    EXPECT_FALSE(bench.host.pollingOn);  // the program ends: nothing more is asked of the radio
}

TEST(BankEditor, RemapCancelledByTheUserKeepsTheOldNumbers) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(1, "HIGH", 145500000), memoryOf(50, "LOW", 7050000)});
    const QByteArray before = readAll(bench.bankFile(1));
    CDlgMem& a = bench.open(1);
    vyxtest::clickHeader(a.grid(), ColRxFreq);
    a.activateWindow();
    QApplication::processEvents();
    // The program's progress window, with the editor disabled behind it: its Abort button,
    // then Yes to "Abort operation".
    QString caption, status, button;
    bool editorDisabled = false;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&, poll] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CProgressDlg*>(top); p && p->isVisible() && p->Pos() >= 3) {
                caption = p->windowTitle();
                status = p->StatusText();
                editorDisabled = !a.isEnabled();
                auto* abort = p->findChild<QAbstractButton*>("2");
                button = abort->text();
                abort->click();
                *poll = nullptr;
                return;
            }
        if (*poll) QTimer::singleShot(0, *poll);
    };
    QTimer::singleShot(0, *poll);
    vyxtest::click(a, IdRemap);
    *poll = nullptr;
    EXPECT_EQ(caption, a.baseCaption + "Memory Remap");
    EXPECT_TRUE(status.startsWith("Mem. : ")) << status.toStdString();
    EXPECT_EQ(button, "Abort");
    EXPECT_TRUE(editorDisabled);
    EXPECT_TRUE(a.isEnabled());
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

TEST(BankEditor, CopyAndPasteLeavesTheSource) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "REPEATER", 145500000, "DUP-", 144900000)});
    CDlgMem& a = bench.open(1);
    vyxtest::clickCell(a.grid(), a.FindRow(5), ColDescription);
    vyxtest::click(a, IdCopy);
    EXPECT_EQ(bench.host.clipboard.mode, MemoryClipboard::Copy);
    vyxtest::clickCell(a.grid(), a.FindRow(8), ColDescription);  // an empty memory: no question
    vyxtest::click(a, IdPaste);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    const QList<QByteArray> frames = bench.radioFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].mid(6, 3), QByteArray::fromHex("010008"));  // bank A, memory 08
    EXPECT_EQ(frames[0], frames[1]);
    EXPECT_FALSE(bench.host.sawEvent("delete bank memory"));
    EXPECT_EQ(onDisk(bench.bankFile(1), 8)[ColDescription], "REPEATER");
    EXPECT_EQ(onDisk(bench.bankFile(1), 8)[ColTxFreq], "144.900.000");
    EXPECT_EQ(onDisk(bench.bankFile(1), 5)[ColDescription], "REPEATER");
    EXPECT_EQ(bench.host.clipboard.mode, MemoryClipboard::Copy);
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

TEST(BankEditor, ACutStaysWhenThePastedBankCannotBeSaved) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "REPEATER", 145500000)});
    CDlgMem& a = bench.open(1);
    CDlgMem& b = bench.open(2);
    vyxtest::clickCell(a.grid(), a.FindRow(5), ColDescription);
    vyxtest::click(a, IdCut);
    b.activateWindow();
    vyxtest::clickCell(b.grid(), b.FindRow(10), ColDescription);
    {
        vyxtest::FullDisk full;
        ASSERT_TRUE(full.active());
        vyxtest::click(b, IdPaste);
    }
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_TRUE(boxes.boxes.last().text.startsWith("Impossible to save the memories : "));
    EXPECT_TRUE(b.storeUnsaved);
    // The source is neither cleared in the radio nor in its bank, and the cut can be pasted again.
    EXPECT_FALSE(bench.host.sawEvent("delete bank memory"));
    EXPECT_FALSE(bench.radioFrames().contains(QByteArray::fromHex("FEFE70E00BFD")));
    EXPECT_EQ(a.rowEntry(a.FindRow(5))[ColDescription], "REPEATER");
    EXPECT_EQ(onDisk(bench.bankFile(1), 5)[ColDescription], "REPEATER");
    EXPECT_EQ(bench.host.clipboard.mode, MemoryClipboard::Cut);

    // With room on the disk again the same paste moves the memory.
    vyxtest::click(b, IdPaste);
    EXPECT_FALSE(b.storeUnsaved);
    EXPECT_EQ(onDisk(bench.bankFile(2), 10)[ColDescription], "REPEATER");
    EXPECT_TRUE(bench.host.sawEvent("delete bank memory 1 5"));
    EXPECT_EQ(a.rowEntry(a.FindRow(5)), emptyMemory(5));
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

// A double click on a cell with a picker opens the picker first; whether it was answered with
// OK or cancelled, the grid's own editor then opens on the cell, so the text can still be typed.
TEST(BankEditor, TheCellEditorOpensAfterThePickerWhateverItsAnswer) {
    struct Case {
        const char* name;
        int column;
        std::function<void(QWidget*)> answer;  // for the modal pickers; null for the tone picker
        double tone;                           // the tone picker's answer (0: cancelled)
        const char* inEditor;                  // the cell's text when its editor opens
        const char* typed;
        const char* toneInFile = "88.5";       // the receive tone as the bank file holds it
    };
    auto listOk = [](const char* entry) {
        return [entry](QWidget* w) {
            auto* list = w->findChild<QListWidget*>("1329");
            ASSERT_TRUE(list);
            list->setCurrentItem(list->findItems(entry, Qt::MatchExactly).value(0));
            QTest::keyClick(list, Qt::Key_Return);
        };
    };
    auto escape = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
    auto dtcsCode = [](QWidget* w) { w->findChild<QAbstractButton*>(QString::number(CDtcsSelect::kFirstButton + 1))->click(); };
    const Case cases[] = {
        // The picked tone goes into the cell written "%.1f"; cancelled, the cell's editor offers
        // the tone as the file holds it, whichever form its writer left.
        {"tone, OK", ColRxTone, nullptr, 100.0, "100.0", "123.0"},
        {"tone written with a comma, OK", ColRxTone, nullptr, 100.0, "100.0", "123.0", "88,5"},
        {"tone, cancel", ColRxTone, nullptr, 0, "88.5", "77.0"},
        {"tone written with a comma, cancel", ColRxTone, nullptr, 0, "88,5", "77.0", "88,5"},
        {"tone written without decimals, cancel", ColRxTone, nullptr, 0, "67", "77.0", "67"},
        {"mode, OK", ColRxMode, listOk("USB"), 0, "USB", "LSB"},
        {"mode, cancel", ColRxMode, escape, 0, "FM", "AM"},
        {"offset, OK", ColOffset, listOk("DUP+"), 0, "DUP+", "SPLIT"},
        {"DTCS, OK", ColRxDtcs, dtcsCode, 0, "025-NN", "754-NN"},
        {"DTCS, cancel", ColRxDtcs, escape, 0, "023-NN", "031-NN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorBench bench;
        MemoryEntry stored = memoryOf(4, "PICK", 145500000, "DUP-");
        stored[ColRxTone] = c.toneInFile;
        stored[ColRxDtcs] = "023-NN";
        writeBank(bench.bankFile(1), {stored});
        CDlgMem& a = bench.open(1);
        CMyGridCtrl* g = a.grid();
        bench.host.pickedTone = c.tone;
        const QRect cell = vyxtest::cellRect(g, a.FindRow(4), c.column);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        if (c.answer) vyxtest::onNextModal(c.answer);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        QLineEdit* editor = nullptr;
        QElapsedTimer waited;
        waited.start();
        while (!editor && waited.elapsed() < 2000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            for (QLineEdit* e : g->viewport()->findChildren<QLineEdit*>())
                if (e->isVisible()) editor = e;
        }
        ASSERT_TRUE(editor) << "no cell editor after the picker";
        EXPECT_EQ(editor->text(), c.inEditor);
        editor->selectAll();
        QTest::keyClicks(editor, c.typed);
        QTest::keyClick(editor, Qt::Key_Return);  // the editor commits its text when the event loop runs
        waited.restart();
        while (g->GetItemText(a.FindRow(4), c.column) != c.typed && waited.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(g->GetItemText(a.FindRow(4), c.column), c.typed);
        // The typed text reaches the radio when the cursor leaves the row.
        vyxtest::clickCell(g, a.FindRow(20), ColDescription);
        EXPECT_EQ(onDisk(bench.bankFile(1), 4)[c.column], c.typed);
        EXPECT_EQ(bench.radioFrames().size(), 2);
    }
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

TEST(BankEditor, AForeignBankFileIsNeverWrittenOverWithoutTheUsersYes) {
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

    // A memory entered into the bank: the user is asked before the file is written over. No
    // leaves it as it is; Yes writes the bank and keeps the foreign file aside.
    bench.open(1);
    vyxtest::pickMemory(a, 1);
    vyxtest::typeInto(a, IdDescription, "NEW");
    vyxtest::typeInto(a, IdRxFreq, "7050000");
    boxes.answer = IDNO;
    vyxtest::click(a, IdSave);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("was not read whole")) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(readAll(bench.bankFile(1)), foreign);
    boxes.answer = IDYES;
    vyxtest::click(a, IdSave);
    EXPECT_EQ(boxes.boxes.size(), 2);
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

TEST(BankEditor, TheSelBoxStoresTheMemoryWithItsNewFlag) {
    vyxtest::MessageBoxRecorder boxes;
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "REPEATER", 145500000)});
    CDlgMem& a = bench.open(1);
    CMyGridCtrl* g = a.grid();
    vyxtest::clickCheckBox(g, a.FindRow(5), ColSelected);
    EXPECT_TRUE(g->GetCheck(a.FindRow(5), ColSelected));
    const QList<QByteArray> frames = bench.radioFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(quint8(frames[0][6 + 3]), 0x01);
    EXPECT_EQ(onDisk(bench.bankFile(1), 5)[ColSelected], "1");
    EXPECT_TRUE(boxes.boxes.isEmpty());

    // An empty memory cannot be stored: message 115 and the box goes back.
    vyxtest::clickCheckBox(g, a.FindRow(6), ColSelected);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Add a description to the highlighted memory");
    EXPECT_FALSE(g->GetCheck(a.FindRow(6), ColSelected));
    EXPECT_EQ(bench.radioFrames().size(), 2);
}

// A click on a memory number stores the memory of the fields, changed or not, and leaves the
// cursor on it; with an empty memory in the fields that is message 115.
TEST(BankEditor, AClickOnAMemoryNumberStoresTheMemoryOfTheFields) {
    vyxtest::MessageBoxRecorder boxes;
    EditorBench bench;
    writeBank(bench.bankFile(1), {memoryOf(5, "REPEATER", 145500000), memoryOf(9, "OTHER", 145600000)});
    CDlgMem& a = bench.open(1);
    CMyGridCtrl* g = a.grid();
    vyxtest::clickCell(g, a.FindRow(5), ColDescription);
    EXPECT_TRUE(bench.radioFrames().isEmpty());  // only moving the cursor stores nothing

    vyxtest::clickCell(g, a.FindRow(9), ColNumber);
    const QList<QByteArray> frames = bench.radioFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].mid(4, 5), QByteArray::fromHex("1A00010005"));
    EXPECT_EQ(frames[0].mid(6 + 38, 8), QByteArray("REPEATER"));
    EXPECT_EQ(a.currentMemory, 5);
    EXPECT_EQ(g->GetFocusCell().row, a.FindRow(5));
    EXPECT_TRUE(boxes.boxes.isEmpty());

    vyxtest::clickCell(g, a.FindRow(20), ColDescription);
    ASSERT_EQ(a.currentMemory, 20);
    vyxtest::clickCell(g, a.FindRow(9), ColNumber);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Add a description to the highlighted memory");
    EXPECT_EQ(bench.radioFrames().size(), 2);
    EXPECT_EQ(g->GetFocusCell().row, a.FindRow(20));
}
