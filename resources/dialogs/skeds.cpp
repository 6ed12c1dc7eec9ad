// Dialog tables of the skeds folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsSkeds[];
extern const std::size_t kDialogsSkedsCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsSkeds[] = {nullptr};
const std::size_t kDialogsSkedsCount = sizeof(kDialogsSkeds) / sizeof(kDialogsSkeds[0]);
}  // namespace vyx
