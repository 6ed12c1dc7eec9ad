// Dialog tables of the setup folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsSetup[];
extern const std::size_t kDialogsSetupCount;

namespace {

// ---- 130: setup dialog --------------------------------------------------------------------
const DialogItem kSetupDialog[] = {
    {IDC_STATIC, "static", "Setup", 0, 8, 8, 200, 10, nullptr, 0},
    {1, "defbutton", "OK", 0, 100, 80, 50, 14, nullptr, 0},
    {2, "button", "Cancel", 0, 156, 80, 50, 14, nullptr, 0},
};
const DialogTemplate kSetupTemplate = {130, "IC7000VYX - Setup", 214, 100, "MS Shell Dlg", 8, kSetupDialog,
                                       sizeof(kSetupDialog) / sizeof(kSetupDialog[0])};

// ---- 243: PTT settings --------------------------------------------------------------------
const DialogItem kPttSet[] = {
    {IDC_STATIC, "group", "Tune", 0, 4, 4, 200, 52, nullptr, 0},
    {IDC_STATIC, "static", "Mode", 0, 10, 16, 40, 8, nullptr, 0},
    {1015, "dropdown", "", 1243, 10, 26, 50, 100, "LSB\nUSB\nAM\nCW\nCW-R\nRTTY\nRTTY-R\nFM\nWFM", 0},
    {IDC_STATIC, "static", "Power", 0, 70, 16, 40, 8, nullptr, 0},
    {1253, "edit", "", 1244, 70, 26, 30, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Seconds", 0, 110, 16, 40, 8, nullptr, 0},
    {1217, "edit", "", 1306, 110, 26, 30, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Key for PTT", 0, 10, 62, 60, 8, nullptr, 0},
    {1021, "dropdown", "", 1249, 10, 72, 60, 80, "NONE\nCTRL\nALT GR\nF11\nF12", 0},
    {1187, "check", "Key PTT keep in front", 1247, 80, 74, 120, 10, nullptr, 0},
    {IDC_STATIC, "static", "PTT ON", 0, 10, 92, 60, 8, nullptr, 0},
    {1186, "edit", "", 1245, 10, 102, 90, 12, nullptr, 0},
    {IDC_STATIC, "static", "PTT OFF", 0, 110, 92, 60, 8, nullptr, 0},
    {1104, "edit", "", 1246, 110, 102, 90, 12, nullptr, 0},
    {1, "defbutton", "OK", 0, 96, 122, 50, 14, nullptr, 0},
    {2, "button", "Cancel", 0, 152, 122, 50, 14, nullptr, 0},
};
const DialogTemplate kPttSetTemplate = {243, "IC7000VYX - PTT Setup", 210, 142, "MS Shell Dlg", 8, kPttSet,
                                        sizeof(kPttSet) / sizeof(kPttSet[0])};

}  // namespace

const DialogTemplate* const kDialogsSetup[] = {&kSetupTemplate, &kPttSetTemplate};
const std::size_t kDialogsSetupCount = sizeof(kDialogsSetup) / sizeof(kDialogsSetup[0]);
}  // namespace vyx
