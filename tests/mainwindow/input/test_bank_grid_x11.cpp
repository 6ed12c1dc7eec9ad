// The bank editor's grid typed into with a real keyboard and mouse: after a cell of one memory
// was edited, a click on a cell of the next memory sends the keys typed then to that cell (and
// a picker opened by them is that cell's), and a text a column cannot hold is refused there as
// the fields below the grid refuse it; in a sorted bank, the memory clicked while a store sorts
// the grid again is the one highlighted and the one Delete clears. What the bank file holds
// afterwards is checked too. Save keeps the cursor in its column.
#include "controls/ControlNotify.h"
#include "controls/MyGridCtrl.h"
#include "memories/BankFile.h"
#include "memories/DlgMem.h"
#include "memories/MemPage.h"
#include "memories/MemoryEntry.h"
#include "memories/MemoryPickers.h"
#include "tests/mainwindow/companions/CompanionWindow.h"
#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/MainLoop.h"
#include "tests/support/XServer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace vyxtest;
using namespace vyx;

namespace {

constexpr int kExitId = 1094;

bool shown(QWidget* w) { return w && w->isVisible() && QTest::qWaitForWindowExposed(w, vyxtest::kUiReactionMs); }

MemoryEntry memoryOf(int number, const QString& name, long long rxHz, const QString& mode) {
    MemoryEntry e = emptyMemory(number);
    e[ColDescription] = name;
    e[ColRxFreq] = e[ColTxFreq] = groupedFrequencyText(rxHz);
    e[ColRxMode] = e[ColTxMode] = mode;
    e[ColRxFilter] = e[ColTxFilter] = QStringLiteral("1");
    e[ColRxTone] = e[ColTxTone] = e[ColRxTsql] = e[ColTxTsql] = QStringLiteral("88.5");
    e[ColRxDtcs] = e[ColTxDtcs] = QStringLiteral("023-NN");
    e[ColRxToneFunction] = e[ColTxToneFunction] = e[ColOffset] = QStringLiteral(" ");
    return e;
}

class BankGridOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        CMyFontDialog::SetMainWindow(w.dlg.get());
        // Three memories in use, the first two in the first two rows of the grid.
        BankFileContent c;
        c.status = BankLoadStatus::Loaded;
        c.records[1] = memoryOf(1, QStringLiteral("ONE"), 145500000, QStringLiteral("FM"));
        c.records[2] = memoryOf(2, QStringLiteral("TWO"), 7050000, QStringLiteral("LSB"));
        c.records[3] = memoryOf(3, QStringLiteral("THREE"), 14074000, QStringLiteral("USB"));
        QString error;
        ASSERT_TRUE(writeBankFile(bankFile(), rowsFromContent(c), &error)) << error.toStdString();
    }
    void TearDown() override { CMyFontDialog::SetMainWindow(nullptr); }
    QString bankFile() { return w.folder.file(QStringLiteral("MemA.Dat")); }

    void run(std::vector<std::function<void()>> steps) {
        steps.push_back([this] {
            // The editor is put away first: it may lie over Exit.
            if (g_pDlgMem[0] && g_pDlgMem[0]->isVisible()) {
                g_pDlgMem[0]->close();
                pumpUntil([] { return !g_pDlgMem[0]->isVisible(); });
            }
            ASSERT_TRUE(clickOn(w.dlg->GetDlgItem(kExitId)));
        });
        const std::size_t count = steps.size();
        const MainLoopRun r = runMainLoop(*w.dlg, std::move(steps));
        EXPECT_EQ(r.stepsRun, int(count));
    }
    // Bank A opened from the Memories page, as a user opens it.
    CDlgMem* openBankA() {
        QTabBar* tabs = w.dlg->tabCtrl()->tabBar();
        EXPECT_TRUE(clickOn(tabs, 1, tabs->tabRect(1).center()));
        EXPECT_TRUE(pumpUntil([&] { return g_pMem->isVisible(); }));
        EXPECT_TRUE(clickOn(g_pMem->GetDlgItem(CMem::kFirstBankButtonId)));
        CDlgMem* editor = g_pDlgMem[0];
        EXPECT_TRUE(shown(editor) && settled(editor));
        return editor;
    }
    static CMyGridCtrl* gridOf(CDlgMem* editor) { return editor->DlgItem<CMyGridCtrl>(1166); }
    // Clicks a cell (row 1 is the first memory row) where it is drawn.
    static bool clickCell(CMyGridCtrl* grid, int row, int col) {
        grid->EnsureVisible(row, col);
        QCoreApplication::processEvents();
        const QRect r = grid->visualRect(grid->model()->index(row - 1, col));
        return clickAt(grid->viewport()->mapToGlobal(r.center()));
    }
    // The row of a memory in the grid (the grid may be sorted).
    static int rowOf(CMyGridCtrl* grid, int number) {
        for (int r = 1; r < grid->GetRowCount(); ++r)
            if (leadingInteger(grid->GetItemText(r, ColNumber)) == number) return r;
        return -1;
    }
    static QString cell(CMyGridCtrl* grid, int number, int col) { return grid->GetItemText(rowOf(grid, number), col); }
    // Waits until the grid is idle: no editor open, nothing left to handle.
    static void settle(CMyGridCtrl* grid) {
        pumpUntil([&] { return !grid->IsEditing(); }, vyxtest::kUiReactionMs);
        QTest::qWait(100);
    }
    CompanionWindow w;
};

