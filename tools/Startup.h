#pragma once
// CStartup: the editor of the programs started with this one (Startup.dat). It works on its own
// copy of the list; OK writes the file, Abort leaves it as it was.
#include "controls/MyFontDialog.h"
#include "mainwindow/StartupPrograms.h"
#include "shared/DataFiles.h"
#include "shared/TextCodec.h"

#include <QList>

namespace vyx {
class MainDialogHost;
}

class CStartup : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 272;
    CStartup();
    ~CStartup() override;

    vyx::MainDialogHost* mainDialog = nullptr;

    // The working copy, in list order (the description list 1218 shows their descriptions).
    QList<vyx::StartupEntryLine> entries;

    void LoadEntries();
    // Writes the list (OK does); a file that holds what the dialog would write is not written
    // again. False (after message 1309) when the file could not be written.
    bool SaveEntries();
    void OnSave();
    void OnDelete();
    void OnBrowse();
    void ShowSelection();
    void Select(int index);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    QString filePath() const;
    void refreshList();
    vyx::ReadLineBytes readBytes_;  // the bytes of the lines read from Startup.dat
    QList<int> entryKeys_;          // for each entry, its place among the lines read; -1 for one added
    vyx::ListFile file_;            // Startup.dat, set aside before OK writes it when it holds more than the list
};
