// Dialog tables of the memory page, the split-preset page and the quick-set window.
#include "resources/DialogTable.h"

namespace vyx {
// Describes four dialog layouts as constant tables: a memory page with five bank buttons and their
// edit fields, a split-preset page, a quick-set window of twenty buttons, and a store dialog that
// picks one of those twenty. Each layout is a DialogItem array wrapped in a DialogTemplate, which
// carries its id, title, size, font and item count. The templates are gathered into
// kDialogsMemcompanions, and its length is kept in kDialogsMemcompanionsCount. The extern
// declarations come before the definitions so that these const namespace-scope objects get
// external linkage instead of the internal linkage C++ gives const by default.
extern const DialogTemplate* const kDialogsMemcompanions[];
extern const std::size_t kDialogsMemcompanionsCount;

namespace {

// ---- 146: memory page ---------------------------------------------------------------------
const DialogItem kMemPage[] = {
    {1286, "custom:CButtonST", "Bank A", 1058, 4, 6, 40, 14, nullptr, 0},
    {1103, "edit", "", 1387, 48, 7, 100, 12, nullptr, 0},
    {1287, "custom:CButtonST", "Bank B", 1058, 4, 22, 40, 14, nullptr, 0},
    {1104, "edit", "", 1387, 48, 23, 100, 12, nullptr, 0},
    {1288, "custom:CButtonST", "Bank C", 1058, 4, 38, 40, 14, nullptr, 0},
    {1105, "edit", "", 1387, 48, 39, 100, 12, nullptr, 0},
    {1289, "custom:CButtonST", "Bank D", 1058, 4, 54, 40, 14, nullptr, 0},
    {1106, "edit", "", 1387, 48, 55, 100, 12, nullptr, 0},
    {1290, "custom:CButtonST", "Bank E", 1058, 4, 70, 40, 14, nullptr, 0},
    {1107, "edit", "", 1387, 48, 71, 100, 12, nullptr, 0},
    {1045, "custom:CButtonST", "Synchronize", 1046, 4, 88, 60, 14, nullptr, 0},
    {IDC_STATIC, "group", "Memory Mode", 0, 156, 4, 130, 84, nullptr, 0},
    {1291, "custom:CButtonST", "Memory Mode", 1056, 162, 16, 60, 14, nullptr, 0},
    {IDC_STATIC, "static", "Bank", 0, 162, 34, 40, 8, nullptr, 0},
    {1294, "dropdown", "", 1389, 162, 44, 118, 100, nullptr, 0},
    {IDC_STATIC, "static", "Memory", 0, 162, 60, 40, 8, nullptr, 0},
    {1295, "dropdown", "", 1047, 162, 70, 118, 100, nullptr, 0},
};
// Bank buttons A to E sit 16 units apart on the left, each with its edit field one unit lower
// beside it. The Memory Mode group on the right spans 156 to 286, inside the 290 width. The item
// count comes from sizeof, so adding or removing rows in kMemPage needs no change here.
const DialogTemplate kMemPageTemplate = {146, "Memories", 290, 106, "MS Shell Dlg", 8, kMemPage,
                                         sizeof(kMemPage) / sizeof(kMemPage[0])};

// ---- 144: split-preset page ---------------------------------------------------------------
const DialogItem kSplitPage[] = {
    {IDC_STATIC, "static", "List Split", 0, 4, 4, 60, 8, nullptr, 0},
    {1069, "dropdown", "", 1031, 4, 14, 140, 100, nullptr, DS_SORTED},
    {1067, "dropdown", "", 0, 4, 14, 140, 100, nullptr, DS_SORTED | DS_HIDDEN},
    {IDC_STATIC, "static", "Description", 0, 4, 32, 60, 8, nullptr, 0},
    {1068, "edit", "", 1032, 4, 42, 140, 12, nullptr, 0},
    {IDC_STATIC, "static", "Split", 0, 150, 32, 40, 8, nullptr, 0},
    {1025, "custom:CNumEdit", "", 1157, 150, 42, 60, 12, nullptr, 0},
    {IDC_STATIC, "static", "Hz", 0, 212, 44, 12, 8, nullptr, 0},
    {1027, "dropdown", "", 1008, 150, 14, 50, 100, nullptr, 0},
    {IDC_STATIC, "static", "Filter", 0, 206, 4, 30, 8, nullptr, 0},
    {1037, "dropdown", "", 1009, 206, 14, 30, 60, "1\n2\n3", 0},
    {1039, "button", "Delete", 1030, 4, 62, 50, 14, nullptr, 0},
    {1040, "button", "New", 1029, 58, 62, 50, 14, nullptr, 0},
    {1041, "button", "Save", 1033, 112, 62, 50, 14, nullptr, 0},
    {1038, "button", "Active", 1016, 180, 62, 56, 14, nullptr, 0},
};
// Dropdowns 1069 and 1067 share the same spot and size, and 1067 starts hidden, so only 1069 shows
// until code changes their visibility; both carry DS_SORTED. The Filter list is fixed at 1 to 3 in
// the table.
const DialogTemplate kSplitPageTemplate = {144, "Split", 290, 100, "MS Shell Dlg", 8, kSplitPage,
                                           sizeof(kSplitPage) / sizeof(kSplitPage[0])};

// ---- 4004: quick-set window ---------------------------------------------------------------
#define VYX_QS_BUTTON(id, col, row) {id, "button", "", 1483, 4 + (col) * 64, 22 + (row) * 20, 60, 18, nullptr, 0}
// Each VYX_QS_BUTTON expands to an unlabelled button in a two-column grid, placed at 4 + col*64
// across and 22 + row*20 down, 60 by 18. For example, (1131, 1, 9) lands at 68, 202 and ends at
// 128 across and 220 down, inside the 132 by 224 window. Column 0 holds ids 1112 to 1121 and
// column 1 holds 1122 to 1131. The macro is undefined right after the array so it stays out of
// later tables.
const DialogItem kQuickSet[] = {
    {1330, "button", "Store", 1484, 4, 4, 124, 14, nullptr, 0},
    VYX_QS_BUTTON(1112, 0, 0), VYX_QS_BUTTON(1113, 0, 1), VYX_QS_BUTTON(1114, 0, 2), VYX_QS_BUTTON(1115, 0, 3),
    VYX_QS_BUTTON(1116, 0, 4), VYX_QS_BUTTON(1117, 0, 5), VYX_QS_BUTTON(1118, 0, 6), VYX_QS_BUTTON(1119, 0, 7),
    VYX_QS_BUTTON(1120, 0, 8), VYX_QS_BUTTON(1121, 0, 9), VYX_QS_BUTTON(1122, 1, 0), VYX_QS_BUTTON(1123, 1, 1),
    VYX_QS_BUTTON(1124, 1, 2), VYX_QS_BUTTON(1125, 1, 3), VYX_QS_BUTTON(1126, 1, 4), VYX_QS_BUTTON(1127, 1, 5),
    VYX_QS_BUTTON(1128, 1, 6), VYX_QS_BUTTON(1129, 1, 7), VYX_QS_BUTTON(1130, 1, 8), VYX_QS_BUTTON(1131, 1, 9),
};
#undef VYX_QS_BUTTON
const DialogTemplate kQuickSetTemplate = {4004, "QUICKSET", 132, 224, "MS Shell Dlg", 8, kQuickSet,
                                          sizeof(kQuickSet) / sizeof(kQuickSet[0])};

// ---- 4005: quick-set store dialog -----------------------------------------------------------
const DialogItem kQuickSetStore[] = {
    {IDC_STATIC, "static", "Select Button Number :", 0, 7, 9, 80, 8, nullptr, 0},
    {1331, "dropdown", "", 0, 90, 7, 40, 120,
     "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20", 0},
    {IDC_STATIC, "static", "Description :", 0, 7, 27, 80, 8, nullptr, 0},
    {1103, "edit", "", 0, 7, 37, 160, 12, nullptr, 0},
    {1, "defbutton", "Store", 0, 30, 56, 50, 14, nullptr, 0},
    {2, "button", "Abort", 0, 94, 56, 50, 14, nullptr, 0},
};
// The number dropdown lists 1 to 20, one entry per quick-set button in kQuickSet, so changing that
// button count means editing this string too. Store and Abort use ids 1 and 2.
const DialogTemplate kQuickSetStoreTemplate = {4005, "IC7000VYX - Quick Set Store", 174, 76, "MS Shell Dlg", 8,
                                               kQuickSetStore, sizeof(kQuickSetStore) / sizeof(kQuickSetStore[0])};

}  // namespace

// The order fixes each template's index in the registry, and all four entries are non-null.
const DialogTemplate* const kDialogsMemcompanions[] = {&kMemPageTemplate, &kSplitPageTemplate, &kQuickSetTemplate,
                                                       &kQuickSetStoreTemplate};
// The count is derived from the array, so it stays correct when entries are added to the
// initializer above.
const std::size_t kDialogsMemcompanionsCount = sizeof(kDialogsMemcompanions) / sizeof(kDialogsMemcompanions[0]);
}  // namespace vyx
