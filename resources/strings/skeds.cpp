// Strings of the skeds folder.
#include "resources/StringEntry.h"

namespace vyx {
// These extern declarations give both const definitions below external linkage, so other files can
// link to them.
extern const StringEntry kStringsSkeds[];
extern const std::size_t kStringsSkedsCount;

// Two placeholder styles appear: %1-style in 136 and 61102, and printf-style %s and %d in 1173,
// 1174 and 1175. Each text should keep its own style and the number and order of its placeholders.
// 61102 is two adjacent literals joined into one string at compile time, with %1, %2 and %3.
const StringEntry kStringsSkeds[] = {
    {136, "Impossible to save the skeds : %1"},
    {137, "Delete the selected sked?"},
    {138, "Add a description to the selected sked"},
    {139, "A sked with this description already exists, replace ?"},
    {140, "A sked with this date and time already exists, replace ?"},
    {1010, "Activate/Deactivate the split"},
    {1060, "List of the programmed skeds"},
    {1061, "VFO active after the sked"},
    {1064, "Save the current sked"},
    {1065, "Delete the selected sked"},
    {1066, "Description of the sked"},
    {1126, "Time of the sked (UTC)"},
    {1171, "Date of the sked (UTC)"},
    {1172, "Reset all fields to enter a new sked"},
    {1175, "Cancel all skeds programmed from %s to %s?"},
    {1176, "Delete the skeds of a range of dates"},
    {1319, "Abort operation"},
    {1334, "Create copies of the sked on the following days"},
    {1335, "Create the new skeds"},
    {1336, "Create the new skeds ?"},
    {1337, "Date not valid."},
    {1338, "Days interval not valid."},
    {61102, "The skeds list holds at most %1 skeds, and these %2 copies would pass it: the first %3 of them fit. "
            "Choose an earlier end date, a longer interval or fewer days."},
    {1339, "Delete the skeds already passed when the program starts"},
    {1515, "Record the audio when the sked is activated"},
    {1516, "Minutes of recording"},
    {1517, "Automatic power off time of the radio"},
    {1173, "\nIn %d seconds the sked:\n<%s>\nwill be activated.\n\nPress Abort to cancel."},
    {1174, "Cancel the activation of the sked <%s> ?"},
};
// 29 entries; the count is taken from the array, so it stays right after edits.
const std::size_t kStringsSkedsCount = sizeof(kStringsSkeds) / sizeof(kStringsSkeds[0]);
}  // namespace vyx