// The text a picker was opened with, and picks the entry that begins with `pick` (by keys).
struct PickerSeen {
    QString openedWith;
    bool opened = false;
};

void answerPicker(PickerSeen& seen, const QString& pick) {
    whenModalOpens([&seen, pick](QWidget* modal) {
        auto* picker = qobject_cast<CListe*>(modal);
        if (!picker || !shown(picker)) {
            pressKeys({QStringLiteral("Escape")});
            return;
        }
        seen.opened = true;
        seen.openedWith = picker->value;
        settled(picker);
        auto* list = picker->DlgItem<QListWidget>(1329);
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->text() == pick) {
                const QRect r = list->visualItemRect(list->item(i));
                clickAt(list->viewport()->mapToGlobal(r.center()));
                clickAt(list->viewport()->mapToGlobal(r.center()));  // a double click picks it
                break;
            }
        pumpUntil([&] { return !picker->isVisible(); }, vyxtest::kUiReactionMs);
        if (picker->isVisible()) pressKeys({QStringLiteral("Return")});
    });
}

}  // namespace

// A description typed into memory 01's cell, then memory 02's cell clicked and typed into: each
// memory gets its own text, in the grid and in the bank file.
TEST_F(BankGridOnX, KeysTypedAfterAClickOnTheNextMemoryGoToThatMemory) {
    run({[&] {
        CDlgMem* editor = openBankA();
        ASSERT_TRUE(editor);
        CMyGridCtrl* grid = gridOf(editor);
        ASSERT_TRUE(grid);
        struct Case {
            const char* what;
            int col;
            const char* first;   // typed into memory 01's cell
            const char* second;  // typed into memory 02's cell after the click
        };
        const Case cases[] = {
            {"description", ColDescription, "ALPHA", "BRAVO"},
            {"receive frequency", ColRxFreq, "145600000", "7060000"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(clickCell(grid, rowOf(grid, 1), c.col));
            ASSERT_TRUE(typeText(QString::fromLatin1(c.first)));
            ASSERT_TRUE(pumpUntil([&] { return grid->IsEditing(); }, vyxtest::kUiReactionMs)) << "typing opened no editor";
            ASSERT_TRUE(clickCell(grid, rowOf(grid, 2), c.col));
            settle(grid);
            ASSERT_TRUE(typeText(QString::fromLatin1(c.second)));
            ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
            settle(grid);
            const auto digits = [](QString t) { return t.remove(QLatin1Char('.')); };
            EXPECT_EQ(digits(cell(grid, 1, c.col)), QString::fromLatin1(c.first));
            EXPECT_EQ(digits(cell(grid, 2, c.col)), QString::fromLatin1(c.second));
            // Leaving memory 02 stores it; both reach the bank file.
            ASSERT_TRUE(clickCell(grid, rowOf(grid, 3), c.col));
            settle(grid);
            const BankFileContent disk = readBankFile(bankFile());
            EXPECT_EQ(digits(disk.records.at(1)[c.col]), QString::fromLatin1(c.first));
            EXPECT_EQ(digits(disk.records.at(2)[c.col]), QString::fromLatin1(c.second));
        }
    }});
}

// A mode picked for memory 01, then memory 02's mode cell clicked and a key typed: the picker
// that opens is memory 02's, and its choice is memory 02's mode.
TEST_F(BankGridOnX, APickerOpenedByKeysAfterAClickIsTheClickedMemorys) {
    run({[&] {
        CDlgMem* editor = openBankA();
        ASSERT_TRUE(editor);
        CMyGridCtrl* grid = gridOf(editor);
        ASSERT_TRUE(grid);
        PickerSeen first, second;
        answerPicker(first, QStringLiteral("CW"));
        ASSERT_TRUE(clickCell(grid, rowOf(grid, 1), ColRxMode));
        ASSERT_TRUE(typeText(QStringLiteral("c")));
        ASSERT_TRUE(pumpUntil([&] { return first.opened && !QApplication::activeModalWidget(); }, vyxtest::kUiReactionMs));
        EXPECT_EQ(first.openedWith, QStringLiteral("FM"));
        settle(grid);
        answerPicker(second, QStringLiteral("AM"));
        ASSERT_TRUE(clickCell(grid, rowOf(grid, 2), ColRxMode));
        settle(grid);
        ASSERT_TRUE(typeText(QStringLiteral("a")));
        ASSERT_TRUE(pumpUntil([&] { return second.opened && !QApplication::activeModalWidget(); }, vyxtest::kUiReactionMs));
        EXPECT_EQ(second.openedWith, QStringLiteral("LSB")) << "the picker is not memory 02's";
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        settle(grid);
        EXPECT_EQ(cell(grid, 1, ColRxMode), QStringLiteral("CW"));
        EXPECT_EQ(cell(grid, 2, ColRxMode), QStringLiteral("AM"));
        ASSERT_TRUE(clickCell(grid, rowOf(grid, 3), ColDescription));
        settle(grid);
        const BankFileContent disk = readBankFile(bankFile());
        EXPECT_EQ(disk.records.at(1)[ColRxMode], QStringLiteral("CW"));
        EXPECT_EQ(disk.records.at(2)[ColRxMode], QStringLiteral("AM"));
    }});
}

// Texts typed into cells that cannot hold them are refused with a beep: the cell keeps its
// text and the bank file never holds them.
TEST_F(BankGridOnX, TextsAColumnCannotHoldAreRefusedInTheGrid) {
    run({[&] {
        CDlgMem* editor = openBankA();
        ASSERT_TRUE(editor);
        CMyGridCtrl* grid = gridOf(editor);
        ASSERT_TRUE(grid);
        struct Case {
            const char* what;
            int col;
            bool picker;  // the first key opens a picker, left with Escape
            const char* typed;
            const char* kept;
        };
        const Case cases[] = {
            {"a mode no radio has", ColRxMode, true, "H", "FM"},
            {"a filter", ColTxFilter, true, "7", "1"},
            {"a frequency", ColRxFreq, false, "abc", "145.500.000"},
            {"a frequency of ten digits", ColRxFreq, false, "1234567890", "145.500.000"},
            {"a tone", ColRxTone, true, "12", "88.5"},
            {"a DTCS code", ColRxDtcs, true, "999-NN", "023-NN"},
            {"a tone function", ColRxToneFunction, true, "Tsq", " "},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // A picker the first key opens for the cell is left with Escape once it has the focus
            // (a key sent before the window manager gave it the focus goes to the editor's window,
            // which the picker blocks, and the picker stays open); the grid's own editor opens
            // after it with the cell's text, and the text is typed over it.
            if (c.picker)
                whenModalOpens([](QWidget* picker) {
                    EXPECT_TRUE(hasXFocus(picker)) << "the picker came up without the focus";
                    pressKeys({QStringLiteral("Escape")});
                });
            const int beeps = controlBeepCount();
            ASSERT_TRUE(clickCell(grid, rowOf(grid, 1), c.col));
            settle(grid);
            const QString typed = QString::fromLatin1(c.typed);
            ASSERT_TRUE(typeText(typed.left(1)));
            ASSERT_TRUE(pumpUntil([&] { return grid->IsEditing() && !QApplication::activeModalWidget(); }, vyxtest::kUiReactionMs));
            // The keys go to the editor's window once the picker has given the focus back.
            ASSERT_TRUE(hasXFocus(editor)) << "the editor's window did not get the focus back";
            if (c.picker) {
                ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a")}));
                ASSERT_TRUE(typeText(typed));
            } else if (typed.size() > 1) {
                ASSERT_TRUE(typeText(typed.mid(1)));
            }
            ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
            // The refusal is over once it has beeped (a loaded machine may take a while to get
            // the key to the grid).
            EXPECT_TRUE(pumpUntil([&] { return controlBeepCount() > beeps; }, vyxtest::kUiReactionMs)) << "refused without a beep";
            settle(grid);
            EXPECT_EQ(cell(grid, 1, c.col), QString::fromLatin1(c.kept));
        }
        ASSERT_TRUE(clickCell(grid, rowOf(grid, 2), ColDescription));
        settle(grid);
        const BankFileContent disk = readBankFile(bankFile());
        EXPECT_EQ(disk.records.at(1)[ColRxMode], QStringLiteral("FM"));
        for (const auto& [number, memory] : disk.records)
            EXPECT_NE(memory[ColRxMode], QStringLiteral("H")) << "memory " << number;
    }});
}

// A memory changed in the fields below the grid and saved with Save: the cursor stays on the
// memory's row in the column it was in.
TEST_F(BankGridOnX, SaveKeepsTheCursorInItsColumn) {
    run({[&] {
        CDlgMem* editor = openBankA();
        ASSERT_TRUE(editor);
        CMyGridCtrl* grid = gridOf(editor);
        ASSERT_TRUE(grid);
        ASSERT_TRUE(clickCell(grid, rowOf(grid, 1), ColRxFreq));
        settle(grid);
        ASSERT_EQ(grid->GetFocusCell().col, ColRxFreq);
        ASSERT_TRUE(clickOn(editor->GetDlgItem(1075)));
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(typeText(QStringLiteral("SAVED")));
        ASSERT_TRUE(clickOn(editor->GetDlgItem(1042)));
        ASSERT_TRUE(pumpUntil([&] { return cell(grid, 1, ColDescription) == QStringLiteral("SAVED"); }, vyxtest::kUiReactionMs))
            << cell(grid, 1, ColDescription).toStdString();
        settle(grid);
        EXPECT_EQ(grid->GetFocusCell().row, rowOf(grid, 1));
        EXPECT_EQ(grid->GetFocusCell().col, ColRxFreq);
    }});
}

// A bank sorted by description, a description changed, then another memory's row clicked: the
// store that the click sets off sorts the grid again, and the highlighted row, the fields, the
// Memory box and Delete all name the memory clicked, not the one that came to lie under the
// pointer. The highlight is read from the screen.
TEST_F(BankGridOnX, AfterAStoreThatSortsTheClickedMemoryIsTheHighlightedOne) {
    BankFileContent c;
    c.status = BankLoadStatus::Loaded;
    c.records[1] = memoryOf(1, QStringLiteral("ZULU"), 145500000, QStringLiteral("FM"));
    c.records[2] = memoryOf(2, QStringLiteral("ALPHA"), 7050000, QStringLiteral("LSB"));
    c.records[3] = memoryOf(3, QStringLiteral("MIKE"), 14074000, QStringLiteral("USB"));
    c.records[4] = memoryOf(4, QStringLiteral("BRAVO"), 433500000, QStringLiteral("FM"));
    QString error;
    ASSERT_TRUE(writeBankFile(bankFile(), rowsFromContent(c), &error)) << error.toStdString();
    run({[&] {
        CDlgMem* editor = openBankA();
        ASSERT_TRUE(editor);
        CMyGridCtrl* grid = gridOf(editor);
        ASSERT_TRUE(grid);
        // Every column as wide as its widest value when the editor opens.
        for (int col = 0; col < grid->GetColumnCount(); ++col)
            EXPECT_GE(grid->columnWidth(col), static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(col))
                << "column " << col;
        // Sorted by description, as a click on its header sorts it.
        QHeaderView* header = grid->horizontalHeader();
        ASSERT_TRUE(clickAt(header->viewport()->mapToGlobal(
            QPoint(header->sectionViewportPosition(ColDescription) + header->sectionSize(ColDescription) / 2,
                   header->height() / 2))));
        ASSERT_TRUE(pumpUntil([&] { return editor->sortColumn == ColDescription; }, vyxtest::kUiReactionMs));
        settle(grid);
        ASSERT_EQ(rowOf(grid, 4), rowOf(grid, 2) + 1) << "BRAVO follows ALPHA";

        ASSERT_TRUE(clickCell(grid, rowOf(grid, 1), ColDescription));
        settle(grid);
        ASSERT_TRUE(typeText(QStringLiteral("AAA")));
        ASSERT_TRUE(pumpUntil([&] { return grid->IsEditing(); }, vyxtest::kUiReactionMs));
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
        settle(grid);
        ASSERT_EQ(cell(grid, 1, ColDescription), QStringLiteral("AAA"));

        // BRAVO's row clicked: memory 01 is stored, and the grid sorted again under the pointer.
        ASSERT_TRUE(clickCell(grid, rowOf(grid, 4), ColRxMode));
        settle(grid);
        const int bravo = rowOf(grid, 4);
        const int alpha = rowOf(grid, 2);
        ASSERT_EQ(bravo, alpha + 1) << "the store did not sort the grid";
        EXPECT_EQ(readBankFile(bankFile()).records.at(1)[ColDescription], QStringLiteral("AAA"));
        EXPECT_EQ(grid->GetSelectedRows(), QList<int>{bravo}) << "ALPHA's row is " << alpha;
        EXPECT_EQ(grid->GetFocusCell().row, bravo);
        EXPECT_EQ(editor->GetDlgItemText(1287), QStringLiteral("04"));
        EXPECT_EQ(editor->GetDlgItemText(1075), QStringLiteral("BRAVO"));
        // On the screen: BRAVO's cells are drawn highlighted, ALPHA's in the grid's own colour.
        QTest::qWait(200);
        const QImage screen = grabScreen();
        saveScreenshot(screen, QStringLiteral("bank-grid-after-sorting-store"));
        auto colourIn = [&](int row) {
            const QRect r = grid->visualRect(grid->model()->index(row - 1, ColRxFreq));
            return QColor(screen.pixel(grid->viewport()->mapToGlobal(QPoint(r.left() + 2, r.top() + 2)))).name();
        };
        const QString cellColour = grid->GetDefaultCellBackColor().name();
        EXPECT_EQ(colourIn(alpha).toStdString(), cellColour.toStdString()) << "ALPHA's row is drawn highlighted";
        EXPECT_NE(colourIn(bravo).toStdString(), cellColour.toStdString()) << "BRAVO's row is not drawn highlighted";

        // Delete, confirmed: BRAVO is the memory cleared.
        w.boxes.answer = 6;  // Yes
        ASSERT_TRUE(pressKeys({QStringLiteral("Delete")}));
        ASSERT_TRUE(pumpUntil([&] { return cell(grid, 4, ColDescription).isEmpty(); }, vyxtest::kUiReactionMs))
            << "BRAVO was not deleted";
        settle(grid);
        EXPECT_EQ(cell(grid, 2, ColDescription), QStringLiteral("ALPHA"));
        const BankFileContent disk = readBankFile(bankFile());
        EXPECT_EQ(disk.records.at(2)[ColDescription], QStringLiteral("ALPHA"));
        EXPECT_TRUE(disk.records.at(4)[ColDescription].isEmpty());
    }});
}

// A tone shows in each control as that control shows it: the grid, its cell editor and the
// bank's print show the text the bank file holds (the editor's own store writes "88.5", the
// synchronisation and the TravelPlus import "88,5"), the fields under the grid and the main
// window's panel once the memory is on the radio show one decimal after a comma ("88,5"). A
// memory stored again by the editor holds its tones written "%.1f" ("88.5"); the file keeps the
// bytes of a memory not stored again.
TEST_F(BankGridOnX, EachControlShowsAToneInItsOwnForm) {
    struct Case {
        int number;
        const char* inFile;   // as the bank file holds it, repeater tone and tone-squelch tone alike
        const char* inField;  // the editor's fields and the panel
        const char* stored;   // the grid after the editor stored the memory (null: not stored)
    };
    const Case cases[] = {
        {1, "88.5", "88,5", "88.5"},
        {2, "88,5", "88,5", "88.5"},
        {3, "67", "67,0", "67.0"},
        {4, "100,0", "100,0", "100.0"},
        {5, "254.1", "254,1", nullptr},
        {6, "100", "100,0", nullptr},
    };
    BankFileContent c = readBankFile(bankFile());
    for (const Case& k : cases) {
        MemoryEntry& e = c.records[k.number];
        if (e[ColRxFreq].isEmpty())
            e = memoryOf(k.number, QStringLiteral("M%1").arg(k.number), 145500000 + k.number * 25000, QStringLiteral("FM"));
        e[ColRxTone] = e[ColTxTone] = e[ColRxTsql] = e[ColTxTsql] = QString::fromLatin1(k.inFile);
        // Tone squelch on: the panel shows both tones of the memory.
        e[ColRxToneFunction] = e[ColTxToneFunction] = QStringLiteral("TSql");
    }
    ASSERT_TRUE(writeBankFile(bankFile(), rowsFromContent(c)));
    constexpr int kRxTone = 1080, kTxTone = 1081, kRxTsql = 1082, kTxTsql = 1083;
    constexpr int kSaveAndActive = 1044, kPanelTone = 1011, kPanelTsql = 1013;
    auto fileBytes = [&] {
        QFile f(bankFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    run({[&] {
        CDlgMem* editor = openBankA();
        ASSERT_TRUE(editor);
        CMyGridCtrl* grid = gridOf(editor);
        ASSERT_TRUE(grid);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.number);
            const int row = rowOf(grid, k.number);
            ASSERT_GE(row, 1);
            const QString inFile = QString::fromLatin1(k.inFile), inField = QString::fromLatin1(k.inField);
            // What the grid draws.
            auto drawn = [&](int col) { return grid->model()->data(grid->model()->index(row - 1, col)).toString(); };
            for (int col : {ColRxTone, ColTxTone, ColRxTsql, ColTxTsql}) EXPECT_EQ(drawn(col), inFile) << col;
            ASSERT_TRUE(clickCell(grid, row, ColDescription));
            settle(grid);
            for (int id : {kRxTone, kTxTone, kRxTsql, kTxTsql}) EXPECT_EQ(editor->GetDlgItemText(id), inField) << id;
            if (!k.stored) continue;
            // Written to the radio and set there; the panel reads the radio, which has the
            // memory's tones once it is set to it (the simulated radio takes them as given here).
            w.sim.clearReceived();
            w.sim.modifyState([&](vyxsim::RigState& r) {
                const int tenths = int(std::lround(toneFromText(inFile) * 10));
                for (std::uint8_t* out : {r.toneData[0], r.toneData[1]}) {
                    out[0] = 0x00;
                    out[1] = std::uint8_t(((tenths / 1000) << 4) | (tenths / 100 % 10));
                    out[2] = std::uint8_t(((tenths / 10 % 10) << 4) | (tenths % 10));
                }
            });
            ASSERT_TRUE(clickOn(editor->GetDlgItem(kSaveAndActive)));
            EXPECT_TRUE(pumpUntil([&] { return w.text(kPanelTone) == inField && w.text(kPanelTsql) == inField; },
                                  vyxtest::kUiReactionMs))
                << w.text(kPanelTone).toStdString() << " / " << w.text(kPanelTsql).toStdString() << "\n"
                << w.frames().join(QStringLiteral(" | ")).toStdString();
            settle(grid);
            // Stored again by the editor, in the form it writes, in the grid and in the file.
            const int storedRow = rowOf(grid, k.number);
            for (int col : {ColRxTone, ColTxTone, ColRxTsql, ColTxTsql})
                EXPECT_EQ(grid->model()->data(grid->model()->index(storedRow - 1, col)).toString(),
                          QString::fromLatin1(k.stored))
                    << col;
            EXPECT_TRUE(pumpUntil([&] {
                return readBankFile(bankFile()).records[k.number][ColRxTone] == QString::fromLatin1(k.stored);
            }, vyxtest::kUiReactionMs));
        }
        // The memories not stored again keep their bytes in the file.
        EXPECT_TRUE(fileBytes().contains("\r\n254.1\r\n254.1\r\n")) << fileBytes().constData();
        EXPECT_TRUE(fileBytes().contains("\r\n100\r\n100\r\n")) << fileBytes().constData();
    }});
}
