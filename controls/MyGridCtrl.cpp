/*
 * A table control over QTableView: CMyGridCtrl keeps every cell in cells_ (rows of GridCell, each
 * row cols_ cells wide) and CMyGridModel shows them to the view, shifted by viewRowOffset() so
 * that model row 0 is grid row viewRowOffset(). Changes of shape (row and column counts, insert,
 * delete, sort) edit cells_ and then call rebuild, which resets the model and puts the focus cell
 * back; the single-cell setters notify just that cell through cellChanged. Fixed rows and columns
 * are painted in the button colour and are never edited or checked, and grid row 0 gives the
 * horizontal header its texts when there are fixed rows. Sorting compares one column through a
 * comparison function, and PrintTo lays the whole grid out on printer pages.
 */
#include "controls/MyGridCtrl.h"

#include "controls/ControlNotify.h"
#include "controls/OneLineField.h"
#include "controls/PrintDialogService.h"
#include "resources/StringTable.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <climits>

// Reads straight from the grid's cells_ and holds no data of its own, so every change to cells_
// must be followed by resetAll or cellChanged before the view shows it.
class CMyGridModel : public QAbstractTableModel {
public:
    explicit CMyGridModel(CMyGridCtrl* grid) : QAbstractTableModel(grid), g_(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        if (parent.isValid()) return 0;
        // Only the rows from viewRowOffset() on are in the model: 10 grid rows with an offset of 1
        // give 9 model rows; the max keeps the count at 0 when the offset is larger than the rows.
        return std::max(0, int(g_->cells_.size()) - g_->viewRowOffset());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : g_->cols_;
    }
    // Turns a model index back into grid coordinates; null when that cell lies outside cells_.
    const GridCell* cell(const QModelIndex& i) const { return g_->GetCell(i.row() + g_->viewRowOffset(), i.column()); }
    bool isFixed(const QModelIndex& i) const {
        // Tested in grid coordinates, so rows hidden by the offset still count towards fixedRows_.
        return i.row() + g_->viewRowOffset() < g_->fixedRows_ || i.column() < g_->fixedCols_;
    }
    QVariant data(const QModelIndex& i, int role) const override {
        const GridCell* c = cell(i);
        if (!c) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return c->text;
        case Qt::CheckStateRole:
            if (c->checkBox) return c->checked ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::BackgroundRole:
            // Background order: the cell's own colour, then the button colour for fixed cells,
            // then the grid's default, else the view's own.
            if (c->back.isValid()) return c->back;
            if (isFixed(i)) return g_->palette().color(QPalette::Button);
            if (g_->defaultBack_.isValid()) return g_->defaultBack_;
            return {};
        case Qt::ForegroundRole:
            if (c->fore.isValid()) return c->fore;
            return {};
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        const GridCell* c = cell(i);
        if (!c) return Qt::NoItemFlags;
        // A checkbox cell is checkable but never editable, so a click toggles it and no text
        // editor opens; editing also needs SetEditable, a non-fixed cell and no read-only mark.
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (c->checkBox && !isFixed(i)) f |= Qt::ItemIsUserCheckable;
        if (g_->editable_ && !isFixed(i) && !c->readOnly && !c->checkBox) f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override {
        const int row = i.row() + g_->viewRowOffset();
        if (!g_->IsValid(row, i.column())) return false;
        GridCell& c = g_->cells_[row][i.column()];
        if (role == Qt::EditRole) {
            QString text = v.toString();
            // A rejected text beeps and returns false: the cell keeps its old text and the
            // editor's value is dropped.
            if (g_->textCheck_ && !g_->textCheck_(row, i.column(), text)) {
                vyx::controlBeep();
                return false;
            }
            c.text = text;
            emit dataChanged(i, i);
            // The signal reports the grid row, not the model row.
            emit g_->endLabelEdit(row, i.column());
            return true;
        }
        // The check state changes only on cells marked as checkboxes; any other role or cell is
        // refused.
        if (role == Qt::CheckStateRole && c.checkBox) {
            c.checked = v.toInt() == Qt::Checked;
            emit dataChanged(i, i);
            return true;
        }
        return false;
    }
    // Only horizontal display texts exist, taken from grid row 0 whatever the offset; with no
    // fixed rows the header has no text.
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && g_->fixedRows_ > 0) {
            const GridCell* c = g_->GetCell(0, section);
            return c ? c->text : QString();
        }
        return {};
    }
    // Takes grid coordinates. A row above the offset is not in the model, so only its header
    // section is refreshed: with an offset of 1, row 0 gives vr = -1 and refreshes the header text
    // of column col.
    void cellChanged(int row, int col) {
        const int vr = row - g_->viewRowOffset();
        if (vr < 0) {
            emit headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        const QModelIndex i = index(vr, col);
        emit dataChanged(i, i);
    }
    // An empty reset makes the view ask again for every count and cell after cells_ changed shape.
    void resetAll() {
        beginResetModel();
        endResetModel();
    }

private:
    CMyGridCtrl* g_;
};

