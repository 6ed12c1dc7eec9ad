// Dialog tables of the controls folder: the small dialogs every part of the program opens.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsControls[];
extern const std::size_t kDialogsControlsCount;

namespace {

// 129: the progress window of long operations (caption set by the caller).
const DialogItem kProgressItems[] = {
    {1003, "progress", "", 0, 7, 7, 186, 11, nullptr, DS_NONE},
    {1004, "static", " 0 ", 0, 7, 22, 186, 9, nullptr, DS_CENTER},
    {2, "button", "Abort", 0, 75, 35, 50, 14, nullptr, DS_NONE},
};
const DialogTemplate kProgress = {129, "", 200, 55, "MS Shell Dlg", 8, kProgressItems,
                                  sizeof(kProgressItems) / sizeof(kProgressItems[0])};

// 139: which VFO is in use.
const DialogItem kSceltaVfoItems[] = {
    {IDC_STATIC, "static", "Choose the VFO in Use", 0, 7, 7, 136, 9, nullptr, DS_CENTER},
    {1031, "button", "VFO A", 0, 16, 24, 50, 14, nullptr, DS_NONE},
    {1032, "button", "VFO B", 0, 84, 24, 50, 14, nullptr, DS_NONE},
};
const DialogTemplate kSceltaVfo = {139, "IC7000VYX", 150, 45, "MS Shell Dlg", 8, kSceltaVfoItems,
                                   sizeof(kSceltaVfoItems) / sizeof(kSceltaVfoItems[0])};

// 314: value entry with the limits on three buttons.
const DialogItem kManualInputItems[] = {
    {IDC_STATIC, "static", "Input the value and press Enter.\nPress Esc to abort.", 0, 7, 5, 186, 18, nullptr,
     DS_MULTILINE},
    {1103, "custom:CNumEdit", "", 0, 7, 25, 186, 14, nullptr, DS_RIGHT},
    {1050, "static", "", 0, 7, 43, 186, 9, nullptr, DS_NONE},
    {1315, "button", "", 0, 7, 56, 58, 14, nullptr, DS_NONE},
    {1316, "button", "", 0, 71, 56, 58, 14, nullptr, DS_NONE},
    {1317, "button", "", 0, 135, 56, 58, 14, nullptr, DS_NONE},
    {1306, "custom:CNumEdit", "", 0, 7, 74, 40, 12, nullptr, DS_HIDDEN},
};
const DialogTemplate kManualInput = {314, "IC7000VYX", 200, 76, "MS Shell Dlg", 8, kManualInputItems,
                                     sizeof(kManualInputItems) / sizeof(kManualInputItems[0])};

// 4002: the page shown while a long operation runs.
const DialogItem kInProgressItems[] = {
    {IDC_STATIC, "static", "Work in progress ...", 0, 7, 7, 200, 12, nullptr, DS_CENTER},
};
const DialogTemplate kInProgress = {4002, "", 214, 26, "MS Shell Dlg", 8, kInProgressItems,
                                    sizeof(kInProgressItems) / sizeof(kInProgressItems[0])};

}  // namespace

const DialogTemplate* const kDialogsControls[] = {&kProgress, &kSceltaVfo, &kManualInput, &kInProgress};
const std::size_t kDialogsControlsCount = sizeof(kDialogsControls) / sizeof(kDialogsControls[0]);
}  // namespace vyx
