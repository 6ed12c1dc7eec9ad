// Strings of the tools folder.
#include "resources/StringEntry.h"

namespace vyx {
// The extern declaration gives the const table external linkage so other files can link to it.
extern const StringEntry kStringsTools[];
extern const std::size_t kStringsToolsCount;

const StringEntry kStringsTools[] = {
    {1475, "Total run (Days - Hours:Minutes) : "},
    // Utility page: tooltips.
    {154, "Check for new version, need active internet connection."},
    {1018, "Setting the parameters of work"},
    {1063, "Management of radio bands limits and modes"},
    {1116, "Start the selected prints"},
    {1140, "Backup the archives and configuration"},
    {1141, "Restore the archives and CONFIGURATION"},
    {1308, "Setting the program startup"},
    {1486, "Show/Hide quick-set window"},
    {1487, "Show/Hide Audio-recorder window"},
    {1488, "Show/Hide PTT window"},
    {1521, "Reset the window position to default"},
    // Backup and restore, window positions.
    {134, "Error performing backup : %1"},
    {135, "Folder < %1 > doesn't contains any files of backup."},
    {173, "Error performing restore : %1"},
    {1142, "Select the folder/file in which to save"},
    {1143, "Select the folder/file from which to recover the files"},
    {1144, "ATTENTION !!!\nProceeding the actual files and CONFIGURATION will be overwrited.\nContinue?"},
    {1145, "Backup archives and configuration performed."},
    {1146, "Restore archives and configuration performed.\n\nFor enable archive and configuration restored, the program will automatically be close, please restart."},
    {1178, "Backup file not valid or damaged"},
    {1522, "Reset the window default position ?"},
    // Printing.
    {1109, "Select one or more printjobs"},
    {1110, "Print the Split?"},
    {1111, "List the Split :"},
    {1112, "Description"},
    {1113, "Hz"},
    {1114, "Mode"},
    {1115, "Filter"},
    {1117, "VFO-A : Hz"},
    {1118, "VFO-B : Hz"},
    {1119, "VFO Sel."},
    {1121, "Split"},
    {1122, "Print the list of memories?"},
    {1124, "Abort the print in progress ?"},
    {1128, "Print the band limit settings?"},
    {1129, "Band Limits :"},
    {1130, "Band %1mt"},
    {1131, "General coverage of the transceiver from %1 Hz to %2 Hz"},
    {1132, "from %1 Hz to %2 Hz"},
    {1133, "Mode CW   from %1 Hz to %2 Hz"},
    {1134, "Mode FM   from %1 Hz to %2 Hz"},
    {1135, "Mode LSB  from %1 Hz to %2 Hz"},
    {1136, "Mode RTTY from %1 Hz to %2 Hz"},
    {1137, "Mode USB  from %1 Hz to %2 Hz"},
    {1179, "Print the Skeds ?"},
    {1180, "List of the Skeds :"},
    {1182, "Date and Time UTC"},
    {1183, "Sked"},
    // Start-up programs.
    {1309, "Error %s\nThe changes won't be saved"},
    {1310, "Delete <%s> from startup program group ?"},
    {1311, "Programs started with this one"},
    {1312, "Description of the program"},
    {1313, "Full path of the program"},
    {1314, "Command line given to the program"},
    {1315, "Save and close this windows"},
    {1316, "Delete the selected program"},
    {1317, "Save the program into the list"},
    {1318, "Find the program"},
};
// 59 entries; computed from the array, so entries added later are counted.
const std::size_t kStringsToolsCount = sizeof(kStringsTools) / sizeof(kStringsTools[0]);
}  // namespace vyx
