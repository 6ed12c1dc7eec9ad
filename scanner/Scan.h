#pragma once
// CScan: the scanner page among the main window's tab pages. It sets the radio up for a
// programmed scan (between the edges written into memories 100 and 101 of bank 1) or a memory
// scan of one bank, starts it, and hands the watching of the running scan to the scan thread
// (CScanGest). Stop ends the scan; the same button then reads Resume. The page also opens the
// scan presets, the scan log viewer and the frequencies to ignore. Settings: [Scanner].
#include "controls/TabPageSSL.h"
#include "platform/EndLedger.h"
#include "scanner/ScanGest.h"
#include "scanner/ScanLogic.h"

#include <QFile>
#include <QString>

#include <memory>

namespace vyx {
class MainDialogHost;
class ScanPageHost;
}  // namespace vyx

class CScan : public CTabPageSSL {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 141;
    static constexpr int kStartFreqId = 1055;
    static constexpr int kEndFreqId = 1058;
    static constexpr int kModeListId = 1015;
    static constexpr int kFilterId = 1028;
    static constexpr int kStepId = 1016;
    static constexpr int kSpeedId = 1031;
    static constexpr int kScanMemoryId = 1056;
    static constexpr int kBankId = 1294;
    static constexpr int kOnlySelectedId = 1059;
    static constexpr int kExcludedId = 1181;
    static constexpr int kPresetId = 1180;
    static constexpr int kStartId = 1057;
    static constexpr int kStopId = 1024;
    static constexpr int kMinSigId = 1030;
    static constexpr int kPause1Id = 1060;
    static constexpr int kPause2Id = 1061;
    static constexpr int kLogId = 1029;
    static constexpr int kRecordId = 1112;
    static constexpr int kViewLogId = 1179;

    explicit CScan(QWidget* parent = nullptr);
    ~CScan() override;

    vyx::MainDialogHost* mainDialog = nullptr;
    vyx::ScanPageHost* scanHost = nullptr;
    QString logFilePath;      // data folder + "ScanLog.dat"
    QString recordingFolder;  // data folder + "ScanLog/"
    vyx::ScanParams params;
    CScanGest scanThread;
    bool scanStopped = false;
    // The clock of the scan runs; null: the PC's clock.
    vyx::ScanClock* scanClock = nullptr;

    // Writes the [Scanner] keys from the controls.
    void SaveSettings();
    void LoadExcluded();
    // True while an excluded frequency is set (the Fr. Exc. button shows it).
    bool excludedActive() const { return excludedActive_; }

    void OnStart();
    void OnStop();
    void OnScanMemory();
    void OnLogClicked();
    void OnRecordClicked();
    void OnPreset();
    void OnExcluded();
    void OnViewLog();
    // Ends a running scan as Stop does (page destruction, program exit).
    void OnDestroy();

    bool StartScan(bool resume);
    bool StartMemoryScan(bool resume);
    bool StartProgrammedScan(bool resume);
    void EnableControls(bool enable);

protected:
    bool OnInitDialog() override;

private:
    bool isTicked(int id) const;
    void setTicked(int id, bool on);
    double numberOf(int id) const;
    void setNumber(int id, double value);
    void selectByPrefix(int id, const QString& text);
    int comboIndex(int id) const;
    QString comboText(int id) const;
    void setStopCaption(int textId, int tooltipId);
    void send(std::uint8_t cmd, std::uint8_t sub, const std::vector<std::uint8_t>& data, bool wait);
    bool startThread();
    // Waits, keeping the UI going, until the scan thread has ended.
    void waitForThread();
    // What Stop does once the thread has ended: the run's recording and the recorder's box,
    // the log file, the radio's scan.
    void finishRun(bool waitForRadio);
    // The radio is about to scan: listed in the end ledger until the stop is out.
    void radioScans();
    vyx::endledger::Scope scanChange_;
    void onRunEndedByItself();
    bool limitsError(int start, int end);

    std::unique_ptr<QFile> logFile_;
    std::unique_ptr<vyx::ScanLogSink> logSink_;
    std::unique_ptr<vyx::UiScanRecorder> uiRecorder_;
    vyx::SystemScanClock clock_;
    bool excludedActive_ = false;
    bool initialised_ = false;
};

extern CScan* g_pScan;
