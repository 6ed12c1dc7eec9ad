/*
 * Edits the scan presets kept in ScanPreset.Dat, shown in a six-column grid whose row 0 holds the
 * headers. OnInitDialog builds the grid and wires the buttons. LoadPresets then reads the file,
 * sorts it by the column stored in the ini and shows the first preset in the edit fields. Save and
 * Delete change the grid and write the file at once. Select checks the range, saves and keeps the
 * chosen values before ending with 1; Abort or closing the window saves and ends with 2.
 */
#include "scanner/ScanPreset.h"

#include "controls/FieldBytes.h"
#include "controls/SmallDialogs.h"
#include "controls/MyGridCtrl.h"
#include "controls/NumEdit.h"
#include "integration/MainDialogHost.h"
#include "platform/ProgramFolder.h"
#include "platform/WinTypes.h"
#include "shared/DataFiles.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QResizeEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

using namespace vyx;

namespace {
// The ini section that holds the preset list's sort column and direction.
const QString kSection = QStringLiteral("Scanner");
}

CScanPreset::CScanPreset(QWidget* parent) : CMyFontDialog(kTemplateId, parent) 
{
    vyx::registerProgramControls();
}

CMyGridCtrl* CScanPreset::grid() const { return DlgItem<CMyGridCtrl>(kGridId); }

bool CScanPreset::OnInitDialog()
{
    ending_ = false;
    if (CMyGridCtrl* g = grid()) {
        g->SetColumnCount(6);
        g->SetRowCount(1);
        g->SetFixedRowCount(1);
        for (int c = 0; c < 6; ++c)
            g->SetItemText(0, c, theLanguage().GetText(650 + c));
        g->SetListMode(true);
        g->SetSingleRowSelection(true);
        g->SetEditable(false);
        g->SetDefaultCellBackColor(QColor(255, 255, 224));
        g->setFont(font());
        // Only a click on the header row sorts; selecting a data row fills the edit fields.
        connect(g, &CMyGridCtrl::clicked, this, [this](int row, int col) {
            if (row == 0)
                SortByColumn(col);
        });
        connect(g, &CMyGridCtrl::selChanged, this, [this](int row, int) {
            if (row >= 1)
                ShowRow(row);
        });
    }
    if (mainDialog)
        presetFile = mainDialog->dataFolder() + QStringLiteral("ScanPreset.Dat");
    // A preset fits on a line of ScanPreset.Dat.
    vyx::capFieldBytes(DlgItem<QLineEdit>(kDescriptionId), vyx::kScanPresetDescriptionBytes, vyx::ScanFileText);
    // The fields are reset before loading; LoadPresets then fills them from the first row, if
    // there is one.
    OnNew();
    onCommand(kSelectId, [this] { OnSelect(); });
    onCommand(kAbortId, [this] { OnAbort(); });
    onCommand(kSaveId, [this] { OnSave(); });
    onCommand(kDeleteId, [this] { OnDelete(); });
    onCommand(kNewId, [this] { OnNew(); });
    resizer_.start(size());
    LoadPresets();
    return true;
}

// Selects the first item whose text begins with `text`, ignoring case. Empty or unmatched text
// sets index -1, which leaves the box with no selection.
void CScanPreset::selectPrefix(int id, const QString& text)
{
    auto* combo = DlgItem<QComboBox>(id);
    if (!combo)
        return;
    int found = -1;
    if (!text.isEmpty())
        for (int i = 0; i < combo->count() && found < 0; ++i)
            if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive))
                found = i;
    combo->setCurrentIndex(found);
}

