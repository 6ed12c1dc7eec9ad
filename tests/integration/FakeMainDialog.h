/*
 * Stands in for the main window behind vyx::MainDialogHost: each override either records what it
 * was asked (in lists, strings or counters) or answers from a public field a test sets beforehand.
 * Settings live in a real CIni on IC7000VYX.ini inside the folder given to the constructor. A few
 * members tie state together: setMainFrequency, MainFrequencyToBcd, OnFrequencyEntered and
 * copyMainToSecondDisplay share mainHz, AskVfoInUse may replace vfo with askedVfo, and the VFO
 * visit log stamps each entry with how many commands sent held then, so a test can see where a
 * visit fell in the command stream.
 */
#pragma once
// A main window for the companion tests: records what the companions send and call, keeps its
// settings in a real INI file of a temporary program folder.
#include "integration/MainDialogHost.h"
#include "mainwindow/PanelBands.h"
#include "shared/Ini.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>
#include <functional>

namespace vyxtest {

// One command as SendCommand saw it; equality compares all three fields, so a test can match a
// whole expected list with ==.
struct SentCommand {
    int cmd;
    int sub;
    QByteArray data;  // the first bytes of the parameter buffer (empty without one)
    bool operator==(const SentCommand& o) const { return cmd == o.cmd && sub == o.sub && data == o.data; }
};

class FakeMainDialog : public vyx::MainDialogHost {
public:
    // The folder gets a trailing slash only when it lacks one, so folder_ plus a file name is a
    // path; ini_ is built from folder_, which works because folder_ is declared first.
    explicit FakeMainDialog(const QString& folder) : folder_(folder.endsWith('/') ? folder : folder + '/'),
                                                     ini_(folder_ + QStringLiteral("IC7000VYX.ini")) {}

    std::uint64_t LastQueuedSequence() const override { return 0; }
    // Keeps the first dataBytes bytes of the buffer (3 unless a test changes it), so a non-null
    // buffer must hold at least that many; a null buffer records an empty array.
    void SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool) override {
        sent.append({cmd, sub, data ? QByteArray(reinterpret_cast<const char*>(data), dataBytes) : QByteArray()});
    }
    void Resync() override { ++resyncs; }
    void NotifyListeners(int code, int value) override { notified.append({code, value}); }
    // Counts each wait; pumpResult tells the caller whether to go on.
    bool PumpWait(int) override { ++pumpWaits; return pumpResult; }
    CIni& ini() override { return ini_; }
    QString dataFolder() const override { return folder_; }
    QStringList modeNames() const override {
        return {"LSB", "USB", "AM", "CW", "RTTY", "FM", "WFM", "CW-R", "RTTY-R", "DV"};
    }
    bool rigTransmitting() const override { return transmitting; }
    int rigModel() const override { return model; }
    int utcOffsetHours() const override { return utcOffset; }
    int currentVfo() const override { return vfo; }
    void setCurrentVfo(int v) override { vfo = v; }
    // v & 1 maps any VFO number onto the two buttons, so 0 and 2 share button 0.
    bool vfoButtonChecked(int v) const override { return vfoButtons[v & 1]; }
    void setVfoButtonChecked(int v, bool on) override { vfoButtons[v & 1] = on; }
    void OnVfoA() override { calls << QStringLiteral("OnVfoA"); }
    void OnVfoB() override { calls << QStringLiteral("OnVfoB"); }
    void setSplitButtonChecked(bool on) override { splitButton = on; }
    void setMainFrequency(double hz) override { mainHz = hz; }
    // Packs mainHz, its fraction dropped, into five bytes of two decimal digits each, lowest pair
    // first with the units digit in the low nibble: 145500000 gives 00 00 50 45 01. Outside the
    // limits it returns false and leaves bcd untouched.
    bool MainFrequencyToBcd(std::uint8_t* bcd) override {
        if (mainHz < freqLowerLimit() || mainHz > freqUpperLimit()) return false;
        long long v = (long long)mainHz;
        for (int i = 0; i < 5; ++i) { bcd[i] = std::uint8_t((v % 10) | ((v / 10 % 10) << 4)); v /= 100; }
        return true;
    }
    void ShowTxFrequency() override { calls << QStringLiteral("ShowTxFrequency"); }
    void enableStoreButton(bool on) override { storeEnabled = on; }
    void ShowMemoryBank(bool show, int bank, int memory) override {
        calls << QStringLiteral("ShowMemoryBank %1 %2 %3").arg(show).arg(bank).arg(memory);
    }
    void SaveBankEditor(int bank) override { calls << QStringLiteral("SaveBankEditor %1").arg(bank); }
    void setDriverSetupDone(bool on) override { driverSetupDone = on; }
    // Logs the call, then runs the test's hook if one is set.
    void FreeRigDriver() override {
        calls << QStringLiteral("FreeRigDriver");
        if (freeRigDriver) freeRigDriver();
    }
    bool driverMode() const override { return driver; }
    vyx::BandEntry& bandRow(int row) override { return bands[std::size_t(row)]; }
    // Clears driver, so driverMode reports false afterwards.
    void GoOffline() override {
        calls << QStringLiteral("GoOffline");
        driver = false;
    }
    bool RunLanguageDialog() override {
        calls << QStringLiteral("RunLanguageDialog");
        return languageChosen;
    }
    double freqLowerLimit() const override { return lowerLimit; }
    double freqUpperLimit() const override { return upperLimit; }
    bool driverHasAudio() const override { return driverAudio; }
    bool driverRecording() const override { return remoteRecording; }
    bool DrvSupportRecording() override { return supportRecording; }
    bool DrvSupportMainRecording() override { return supportMainRecording; }
    // Logs start, file and folder; the two trailing flags are not kept.
    bool DrvRecording(bool start, const QString& file, const QString& folder, bool, bool) override {
        calls << QStringLiteral("DrvRecording %1 %2 %3").arg(start).arg(file, folder);
        return drvRecordingResult;
    }
    void DrvAudioPause(int pause) override { audioPauses.append(pause); }
    bool panelButtonChecked(int id) const override { return checkedButtons.contains(id); }
    int panelSliderPosition(int id) const override { return sliders.value(id, 0); }
    double mainFrequency() const override { return mainHz; }
    int modeCode() const override { return mode; }
    int filterNumber() const override { return filter; }
    void setFilterNumber(int f) override { filter = f; }
    void SetMode(std::uint8_t code) override { calls << QStringLiteral("SetMode %1").arg(code); mode = code; }
    void SetFilter(int f) override { calls << QStringLiteral("SetFilter %1").arg(f); }
    void OnFrequencyEntered() override { calls << QStringLiteral("OnFrequencyEntered %1").arg(qint64(mainHz)); }
    void ReadAll() override { calls << QStringLiteral("ReadAll"); }
    // Only while vfo is still 249 does a non-negative askedVfo replace it; the answer is true once
    // vfo is anything else, so with askedVfo at -1 and vfo at 249 it returns false.
    bool AskVfoInUse() override {
        calls << QStringLiteral("AskVfoInUse");
        if (vfo == 249 && askedVfo >= 0) vfo = askedVfo;
        return vfo != 249;
    }
    void setOtherVfoModeAndFilter(const QString& modeText, int f) override {
        otherVfoMode = modeText;
        otherVfoFilter = f;
    }
    void copyMainToSecondDisplay() override { subHz = mainHz; }
    // A visit of the other VFO, as "leave <vfo> at <n>", "stay at <n>" and "back at <n>", n being
    // how many commands had been sent then.
    void LeaveUsersVfo(int v) override { visits << QStringLiteral("leave %1 at %2").arg(v).arg(sent.size()); }
    void BackToUsersVfo() override { visits << QStringLiteral("back at %1").arg(sent.size()); }
    bool StayOnOtherVfo() override {
        visits << QStringLiteral("stay at %1").arg(sent.size());
        return stayResult;
    }

