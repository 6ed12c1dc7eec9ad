// Dialog tables of the appdialogs slice of app/.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsAppdialogs[];
extern const std::size_t kDialogsAppdialogsCount;

const DialogTemplate* const kDialogsAppdialogs[] = {nullptr};
const std::size_t kDialogsAppdialogsCount = sizeof(kDialogsAppdialogs) / sizeof(kDialogsAppdialogs[0]);
}  // namespace vyx
