#pragma once
// The main window in a temporary program folder, linked to the simulated transceiver in
// process, for the memory synchronisation and the memory page.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "memories/BankFile.h"
#include "memories/MemoryContent.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

namespace vyxtest {

// Runs `act` on the next modal window that comes up.
inline void whenModal(std::function<void(QWidget*)> act, int timeoutMs = 5000) {
    onNextModal(std::move(act), timeoutMs);
}

// The 47-byte block of a memory as the radio holds it.
inline QByteArray radioBlock(int bank, int number, long long rxHz, const QString& name, const QString& mode = "FM") {
    vyx::MemoryFields f;
    f.bank = bank;
    f.number = number;
    f.description = name;
    f.rx.frequencyHz = rxHz;
    f.rx.mode = mode;
    f.tx = f.rx;
    vyx::MemoryContent7000 block{};
    vyx::buildMemoryContent7000(f, 30000, 470000000, block);
    return QByteArray(reinterpret_cast<const char*>(block.data()), 47);
}

// A bank file entry as the editor writes it.
inline vyx::MemoryEntry bankEntry(int number, long long rxHz, const QString& name, const QString& mode = "USB") {
    vyx::MemoryFields f;
    f.number = number;
    f.description = name;
    f.rx.frequencyHz = rxHz;
    f.rx.mode = mode;
    f.tx = f.rx;
    return vyx::entryFromFields(f);
}

class SyncWindow : public SimWindow {
public:
    explicit SyncWindow(int baud = 0) : SimWindow(options()) {
        if (baud > 0) {
            sim.setEcho(true);
            sim.setBaudRate(baud);
        }
        dlg->shutdownPauseMs = 0;
    }
    // Starts the window and waits until the start-up's reads are over (polling stays on).
    bool start() {
        if (!dlg->StartWindow()) return false;
        dlg->waitFor(5000, [this] { return dlg->engineIdle(); });
        sim.waitUntilQuiet(2000);
        return true;
    }
    // Frames the radio received since the last clear, without preamble and addresses.
    QStringList wire() const { return vyxtest::wire(sim); }
    QString bankPath(int bank) const { return folder.file(QStringLiteral("Mem%1.Dat").arg(QChar('A' + bank - 1))); }
    void writeBank(int bank, const QList<vyx::MemoryEntry>& rows) { vyx::writeBankFile(bankPath(bank), rows); }
    vyx::BankFileContent readBank(int bank) const { return vyx::readBankFile(bankPath(bank)); }

    static constexpr int IDOK_ANSWER = 1;

private:
    static SimWindowOptions options() {
        SimWindowOptions o;
        o.boxAnswer = IDOK_ANSWER;
        o.radio = setModeBandEdges;
        return o;
    }
};

}  // namespace vyxtest
