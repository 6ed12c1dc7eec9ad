// Strings of the tools folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsTools[];
extern const std::size_t kStringsToolsCount;

const StringEntry kStringsTools[] = {
    {1475, "Total run (Days - Hours:Minutes) : "},
};
const std::size_t kStringsToolsCount = sizeof(kStringsTools) / sizeof(kStringsTools[0]);
}  // namespace vyx
