#pragma once
// CDlgLogSQL: the scan log viewer. Shows ScanLog.dat in a grid; tunes the radio to a logged
// frequency, plays one recording or all of them, deletes entries with their recordings, empties
// the log, rebuilds it from the recordings present and prints it. A log line's audio file is
// played or deleted only as a bare name in the recording folder.
#include "controls/MyFontDialog.h"
#include "scanner/GridDialogResize.h"
#include "scanner/ScanFiles.h"

class CMyGridCtrl;

namespace vyx {
class MainDialogHost;
class ScanPageHost;
}  // namespace vyx

class CDlgLogSQL : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 233;
    static constexpr int kGridId = 1166, kActivateId = 3, kPlayId = 1198, kPlayAllId = 1199, kDeleteId = 1296;
    static constexpr int kDeleteAllId = 1140, kSyncId = 1141, kPrintId = 1139, kCloseId = 2;

    explicit CDlgLogSQL(QWidget* parent = nullptr);

    vyx::MainDialogHost* mainDialog = nullptr;
    vyx::ScanPageHost* scanHost = nullptr;
    QString logPath;
    QString recordingFolder;
    int currentRow = -1;
    bool playAllActive = false;

    // Shows the newest entries of ScanLog.dat (limits::kScanLogEntries at most); what it does not
    // show stays in the file.
    void LoadLog();
    // Rewrites ScanLog.dat: what was not shown, as it was and where it stood among the rows, and
    // the rows (with `dropRecorded`, the entries not shown that name a recording are left out).
    // With nothing to write the file is deleted. False after message 174. Delete, Delete All and
    // Synchronize Wav write at once; Close writes only what a failed write left.
    bool WriteLog(bool dropRecorded = false);
    void ActivateEntry(int row);
    void PlayNext();
    void SortByColumn(int column);

    void OnActivate();
    void OnPlay();
    void OnPlayAll();
    void OnDelete();
    void OnDeleteAll();
    void OnSyncWav();
    bool PrintTo(class QPrinter& printer);
    void OnPrint();
    void OnClose();

    CMyGridCtrl* grid() const;
    QList<vyx::ScanLogRow> rows() const;
    // For each row, its place among the rows of the file as last read or written; -1 for a row
    // added since.
    QList<int> rowPlaces() const;
    // The log could not be read when the viewer opened: it is then never rewritten, by Close or
    // by Synchronize Wav.
    bool loadFailed() const { return loadFailed_; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void OnOK() override {}
    void OnCancel() override { OnClose(); }
    bool event(QEvent* e) override;

private:
    vyx::GridDialogResize resizer_{1166, 1167};
    void onSelect(int row);
    void updatePlayButton();
    // Starts the playback of `row`; true when it runs.
    bool playRow(int row);
    void appendRow(const vyx::ScanLogRow& row);
    QString text(int id) const;
    int sortColumn_ = -1;
    bool sortAscending_ = true;
    bool loadFailed_ = false;   // the log is there but could not be opened: never rewritten
    QString loadError_;         // why it could not be opened
    bool loadRefused_ = false;  // reading the log failed on the way: set aside before a rewrite
    bool unsaved_ = false;      // a change of the rows is not in the file yet
    vyx::ScanLogTail kept_;     // what the viewer does not show, written back as it is
};
