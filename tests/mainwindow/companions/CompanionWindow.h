#pragma once
// A main window of either rig model in a temporary copy of the program folder, linked in process
// to the simulated transceiver through the real command engine and frame parser; what the radio
// received is read back as frames.
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "shared/Ini.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/support/SimWindow.h"

#include <QDBusConnection>

namespace vyxtest {

class CompanionWindow : public SimWindow {
public:
    explicit CompanionWindow(vyxsim::RigModel model = vyxsim::RigModel::IC7000, const QByteArray& ini = QByteArray())
        : SimWindow(options(model, ini)) {}
    CIni& ini() { return dlg->ini(); }

private:
    static SimWindowOptions options(vyxsim::RigModel model, const QByteArray& ini) {
        SimWindowOptions o;
        o.model = model;
        o.ini = ini;
        o.copyBuiltFolder = true;
        return o;
    }
};

}  // namespace vyxtest
