/*
 * Implements the scan log viewer dialog. LoadLog reads the newest part of the log file into a grid
 * whose row 0 holds the column headers, and it keeps in kept_ whatever the grid does not show so
 * that WriteLog can put it back. In column 0, each data row's item data records its 1-based place
 * in the file as last read or written; rowPlaces turns these into 0-based places, with -1 for rows
 * added since. Play, Play All and the PlaybackDoneEvent handler chain playback through playRow and
 * PlayNext, and updatePlayButton re-evaluates the Play button after each change. Delete, Delete
 * All and Synchronize Wav write the log at once, and loadFailed_ and loadRefused_ decide whether a
 * write may touch the file.
 */
#include "scanner/DlgLogSQL.h"

#include "audio/AudioRecorder.h"
#include "controls/SmallDialogs.h"
#include "controls/MyGridCtrl.h"
#include "integration/MainDialogHost.h"
#include "platform/WinTypes.h"
#include "scanner/ScanHost.h"
#include "shared/DataFiles.h"
#include "shared/Language.h"
#include "shared/ToolTipLoc.h"

#include <QAbstractButton>
#include <QResizeEvent>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

using namespace vyx;

namespace {
// The wait cursor while a long step runs.
struct WaitCursor {
    // Sets the wait cursor on construction and restores it in the destructor, so every return path
    // out of a scope holding one puts the cursor back.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Column 6 holds a row's recording file name; a null grid yields an empty string, and its size 0
// fails every length test the callers apply.
QString audioCell(CMyGridCtrl* g, int row) { return g ? g->GetItemText(row, 6) : QString(); }
}  // namespace

CDlgLogSQL::CDlgLogSQL(QWidget* parent) : CMyFontDialog(kTemplateId, parent) 
{
    vyx::registerProgramControls();
}

// Looks the grid up by its id on each call; it can return null, and every caller here checks for
// that.
CMyGridCtrl* CDlgLogSQL::grid() const { return DlgItem<CMyGridCtrl>(kGridId); }

QString CDlgLogSQL::text(int id) const { return theLanguage().GetText(id); }

bool CDlgLogSQL::OnInitDialog()
{
    // Records the template size before any saved geometry is applied, so a restored rectangle
    // reaches resizeEvent as a change from that size.
    resizer_.start(size());  // the size the template was laid out for
    QSettings profile(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
    profile.beginGroup(QStringLiteral("ScanLog"));
    const int top = profile.value(QStringLiteral("Top"), 0).toInt();
    const int bottom = profile.value(QStringLiteral("Bottom"), 0).toInt();
    const int left = profile.value(QStringLiteral("Left"), 0).toInt();
    const int right = profile.value(QStringLiteral("Right"), 0).toInt();
    profile.endGroup();
    // The saved rectangle is used only when top and bottom are non-zero and width and height are
    // positive. For example, Left 100, Right 700, Top 50, Bottom 450 gives a 600x400 window at
    // (100,50). On a first run all four values are missing and read as 0, so the template geometry
    // stays.
    if (top != 0 && bottom != 0 && right > left && bottom > top)
        setGeometry(left, top, right - left, bottom - top);

    if (CMyGridCtrl* g = grid()) {
        g->SetColumnCount(vyx::kScanLogColumns);
        g->SetRowCount(1);
        g->SetFixedRowCount(1);
        // Column c takes header string 602 + c, so column 0 shows 602 and column 6, the recording
        // column, shows 608.
        for (int c = 0; c < vyx::kScanLogColumns; ++c)
            g->SetItemText(0, c, text(602 + c));
        g->SetListMode(true);
        g->SetSingleRowSelection(true);
        g->SetEditable(false);
        g->SetDefaultCellBackColor(QColor(255, 255, 224));
        g->setFont(font());
        // A click on the header row sorts by that column; a click on a data row selects it.
        connect(g, &CMyGridCtrl::clicked, this, [this](int row, int col) {
            if (row == 0)
                SortByColumn(col);
            else
                onSelect(row);
        });
        // Selection changes that land on the header row are ignored, so currentRow never points at
        // the headers this way.
        connect(g, &CMyGridCtrl::selChanged, this, [this](int row, int) {
            if (row >= 1)
                onSelect(row);
        });
    }
    // Play and Play All are enabled only while the scan host reports the recorder on; with no scan
    // host both stay disabled.
    const bool recorderOn = scanHost && scanHost->AudioRecorderOn();
    SetDlgItemText(kPlayId, text(1277));
    SetDlgItemText(kPlayAllId, text(1407));
    for (int id : {kPlayId, kPlayAllId})
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(recorderOn);
    onCommand(kActivateId, [this] { OnActivate(); });
    onCommand(kPlayId, [this] { OnPlay(); });
    onCommand(kPlayAllId, [this] { OnPlayAll(); });
    onCommand(kDeleteId, [this] { OnDelete(); });
    onCommand(kDeleteAllId, [this] { OnDeleteAll(); });
    onCommand(kSyncId, [this] { OnSyncWav(); });
    onCommand(kPrintId, [this] { OnPrint(); });
    onCommand(kCloseId, [this] { OnClose(); });
    // Loaded last, after the header row exists, so the log rows go below it.
    LoadLog();
    return true;
}

void CDlgLogSQL::appendRow(const vyx::ScanLogRow& row)
{
    CMyGridCtrl* g = grid();
    if (!g)
        return;
    const int r = g->InsertRow(row.value(0));
    for (int c = 0; c < vyx::kScanLogColumns; ++c)
        g->SetItemText(r, c, row.value(c));
}

void CDlgLogSQL::LoadLog()
{
    // Flags and kept_ are reset first so a reload starts clean; a missing file leaves an empty
    // log, which a later write creates.
    loadFailed_ = false;
    loadRefused_ = false;
    kept_ = vyx::ScanLogTail();
    if (!QFileInfo::exists(logPath))
        return;
    vyx::ScanLogTail tail = vyx::ReadScanLogTail(logPath, vyx::limits::kScanLogEntries, vyx::limits::kScanLogFileBytes);
    // Not opened: loadFailed_ keeps Delete's and Close's writes from touching the file and makes
    // Synchronize Wav refuse, showing loadError_.
    if (!tail.opened) {
        loadFailed_ = true;  // never written over, at Close or by Synchronize Wav
        loadError_ = tail.error;
        return;
    }
    // A log that failed on the way is set aside before it is rewritten, so no line of it is lost.
    if (!tail.error.isEmpty()) {
        // loadRefused_ makes the next WriteLog move the file aside before writing; the grid stays
        // empty, so no half-read rows are shown.
        loadRefused_ = true;
        vyx::tellFileUnreadable(logPath, tail.error);
        return;
    }
    // Both notices go in one box, separated by a blank line. 61103 takes the entry limit and
    // appears when tail.olderBytes is positive; 61104 takes the count of long lines and
    // kLineBytes.
    QStringList told;
    if (tail.olderBytes > 0)
        told << theLanguage().FormatMessageId(61103, {QString::number(vyx::limits::kScanLogEntries)});
    if (!tail.longLines.isEmpty())
        told << theLanguage().FormatMessageId(
            61104, {QString::number(tail.longLines.size()), QString::number(vyx::limits::kLineBytes)});
    if (!told.isEmpty())
        vyx::tellFileOnce(logPath, told.join(QStringLiteral("\n\n")), MB_ICONINFORMATION);
    if (CMyGridCtrl* g = grid()) {
        g->AppendRows(tail.rows);
        // Each row keeps its place in the file, where the lines not shown stand between them.
        for (int r = 1; r < g->GetRowCount(); ++r)
            g->SetItemData(r, 0, r);
    }
    // The rows are cleared before the tail moves into kept_, so kept_ holds only what the grid
    // does not show, not a second copy of the rows.
    tail.rows.clear();
    kept_ = std::move(tail);
    // -1 means no row is selected after a reload.
    currentRow = -1;
}

QList<int> CDlgLogSQL::rowPlaces() const
{
    QList<int> places;
    if (CMyGridCtrl* g = grid())
        for (int r = 1; r < g->GetRowCount(); ++r)
            places << int(g->GetItemData(r, 0)) - 1;  // 0: a row added since the file was read
    return places;
}

QList<vyx::ScanLogRow> CDlgLogSQL::rows() const
{
    // Cells are gathered row by row in grid order, skipping header row 0; WriteLog writes the rows
    // in this order.
    QList<vyx::ScanLogRow> out;
    if (CMyGridCtrl* g = grid())
        for (int r = 1; r < g->GetRowCount(); ++r) {
            vyx::ScanLogRow row;
            for (int c = 0; c < vyx::kScanLogColumns; ++c)
                row << g->GetItemText(r, c);
            out << row;
        }
    return out;
}

bool CDlgLogSQL::WriteLog(bool dropRecorded)
{
    WaitCursor busy;
    const QList<vyx::ScanLogRow> all = rows();
    // If moving the refused log aside fails, the write stops with message 174 and loadRefused_
    // stays set, so the next write tries again. Once it is moved, nothing of the old file is kept,
    // so kept_ is emptied.
    if (loadRefused_) {
        QString error;
        if (!vyx::setAsideUnreadFile(logPath, &error)) {
            vyx::tellSaveFailed(theLanguage().GetText(174));
            return false;
        }
        loadRefused_ = false;
        kept_ = vyx::ScanLogTail();
    }
    // With no rows and nothing kept there is nothing to write, so the file is removed rather than
    // left empty.
    if (all.isEmpty() && kept_.olderBytes == 0 && kept_.longLines.isEmpty()) {
        QFile::remove(logPath);
        unsaved_ = false;
        return true;
    }
    // rowPlaces lets the writer put the kept lines back between the rows where they stood before.
    if (!vyx::WriteScanLogKeeping(logPath, &kept_, all, dropRecorded, nullptr, rowPlaces())) {
        vyx::tellSaveFailed(theLanguage().GetText(174));
        return false;
    }
    unsaved_ = false;
    // The rows now stand in the file in the grid's order.
    if (CMyGridCtrl* g = grid())
        for (int r = 1; r < g->GetRowCount(); ++r)
            g->SetItemData(r, 0, r);
    // The file now holds what the viewer wrote, so Close and Synchronize Wav may write it again.
    loadFailed_ = false;
    return true;
}

void CDlgLogSQL::onSelect(int row)
{
    currentRow = row;
    updatePlayButton();
}

void CDlgLogSQL::updatePlayButton()
{
    const bool recorderOn = scanHost && scanHost->AudioRecorderOn();
    CMyGridCtrl* g = grid();
    // A recording name counts only when it is longer than 3 characters. The button also stays
    // enabled while the player is playing, so it can stop playback.
    const bool hasAudio = g && currentRow >= 1 && currentRow < g->GetRowCount() && audioCell(g, currentRow).size() > 3;
    if (QWidget* play = GetDlgItem(kPlayId))
        play->setEnabled(recorderOn && (hasAudio || (scanHost && scanHost->ScanPlayerOnUi().IsPlaying())));
}

void CDlgLogSQL::SortByColumn(int column)
{
    CMyGridCtrl* g = grid();
    if (!g || column < 0 || column >= vyx::kScanLogColumns)
        return;
    WaitCursor busy;
    // Clicking the same column again flips the order, while a new column always starts ascending;
    // clicks on 4, 4, 2 give ascending, descending, ascending.
    sortAscending_ = column != sortColumn_ ? true : !sortAscending_;
    sortColumn_ = column;
    // Columns 0, 1, 2 and 4 compare as numbers; the others compare as text.
    const bool numeric = column <= 2 || column == 4;
    g->SortItems(numeric ? &CMyGridCtrl::CompareNumeric : &CMyGridCtrl::pfnCellTextCompare, column, sortAscending_);
    g->Refresh();
}

void CDlgLogSQL::ActivateEntry(int row)
{
    CMyGridCtrl* g = grid();
    if (!g || !mainDialog || row < 1 || row >= g->GetRowCount())
        return;
    // Column 4 is read as a frequency in Hz; a value outside the main dialog's limits leaves the
    // radio untouched.
    const qint64 hz = vyx::DigitsValue(g->GetItemText(row, 4));
    if (hz < qint64(mainDialog->freqLowerLimit()) || hz > qint64(mainDialog->freqUpperLimit()))
        return;
    // Set first because MainFrequencyToBcd converts the main frequency that this sets.
    mainDialog->setMainFrequency(double(hz));
    // 05 carries the first BCD byte in the sub-command place, the other four as data.
    std::uint8_t bcd[5] = {};
    std::uint8_t buffer[255] = {};
    // If the conversion fails nothing is sent, but Resync still runs.
    if (mainDialog->MainFrequencyToBcd(bcd)) {
        std::copy(bcd + 1, bcd + 5, buffer);
        mainDialog->SendCommand(0x05, bcd[0], buffer, false);
    }
    mainDialog->Resync();
}

void CDlgLogSQL::OnActivate() { ActivateEntry(currentRow); }

bool CDlgLogSQL::playRow(int row)
{
    CMyGridCtrl* g = grid();
    if (!g || !scanHost || row < 1 || row >= g->GetRowCount())
        return false;
    const QString file = audioCell(g, row);
    // Cells of 3 characters or fewer mean the row has no recording.
    if (file.size() <= 3)
        return false;
    // A log line names its recording; it never leads outside the recording folder.
    if (!vyx::IsBareFileName(file))
        return false;
    vyx::ScanPlayer& player = scanHost->ScanPlayerOnUi();
    // A non-zero result means playback did not start; Play All then moves on to the next row.
    if (player.Play(true, file, recordingFolder, this) != 0)
        return false;
    // The slider stays disabled while a row plays and is enabled again when PlaybackDoneEvent
    // arrives or OnPlay stops the player.
    player.SetSliderEnabled(false);
    SetDlgItemText(kPlayId, text(1409));
    if (QWidget* play = GetDlgItem(kPlayId)) {
        ToolTip().AddTool(play, 1278);
        play->setEnabled(true);
    }
    return true;
}

void CDlgLogSQL::OnPlay()
{
    if (!scanHost)
        return;
    vyx::ScanPlayer& player = scanHost->ScanPlayerOnUi();
    // Play toggles: while playing it stops the player, otherwise it starts the selected row.
    if (player.IsPlaying()) {
        player.Play(false, QStringLiteral("AUTO"), QString(), nullptr);
        player.SetSliderEnabled(true);
        return;
    }
    playRow(currentRow);
}

void CDlgLogSQL::OnPlayAll()
{
    if (!scanHost)
        return;
    vyx::ScanPlayer& player = scanHost->ScanPlayerOnUi();
    // A second press ends the run, stops the player and restores the button's caption 1407 and
    // tooltip 1406.
    if (playAllActive) {
        playAllActive = false;
        player.Play(false, QStringLiteral("AUTO"), QString(), nullptr);
        SetDlgItemText(kPlayAllId, text(1407));
        if (QWidget* w = GetDlgItem(kPlayAllId))
            ToolTip().AddTool(w, 1406);
        return;
    }
    CMyGridCtrl* g = grid();
    if (!g)
        return;
    // Each row tried is focused and selected. The first row that plays becomes currentRow and
    // marks the run active, and rows without a playable recording are passed over; if none plays,
    // playAllActive stays false.
    for (int r = 1; r < g->GetRowCount(); ++r) {
        g->SetFocusCell(r, 0);
        g->SelectRow(r);
        g->EnsureVisible(r, 0);
        if (playRow(r)) {
            currentRow = r;
            playAllActive = true;
            SetDlgItemText(kPlayAllId, text(1408));
            if (QWidget* w = GetDlgItem(kPlayAllId))
                ToolTip().AddTool(w, 1278);
            return;
        }
    }
}

void CDlgLogSQL::PlayNext()
{
    CMyGridCtrl* g = grid();
    if (g)
        for (int r = currentRow + 1; r < g->GetRowCount(); ++r) {
            g->SetFocusCell(r, 0);
            g->SelectRow(r);
            g->EnsureVisible(r, 0);
            if (playRow(r)) {
                currentRow = r;
                return;
            }
        }
    playAllActive = false;
    SetDlgItemText(kPlayAllId, text(1407));
    if (QWidget* w = GetDlgItem(kPlayAllId))
        ToolTip().AddTool(w, 1406);
}

bool CDlgLogSQL::event(QEvent* e)
{
    // When playback ends, Play's caption, tooltip and the slider are restored first. A Play All
    // run then advances before updatePlayButton reads the new state.
    if (e->type() == vyx::PlaybackDoneEvent::type()) {
        SetDlgItemText(kPlayId, text(1277));
        if (QWidget* play = GetDlgItem(kPlayId))
            ToolTip().AddTool(play, 1274);
        if (scanHost)
            scanHost->ScanPlayerOnUi().SetSliderEnabled(true);
        if (playAllActive)
            PlayNext();
        updatePlayButton();
        return true;
    }
    return CMyFontDialog::event(e);
}

void CDlgLogSQL::OnDelete()
{
    // The question defaults to No.
    if (theLanguage().MessageBox(1402, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    CMyGridCtrl* g = grid();
    if (!g || currentRow < 1 || currentRow >= g->GetRowCount())
        return;
    const QString file = audioCell(g, currentRow);
    // The recording is removed only when its name is over 4 characters and a bare file name, so a
    // name with a path never reaches outside the recording folder.
    if (file.size() > 4 && vyx::IsBareFileName(file))
        QFile::remove(QDir(recordingFolder).filePath(file));
    g->DeleteRow(currentRow);
    // Selection moves to the row above; deleting row 1 leaves currentRow 0, the header row, which
    // is focused but not selected.
    currentRow = std::max(0, currentRow - 1);
    g->SetFocusCell(currentRow, 0);
    if (currentRow >= 1)
        g->SelectRow(currentRow);
    g->EnsureVisible(currentRow, 0);
    g->Refresh();
    updatePlayButton();
    // The entry deleted is gone from the log at once, as its recording is.
    unsaved_ = true;
    // With loadFailed_ set, the deletion reaches only the grid, and OnClose skips the write as
    // well.
    if (!loadFailed_)
        WriteLog();
}

void CDlgLogSQL::OnDeleteAll()
{
    if (theLanguage().MessageBox(1404, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    {
        WaitCursor busy;
        // going starts as the result of removing the log, so a failed removal of the log means no
        // recording is removed. After that, the loop stops at the first wav whose removal fails.
        bool going = QFile::remove(logPath);
        const QStringList wavs =
            QDir(recordingFolder).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : wavs) {
            if (!going)
                break;
            going = QFile::remove(QDir(recordingFolder).filePath(name));
        }
        if (CMyGridCtrl* g = grid()) {
            g->SetRowCount(1);
            g->Refresh();
        }
        currentRow = -1;
        kept_ = vyx::ScanLogTail();  // the whole log went, the part not shown too
    }
    // With the grid and kept_ empty, WriteLog removes the file and clears unsaved_; a refused log
    // is set aside first.
    WriteLog();
}

void CDlgLogSQL::OnSyncWav()
{
    // A log that is there but could not be read holds entries the viewer never saw: rebuilt
    // from the recordings alone, it would lose them all.
    if (loadFailed_) {
        theLanguage().MessageBoxText(theLanguage().FormatMessageId(61121, {QDir::toNativeSeparators(logPath), loadError_}),
                                     MB_OK | MB_ICONWARNING);
        return;
    }
    {
        WaitCursor busy;
        CMyGridCtrl* g = grid();
        if (!g)
            return;
        // Rows naming a recording are removed from the bottom up, so each deletion shifts only
        // rows already checked; rows without a recording stay.
        for (int r = g->GetRowCount() - 1; r >= 1; --r)
            if (audioCell(g, r).size() > 3)
                g->DeleteRow(r);
        const QStringList names =
            QDir(recordingFolder).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        // One row is appended per .wav file, in case-insensitive name order; these rows carry item
        // data 0, which rowPlaces reports as -1.
        for (const QString& name : names)
            appendRow(vyx::ScanLogRowFromRecording(name));
        currentRow = -1;
        g->Refresh();
    }
    // The entries not shown that name a recording go too: every recording present has its row.
    WriteLog(true);
}

void CDlgLogSQL::OnPrint()
{
    CMyGridCtrl* g = grid();
    if (!g)
        return;
    // The title is the main caption followed by "  ----  ScanLog"; without a scan host the caption
    // part is empty.
    g->SetPrintTitle(QStringLiteral("%1  ----  ScanLog").arg(scanHost ? scanHost->MainCaption() : QString()));
    g->SetPageText(text(1206));
    g->Print(this, QCoreApplication::applicationName() + QStringLiteral(" ScanLog"));
}

bool CDlgLogSQL::PrintTo(QPrinter& printer)
{
    CMyGridCtrl* g = grid();
    if (!g)
        return false;
    g->SetPrintTitle(QStringLiteral("%1  ----  ScanLog").arg(scanHost ? scanHost->MainCaption() : QString()));
    g->SetPageText(text(1206));
    // True only when the grid's PrintTo returns a positive value.
    return g->PrintTo(printer) > 0;
}

void CDlgLogSQL::OnClose()
{
    // Clearing playAllActive keeps a later PlaybackDoneEvent from starting the next row after the
    // dialog closes.
    if (scanHost && scanHost->ScanPlayerOnUi().IsPlaying()) {
        playAllActive = false;
        scanHost->ScanPlayerOnUi().Play(false, QStringLiteral("AUTO"), QString(), nullptr);
    }
    // What Delete could not write is written now; a log nobody changed, or one that could not be
    // read, is left as it is.
    if (unsaved_ && !loadFailed_)
        WriteLog();
    // Geometry is saved only in the normal state, so the profile keeps the last normal rectangle.
    // Right and bottom are stored as left plus width and top plus height, the form OnInitDialog
    // reads back.
    if (!isMinimized() && !isMaximized()) {
        QSettings profile(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
        profile.beginGroup(QStringLiteral("ScanLog"));
        const QRect r = geometry();
        profile.setValue(QStringLiteral("Top"), r.top());
        profile.setValue(QStringLiteral("Bottom"), r.top() + r.height());
        profile.setValue(QStringLiteral("Left"), r.left());
        profile.setValue(QStringLiteral("Right"), r.left() + r.width());
        profile.endGroup();
    }
    EndDialog(2);
}

void CDlgLogSQL::resizeEvent(QResizeEvent* event)
{
    CMyFontDialog::resizeEvent(event);
    // The base class handles the event first; then resizer_ shifts the controls by the change from
    // the last size.
    resizer_.apply(this, event->size());
}
