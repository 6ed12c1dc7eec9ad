// Dialog tables of the netdriver folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsNetdriver[];
extern const std::size_t kDialogsNetdriverCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsNetdriver[] = {nullptr};
const std::size_t kDialogsNetdriverCount = sizeof(kDialogsNetdriver) / sizeof(kDialogsNetdriver[0]);
}  // namespace vyx
