// Strings of the memory page, the split-preset page and the quick-set window.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsMemcompanions[];
extern const std::size_t kStringsMemcompanionsCount;

const StringEntry kStringsMemcompanions[] = {
    {109, "Impossible to save the split : %1"},
    {1058, "Open/close the memory bank"},
    {1387, "Memory bank description"},
    {1056, "Put the RTX in Memory mode"},
    {1389, "Memory bank"},
    {1483, "Click for recall settings"},
    {1484, "Stores current settings in a button"},
};
const std::size_t kStringsMemcompanionsCount = sizeof(kStringsMemcompanions) / sizeof(kStringsMemcompanions[0]);
}  // namespace vyx
