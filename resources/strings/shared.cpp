// Strings of the shared folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsShared[];
extern const std::size_t kStringsSharedCount;

const StringEntry kStringsShared[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsSharedCount = sizeof(kStringsShared) / sizeof(kStringsShared[0]);
}  // namespace vyx
