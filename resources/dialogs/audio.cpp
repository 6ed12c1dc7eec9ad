// Dialog tables of the audio folder.
#include "resources/DialogTable.h"

namespace vyx {
// Declaring the array extern before defining it gives this namespace-scope const external linkage,
// so another file can refer to kDialogsAudio. Without it the definition below would be internal.
extern const DialogTemplate* const kDialogsAudio[];
extern const std::size_t kDialogsAudioCount;

namespace {

// ---- 252: audio recorder window -----------------------------------------------------------
const DialogItem kRecorder[] = {
    {1112, "check", "Record", 1269, 4, 4, 40, 14, nullptr, 0},
    {1059, "check", "Pause", 1271, 48, 4, 40, 14, nullptr, 0},
    {1198, "check", "Play", 1270, 92, 4, 40, 14, nullptr, 0},
    {1060, "button", "Settings", 1258, 136, 4, 40, 14, nullptr, 0},
    {1204, "custom:CMySlider", "", 0, 4, 22, 172, 12, nullptr, 0},
    {1201, "static", "0:00:00", 0, 4, 38, 40, 8, nullptr, 0},
    {1200, "edit", "", 1264, 48, 36, 128, 12, nullptr, 0},
    {1202, "check", "Record only if SQL OFF", 1279, 4, 52, 120, 10, nullptr, 0},
};
// The fields run id, caption, width and height in dialog units, font, point size, items and item
// count. The sizeof quotient keeps the count right when items are added. The top button row ends
// at 136 + 40 = 176, inside the 180 width.
const DialogTemplate kRecorderTemplate = {252, "IC7000VYX - AudioRecorder", 180, 66, "MS Shell Dlg", 8, kRecorder,
                                          sizeof(kRecorder) / sizeof(kRecorder[0])};

// ---- 251: audio settings ------------------------------------------------------------------
const DialogItem kAudioSet[] = {
    {1195, "check", "Enable audio support", 1260, 6, 6, 150, 10, nullptr, 0},
    {IDC_STATIC, "static", "Audio Input", 0, 6, 22, 60, 8, nullptr, 0},
    {1288, "dropdown", "", 1293, 70, 20, 150, 60, nullptr, 0},
    {IDC_STATIC, "static", "Audio Output", 0, 6, 38, 60, 8, nullptr, 0},
    {1289, "dropdown", "", 1294, 70, 36, 150, 60, nullptr, 0},
    {1113, "button", "Audio :", 1261, 6, 54, 214, 14, nullptr, 0},
    {IDC_STATIC, "static", "Folder for audio files", 0, 6, 74, 150, 8, nullptr, 0},
    {1194, "edit", "", 1262, 6, 84, 192, 12, nullptr, 0},
    {1184, "button", "...", 1263, 202, 84, 18, 12, nullptr, 0},
    {IDC_STATIC, "static", "Name of audio file (AUTO for automatic)", 0, 6, 100, 180, 8, nullptr, 0},
    {1104, "edit", "", 1264, 6, 110, 214, 12, nullptr, 0},
    {1187, "check", "Keep recorder in front", 1268, 6, 128, 150, 10, nullptr, 0},
    {1, "defbutton", "OK", 0, 116, 146, 50, 14, nullptr, 0},
    {2, "button", "Cancel", 0, 170, 146, 50, 14, nullptr, 0},
};
// OK and Cancel keep ids 1 and 2. They end at y 146 + 14 = 160, which leaves six units of the 166
// height below them.
const DialogTemplate kAudioSetTemplate = {251, "IC7000VYX - Audio setting", 226, 166, "MS Shell Dlg", 8, kAudioSet,
                                          sizeof(kAudioSet) / sizeof(kAudioSet[0])};

// ---- 253: voice keyer page ----------------------------------------------------------------
#define VYX_PHRASE(n, rec, tx, loop, pause)                                                   \
    {rec, "button", "Record", 1280, 4, 4 + (n) * 18, 44, 14, nullptr, 0},                     \
    {tx, "button", "Transmit", 1281, 52, 4 + (n) * 18, 44, 14, nullptr, 0},                   \
    {loop, "check", "Loop", 1282, 100, 4 + (n) * 18, 44, 14, nullptr, 0},                     \
    {pause, "custom:CNumEdit", "", 1283, 148, 5 + (n) * 18, 30, 12, nullptr, 0}
// Each VYX_PHRASE call expands to one row of four items at y = 4 + 18n, so the 14-high controls
// stay four units apart. The number field sits one unit lower and is 12 high, which centres it
// against the buttons. Row 3 lands at y 58, with its field at 59.
const DialogItem kAutoCQ[] = {
    VYX_PHRASE(0, 1188, 1184, 1192, 1104),
    VYX_PHRASE(1, 1189, 1185, 1193, 1105),
    VYX_PHRASE(2, 1190, 1186, 1194, 1106),
    VYX_PHRASE(3, 1191, 1187, 1195, 1107),
};
#undef VYX_PHRASE
// The last row ends at 58 + 14 = 72, within the 100-unit height.
const DialogTemplate kAutoCQTemplate = {253, "Auto CQ", 290, 100, "MS Shell Dlg", 8, kAutoCQ,
                                        sizeof(kAutoCQ) / sizeof(kAutoCQ[0])};

}  // namespace

// This list gives the order in which other code sees the folder's templates. Its count below comes
// from sizeof, so adding a template needs only a new pointer here.
const DialogTemplate* const kDialogsAudio[] = {&kRecorderTemplate, &kAudioSetTemplate, &kAutoCQTemplate};
const std::size_t kDialogsAudioCount = sizeof(kDialogsAudio) / sizeof(kDialogsAudio[0]);
}  // namespace vyx
