#pragma once
// CMyGridCtrl: the program's grid (memory bank editors, scan log, scan presets).
//
// Coordinates are grid coordinates: row 0 is the first row, fixed rows included. The first fixed
// row is shown as the header (its cell texts are the column titles); further fixed rows and the
// fixed columns are shown grey and are neither edited nor sorted. The grid keeps its cells itself,
// so a grid that is never shown serves as a working table.
//
// Cells: text, optional check box (SetCellCheckBox), read-only flag, item data, colours.
// Focus and selection: SetFocusCell / GetFocusCell, SetSelectedRange, list mode (a click selects
// the whole row), single-row selection, EnsureVisible. The focus cell never rests in a fixed column
// when the program sets it or the keyboard moves it (it goes to the first column after them); a
// click on a fixed cell of a row is reported as that cell.
// Editing: SetEditable(true) allows in-place editing (double-click, F2 or typing) of non-fixed,
// non-read-only cells. beginLabelEdit(row, col, &cancel, &keyTaken) comes before the editor opens
// (a handler may change the cell text first, or cancel; one that used the key that opens the
// editor, say for a picker of its own, sets keyTaken, and the editor opens with the cell's text
// instead of the key); endLabelEdit(row, col) after the new text is in. A text check
// (SetTextCheck) decides on every text typed before it is taken: a refused text leaves the cell
// as it was, with a beep.
// Notifications: clicked(row, col) for a left click on a cell or on the header (row 0; a click on
// a check box has toggled it already), selChanged(row, col) when the focus cell moves. A handler
// of selChanged may sort the grid and set the focus cell itself: when the rows moved while a
// mouse button went down, the selection is the focus cell's (its row in list mode), not what the
// pointer is over now, and the press goes no further (no drag selection, no click, no toggle).
// Sorting: SortItems(col, ascending) with the compare function set by SetCompareFunction (the
// text comparison unless set), or SortItems(fn, col, ascending, param). Only the non-fixed rows
// move, each as a whole. CompareNumeric and CompareDecimal read the digits of a text: a sign is
// dropped with the other characters, so -5 sorts as 5.
// Printing: SetPrintTitle, SetPageText ("Page %d of %d"), Print (print dialog first) or PrintTo.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <vector>

class QPrinter;
class CMyGridModel;

struct GridCell {
    QString text;
    bool checkBox = false;
    bool checked = false;
    bool readOnly = false;
    std::intptr_t data = 0;
    QColor back;  // invalid = the grid's default
    QColor fore;
};

struct CCellID {
    int row = -1;
    int col = -1;
    bool IsValid() const { return row >= 0 && col >= 0; }
    bool operator==(const CCellID& o) const { return row == o.row && col == o.col; }
};

// The kit's compare signature: -1, 0 or 1. A null cell compares equal in the program's comparisons.
using GridCompareFn = int (*)(const GridCell* a, const GridCell* b, std::intptr_t param);

class CMyGridCtrl : public QTableView {
    Q_OBJECT
public:
    explicit CMyGridCtrl(QWidget* parent = nullptr);
    ~CMyGridCtrl() override;

    // Size.
    void SetRowCount(int rows);
    void SetColumnCount(int cols);
    void SetFixedRowCount(int rows);
    void SetFixedColumnCount(int cols);
    int GetRowCount() const;
    int GetColumnCount() const;
    int GetFixedRowCount() const { return fixedRows_; }
    int GetFixedColumnCount() const { return fixedCols_; }
    int InsertRow(const QString& heading, int before = -1);  // returns the new row; heading in column 0
    // Appends rows below the last one, each with its texts from column 0 on; the view is
    // refreshed once for all of them.
    void AppendRows(const QList<QStringList>& rows);
    bool DeleteRow(int row);
    void DeleteNonFixedRows();
    void DeleteAllItems();  // 0 rows, 0 columns, nothing fixed