namespace {
// A cell is one line of its grid's file: its editor takes no line break.
class OneLineCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The delegate's default editor is passed through qobject_cast, so only a QLineEdit editor
        // is a line edit here.
        vyx::keepOneLine(qobject_cast<QLineEdit*>(editor));
        return editor;
    }
};
}  // namespace

// The header stays hidden until rebuild finds fixed rows; editing stays off until SetEditable.
CMyGridCtrl::CMyGridCtrl(QWidget* parent) : QTableView(parent), model_(new CMyGridModel(this)) {
    setModel(model_);
    setItemDelegate(new OneLineCellDelegate(this));
    verticalHeader()->hide();
    horizontalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setSortingEnabled(false);
    setEditTriggers(NoEditTriggers);
    applySelectionMode();
    // A header click is reported as a click on grid row 0; with header sorting on, a second click
    // on the sorted column reverses the order and any other column sorts ascending.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int col) {
        emit clicked(0, col);
        if (headerSort_) SortItems(col, col == sortColumn_ ? !sortAscending_ : true);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        // View clicks are reported in grid rows.
        emit clicked(i.row() + viewRowOffset(), i.column());
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                if (!cur.isValid()) return;
                const CCellID id{cur.row() + viewRowOffset(), cur.column()};
                // selChanged fires only when the focus reaches a cell other than lastFocus_;
                // SetFocusCell sets lastFocus_ first, so moves made by the program stay silent.
                if (id == lastFocus_) return;
                lastFocus_ = id;
                emit selChanged(id.row, id.col);
            });
}

CMyGridCtrl::~CMyGridCtrl() = default;

// rebuilds_ counts the resets so that mousePressEvent can tell a handler rebuilt the grid during a
// press. The focus is read before the reset, which drops the current index, and set again only
// when the cell still exists.
void CMyGridCtrl::rebuild() {
    ++rebuilds_;
    const CCellID focus = GetFocusCell();
    model_->resetAll();
    horizontalHeader()->setVisible(fixedRows_ > 0);
    if (focus.IsValid() && IsValid(focus.row, focus.col)) SetFocusCell(focus.row, focus.col);
}

void CMyGridCtrl::SetRowCount(int rows) {
    // A negative count means no rows; new rows get cols_ empty cells and fixedRows_ is cut to the
    // new count.
    rows = std::max(rows, 0);
    cells_.resize(std::size_t(rows));
    for (auto& r : cells_) r.resize(std::size_t(cols_));
    fixedRows_ = std::min(fixedRows_, rows);
    rebuild();
}

void CMyGridCtrl::SetColumnCount(int cols) {
    // Every row is cut or padded to the new width; fixedCols_ never exceeds it.
    cols_ = std::max(cols, 0);
    for (auto& r : cells_) r.resize(std::size_t(cols_));
    fixedCols_ = std::min(fixedCols_, cols_);
    rebuild();
}

void CMyGridCtrl::SetFixedRowCount(int rows) {
    // Grows the grid when there are more fixed rows than rows; a negative count becomes 0.
    if (rows > GetRowCount()) SetRowCount(rows);
    fixedRows_ = std::max(rows, 0);
    rebuild();
}

