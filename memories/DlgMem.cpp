/*
 * Edits one memory bank in a grid with one row per memory and one column per field, next to edit
 * fields for the current row, and hosts the small dialogs it opens. Data flows from the bank file
 * into the grid (LoadBankFile), from the current row into the fields (LoadRowIntoFields), and back
 * from the fields through StoreMemory into the grid, the radio (sendMemoryBlock) and the bank file
 * (SaveBank). currentRow, currentColumn and currentMemory follow the cursor across sorts.
 * busyStoring, settingCursor_ and keepFields_ stop grid and window events from reloading the
 * fields in the middle of an operation. Commands that change the whole bank edit the grid and save
 * the file before any synchronisation with the radio.
 */
#include "memories/DlgMem.h"

#include "memories/ImportExport.h"
#include "memories/MemoryCsv.h"
#include "memories/MemoryPickers.h"
#include "memories/MemoryTexts.h"
#include "memories/MemoryTransfer.h"
#include "memories/SyncDialog.h"

#include "app/Conversions.h"
#include "controls/ButtonST.h"
#include "controls/ColorEdit.h"
#include "controls/ColourScheme.h"
#include "controls/ControlNotify.h"
#include "controls/DialogBuilder.h"
#include "controls/MyGridCtrl.h"
#include "controls/NumEdit.h"
#include "controls/ProgressDlg.h"
#include "controls/SmallDialogs.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "shared/Ini.h"
#include "shared/DataFiles.h"
#include "shared/Language.h"
#include "shared/PumpWait.h"
#include "shared/Registry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSizeGrip>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>

using namespace vyx;

namespace {

// The limits quoted in the cut-short messages of LoadBankFile: the most bytes and memories a bank
// file is read to, and the longest line, all taken from the program's limits.
QString bankLimitText() {
    return QStringLiteral("%1 bytes: %2 memories, lines of at most %3 characters")
        .arg(limits::kBankFileBytes)
        .arg(limits::kBankMemories)
        .arg(limits::kLineBytes);
}

// Control ids of the editor's templates; DlgItem, GetDlgItem and onCommand find controls by these
// values. OnFieldClicked treats IdRxTone..IdTxTsql as one range (1080..1083), so those four must
// stay consecutive, and the Dtcs ids must stay outside it.
enum Control {
    IdGrid = 1166, IdNumber = 1287, IdDescription = 1075, IdSelected = 1210,
    IdDupPlus = 1049, IdDupMinus = 1051, IdSplit = 1040, IdMemoryMode = 1291,
    IdRxFreq = 1031, IdTxFreq = 1032, IdRxMode = 1154, IdTxMode = 1155, IdRxFilter = 1156, IdTxFilter = 1157,
    IdRxTone = 1080, IdTxTone = 1081, IdRxTsql = 1082, IdTxTsql = 1083, IdRxDtcs = 1084, IdTxDtcs = 1085,
    IdRxToneOn = 1037, IdRxTsqlOn = 1538, IdRxDtcsOn = 1540, IdTxToneOn = 1038, IdTxTsqlOn = 1539, IdTxDtcsOn = 1541,
    IdFormatter = 1033, IdGrip = 1167,
    IdDelete = 1074, IdSave = 1042, IdTransfer = 1043, IdSaveActive = 1044, IdSync = 1045, IdPrint = 1139,
    IdCopy = 1140, IdCut = 1141, IdPaste = 1142, IdDeleteBlock = 1077, IdRemap = 1078, IdSaveToFile = 1079,
    IdLoadFromFile = 1092, IdExport = 1143, IdImport = 1144,
};

// The check buttons that OnInitDialog draws as lamp buttons.
const int kToggleIds[] = {IdDupPlus, IdDupMinus, IdSplit, IdMemoryMode, IdRxToneOn, IdRxTsqlOn,
                          IdRxDtcsOn, IdTxToneOn, IdTxTsqlOn, IdTxDtcsOn};
// Each side's tone-function buttons in the order Tone, TSql, Dtcs. fieldsFromControls and
// setFieldsToControls index them 0..2 in this order, and CopyToneButtons and OnDupToggle copy
// index i of one array to index i of the other, so both arrays must keep the same order.
const int kRxToneIds[] = {IdRxToneOn, IdRxTsqlOn, IdRxDtcsOn};
const int kTxToneIds[] = {IdTxToneOn, IdTxTsqlOn, IdTxDtcsOn};

// Picks the grid comparer used by SortGrid for a column: the number and filter columns, the
// frequency columns and the tone columns each get one of the grid's numeric comparers. Every other
// column, the description and Dtcs columns included, falls to pfnCellTextCompare.
GridCompareFn compareFor(int column) {
    switch (column) {
    case ColNumber:
    case ColRxFilter:
    case ColTxFilter:
        return &CMyGridCtrl::pfnCellNumericCompare;
    case ColRxFreq:
    case ColTxFreq:
        return &CMyGridCtrl::CompareNumeric;
    case ColRxTone:
    case ColRxTsql:
    case ColTxTone:
    case ColTxTsql:
        return &CMyGridCtrl::CompareDecimal;
    default:
        return &CMyGridCtrl::pfnCellTextCompare;
    }
}


// Shows the wait cursor for the lifetime of the object. Qt stacks override cursors, so nested
// scopes (SortGrid's inside LoadBankFile's or StoreMemory's) each restore only their own.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The folder of a path with its trailing separator, as PathFileSalva keeps it.
QString folderOf(const QString& path) { return QFileInfo(path).absolutePath() + '/'; }

}  // namespace

// CDlgMem and CDelBlockMem call this from their constructors, before their templates create any
// controls.
void vyx::registerMemoryControls() { registerProgramControls(); }

// ---- construction ----------------------------------------------------------------------------

CDlgMem::CDlgMem(MemoryHost* host, QWidget* parent) : CDlgMem(host, 230, parent) {}

// The template id selects the dialog layout: the plain constructor passes 230, and CDlgMem7100
// passes its own id.
CDlgMem::CDlgMem(MemoryHost* host, int templateId, QWidget* parent)
    : CMyFontDialog(templateId, parent), host_(host) {
    registerMemoryControls();
}

CDlgMem::~CDlgMem() = default;

// Builds the window from the template chosen at construction. Every control lookup below needs
// this to have run first.
bool CDlgMem::CreateEditor(QWidget* parent) { return Create(templateId(), parent); }

// The bank's number from bankLetter. DeleteMemory treats 0 as no bank and does nothing.
int CDlgMem::bankNumber() const { return BankLetterToNumber(bankLetter); }

