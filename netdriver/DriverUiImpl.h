#pragma once
// The driver's dialogs behind the application object.
#include "netdriver/VYXClient2App.h"

namespace vyx::net {

class DialogDriverUi : public DriverUi {
public:
    AccessResult runAccessDialog(CVYXClient2App& app) override;
    int runSetupDialog(CVYXClient2App& app) override;
};

}  // namespace vyx::net
