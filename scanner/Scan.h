#pragma once
// CScan: the scanner page among the main window's tab pages. For now the page with its mode
// list and its [Scanner] settings, read when the page opens and written back at exit.
#include "controls/TabPageSSL.h"

#include <QString>

namespace vyx {
class MainDialogHost;

// The [Scanner] keys the page keeps.
struct ScannerSettings {
    int frStart = 0;
    int frStop = 0;
    int filter = 0;  // 1..3 as stored
    int memories = 0;
    QString step = QStringLiteral("5 KHz");
    QString mode = QStringLiteral("FM");
    int speed = 0;
    int bank = 0;
    int pause1 = 0;
    int pause2 = 0;
    int onlySelected = 1;
    int log = 1;
    int record = 1;
    int minSig = 0;
};
}  // namespace vyx

class CScan : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    static constexpr int kModeListId = 1015;

    explicit CScan(QWidget* parent = nullptr);

    vyx::MainDialogHost* mainDialog = nullptr;
    QString logFilePath;      // data folder + "ScanLog.dat"
    QString recordingFolder;  // data folder + "ScanLog/"
    vyx::ScannerSettings settings;

    // Writes the [Scanner] keys.
    void SaveSettings();
    void LoadSettings();

protected:
    bool OnInitDialog() override;
};

extern CScan* g_pScan;
