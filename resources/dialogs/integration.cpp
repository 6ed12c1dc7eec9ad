// Dialog tables of the integration folder.
#include "resources/DialogTable.h"

namespace vyx {
// Declaring the array extern before the definition gives this const array external linkage, so
// other files can reach it.
extern const DialogTemplate* const kDialogsIntegration[];
extern const std::size_t kDialogsIntegrationCount;

namespace {

// ---- 274: plug-in page --------------------------------------------------------------------
const DialogItem kPlugIn[] = {
    {IDC_STATIC, "group", "Plug-In", 0, 4, 2, 282, 98, nullptr, 0},
    {1113, "custom:CButtonST", "", 0, 10, 12, 66, 32, nullptr, 0},
    {1114, "custom:CButtonST", "", 0, 80, 12, 66, 32, nullptr, 0},
    {1115, "custom:CButtonST", "", 0, 150, 12, 66, 32, nullptr, 0},
    {1116, "custom:CButtonST", "", 0, 220, 12, 60, 32, nullptr, 0},
    {1117, "custom:CButtonST", "", 0, 10, 48, 66, 32, nullptr, 0},
    {1118, "custom:CButtonST", "", 0, 80, 48, 66, 32, nullptr, 0},
    {1119, "custom:CButtonST", "", 0, 150, 48, 66, 32, nullptr, 0},
    {1120, "custom:CButtonST", "", 0, 220, 48, 60, 32, nullptr, 0},
    {1104, "custom:CButtonST", "Config.", 0, 10, 84, 60, 14, nullptr, 0},
};
// Eight image buttons sit in two rows of four, at y 12 and y 48. The last column is 60 wide rather
// than 66, so that 220 + 60 = 280 stays inside the group box, which ends at 4 + 282 = 286.
const DialogTemplate kPlugInTemplate = {274, "Plug-In", 290, 104, "MS Shell Dlg", 8, kPlugIn,
                                        sizeof(kPlugIn) / sizeof(kPlugIn[0])};

// ---- 278: plug-in manager -----------------------------------------------------------------
const DialogItem kPlugInGest[] = {
    {1232, "list", "", 0, 4, 4, 90, 120, nullptr, 0},
    {IDC_STATIC, "static", "Name", 0, 100, 4, 120, 8, nullptr, 0},
    {1111, "edit", "", 166, 100, 14, 200, 12, nullptr, 0},
    {IDC_STATIC, "static", "Description", 0, 100, 30, 120, 8, nullptr, 0},
    {1219, "edit", "", 167, 100, 40, 200, 12, nullptr, 0},
    {IDC_STATIC, "static", "Program", 0, 100, 56, 120, 8, nullptr, 0},
    {1223, "edit", "", 168, 100, 66, 180, 12, nullptr, 0},
    {1184, "button", "...", 164, 284, 66, 16, 12, nullptr, 0},
    {1234, "button", "Save", 163, 100, 86, 60, 14, nullptr, 0},
    {1235, "button", "Delete", 161, 166, 86, 60, 14, nullptr, 0},
    {1233, "button", "Copy in StartUp", 160, 232, 86, 68, 14, nullptr, 0},
    {1, "defbutton", "OK", 1156, 240, 110, 60, 14, nullptr, 0},
};
// The list takes the left strip, x 4 to 94, and the fields start at x 100. The Program edit is 20
// units narrower than its neighbours, so the "..." button fits at 284 and ends at 300, like the
// other edits.
const DialogTemplate kPlugInGestTemplate = {278, "IC7000VYX - Plug-In", 306, 128, "MS Shell Dlg", 8, kPlugInGest,
                                            sizeof(kPlugInGest) / sizeof(kPlugInGest[0])};

}  // namespace

// The pointers are listed in declaration order, and the count below follows from sizeof.
const DialogTemplate* const kDialogsIntegration[] = {&kPlugInTemplate, &kPlugInGestTemplate};
const std::size_t kDialogsIntegrationCount = sizeof(kDialogsIntegration) / sizeof(kDialogsIntegration[0]);
}  // namespace vyx