// Sets up the controls once, then wires every command. Nothing here reads the bank: LoadBankFile
// fills the grid later.
bool CDlgMem::OnInitDialog() {
    // Stores the starting size so that the first resizeEvent measures its deltas from it.
    previousClient_ = size();
    // Check buttons with the program's lamp above the text, lit while on; Memory Mode's lamp is
    // right of its text.
    for (int id : kToggleIds)
        if (auto* b = DlgItem<CButtonST>(id)) {
            b->SetCheckBox(true);
            SetButtonBitmaps(b, 220, 219);
            b->SetHandCursor(true);
            b->SetAlign(id == IdMemoryMode ? CButtonST::ST_ALIGN_HORIZ_RIGHT : CButtonST::ST_ALIGN_VERT);
        }
    // Keeps the description field within kDescriptionLength characters, the same cut
    // acceptCellText applies to the grid's description column.
    if (auto* d = DlgItem<QLineEdit>(IdDescription)) d->setMaxLength(kDescriptionLength);
    for (int id : {IdRxFreq, IdTxFreq, IdFormatter})
        if (auto* e = DlgItem<CNumEdit>(id)) e->SetFormat(0, 0, 0, 1, 9, 0, 0, 0);
    for (int id : {IdRxTone, IdTxTone, IdRxTsql, IdTxTsql})
        if (auto* e = DlgItem<CNumEdit>(id)) e->SetFormat(1, ',', 0, 1, 9, 0, 0, 0);

    grid_ = DlgItem<CMyGridCtrl>(IdGrid);
    if (grid_) {
        // The grid stays non-editable while it is being filled, and is made editable at the end of
        // this block.
        grid_->SetEditable(false);
        grid_->SetDefaultCellBackColor(QColor(255, 255, 224));
        grid_->SetListMode(true);
        grid_->SetSingleRowSelection(true);
        grid_->SetHeaderSort(false);
        grid_->SetCompareFunction(&CMyGridCtrl::pfnCellNumericCompare);
        grid_->SetColumnCount(MemoryColumnCount);
        // One fixed header row plus one row per memory. Rows 1..kMemoriesPerBank are memories, row
        // 0 holds the headers, and the fixed column 0 holds the memory number.
        grid_->SetRowCount(kMemoriesPerBank + 1);
        grid_->SetFixedRowCount(1);
        grid_->SetFixedColumnCount(1);
        // One header per column, in column order. The loop below reads headers[c] for every c
        // below MemoryColumnCount, so this array must have exactly that many entries.
        static const char* const headers[] = {"Nr", "Description", "Rx Freq.", "Rx Mode", "Rx Filter", "Rx Tone",
                                              "Rx TSql", "Rx Dtcs", "Rx Ac.T.", "^Tx", "Tx Freq.", "Tx Mode",
                                              "Tx Filter", "Tx Tone", "Tx TSql", "Tx Dtcs", "Tx Ac.T.", "Sel."};
        for (int c = 0; c < MemoryColumnCount; ++c) grid_->SetItemText(0, c, memoryText(500 + c, headers[c]));
        for (int r = 1; r <= kMemoriesPerBank; ++r) {
            // Numbers are written only here and by OnRemap. After a sort, row r no longer holds
            // memory r, which is why memories are always located with FindRow.
            grid_->SetItemText(r, ColNumber, memoryNumberText(r));
            grid_->SetCellCheckBox(r, ColSelected, true);
        }
        // AutoSize runs before the grid becomes editable and before any event handler is
        // connected, so sizing raises no edit or selection handling.
        grid_->AutoSize();
        grid_->SetEditable(true);
        // Every text typed into a cell passes through acceptCellText, which may rewrite it or
        // refuse it before the grid takes it.
        grid_->SetTextCheck([this](int row, int col, QString& text) { return acceptCellText(row, col, text); });
        // The filter catches the Delete key on the grid (see eventFilter).
        grid_->installEventFilter(this);
        connect(grid_, &CMyGridCtrl::clicked, this, &CDlgMem::OnGridClick);
        connect(grid_, &CMyGridCtrl::selChanged, this, &CDlgMem::OnGridSelChanged);
        connect(grid_, &CMyGridCtrl::beginLabelEdit, this, &CDlgMem::OnGridBeginEdit);
        connect(grid_, &CMyGridCtrl::endLabelEdit, this, &CDlgMem::OnGridEndEdit);
    }
    if (auto* list = DlgItem<QComboBox>(IdNumber)) {
        list->clear();
        // List index i stands for memory i+1. fieldsFromControls, StoreMemory, OnTransferToVfo and
        // ActivateOnRadio all depend on this mapping.
        for (int n = 1; n <= kMemoriesPerBank; ++n) list->addItem(memoryNumberText(n));
        connect(list, &QComboBox::activated, this, &CDlgMem::OnSelectMemoryNumber);
    }
    // The size grip sits in the bottom-right corner. resizeEvent moves it with that corner, and
    // changeEvent hides it while the window is maximized.
    grip_ = new QSizeGrip(this);
    grip_->setObjectName(QString::number(IdGrip));
    grip_->resize(grip_->sizeHint());
    grip_->move(width() - grip_->width(), height() - grip_->height());

    onCommand(IdDelete, [this] { OnDelete(); });
    onCommand(IdSave, [this] { OnSave(); });
    onCommand(IdTransfer, [this] { OnTransferToVfo(); });
    onCommand(IdSaveActive, [this] { OnSaveAndActive(); });
    onCommand(IdSync, [this] { OnSynchronize(); });
    onCommand(IdPrint, [this] { PrintBank(); });
    onCommand(IdCopy, [this] { OnCopy(); });
    onCommand(IdCut, [this] { OnCut(); });
    onCommand(IdPaste, [this] { OnPaste(); });
    onCommand(IdDeleteBlock, [this] { OnDeleteBlock(); });
    onCommand(IdRemap, [this] { OnRemap(); });
    onCommand(IdSaveToFile, [this] { OnSaveToFile(); });
    onCommand(IdLoadFromFile, [this] { OnLoadFromFile(); });
    onCommand(IdExport, [this] { OnExport(); });
    onCommand(IdImport, [this] { OnImport(); });
    onCommand(IdMemoryMode, [this] { OnMemoryMode(); });
    for (int id : {IdDupPlus, IdDupMinus, IdSplit}) onCommand(id, [this, id] { OnDupToggle(id); });
    for (int id : kRxToneIds) onCommand(id, [this, id] { OnToneToggle(id); });
    for (int id : kTxToneIds) onCommand(id, [this, id] { OnToneToggle(id); });
    // Mouse releases on the fields are passed to OnFieldClicked, which opens the tone and Dtcs
    // pickers.
    new ControlNotifications(this, [this](int id, int code) {
        if (code == WM_LBUTTONUP) OnFieldClicked(id);
    });

    // The template's title is kept so that SetBankCaption can build the title from it each time,
    // and the progress windows' captions start with it.
    baseCaption = windowTitle();
    return true;
}

// ---- grid rows -------------------------------------------------------------------------------

MemoryEntry CDlgMem::rowEntry(int row) const {
    // Reads a grid row as a MemoryEntry. The Selected column comes from the check box as "1" or
    // "0", the same text formatBankFile writes. A row outside 1..kMemoriesPerBank gives a default
    // entry.
    MemoryEntry e;
    if (!grid_ || row < 1 || row > kMemoriesPerBank) return e;
    for (int c = 0; c < ColSelected; ++c) e[c] = grid_->GetItemText(row, c);
    e[ColSelected] = grid_->GetCheck(row, ColSelected) ? QStringLiteral("1") : QStringLiteral("0");
    return e;
}

// The number column is left as it is: a row keeps its number and only its contents change. This is
// why callers find the row by number first.
void CDlgMem::setRowEntry(int row, const MemoryEntry& e) {
    if (!grid_ || row < 1 || row > kMemoriesPerBank) return;
    for (int c = ColDescription; c < ColSelected; ++c) grid_->SetItemText(row, c, e[c]);
    grid_->SetCheck(row, ColSelected, checkedFromText(e[ColSelected]));
}

// Rows in the grid's current display order, which is the order the bank file is written in.
QList<MemoryEntry> CDlgMem::displayRows() const {
    QList<MemoryEntry> rows;
    for (int r = 1; r <= kMemoriesPerBank; ++r) rows.append(rowEntry(r));
    return rows;
}

// The same rows in number order, independent of any sort, so comparing with loadedRows_ ignores a
// re-sort. If two rows showed one number, the lower row in the grid would stand for it.
QList<MemoryEntry> CDlgMem::rowsByNumber() const {
    std::map<long long, MemoryEntry> byNumber;
    for (const MemoryEntry& e : displayRows()) byNumber[leadingInteger(e[ColNumber])] = e;
    QList<MemoryEntry> rows;
    for (const auto& [n, e] : byNumber) rows.append(e);
    return rows;
}

// True when no memory's contents changed since the bank's own file was loaded, even if the grid
// was sorted differently since.
bool CDlgMem::unchangedSinceLoad() const { return rowsByNumber() == loadedRows_; }

// A linear search over the number column. Returns -1 when no row shows that number or there is no
// grid, so every caller tests for r >= 1.
int CDlgMem::FindRow(int number) const {
    if (!grid_) return -1;
    for (int r = 1; r < grid_->GetRowCount(); ++r)
        if (leadingInteger(grid_->GetItemText(r, ColNumber)) == number) return r;
    return -1;
}

void CDlgMem::ClearGrid() {
    if (!grid_) return;
    // Every row is emptied but keeps the number it shows, because setRowEntry leaves the number
    // column alone.
    for (int r = 1; r <= kMemoriesPerBank; ++r) setRowEntry(r, emptyMemory(r));
}

// settingCursor_ makes OnGridSelChanged ignore the selection changes these calls raise, so a
// cursor moved by the program never stores or reloads a memory. It is a counter so nested calls
// stay covered.
void CDlgMem::setCursor(int row, int col) {
    if (!grid_ || !grid_->IsValid(row, col)) return;
    ++settingCursor_;
    grid_->SetFocusCell(row, col);
    grid_->SelectRow(row);
    grid_->EnsureVisible(row, col);
    --settingCursor_;
}

// ---- bank file -------------------------------------------------------------------------------

QString CDlgMem::ownFilePath() const {
    // MemA.Dat may have come from another system as MEMA.DAT: the file there is the bank's.
    const QFileInfo info(bankFilePath);
    // resolveFile looks up the file name in the bank file's folder, so the bank's own file is
    // found even if its name is written in another case.
    return resolveFile(info.path(), info.fileName());
}

// With an empty path, loads the bank's own file and sets up the save baselines (loadedRows_,
// savedBytes_, bankFileRefused_, unread_). With a path, reads a copy into the grid without
// touching those baselines, except unread_. Returns the read status so callers can tell a real
// load from a refused or missing file.
BankLoadStatus CDlgMem::LoadBankFile(const QString& path) {
    const bool own = path.isEmpty();
    const QString file = own ? ownFilePath() : path;
    const BankFileContent content = readBankFile(file);
    // The bank's own file is kept and asked about before a save; a copy is only read.
    if (content.cutShort) {
        // The own file is told as cut short, and a copy as read in part. Both continue with the
        // records that were read.
        if (own) tellFileCutShort(file, bankLimitText());
        else tellFileReadInPart(file, bankLimitText());
    }
    // What the bank's file did not give when it was last written.
    const QList<int> stillUnread = unreadBankMemories(host_->ini(), bankNumber());
    if (content.status != BankLoadStatus::Loaded) {
        // A named copy that is missing or refused leaves the grid as it was and changes no state.
        // Only a missing file gets a message.
        if (!own) {
            // A file the user named: the bank keeps what it holds.
            if (content.status == BankLoadStatus::Missing)
                memoryMessage(theLanguage().FormatText(memoryText(188, "The file <%s> not exist"), file), 0, "", MB_OK);
            return content.status;
        }
        // The bank's own file: a new installation starts empty; a file that is there but is no
        // bank file is kept and never written over without the user's yes, and none of its
        // memories was read.
        ClearGrid();
        savedBytes_ = QByteArray();
        // True whenever the file exists. This covers a refused file and also one that exists but
        // could not be opened, so SaveBankFile will ask before writing over either.
        bankFileRefused_ = QFileInfo::exists(file);
        unread_ = stillUnread;
        // When the file is kept, nothing of it was read, so every memory number joins the unread
        // list.
        if (bankFileRefused_)
            for (int n = 1; n <= kMemoriesPerBank; ++n)
                if (!unread_.contains(n)) unread_ << n;
        // The empty grid becomes the baseline, so SaveBankFile writes over a refused file only
        // after a real change.
        loadedRows_ = rowsByNumber();
        currentRow = 1;
        currentColumn = 0;
        LoadRowIntoFields();
        return content.status;
    }
    WaitCursor wait;
    // A file read in part is shown as far as it goes and never written over without the user's
    // yes; the memories whose records were not reached are unknown, not blank.
    QList<int> notRead;
    // Only a cut file marks absent records as unknown. In a whole file a memory without a record
    // is simply empty.
    if (content.cutShort)
        for (int n = 1; n <= kMemoriesPerBank; ++n)
            if (content.records.find(n) == content.records.end()) notRead << n;
    if (own) {
        // A cut own file is protected in the same way as a refused one.
        bankFileRefused_ = content.cutShort;
        unread_ = stillUnread;
        for (int n : notRead)
            if (!unread_.contains(n)) unread_ << n;
    } else {
        // A copy replaces the whole bank: what it did not give is what is unknown now.
        unread_ = notRead;
    }
    // The texts the grid now holds, in the bytes they were read with.
    readBytes_ = content.read;
    ClearGrid();
    // Each record goes to the row showing its number. A number with no row is passed over.
    for (const auto& [n, entry] : content.records) {
        const int r = FindRow(n);
        if (r >= 1) setRowEntry(r, entry);
    }
    CIni& ini = host_->ini();
    // The saved cursor is read before the sort and checked against the grid further down.
    int row = ini.GetInt(settingsSection(), "RigaCorrente", 1);
    int col = ini.GetInt(settingsSection(), "ColonnaCorrente", 0);
    // Set for the own file only. After a copy is loaded, unchangedSinceLoad compares with the own
    // file's rows, so the copy counts as a change unless it is identical.
    if (own) loadedRows_ = rowsByNumber();
    sortColumn = ini.GetInt(settingsSection(), "ColonnaOrdinamento", 0);
    sortAscending = ini.GetInt(settingsSection(), "ModoOrdinamento", 1) != 0;
    // The saved direction (1 or 0) is applied as it is, never toggled, because -1 is not passed.
    SortGrid(sortColumn, sortAscending ? 1 : 0);
    // A save that would write what the file holds leaves it as it is.
    if (own) savedBytes_ = formatBankFile(displayRows(), bankFileSignature(), readBytes_);
    if (grid_) grid_->AutoSize();
    // A saved cursor outside the grid, or on the header row, falls back to row 1, column 0.
    if (!grid_ || !grid_->IsValid(row, col) || row < 1) {
        row = 1;
        col = 0;
    }
    currentRow = row;
    currentColumn = col;
    currentMemory = int(leadingInteger(grid_ ? grid_->GetItemText(row, ColNumber) : QString()));
    setCursor(row, col);
    if (grid_) grid_->setFocus();
    LoadRowIntoFields();
    // ReloadBank can turn this off so that a reload does not drive the radio.
    if (mirrorOnLoad_) MirrorToMainWindow();
    return content.status;
}

