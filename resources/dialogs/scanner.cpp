// Dialog tables of the scanner folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsScanner[];
extern const std::size_t kDialogsScannerCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsScanner[] = {nullptr};
const std::size_t kDialogsScannerCount = sizeof(kDialogsScanner) / sizeof(kDialogsScanner[0]);
}  // namespace vyx
