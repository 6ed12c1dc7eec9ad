// Dialog tables of the civ slice of app/.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsCiv[];
extern const std::size_t kDialogsCivCount;

const DialogTemplate* const kDialogsCiv[] = {nullptr};
const std::size_t kDialogsCivCount = sizeof(kDialogsCiv) / sizeof(kDialogsCiv[0]);
}  // namespace vyx
