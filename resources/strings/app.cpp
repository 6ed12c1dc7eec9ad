// Strings of the app folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsApp[];
extern const std::size_t kStringsAppCount;

const StringEntry kStringsApp[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsAppCount = sizeof(kStringsApp) / sizeof(kStringsApp[0]);
}  // namespace vyx
