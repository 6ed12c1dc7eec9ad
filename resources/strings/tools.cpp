// Strings of the tools folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsTools[];
extern const std::size_t kStringsToolsCount;

const StringEntry kStringsTools[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsToolsCount = sizeof(kStringsTools) / sizeof(kStringsTools[0]);
}  // namespace vyx
