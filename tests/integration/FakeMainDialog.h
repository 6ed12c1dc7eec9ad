#pragma once
// A main window for the companion tests: records what the companions send and call, keeps its
// settings in a real INI file of a temporary program folder.
#include "integration/MainDialogHost.h"
#include "shared/Ini.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstring>

namespace vyxtest {

struct SentCommand {
    int cmd;
    int sub;
    QByteArray data;  // the first bytes of the parameter buffer (empty without one)
    bool operator==(const SentCommand& o) const { return cmd == o.cmd && sub == o.sub && data == o.data; }
};

class FakeMainDialog : public vyx::MainDialogHost {
public:
    explicit FakeMainDialog(const QString& folder) : folder_(folder.endsWith('/') ? folder : folder + '/'),
                                                     ini_(folder_ + QStringLiteral("IC7000VYX.ini")) {}

    void SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool) override {
        sent.append({cmd, sub, data ? QByteArray(reinterpret_cast<const char*>(data), dataBytes) : QByteArray()});
    }
    void Resync() override { ++resyncs; }
    void NotifyListeners(int code, int value) override { notified.append({code, value}); }
    bool PumpWait(int) override { ++pumpWaits; return true; }
    CIni& ini() override { return ini_; }
    QString dataFolder() const override { return folder_; }
    QStringList modeNames() const override {
        return {"LSB", "USB", "AM", "CW", "RTTY", "FM", "WFM", "CW-R", "RTTY-R", "DV"};
    }
    bool rigTransmitting() const override { return transmitting; }
    int rigModel() const override { return model; }
    double freqLowerLimit() const override { return lowerHz; }
    double freqUpperLimit() const override { return upperHz; }
    int utcOffsetHours() const override { return utcOffset; }
    void copyMainToSecondDisplay() override { calls << QStringLiteral("copyMainToSecondDisplay"); }
    int currentVfo() const override { return vfo; }
    void setCurrentVfo(int v) override { vfo = v; }
    bool vfoButtonChecked(int v) const override { return vfoButtons[v & 1]; }
    void setVfoButtonChecked(int v, bool on) override { vfoButtons[v & 1] = on; }
    void OnVfoA() override { calls << QStringLiteral("OnVfoA"); }
    void OnVfoB() override { calls << QStringLiteral("OnVfoB"); }
    void setSplitButtonChecked(bool on) override { splitButton = on; }
    void setMainFrequency(double hz) override { mainHz = hz; }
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
    void FreeRigDriver() override { calls << QStringLiteral("FreeRigDriver"); }
    bool driverMode() const override { return driver; }
    bool driverHasAudio() const override { return driverAudio; }
    bool driverRecording() const override { return remoteRecording; }
    bool DrvSupportRecording() override { return supportRecording; }
    bool DrvSupportMainRecording() override { return supportMainRecording; }
    bool DrvRecording(bool start, const QString& file, const QString& folder, bool, bool) override {
        calls << QStringLiteral("DrvRecording %1 %2 %3").arg(start).arg(file, folder);
        return drvRecordingResult;
    }
    void DrvAudioPause(int pause) override { audioPauses.append(pause); }

    QList<SentCommand> sent;
    QList<QPair<int, int>> notified;
    QStringList calls;
    int resyncs = 0;
    int pumpWaits = 0;
    int vfo = 249;
    bool vfoButtons[2] = {false, false};
    bool splitButton = false;
    bool storeEnabled = true;
    bool transmitting = false;
    bool driverSetupDone = false;
    bool driver = false;
    bool driverAudio = false;
    bool remoteRecording = false;
    bool supportRecording = false;
    bool supportMainRecording = false;
    bool drvRecordingResult = true;
    QList<int> audioPauses;
    double mainHz = 0;
    int model = 0;
    double lowerHz = 30000.0;
    double upperHz = 470000000.0;
    int utcOffset = 127;
    int dataBytes = 3;  // how many parameter bytes a recorded command keeps

private:
    QString folder_;
    CIni ini_;
};

}  // namespace vyxtest
