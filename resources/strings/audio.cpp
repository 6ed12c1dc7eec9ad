// Strings of the audio folder.
#include "resources/StringTable.h"

namespace vyx {
extern const StringEntry kStringsAudio[];
extern const std::size_t kStringsAudioCount;

const StringEntry kStringsAudio[] = {
    {199, "The driver used for communication with the RTX does not support the audio recording."},
};
const std::size_t kStringsAudioCount = sizeof(kStringsAudio) / sizeof(kStringsAudio[0]);
}  // namespace vyx
