// Strings of the setup folder.
#include "resources/StringTable.h"

namespace vyx {
// extern first gives the const table external linkage.
extern const StringEntry kStringsSetup[];
extern const std::size_t kStringsSetupCount;

const StringEntry kStringsSetup[] = {
    {1243, "Mode to use for tuning"},
    {1244, "Power to use for tuning (%)"},
    {1245, "Text in the clipboard that switches PTT ON"},
    {1246, "Text in the clipboard that switches PTT OFF"},
    {1247, "Keep the PTT window in front of the other windows"},
    {1249, "Select the key for PTT"},
    {1306, "Seconds of tuning"},
};
// The array's size over one entry's size gives 7 for the entries above.
const std::size_t kStringsSetupCount = sizeof(kStringsSetup) / sizeof(kStringsSetup[0]);
}  // namespace vyx