void CMyGridCtrl::SetFixedColumnCount(int cols) {
    // Grows the columns when there are more fixed columns than columns; a negative count becomes
    // 0.
    if (cols > cols_) SetColumnCount(cols);
    fixedCols_ = std::max(cols, 0);
    rebuild();
}

int CMyGridCtrl::GetRowCount() const { return int(cells_.size()); }
int CMyGridCtrl::GetColumnCount() const { return cols_; }

int CMyGridCtrl::InsertRow(const QString& heading, int before) {
    // Fails with -1 when there are no columns, since the heading goes into column 0. A position
    // out of range appends: with 5 rows, before = 7 or -1 gives row 5.
    if (cols_ < 1) return -1;
    const int row = (before < 0 || before > GetRowCount()) ? GetRowCount() : before;
    std::vector<GridCell> r(static_cast<std::size_t>(cols_));
    r[0].text = heading;
    cells_.insert(cells_.begin() + row, std::move(r));
    rebuild();
    return row;
}

void CMyGridCtrl::AppendRows(const QList<QStringList>& rows) {
    // Texts past cols_ are dropped and missing ones leave empty cells; the model is reset once for
    // all the rows.
    if (cols_ < 1 || rows.isEmpty()) return;
    cells_.reserve(cells_.size() + std::size_t(rows.size()));
    for (const QStringList& texts : rows) {
        std::vector<GridCell> r(static_cast<std::size_t>(cols_));
        for (int c = 0; c < cols_ && c < texts.size(); ++c) r[std::size_t(c)].text = texts[c];
        cells_.push_back(std::move(r));
    }
    rebuild();
}

bool CMyGridCtrl::DeleteRow(int row) {
    if (row < 0 || row >= GetRowCount()) return false;
    cells_.erase(cells_.begin() + row);
    // Removing a fixed row leaves one fixed row fewer, so the rows below keep their kind.
    if (row < fixedRows_) --fixedRows_;
    rebuild();
    return true;
}

void CMyGridCtrl::DeleteNonFixedRows() {
    // Keeps only the first fixedRows_ rows.
    cells_.resize(std::size_t(fixedRows_));
    rebuild();
}

void CMyGridCtrl::DeleteAllItems() {
    cells_.clear();
    // Columns and fixed counts go too; clearing lastFocus_ makes the next focus change emit
    // selChanged.
    cols_ = fixedRows_ = fixedCols_ = 0;
    lastFocus_ = {};
    rebuild();
}

bool CMyGridCtrl::IsValid(int row, int col) const {
    return row >= 0 && row < GetRowCount() && col >= 0 && col < cols_;
}

const GridCell* CMyGridCtrl::GetCell(int row, int col) const {
    return IsValid(row, col) ? &cells_[std::size_t(row)][std::size_t(col)] : nullptr;
}

// For an invalid cell returns false and changes nothing; otherwise applies stmt to the cell c and
// redraws just that cell.
#define VYX_GRID_SET(row, col, stmt)            \
    if (!IsValid(row, col)) return false;         \
    GridCell& c = cells_[std::size_t(row)][std::size_t(col)]; \
    stmt;                                         \
    model_->cellChanged(row, col);                \
    return true

bool CMyGridCtrl::SetItemText(int row, int col, const QString& text) { VYX_GRID_SET(row, col, c.text = text); }
bool CMyGridCtrl::SetCellCheckBox(int row, int col, bool on) { VYX_GRID_SET(row, col, c.checkBox = on); }
bool CMyGridCtrl::SetCheck(int row, int col, bool on) { VYX_GRID_SET(row, col, c.checked = on); }
bool CMyGridCtrl::SetItemReadOnly(int row, int col, bool on) { VYX_GRID_SET(row, col, c.readOnly = on); }
bool CMyGridCtrl::SetItemData(int row, int col, std::intptr_t d) { VYX_GRID_SET(row, col, c.data = d); }
bool CMyGridCtrl::SetItemBkColour(int row, int col, const QColor& v) { VYX_GRID_SET(row, col, c.back = v); }
bool CMyGridCtrl::SetItemFgColour(int row, int col, const QColor& v) { VYX_GRID_SET(row, col, c.fore = v); }
#undef VYX_GRID_SET

