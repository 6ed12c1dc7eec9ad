#pragma once
// CUtility: the utility page among the main window's tab pages: the band and mode limits, the
// setup dialog, the start-up programs, backup and restore of the program's data and settings,
// the update check, the four print jobs, the show/hide boxes of the floating windows and the
// reset of the stored window positions.
#include "controls/TabPageSSL.h"

#include <functional>

namespace vyx {
class MainDialogHost;
class UtilityHost;
}

class CUtility : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 152;
    explicit CUtility(QWidget* parent = nullptr);
    ~CUtility() override;

    vyx::MainDialogHost* mainDialog = nullptr;
    vyx::UtilityHost* tools = nullptr;

    // The print jobs chosen (check boxes 1131, 1129, 1128, 1133).
    int printBandLimits = 0;
    int printMemories = 0;
    int printSplits = 0;
    int printSkeds = 0;

    // The folder chooser (caption, prompt, start folder) -> chosen folder, empty when cancelled.
    // Tests answer it; by default CPathDialog.
    std::function<QString(const QString&, const QString&, const QString&)> choosePath;

    void OnBackup();
    void OnRestore();
    void OnUpdateCheck();
    void OnPrint();
    void PrintSplits();
    void PrintSkeds();
    void PrintBandLimits();
    void OnShowWindow(int id);
    void OnResetWindowPosition();
    void OnLimits();
    void OnStartup();

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    QString startFolder() const;
};

extern CUtility* g_pUtility;
