// Strings of the integration folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsIntegration[];
extern const std::size_t kStringsIntegrationCount;

const StringEntry kStringsIntegration[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsIntegrationCount = sizeof(kStringsIntegration) / sizeof(kStringsIntegration[0]);
}  // namespace vyx
