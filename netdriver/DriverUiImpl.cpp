/*
 * Shows the start and setup dialogs modally, but only when the process has a widget application.
 * Otherwise the access dialog reports Abandoned and the setup dialog reports -1.
 */
#include "netdriver/DriverUiImpl.h"

#include "netdriver/SetupDialog.h"
#include "netdriver/StartDialog.h"

#include <QApplication>

namespace vyx::net {

DriverUi::AccessResult DialogDriverUi::runAccessDialog(CVYXClient2App& app) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Abandoned;  // no windows in this process: nothing to ask
    CStart dialog(app);
    if (dialog.DoModal() != QDialog::Accepted)
        return Abandoned;
    // An accepted dialog reports OffLine or Connected, depending on the choice made in it.
    return dialog.offlineChosen ? OffLine : Connected;
}

int DialogDriverUi::runSetupDialog(CVYXClient2App& app) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    CSetup dialog(app);
    if (dialog.DoModal() != QDialog::Accepted)
        return -1;
    // The number of settings the dialog changed. 0 means accepted with nothing changed.
    return dialog.changedCount;
}

}  // namespace vyx::net
