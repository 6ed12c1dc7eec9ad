// Strings of the link slice of app/.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsLink[];
extern const std::size_t kStringsLinkCount;

// Five entries in ascending id order. Entries 104 and 1305 end with a "Set now ?" question,
// pairing the message with a yes-or-no prompt.
const StringEntry kStringsLink[] = {
    {104, "Configuration not valid.\n\nSet now ?"},
    {1165, "Speed comunication test in progress ..."},
    {1259, "Error in the initialization of the audio support."},
    {1265, "Change the audio parameters ?"},
    {1305, "Error in external driver.\n\nSet now ?"},
};
const std::size_t kStringsLinkCount = sizeof(kStringsLink) / sizeof(kStringsLink[0]);
}  // namespace vyx