void CScanPreset::LoadPresets()
{
    CMyGridCtrl* g = grid();
    if (!g)
        return;
    loadFailed_ = false;
    // The load state is cleared first, so an early return below keeps no bytes from an earlier
    // load.
    file_.loaded(QByteArray(), false);
    // A line too long for a preset is left out, and the presets after it are read.
    const vyx::BoundedText text = vyx::readBoundedLines(presetFile, vyx::limits::kScanPresets,
                                                        vyx::limits::kScanPresetFileBytes, vyx::LongLines::Skip);
    if (!text.opened) {
        // No presets yet; a file that is there but cannot be read is never written over.
        loadFailed_ = QFileInfo::exists(presetFile);
        return;
    }
    // A file read only in part is set aside before a save, so none of its presets is lost.
    if (!text.error.isEmpty())
        vyx::tellFileUnreadable(presetFile, text.error);
    readBytes_.clear();
    const QList<vyx::ScanPresetEntry> read = vyx::ReadScanPresets(text.lines, &readBytes_);
    // The cut-short notice is given only when no read error has already been reported.
    if (text.error.isEmpty() && text.readInPart()) {
        vyx::tellFileCutShort(presetFile, QStringLiteral("%1 presets, lines of at most %2 characters")
                                              .arg(vyx::limits::kScanPresets)
                                              .arg(vyx::limits::kLineBytes));
    }
    QList<QStringList> rows;
    for (const vyx::ScanPresetEntry& p : read)
        rows.append({p.description, p.start, p.end, p.mode, p.filter, p.step});
    g->AppendRows(rows);
    // Each row keeps the place of its line (1 on; 0 marks a row added), and so its bytes.
    for (int r = 1; r < g->GetRowCount(); ++r)
        g->SetItemData(r, 0, r);
    if (mainDialog) {
        // The sort column comes from the ini with a default of 1 and is clamped to the grid's
        // columns 0..5; the direction defaults to ascending.
        sortColumn = std::clamp(mainDialog->ini().GetInt(kSection, QStringLiteral("PresetColonnaOrdinamento"), 1), 0, 5);
        sortAscending = mainDialog->ini().GetInt(kSection, QStringLiteral("PresetModoOrdinamento"), 1) != 0;
    }
    SortBy(sortColumn, sortAscending);
    // file_ gets the bytes the sorted list would be written as, flagged when the read had an error
    // or stopped early.
    file_.loaded(vyx::WriteScanPresets(presets(), readBytes_, presetKeys()), !text.error.isEmpty() || text.readInPart());
    if (g->GetRowCount() > 1) {
        g->SetFocusCell(1, 0);
        g->SelectRow(1);
        g->EnsureVisible(1, 0);
        ShowRow(1);
    }
}

QList<vyx::ScanPresetEntry> CScanPreset::presets() const
{
    QList<vyx::ScanPresetEntry> out;
    if (CMyGridCtrl* g = grid())
        for (int r = 1; r < g->GetRowCount(); ++r)
            out.append({g->GetItemText(r, 0), g->GetItemText(r, 1), g->GetItemText(r, 2), g->GetItemText(r, 3),
                        g->GetItemText(r, 4), g->GetItemText(r, 5)});
    return out;
}

QList<int> CScanPreset::presetKeys() const
{
    QList<int> keys;
    if (CMyGridCtrl* g = grid())
        for (int r = 1; r < g->GetRowCount(); ++r)
            keys.append(int(g->GetItemData(r, 0)) - 1);
    return keys;
}

bool CScanPreset::SavePresets()
{
    // After a failed load nothing is written, so an unreadable file is never replaced.
    if (loadFailed_)
        return false;
    const QList<vyx::ScanPresetEntry> list = presets();
    if (!file_.save(presetFile, vyx::WriteScanPresets(list, readBytes_, presetKeys()),
                    [](const QString& error) { return theLanguage().FormatMessageId(195, {error}); }))
        return false;
    // The sort settings are stored only after the file was written and only when the list has
    // presets.
    if (!list.isEmpty() && mainDialog) {
        mainDialog->ini().WriteInt(kSection, QStringLiteral("PresetColonnaOrdinamento"), sortColumn);
        mainDialog->ini().WriteInt(kSection, QStringLiteral("PresetModoOrdinamento"), sortAscending ? 1 : 0);
    }
    return true;
}

