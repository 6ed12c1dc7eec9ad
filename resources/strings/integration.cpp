// Strings of the integration folder.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsIntegration[];
extern const std::size_t kStringsIntegrationCount;

// Entries are not sorted by id: 61106 sits between 170 and 171, so any lookup must scan rather
// than rely on order. Entry 170 takes two %s arguments, the error first and the Plug-In name
// second, while 61106 uses numbered %1 to %3.
const StringEntry kStringsIntegration[] = {
    // Plug-in page and manager.
    {160, "Copy the Plug-In in the startup program"},
    {161, "Delete the Plug-In selected"},
    {162, "Configure Plug-In"},
    {163, "Saves the changes to the Plug-in selected"},
    {164, "Find the Plug-In or program"},
    {165, "Delete <%s> Plug-In ?"},
    {166, "Name of Plug-In (visualized on the key of the PlugIn)"},
    {167, "Description of Plug-In (visualized on the ToolTip of the PlugIn)"},
    {168, "Full path of the Plug-In command line"},
    {169, "Replace <%s> PlugIn with the introduced data"},
    {170, "Error %s, the PlugIn %s has not been saved"},
    {61106, "The file %1 holds more than the program starts (%2 programs, lines of at most %3 characters): "
            "nothing is added to it."},
    {171, "%s is not a valid path"},
    {172, "PlugIn <%s>  has correctly been inserted in the startup program"},
    {1156, "Close this window"},
};
// Fixed at compile time; the array holds 15 entries.
const std::size_t kStringsIntegrationCount = sizeof(kStringsIntegration) / sizeof(kStringsIntegration[0]);
}  // namespace vyx
