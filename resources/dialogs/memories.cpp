// Dialog tables of the memories folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsMemories[];
extern const std::size_t kDialogsMemoriesCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsMemories[] = {nullptr};
const std::size_t kDialogsMemoriesCount = sizeof(kDialogsMemories) / sizeof(kDialogsMemories[0]);
}  // namespace vyx
