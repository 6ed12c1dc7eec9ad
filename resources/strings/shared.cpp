// Strings of the shared folder.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsShared[];
extern const std::size_t kStringsSharedCount;

const StringEntry kStringsShared[] = {
    {0, ""},  // placeholder so the array is never empty
    // A writer of a data file stops where its reader stops.
    {61100, "%1 holds at most %2 entries: delete one before adding another."},
    {61101, "%1 holds lines of at most %2 characters, and this one would have %3: shorten it."},
};
const std::size_t kStringsSharedCount = sizeof(kStringsShared) / sizeof(kStringsShared[0]);
}  // namespace vyx