void CDlgMem::ReloadBank(bool driveRadio) {
    // The flag holds only for this one load and is set back to true, so every other load mirrors
    // to the main window.
    mirrorOnLoad_ = driveRadio;
    LoadBankFile(QString());
    mirrorOnLoad_ = true;
}

// Returns true only after the user answered Yes (No is the default button) and the old file was
// moved aside. On false, SaveBankFile writes nothing.
bool CDlgMem::keepRefusedFile() {
    // The bank's own file could not be read whole. Written over, it would lose what was not read:
    // only with the user's yes, and kept beside the new one under another name.
    const QString file = ownFilePath();
    const QString question = theLanguage().FormatMessageText(
        memoryText(61120, "The file %1 was not read whole: %2 of its memories could not be read. Write the bank over "
                          "it?\n\nYes keeps the file as it is now under the name %3 and writes the bank as the editor "
                          "shows it; the memories that were not read are left as they are in the radio. No writes "
                          "nothing."),
        {QDir::toNativeSeparators(file), QString::number(unread_.size()), QDir::toNativeSeparators(asideFileName(file))});
    if (memoryMessage(question, 0, "", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) return false;
    // An empty name means the move failed. The message shows strerror(errno) as left by that
    // failed step.
    if (keepFileAside(file).isEmpty()) {
        tellSaveFailed(theLanguage().FormatMessageText(memoryText(113, "Impossible to save the memories : %1"),
                                                       {QString::fromLocal8Bit(std::strerror(errno))}));
        return false;
    }
    return true;
}

// Drops from unread_ every memory the grid now holds with an Rx frequency at or above the lower
// limit, and every number with no row, then stores the rest per bank. Example: unread {3, 7},
// where row 3 holds 145,500,000 Hz and row 7's Rx frequency is below the limit, leaves {7}.
void CDlgMem::keepUnreadList() {
    // A memory the bank holds now is known; the others stay unknown for the synchronisations.
    const long long lower = host_->freqLowerLimit();
    unread_.removeIf([&](int n) {
        const int row = FindRow(n);
        return row < 1 || frequencyFromText(rowEntry(row)[ColRxFreq]) >= lower;
    });
    setUnreadBankMemories(host_->ini(), bankNumber(), unread_);
}

// An empty path writes the bank's own file, with the refusal check, skip-if-unchanged and unread
// bookkeeping. A path writes a copy, which always writes and leaves savedBytes_ alone. Either way
// the cursor and sort are saved in the settings.
bool CDlgMem::SaveBankFile(const QString& path) {
    const bool own = path.isEmpty();
    const QString file = own ? ownFilePath() : path;
    const QList<MemoryEntry> rows = displayRows();
    // A refused or cut own file is written over only after a change and the user's Yes. If nothing
    // changed, the save reports success and the old file stays as it is.
    if (own && bankFileRefused_) {
        // Nothing changed since the load: the file stays as it is.
        if (unchangedSinceLoad()) return true;
        // If the file has disappeared since the load, there is nothing to keep aside and no
        // question is asked.
        if (QFileInfo::exists(file) && !keepRefusedFile()) return false;
        bankFileRefused_ = false;
    }
    WaitCursor wait;
    QString error;
    const QByteArray bytes = formatBankFile(rows, bankFileSignature(), readBytes_);
    // Nothing changed since the bank's own file was read or written: it is left as it is.
    if (!own || savedBytes_.isNull() || bytes != savedBytes_) {
        if (!writeFileAtomically(file, bytes, &error)) {
            tellSaveFailed(theLanguage().FormatMessageText(memoryText(113, "Impossible to save the memories : %1"), {error}));
            return false;
        }
        // The written bytes become the new baseline for the next skip.
        if (own) savedBytes_ = bytes;
    }
    // The unread list is updated after every own save, including one whose write was skipped.
    if (own) keepUnreadList();
    CIni& ini = host_->ini();
    ini.WriteInt(settingsSection(), "RigaCorrente", currentRow);
    ini.WriteInt(settingsSection(), "ColonnaCorrente", currentColumn);
    ini.WriteInt(settingsSection(), "ColonnaOrdinamento", sortColumn);
    ini.WriteInt(settingsSection(), "ModoOrdinamento", sortAscending ? 1 : 0);
    return true;
}

// ---- edit fields -----------------------------------------------------------------------------

bool CDlgMem::isChecked(int id) const {
    // A control that is missing counts as unchecked.
    auto* b = DlgItem<QAbstractButton>(id);
    return b && b->isChecked();
}

void CDlgMem::setChecked(int id, bool on) {
    if (auto* b = DlgItem<QAbstractButton>(id)) b->setChecked(on);
}

// Reads the edit fields into MemoryFields. The memory number comes from the list index plus one.
// If more than one button is lit, Dup- wins over Dup+ and Dtcs over TSql over Tone.
MemoryFields CDlgMem::fieldsFromControls() const {
    MemoryFields f;
    f.bank = bankNumber();
    auto* list = DlgItem<QComboBox>(IdNumber);
    f.number = list ? list->currentIndex() + 1 : 0;
    f.description = GetDlgItemText(IdDescription);
    f.selected = isChecked(IdSelected);
    f.split = isChecked(IdSplit);
    f.duplex = isChecked(IdDupMinus) ? Duplex::Minus : isChecked(IdDupPlus) ? Duplex::Plus : Duplex::None;
    auto side = [this](MemorySide& s, int freq, int mode, int filter, int tone, int tsql, int dtcs, const int* fn) {
        auto* fe = DlgItem<CNumEdit>(freq);
        // The frequency field's value is truncated to whole hertz.
        s.frequencyHz = fe ? (long long)fe->GetValue() : 0;
        s.mode = GetDlgItemText(mode);
        // The filter's leading integer from the list text; a text without one gives whatever
        // leadingInteger returns.
        s.filter = int(leadingInteger(GetDlgItemText(filter)));
        s.tone = GetDlgItemText(tone);
        s.tsql = GetDlgItemText(tsql);
        s.dtcs = GetDlgItemText(dtcs);
        s.toneFunction = isChecked(fn[2])   ? ToneFunction::Dtcs
                         : isChecked(fn[1]) ? ToneFunction::TSql
                         : isChecked(fn[0]) ? ToneFunction::Tone
                                            : ToneFunction::None;
    };
    side(f.rx, IdRxFreq, IdRxMode, IdRxFilter, IdRxTone, IdRxTsql, IdRxDtcs, kRxToneIds);
    side(f.tx, IdTxFreq, IdTxMode, IdTxFilter, IdTxTone, IdTxTsql, IdTxDtcs, kTxToneIds);
    return f;
}

void CDlgMem::setFieldsToControls(const MemoryFields& f) {
    // The field is cleared first, then the description is set.
    if (auto* d = DlgItem<QLineEdit>(IdDescription)) {
        d->clear();
        d->setText(f.description);
    }
    setChecked(IdSelected, f.selected);
    setChecked(IdSplit, f.split);
    // Under split, both duplex buttons are turned off whatever f.duplex holds.
    setChecked(IdDupPlus, !f.split && f.duplex == Duplex::Plus);
    setChecked(IdDupMinus, !f.split && f.duplex == Duplex::Minus);
    auto side = [this](const MemorySide& s, int freq, int mode, int filter, int tone, int tsql, int dtcs, const int* fn) {
        if (auto* fe = DlgItem<CNumEdit>(freq)) fe->SetValue(double(s.frequencyHz));
        if (auto* m = DlgItem<QComboBox>(mode)) {
            // Index 0 is set first, so a mode the list lacks shows the first entry instead of the
            // previous memory's mode.
            m->setCurrentIndex(0);
            const int i = m->findText(s.mode);
            if (i >= 0) m->setCurrentIndex(i);
        }
        // Filters 1..3 map to list indexes 0..2; any other value shows index 0. Example: filter 2
        // selects index 1.
        if (auto* fl = DlgItem<QComboBox>(filter)) fl->setCurrentIndex(s.filter >= 1 && s.filter <= 3 ? s.filter - 1 : 0);
        if (auto* t = DlgItem<CNumEdit>(tone)) t->SetValue(toneFromText(s.tone));
        if (auto* t = DlgItem<CNumEdit>(tsql)) t->SetValue(toneFromText(s.tsql));
        if (auto* d = DlgItem<QLineEdit>(dtcs)) d->setText(s.dtcs);
        setChecked(fn[0], s.toneFunction == ToneFunction::Tone);
        setChecked(fn[1], s.toneFunction == ToneFunction::TSql);
        setChecked(fn[2], s.toneFunction == ToneFunction::Dtcs);
    };
    side(f.rx, IdRxFreq, IdRxMode, IdRxFilter, IdRxTone, IdRxTsql, IdRxDtcs, kRxToneIds);
    side(f.tx, IdTxFreq, IdTxMode, IdTxFilter, IdTxTone, IdTxTsql, IdTxDtcs, kTxToneIds);
}

// Copies the current grid row into the edit fields and selects its number in the list. It does
// nothing while StoreMemory runs, so grid changes made by the store cannot overwrite the fields
// being stored.
void CDlgMem::LoadRowIntoFields() {
    if (busyStoring || !grid_ || currentRow < 1 || !grid_->IsValid(currentRow, 0)) return;
    UpdateClipboardButtons();
    const MemoryEntry e = rowEntry(currentRow);
    const int n = int(leadingInteger(e[ColNumber]));
    // A row whose number text gives no positive number leaves the list and currentMemory as they
    // were.
    if (n > 0) {
        if (auto* list = DlgItem<QComboBox>(IdNumber)) list->setCurrentIndex(n - 1);
        currentMemory = n;
    }
    setFieldsToControls(fieldsFromEntry(e, bankNumber()));
    // Under duplex the Tx tone buttons are made to follow Rx, whatever the row held.
    CopyToneButtons(true);
    busyStoring = false;
}

// ---- toggles ---------------------------------------------------------------------------------

void CDlgMem::OnDupToggle(int id) {
    // Dup+, Dup- and Split exclude one another. Turning on a duplex button also copies the Rx tone
    // buttons to Tx.
    if (isChecked(id)) {
        for (int other : {IdDupPlus, IdDupMinus, IdSplit})
            if (other != id) setChecked(other, false);
        if (id != IdSplit)
            for (int i = 0; i < 3; ++i) setChecked(kTxToneIds[i], isChecked(kRxToneIds[i]));
    }
    // Runs for a duplex button whether it was turned on or off. With both off, Tx becomes equal to
    // Rx.
    if (id != IdSplit) ComputeTxFrequency();
}

void CDlgMem::OnToneToggle(int id) {
    // Finds which side the button belongs to; the other button on the same side is turned off, so
    // each side has at most one tone function lit.
    const bool receive = std::find(std::begin(kRxToneIds), std::end(kRxToneIds), id) != std::end(kRxToneIds);
    const int* ids = receive ? kRxToneIds : kTxToneIds;
    if (isChecked(id))
        for (int i = 0; i < 3; ++i)
            if (ids[i] != id) setChecked(ids[i], false);
    CopyToneButtons(receive);
}

void CDlgMem::CopyToneButtons(bool fromReceive) {
    // Only under Dup+ or Dup-; with split or simplex the two sides keep their own tone functions.
    if (!isChecked(IdDupPlus) && !isChecked(IdDupMinus)) return;
    const int* from = fromReceive ? kRxToneIds : kTxToneIds;
    const int* to = fromReceive ? kTxToneIds : kRxToneIds;
    for (int i = 0; i < 3; ++i) setChecked(to[i], isChecked(from[i]));
}

// Sets Tx from Rx: equal without duplex, otherwise Rx minus or plus the host's offset for Rx's
// band. Example: Rx 145,600,000 Hz, Dup- and an offset of 600,000 Hz give Tx 145,000,000 Hz.
void CDlgMem::ComputeTxFrequency() {
    auto* rx = DlgItem<CNumEdit>(IdRxFreq);
    auto* tx = DlgItem<CNumEdit>(IdTxFreq);
    if (!rx || !tx) return;
    const long long f = (long long)rx->GetValue();
    const bool plus = isChecked(IdDupPlus);
    const bool minus = isChecked(IdDupMinus);
    if (!plus && !minus) {
        tx->SetValue(double(f));
        return;
    }
    const long long offset = host_->dupOffsetHz(dupOffsetBandIndex(f));
    tx->SetValue(double(minus ? f - offset : f + offset));
}

void CDlgMem::OnFieldClicked(int id) {
    // PickTone edits hz in place, and the field takes it only when PickTone returns true.
    if (id >= IdRxTone && id <= IdTxTsql) {
        auto* e = DlgItem<CNumEdit>(id);
        double hz = e ? e->GetValue() : 0;
        if (e && host_->PickTone(hz)) e->SetValue(hz);
    } else if (id == IdRxDtcs || id == IdTxDtcs) {
        auto* e = DlgItem<QLineEdit>(id);
        if (!e) return;
        // The Dtcs picker starts from the field's text, and the field takes the picked value only
        // on OK.
        CDtcsSelect picker(this);
        picker.value = e->text();
        if (picker.DoModal() == IDOK) e->setText(picker.value);
    }
}

// ---- store -----------------------------------------------------------------------------------

void CDlgMem::StoreMemory() {
    keepFields_ = false;
    storeRefused = false;
    storeUnsaved = false;
    busyStoring = true;
    auto* list = DlgItem<QComboBox>(IdNumber);
    auto* rxField = DlgItem<CNumEdit>(IdRxFreq);
    auto* txField = DlgItem<CNumEdit>(IdTxFreq);
    const int n = list ? list->currentIndex() + 1 : 0;
    int row = FindRow(n);
    const QString description = GetDlgItemText(IdDescription);
    const long long lower = host_->freqLowerLimit();
    const long long upper = host_->freqUpperLimit();
    const long long rx = rxField ? (long long)rxField->GetValue() : 0;
    const long long tx = txField ? (long long)txField->GetValue() : 0;
    const bool rxIn = rx >= lower && rx <= upper;
    const bool txIn = tx >= lower && tx <= upper;
    const bool split = isChecked(IdSplit);
    auto refuse = [&](const QString& text, int focusId) {
        memoryMessage(text, 142, "IC7000VYX - ERROR", MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(focusId)) w->setFocus();
        busyStoring = false;
        storeRefused = true;
    };
    // Narrowed to int for the %d placeholders of the messages.
    const int lo = int(lower), up = int(upper);
    // Checks run in this order: a description, then at least one frequency in range, then, under
    // split, each side on its own.
    if (description.trimmed().isEmpty()) {
        refuse(memoryText(115, "Add a description to the highlighted memory"), IdDescription);
        return;
    }
    if (!rxIn && !txIn) {
        refuse(theLanguage().FormatText(memoryText(118, "The frequency Rx and Tx are out of limits : %dHz - %dHz"), lo, up),
               IdRxFreq);
        return;
    }
    if (split && !rxIn) {
        refuse(theLanguage().FormatText(memoryText(116, "Rx Frequency out of limits : %dHz - %dHz"), lo, up), IdRxFreq);
        return;
    }
    if (split && !txIn) {
        refuse(theLanguage().FormatText(memoryText(117, "Tx Frequency out of limits : %dHz - %dHz"), lo, up), IdTxFreq);
        return;
    }
    // A number no row shows stores nothing, and storeRefused stays false.
    if (row < 1) {
        busyStoring = false;
        return;
    }
    WaitCursor wait;
    // Without split, a side out of range takes the other side's frequency. Example: Rx 0 and Tx
    // 145,500,000 Hz in range sets Rx to 145,500,000. Both sides out of range was refused above.
    if (!split && !rxIn) rxField->SetValue(double(tx));
    if (!split && !txIn) txField->SetValue(double(rx));

    // The fields are read again after the frequency correction above, so the corrected values are
    // the ones stored.
    const MemoryFields fields = fieldsFromControls();
    MemoryContent7000 built{};
    if (buildMemoryContent7000(fields, lower, upper, built) != BlockError::None) {
        // Not a memory the radio can hold (no bank letter, a mode or filter it does not know):
        // nothing goes to the radio or into the grid.
        busyStoring = false;
        storeRefused = true;
        return;
    }
    // The last block built is kept in block, and sendMemoryBlock sends that copy.
    block = built;
    // The grid row is written before the block goes to the radio.
    setRowEntry(row, entryFromFields(fields));
    sendMemoryBlock(*host_, block);

    busyStoring = false;
    currentRow = row;
    grid_->AutoSize();
    // The sort may move the stored row, so it is found again by number before the cursor is set.
    SortGrid(sortColumn, sortAscending ? 1 : 0);
    row = FindRow(n);
    if (row >= 1) {
        setCursor(row, currentColumn);
        currentRow = row;
        MirrorToMainWindow();
    }
    // The bank file follows at once, so a stored memory survives a crash.
    storeUnsaved = !SaveBank();
}

// ---- radio sequences -------------------------------------------------------------------------

bool CDlgMem::DeleteMemory(int number) {
    // Clears one memory on the radio and then in the grid. Returns true when the memory has left
    // the bank. The callback may show the hidden editor, and the editor is hidden again
    // afterwards.
    const int row = FindRow(number);
    if (row < 1) return false;
    const int bank = bankNumber();
    if (bank == 0) return false;
    bool shownForDelete = false;
    const RadioStep cleared = clearMemoryOnRadio(*host_, bank, number, [&] {
        if (!isVisible()) {
            host_->ShowMemoryBank(true, bank, number);
            shownForDelete = true;
        }
    });
    // The memory leaves the bank only once the radio holds it no more: it answered the clear, or
    // the clear went out just before the program's end cut its answer short. Off line the bank is
    // edited alone; a synchronisation brings the radio along later.
    const bool gone = cleared == RadioStep::Done || cleared == RadioStep::Offline ||
                      (cleared == RadioStep::Unanswered && host_->closing());
    // The grid is changed only when the memory is gone; otherwise the bank keeps the memory as the
    // radio does.
    if (gone) {
        // Showing the editor reloads the bank, which may sort it: find the memory again.
        const int clearedRow = FindRow(number);
        if (clearedRow >= 1) setRowEntry(clearedRow, emptyMemory(number));
        if (grid_) grid_->Refresh();
    }
    // An editor shown only for this delete is hidden again.
    if (shownForDelete) host_->ShowMemoryBank(false, bank, 0);
    LoadRowIntoFields();
    // No message while the program is closing, because the clear was stopped by the shutdown.
    if (!gone && !host_->closing())
        memoryMessage(theLanguage().FormatMessageText(
                          memoryText(0, "Memory %1 of bank %2 was not cleared: the radio did not take the clear. The "
                                        "memory is left as it is in the radio and in the bank."),
                          {memoryNumberText(number), bankLetter}),
                      0, "", MB_OK | MB_ICONEXCLAMATION);
    return gone;
}

// Memory mode is released on the host and on the button before the transfer, and the editor takes
// the focus back afterwards.
void CDlgMem::OnTransferToVfo() {
    host_->setMemoryModePressed(false);
    setChecked(IdMemoryMode, false);
    auto* list = DlgItem<QComboBox>(IdNumber);
    transferMemoryToVfo(*host_, bankNumber(), list ? list->currentIndex() + 1 : 0);
    activateWindow();
}

// The order matters: memory mode is released, the page entry (bank and memory as zero-based
// indexes) is selected, and then memory mode is pressed again and applied, so the radio switches
// to the selected memory.
void CDlgMem::ActivateOnRadio() {
    WaitCursor wait;
    host_->setMemoryModePressed(false);
    auto* list = DlgItem<QComboBox>(IdNumber);
    host_->selectMemoryPageEntry(bankNumber() - 1, list ? list->currentIndex() : 0);
    host_->setMemoryModePressed(true);
    host_->OnMemoryMode();
    activateWindow();
}

// Has the radio follow the editor only while the host's memory mode is pressed. The duplex buttons
// of the current fields go along.
void CDlgMem::MirrorToMainWindow() {
    // Once the program ends the radio is not asked to follow the editor any more.
    if (!host_->memoryModePressed() || host_->closing()) return;
    ActivateOnRadio();
    host_->MirrorDuplex(isChecked(IdDupMinus), isChecked(IdDupPlus), isChecked(IdSplit));
}

void CDlgMem::OnMemoryMode() {
    // Turning the button on activates the current memory on the radio; turning it off releases
    // memory mode on the host.
    if (isChecked(IdMemoryMode)) {
        ActivateOnRadio();
    } else {
        host_->setMemoryModePressed(false);
        host_->OnMemoryMode();
    }
}

// ---- grid events -----------------------------------------------------------------------------

void CDlgMem::SortGrid(int column, int direction) {
    if (!grid_ || column < 0 || column >= MemoryColumnCount) return;
    WaitCursor wait;
    bool ascending = direction != 0;
    if (direction < 0 && sortColumn == column && sortAscending) ascending = false;
    grid_->SortItems(compareFor(column), column, ascending);
    sortColumn = column;
    sortAscending = ascending;
    grid_->Refresh();
}

void CDlgMem::OnGridClick(int row, int col) {
    // A header click sorts by that column and keeps the cursor on the same memory, in its new row.
    if (row == 0) {
        SortGrid(col, -1);
        int r = FindRow(currentMemory);
        if (r < 1) r = 1;
        currentRow = r;
        setCursor(r, currentColumn);
        return;
    }
    // The box has already toggled, so the row read into the fields carries the new flag, and
    // StoreMemory sends it.
    if (row >= 1 && col == ColSelected) {
        // The box has toggled: the memory goes to the radio with its new select flag.
        const int saveRow = currentRow;
        currentRow = row;
        LoadRowIntoFields();
        StoreMemory();
        if (storeRefused) {
            // A memory that cannot be stored keeps its old flag.
            grid_->SetCheck(row, ColSelected, !grid_->GetCheck(row, ColSelected));
            currentRow = saveRow;
        }
    }
}

// Reacts to the user moving the grid cursor. Selection changes raised by setCursor are ignored.
void CDlgMem::OnGridSelChanged(int row, int col) {
    if (settingCursor_) return;
    // Leaving a changed row stores it; a click on a memory number stores the memory of the
    // fields, changed or not, and the cursor stays on that memory.
    if ((rowChanged && row != currentRow) || col == 0) {
        // The target's number is taken before the store because the store sorts and the row may
        // move.
        const int target = row >= 1 ? int(leadingInteger(grid_->GetItemText(row, ColNumber))) : 0;
        StoreMemory();
        if (storeRefused) {
            setCursor(currentRow, currentColumn);
            return;
        }
        rowChanged = false;
        // The store sorts the grid again and puts the cursor on the stored memory: the cursor
        // goes on to the cell the user went to (in the memory's row after the sort), so the
        // keys typed next reach that cell.
        if (col >= 1) {
            if (target >= 1) row = FindRow(target);
            setCursor(row, col);
        }
    }
    // The header row and the number column never become the current cell.
    if (row < 1 || col < 1) return;
    currentRow = row;
    currentColumn = col;
    currentMemory = int(leadingInteger(grid_->GetItemText(row, ColNumber)));
    LoadRowIntoFields();
    MirrorToMainWindow();
}

// Opens a picker for the tone, Dtcs and list columns. Other columns go straight to the grid's own
// editor. editText_ keeps the old text so OnGridEndEdit can tell whether it changed.
void CDlgMem::OnGridBeginEdit(int row, int col, bool* /*cancel*/, bool* keyTaken) {
    editText_ = grid_->GetItemText(row, col);
    QString picked;
    bool ok = false;
    switch (col) {
    case ColRxTone: case ColRxTsql: case ColTxTone: case ColTxTsql: {
        double hz = toneFromText(editText_);
        if (host_->PickTone(hz)) {
            picked = QString::asprintf("%.1f", hz);
            ok = true;
        }
        break;
    }
    case ColRxDtcs: case ColTxDtcs: {
        CDtcsSelect picker(this);
        picker.value = editText_;
        if (picker.DoModal() == IDOK) {
            picked = picker.value;
            ok = true;
        }
        break;
    }
    case ColRxMode: case ColTxMode: case ColRxFilter: case ColTxFilter:
    case ColRxToneFunction: case ColTxToneFunction: case ColOffset: {
        CListe picker(this);
        // The list kind is chosen by column: mode columns, filter columns, the offset column and
        // the tone-function columns each get their own.
        picker.listKind = (col == ColRxMode || col == ColTxMode) ? 1
                          : (col == ColRxFilter || col == ColTxFilter) ? 2
                          : col == ColOffset ? 4 : 3;
        picker.value = editText_;
        if (picker.DoModal() == IDOK) {
            picked = picker.value;
            ok = true;
        }
        break;
    }
    default:
        return;
    }
    // The picked value is the cell's new text; the grid's own in-place editor opens on the cell
    // all the same (after OK or cancel), so the text can still be typed over. The key that
    // opened the picker was the picker's: it does not go on into that editor.
    if (keyTaken) *keyTaken = true;
    // On cancel the cell keeps its text. On OK the new text is set and the end of the edit is
    // handled at once, because the picker did not go through the grid's editor.
    if (!ok) return;
    grid_->SetItemText(row, col, picked);
    OnGridEndEdit(row, col);
}

// The text is compared without regard to case, so changing only the case does not mark the row
// changed. rowChanged makes the next move to another row store this one.
void CDlgMem::OnGridEndEdit(int row, int col) {
    if (grid_->GetItemText(row, col).compare(editText_, Qt::CaseInsensitive) != 0) {
        rowChanged = true;
        LoadRowIntoFields();
    }
}

// Decides whether a typed cell text is accepted, and may rewrite it into the form the bank uses.
// Returning false refuses the text. A text equal to the cell's current text is accepted as it is.
bool CDlgMem::acceptCellText(int row, int col, QString& text) const {
    if (grid_ && text == grid_->GetItemText(row, col)) return true;  // left as it was
    const QString typed = text.trimmed();
    // One entry of a list, in the list's spelling; `blank` is what an empty text stands for.
    auto oneOf = [&](const QStringList& entries, const QString& blank) {
        if (typed.isEmpty() && !blank.isNull()) {
            text = blank;
            return true;
        }
        for (const QString& e : entries)
            if (!e.trimmed().isEmpty() && e.compare(typed, Qt::CaseInsensitive) == 0) {
                text = e;
                return true;
            }
        return false;
    };
    auto entriesOf = [this](int listId) {
        QStringList entries;
        if (auto* list = DlgItem<QComboBox>(listId))
            for (int i = 0; i < list->count(); ++i) entries << list->itemText(i);
        return entries;
    };
    switch (col) {
    case ColDescription:
        // The description field takes nine characters of any kind.
        text = text.left(kDescriptionLength);
        return true;
    case ColRxFreq:
    case ColTxFreq: {
        // A number field of at most nine digits, grouped by ".".
        QString digits = typed;
        digits.remove(QLatin1Char('.'));
        if (digits.isEmpty()) {
            text = typed;
            return true;
        }
        if (digits.size() > 9 || std::any_of(digits.begin(), digits.end(), [](QChar c) { return !c.isDigit(); }))
            return false;
        text = groupedFrequencyText(digits.toLongLong());
        return true;
    }
    case ColRxMode:
    case ColTxMode:
        // Rx and Tx mode columns both check against the Rx mode list, and the two filter columns
        // against the Rx filter list.
        return oneOf(entriesOf(IdRxMode), QString());
    case ColRxFilter:
    case ColTxFilter:
        return oneOf(entriesOf(IdRxFilter), QString());
    case ColRxTone:
    case ColRxTsql:
    case ColTxTone:
    case ColTxTsql: {
        // A tone of the radio's table, with one decimal.
        if (typed.isEmpty()) {
            text = typed;
            return true;
        }
        bool number = false;
        // A comma is read as the decimal point. Example: "88,5" is read as 88.5, accepted only if
        // a tone in kToneTable lies within 0.05 of it, and then written "88.5".
        const double hz = QString(typed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
        if (!number || std::none_of(std::begin(kToneTable), std::end(kToneTable),
                                    [hz](double t) { return std::abs(t - hz) < 0.05; }))
            return false;
        text = QString::asprintf("%.1f", hz);
        return true;
    }
    case ColRxDtcs:
    case ColTxDtcs: {
        // A code of the radio's table and the two polarities, as the DTCS picker writes it.
        if (typed.isEmpty()) {
            text = typed;
            return true;
        }
        // Example: "023-nr" matches, its three digits are read as the decimal number 23 and looked
        // up in kDtcsTable, and the text is stored as "023-NR". Text that does not match gives -1,
        // which is looked up in the table the same way.
        static const QRegularExpression form(QStringLiteral("^([0-7]{3})-([NR])([NR])$"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = form.match(typed);
        const int code = m.hasMatch() ? m.captured(1).toInt() : -1;
        if (std::find(std::begin(kDtcsTable), std::end(kDtcsTable), code) == std::end(kDtcsTable)) return false;
        text = typed.toUpper();
        return true;
    }
    case ColRxToneFunction:
    case ColTxToneFunction:
        // Tone function and offset columns use the picker's lists, and an empty text becomes a
        // single blank.
        return oneOf(CListe::entriesOf(3), QStringLiteral(" "));
    case ColOffset:
        return oneOf(CListe::entriesOf(4), QStringLiteral(" "));
    default:
        return true;
    }
}

// The Delete key on the grid deletes the current memory (after asking) instead of reaching the
// cell. The event is consumed.
bool CDlgMem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDelete();
        return true;
    }
    return CMyFontDialog::eventFilter(watched, event);
}

// ---- buttons ---------------------------------------------------------------------------------

void CDlgMem::OnSelectMemoryNumber(int index) {
    // Choosing a number in the list moves the cursor to that memory's row, on the number column.
    keepFields_ = false;
    const int row = FindRow(index + 1);
    if (row < 1) return;
    setCursor(row, 0);
    currentRow = row;
    // The remembered column is kept within the editable columns 1..17 so that a later cursor move
    // lands on a field.
    if (currentColumn < 1 || currentColumn > 17) currentColumn = 1;
    currentMemory = int(leadingInteger(grid_->GetItemText(row, ColNumber)));
    LoadRowIntoFields();
}

void CDlgMem::SetBankCaption(const QString& description) {
    bankDescription = description;
    // The title is always rebuilt from baseCaption, so repeated calls do not pile up text.
    setWindowTitle(QString("%1 %2 - %3").arg(baseCaption, bankLetter, description));
}

void CDlgMem::OnDelete() {
    if (!grid_ || !grid_->IsValid(currentRow, 0) || currentRow < 1) return;
    const int n = int(leadingInteger(grid_->GetItemText(currentRow, ColNumber)));
    if (n < 1 || n > kMemoriesPerBank) return;
    if (memoryMessage(memoryText(114, "Delete the selected memory?"), 141, "IC7000VYX - ATTENTION",
                      MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The bank is saved whether or not the radio took the clear.
    DeleteMemory(n);
    SaveBank();
}

void CDlgMem::OnSave() { StoreMemory(); }

// The memory is activated on the radio only when the store was accepted.
void CDlgMem::OnSaveAndActive() {
    StoreMemory();
    if (!storeRefused) ActivateOnRadio();
}

void CDlgMem::OnSynchronize() {
    // The bank is saved first because the synchronisation works from the file. The bank is
    // reloaded only when the synchronisation reports true.
    if (!SaveBank()) return;
    if (host_->RunSynchronisation(bankNumber(), MemoryHost::SyncMode::Normal)) LoadBank();
}

void CDlgMem::PrintBank(QWidget* dialogParent) {
    if (!grid_) return;
    grid_->SetPageText(memoryText(1206, "Page %d of %d"));
    grid_->SetPrintTitle(theLanguage().FormatText(memoryText(1120, "%s          ---        Memory Bank %s"),
                                                  host_->mainCaption(), bankLetter + " - " + bankDescription));
    // The window passed in owns the print dialog; without one the editor does.
    grid_->Print(dialogParent ? dialogParent : this,
                 QStringLiteral("%1 Memory Bank %2").arg(QCoreApplication::applicationName(), bankLetter));
}

// Copy and Cut are enabled only for a memory in use; Paste whenever the host's clipboard, shared
// by every bank's editor, holds something.
void CDlgMem::UpdateClipboardButtons() {
    auto enable = [this](int id, bool on) {
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
    };
    const bool valid = grid_ && currentRow >= 1 && grid_->IsValid(currentRow, 0);
    if (!valid) {
        for (int id : {IdCopy, IdCut, IdPaste}) enable(id, false);
        return;
    }
    const bool inUse = memoryInUse(rowEntry(currentRow), host_->freqLowerLimit(), host_->freqUpperLimit());
    enable(IdCopy, inUse);
    enable(IdCut, inUse);
    enable(IdPaste, host_->memoryClipboard().mode != MemoryClipboard::Empty);
}

void CDlgMem::OnCopy() {
    MemoryClipboard& clip = host_->memoryClipboard();
    // The clipboard is emptied first, so a copy from an invalid row leaves it empty. The fields
    // are copied from the edit controls, not from the grid row, so edits not yet stored go along.
    clip.mode = MemoryClipboard::Empty;
    const int n = currentRow >= 1 ? int(leadingInteger(grid_->GetItemText(currentRow, ColNumber))) : 0;
    if (n >= 1 && n <= kMemoriesPerBank) {
        clip.bank = bankNumber();
        clip.number = n;
        clip.mode = MemoryClipboard::Copy;
        clip.fields = fieldsFromControls();
    }
    UpdateClipboardButtons();
}

void CDlgMem::OnCut() {
    OnCopy();
    MemoryClipboard& clip = host_->memoryClipboard();
    // Cut is set only if the copy succeeded. The source memory is cleared when the cut is pasted,
    // not here.
    if (clip.mode == MemoryClipboard::Copy) clip.mode = MemoryClipboard::Cut;
    UpdateClipboardButtons();
}

// Writes the clipboard's fields into the memory under the cursor through StoreMemory. For a cut,
// the source is cleared only after the paste is both stored and saved.
void CDlgMem::OnPaste() {
    MemoryClipboard& clip = host_->memoryClipboard();
    if (!grid_ || currentRow < 1 || !grid_->IsValid(currentRow, 0) || clip.mode == MemoryClipboard::Empty) {
        UpdateClipboardButtons();
        return;
    }
    const QString numberText = grid_->GetItemText(currentRow, ColNumber);
    const int target = int(leadingInteger(numberText));
    // A cut pasted back onto its own memory changes nothing.
    if (clip.mode == MemoryClipboard::Cut && clip.bank == bankNumber() && clip.number == target) return;
    const long long f = frequencyFromText(grid_->GetItemText(currentRow, ColRxFreq));
    // The overwrite question is asked only when the target's Rx frequency lies strictly between
    // the limits, meaning the memory is in use.
    if (f > host_->freqLowerLimit() && f < host_->freqUpperLimit()) {
        if (memoryMessage(theLanguage().FormatText(memoryText(120, "ATTENTION: Overwrite memory %s ?"), numberText), 0, "",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // The number list is pointed at the target, because StoreMemory stores into the memory
    // selected there.
    if (auto* list = DlgItem<QComboBox>(IdNumber)) list->setCurrentIndex(target - 1);
    setFieldsToControls(clip.fields);
    StoreMemory();
    // A moved memory leaves its source only once it is safe in this bank's file too.
    if (storeRefused || storeUnsaved) return;
    if (clip.mode == MemoryClipboard::Cut && !host_->closing()) {
        // The source goes only once the copy is stored; pasting again makes another copy.
        const int bank = clip.bank, number = clip.number;
        // The mode becomes Copy before the delete, so pasting again makes another copy instead of
        // clearing the source a second time.
        clip.mode = MemoryClipboard::Copy;
        host_->DeleteBankMemory(bank, number);
    }
    UpdateClipboardButtons();
}

namespace {

// The progress window of the long loops ("Mem. : n", the editor disabled behind it): Abort asks
// whether to stop.
class LoopProgress {
public:
    LoopProgress(MemoryHost& host, const QString& caption, int from, int to) {
        // The window's events are handled in the program's one wait.
        dialog_.SetPump([&host] { host.PumpWait(0); });
        dialog_.Create();
        dialog_.SetCaption(caption);
        dialog_.SetRange(from, to, memoryText(1073, "Mem."));
        dialog_.SetStep(1);
    }
    // False when the user pressed Abort and confirmed the stop.
    bool step(int position) {
        dialog_.SetPos(position);
        if (!dialog_.CheckCancelButton()) return true;
        return memoryMessage(memoryText(1049, "Abort operation"), 0, "", MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) !=
               IDYES;
    }

private:
    CProgressDlg dialog_;
};

}  // namespace

// Clears a range of memories one by one on the radio and in the bank. Polling is stopped during
// the loop and restarted after the hold has ended.
void CDlgMem::OnDeleteBlock() {
    CDelBlockMem ask(this);
    if (ask.DoModal() != IDOK) return;
    {
        // Each memory takes more than half a second: other programs are refused while the range
        // is cleared, rather than held past their patience or served between the clears.
        const vyx::HoldScope clearing(vyx::HoldScope::Length::Long);
        LoopProgress progress(*host_, baseCaption + memoryText(1495, "Memory Delete"), ask.deleteFrom, ask.deleteTo);
        host_->EnablePolling(false);
        // The range stops at the first memory the radio did not clear, and when the program ends:
        // the bank then holds what the radio holds. Each cleared memory reaches the bank file at
        // once, so that an end that leaves no time for the rest (a crash, the display lost) finds
        // the file holding what the radio holds; a file that cannot take a clear stops the range.
        bool saved = true;
        // The closing test is repeated after step, because step runs the event loop and the
        // program may start closing meanwhile.
        for (int n = ask.deleteFrom; n <= ask.deleteTo && !host_->closing(); ++n) {
            if (!progress.step(n) || host_->closing() || !DeleteMemory(n)) break;
            if (!(saved = SaveBank())) break;
        }
        // This save also covers a range that stopped before its first clear.
        if (saved) SaveBank();
    }
    // Once the program ends nothing asks the radio for anything any more.
    if (!host_->closing()) host_->EnablePolling(true);
}

// Renumbers the bank in its current display order: row i gets number i. Example: sorted by
// description, the memory shown in row 1 (say number 42) becomes 1. The old numbers are kept so
// the change can be undone.
void CDlgMem::OnRemap() {
    if (memoryMessage(memoryText(1496, "Remapping memory (from 1 to 99) using the current sort ?"), 0, "",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QList<QString> before;
    for (int r = 1; r <= kMemoriesPerBank; ++r) before.append(grid_->GetItemText(r, ColNumber));
    bool complete = true;
    {
        LoopProgress progress(*host_, baseCaption + memoryText(1497, "Memory Remap"), 1, kMemoriesPerBank);
        host_->EnablePolling(false);
        for (int i = 1; i <= kMemoriesPerBank; ++i) {
            // The closing test is repeated after step for the same reason as in OnDeleteBlock.
            if (host_->closing() || !progress.step(i) || host_->closing()) {
                complete = false;
                break;
            }
            if (leadingInteger(grid_->GetItemText(i, ColNumber)) != i) grid_->SetItemText(i, ColNumber, memoryNumberText(i));
        }
        // The old sort is kept so that a remap that stops or fails can restore it along with the
        // numbers.
        const int oldSortColumn = sortColumn;
        const bool oldSortAscending = sortAscending;
        if (complete) {
            // By number from now on, in the direction the bank was sorted in.
            sortColumn = 0;
            complete = SaveBank();
        }
        if (!complete) {
            // Half a remap would leave two memories with one number, and a remap that could not
            // be saved would reach the radio later without its synchronisation: old numbers back.
            for (int r = 1; r <= kMemoriesPerBank; ++r) grid_->SetItemText(r, ColNumber, before[r - 1]);
            sortColumn = oldSortColumn;
            sortAscending = oldSortAscending;
            grid_->Refresh();
        }
    }
    if (!host_->closing()) host_->EnablePolling(true);
    if (!complete) return;
    // The bank is reloaded from the saved file before the radio is synchronised with Remap, and
    // again after.
    LoadBank();
    if (!host_->offline() && !host_->closing()) {
        host_->RunSynchronisation(bankNumber(), MemoryHost::SyncMode::Remap);
        LoadBank();
    }
}

// Saves the bank as a copy under a name the user picks. The overwrite question comes from the
// program's own message, because the dialog's confirmation is turned off. Saving a copy leaves the
// own file's baselines alone.
void CDlgMem::OnSaveToFile() {
    CIni& ini = host_->ini();
    const QString start = ini.GetString(settingsSection(), "PathFileSalva", programFolder() + '/');
    QFileDialog dialog(this, QString(), start, "Memory File (*.mem)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("mem");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    if (QFileInfo::exists(path) &&
        memoryMessage(theLanguage().FormatText(memoryText(189, "The file <%s> exist.\n\nOverwrite ?"), path), 0, "",
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The folder is remembered for the next save or load dialog.
    ini.WriteString(settingsSection(), "PathFileSalva", folderOf(path));
    SaveBankFile(path);
}

// Loads a copy into the grid, writes it to the bank's own file, and then synchronises the radio if
// online.
void CDlgMem::OnLoadFromFile() {
    CIni& ini = host_->ini();
    const QString start = ini.GetString(settingsSection(), "PathFileSalva", programFolder() + '/');
    QFileDialog dialog(this, QString(), start, "Memory File (*.mem)");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("mem");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().first();
    ini.WriteString(settingsSection(), "PathFileSalva", folderOf(path));
    // Only memories read from a real bank file go to the bank's file and to the radio.
    if (LoadBankFile(path) != BankLoadStatus::Loaded) return;
    // The synchronisation reads the bank's file, so a failed save stops here.
    if (!SaveBank()) return;
    if (!host_->offline() && !host_->closing() &&
        host_->RunSynchronisation(bankNumber(), MemoryHost::SyncMode::AfterImport))
        LoadBank();
}

// ---- CSV export and import -------------------------------------------------------------------

QString CDlgMem::lastCsvPath() const {
    // The last CSV path from the settings, or a default built from the bank file's path.
    return host_->ini().GetString(settingsSection(), "LastFileCsv", defaultCsvPath(bankFilePath));
}

// Exports the grid's rows in display order, headed by the grid's header texts. The file is written
// whole or not at all.
void CDlgMem::OnExport() {
    CImportExport options(&host_->ini(), this);
    options.importMode = false;
    options.path = lastCsvPath();
    if (options.DoModal() != IDOK) return;
    QByteArray bytes;
    {
        WaitCursor wait;
        host_->ini().WriteString(settingsSection(), "LastFileCsv", options.path);
        QStringList headers;
        for (int c = 0; c < MemoryColumnCount; ++c) headers << (grid_ ? grid_->GetItemText(0, c) : QString());
        bytes = exportMemoryCsv(headers, displayRows(), options.fieldSeparator, options.decimalSeparator);
    }
    QString error;
    if (!writeFileAtomically(options.path, bytes, &error)) {
        tellSaveFailed(theLanguage().FormatMessageText(memoryText(181, "Error in export file : %1"), {error}));
        return;
    }
    memoryMessage(theLanguage().FormatText(memoryText(182, "Memories exported in %s"), options.path), 0, "",
                  MB_OK | MB_ICONINFORMATION);
}

// Imports a CSV file over the bank after the user confirms. rows starts as the grid's contents and
// importMemoryCsv changes it in place, so memories the file does not give keep their contents.
void CDlgMem::OnImport() {
    CImportExport options(&host_->ini(), this);
    options.importMode = true;
    options.path = lastCsvPath();
    if (options.DoModal() != IDOK) return;
    if (memoryMessage(theLanguage().FormatText(
                          memoryText(183, "Confirm the importation of the memories from %s. \n\nATTENTION: the actual "
                                          "memories will be overwritings.\n\nContinue ?"),
                          options.path),
                      0, "", MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    if (options.travelPlus) {
        ImportTravelPlus(options.path, options.fieldSeparator, options.decimalSeparator, settingsSection(),
                         options.useSequence);
        return;
    }
    QByteArray bytes;
    if (!readImportFile(options.path, settingsSection(), bytes)) return;
    QList<MemoryEntry> rows = displayRows();
    const CsvImportResult result = importMemoryCsv(bytes, options.fieldSeparator, options.decimalSeparator,
                                                   host_->freqLowerLimit(), host_->freqUpperLimit(), rows);
    if (!result.headerRead) return;  // not even a header: nothing is saved or written to the radio
    finishImport(rows);
}

void CDlgMem::ImportTravelPlus(const QString& path, QChar fieldSeparator, QChar decimalSeparator,
                               const QString& section, bool useSequence) {
    QByteArray bytes;
    if (!readImportFile(path, section, bytes)) return;
    // One duplex offset for each of the four band indexes of the host, used for the imported
    // repeater pairs.
    int offsets[4];
    for (int i = 0; i < 4; ++i) offsets[i] = host_->dupOffsetHz(i);
    QList<MemoryEntry> rows = displayRows();
    const TravelPlusResult result = importTravelPlus(bytes, fieldSeparator, decimalSeparator, useSequence,
                                                     host_->freqLowerLimit(), host_->freqUpperLimit(), offsets, rows);
    if (!result.headerRead) return;  // not even a header: nothing is saved or written to the radio
    // A nonzero missingColumnMessage is one of the message numbers below, which picks the default
    // text naming the missing column.
    if (result.missingColumnMessage) {
        static const std::map<int, const char*> kTexts = {
            {1476, "I cannot find the \"Sequen\" field in the import file: %1"},
            {1480, "I cannot find the \"Output Fre\" field in the import file: %1"},
            {1477, "I cannot find the \"Input Freq\" field in the import file: %1"},
            {1478, "I cannot find the \"Call Sign\" field in the import file: %1"},
            {1479, "I cannot find the \"CTCSS T\" field in the import file: %1"},
        };
        memoryMessage(theLanguage().FormatMessageText(
                          memoryText(result.missingColumnMessage, kTexts.at(result.missingColumnMessage)), {path}),
                      0, "", MB_OK | MB_ICONERROR);
        return;
    }
    // Lines without a memory or with frequencies outside the radio's limits are passed over.
    finishImport(rows);
}

// Reads the whole import file into bytes. The path is remembered only once the file opens. Returns
// false after showing the error.
bool CDlgMem::readImportFile(const QString& path, const QString& section, QByteArray& bytes) {
    QFile file(path);
    auto tell = [&file] {
        memoryMessage(theLanguage().FormatMessageText(memoryText(184, "Error in import memory from the file : %1"),
                                                      {file.errorString()}),
                      0, "", MB_OK | MB_ICONERROR);
    };
    if (!file.open(QIODevice::ReadOnly)) {
        tell();
        return false;
    }
    host_->ini().WriteString(section, "LastFileCsv", path);
    bytes = file.readAll();
    // A file that could be opened but not read (a device error, a file gone meanwhile): what came
    // is not a whole file, and nothing of it is taken.
    if (file.error() != QFileDevice::NoError) {
        tell();
        return false;
    }
    return true;
}

// Puts the imported rows into the grid in display order, saves the bank, and synchronises the
// radio only if the save worked and the host is online and not closing.
void CDlgMem::finishImport(const QList<MemoryEntry>& rows) {
    if (!grid_) return;
    {
        WaitCursor wait;
        for (int r = 1; r <= kMemoriesPerBank && r <= rows.size(); ++r) setRowEntry(r, rows[r - 1]);
        grid_->AutoSize();
        // The cursor stays where it was if that cell is still valid, otherwise it goes to row 1,
        // column 0.
        const int row = grid_->IsValid(currentRow, currentColumn) && currentRow >= 1 ? currentRow : 1;
        setCursor(row, grid_->IsValid(row, currentColumn) ? currentColumn : 0);
        grid_->setFocus();
        LoadRowIntoFields();
    }
    const bool saved = SaveBank();
    // What could not be saved must not reach the radio: the synchronisation reads the file.
    if (!saved || host_->offline() || host_->closing()) return;
    if (host_->RunSynchronisation(bankNumber(), MemoryHost::SyncMode::AfterImport)) LoadBank();
}

// ---- window ----------------------------------------------------------------------------------

void CDlgMem::closeEvent(QCloseEvent* e) {
    // Closing only hides the editor, so it keeps its state, and hideEvent saves the bank.
    hide();
    e->ignore();
}

void CDlgMem::hideEvent(QHideEvent* e) {
    CMyFontDialog::hideEvent(e);
    // A spontaneous hide, which comes from the window system such as on minimize, saves nothing.
    // Only a hide by the program saves the position and the bank and releases the bank button.
    if (e->spontaneous()) return;
    keepFields_ = false;
    WaitCursor wait;
    SaveWindowPosition();
    SaveBank();
    host_->releaseBankButton(bankNumber());
}

void CDlgMem::changeEvent(QEvent* e) {
    CMyFontDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && grip_) grip_->setVisible(!isMaximized());
    // On activation the Memory Mode button takes the host's state, and the fields reload from the
    // row unless a setting waits in them (keepFields_).
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
        setChecked(IdMemoryMode, host_->memoryModePressed());
        UpdateClipboardButtons();
        if (!keepFields_) LoadRowIntoFields();
    }
}

// The grid stretches with the window, the grip follows the corner, and every other control moves
// down by the height change. Example: growing by 40 × 30 widens the grid by 40 and heightens it by
// 30, moves the grip by (40, 30), and moves buttons 30 down.
void CDlgMem::resizeEvent(QResizeEvent* e) {
    CMyFontDialog::resizeEvent(e);
    const QSize now = size();
    if (now.width() < 2 || now.height() < 2 || !previousClient_.isValid()) {
        previousClient_ = now;
        return;
    }
    const int dx = now.width() - previousClient_.width();
    const int dy = now.height() - previousClient_.height();
    previousClient_ = now;
    if (dx == 0 && dy == 0) return;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        if (w == grid_) {
            const QRect g = w->geometry();
            // A grid of at most 20 pixels is moved instead of resized.
            const bool tinyHigh = g.height() <= 20 && (g.top() < 7 || dy <= 0);
            const bool tinyWide = g.width() <= 20 && (g.left() < 7 || dx <= 0);
            if (tinyHigh || tinyWide) w->move(g.x() + dx, g.y() + dy);
            else w->resize(g.width() + dx, g.height() + dy);
        } else if (w == grip_) {
            w->move(w->x() + dx, w->y() + dy);
        } else {
            w->move(w->x(), w->y() + dy);
        }
    }
}

void CDlgMem::SaveWindowPosition() {
    // Nothing is saved while the window is minimized or maximized, so the normal geometry is kept.
    if (isMinimized() || isMaximized()) return;
    const QRect r = frameGeometry();
    const QString section = settingsSection();
    writeProfileInt(section, "Top", r.top());
    // QRect's bottom() and right() are the last pixel, so +1 stores the edge just past it: top 100
    // with height 300 stores Bottom 400.
    writeProfileInt(section, "Bottom", r.bottom() + 1);
    writeProfileInt(section, "Left", r.left());
    writeProfileInt(section, "Right", r.right() + 1);
}

// Puts the radio's current setting into the fields of the given memory and waits for the user to
// type a description and press Save. The memory keeps its own description and selected flag. A Tx
// frequency of 0 takes Rx.
void CDlgMem::FillFromCurrentSetting(int memory, const MemoryFields& current) {
    if (memory < 1 || memory > kMemoriesPerBank) return;
    OnSelectMemoryNumber(memory - 1);
    MemoryFields f = current;
    f.bank = bankNumber();
    f.number = memory;
    f.description = GetDlgItemText(IdDescription);
    f.selected = isChecked(IdSelected);
    if (f.tx.frequencyHz == 0) f.tx.frequencyHz = f.rx.frequencyHz;
    setFieldsToControls(f);
    // The setting waits in the fields for its Save: the editor's activation, which comes after
    // this on a desktop (and again when the message below closes), must not reload the row.
    keepFields_ = true;
    memoryMessage(memoryText(121, "Insert the description and press Save"), 0, "", MB_OK | MB_ICONINFORMATION);
    // The description is typed here next: the editor, not the window the message returned to,
    // takes the keys.
    raise();
    activateWindow();
    if (QWidget* d = GetDlgItem(IdDescription)) d->setFocus();
}

// Asks for a bank and memory, shows that bank's editor, and fills it with the current setting.
// Returns false when the user cancels, no editor exists, or the editor was not shown.
bool vyx::storeCurrentSetting(MemoryHost& host, CDlgMem* const editors[kBankCount], const MemoryFields& current,
                              QWidget* parent) {
    CMemorizza ask(&host, parent);
    if (ask.DoModal() != IDOK || ask.bank < 1 || ask.bank > kBankCount) return false;
    CDlgMem* editor = editors[ask.bank - 1];
    if (!editor) return false;
    // A visible editor is hidden first, so the show below goes through the same path as for a
    // hidden one.
    if (editor->isVisible()) host.ShowMemoryBank(false, ask.bank, 0);
    host.ShowMemoryBank(true, ask.bank, ask.memory);
    // The main window refuses the editor for a model without memory banks (message 1996).
    if (!editor->isVisible()) return false;
    editor->FillFromCurrentSetting(ask.memory, current);
    return true;
}

// ---- IC-7100 set -----------------------------------------------------------------------------

CDlgMem7100::CDlgMem7100(MemoryHost* host, QWidget* parent) : CDlgMem(host, 4007, parent) {}

// The own file is written only after a change since the load; a copy is always written.
bool CDlgMem7100::SaveBankFile(const QString& path) {
    // These editors never change a bank: a file they did not change is left exactly as it is.
    if (path.isEmpty() && unchangedSinceLoad()) return true;
    return CDlgMem::SaveBankFile(path);
}

// ---- CDelBlockMem ----------------------------------------------------------------------------

CDelBlockMem::CDelBlockMem(QWidget* parent) : CMyFontDialog(329, parent) { registerMemoryControls(); }

// The two number fields start at deleteFrom and deleteTo. The start button checks them before the
// dialog closes with OK.
bool CDelBlockMem::OnInitDialog() {
    for (int id : {1333, 1334})
        if (auto* e = DlgItem<CNumEdit>(id)) {
            e->SetFormat(0, 0, 0, 1, 2, 0, 0, 0);
            e->SetValue(id == 1333 ? deleteFrom : deleteTo);
        }
    onCommand(1057, [this] { OnStart(); });
    return true;
}

void CDelBlockMem::OnStart() {
    auto* from = DlgItem<CNumEdit>(1333);
    auto* to = DlgItem<CNumEdit>(1334);
    deleteFrom = from ? int(from->GetValue()) : 0;
    deleteTo = to ? int(to->GetValue()) : 0;
    // Both ends must lie in 1..kMemoriesPerBank with the start no later than the end. Example:
    // from 10 to 5 is refused, and the focus goes back to the first field.
    if (deleteFrom < 1 || deleteFrom > kMemoriesPerBank || deleteTo < deleteFrom || deleteTo > kMemoriesPerBank) {
        memoryMessage(memoryText(1494, "Invalid memory, input memory from No. 1 to No.99"), 0, "", MB_OK);
        if (from) from->setFocus();
        return;
    }
    if (memoryMessage(theLanguage().FormatText(memoryText(197, "Delete all memories from %d to %d ?"), deleteFrom, deleteTo),
                      0, "", MB_YESNO | MB_ICONQUESTION) == IDYES)
        EndDialog(IDOK);
}

// ---- CMemorizza ------------------------------------------------------------------------------

CMemorizza::CMemorizza(MemoryHost* host, QWidget* parent) : CMyFontDialog(311, parent), host_(host) {}

// List index b-1 stands for bank b and index n-1 for memory n; OnOK reads them back with that
// mapping.
bool CMemorizza::OnInitDialog() {
    if (auto* banks = DlgItem<QComboBox>(1288)) {
        banks->clear();
        for (int b = 1; b <= kBankCount; ++b)
            banks->addItem(QString(bankNumberToLetter(b)) + " -> " + (host_ ? host_->bankName(b) : QString()));
        banks->setCurrentIndex(0);
    }
    if (auto* memories = DlgItem<QComboBox>(1289)) {
        memories->clear();
        for (int n = 1; n <= kMemoriesPerBank; ++n) memories->addItem(memoryNumberText(n));
        memories->setCurrentIndex(0);
    }
    return true;
}

void CMemorizza::OnOK() {
    auto* banks = DlgItem<QComboBox>(1288);
    auto* memories = DlgItem<QComboBox>(1289);
    // A missing list gives bank 1 or memory 1.
    bank = banks ? banks->currentIndex() + 1 : 1;
    memory = memories ? memories->currentIndex() + 1 : 1;
    EndDialog(IDOK);
}
