#pragma once
// A stand-in for the main window and the memory page: it builds each CI-V frame the way the
// main window's sender does and hands it to the in-process simulated transceiver, and it keeps
// the panel and page state the bank editors read and set.
#include "memories/MemoryHost.h"

#include "simulator/SimulatedRig.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QStringList>

#include <cstring>
#include <functional>
#include <map>

class CIni;

namespace vyxtest {

class FakeHost : public vyx::MemoryHost {
public:
    explicit FakeHost(vyxsim::SimulatedRig* rig = nullptr) : rig_(rig) {}

    // Everything the editors did, in order: frames as hex ("FEFE70E0..FD"), and named events.
    QStringList events;
    QList<QByteArray> frames;
    long long lower = 30000, upper = 470000000;
    int offsets[4] = {100000, 100000, 600000, 5000000};
    bool isOffline = false;
    bool isClosing = false;
    mutable int closingAfterChecks = -1;  // >= 0: closing() turns true after that many checks
    bool memoryMode = false;
    int pageBankIndex = -1, pageMemoryIndex = -1;
    vyx::MemoryClipboard clipboard;
    QString names[6];
    CIni* iniFile = nullptr;
    std::function<void(bool, int, int)> onShowBank;
    std::function<void(int, int)> onDeleteBankMemory;
    bool pollingOn = true;
    double pickedTone = 0;
    bool dupMinus = false, dupPlus = false, split = false;

    static QByteArray frameOf(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* d) {
        QByteArray f = QByteArray::fromHex("FEFE70E0");
        f.append(char(cmd));
        auto put = [&f, d](int from, int count) { f.append(reinterpret_cast<const char*>(d + from), count); };
        switch (cmd) {
        case 0x1A:
            f.append(char(sub));
            if (sub == 0x00) put(0, d[3] == 0xFF ? 3 : 47);
            break;
        case 0x08:
            if (sub == 0xA0) { f.append(char(0xA0)); put(0, 1); }
            else if (sub == 0xF9) put(0, 2);
            break;
        case 0x07:
            if (sub != 0xF9) f.append(char(sub));
            break;
        default:
            break;
        }
        f.append(char(0xFD));
        return f;
    }

    // What becomes of each frame (Done when unset); a frame not taken is in `events` with
    // " (not taken)" and reaches neither `frames` nor the radio.
    std::function<vyx::RadioStep(const QByteArray& frame)> outcome;

    vyx::RadioStep SendCommand(std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* data, bool wait) override {
        if (isOffline) return vyx::RadioStep::Offline;
        const QByteArray f = frameOf(cmd, sub, data);
        const vyx::RadioStep step = outcome ? outcome(f) : vyx::RadioStep::Done;
        const bool taken = step != vyx::RadioStep::NotTaken;
        events.append(f.toHex(' ').toUpper() + (wait ? " (wait)" : "") + (taken ? "" : " (not taken)"));
        if (!taken) return step;
        frames.append(f);
        if (rig_) {
            rig_->SendFrame(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()));
            if (wait) rig_->waitUntilQuiet(1000);
        }
        return wait ? step : vyx::RadioStep::Done;
    }
    long long freqLowerLimit() const override { return lower; }
    long long freqUpperLimit() const override { return upper; }
    int dupOffsetHz(int i) const override { return offsets[i]; }
    bool offline() const override { return isOffline; }
    bool closing() const override {
        if (closingAfterChecks == 0) return true;
        if (closingAfterChecks > 0) --closingAfterChecks;
        return isClosing;
    }
    void EnablePolling(bool on) override { pollingOn = on; events.append(on ? "polling on" : "polling off"); }
    void OnVfoA() override {
        std::uint8_t d[255] = {};
        SendCommand(0x07, 0x00, d, false);
    }
    void Resync() override { events.append("resync"); }
    // The wait takes no time, but the events waiting meanwhile are handled, as in the program.
    void PumpWait(int ms) override {
        events.append(QString("wait %1").arg(ms));
        QCoreApplication::processEvents();
    }
    CIni& ini() override { return *iniFile; }
    void ShowMemoryBank(bool show, int bank, int memory) override {
        events.append(QString("show %1 %2 %3").arg(show).arg(bank).arg(memory));
        if (onShowBank) onShowBank(show, bank, memory);
    }
    void MirrorDuplex(bool m, bool p, bool s) override { dupMinus = m; dupPlus = p; split = s; }
    bool memoryModePressed() const override { return memoryMode; }
    void setMemoryModePressed(bool p) override { memoryMode = p; }
    void selectMemoryPageEntry(int b, int m) override { pageBankIndex = b; pageMemoryIndex = m; }
    void OnMemoryMode() override { events.append(memoryMode ? "memory mode" : "vfo mode"); }
    void releaseBankButton(int bank) override { events.append(QString("release %1").arg(bank)); }
    void DeleteBankMemory(int bank, int number) override {
        events.append(QString("delete bank memory %1 %2").arg(bank).arg(number));
        if (onDeleteBankMemory) onDeleteBankMemory(bank, number);
    }
    bool PickTone(double& hz) override {
        events.append(QString("pick tone %1").arg(hz, 0, 'f', 1));
        if (pickedTone <= 0) return false;
        hz = pickedTone;
        return true;
    }
    bool RunSynchronisation(int bank, SyncMode mode) override {
        events.append(QString("sync %1 %2").arg(bank).arg(int(mode)));
        return true;
    }
    bool sawEvent(const QString& prefix) const {
        for (const QString& e : events)
            if (e.startsWith(prefix)) return true;
        return false;
    }
    vyx::MemoryClipboard& memoryClipboard() override { return clipboard; }
    QString bankName(int bank) const override { return bank >= 1 && bank <= 5 ? names[bank] : QString(); }
    QString mainCaption() const override { return QStringLiteral("IC7000VYX"); }

private:
    vyxsim::SimulatedRig* rig_;
};

}  // namespace vyxtest
