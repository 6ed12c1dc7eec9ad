// Strings of the scanner folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsScanner[];
extern const std::size_t kStringsScannerCount;

const StringEntry kStringsScanner[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsScannerCount = sizeof(kStringsScanner) / sizeof(kStringsScanner[0]);
}  // namespace vyx