QString CMyGridCtrl::GetItemText(int row, int col) const {
    const GridCell* c = GetCell(row, col);
    return c ? c->text : QString();
}

bool CMyGridCtrl::GetCheck(int row, int col) const {
    const GridCell* c = GetCell(row, col);
    return c && c->checked;
}

std::intptr_t CMyGridCtrl::GetItemData(int row, int col) const {
    const GridCell* c = GetCell(row, col);
    return c ? c->data : 0;
}

void CMyGridCtrl::SetDefaultCellBackColor(const QColor& c) {
    // data() reads the default on each paint, so a repaint is all that is needed.
    defaultBack_ = c;
    viewport()->update();
}

void CMyGridCtrl::AutoSize() {
    resizeColumnsToContents();
    resizeRowsToContents();
}

void CMyGridCtrl::SetColumnWidth(int col, int width) { setColumnWidth(col, width); }
int CMyGridCtrl::GetColumnWidth(int col) const { return columnWidth(col); }
void CMyGridCtrl::Refresh() {
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

QModelIndex CMyGridCtrl::indexOf(int row, int col) const {
    // A row above the offset gives a negative model row, which index() answers with an invalid
    // index.
    return model_->index(row - viewRowOffset(), col);
}

void CMyGridCtrl::SetFocusCell(int row, int col) {
    // Rows above the offset have no model index and cannot take the focus; a fixed column is moved
    // to the first non-fixed one when that cell exists.
    if (!IsValid(row, col) || row < viewRowOffset()) return;
    if (col < fixedCols_ && IsValid(row, fixedCols_)) col = fixedCols_;
    lastFocus_ = {row, col};  // set by the program: no selChanged
    // NoUpdate moves the current cell and leaves the selection as it was.
    selectionModel()->setCurrentIndex(indexOf(row, col), QItemSelectionModel::NoUpdate);
}

QModelIndex CMyGridCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    // Left, Home and the like stop at the first column after the fixed ones.
    if (next.isValid() && next.column() < fixedCols_ && fixedCols_ < cols_) next = next.siblingAtColumn(fixedCols_);
    return next;
}

void CMyGridCtrl::mousePressEvent(QMouseEvent* event) {
    // The rebuild count before the press shows whether a handler of the press rebuilt the grid.
    const int before = rebuilds_;
    rowsMovedInPress_ = false;
    QTableView::mousePressEvent(event);
    if (rebuilds_ == before) return;
    // The press made the focus cell move and a handler laid the rows out anew (a store that sorts
    // the grid): the row under the pointer now holds something else. What the user clicked is
    // where the handler put the focus cell; the selection goes there.
    rowsMovedInPress_ = true;
    const CCellID focus = GetFocusCell();
    if (!focus.IsValid()) return;
    if (listMode_)
        SelectRow(focus.row);
    else
        SetSelectedRange(focus.row, focus.col, focus.row, focus.col);
}

void CMyGridCtrl::mouseMoveEvent(QMouseEvent* event) {
    // A hand that shakes while the button is down would otherwise select the rows under it.
    if (rowsMovedInPress_ && event->buttons() != Qt::NoButton) return;
    QTableView::mouseMoveEvent(event);
}

void CMyGridCtrl::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    // The press is over, so mouse moves select again.
    rowsMovedInPress_ = false;
}

CCellID CMyGridCtrl::GetFocusCell() const {
    const QModelIndex i = currentIndex();
    // An invalid CCellID when no cell has the focus.
    if (!i.isValid()) return {};
    return {i.row() + viewRowOffset(), i.column()};
}

void CMyGridCtrl::applySelectionMode() {
    // List mode selects whole rows; single selection allows only one row or cell at a time.
    setSelectionBehavior(listMode_ ? SelectRows : SelectItems);
    setSelectionMode(singleRow_ ? SingleSelection : ExtendedSelection);
}

void CMyGridCtrl::SetListMode(bool on) {
    listMode_ = on;
    applySelectionMode();
}

