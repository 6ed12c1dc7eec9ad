// Strings of the appdialogs slice of app/.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsAppdialogs[];
extern const std::size_t kStringsAppdialogsCount;

const StringEntry kStringsAppdialogs[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsAppdialogsCount = sizeof(kStringsAppdialogs) / sizeof(kStringsAppdialogs[0]);
}  // namespace vyx
