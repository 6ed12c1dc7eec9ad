#pragma once
// A main window of either rig model in a temporary program folder, linked in process to the
// simulated transceiver through the real command engine and frame parser; what the radio
// received is read back as frames.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/mainwindow/window/SimLink.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>

namespace vyxtest {

// A bus is needed (the window claims its names); under the test runner it is always there.
inline bool sessionBusMissing() {
    if (QDBusConnection::sessionBus().isConnected()) return false;
    if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) return false;
    return !qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
}

class CompanionWindow {
public:
    explicit CompanionWindow(vyxsim::RigModel model = vyxsim::RigModel::IC7000, const QByteArray& ini = QByteArray())
        : sim(model) {
        folder.write(QStringLiteral("IC7000VYX.ini"), ini);
        theApp.SetUpPaths();
        theApp.ini.SetPathName(folder.file(QStringLiteral("IC7000VYX.ini")));
        CIC7000VYXDlg::SetLinkFactory([this](CIC7000VYXDlg& d) {
            auto l = std::make_unique<SimLink>(d, sim);
            link = l.get();
            return l;
        });
        dlg = std::make_unique<CIC7000VYXDlg>();
        CIC7000VYXDlg::SetLinkFactory({});
        dlg->shutdownPauseMs = 10;
        dlg->processStarter = [](const QString&, const QStringList&, const QString&) { return true; };
        dlg->noPortHook = [](int, bool) { return vyx::NOPORT_EXIT; };
        dlg->setupDialogHook = [] {};
    }
    ~CompanionWindow() {
        if (dlg && !dlg->state.shuttingDown) dlg->ShutDown();
        dlg.reset();
    }
    bool start() {
        const bool ok = dlg->StartWindow();
        dlg->EnablePolling(false);
        settle();
        sim.clearReceived();
        return ok;
    }
    void settle() {
        pumpUntil([this] { return dlg->engineIdle(); }, 3000);
        QCoreApplication::processEvents();
    }
    // The frames the radio received (without preamble and addresses), as hex text.
    QStringList frames() const { return wire(sim); }
    // Waits until the radio received `frame`.
    bool received(const QString& frame, int timeoutMs = 3000) const {
        return pumpUntil([&] { return frames().contains(frame); }, timeoutMs);
    }
    CIni& ini() { return dlg->ini(); }

    TempProgramFolder folder;
    MessageBoxRecorder boxes;
    vyxsim::SimulatedRig sim;
    SimLink* link = nullptr;
    std::unique_ptr<CIC7000VYXDlg> dlg;
};

}  // namespace vyxtest
