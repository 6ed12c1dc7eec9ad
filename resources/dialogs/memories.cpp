// Dialog tables of the memories folder.
#include "resources/DialogTable.h"

#include <array>

namespace vyx {
// Describes the memory-folder dialogs as constant tables: two memory bank editors, a DTCS code
// picker, and smaller dialogs for the duplex offset, list picking, storing the current setting,
// deleting a block, synchronising, and CSV import or export. The two bank editors share one item
// list through the VYX_MEMORY_BANK_EDITOR_ITEMS macro, and the second appends digital-voice rows.
// The DTCS picker's items are built by a constexpr function instead of being written out. Every
// template points at its item array and count, and all ten are listed in kDialogsMemories, whose
// length is kDialogsMemoriesCount; the preceding extern declarations give these const objects
// external linkage.
extern const DialogTemplate* const kDialogsMemories[];
extern const std::size_t kDialogsMemoriesCount;

namespace {

// ---- 230: memory bank editor (IC-7000) -----------------------------------------------------
#define VYX_MEMORY_BANK_EDITOR_ITEMS                                                                     \
    {1166, "custom:CMyGridCtrl", "", 1481, 4, 4, 512, 176, nullptr, 0},                                  \
    {IDC_STATIC, "static", "Memory", 0, 4, 184, 40, 8, nullptr, 0},                                     \
    {1287, "dropdown", "", 1047, 4, 194, 40, 120, nullptr, 0},                                          \
    {IDC_STATIC, "static", "Description", 0, 48, 184, 60, 8, nullptr, 0},                               \
    {1075, "edit", "", 0, 48, 194, 60, 12, nullptr, 0},                                                 \
    {1210, "check", "Selected", 1388, 112, 196, 50, 10, nullptr, 0},                                    \
    {1049, "custom:CButtonST", "DUP +", 1199, 166, 186, 40, 21, nullptr, 0},                            \
    {1051, "custom:CButtonST", "DUP -", 1200, 210, 186, 40, 21, nullptr, 0},                            \
    {1040, "custom:CButtonST", "Split", 1010, 254, 186, 40, 21, nullptr, 0},                            \
    {1291, "custom:CButtonST", "Memory Mode", 1056, 298, 190, 60, 14, nullptr, 0},                      \
    {IDC_STATIC, "static", "Freq. (Hz)", 0, 24, 208, 56, 8, nullptr, 0},                                \
    {IDC_STATIC, "static", "Mode", 0, 84, 208, 44, 8, nullptr, 0},                                      \
    {IDC_STATIC, "static", "Filter", 0, 132, 208, 24, 8, nullptr, 0},                                   \
    {IDC_STATIC, "static", "Tone", 0, 160, 208, 32, 8, nullptr, 0},                                     \
    {IDC_STATIC, "static", "TSql", 0, 196, 208, 32, 8, nullptr, 0},                                     \
    {IDC_STATIC, "static", "DTCS", 0, 232, 208, 40, 8, nullptr, 0},                                     \
    {IDC_STATIC, "static", "Rx", 0, 4, 220, 18, 8, nullptr, 0},                                         \
    {1031, "custom:CNumEdit", "", 1043, 24, 218, 56, 12, nullptr, 0},                                   \
    {1154, "dropdown", "", 1040, 84, 218, 44, 120, "LSB\nUSB\nAM\nCW\nRTTY\nFM\nWFM\nCW-R\nRTTY-R", 0}, \
    {1156, "dropdown", "", 1038, 132, 218, 24, 60, "1\n2\n3", 0},                                       \
    {1080, "custom:CNumEdit", "", 1372, 160, 218, 32, 12, nullptr, 0},                                  \
    {1082, "custom:CNumEdit", "", 1373, 196, 218, 32, 12, nullptr, 0},                                  \
    {1084, "custom:CGCColorEdit", "", 1374, 232, 218, 40, 12, nullptr, 0},                              \
    {1037, "custom:CButtonST", "Rx Tone", 1394, 278, 212, 40, 21, nullptr, 0},                          \
    {1538, "custom:CButtonST", "Rx TSQL", 1395, 322, 212, 40, 21, nullptr, 0},                          \
    {1540, "custom:CButtonST", "Rx DTCS", 1396, 366, 212, 40, 21, nullptr, 0},                          \
    {IDC_STATIC, "static", "Tx", 0, 4, 241, 18, 8, nullptr, 0},                                         \
    {1032, "custom:CNumEdit", "", 1044, 24, 239, 56, 12, nullptr, 0},                                   \
    {1155, "dropdown", "", 1041, 84, 239, 44, 120, "LSB\nUSB\nAM\nCW\nRTTY\nFM\nWFM\nCW-R\nRTTY-R", 0}, \
    {1157, "dropdown", "", 1039, 132, 239, 24, 60, "1\n2\n3", 0},                                       \
    {1081, "custom:CNumEdit", "", 1372, 160, 239, 32, 12, nullptr, 0},                                  \
    {1083, "custom:CNumEdit", "", 1373, 196, 239, 32, 12, nullptr, 0},                                  \
    {1085, "custom:CGCColorEdit", "", 1374, 232, 239, 40, 12, nullptr, 0},                              \
    {1038, "custom:CButtonST", "Tx Tone", 1397, 278, 235, 40, 21, nullptr, 0},                          \
    {1539, "custom:CButtonST", "Tx TSQL", 1398, 322, 235, 40, 21, nullptr, 0},                          \
    {1541, "custom:CButtonST", "Tx DTCS", 1399, 366, 235, 40, 21, nullptr, 0},                          \
    {1033, "custom:CNumEdit", "", 0, 410, 240, 10, 12, nullptr, DS_HIDDEN},                             \
    {1074, "button", "Delete", 1036, 4, 260, 50, 14, nullptr, 0},                                       \
    {1042, "button", "Save", 1035, 58, 260, 50, 14, nullptr, 0},                                        \
    {1043, "button", "Transfer to VFO", 1045, 112, 260, 64, 14, nullptr, 0},                            \
    {1044, "button", "Save and Active", 1392, 180, 260, 64, 14, nullptr, 0},                            \
    {1045, "button", "Synchronize", 1046, 248, 260, 54, 14, nullptr, 0},                                \
    {1139, "button", "Print", 1205, 306, 260, 40, 14, nullptr, 0},                                      \
    {1140, "button", "Copy", 1411, 4, 278, 40, 14, nullptr, 0},                                         \
    {1141, "button", "Cut", 1412, 48, 278, 40, 14, nullptr, 0},                                         \
    {1142, "button", "Paste", 1413, 92, 278, 40, 14, nullptr, 0},                                       \
    {1077, "button", "Delete  Block", 1490, 136, 278, 54, 14, nullptr, 0},                              \
    {1078, "button", "Remap", 1491, 194, 278, 40, 14, nullptr, 0},                                      \
    {1079, "button", "Save To File", 1492, 238, 278, 54, 14, nullptr, 0},                               \
    {1092, "button", "Load From File", 1493, 296, 278, 58, 14, nullptr, 0},                             \
    {IDC_STATIC, "group", "Import / Export", 0, 360, 258, 100, 36, nullptr, 0},                         \
    {1143, "button", "Export", 1291, 366, 270, 42, 14, nullptr, 0},                                     \
    {1144, "button", "Import", 1292, 412, 270, 42, 14, nullptr, 0}

// The macro holds the shared controls without a trailing comma, so kMemoryBank uses it alone and
// kMemoryBank7100 adds a comma before appending items. The Rx row at y 218 and the Tx row at y 239
// mirror each other field for field. Every Tx id is one above its Rx partner: 1031/1032,
// 1154/1155, 1156/1157, 1080/1081, 1082/1083, 1084/1085, 1037/1038, 1538/1539 and 1540/1541. The
// small CNumEdit 1033 starts hidden.
const DialogItem kMemoryBank[] = {VYX_MEMORY_BANK_EDITOR_ITEMS};
// A height of 300 leaves room for the last button row, which starts at y 278, is 14 tall and so
// ends at 292.
const DialogTemplate kMemoryBankTemplate = {230, "IC7000VYX - Memory Bank ", 520, 300, "MS Shell Dlg", 8,
                                            kMemoryBank, sizeof(kMemoryBank) / sizeof(kMemoryBank[0])};

// ---- 4007: memory bank editor (IC-7100): the same controls and the digital-voice fields ------
const DialogItem kMemoryBank7100[] = {
    VYX_MEMORY_BANK_EDITOR_ITEMS,
    {IDC_STATIC, "static", "Digital SQL", 0, 4, 302, 44, 8, nullptr, 0},
    {IDC_STATIC, "static", "D.Code", 0, 84, 302, 30, 8, nullptr, 0},
    {IDC_STATIC, "static", "Call Sign", 0, 118, 302, 50, 8, nullptr, 0},
    {IDC_STATIC, "static", "RPT1 Call", 0, 172, 302, 50, 8, nullptr, 0},
    {IDC_STATIC, "static", "RPT2 Call", 0, 226, 302, 50, 8, nullptr, 0},
    {4101, "dropdown", "", 0, 24, 312, 56, 60, "OFF\nDSQL\nCSQL", 0},
    {4102, "edit", "", 0, 84, 312, 30, 12, nullptr, 0},
    {4103, "edit", "", 0, 118, 312, 50, 12, nullptr, 0},
    {4104, "edit", "", 0, 172, 312, 50, 12, nullptr, 0},
    {4105, "edit", "", 0, 226, 312, 50, 12, nullptr, 0},
    {4111, "dropdown", "", 0, 24, 328, 56, 60, "OFF\nDSQL\nCSQL", 0},
    {4112, "edit", "", 0, 84, 328, 30, 12, nullptr, 0},
    {4113, "edit", "", 0, 118, 328, 50, 12, nullptr, 0},
    {4114, "edit", "", 0, 172, 328, 50, 12, nullptr, 0},
    {4115, "edit", "", 0, 226, 328, 50, 12, nullptr, 0},
};
#undef VYX_MEMORY_BANK_EDITOR_ITEMS
// The height grows from 300 to 346 to fit the two digital rows at y 312 and 328, the lower one
// ending at 340. The title matches template 230, so only id 4007 tells the two apart. The rows use
// ids 4101 to 4105 and 4111 to 4115, so matching fields in the two rows differ by 10.
const DialogTemplate kMemoryBank7100Template = {4007, "IC7000VYX - Memory Bank ", 520, 346, "MS Shell Dlg", 8,
                                                kMemoryBank7100, sizeof(kMemoryBank7100) / sizeof(kMemoryBank7100[0])};

// ---- 305: DTCS code picker: 104 code buttons (labelled at run time), two polarity lists -------
constexpr int kDtcsButtons = 104;
// Thirteen columns give 104 / 13 = 8 full rows of code buttons.
constexpr int kDtcsColumns = 13;
// Returns 108 items, the 104 code buttons first and then four polarity controls at fixed indices
// 104 to 107. The list is computed at compile time because both the function and its use are
// constexpr.
constexpr std::array<DialogItem, kDtcsButtons + 4> makeDtcsItems() {
    // Value-initialising the array gives every slot a defined value before the loop fills it, so
    // constant evaluation never meets an uninitialised element.
    std::array<DialogItem, kDtcsButtons + 4> items{};
    // Button i gets id 1112 + i and sits in column i % 13 and row i / 13, with each cell 24 by 14
    // units. The last button, i = 103, has id 1215 and lands in column 12, row 7, at x 292 and y
    // 102. It ends at 314 across and 114 down, just above the polarity row at y 120.
    for (int i = 0; i < kDtcsButtons; ++i)
        items[i] = {1112 + i, "button", "", 0, 4 + (i % kDtcsColumns) * 24, 4 + (i / kDtcsColumns) * 14, 22, 12,
                    nullptr, 0};
    // The polarity controls are indexed after the buttons, so changing kDtcsButtons moves their
    // slots automatically, though their y positions stay fixed at 120 to 122.
    items[kDtcsButtons + 0] = {IDC_STATIC, "static", "Tx Polarity", 0, 4, 122, 44, 8, nullptr, 0};
    // Both polarity lists offer N and R; the Tx list is 1285 and the Rx list is 1286.
    items[kDtcsButtons + 1] = {1285, "dropdown", "", 0, 50, 120, 30, 40, "N\nR", 0};
    items[kDtcsButtons + 2] = {IDC_STATIC, "static", "Rx Polarity", 0, 100, 122, 44, 8, nullptr, 0};
    items[kDtcsButtons + 3] = {1286, "dropdown", "", 0, 146, 120, 30, 40, "N\nR", 0};
    return items;
}
// kDtcsItems is a namespace-scope constexpr array, so the pointer from data() stays valid for the
// whole program and can be stored in the template.
constexpr auto kDtcsItems = makeDtcsItems();
// The item count comes from the std::array size, which is 108.
const DialogTemplate kDtcsTemplate = {305, "IC7000VYX - Select DTCS code", 320, 140, "MS Shell Dlg", 8,
                                      kDtcsItems.data(), kDtcsItems.size()};

// ---- 307: duplex offset ----------------------------------------------------------------------
const DialogItem kDupSet[] = {
    {IDC_STATIC, "static", "DUP Value :", 0, 6, 10, 44, 8, nullptr, 0},
    {1103, "custom:CNumEdit", "", 0, 52, 8, 50, 12, nullptr, 0},
    {IDC_STATIC, "static", "KHz", 0, 106, 10, 20, 8, nullptr, 0},
    {1, "defbutton", "OK", 0, 46, 28, 44, 14, nullptr, 0},
};
// This dialog has only an OK button with id 1 and no cancel button.
const DialogTemplate kDupSetTemplate = {307, "IC7000VYX", 136, 48, "MS Shell Dlg", 8, kDupSet,
                                        sizeof(kDupSet) / sizeof(kDupSet[0])};

// ---- 326: list picker ------------------------------------------------------------------------
const DialogItem kListe[] = {
    {1329, "list", "", 0, 4, 4, 70, 90, nullptr, 0},
};
// Unlike the other templates, the count here is the literal 1, so adding an item to kListe
// requires raising this number too.
const DialogTemplate kListeTemplate = {326, "Select", 78, 98, "MS Shell Dlg", 8, kListe, 1};

// ---- 311: store current setting --------------------------------------------------------------
const DialogItem kMemorizza[] = {
    {IDC_STATIC, "static", "Select Memory Bank", 0, 8, 8, 90, 8, nullptr, 0},
    {1288, "dropdown", "", 0, 8, 18, 120, 80, nullptr, 0},
    {IDC_STATIC, "static", "Select Memory", 0, 8, 36, 90, 8, nullptr, 0},
    {1289, "dropdown", "", 0, 8, 46, 50, 120, nullptr, 0},
    {1, "defbutton", "OK", 0, 8, 68, 50, 14, nullptr, 0},
    {2, "button", "Abort", 0, 78, 68, 50, 14, nullptr, 0},
};
// OK and Abort use ids 1 and 2. Both dropdowns have no entries in the table.
const DialogTemplate kMemorizzaTemplate = {311, "IC7000VYX - Store current setting", 136, 90, "MS Shell Dlg", 8,
                                           kMemorizza, sizeof(kMemorizza) / sizeof(kMemorizza[0])};

// ---- 329: delete a block of memories ---------------------------------------------------------
const DialogItem kDelBlock[] = {
    {IDC_STATIC, "static", "Delete memory from :", 0, 8, 10, 76, 8, nullptr, 0},
    {1333, "custom:CNumEdit", "", 0, 86, 8, 24, 12, nullptr, 0},
    {IDC_STATIC, "static", "to : ", 0, 116, 10, 16, 8, nullptr, 0},
    {1334, "custom:CNumEdit", "", 0, 134, 8, 24, 12, nullptr, 0},
    {1057, "defbutton", "Start", 0, 30, 30, 50, 14, nullptr, 0},
    {2, "button", "Abort", 0, 90, 30, 50, 14, nullptr, 0},
};
// Start is the default button but carries id 1057 instead of 1, while Abort keeps id 2.
const DialogTemplate kDelBlockTemplate = {329, "IC7000VYX - Delete memory", 170, 52, "MS Shell Dlg", 8, kDelBlock,
                                          sizeof(kDelBlock) / sizeof(kDelBlock[0])};

// ---- 309: memory synchronisation -------------------------------------------------------------
const DialogItem kSincronizza[] = {
    {IDC_STATIC, "static", "Memory bank :", 0, 8, 10, 56, 8, nullptr, 0},
    {1210, "check", "A", 1389, 66, 9, 22, 10, nullptr, 0},
    {1211, "check", "B", 1389, 90, 9, 22, 10, nullptr, 0},
    {1212, "check", "C", 1389, 114, 9, 22, 10, nullptr, 0},
    {1213, "check", "D", 1389, 138, 9, 22, 10, nullptr, 0},
    {1214, "check", "E", 1389, 162, 9, 22, 10, nullptr, 0},
    {IDC_STATIC, "static", "If memory exist on RTX and on database execute:", 0, 8, 28, 200, 8, nullptr, 0},
    {1291, "dropdown", "", 1390, 8, 40, 120, 60, nullptr, 0},
    {1314, "check", "If blank in database delete from RTX", 1443, 8, 60, 200, 10, nullptr, 0},
    {1315, "check", "If blank in RTX delete from database", 1444, 8, 74, 200, 10, nullptr, 0},
    {1166, "custom:CMyGridCtrl", "", 0, 200, 90, 4, 4, nullptr, DS_HIDDEN},
    {1292, "custom:CNumEdit", "", 0, 206, 90, 4, 4, nullptr, DS_HIDDEN},
    {1057, "defbutton", "Start", 1391, 40, 92, 56, 14, nullptr, 0},
    {2, "button", "Abort", 1049, 120, 92, 56, 14, nullptr, 0},
};
// The five bank checks A to E use ids 1210 to 1214 in order and share the fourth value 1389. Grid
// 1166 and CNumEdit 1292 are 4 by 4 and start hidden. As in the delete dialog, Start uses id 1057
// and Abort uses 2.
const DialogTemplate kSincronizzaTemplate = {309, "IC7000VYX - Memories Synchronization", 216, 114, "MS Shell Dlg", 8,
                                             kSincronizza, sizeof(kSincronizza) / sizeof(kSincronizza[0])};

// ---- 306: CSV import and export options ------------------------------------------------------
const DialogItem kImportExport[] = {
    {IDC_STATIC, "static", "File :", 0, 8, 10, 24, 8, nullptr, 0},
    {1123, "edit", "", 0, 34, 8, 190, 12, nullptr, 0},
    {1113, "button", "...", 1450, 228, 8, 18, 12, nullptr, 0},
    {1210, "check", "Files exported from ARRL TravelPlus", 1300, 8, 28, 180, 10, nullptr, 0},
    {1325, "button", "?", 1299, 228, 26, 18, 12, nullptr, 0},
    {1328, "group", "", 0, 8, 40, 238, 36, nullptr, 0},
    {1315, "check", "Use the Sequence number for memory", 1352, 14, 50, 200, 10, nullptr, 0},
    {1314, "check", "Use memories from the number 1", 1474, 14, 62, 200, 10, nullptr, 0},
    {IDC_STATIC, "static", "Field separator", 0, 8, 84, 60, 8, nullptr, 0},
    {1257, "edit", "", 1445, 70, 82, 16, 12, nullptr, 0},
    {IDC_STATIC, "static", "Decimal separator", 0, 110, 84, 66, 8, nullptr, 0},
    {1122, "edit", "", 1446, 178, 82, 16, 12, nullptr, 0},
    {1057, "defbutton", "Start", 0, 60, 104, 56, 14, nullptr, 0},
    {2, "button", "Close", 1319, 136, 104, 56, 14, nullptr, 0},
};
// The untitled group 1328 spans y 40 to 76 and frames the two checks 1315 and 1314 at y 50 and 62.
// The field and decimal separator edits are only 16 units wide.
const DialogTemplate kImportExportTemplate = {306, "IC7000VYX - Import Memory", 254, 126, "MS Shell Dlg", 8,
                                              kImportExport, sizeof(kImportExport) / sizeof(kImportExport[0])};

// ---- 325: how to export from TravelPlus ------------------------------------------------------
const DialogItem kImportTravel[] = {
    {IDC_STATIC, "static", "Export the file from TravelPlus as shown in this picture :", 0, 8, 8, 260, 8, nullptr, 0},
    {1330, "static", "", 0, 8, 20, 260, 150, nullptr, 0},
    {1, "defbutton", "OK", 0, 110, 176, 56, 14, nullptr, 0},
};
// Static 1330 is an empty 260 by 150 area below the instruction line, and OK is centred under it.
const DialogTemplate kImportTravelTemplate = {325, "IC7000VYX - Import from ARRL TravelPlus", 276, 196, "MS Shell Dlg",
                                              8, kImportTravel, sizeof(kImportTravel) / sizeof(kImportTravel[0])};

}  // namespace

// The ten pointers are all non-null, and their order fixes each template's index.
const DialogTemplate* const kDialogsMemories[] = {&kMemoryBankTemplate, &kMemoryBank7100Template, &kDtcsTemplate,
                                                  &kDupSetTemplate,     &kListeTemplate,          &kMemorizzaTemplate,
                                                  &kDelBlockTemplate,   &kSincronizzaTemplate,    &kImportExportTemplate,
                                                  &kImportTravelTemplate};
// The count is derived from the array, so it follows any change to the list above.
const std::size_t kDialogsMemoriesCount = sizeof(kDialogsMemories) / sizeof(kDialogsMemories[0]);
}  // namespace vyx
