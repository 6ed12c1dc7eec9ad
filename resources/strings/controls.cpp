// Strings of the controls folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsControls[];
extern const std::size_t kStringsControlsCount;

const StringEntry kStringsControls[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsControlsCount = sizeof(kStringsControls) / sizeof(kStringsControls[0]);
}  // namespace vyx
