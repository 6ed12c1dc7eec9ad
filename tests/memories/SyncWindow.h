#pragma once
// The main window in a temporary program folder, linked to the simulated transceiver in
// process, for the memory synchronisation and the memory page.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "memories/BankFile.h"
#include "memories/MemoryContent.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/mainwindow/window/SimLink.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

namespace vyxtest {

// Runs `act` on the next modal window that comes up.
inline void whenModal(std::function<void(QWidget*)> act, int timeoutMs = 5000) {
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, deadline, poll, timeoutMs] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            act(w);
            *poll = nullptr;
            return;
        }
        if (deadline->elapsed() < timeoutMs) QTimer::singleShot(5, *poll);
    };
    QTimer::singleShot(0, *poll);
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

class SyncWindow {
public:
    explicit SyncWindow(int baud = 0) : folder(false), boxes(IDOK_ANSWER) {
        folder.write(QStringLiteral("IC7000VYX.ini"), QByteArray());
        theApp.SetUpPaths();
        theApp.ini.SetPathName(folder.file(QStringLiteral("IC7000VYX.ini")));
        vyxsim::RigState s = sim.state();
        s.setModeItems[0x0055] = QByteArray::fromHex("001000");
        s.setModeItems[0x0056] = QByteArray::fromHex("000500");
        s.setModeItems[0x0057] = QByteArray::fromHex("006000");  // 600 kHz
        s.setModeItems[0x0058] = QByteArray::fromHex("006007");
        sim.setState(s);
        if (baud > 0) {
            sim.setEcho(true);
            sim.setBaudRate(baud);
        }
        CIC7000VYXDlg::SetLinkFactory([this](CIC7000VYXDlg& d) {
            auto l = std::make_unique<SimLink>(d, sim);
            link = l.get();
            return l;
        });
        dlg = std::make_unique<CIC7000VYXDlg>();
        CIC7000VYXDlg::SetLinkFactory({});
        dlg->shutdownPauseMs = 0;
        dlg->processStarter = [](const QString&, const QStringList&, const QString&) { return true; };
        dlg->noPortHook = [](int, bool) { return int(vyx::NOPORT_EXIT); };
        dlg->setupDialogHook = [] {};
    }
    ~SyncWindow() {
        if (dlg && !dlg->state.shuttingDown) dlg->ShutDown();
        dlg.reset();
    }
    bool start() {
        if (!dlg->StartWindow()) return false;
        dlg->waitFor(5000, [this] { return dlg->engineIdle(); });
        sim.waitUntilQuiet(2000);
        return true;
    }
    // Frames the radio received since the last clear, without preamble and addresses.
    QStringList wire() const {
        QStringList out;
        for (const QByteArray& f : sim.framesForRig()) out << QString::fromLatin1(f.mid(4).toHex(' ').toUpper());
        return out;
    }
    QString bankPath(int bank) const { return folder.file(QStringLiteral("Mem%1.Dat").arg(QChar('A' + bank - 1))); }
    void writeBank(int bank, const QList<vyx::MemoryEntry>& rows) { vyx::writeBankFile(bankPath(bank), rows); }
    vyx::BankFileContent readBank(int bank) const { return vyx::readBankFile(bankPath(bank)); }

    static constexpr int IDOK_ANSWER = 1;
    TempProgramFolder folder;
    MessageBoxRecorder boxes;
    vyxsim::SimulatedRig sim;
    SimLink* link = nullptr;
    std::unique_ptr<CIC7000VYXDlg> dlg;
};

}  // namespace vyxtest
