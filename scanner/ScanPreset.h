#pragma once
// CScanPreset: the scan presets of ScanPreset.Dat in a grid; create, replace (by description),
// delete and sort them, and hand one setting back to the scanner page (Select).
#include "controls/MyFontDialog.h"
#include "scanner/GridDialogResize.h"
#include "shared/DataFiles.h"
#include "scanner/ScanFiles.h"

class CMyGridCtrl;

namespace vyx {
class MainDialogHost;
}

class CScanPreset : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 322;
    static constexpr int kGridId = 1166, kDescriptionId = 1056, kStartId = 1055, kEndId = 1058;
    static constexpr int kModeId = 1015, kFilterId = 1028, kStepId = 1016;
    static constexpr int kSelectId = 1113, kAbortId = 1114, kSaveId = 1258, kDeleteId = 1296, kNewId = 1117;

    explicit CScanPreset(QWidget* parent = nullptr);

    vyx::MainDialogHost* mainDialog = nullptr;
    QString presetFile;
    int sortColumn = 1;
    bool sortAscending = true;
    bool chosen = false;
    int chosenStart = 0;
    int chosenEnd = 0;
    QString chosenMode, chosenFilter, chosenStep;

    void LoadPresets();
    // Writes the file (and the sort keys); Save and Delete do so at once. A file that holds what
    // the dialog would write is not written again. False after an error (message 195 shown).
    bool SavePresets();
    // Sorts by `column`: ascending when it differs from the current column, else the other way.
    void SortByColumn(int column);
    void SortBy(int column, bool ascending);
    void ShowRow(int row);
    // The first preset row whose description equals `text` in any case; -1 when none.
    int FindPreset(const QString& text) const;

    void OnSave();
    void OnDelete();
    void OnNew();
    void OnSelect();
    void OnAbort();

    CMyGridCtrl* grid() const;
    QList<vyx::ScanPresetEntry> presets() const;
    // For each preset row, the place of its line in the file as read; -1 for a preset added.
    QList<int> presetKeys() const;

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;
    void OnOK() override {}
    // Esc: the dialog ends with Cancel; what Save and Delete wrote stays, nothing more is written.
    void OnCancel() override
    {
        ending_ = true;
        EndDialog(2);
    }
    // The close box ends it as Abort does: the presets are written.
    void closeEvent(QCloseEvent* event) override;

private:
    vyx::GridDialogResize resizer_{1166, 1167};
    bool loadFailed_ = false;   // the file is there but could not be opened: never written
    vyx::ReadLineBytes readBytes_;  // the bytes of the lines read from the file
    vyx::ListFile file_;
    bool ending_ = false;  // Select, Abort or Esc is ending the dialog
    bool checkLimits(int start, int end);
    void selectPrefix(int id, const QString& text);
};
