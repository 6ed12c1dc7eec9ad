// Dialog tables of the tools folder.
#include "resources/DialogTable.h"

namespace vyx {
// Extern gives this const array external linkage, so other translation units can reach the
// templates below.
extern const DialogTemplate* const kDialogsTools[];
extern const std::size_t kDialogsToolsCount;

namespace {

// ---- 150: about page ----------------------------------------------------------------------
const DialogItem kAbout[] = {
    {1095, "static", "", 0, 8, 10, 24, 24, nullptr, 0},
    {1096, "static", "IC7000VYX", 0, 40, 10, 240, 10, nullptr, 0},
    {1097, "static", "", 0, 40, 24, 240, 10, nullptr, 0},
    {1098, "static", "", 0, 40, 40, 170, 10, nullptr, 0},
    {1100, "static", "", 0, 40, 52, 170, 10, nullptr, 0},
    {1102, "static", "", 0, 40, 64, 170, 10, nullptr, 0},
    {1099, "static", "", 0, 214, 38, 70, 38, nullptr, 0},
    {1101, "static", "", 0, 40, 80, 240, 10, nullptr, 0},
};
// Template for dialog 150, eight static rows of which only 1096 has text. The rest are empty,
// including the 24 by 24 square 1095 and the 70 by 38 block 1099, so whatever they show has to be
// set at run time.
const DialogTemplate kAboutTemplate = {150, "Info", 290, 100, "MS Shell Dlg", 8, kAbout,
                                       sizeof(kAbout) / sizeof(kAbout[0])};

// ---- 152: utility page --------------------------------------------------------------------
const DialogItem kUtility[] = {
    {IDC_STATIC, "group", "Backup", 0, 4, 2, 136, 56, nullptr, 0},
    {1113, "button", "Backup", 1140, 10, 14, 60, 14, nullptr, 0},
    {1027, "button", "Restore", 1141, 74, 14, 60, 14, nullptr, 0},
    {1114, "button", "Check for update", 154, 10, 36, 124, 14, nullptr, 0},
    {1050, "button", "Configure band and mode limits", 1063, 146, 6, 140, 14, nullptr, 0},
    {1026, "button", "Configuration", 1018, 146, 24, 68, 14, nullptr, 0},
    {1028, "button", "Startup", 1308, 218, 24, 68, 14, nullptr, 0},
    {1115, "button", "Reset Window Position", 1521, 146, 42, 140, 14, nullptr, 0},
    {IDC_STATIC, "group", "Prints", 0, 4, 60, 182, 44, nullptr, 0},
    {1128, "check", "Split", 0, 10, 72, 36, 10, nullptr, 0},
    {1133, "check", "Skeds", 0, 50, 72, 36, 10, nullptr, 0},
    {1129, "check", "Memories", 0, 90, 72, 44, 10, nullptr, 0},
    {1131, "check", "Band Limits", 0, 10, 88, 56, 10, nullptr, 0},
    {1124, "button", "Print", 1116, 130, 86, 50, 14, nullptr, 0},
    {1132, "custom:CNumEdit", "", 0, 70, 88, 40, 10, nullptr, DS_HIDDEN | DS_DISABLED},
    {1210, "check", "QuickSet", 1486, 194, 66, 80, 10, nullptr, 0},
    {1211, "check", "Audio Rec.", 1487, 194, 78, 80, 10, nullptr, 0},
    {1212, "check", "PTT", 1488, 194, 90, 80, 10, nullptr, 0},
};
// Template for dialog 152. The four print checks are numbered out of layout order (1128, 1133,
// 1129, 1131), so walking their ids in sequence does not follow the screen. CNumEdit 1132 sits
// among them both hidden and disabled. The QuickSet, Audio Rec. and PTT checks take the
// consecutive ids 1210 to 1212.
const DialogTemplate kUtilityTemplate = {152, "Utility", 290, 106, "MS Shell Dlg", 8, kUtility,
                                         sizeof(kUtility) / sizeof(kUtility[0])};

// ---- 272: start-up programs ---------------------------------------------------------------
const DialogItem kStartup[] = {
    {1218, "list", "", 1311, 4, 4, 100, 126, nullptr, 0},
    {IDC_STATIC, "static", "Description", 0, 110, 4, 120, 8, nullptr, 0},
    {1219, "edit", "", 1312, 110, 14, 190, 12, nullptr, 0},
    {IDC_STATIC, "static", "Program", 0, 110, 30, 120, 8, nullptr, 0},
    {1223, "edit", "", 1313, 110, 40, 170, 12, nullptr, 0},
    {1184, "button", "...", 1318, 284, 40, 16, 12, nullptr, 0},
    {IDC_STATIC, "static", "Command line", 0, 110, 56, 120, 8, nullptr, 0},
    {1220, "edit", "", 1314, 110, 66, 190, 12, nullptr, 0},
    {1114, "button", "Save", 1317, 110, 86, 60, 14, nullptr, 0},
    {1113, "button", "Delete", 1316, 176, 86, 60, 14, nullptr, 0},
    {1, "defbutton", "OK", 1315, 110, 116, 60, 14, nullptr, 0},
    {1115, "button", "Abort", 1089, 240, 116, 60, 14, nullptr, 0},
};
// Template for dialog 272. Abort here has id 1115 rather than 2, while OK keeps id 1. The small
// ... button 1184 starts at x 284, just after the Program edit, which ends at 110 + 170 = 280.
const DialogTemplate kStartupTemplate = {272, "IC7000VYX - Startup", 306, 134, "MS Shell Dlg", 8, kStartup,
                                         sizeof(kStartup) / sizeof(kStartup[0])};

}  // namespace

// The order is 150, 152, 272, so the count below evaluates to 3.
const DialogTemplate* const kDialogsTools[] = {&kAboutTemplate, &kUtilityTemplate, &kStartupTemplate};
const std::size_t kDialogsToolsCount = sizeof(kDialogsTools) / sizeof(kDialogsTools[0]);
}  // namespace vyx
