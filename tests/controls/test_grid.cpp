/*
 * Exercises CMyGridCtrl, a grid whose row 0 holds the column titles shown in the horizontal header
 * while the other rows sit in the Qt model one row lower. The static compare functions are checked
 * directly against a table of string pairs. Most other tests build a Bank fixture, a shown widget
 * holding a filled grid, and drive it through API calls, emitted header signals, simulated clicks
 * and keys. They then read back text, check marks, focus, selection and the notification signals.
 * One test uses a grid that is never shown, and the last prints to a PDF and counts its pages.
 */
#include "controls/MyGridCtrl.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Only the text is set, read as Latin-1, so each compare function sees exactly the test string.
GridCell cell(const char* t) {
    GridCell c;
    c.text = QString::fromLatin1(t);
    return c;
}

// The table shows that CompareNumeric reads every digit and skips separators, units and the sign,
// so "1.234,5" and "12345" are both 12345. CompareDecimal takes ',' as the decimal point and '.'
// as a group mark.
TEST(GridCompare, NumericAndDecimalReadTheDigits) {
    struct Case { const char* a; const char* b; GridCompareFn fn; int expected; };
    const Case cases[] = {
        {"1.234,5", "12345", &CMyGridCtrl::CompareNumeric, 0},
        {"12.5 KHz", "100 KHz", &CMyGridCtrl::CompareNumeric, 1},     // 125 > 100
        {"145.500.000", "7.050.000", &CMyGridCtrl::CompareNumeric, 1},
        {"-5", "3", &CMyGridCtrl::CompareNumeric, 1},                 // the sign is dropped: 5 > 3
        {"-5", "5", &CMyGridCtrl::CompareNumeric, 0},
        {"-600", "-500", &CMyGridCtrl::CompareNumeric, 1},
        {"99999999999999999999999", "1", &CMyGridCtrl::CompareNumeric, 1},  // saturates, no wrap
        {"", "0", &CMyGridCtrl::CompareNumeric, 0},
        {"9,5", "10,25", &CMyGridCtrl::CompareDecimal, -1},
        {"1.234,56", "1234,55", &CMyGridCtrl::CompareDecimal, 1},
        {"88,5", "88,5", &CMyGridCtrl::CompareDecimal, 0},
        {"-1,5", "1,0", &CMyGridCtrl::CompareDecimal, 1},            // 1.5 > 1.0
        {"-88,5", "88,5", &CMyGridCtrl::CompareDecimal, 0},
        {"10", "9", &CMyGridCtrl::pfnCellTextCompare, -1},           // text order differs
        {"10", "9", &CMyGridCtrl::pfnCellNumericCompare, 1},
    };
    // Each case runs both ways, so swapping the operands must negate the result. For example,
    // "12.5 KHz" against "100 KHz" gives 1 and the reverse gives -1; equal cases stay 0.
    for (const auto& c : cases) {
        const GridCell a = cell(c.a), b = cell(c.b);
        EXPECT_EQ(c.fn(&a, &b, 0), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(c.fn(&b, &a, 0), -c.expected) << c.b << " vs " << c.a;
    }
    // A null cell on either side compares as equal (0).
    const GridCell a = cell("1");
    EXPECT_EQ(CMyGridCtrl::CompareNumeric(nullptr, &a, 0), 0);
    EXPECT_EQ(CMyGridCtrl::CompareDecimal(&a, nullptr, 0), 0);
}

// A bank-like grid: header row, number column, a text column and a check-box column.
struct Bank {
    // The grid is a Qt child of top, so it goes away when the fixture does.
    QWidget top;
    CMyGridCtrl* grid = new CMyGridCtrl(&top);
    // rows counts data rows only; row 0 is added for the titles. Column 0 gets "01", "02", …,
    // column 1 cycles through five frequencies (the third is empty) and column 2 holds check
    // boxes.
    explicit Bank(int rows = 5) {
        grid->SetColumnCount(3);
        grid->SetRowCount(rows + 1);
        grid->SetFixedRowCount(1);
        grid->SetFixedColumnCount(1);
        grid->SetItemText(0, 0, "Nr");
        grid->SetItemText(0, 1, "Freq.");
        grid->SetItemText(0, 2, "Sel.");
        const char* freqs[] = {"145.500.000", "7.050.000", "", "14.200.000", "433.500.000"};
        for (int r = 1; r <= rows; ++r) {
            grid->SetItemText(r, 0, QString::asprintf("%02d", r));
            grid->SetItemText(r, 1, freqs[(r - 1) % 5]);
            grid->SetCellCheckBox(r, 2);
        }
        // The window is sized and shown before AutoSize, so visualRect and the simulated clicks
        // hit real cell rectangles.
        top.resize(400, 300);
        grid->setGeometry(0, 0, 400, 300);
        top.show();
        grid->AutoSize();
    }
    // Grid row r is model row r - 1 because the title row is not a model row; the column is
    // unchanged.
    QRect rectOf(int row, int col) const { return grid->visualRect(grid->model()->index(row - 1, col)); }
};

// GetRowCount counts the title row (6) while the model holds only the 5 data rows. Reading beyond
// the grid gives an empty string, and writing there returns false.
TEST(Grid, HeaderRowIsShownAsColumnTitles) {
    Bank b;
    EXPECT_EQ(b.grid->GetRowCount(), 6);
    EXPECT_EQ(b.grid->model()->rowCount(), 5);
    EXPECT_EQ(b.grid->model()->headerData(1, Qt::Horizontal).toString(), "Freq.");
    EXPECT_FALSE(b.grid->horizontalHeader()->isHidden());
    EXPECT_EQ(b.grid->GetItemText(9, 9), QString());
    EXPECT_FALSE(b.grid->SetItemText(9, 0, "x"));
    vyxtest::screenshot(&b.top, "grid");
}

TEST(Grid, SortingMovesWholeRowsAndKeepsTheHeader) {
    Bank b;
    b.grid->SetCheck(2, 2, true);  // row of 7.050.000
    ASSERT_TRUE(b.grid->SortItems(&CMyGridCtrl::CompareNumeric, 1, true));
    QStringList order;
    for (int r = 1; r <= 5; ++r) order << b.grid->GetItemText(r, 0);
    EXPECT_EQ(order, QStringList({"03", "02", "04", "01", "05"}));
    EXPECT_EQ(b.grid->GetItemText(0, 1), "Freq.");
    EXPECT_TRUE(b.grid->GetCheck(2, 2));  // the check moved with its row
    EXPECT_EQ(b.grid->GetSortColumn(), 1);
    // Descending puts 433.500.000 first, which is row "05". Column 7 is beyond the three columns,
    // so SortItems refuses it.
    ASSERT_TRUE(b.grid->SortItems(&CMyGridCtrl::CompareNumeric, 1, false));
    EXPECT_EQ(b.grid->GetItemText(1, 0), "05");
    EXPECT_FALSE(b.grid->GetSortAscending());
    EXPECT_FALSE(b.grid->SortItems(7, true));
}

// The header signal is emitted directly, without a mouse click. The grid reports it as a click on
// row 0 with that column.
TEST(Grid, HeaderClickNotifiesAndSortsWhenAsked) {
    Bank b;
    QList<QPair<int, int>> clicks;
    QObject::connect(b.grid, &CMyGridCtrl::clicked, [&](int r, int c) { clicks.append({r, c}); });
    b.grid->SetCompareFunction(&CMyGridCtrl::pfnCellNumericCompare);
    b.grid->SetHeaderSort(true);
    // With header sort on, the first click on a column sorts it ascending. A second click on the
    // same column turns it descending, so "05" ends up first.
    emit b.grid->horizontalHeader()->sectionClicked(0);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0], qMakePair(0, 0));
    EXPECT_TRUE(b.grid->GetSortAscending());
    emit b.grid->horizontalHeader()->sectionClicked(0);
    EXPECT_FALSE(b.grid->GetSortAscending());
    EXPECT_EQ(b.grid->GetItemText(1, 0), "05");
}