    // Cells.
    bool IsValid(int row, int col) const;
    bool SetItemText(int row, int col, const QString& text);
    QString GetItemText(int row, int col) const;
    const GridCell* GetCell(int row, int col) const;
    bool SetCellCheckBox(int row, int col, bool isCheckBox = true);
    bool SetCheck(int row, int col, bool checked);
    bool GetCheck(int row, int col) const;
    bool SetItemReadOnly(int row, int col, bool readOnly);
    bool SetItemData(int row, int col, std::intptr_t data);
    std::intptr_t GetItemData(int row, int col) const;
    bool SetItemBkColour(int row, int col, const QColor& c);
    bool SetItemFgColour(int row, int col, const QColor& c);
    void SetDefaultCellBackColor(const QColor& c);
    QColor GetDefaultCellBackColor() const { return defaultBack_; }

    // Layout.
    void AutoSize();
    void SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    void Refresh();

    // Focus and selection.
    void SetFocusCell(int row, int col);
    CCellID GetFocusCell() const;
    void SetListMode(bool on);
    bool GetListMode() const { return listMode_; }
    void SetSingleRowSelection(bool on);
    void SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol);
    void SelectRow(int row);
    bool IsCellSelected(int row, int col) const;
    QList<int> GetSelectedRows() const;
    void EnsureVisible(int row, int col);

    // Editing.
    void SetEditable(bool on);
    bool IsEditable() const { return editable_; }
    bool IsEditing() const { return state() == EditingState; }
    // Whether a typed text can go into a cell: false refuses it; the check may rewrite the text
    // into the form the cell keeps. None: every text is taken.
    using TextCheck = std::function<bool(int row, int col, QString& text)>;
    void SetTextCheck(TextCheck check) { textCheck_ = std::move(check); }

    // Sorting.
    void SetCompareFunction(GridCompareFn fn) { compare_ = fn; }
    GridCompareFn GetCompareFunction() const { return compare_; }
    void SetHeaderSort(bool on) { headerSort_ = on; }
    bool SortItems(int col, bool ascending, std::intptr_t param = 0);
    bool SortItems(GridCompareFn fn, int col, bool ascending, std::intptr_t param = 0);
    int GetSortColumn() const { return sortColumn_; }
    bool GetSortAscending() const { return sortAscending_; }

    static int pfnCellTextCompare(const GridCell* a, const GridCell* b, std::intptr_t);
    static int pfnCellNumericCompare(const GridCell* a, const GridCell* b, std::intptr_t);
    // The integer made of the digits of each text (signs and separators dropped).
    static int CompareNumeric(const GridCell* a, const GridCell* b, std::intptr_t);
    // The digits with ',' read as '.', as a decimal value.
    static int CompareDecimal(const GridCell* a, const GridCell* b, std::intptr_t);

    // Printing.
    void SetPrintTitle(const QString& title) { printTitle_ = title; }
    void SetPageText(const QString& format) { pageText_ = format; }  // "%d" page, "%d" pages
    void SetPageTextId(int stringId);
    // Asks with the print dialog, then prints; false when the user cancelled.
    // `document` names what is printed: the print dialog proposes a file of its name
    // (controls/PrintDialogService.h).
    bool Print(QWidget* dialogParent = nullptr, const QString& document = QString());
    // Prints every row to the printer; returns the number of pages.
    int PrintTo(QPrinter& printer);

signals:
    void clicked(int row, int col);
    void selChanged(int row, int col);
    void beginLabelEdit(int row, int col, bool* cancel, bool* keyTaken);
    void endLabelEdit(int row, int col);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class CMyGridModel;
    int viewRowOffset() const { return fixedRows_ > 0 ? 1 : 0; }
    QModelIndex indexOf(int row, int col) const;
    void rebuild();
    void applySelectionMode();

    std::vector<std::vector<GridCell>> cells_;
    int cols_ = 0;
    int fixedRows_ = 0;
    int fixedCols_ = 0;
    QColor defaultBack_;
    bool listMode_ = false;
    bool singleRow_ = false;
    bool editable_ = false;
    bool headerSort_ = false;
    GridCompareFn compare_ = &CMyGridCtrl::pfnCellTextCompare;
    TextCheck textCheck_;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    QString printTitle_;
    QString pageText_ = QStringLiteral("Page %d of %d");
    CMyGridModel* model_;
    CCellID lastFocus_;
    int rebuilds_ = 0;          // grows each time the rows are laid out anew (sorted, added, removed)
    bool rowsMovedInPress_ = false;  // a handler of the press moved the rows: the press is spent
};
