// Strings of the mainwindow folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsMainwindow[];
extern const std::size_t kStringsMainwindowCount;

const StringEntry kStringsMainwindow[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsMainwindowCount = sizeof(kStringsMainwindow) / sizeof(kStringsMainwindow[0]);
}  // namespace vyx
