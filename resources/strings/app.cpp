// Strings of the app folder.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsApp[];
extern const std::size_t kStringsAppCount;

// Entry 196 is split across three adjacent literals, which the compiler joins into one, and its
// doubled backslash yields a single one. Entry 61001 uses numbered %1 and %2 placeholders, so its
// arguments are matched by number.
const StringEntry kStringsApp[] = {
    {196, "The program is installed to a folder without writing rights.\n\nUninstall the program and reinstall it "
          "in a folder with rights of writing (ex. C:\\OSTREL) or run the program in administrator mode (see Windows "
          "Help for information).\n\n"},
    {61001, "The companion program Zembrak cannot be started:\n%1\n\n%2\n\nThe program cannot check that its folder "
            "is writable and ends. Install Zembrak next to the program."},
};
const std::size_t kStringsAppCount = sizeof(kStringsApp) / sizeof(kStringsApp[0]);
}  // namespace vyx
