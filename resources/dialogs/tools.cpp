// Dialog tables of the tools folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsTools[];
extern const std::size_t kDialogsToolsCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsTools[] = {nullptr};
const std::size_t kDialogsToolsCount = sizeof(kDialogsTools) / sizeof(kDialogsTools[0]);
}  // namespace vyx
