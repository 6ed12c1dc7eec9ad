#pragma once
// A main window in a temporary program folder, linked in process to the simulated transceiver
// through the real command engine, frame parser and poller; what the radio received is read
// back as frames.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/mainwindow/window/SimLink.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>

#include <functional>
#include <ostream>
#include <memory>

// Readable test output.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vyxtest {

inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Frames the radio received, without preamble and addresses, as hex text ("1C 00 01 FD").
inline QStringList wire(const vyxsim::SimulatedRig& sim) {
    QStringList out;
    for (const QByteArray& f : sim.framesForRig()) out << QString::fromLatin1(f.mid(4).toHex(' ').toUpper());
    return out;
}

// Only the sets among the frames that begin with one of the prefixes ("1C 00", "14 0A", "06"):
// the reads of the same commands (no data: "1C 00 FD") are left out.
inline QStringList only(const QStringList& frames, const QStringList& prefixes) {
    QStringList out;
    for (const QString& f : frames)
        for (const QString& p : prefixes)
            if (f.startsWith(p + QLatin1Char(' ')) && f != p + QStringLiteral(" FD")) {
                out << f;
                break;
            }
    return out;
}

class RemoteWindow {
public:
    enum class Link { Simulated, Program };
    // Simulated: the simulated transceiver in process. Program: the program's own connection
    // set-up as the INI file describes it (a rig driver, a serial port), in a copy of the built
    // program folder.
    explicit RemoteWindow(const QByteArray& ini = QByteArray(), Link kind = Link::Simulated)
        : folder(kind == Link::Program) {
        folder.write(QStringLiteral("IC7000VYX.ini"), ini);
        // The tone file the build makes for the program folder.
        QFile::copy(builtProgramFolder() + QStringLiteral("/1750.wav"), folder.file(QStringLiteral("1750.wav")));
        theApp.SetUpPaths();
        theApp.ini.SetPathName(folder.file(QStringLiteral("IC7000VYX.ini")));
        if (kind == Link::Simulated) {
            CIC7000VYXDlg::SetLinkFactory([this](CIC7000VYXDlg& d) {
                auto l = std::make_unique<SimLink>(d, sim);
                link = l.get();
                return l;
            });
        }
        dlg = std::make_unique<CIC7000VYXDlg>();
        CIC7000VYXDlg::SetLinkFactory({});
        dlg->shutdownPauseMs = 10;
        dlg->traceStep = [this](const QString& step) { steps << step; };
        dlg->processStarter = [](const QString&, const QStringList&, const QString&) { return true; };
        dlg->noPortHook = [](int, bool) { return vyx::NOPORT_EXIT; };
        dlg->setupDialogHook = [] {};
    }
    ~RemoteWindow() {
        if (dlg && !dlg->state.shuttingDown) dlg->ShutDown();
        dlg.reset();
    }
    bool start() {
        const bool ok = dlg->StartWindow();
        // Polling would mix its reads into the frames the tests look at.
        dlg->EnablePolling(false);
        pumpUntil([this] { return dlg->engineIdle(); }, 3000);
        sim.clearReceived();
        return ok;
    }
    // Waits until the engine sent everything queued and the radio answered.
    void settle() {
        pumpUntil([this] { return dlg->engineIdle(); }, 3000);
        QCoreApplication::processEvents();
    }
    QStringList frames(const QStringList& prefixes) const { return only(wire(sim), prefixes); }

    TempProgramFolder folder;
    MessageBoxRecorder boxes;
    vyxsim::SimulatedRig sim;
    SimLink* link = nullptr;
    std::unique_ptr<CIC7000VYXDlg> dlg;
    QStringList steps;
};

}  // namespace vyxtest
