// Dialog tables of the controls folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsControls[];
extern const std::size_t kDialogsControlsCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsControls[] = {nullptr};
const std::size_t kDialogsControlsCount = sizeof(kDialogsControls) / sizeof(kDialogsControls[0]);
}  // namespace vyx
