// Dialog tables of the audio folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsAudio[];
extern const std::size_t kDialogsAudioCount;

namespace {

// ---- 252: audio recorder window -----------------------------------------------------------
const DialogItem kRecorder[] = {
    {1112, "check", "Record", 1269, 4, 4, 40, 14, nullptr, 0},
    {1059, "check", "Pause", 1271, 48, 4, 40, 14, nullptr, 0},
    {1198, "check", "Play", 1270, 92, 4, 40, 14, nullptr, 0},
    {1060, "button", "Settings", 1258, 136, 4, 40, 14, nullptr, 0},
    {1204, "slider", "", 0, 4, 22, 172, 12, nullptr, 0},
    {1201, "static", "0:00:00", 0, 4, 38, 40, 8, nullptr, 0},
    {1200, "edit", "", 1264, 48, 36, 128, 12, nullptr, 0},
    {1202, "check", "Record only if SQL OFF", 1279, 4, 52, 120, 10, nullptr, 0},
};
const DialogTemplate kRecorderTemplate = {252, "IC7000VYX - AudioRecorder", 180, 66, "MS Shell Dlg", 8, kRecorder,
                                          sizeof(kRecorder) / sizeof(kRecorder[0])};

// ---- 251: audio settings ------------------------------------------------------------------
const DialogItem kAudioSet[] = {
    {1202, "check", "Enable audio support", 0, 4, 4, 120, 10, nullptr, 0},
    {IDC_STATIC, "static", "Folder", 0, 4, 20, 40, 8, nullptr, 0},
    {1200, "edit", "", 0, 48, 18, 150, 12, nullptr, 0},
    {IDC_STATIC, "static", "File", 0, 4, 36, 40, 8, nullptr, 0},
    {1205, "edit", "", 0, 48, 34, 150, 12, nullptr, 0},
    {1187, "check", "Keep in front", 0, 4, 52, 120, 10, nullptr, 0},
    {1, "defbutton", "OK", 0, 94, 70, 50, 14, nullptr, 0},
    {2, "button", "Cancel", 0, 148, 70, 50, 14, nullptr, 0},
};
const DialogTemplate kAudioSetTemplate = {251, "IC7000VYX - Audio Setup", 204, 90, "MS Shell Dlg", 8, kAudioSet,
                                          sizeof(kAudioSet) / sizeof(kAudioSet[0])};

// ---- 253: voice keyer page ----------------------------------------------------------------
#define VYX_PHRASE(n, rec, tx, loop, pause)                                                   \
    {rec, "button", "Record", 1280, 4, 4 + (n) * 18, 44, 14, nullptr, 0},                     \
    {tx, "button", "Transmit", 1281, 52, 4 + (n) * 18, 44, 14, nullptr, 0},                   \
    {loop, "check", "Loop", 1282, 100, 4 + (n) * 18, 44, 14, nullptr, 0},                     \
    {pause, "custom:CNumEdit", "", 1283, 148, 5 + (n) * 18, 30, 12, nullptr, 0}
const DialogItem kAutoCQ[] = {
    VYX_PHRASE(0, 1188, 1184, 1192, 1104),
    VYX_PHRASE(1, 1189, 1185, 1193, 1105),
    VYX_PHRASE(2, 1190, 1186, 1194, 1106),
    VYX_PHRASE(3, 1191, 1187, 1195, 1107),
};
#undef VYX_PHRASE
const DialogTemplate kAutoCQTemplate = {253, "Auto CQ", 290, 100, "MS Shell Dlg", 8, kAutoCQ,
                                        sizeof(kAutoCQ) / sizeof(kAutoCQ[0])};

}  // namespace

const DialogTemplate* const kDialogsAudio[] = {&kRecorderTemplate, &kAudioSetTemplate, &kAutoCQTemplate};
const std::size_t kDialogsAudioCount = sizeof(kDialogsAudio) / sizeof(kDialogsAudio[0]);
}  // namespace vyx
