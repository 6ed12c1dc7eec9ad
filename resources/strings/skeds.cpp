// Strings of the skeds folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsSkeds[];
extern const std::size_t kStringsSkedsCount;

const StringEntry kStringsSkeds[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsSkedsCount = sizeof(kStringsSkeds) / sizeof(kStringsSkeds[0]);
}  // namespace vyx