    QList<SentCommand> sent;
    QStringList visits;
    bool stayResult = true;  // false: the program ends during the visit
    QList<QPair<int, int>> notified;
    QStringList calls;
    int resyncs = 0;
    int pumpWaits = 0;
    bool pumpResult = true;  // false: the program is closing
    // The value AskVfoInUse replaces with the user's answer.
    int vfo = 249;
    bool vfoButtons[2] = {false, false};
    bool splitButton = false;
    bool storeEnabled = true;
    bool transmitting = false;
    bool driverSetupDone = false;
    bool driver = false;
    // Runs when FreeRigDriver is asked for (nothing is unloaded unless a test says so).
    std::function<void()> freeRigDriver;
    bool driverAudio = false;
    bool remoteRecording = false;
    bool supportRecording = false;
    bool supportMainRecording = false;
    bool drvRecordingResult = true;
    QList<int> audioPauses;
    // bandRow indexes this array directly, so a row must be 0 to kBandRows - 1.
    std::array<vyx::BandEntry, vyx::kBandRows> bands{};
    bool languageChosen = true;
    // The range MainFrequencyToBcd checks mainHz against, read back through freqLowerLimit and
    // freqUpperLimit.
    double lowerLimit = 30000.0;
    double upperLimit = 470000000.0;
    double mainHz = 0;
    int model = 0;
    int utcOffset = 127;
    double subHz = 0;
    QList<int> checkedButtons;
    QHash<int, int> sliders;
    int mode = 0xFF;
    int filter = 0;
    int askedVfo = -1;  // what the user answers when asked for the VFO in use; -1 cancels
    QString otherVfoMode;
    // Stays -1 until setOtherVfoModeAndFilter is called.
    int otherVfoFilter = -1;
    int dataBytes = 3;  // how many parameter bytes a recorded command keeps

private:
    // Always ends in a slash; declared before ini_, which the constructor builds from it.
    QString folder_;
    CIni ini_;
};

}  // namespace vyxtest
