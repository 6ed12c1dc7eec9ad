// Dialog tables of the app folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsApp[];
extern const std::size_t kDialogsAppCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsApp[] = {nullptr};
const std::size_t kDialogsAppCount = sizeof(kDialogsApp) / sizeof(kDialogsApp[0]);
}  // namespace vyx
