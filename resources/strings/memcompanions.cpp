// Strings of the memory page, the split-preset page and the quick-set window.
#include "resources/StringEntry.h"

namespace vyx {
// The extern declaration gives the const table external linkage, so other files can refer to it.
extern const StringEntry kStringsMemcompanions[];
extern const std::size_t kStringsMemcompanionsCount;

// Ids follow the pages, not numeric order: 1058 comes after 1485, and 1056 after 1387. Entry 109
// needs its single %1 argument kept in any edit.
const StringEntry kStringsMemcompanions[] = {
    {109, "Impossible to save the split : %1"},
    {110, "Split value not set"},
    {111, "Add a description of the split"},
    {112, "Delete the selected Split?"},
    {126, "A split with these values already exist, Replace ?"},
    {1008, "Select operating mode"},
    {1009, "IF filter selection"},
    {1016, "Activate the Split with the indicated values"},
    {1029, "Reset all fields to enter a new split"},
    {1030, "Cancel the selected split"},
    {1031, "List of memorised splits"},
    {1032, "Description of the split"},
    {1033, "Save the current split"},
    {1157, "Frequency offset in Hz"},
    {1432, "Invalid description."},
    {1485, "Select a VFO before attempting to save a Quick-Set"},
    {1058, "Open/close the memory bank"},
    {1387, "Memory bank description"},
    {1056, "Put the RTX in Memory mode"},
    {1389, "Memory bank"},
    {1483, "Click for recall settings"},
    {1484, "Stores current settings in a button"},
};
// Counts the entries from the array's size: 22 here, and it follows any edit.
const std::size_t kStringsMemcompanionsCount = sizeof(kStringsMemcompanions) / sizeof(kStringsMemcompanions[0]);
}  // namespace vyx
