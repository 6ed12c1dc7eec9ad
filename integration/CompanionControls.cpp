/*
 * Registers the CNumEdit factory with the dialog builder once; the function-local static makes
 * later calls do nothing.
 */
#include "integration/CompanionControls.h"

#include "controls/DialogBuilder.h"
#include "controls/NumEdit.h"
#include "resources/DialogTable.h"

namespace vyx {

void registerCompanionControls()
{
    static const bool done = [] {
        registerControlFactory("CNumEdit", [](QWidget* p, const DialogItem&) { return new CNumEdit(p); });
        return true;
    }();
    (void)done;
}

}  // namespace vyx