void CScanPreset::SortBy(int column, bool ascending)
{
    CMyGridCtrl* g = grid();
    if (!g || column < 0 || column > 5)
        return;
    sortColumn = column;
    sortAscending = ascending;
    // Description and mode are compared as text; start, end, filter and step are compared as
    // numbers.
    const bool text = column == 0 || column == 3;
    g->SortItems(text ? &CMyGridCtrl::pfnCellTextCompare : &CMyGridCtrl::CompareNumeric, column, ascending);
    g->Refresh();
}

void CScanPreset::SortByColumn(int column)
{
    // Clicking the sorted column flips its direction, and any other column sorts ascending. With
    // column 1 ascending, a click on 1 gives descending, then a click on 3 gives ascending by
    // mode.
    SortBy(column, column != sortColumn ? true : !sortAscending);
}

void CScanPreset::ShowRow(int row)
{
    CMyGridCtrl* g = grid();
    if (!g || row < 1 || row >= g->GetRowCount())
        return;
    SetDlgItemText(kDescriptionId, g->GetItemText(row, 0));
    if (auto* s = DlgItem<CNumEdit>(kStartId))
        s->SetValue(double(vyx::DigitsValue(g->GetItemText(row, 1))));
    if (auto* e = DlgItem<CNumEdit>(kEndId))
        e->SetValue(double(vyx::DigitsValue(g->GetItemText(row, 2))));
    selectPrefix(kModeId, g->GetItemText(row, 3));
    selectPrefix(kFilterId, g->GetItemText(row, 4));
    selectPrefix(kStepId, g->GetItemText(row, 5));
}

// Descriptions act as the list's keys: the first data row whose description equals `text`,
// ignoring case, is returned, else -1.
int CScanPreset::FindPreset(const QString& text) const
{
    if (CMyGridCtrl* g = grid())
        for (int r = 1; r < g->GetRowCount(); ++r)
            if (g->GetItemText(r, 0).compare(text, Qt::CaseInsensitive) == 0)
                return r;
    return -1;
}

bool CScanPreset::checkLimits(int start, int end)
{
    // Without a main dialog both limits are 0.
    const int lower = mainDialog ? int(mainDialog->freqLowerLimit()) : 0;
    const int upper = mainDialog ? int(mainDialog->freqUpperLimit()) : 0;
    auto fail = [&](int message, int focusId, bool withLimits) {
        theLanguage().MessageBoxText(
            withLimits ? theLanguage().FormatId(message, lower, upper) : theLanguage().GetText(message),
            MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(focusId))
            w->setFocus();
        return false;
    };
    // Both bounds are inclusive, and the end must then lie strictly above the start, so a range of
    // zero width is refused.
    if (start < lower || start > upper)
        return fail(107, kStartId, true);
    if (end < lower || end > upper)
        return fail(108, kEndId, true);
    if (end <= start)
        return fail(1139, kStartId, false);
    return true;
}

