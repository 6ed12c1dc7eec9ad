// Strings of the skeds folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsSkeds[];
extern const std::size_t kStringsSkedsCount;

const StringEntry kStringsSkeds[] = {
    {136, "Impossible to save the skeds : %1"},
    {1173, "\nIn %d seconds the sked:\n<%s>\nwill be activated.\n\nPress Abort to cancel."},
    {1174, "Cancel the activation of the sked <%s> ?"},
};
const std::size_t kStringsSkedsCount = sizeof(kStringsSkeds) / sizeof(kStringsSkeds[0]);
}  // namespace vyx
