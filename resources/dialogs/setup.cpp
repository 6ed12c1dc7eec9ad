// Dialog tables of the setup folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsSetup[];
extern const std::size_t kDialogsSetupCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsSetup[] = {nullptr};
const std::size_t kDialogsSetupCount = sizeof(kDialogsSetup) / sizeof(kDialogsSetup[0]);
}  // namespace vyx
