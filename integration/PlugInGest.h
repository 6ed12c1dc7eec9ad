#pragma once
// CPlugInGest: the plug-in manager. Lists every plug-in file of the PlugIn folder; creates,
// changes and deletes them, and copies a plug-in into the start-up programs (Startup.dat).
#include "controls/MyFontDialog.h"
#include "integration/PlugInFile.h"

#include <QList>

namespace vyx {
class MainDialogHost;
}

class CPlugInGest : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 278;
    CPlugInGest();
    ~CPlugInGest() override;

    vyx::MainDialogHost* mainDialog = nullptr;

    struct Entry {
        QString name;
        QString description;
        QString program;
        vyx::ReadLineBytes read;  // the bytes of the file's lines
    };
    // Every plug-in file of the folder, in listing order.
    QList<Entry> entries;
    QString pluginFolder;

    void FillList();
    void ShowSelection();
    void OnBrowse();
    void OnSave();
    void OnDelete();
    void OnCopyToStartup();
    void SelectFirst();

protected:
    bool OnInitDialog() override;

private:
    QString shownName_;
    QString shownProgram_;
};
