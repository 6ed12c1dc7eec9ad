// Dialog tables of the integration folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsIntegration[];
extern const std::size_t kDialogsIntegrationCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsIntegration[] = {nullptr};
const std::size_t kDialogsIntegrationCount = sizeof(kDialogsIntegration) / sizeof(kDialogsIntegration[0]);
}  // namespace vyx
