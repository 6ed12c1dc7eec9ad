// Dialog tables of the skeds folder.
#include "resources/DialogTable.h"

namespace vyx {
// Extern gives this const array external linkage, which a namespace-scope const object would not
// otherwise have, so other translation units can link to it.
extern const DialogTemplate* const kDialogsSkeds[];
// Kept in step with the array by the sizeof division at its definition.
extern const std::size_t kDialogsSkedsCount;

namespace {

// ---- 227: skeds page ----------------------------------------------------------------------
const DialogItem kSkeds[] = {
    {IDC_STATIC, "static", "List Skeds", 0, 4, 4, 60, 8, nullptr, 0},
    {1150, "dropdown", "", 1060, 4, 13, 170, 100, nullptr, 0},
    {1158, "dropdown", "", 0, 4, 13, 170, 100, nullptr, DS_HIDDEN},
    {1160, "dropdown", "", 0, 4, 13, 170, 100, nullptr, DS_HIDDEN},
    {1151, "button", "Delete", 1065, 178, 12, 34, 14, nullptr, 0},
    {1152, "button", "New", 1172, 214, 12, 34, 14, nullptr, 0},
    {1159, "button", "Save", 1064, 250, 12, 36, 14, nullptr, 0},
    {IDC_STATIC, "static", "Description", 0, 4, 29, 60, 8, nullptr, 0},
    {1153, "edit", "", 1066, 4, 38, 100, 12, nullptr, 0},
    {IDC_STATIC, "static", "Time and Date UTC", 0, 108, 29, 90, 8, nullptr, 0},
    {1148, "custom:CTimeEdit", "", 1126, 108, 38, 30, 12, nullptr, 0},
    {1146, "date", "", 1171, 140, 38, 62, 12, nullptr, 0},
    {1040, "custom:CButtonST", "Split", 1010, 206, 37, 36, 14, nullptr, 0},
    {1029, "dropdown", "", 1061, 246, 38, 40, 60, "VFO A\nVFO B", 0},
    {IDC_STATIC, "static", "VFO A", 0, 4, 56, 24, 8, nullptr, 0},
    {1031, "custom:CNumEdit", "", 1043, 28, 54, 56, 12, nullptr, 0},
    {1154, "dropdown", "", 1040, 86, 54, 42, 100, nullptr, 0},
    {1156, "dropdown", "", 1038, 130, 54, 20, 60, "1\n2\n3", 0},
    {IDC_STATIC, "static", "VFO B", 0, 154, 56, 24, 8, nullptr, 0},
    {1032, "custom:CNumEdit", "", 1044, 178, 54, 56, 12, nullptr, 0},
    {1155, "dropdown", "", 1041, 236, 54, 30, 100, nullptr, 0},
    {1157, "dropdown", "", 1039, 268, 54, 20, 60, "1\n2\n3", 0},
    {1288, "dropdown", "", 1515, 4, 71, 58, 60, "No Record\nRecord\nRecord SQL", 0},
    {1033, "custom:CNumEdit", "", 1516, 64, 71, 24, 12, nullptr, 0},
    {IDC_STATIC, "static", "minutes (0 for no limits)", 0, 90, 73, 90, 8, nullptr, 0},
    {IDC_STATIC, "static", "Power OFF", 0, 182, 73, 40, 8, nullptr, 0},
    {1300, "dropdown", "", 1517, 224, 71, 62, 80, "OFF\n30 min.\n60 min.\n90 min.\n120 min.", 0},
    {1210, "check", "Delete old skeds on startup", 1339, 4, 89, 120, 10, nullptr, 0},
    {1113, "button", "Delete skeds", 1176, 150, 87, 66, 14, nullptr, 0},
    {1114, "button", "Create recur sked", 1334, 218, 87, 68, 14, nullptr, 0},
};
// Template for dialog 227. Dropdown 1150 is the visible list; 1158 and 1160 share its exact
// rectangle and start hidden, so at open only 1150 shows there. Ids repeat across tables (1210 is
// also a check in the setup dialog, and 1113 and 1114 are buttons in several), so an id names a
// control only together with its template. The record dropdown has three entries, and by the label
// beside it the minutes edit 1033 takes 0 for no limit.
const DialogTemplate kSkedsTemplate = {227, "Skeds", 290, 104, "MS Shell Dlg", 8, kSkeds,
                                       sizeof(kSkeds) / sizeof(kSkeds[0])};

// ---- 229: sked activation countdown ---------------------------------------------------------
const DialogItem kAttivaSkeds[] = {
    {1096, "static", "", 0, 30, 6, 180, 56, nullptr, DS_MULTILINE},
    {2, "defbutton", "Abort", 0, 90, 66, 50, 14, nullptr, 0},
};
// Template for dialog 229 with just two rows. Static 1096 has empty text and DS_MULTILINE, so
// anything it shows must be set at run time. Its default button carries id 2, the id most other
// dialogs here give to Cancel or Abort.
const DialogTemplate kAttivaSkedsTemplate = {229, "IC7000VYX - ATTENTION", 220, 86, "MS Shell Dlg", 8,
                                             kAttivaSkeds, sizeof(kAttivaSkeds) / sizeof(kAttivaSkeds[0])};

// ---- 283: recurring skeds -----------------------------------------------------------------
const DialogItem kSkedRicorsivo[] = {
    {IDC_STATIC, "static", "Every", 0, 7, 9, 30, 8, nullptr, 0},
    {1249, "edit", "1", 0, 40, 7, 24, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "days, up to", 0, 68, 9, 44, 8, nullptr, 0},
    {1248, "date", "", 0, 114, 7, 66, 12, nullptr, 0},
    {IDC_STATIC, "group", "Days of the week", 0, 7, 26, 173, 50, nullptr, 0},
    {1209, "check", "Sunday", 0, 13, 38, 50, 10, nullptr, 0},
    {1210, "check", "Monday", 0, 68, 38, 50, 10, nullptr, 0},
    {1211, "check", "Tuesday", 0, 123, 38, 54, 10, nullptr, 0},
    {1212, "check", "Wednesday", 0, 13, 50, 54, 10, nullptr, 0},
    {1213, "check", "Thursday", 0, 68, 50, 50, 10, nullptr, 0},
    {1214, "check", "Friday", 0, 123, 50, 50, 10, nullptr, 0},
    {1215, "check", "Saturday", 0, 13, 62, 50, 10, nullptr, 0},
    {1, "defbutton", "Generate", 1335, 36, 82, 54, 14, nullptr, 0},
    {2, "button", "Abort", 1319, 98, 82, 54, 14, nullptr, 0},
};
// Template for dialog 283. The day checks run from Sunday at 1209 to Saturday at 1215, so id minus
// 1209 gives a weekday index with Sunday as 0; Wednesday, for example, is 1212 - 1209 = 3. The
// interval edit starts with the text 1, the only preset value among the edits in this file's
// tables.
const DialogTemplate kSkedRicorsivoTemplate = {283, "IC7000VYX - Generate recur sked", 188, 102, "MS Shell Dlg", 8,
                                               kSkedRicorsivo, sizeof(kSkedRicorsivo) / sizeof(kSkedRicorsivo[0])};

// ---- 284: delete skeds ----------------------------------------------------------------------
const DialogItem kSkedsCancella[] = {
    {IDC_STATIC, "static", "From :", 0, 7, 9, 30, 8, nullptr, 0},
    {1148, "custom:CTimeEdit", "", 0, 40, 7, 30, 12, nullptr, 0},
    {1146, "date", "", 0, 74, 7, 66, 12, nullptr, 0},
    {IDC_STATIC, "static", "to : ", 0, 7, 27, 30, 8, nullptr, 0},
    {1149, "custom:CTimeEdit", "", 0, 40, 25, 30, 12, nullptr, 0},
    {1147, "date", "", 0, 74, 25, 66, 12, nullptr, 0},
    {1113, "defbutton", "Proceed", 0, 20, 46, 54, 14, nullptr, 0},
    {2, "button", "Abort", 1319, 80, 46, 54, 14, nullptr, 0},
};
// Template for dialog 284. Its default button, Proceed, uses id 1113 rather than 1. The From pair
// 1148/1146 repeats the time and date ids of the skeds page, and the To pair is 1149/1147.
const DialogTemplate kSkedsCancellaTemplate = {284, "IC7000VYX - Delete Skeds", 150, 66, "MS Shell Dlg", 8,
                                               kSkedsCancella, sizeof(kSkedsCancella) / sizeof(kSkedsCancella[0])};

}  // namespace

// Unlike the setup array, these pointers are in ascending id order: 227, 229, 283, 284.
const DialogTemplate* const kDialogsSkeds[] = {&kSkedsTemplate, &kAttivaSkedsTemplate, &kSkedRicorsivoTemplate,
                                               &kSkedsCancellaTemplate};
// Computed at compile time; with the four pointers above it is 4.
const std::size_t kDialogsSkedsCount = sizeof(kDialogsSkeds) / sizeof(kDialogsSkeds[0]);
}  // namespace vyx
