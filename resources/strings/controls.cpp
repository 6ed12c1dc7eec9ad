// Strings of the controls folder: the small dialogs.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsControls[];
extern const std::size_t kStringsControlsCount;

const StringEntry kStringsControls[] = {
    {131, "Folder < %1 > does not exist, create ?"},
    {132, "Folder < %1 > not valid."},
    {133, "Folder < %1 > cannot be created."},
    {176, "Valid value from %1 to %2"},
};
const std::size_t kStringsControlsCount = sizeof(kStringsControls) / sizeof(kStringsControls[0]);
}  // namespace vyx