void CScanPreset::OnSave()
{
    auto* s = DlgItem<CNumEdit>(kStartId);
    auto* e = DlgItem<CNumEdit>(kEndId);
    const int start = s ? int(s->GetValue()) : 0;
    const int end = e ? int(e->GetValue()) : 0;
    const QString description = vyx::CleanPresetDescription(GetDlgItemText(kDescriptionId));
    if (description.isEmpty()) {
        theLanguage().MessageBox(1432, MB_OK | MB_ICONERROR);
        if (QWidget* w = GetDlgItem(kDescriptionId))
            w->setFocus();
        return;
    }
    if (!checkLimits(start, end))
        return;
    CMyGridCtrl* g = grid();
    if (!g)
        return;
    const QString cells[] = {description,
                             s ? s->text() : QString(),
                             e ? e->text() : QString(),
                             GetDlgItemText(kModeId),
                             GetDlgItemText(kFilterId),
                             GetDlgItemText(kStepId)};
    // ScanPreset.Dat reads back what is saved: no preset beyond its count, no line beyond its length.
    const QString fileName = QStringLiteral("ScanPreset.Dat");
    // The line is measured as it would be written, before the grid is touched, so an over-long
    // preset changes nothing.
    const int bytes = int(vyx::ScanPresetLine({cells[0], cells[1], cells[2], cells[3], cells[4], cells[5]}).size());
    if (bytes > vyx::limits::kLineBytes) {
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(61101, {fileName, QString::number(vyx::limits::kLineBytes),
                                                                           QString::number(bytes)}),
                                     MB_OK | MB_ICONERROR);
        return;
    }
    int row = FindPreset(description);
    // The count limit applies only to a new description; saving over an existing one always goes
    // ahead.
    if (row < 0 && g->GetRowCount() - 1 >= vyx::limits::kScanPresets) {
        theLanguage().MessageBoxText(
            theLanguage().FormatMessageId(61100, {fileName, QString::number(vyx::limits::kScanPresets)}),
            MB_OK | MB_ICONERROR);
        return;
    }
    // A description that matches in any case is overwritten in place, and the row takes the new
    // spelling.
    if (row < 0)
        row = g->InsertRow(description);
    for (int c = 0; c < 6; ++c)
        g->SetItemText(row, c, cells[c]);
    SortBy(sortColumn, sortAscending);
    // Sorting moves rows, so the saved row is looked up again before it is selected.
    row = FindPreset(description);
    if (row > 0) {
        g->SetFocusCell(row, 0);
        g->SelectRow(row);
        g->EnsureVisible(row, 0);
    }
    // What Save puts in the list is on disk at once.
    SavePresets();
}

void CScanPreset::OnDelete()
{
    // The row deleted is the one matching the description field, not the grid's selection; an
    // unknown description does nothing.
    const int row = FindPreset(GetDlgItemText(kDescriptionId));
    CMyGridCtrl* g = grid();
    if (row < 1 || !g)
        return;
    g->DeleteRow(row);
    const int above = row - 1;
    // The row above is selected and shown; deleting row 1 leaves the fields as they were.
    if (above >= 1) {
        g->SetFocusCell(above, 0);
        g->SelectRow(above);
        ShowRow(above);
    }
    g->Refresh();
    SavePresets();
}

void CScanPreset::OnNew()
{
    SetDlgItemText(kDescriptionId, QString());
    if (auto* s = DlgItem<CNumEdit>(kStartId))
        s->SetValue(0);
    if (auto* e = DlgItem<CNumEdit>(kEndId))
        e->SetValue(0);
    // A new preset starts with filter "2", mode FM and step "5 KHz", each taken from the first
    // combo item that begins with it.
    selectPrefix(kFilterId, QStringLiteral("2"));
    selectPrefix(kModeId, QStringLiteral("FM"));
    selectPrefix(kStepId, QStringLiteral("5 KHz"));
    if (QWidget* w = GetDlgItem(kDescriptionId))
        w->setFocus();
}

void CScanPreset::OnSelect()
{
    auto* s = DlgItem<CNumEdit>(kStartId);
    auto* e = DlgItem<CNumEdit>(kEndId);
    const int start = s ? int(s->GetValue()) : 0;
    const int end = e ? int(e->GetValue()) : 0;
    if (!checkLimits(start, end))
        return;
    // The chosen values come from the fields as they stand, which need not be a saved preset; the
    // list is written first.
    SavePresets();
    chosenStart = start;
    chosenEnd = end;
    chosenStep = GetDlgItemText(kStepId);
    chosenMode = GetDlgItemText(kModeId);
    chosenFilter = GetDlgItemText(kFilterId);
    chosen = true;
    // ending_ is set before EndDialog, so a closeEvent that follows does not run OnAbort a second
    // time.
    ending_ = true;
    EndDialog(1);
}

void CScanPreset::OnAbort()
{
    ending_ = true;
    SavePresets();
    EndDialog(2);
}

void CScanPreset::closeEvent(QCloseEvent* event)
{
    // Closing the window any other way counts as Abort: the list is saved and the dialog ends with
    // 2.
    if (!ending_)
        OnAbort();
    event->accept();
}

void CScanPreset::resizeEvent(QResizeEvent* event)
{
    CMyFontDialog::resizeEvent(event);
    resizer_.apply(this, event->size());
}
