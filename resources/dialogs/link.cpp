// Dialog tables of the link slice of app/.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsLink[];
extern const std::size_t kDialogsLinkCount;

const DialogTemplate* const kDialogsLink[] = {nullptr};
const std::size_t kDialogsLinkCount = sizeof(kDialogsLink) / sizeof(kDialogsLink[0]);
}  // namespace vyx