// The handler reads the check state inside the click notification. A true value there proves the
// box was toggled before clicked was emitted.
TEST(Grid, CheckBoxIsToggledBeforeTheClickArrives) {
    Bank b;
    bool checkedAtClick = false;
    QObject::connect(b.grid, &CMyGridCtrl::clicked, [&](int r, int c) {
        if (r == 3 && c == 2) checkedAtClick = b.grid->GetCheck(3, 2);
    });
    const QRect rc = b.rectOf(3, 2);
    // The check indicator sits at the left of the cell.
    const QPoint box(rc.left() + 10, rc.center().y());
    QTest::mouseClick(b.grid->viewport(), Qt::LeftButton, {}, box);
    EXPECT_TRUE(b.grid->GetCheck(3, 2));
    EXPECT_TRUE(checkedAtClick);
}

// In list mode with single-row selection, SelectRow marks the whole row, including fixed column 0.
// Calls made by the program emit no selChanged.
TEST(Grid, UserSelectionNotifiesProgramFocusDoesNot) {
    Bank b;
    b.grid->SetListMode(true);
    b.grid->SetSingleRowSelection(true);
    QList<QPair<int, int>> changes;
    QObject::connect(b.grid, &CMyGridCtrl::selChanged, [&](int r, int c) { changes.append({r, c}); });
    b.grid->SetFocusCell(2, 1);
    b.grid->SelectRow(2);
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(b.grid->GetFocusCell(), (CCellID{2, 1}));
    EXPECT_TRUE(b.grid->IsCellSelected(2, 0));
    EXPECT_EQ(b.grid->GetSelectedRows(), QList<int>({2}));
    // A user click emits selChanged exactly once, with the clicked cell, and replaces the
    // selection with that row.
    QTest::mouseClick(b.grid->viewport(), Qt::LeftButton, {}, b.rectOf(4, 1).center());
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0], qMakePair(4, 1));
    EXPECT_EQ(b.grid->GetSelectedRows(), QList<int>({4}));
}

