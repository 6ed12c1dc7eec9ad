// Strings of the setup folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsSetup[];
extern const std::size_t kStringsSetupCount;

const StringEntry kStringsSetup[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsSetupCount = sizeof(kStringsSetup) / sizeof(kStringsSetup[0]);
}  // namespace vyx
