// Strings of the appdialogs slice of app/: the link-failure dialog and the About box.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsAppdialogs[];
extern const std::size_t kStringsAppdialogsCount;

const StringEntry kStringsAppdialogs[] = {
    {103, "Serial port COM%1 not working or communication error."},
    {175, "The modality OFF-LINE allows to use the program without the RTX.\nIf make changes the archives, "
          "synchronize the program with the RTX as soon as possible.\n\nUse Synchronize to return On-Line\n\n "
          "Continue ?"},
};
const std::size_t kStringsAppdialogsCount = sizeof(kStringsAppdialogs) / sizeof(kStringsAppdialogs[0]);
}  // namespace vyx
