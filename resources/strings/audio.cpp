// Strings of the audio folder.
#include "resources/StringEntry.h"

namespace vyx {
extern const StringEntry kStringsAudio[];
extern const std::size_t kStringsAudioCount;

// Ids ascend from 199 to 61130 with gaps, and most of the 1260 to 1296 block are one-line
// tooltips. Placeholders here are printf-style, %d in 1284, 1286, 1288 and 61130 and %s in 1295,
// unlike the numbered %1 style of other tables, so each call must pass an argument of the matching
// type.
const StringEntry kStringsAudio[] = {
    {199, "The driver used for communication with the RTX does not support the audio recording."},
    {1142, "Select the folder/file in which to save"},
    {1163, "Audio compression is setting from external driver"},
    {1260, "Switch the audio recorder on or off"},
    {1261, "Choose the format of the recordings"},
    {1262, "Folder in which the recordings are saved"},
    {1263, "Find the folder"},
    {1264, "Name of the audio file (AUTO for a name from the clock)"},
    {1266, "Select audio format"},
    {1267, "Folder for audio files not valid"},
    {1268, "Keep the recorder window in front of the other windows"},
    {1269, "Record the audio of the RTX"},
    {1270, "Play the last recording"},
    {1271, "Pause the recording or the play"},
    {1278, "Stop the play"},
    {1279, "Record only while the squelch is open"},
    {1280, "Record the phrase"},
    {1281, "Transmit the phrase once"},
    {1282, "Transmit the phrase again and again, with the pause between"},
    {1283, "Pause between two repetitions, in seconds"},
    {1284, "Record the phrase %d ?"},
    {1285, "Stop the recording"},
    {1286, "Error %d from audio device"},
    {1287, "Record"},
    {1288, "Phrase %d not present, please register"},
    {1293, "Device the recordings come from"},
    {1294, "Device the playbacks go to"},
    {1295, "This audio format is not supported by %s"},
    {1296, "Transmit"},
    {61130, "Phrase %d not transmitted: the RTX could not be keyed, the line to the RTX is full. Try again in a "
            "moment."},
};
// Computed at compile time from the array; it currently holds 30 entries.
const std::size_t kStringsAudioCount = sizeof(kStringsAudio) / sizeof(kStringsAudio[0]);
}  // namespace vyx
