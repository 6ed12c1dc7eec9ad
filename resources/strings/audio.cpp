// Strings of the audio folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsAudio[];
extern const std::size_t kStringsAudioCount;

const StringEntry kStringsAudio[] = {
    {0, ""},  // placeholder so the array is never empty
};
const std::size_t kStringsAudioCount = sizeof(kStringsAudio) / sizeof(kStringsAudio[0]);
}  // namespace vyx
