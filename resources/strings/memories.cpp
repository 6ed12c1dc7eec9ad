// Strings of the memories folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsMemories[];
extern const std::size_t kStringsMemoriesCount;

const StringEntry kStringsMemories[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsMemoriesCount = sizeof(kStringsMemories) / sizeof(kStringsMemories[0]);
}  // namespace vyx