// The focus cell never rests in the fixed number column when the program sets it or the keyboard
// moves it; a click on a number is reported as that cell.
TEST(Grid, FocusStaysOutOfTheFixedColumnButAClickThereIsReported) {
    Bank b;
    b.grid->SetListMode(true);
    b.grid->SetSingleRowSelection(true);
    QList<QPair<int, int>> changes;
    QObject::connect(b.grid, &CMyGridCtrl::selChanged, [&](int r, int c) { changes.append({r, c}); });
    // A focus request for the fixed column is moved to column 1 of the same row.
    b.grid->SetFocusCell(2, 0);
    EXPECT_EQ(b.grid->GetFocusCell(), (CCellID{2, 1}));
    b.grid->setFocus();
    struct Key { Qt::Key key; CCellID focus; };
    // Each entry is the focus expected after its key. Left and Home at column 1 stay there, Down
    // goes to row 3, Right goes to column 2, and Left returns to column 1 but no further.
    const Key keys[] = {{Qt::Key_Left, {2, 1}}, {Qt::Key_Home, {2, 1}}, {Qt::Key_Down, {3, 1}}, {Qt::Key_Right, {3, 2}},
                        {Qt::Key_Left, {3, 1}}, {Qt::Key_Left, {3, 1}}};
    for (const Key& k : keys) {
        QTest::keyClick(b.grid, k.key);
        EXPECT_EQ(b.grid->GetFocusCell(), k.focus) << k.key;
    }
    // No selection notification from the keyboard moves may name column 0.
    for (const auto& c : changes) EXPECT_NE(c.second, 0);
    changes.clear();
    // A click in the number column is still reported as (4, 0).
    QTest::mouseClick(b.grid->viewport(), Qt::LeftButton, {}, b.rectOf(4, 0).center());
    EXPECT_EQ(changes, (QList<QPair<int, int>>{{4, 0}}));
}

