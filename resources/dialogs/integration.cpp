// Dialog tables of the integration folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsIntegration[];
extern const std::size_t kDialogsIntegrationCount;

namespace {

// ---- 274: plug-in page --------------------------------------------------------------------
const DialogItem kPlugIn[] = {
    {IDC_STATIC, "group", "Plug-In", 0, 4, 4, 280, 90, nullptr, 0},
};
const DialogTemplate kPlugInTemplate = {274, "Plug-In", 290, 100, "MS Shell Dlg", 8, kPlugIn,
                                        sizeof(kPlugIn) / sizeof(kPlugIn[0])};

}  // namespace

const DialogTemplate* const kDialogsIntegration[] = {&kPlugInTemplate};
const std::size_t kDialogsIntegrationCount = sizeof(kDialogsIntegration) / sizeof(kDialogsIntegration[0]);
}  // namespace vyx
