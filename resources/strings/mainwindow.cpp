// Strings of the mainwindow folder.
#include "resources/StringTable.h"

namespace vyx {
// Declared extern before its definition so the const array gets external linkage; a
// namespace-scope const object otherwise has internal linkage, and other files could not link to
// it.
extern const StringEntry kStringsMainwindow[];
extern const std::size_t kStringsMainwindowCount;

// Entries are grouped by use, not sorted by id: the tooltips follow the tab pages, and 1350 stands
// before 1348, so nothing should assume id order. Placeholders such as %1 and %2 in 106 must keep
// their number when the text is edited.
const StringEntry kStringsMainwindow[] = {
    // The main window's system menu, messages and caption.
    {101, "About IC7000VYX..."},
    {102, "Configuration not valid."},
    {106, "Radio Station : %1\nOperator : %2"},
    {149, "For enable the new configuration, the program will automatically be close, please restart."},
    {198, "Dummy Mode"},
    {200, "IC-7000"},
    {201, "IC-7100"},
    {1169, "Local"},
    {1170, "UTC"},
    {1514, "Initialization in progress..."},
    // Tab pages.
    {2000, "Split"},
    {2001, "Memories"},
    {2002, "Scanner"},
    {2003, "Skeds"},
    {2004, "Bands"},
    {2005, "Set Mode"},
    {2006, "Utility"},
    {2007, "Auto CQ"},
    {2008, "Plug-In"},
    {2009, "Info"},
    // Tooltips of the main window.
    {1001, "+ 1Hz"},
    {1002, "+ 10Hz"},
    {1003, "+ 100Hz"},
    {1004, "+ 1KHz"},
    {1005, "+ 10KHz"},
    {1006, "+ 100KHz"},
    {1007, "+ 1MHz"},
    {1341, "+ 10MHz"},
    {1342, "+ 100MHz"},
    {1343, "- 1Hz"},
    {1344, "- 10Hz"},
    {1345, "- 100Hz"},
    {1350, "- 1KHz"},
    {1348, "- 10KHz"},
    {1346, "- 100KHz"},
    {1351, "- 1MHz"},
    {1349, "- 10MHz"},
    {1347, "- 100MHz"},
    {1012, "Synchronize the program with the radio"},
    {1017, "Exit"},
    {1158, "Tuning Scale  -  Right Click for manual input"},
    {1159, "Frequency  - Wheel mouse, key F2- F9 plus Shift to change  -  Right Click for manual input"},
    {1188, "ON/OFF Attenuator 20db"},
};
// Derived from the array itself, so it follows any added or removed entry; with the 43 entries
// above it is 43.
const std::size_t kStringsMainwindowCount = sizeof(kStringsMainwindow) / sizeof(kStringsMainwindow[0]);
}  // namespace vyx