TEST(Grid, InPlaceEditingWithBeginAndEndNotifications) {
    Bank b;
    b.grid->SetEditable(true);
    QList<QPair<int, int>> begins, ends;
    bool cancelNext = false;
    QObject::connect(b.grid, &CMyGridCtrl::beginLabelEdit, [&](int r, int c, bool* cancel) {
        begins.append({r, c});
        *cancel = cancelNext;
    });
    QObject::connect(b.grid, &CMyGridCtrl::endLabelEdit, [&](int r, int c) { ends.append({r, c}); });

    // F2 on the focus cell opens a QLineEdit child. Its text is replaced by selecting all and
    // typing, and Return commits it.
    b.grid->setFocus();
    b.grid->SetFocusCell(2, 1);
    QTest::keyClick(b.grid, Qt::Key_F2);
    auto* editor = b.grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "50.100.000");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the view commits the editor's text from its queue
    EXPECT_EQ(b.grid->GetItemText(2, 1), "50.100.000");
    // One successful edit gives exactly one begin and one end for the same cell.
    EXPECT_EQ(begins, (QList<QPair<int, int>>{{2, 1}}));
    EXPECT_EQ(ends, (QList<QPair<int, int>>{{2, 1}}));

    // A handler may refuse the edit; fixed and read-only cells never open an editor.
    cancelNext = true;
    b.grid->SetFocusCell(3, 1);
    // The handler sets cancel, so beginLabelEdit is emitted but no editor stays open. This is the
    // second entry in begins.
    QTest::keyClick(b.grid, Qt::Key_F2);
    EXPECT_FALSE(b.grid->IsEditing());
    cancelNext = false;
    // Neither the read-only cell (4, 1) nor the fixed cell (4, 0) emits beginLabelEdit, so begins
    // stays at 2.
    b.grid->SetItemReadOnly(4, 1, true);
    for (int col : {0, 1}) {
        b.grid->SetFocusCell(4, col);
        QTest::keyClick(b.grid, Qt::Key_F2);
    }
    EXPECT_FALSE(b.grid->IsEditing());
    EXPECT_EQ(begins.size(), 2);
}

TEST(Grid, InsertAndDeleteRows) {
    // Bank(2) gives rows 0-2. InsertRow without a position appends and returns the new row (3).
    // With a position, it inserts there and returns that index.
    Bank b(2);
    EXPECT_EQ(b.grid->InsertRow("99"), 3);
    EXPECT_EQ(b.grid->InsertRow("00", 1), 1);
    EXPECT_EQ(b.grid->GetItemText(1, 0), "00");
    EXPECT_TRUE(b.grid->DeleteRow(1));
    EXPECT_EQ(b.grid->GetItemText(1, 0), "01");
    // DeleteNonFixedRows keeps only the title row. DeleteAllItems also drops every column.
    b.grid->DeleteNonFixedRows();
    EXPECT_EQ(b.grid->GetRowCount(), 1);
    EXPECT_EQ(b.grid->GetItemText(0, 1), "Freq.");
    b.grid->DeleteAllItems();
    EXPECT_EQ(b.grid->GetRowCount(), 0);
    EXPECT_EQ(b.grid->GetColumnCount(), 0);
}

// The grid has no parent and is never shown. Rows 1-99 get "99" down to "01", and a numeric
// ascending sort reverses them.
TEST(Grid, WorksWithoutAWindow) {
    CMyGridCtrl g;
    g.SetColumnCount(18);
    g.SetRowCount(100);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(1);
    for (int r = 1; r < 100; ++r) g.SetItemText(r, 0, QString::asprintf("%02d", 100 - r));
    g.SortItems(&CMyGridCtrl::pfnCellNumericCompare, 0, true);
    EXPECT_EQ(g.GetItemText(1, 0), "01");
    EXPECT_EQ(g.GetItemText(99, 0), "99");
}

// Counts page objects by "/Type /Page" followed by a delimiter. This way "/Type /Pages", the page
// tree node, is not counted.
int pdfPages(const QByteArray& pdf) {
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") + pdf.count("/Type /Page>") +
               pdf.count("/Type /Page/"));
}

TEST(Grid, PrintsAllRowsOverPagesWithTitle) {
    Bank b(5);
    // 5 + 150 = 155 data rows, too many for one page, so PrintTo must report at least two pages.
    // It must also match the page objects in the file.
    for (int i = 0; i < 150; ++i) b.grid->InsertRow(QString::number(100 + i));
    b.grid->SetPrintTitle("IC7000VYX          ---        Memory Bank A - test");
    b.grid->SetPageText("Page %d of %d");
    // The temporary directory and the PDF inside it are removed when the test ends.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("bank.pdf"));
    const int pages = b.grid->PrintTo(printer);
    EXPECT_GE(pages, 2);
    QFile f(dir.filePath("bank.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfPages(f.readAll()), pages);
}

}  // namespace
