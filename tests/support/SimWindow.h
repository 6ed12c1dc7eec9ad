#pragma once
// The main window in process, in a temporary program folder of its own, linked to the simulated
// transceiver through the real command engine, frame parser and poller (SimLink). What the
// radio received is read back as frames; every message box is answered and recorded; the
// start-up programs, the no-port choice and the setup dialog are answered so nothing blocks.
// Test folders build their own helpers on top of it.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/SimLink.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>

namespace vyxtest {

// Frames the radio received, without preamble and addresses, as hex text ("1C 00 01 FD").
inline QStringList wire(const vyxsim::SimulatedRig& sim) {
    QStringList out;
    for (const QByteArray& f : sim.framesForRig()) out << QString::fromLatin1(f.mid(4).toHex(' ').toUpper());
    return out;
}

// The radio's band edges of the set-mode items 55-58 (100 kHz, 50 kHz, 600 kHz, 7.6 MHz) that
// the band and memory logic reads.
inline void setModeBandEdges(vyxsim::RigState& s) {
    s.setModeItems[0x0055] = QByteArray::fromHex("001000");  // 100 kHz
    s.setModeItems[0x0056] = QByteArray::fromHex("000500");  // 50 kHz
    s.setModeItems[0x0057] = QByteArray::fromHex("006000");  // 600 kHz
    s.setModeItems[0x0058] = QByteArray::fromHex("006007");  // 7.6 MHz
}

struct SimWindowOptions {
    QByteArray ini;                                          // IC7000VYX.ini as the folder holds it
    vyxsim::RigModel model = vyxsim::RigModel::IC7000;
    bool copyBuiltFolder = false;                            // a copy of the built program folder
    int boxAnswer = 1;                                       // IDOK
    bool answerBoxes = true;                                 // false: message boxes open for real
    bool simulatedLink = true;                               // false: the program's own connection
                                                             // set-up as the INI file describes it
    std::function<void(TempProgramFolder&)> files;           // more files, before the window is made
    std::function<void(vyxsim::RigState&)> radio;            // the radio's state, likewise
};

class SimWindow {
public:
    explicit SimWindow(const SimWindowOptions& options = SimWindowOptions())
        : folder(options.copyBuiltFolder), boxes(options.boxAnswer), sim(options.model) {
        if (!options.answerBoxes) vyx::setMessageBoxHook({});
        folder.write(QStringLiteral("IC7000VYX.ini"), options.ini);
        if (options.files) options.files(folder);
        if (options.radio) sim.modifyState(options.radio);
        theApp.SetUpPaths();
        theApp.ini.SetPathName(folder.file(QStringLiteral("IC7000VYX.ini")));
        if (options.simulatedLink) {
            CIC7000VYXDlg::SetLinkFactory([this](CIC7000VYXDlg& d) {
                auto l = std::make_unique<SimLink>(d, sim);
                link = l.get();
                return l;
            });
        }
        dlg = std::make_unique<CIC7000VYXDlg>();
        CIC7000VYXDlg::SetLinkFactory({});
        dlg->shutdownPauseMs = 10;
        dlg->processStarter = [](const QString&, const QStringList&, const QString&) { return true; };
        dlg->noPortHook = [](int, bool) { return int(vyx::NOPORT_EXIT); };
        dlg->setupDialogHook = [] {};
    }
    // A fixture whose hooks reach its own members closes the window in its own destructor,
    // while they are still there: the shutdown still calls the hooks.
    virtual ~SimWindow() { close(); }
    void close() {
        if (dlg && !dlg->state.shuttingDown) dlg->ShutDown();
        dlg.reset();
    }
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    // Starts the window with polling off, so the radio hears only what the test does from here on.
    bool start() {
        const bool ok = dlg->StartWindow();
        dlg->EnablePolling(false);
        settle();
        sim.clearReceived();
        return ok;
    }
    // Sync as the user runs it, over a link whose delay the measurement finds to be `delayMs` (a
    // radio slower than the simulator at full pace): the reply wait and the waits of the reads
    // follow it. True once the program took the delay.
    bool syncWithDelay(int delayMs) {
        if (!link) return false;
        link->measuredDelayMs = delayMs;
        dlg->OnSync();
        return dlg->state.replyWaitMs == delayMs;
    }
    // Waits until the engine sent everything queued and the radio answered.
    void settle() {
        pumpUntil([this] { return dlg->engineIdle() && !dlg->ReadBacksPending(); }, 3000);
        QCoreApplication::processEvents();
    }
    QStringList frames() const { return wire(sim); }
    // Waits until the radio received `frame`.
    bool received(const QString& frame, int timeoutMs = 3000) const {
        return pumpUntil([&] { return frames().contains(frame); }, timeoutMs);
    }
    QString text(int id) const { return dlg->GetDlgItemText(id); }

    TempProgramFolder folder;
    MessageBoxRecorder boxes;  // records nothing when the options leave the boxes to open
    vyxsim::SimulatedRig sim;
    SimLink* link = nullptr;
    std::unique_ptr<CIC7000VYXDlg> dlg;
};

}  // namespace vyxtest
