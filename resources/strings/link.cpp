// Strings of the link slice of app/.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsLink[];
extern const std::size_t kStringsLinkCount;

const StringEntry kStringsLink[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsLinkCount = sizeof(kStringsLink) / sizeof(kStringsLink[0]);
}  // namespace vyx
