// Dialog tables of the audio folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsAudio[];
extern const std::size_t kDialogsAudioCount;

// Add templates as static DialogItem arrays plus a DialogTemplate, and list them here.
const DialogTemplate* const kDialogsAudio[] = {nullptr};
const std::size_t kDialogsAudioCount = sizeof(kDialogsAudio) / sizeof(kDialogsAudio[0]);
}  // namespace vyx
