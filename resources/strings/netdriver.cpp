// Strings of the netdriver folder.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsNetdriver[];
extern const std::size_t kStringsNetdriverCount;

const StringEntry kStringsNetdriver[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsNetdriverCount = sizeof(kStringsNetdriver) / sizeof(kStringsNetdriver[0]);
}  // namespace vyx
