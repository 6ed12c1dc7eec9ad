// Dialog tables of the skeds folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsSkeds[];
extern const std::size_t kDialogsSkedsCount;

namespace {

// ---- 227: skeds page ----------------------------------------------------------------------
const DialogItem kSkeds[] = {
    {IDC_STATIC, "static", "VFO A", 0, 4, 4, 40, 8, nullptr, 0},
    {1154, "dropdown", "", 1040, 4, 14, 50, 100, nullptr, 0},
    {IDC_STATIC, "static", "VFO B", 0, 60, 4, 40, 8, nullptr, 0},
    {1155, "dropdown", "", 1041, 60, 14, 50, 100, nullptr, 0},
};
const DialogTemplate kSkedsTemplate = {227, "Skeds", 290, 100, "MS Shell Dlg", 8, kSkeds,
                                       sizeof(kSkeds) / sizeof(kSkeds[0])};

// ---- 229: sked activation countdown ---------------------------------------------------------
const DialogItem kAttivaSkeds[] = {
    {1096, "static", "", 0, 30, 6, 180, 56, nullptr, DS_MULTILINE},
    {2, "defbutton", "Abort", 0, 90, 66, 50, 14, nullptr, 0},
};
const DialogTemplate kAttivaSkedsTemplate = {229, "IC7000VYX - ATTENTION", 220, 86, "MS Shell Dlg", 8,
                                             kAttivaSkeds, sizeof(kAttivaSkeds) / sizeof(kAttivaSkeds[0])};

}  // namespace

const DialogTemplate* const kDialogsSkeds[] = {&kSkedsTemplate, &kAttivaSkedsTemplate};
const std::size_t kDialogsSkedsCount = sizeof(kDialogsSkeds) / sizeof(kDialogsSkeds[0]);
}  // namespace vyx
