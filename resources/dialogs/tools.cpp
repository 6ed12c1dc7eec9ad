// Dialog tables of the tools folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsTools[];
extern const std::size_t kDialogsToolsCount;

namespace {

// ---- 150: about page ----------------------------------------------------------------------
const DialogItem kAbout[] = {
    {1096, "static", "IC7000VYX", 0, 40, 10, 240, 10, nullptr, 0},
    {1097, "static", "", 0, 40, 24, 240, 10, nullptr, 0},
    {1098, "static", "", 0, 40, 40, 240, 10, nullptr, 0},
    {1100, "static", "", 0, 40, 52, 240, 10, nullptr, 0},
    {1102, "static", "", 0, 40, 64, 240, 10, nullptr, 0},
    {1101, "static", "", 0, 40, 80, 240, 10, nullptr, 0},
};
const DialogTemplate kAboutTemplate = {150, "Info", 290, 100, "MS Shell Dlg", 8, kAbout,
                                       sizeof(kAbout) / sizeof(kAbout[0])};

// ---- 152: utility page --------------------------------------------------------------------
const DialogItem kUtility[] = {
    {IDC_STATIC, "group", "Utility", 0, 4, 4, 280, 90, nullptr, 0},
};
const DialogTemplate kUtilityTemplate = {152, "Utility", 290, 100, "MS Shell Dlg", 8, kUtility,
                                         sizeof(kUtility) / sizeof(kUtility[0])};

}  // namespace

const DialogTemplate* const kDialogsTools[] = {&kAboutTemplate, &kUtilityTemplate};
const std::size_t kDialogsToolsCount = sizeof(kDialogsTools) / sizeof(kDialogsTools[0]);
}  // namespace vyx
