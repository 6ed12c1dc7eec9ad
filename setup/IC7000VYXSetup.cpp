#include "setup/IC7000VYXSetup.h"

#include "integration/MainDialogHost.h"

void CIC7000VYXSetup::OnOK()
{
    if (mainDialog) {
        mainDialog->setDriverSetupDone(true);
        mainDialog->FreeRigDriver();
    }
    EndDialog(1);
}
