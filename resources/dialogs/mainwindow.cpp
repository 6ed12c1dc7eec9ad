// Dialog tables of the mainwindow folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsMainwindow[];
extern const std::size_t kDialogsMainwindowCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsMainwindow[] = {nullptr};
const std::size_t kDialogsMainwindowCount = sizeof(kDialogsMainwindow) / sizeof(kDialogsMainwindow[0]);
}  // namespace vyx