void CMyGridCtrl::SetSingleRowSelection(bool on) {
    singleRow_ = on;
    applySelectionMode();
}

void CMyGridCtrl::SetSelectedRange(int minRow, int minCol, int maxRow, int maxCol) {
    selectionModel()->clearSelection();
    // The range is clamped to the rows in the model and the existing columns: with an offset of 1,
    // rows 0 to 3 become 1 to 3. A range left empty by clamping leaves nothing selected.
    minRow = std::max(minRow, viewRowOffset());
    maxRow = std::min(maxRow, GetRowCount() - 1);
    minCol = std::max(minCol, 0);
    maxCol = std::min(maxCol, cols_ - 1);
    if (minRow > maxRow || minCol > maxCol) return;
    selectionModel()->select(QItemSelection(indexOf(minRow, minCol), indexOf(maxRow, maxCol)),
                             QItemSelectionModel::Select);
}

// The whole row, all columns.
void CMyGridCtrl::SelectRow(int row) { SetSelectedRange(row, 0, row, cols_ - 1); }

bool CMyGridCtrl::IsCellSelected(int row, int col) const {
    return IsValid(row, col) && row >= viewRowOffset() && selectionModel()->isSelected(indexOf(row, col));
}

QList<int> CMyGridCtrl::GetSelectedRows() const {
    QList<int> rows;
    // selectedIndexes has one entry per cell; each row is kept once, then sorted ascending in grid
    // rows.
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) {
        const int r = i.row() + viewRowOffset();
        if (!rows.contains(r)) rows.append(r);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CMyGridCtrl::EnsureVisible(int row, int col) {
    if (IsValid(row, col) && row >= viewRowOffset()) scrollTo(indexOf(row, col));
}

void CMyGridCtrl::SetEditable(bool on) {
    editable_ = on;
    // AnyKeyPressed lets typing on a cell open its editor.
    setEditTriggers(on ? (DoubleClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
}

bool CMyGridCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // beginLabelEdit is emitted only when an editor would really open: a valid, editable cell, an
    // enabled trigger and no editor already open.
    const bool opens = index.isValid() && (trigger & editTriggers()) &&
                       (model_->flags(index) & Qt::ItemIsEditable) && state() != EditingState;
    if (opens) {
        bool cancel = false;
        bool keyTaken = false;
        emit beginLabelEdit(index.row() + viewRowOffset(), index.column(), &cancel, &keyTaken);
        // A handler that sets cancel keeps the editor closed.
        if (cancel) return false;
        // The key went to the handler's own picker: the editor opens with the cell's text.
        if (keyTaken) return QTableView::edit(index, trigger, nullptr);
    }
    return QTableView::edit(index, trigger, event);
}

bool CMyGridCtrl::SortItems(int col, bool ascending, std::intptr_t param) {
    // Sorts with the stored comparison function.
    return SortItems(compare_, col, ascending, param);
}

bool CMyGridCtrl::SortItems(GridCompareFn fn, int col, bool ascending, std::intptr_t param) {
    // Fails for a column out of range or a missing function.
    if (col < 0 || col >= cols_ || !fn) return false;
    // Fixed rows stay on top; only the rows below them are sorted.
    const auto first = cells_.begin() + std::min<std::ptrdiff_t>(fixedRows_, GetRowCount());
    // stable_sort keeps rows that compare equal in their order; the comparison's sign is read as
    // less for ascending and greater for descending.
    std::stable_sort(first, cells_.end(), [&](const std::vector<GridCell>& a, const std::vector<GridCell>& b) {
        const int r = fn(&a[std::size_t(col)], &b[std::size_t(col)], param);
        return ascending ? r < 0 : r > 0;
    });
    // The sort column and direction are kept so that the next header click can reverse them.
    sortColumn_ = col;
    sortAscending_ = ascending;
    rebuild();
    return true;
}

namespace {
// Sign of a difference as -1, 0 or 1.
int sign3(long double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// The integer atol would read: leading blanks, a sign, digits.
long long leadingInteger(const QString& t) {
    // "  -12kg" gives -12 and "abc" gives 0; a value that would overflow stays at LLONG_MAX.
    int i = 0;
    while (i < t.size() && t.at(i).isSpace()) ++i;
    bool neg = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) neg = t.at(i++) == QLatin1Char('-');
    long long v = 0;
    for (; i < t.size() && t.at(i).unicode() >= '0' && t.at(i).unicode() <= '9'; ++i)
        v = v > (LLONG_MAX - 9) / 10 ? LLONG_MAX : v * 10 + (t.at(i).unicode() - '0');
    return neg ? -v : v;
}
}  // namespace

int CMyGridCtrl::pfnCellTextCompare(const GridCell* a, const GridCell* b, std::intptr_t) {
    if (!a || !b) return 0;
    // Case-sensitive, by UTF-16 code units; the sign keeps the result to -1, 0 or 1.
    return sign3(QString::compare(a->text, b->text, Qt::CaseSensitive));
}

int CMyGridCtrl::pfnCellNumericCompare(const GridCell* a, const GridCell* b, std::intptr_t) {
    if (!a || !b) return 0;
    // Compares the leading integers: "10 kg" sorts after "9 kg" and text without a number counts
    // as 0.
    const long long x = leadingInteger(a->text), y = leadingInteger(b->text);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int CMyGridCtrl::CompareNumeric(const GridCell* a, const GridCell* b, std::intptr_t) {
    if (!a || !b) return 0;
    // Joins every digit anywhere in the text and ignores signs and separators: "1-2b3" reads as
    // 123 and "-5" as 5.
    auto value = [](const QString& t) {
        long long v = 0;
        for (const QChar c : t)
            if (c.unicode() >= '0' && c.unicode() <= '9')
                v = v > (LLONG_MAX - 9) / 10 ? LLONG_MAX : v * 10 + (c.unicode() - '0');
        return v;
    };
    const long long x = value(a->text), y = value(b->text);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int CMyGridCtrl::CompareDecimal(const GridCell* a, const GridCell* b, std::intptr_t) {
    if (!a || !b) return 0;
    // Keeps digits, reads a comma as a point and stops at the second point: "1,234.5" becomes
    // "1.234.5", then 1.234; text with no digit counts as 0.
    auto value = [](const QString& t) {
        QString s;
        for (const QChar c : t) {
            if (c.unicode() >= '0' && c.unicode() <= '9') s.append(c);
            else if (c == QLatin1Char(',')) s.append(QLatin1Char('.'));
        }
        // What atof reads: digits and the first point.
        const int second = s.indexOf(QLatin1Char('.'), s.indexOf(QLatin1Char('.')) + 1);
        if (s.indexOf(QLatin1Char('.')) >= 0 && second > 0) s.truncate(second);
        return s.isEmpty() || s == QLatin1String(".") ? 0.0 : s.toDouble();
    };
    return sign3(value(a->text) - value(b->text));
}

void CMyGridCtrl::SetPageTextId(int stringId) {
    const QString t = vyx::loadString(stringId);
    // An empty string leaves the page text as it was.
    if (!t.isEmpty()) pageText_ = t;
}

bool CMyGridCtrl::Print(QWidget* dialogParent, const QString& document) {
    QPrinter printer;
    // Nothing is printed when runPrintDialog returns false; without a parent the grid owns the
    // dialog.
    if (!vyx::runPrintDialog(printer, dialogParent ? dialogParent : this, document)) return false;
    PrintTo(printer);
    return true;
}

namespace {
// "%d" inserts of a page text, filled one after the other; no other conversion is interpreted.
QString fillNumbers(QString format, std::initializer_list<int> values) {
    // "Page %d of %d" with {2, 5} gives "Page 2 of 5"; inserts past the values stay as "%d" and
    // values past the inserts are ignored.
    for (int v : values) {
        const int at = format.indexOf(QLatin1String("%d"));
        if (at < 0) break;
        format.replace(at, 2, QString::number(v));
    }
    return format;
}
}  // namespace

int CMyGridCtrl::PrintTo(QPrinter& printer) {
    QPainter p;
    // Returns the number of pages printed, or 0 when the printer cannot be painted on.
    if (!p.begin(&printer)) return 0;
    QFont f = font();
    // The print font is at least 8 points, whatever the screen font is.
    f.setPointSizeF(std::max<qreal>(f.pointSizeF(), 8.0));
    QFont bold = f;
    bold.setBold(true);
    p.setFont(f);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QFontMetricsF fm(f, &printer);
    const QFontMetricsF fmBold(bold, &printer);
    // Each line is 1.3 times the taller of the plain and bold lines, so bold header rows fit.
    const qreal lineH = std::max(fm.height(), fmBold.height()) * 1.3;
    const qreal pad = fm.horizontalAdvance(QLatin1Char('x'));
    // The fixed rows are the header, printed bold on every page.
    const int headerRows = std::min(fixedRows_, GetRowCount());

    auto cellText = [](const GridCell& cell) {
        // A checkbox cell prints a mark before its text.
        return cell.checkBox ? (cell.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + cell.text : cell.text;
    };
    // Column widths from their longest text as printed (the header rows in bold).
    std::vector<qreal> widths(std::size_t(cols_), pad * 2);
    for (std::size_t r = 0; r < cells_.size(); ++r) {
        const QFontMetricsF& m = int(r) < headerRows ? fmBold : fm;
        for (int c = 0; c < cols_; ++c)
            widths[std::size_t(c)] =
                std::max(widths[std::size_t(c)], m.horizontalAdvance(cellText(cells_[r][std::size_t(c)])) + pad * 2);
    }
    qreal total = 0;
    for (qreal w : widths) total += w;
    // Every column is printed whole: a grid wider than the page is printed smaller, all of it
    // alike, so that it fits the page's width.
    const qreal scale = total > page.width() && total > 0 ? page.width() / total : 1.0;
    p.scale(scale, scale);
    const QRectF area(0, 0, page.width() / scale, page.height() / scale);

    // The title takes 1.5 lines at the top and the page number 1.5 lines at the bottom.
    const qreal top = printTitle_.isEmpty() ? 0 : lineH * 1.5;
    const qreal bottom = area.height() - lineH * 1.5;
    // Body rows per page, at least 1: 1000 units high with lines of 20 and a title give (970 - 30)
    // / 20 = 47 lines; with 2 header rows 45 remain, so 100 body rows take 3 pages. A grid with no
    // body rows still prints one page.
    const int perPage = std::max(1, int((bottom - top) / lineH) - headerRows);
    const int bodyRows = GetRowCount() - headerRows;
    const int pages = std::max(1, (bodyRows + perPage - 1) / perPage);

    auto drawRow = [&](const std::vector<GridCell>& row, qreal y, bool isHeader) {
        p.setFont(isHeader ? bold : f);
        qreal x = 0;
        for (int c = 0; c < cols_; ++c) {
            // TextDontClip lets a text run past its column instead of being cut.
            p.drawText(QRectF(x + pad, y, widths[std::size_t(c)] - pad, lineH),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, cellText(row[std::size_t(c)]));
            x += widths[std::size_t(c)];
        }
        p.drawLine(QPointF(0, y + lineH), QPointF(x, y + lineH));
        p.setFont(f);
    };

    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0) printer.newPage();
        if (!printTitle_.isEmpty())
            p.drawText(QRectF(0, 0, area.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter, printTitle_);
        qreal y = top;
        // The header rows repeat at the top of every page.
        for (int r = 0; r < headerRows; ++r, y += lineH) drawRow(cells_[std::size_t(r)], y, true);
        for (int i = 0; i < perPage; ++i, y += lineH) {
            const int r = headerRows + pg * perPage + i;
            if (r >= GetRowCount()) break;
            drawRow(cells_[std::size_t(r)], y, false);
        }
        // The page number and count are filled into the page text, centred at the bottom.
        p.drawText(QRectF(0, bottom, area.width(), lineH * 1.5), Qt::AlignHCenter | Qt::AlignVCenter,
                   fillNumbers(pageText_, {pg + 1, pages}));
    }
    p.end();
    return pages;
}
