// Strings of the civ slice of app/.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsCiv[];
extern const std::size_t kStringsCivCount;

const StringEntry kStringsCiv[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsCivCount = sizeof(kStringsCiv) / sizeof(kStringsCiv[0]);
}  // namespace vyx
