// Dialog tables of the mainwindow folder.
#include "resources/DialogTable.h"

namespace vyx {
// Declaring the array extern before its definition gives the namespace-scope const external
// linkage, so other files can reach this folder's templates through it.
extern const DialogTemplate* const kDialogsMainwindow[];
// The count is read from other files, so it needs the same extern declaration as the array.
extern const std::size_t kDialogsMainwindowCount;

namespace {

// The short flag names keep the rows of kMainItems readable, and flags combine with |, as in H |
// DS_RIGHT. H marks items that start hidden: 1045, 1046 and 1323 beside the main display, the SQL
// OPEN label, and the second tuning scale 1250. That scale covers exactly the same rectangle as
// 1236 (6, 137, 390, 16), so without the flag both would draw in one place.
constexpr unsigned H = DS_HIDDEN;
// In kMainItems, R is used only on the two stacked edits 1143 and 1144, at x 532 on rows y 4 and y
// 18.
constexpr unsigned R = DS_READONLY;
// The three class-name macros stand for string literals and expand inside the item initialisers.
// They are undefined right after kMainItems and defined again before kCwItems. kScale,
// kBandStacking, kToneItems, kTxRxItems, kSetModeItems and kSettingItems therefore spell class
// names out in full, and any item added between those points must do the same.
#define BTN "custom:CMyBtnST"
// NUM is the number-field class of the main frequency display 1000 and of the smaller displays
// beside it, most of which also carry DS_RIGHT.
#define NUM "custom:CNumEdit"
// SLD names the level-slider class. The tuning scales use the different class
// custom:CZipSliderCtl, and the recorder page uses custom:CMySlider, so an item copied between
// tables must keep its exact string.
#define SLD "custom:CMySliderControl"

// The main window: the front panel of the radio. Rectangles in dialog units.
const DialogItem kMainItems[] = {
    // Displays: main frequency, second display and its label, station, link delay, clocks. The
    // step buttons stand over ("+") and under ("-") the digit each changes; the window lines
    // them up with the digits of the display's font when it lays itself out.
    {1000, NUM, "", 0, 6, 13, 236, 30, nullptr, DS_RIGHT},
    {1043, "static", "", 0, 248, 4, 120, 9, nullptr, 0},
    {1045, NUM, "", 0, 248, 14, 120, 14, nullptr, H | DS_RIGHT},
    {1046, NUM, "", 0, 248, 30, 60, 10, nullptr, H},
    {1323, NUM, "", 0, 312, 30, 56, 10, nullptr, H},
    {1047, "static", "", 0, 376, 4, 150, 20, nullptr, 0},
    {1319, "static", "", 0, 376, 26, 70, 9, nullptr, 0},
    {1106, "static", "RX", 0, 452, 26, 14, 9, nullptr, 0},
    {1107, "static", "TX", 0, 470, 26, 14, 9, nullptr, 0},
    // The radio's band edges, two lines, under the second display.
    {1050, "static", "", 0, 248, 26, 120, 17, nullptr, 0},
    {1143, "edit", "", 0, 532, 4, 182, 12, nullptr, R},
    {1144, "edit", "", 0, 532, 18, 182, 12, nullptr, R},
    // Tuning steps: up 100 MHz .. 1 Hz over the display, down under it.
    {1219, BTN, "+", 0, 14, 2, 12, 10, nullptr, 0},
    {1218, BTN, "+", 0, 38, 2, 12, 10, nullptr, 0},
    {1217, BTN, "+", 0, 62, 2, 12, 10, nullptr, 0},
    {1216, BTN, "+", 0, 94, 2, 12, 10, nullptr, 0},
    {1215, BTN, "+", 0, 118, 2, 12, 10, nullptr, 0},
    {1214, BTN, "+", 0, 142, 2, 12, 10, nullptr, 0},
    {1213, BTN, "+", 0, 174, 2, 12, 10, nullptr, 0},
    {1212, BTN, "+", 0, 198, 2, 12, 10, nullptr, 0},
    {1210, BTN, "+", 0, 222, 2, 12, 10, nullptr, 0},
    {1227, BTN, "-", 0, 14, 44, 12, 10, nullptr, 0},
    {1226, BTN, "-", 0, 38, 44, 12, 10, nullptr, 0},
    {1225, BTN, "-", 0, 62, 44, 12, 10, nullptr, 0},
    {1224, BTN, "-", 0, 94, 44, 12, 10, nullptr, 0},
    {1223, BTN, "-", 0, 118, 44, 12, 10, nullptr, 0},
    {1222, BTN, "-", 0, 142, 44, 12, 10, nullptr, 0},
    {1221, BTN, "-", 0, 174, 44, 12, 10, nullptr, 0},
    {1220, BTN, "-", 0, 198, 44, 12, 10, nullptr, 0},
    {1211, BTN, "-", 0, 222, 44, 12, 10, nullptr, 0},
    // VFO, mode, filter, band and memory row.
    {1031, BTN, "VFO A", 0, 6, 70, 32, 12, nullptr, 0},
    {1032, BTN, "VFO B", 0, 40, 70, 32, 12, nullptr, 0},
    {4, BTN, "A=B", 0, 74, 70, 26, 12, nullptr, 0},
    {1040, BTN, "Split", 0, 102, 70, 28, 12, nullptr, 0},
    {1113, BTN, "Mode", 0, 132, 70, 34, 12, nullptr, 0},
    {1028, BTN, "Filter ", 0, 168, 70, 36, 12, nullptr, 0},
    {1035, BTN, "AGC", 0, 206, 70, 34, 12, nullptr, 0},
    {1052, BTN, "Band", 0, 242, 70, 61, 12, nullptr, 0},
    {IDC_STATIC, "static", "Band Stacking :", 0, 262, 60, 75, 9, nullptr, DS_RIGHT},
    {1054, BTN, "1", 0, 305, 70, 10, 12, nullptr, 0},
    {1055, BTN, "2", 0, 316, 70, 10, 12, nullptr, 0},
    {1056, BTN, "3", 0, 327, 70, 10, 12, nullptr, 0},
    {5, BTN, "Store", 0, 339, 70, 29, 12, nullptr, 0},
    {6, BTN, "Rev.", 0, 370, 70, 26, 12, nullptr, DS_DISABLED},
    // On/off functions.
    {1030, BTN, "Att", 0, 6, 85, 26, 12, nullptr, 0},
    {1034, BTN, "Pre", 0, 34, 85, 26, 12, nullptr, 0},
    {1036, BTN, "NB", 0, 62, 85, 26, 12, nullptr, 0},
    {1044, BTN, "NR", 0, 90, 85, 26, 12, nullptr, 0},
    {1057, BTN, "ANF", 0, 118, 85, 26, 12, nullptr, 0},
    {1058, BTN, "MNF1", 0, 146, 85, 28, 12, nullptr, 0},
    {1059, BTN, "MNF2", 0, 176, 85, 28, 12, nullptr, 0},
    {1061, BTN, "VSC", 0, 206, 85, 26, 12, nullptr, 0},
    {1062, BTN, "TPF", 0, 234, 85, 26, 12, nullptr, 0},
    {1048, BTN, "Comp", 0, 262, 85, 28, 12, nullptr, 0},
    {1539, BTN, "Vox", 0, 292, 85, 26, 12, nullptr, 0},
    {1541, BTN, "Monitor", 0, 320, 85, 36, 12, nullptr, 0},
    {1542, BTN, "Speech", 0, 358, 85, 38, 12, nullptr, 0},
    // Tones and duplex.
    {1037, BTN, "Tone", 0, 6, 100, 28, 12, nullptr, 0},
    {1011, NUM, "", 0, 36, 100, 34, 12, nullptr, DS_RIGHT},
    {1538, BTN, "TSQL", 0, 72, 100, 28, 12, nullptr, 0},
    {1013, NUM, "", 0, 102, 100, 34, 12, nullptr, DS_RIGHT},
    {1540, BTN, "DTCS", 0, 138, 100, 28, 12, nullptr, 0},
    {1014, "custom:CGCColorEdit", "", 0, 168, 100, 26, 12, nullptr, 0},
    {1049, BTN, "DUP +", 0, 198, 100, 30, 12, nullptr, 0},
    {1051, BTN, "DUP -", 0, 230, 100, 30, 12, nullptr, 0},
    {1009, NUM, "", 0, 262, 100, 40, 12, nullptr, DS_RIGHT},
    {1033, "static", "kHz", 0, 304, 102, 16, 9, nullptr, 0},
    // Filter shape, passband tuning, width and AGC time constant: the names over their
    // values, each value between its "-" and "+", wide enough for the widest value it shows
    // ("+2.5 KHz", "-5000 Hz", "280.0 KHz").
    {IDC_STATIC, "static", "PBT in", 0, 64, 114, 54, 8, nullptr, DS_CENTER},
    {IDC_STATIC, "static", "PBT out", 0, 121, 114, 54, 8, nullptr, DS_CENTER},
    {IDC_STATIC, "static", "PBT", 0, 178, 114, 54, 8, nullptr, DS_CENTER},
    {IDC_STATIC, "static", "Width", 0, 235, 114, 56, 8, nullptr, DS_CENTER},
    {IDC_STATIC, "static", "AGC-T", 0, 294, 114, 46, 8, nullptr, DS_CENTER},
    {1038, BTN, "Shape", 0, 6, 122, 27, 12, nullptr, 0},
    {1039, BTN, "Default", 0, 35, 122, 27, 12, nullptr, 0},
    {1228, BTN, "-", 0, 64, 122, 10, 12, nullptr, 0},
    {1283, "static", "", 0, 75, 124, 32, 9, nullptr, DS_CENTER},
    {1229, BTN, "+", 0, 108, 122, 10, 12, nullptr, 0},
    {1230, BTN, "-", 0, 121, 122, 10, 12, nullptr, 0},
    {1284, "static", "", 0, 132, 124, 32, 9, nullptr, DS_CENTER},
    {1231, BTN, "+", 0, 165, 122, 10, 12, nullptr, 0},
    {1238, BTN, "-", 0, 178, 122, 10, 12, nullptr, 0},
    {1298, "static", "", 0, 189, 124, 32, 9, nullptr, DS_CENTER},
    {1237, BTN, "+", 0, 222, 122, 10, 12, nullptr, 0},
    {1232, BTN, "-", 0, 235, 122, 10, 12, nullptr, 0},
    {1278, "static", "", 0, 246, 124, 34, 9, nullptr, DS_CENTER},
    {1233, BTN, "+", 0, 281, 122, 10, 12, nullptr, 0},
    {1234, BTN, "-", 0, 294, 122, 10, 12, nullptr, 0},
    {1292, "static", "", 0, 305, 124, 24, 9, nullptr, DS_CENTER},
    {1235, BTN, "+", 0, 330, 122, 10, 12, nullptr, 0},
    {1042, BTN, "Default", 0, 358, 122, 38, 12, nullptr, 0},
    {1060, BTN, "Default", 0, 358, 100, 38, 12, nullptr, 0},
    // Meters: name, bar (placeholder), value.
    {1265, "static", "SIG", 0, 404, 42, 22, 9, nullptr, 0},
    {1164, "frame", "", 0, 428, 42, 226, 9, nullptr, 0},
    {1007, "static", "", 0, 658, 42, 56, 9, nullptr, 0},
    {1266, "static", "SWR", 0, 404, 53, 22, 9, nullptr, 0},
    {1165, "frame", "", 0, 428, 53, 226, 9, nullptr, 0},
    {1015, "static", "", 0, 658, 53, 56, 9, nullptr, 0},
    {1267, "static", "PO", 0, 404, 64, 22, 9, nullptr, 0},
    {1166, "frame", "", 0, 428, 64, 226, 9, nullptr, 0},
    {1010, "static", "", 0, 658, 64, 56, 9, nullptr, 0},
    {1268, "static", "COM", 0, 404, 75, 22, 9, nullptr, 0},
    {1167, "frame", "", 0, 428, 75, 226, 9, nullptr, 0},
    {1016, "static", "", 0, 658, 75, 56, 9, nullptr, 0},
    {1269, "static", "ALC", 0, 404, 86, 22, 9, nullptr, 0},
    {1168, "frame", "", 0, 428, 86, 226, 9, nullptr, 0},
    {1017, "static", "", 0, 658, 86, 56, 9, nullptr, 0},
    {1270, "static", "SQL OPEN", 0, 658, 100, 56, 9, nullptr, H},
    // Level sliders, two columns: label, slider, value.
    {1272, "static", "AF", 0, 404, 112, 40, 9, nullptr, 0},
    {1271, SLD, "", 0, 446, 111, 100, 11, nullptr, 0},
    {1273, "static", "RF gain", 0, 404, 124, 40, 9, nullptr, 0},
    {1025, SLD, "", 0, 446, 123, 100, 11, nullptr, 0},
    {1274, "static", "SQL", 0, 404, 136, 40, 9, nullptr, 0},
    {1008, SLD, "", 0, 446, 135, 100, 11, nullptr, 0},
    {1276, "static", "RF power", 0, 404, 148, 40, 9, nullptr, 0},
    {1012, SLD, "", 0, 446, 147, 100, 11, nullptr, 0},
    {1282, "static", "Comp.", 0, 404, 160, 40, 9, nullptr, 0},
    {1018, SLD, "", 0, 446, 159, 100, 11, nullptr, 0},
    {1285, "static", "NB level", 0, 404, 172, 40, 9, nullptr, 0},
    {1275, SLD, "", 0, 446, 171, 100, 11, nullptr, 0},
    {1286, "static", "", 0, 548, 172, 22, 9, nullptr, 0},
    {1287, "static", "NB width", 0, 404, 184, 40, 9, nullptr, 0},
    {1277, SLD, "", 0, 446, 183, 100, 11, nullptr, 0},
    {1288, "static", "", 0, 548, 184, 22, 9, nullptr, 0},
    {1289, "static", "NR", 0, 404, 196, 40, 9, nullptr, 0},
    {1280, SLD, "", 0, 446, 195, 100, 11, nullptr, 0},
    {1290, "static", "", 0, 548, 196, 22, 9, nullptr, 0},
    {1291, "static", "VOX gain", 0, 574, 112, 40, 9, nullptr, 0},
    {1019, SLD, "", 0, 616, 111, 98, 11, nullptr, 0},
    {IDC_STATIC, "static", "Anti-VOX", 0, 574, 124, 40, 9, nullptr, 0},
    {1020, SLD, "", 0, 616, 123, 98, 11, nullptr, 0},
    {1294, "static", "VOX delay", 0, 574, 136, 40, 9, nullptr, 0},
    {1021, SLD, "", 0, 616, 135, 98, 11, nullptr, 0},
    {1295, "static", "Mic gain", 0, 574, 148, 40, 9, nullptr, 0},
    {1022, SLD, "", 0, 616, 147, 98, 11, nullptr, 0},
    {1296, "static", "Monitor", 0, 574, 160, 40, 9, nullptr, 0},
    {1023, SLD, "", 0, 616, 159, 98, 11, nullptr, 0},
    {1297, "static", "Speech", 0, 574, 172, 40, 9, nullptr, 0},
    {1024, SLD, "", 0, 616, 171, 98, 11, nullptr, 0},
    {IDC_STATIC, "static", "Notch 1", 0, 574, 184, 40, 9, nullptr, 0},
    {1281, SLD, "", 0, 616, 183, 98, 11, nullptr, 0},
    {IDC_STATIC, "static", "Notch 2", 0, 574, 196, 40, 9, nullptr, 0},
    {1293, SLD, "", 0, 616, 195, 98, 11, nullptr, 0},
    // Tuning scale.
    {1236, "custom:CZipSliderCtl", "", 0, 6, 137, 390, 16, nullptr, 0},
    {1250, "custom:CZipSliderCtl", "", 0, 6, 137, 390, 16, nullptr, H},
    // Program buttons.
    {1053, BTN, "Polling", 0, 6, 157, 40, 13, nullptr, 0},
    {1111, BTN, "Sync.", 0, 48, 157, 40, 13, nullptr, 0},
    {1041, BTN, "Hook Clipboard", 0, 90, 157, 62, 13, nullptr, 0},
    {1112, BTN, "Mini", 0, 154, 157, 36, 13, nullptr, 0},
    {1180, BTN, "F1- Help", 0, 192, 157, 44, 13, nullptr, 0},
    {1094, BTN, "Exit", 0, 356, 157, 40, 13, nullptr, 0},
    // The pages.
    {2000, "tab", "", 0, 6, 210, 708, 200, nullptr, 0},
};

#undef BTN
#undef NUM
#undef SLD

// Template 102 is 720 by 414 units. The right column ends at 658 + 56 = 714, the same edge as the
// page tab (6 + 708), and the tab ends at y 210 + 200 = 410. The step buttons sit 24 units apart
// within each group of three digits and 32 apart between groups (14, 38, 62, then 94). Their ids
// fall by one from left to right except in the last column, where "+" is 1210 and "-" is 1211, so
// an id cannot be worked out from its column.
const DialogTemplate kMain = {102, "IC7000VYX", 720, 414, "MS Shell Dlg", 8, kMainItems,
                              sizeof(kMainItems) / sizeof(kMainItems[0])};

}  // namespace

// Bands: the band scale page, the band-stacking chooser and the tone picker.
namespace {
// Four rows, 20 units apart, each pair a button with a 400-wide scale starting at x 50. The scales
// end at 450, inside the 460-unit page. Several ids here (1113, 1210, 1212, 1213, 1236) also occur
// in kMain, so a search for one of them has to know which template it is in.
const DialogItem kScaleItems[] = {
    {1210, "custom:CMyBtnST", "Bands 1", 1329, 6, 4, 50, 12, nullptr, 0},
    {1212, "custom:CMyBtnST", "Bands 2", 1330, 60, 4, 50, 12, nullptr, 0},
    {1213, "custom:CMyBtnST", "Bands 3", 1331, 114, 4, 50, 12, nullptr, 0},
    {1113, "custom:CMyBtnST", "", 1332, 6, 22, 40, 14, nullptr, 0},
    {1236, "custom:CZipSliderCtl", "", 1158, 50, 21, 400, 16, nullptr, 0},
    {1114, "custom:CMyBtnST", "", 1332, 6, 42, 40, 14, nullptr, 0},
    {1237, "custom:CZipSliderCtl", "", 1158, 50, 41, 400, 16, nullptr, 0},
    {1115, "custom:CMyBtnST", "", 1332, 6, 62, 40, 14, nullptr, 0},
    {1238, "custom:CZipSliderCtl", "", 1158, 50, 61, 400, 16, nullptr, 0},
    {1116, "custom:CMyBtnST", "", 1332, 6, 82, 40, 14, nullptr, 0},
    {1239, "custom:CZipSliderCtl", "", 1158, 50, 81, 400, 16, nullptr, 0},
};
// Page 4001 has no caption and shares its 460 by 104 size with kSetMode (4003). Its lowest scale
// ends at 81 + 16 = 97.
const DialogTemplate kScale = {4001, "", 460, 104, "MS Shell Dlg", 8, kScaleItems,
                               sizeof(kScaleItems) / sizeof(kScaleItems[0])};

// Three 50-wide buttons start at x 8, 64 and 120, six units apart. Cancel keeps id 2 and, unlike
// the other two, has zero in the fourth field.
const DialogItem kBandStackingItems[] = {
    {1281, "button", "Recall", 1364, 8, 8, 50, 14, nullptr, 0},
    {1282, "button", "Save", 1365, 64, 8, 50, 14, nullptr, 0},
    {2, "button", "Cancel", 0, 120, 8, 50, 14, nullptr, 0},
};
// The width 178 is the last button's end, 120 + 50 = 170, plus the same eight-unit margin as on
// the left. The height 30 leaves eight units under the 14-high row at y 8.
const DialogTemplate kBandStacking = {302, "Band Stacking", 178, 30, "MS Shell Dlg", 8, kBandStackingItems,
                                     sizeof(kBandStackingItems) / sizeof(kBandStackingItems[0])};

// Fifty tone buttons, five rows of ten columns, filled column by column.
const DialogItem kToneItems[] = {
    {1112, "button", "", 0, 4, 4, 28, 14, nullptr, 0},
    {1113, "button", "", 0, 4, 20, 28, 14, nullptr, 0},
    {1114, "button", "", 0, 4, 36, 28, 14, nullptr, 0},
    {1115, "button", "", 0, 4, 52, 28, 14, nullptr, 0},
    {1116, "button", "", 0, 4, 68, 28, 14, nullptr, 0},
    {1117, "button", "", 0, 34, 4, 28, 14, nullptr, 0},
    {1118, "button", "", 0, 34, 20, 28, 14, nullptr, 0},
    {1119, "button", "", 0, 34, 36, 28, 14, nullptr, 0},
    {1120, "button", "", 0, 34, 52, 28, 14, nullptr, 0},
    {1121, "button", "", 0, 34, 68, 28, 14, nullptr, 0},
    {1122, "button", "", 0, 64, 4, 28, 14, nullptr, 0},
    {1123, "button", "", 0, 64, 20, 28, 14, nullptr, 0},
    {1124, "button", "", 0, 64, 36, 28, 14, nullptr, 0},
    {1125, "button", "", 0, 64, 52, 28, 14, nullptr, 0},
    {1126, "button", "", 0, 64, 68, 28, 14, nullptr, 0},
    {1127, "button", "", 0, 94, 4, 28, 14, nullptr, 0},
    {1128, "button", "", 0, 94, 20, 28, 14, nullptr, 0},
    {1129, "button", "", 0, 94, 36, 28, 14, nullptr, 0},
    {1130, "button", "", 0, 94, 52, 28, 14, nullptr, 0},
    {1131, "button", "", 0, 94, 68, 28, 14, nullptr, 0},
    {1132, "button", "", 0, 124, 4, 28, 14, nullptr, 0},
    {1133, "button", "", 0, 124, 20, 28, 14, nullptr, 0},
    {1134, "button", "", 0, 124, 36, 28, 14, nullptr, 0},
    {1135, "button", "", 0, 124, 52, 28, 14, nullptr, 0},
    {1136, "button", "", 0, 124, 68, 28, 14, nullptr, 0},
    {1137, "button", "", 0, 154, 4, 28, 14, nullptr, 0},
    {1138, "button", "", 0, 154, 20, 28, 14, nullptr, 0},
    {1139, "button", "", 0, 154, 36, 28, 14, nullptr, 0},
    {1140, "button", "", 0, 154, 52, 28, 14, nullptr, 0},
    {1141, "button", "", 0, 154, 68, 28, 14, nullptr, 0},
    {1142, "button", "", 0, 184, 4, 28, 14, nullptr, 0},
    {1143, "button", "", 0, 184, 20, 28, 14, nullptr, 0},
    {1144, "button", "", 0, 184, 36, 28, 14, nullptr, 0},
    {1145, "button", "", 0, 184, 52, 28, 14, nullptr, 0},
    {1146, "button", "", 0, 184, 68, 28, 14, nullptr, 0},
    {1147, "button", "", 0, 214, 4, 28, 14, nullptr, 0},
    {1148, "button", "", 0, 214, 20, 28, 14, nullptr, 0},
    {1149, "button", "", 0, 214, 36, 28, 14, nullptr, 0},
    {1150, "button", "", 0, 214, 52, 28, 14, nullptr, 0},
    {1151, "button", "", 0, 214, 68, 28, 14, nullptr, 0},
    {1152, "button", "", 0, 244, 4, 28, 14, nullptr, 0},
    {1153, "button", "", 0, 244, 20, 28, 14, nullptr, 0},
    {1154, "button", "", 0, 244, 36, 28, 14, nullptr, 0},
    {1155, "button", "", 0, 244, 52, 28, 14, nullptr, 0},
    {1156, "button", "", 0, 244, 68, 28, 14, nullptr, 0},
    {1157, "button", "", 0, 274, 4, 28, 14, nullptr, 0},
    {1158, "button", "", 0, 274, 20, 28, 14, nullptr, 0},
    {1159, "button", "", 0, 274, 36, 28, 14, nullptr, 0},
    {1160, "button", "", 0, 274, 52, 28, 14, nullptr, 0},
    {1161, "button", "", 0, 274, 68, 28, 14, nullptr, 0},
};
// The fifty ids run from 1112 to 1161, down each column first. For id k, the index i = k - 1112
// gives column i / 5 and row i % 5, placed at x = 4 + 30 * column and y = 4 + 16 * row. Example:
// 1139 gives i = 27, column 5, row 2, so x 154 and y 36, as the table holds. The last column ends
// at 302 and the last row at 82, four units inside the 306 by 86 template.
const DialogTemplate kToneSelect = {304, "IC7000VYX - Select Tone", 306, 86, "MS Shell Dlg", 8, kToneItems,
                                   sizeof(kToneItems) / sizeof(kToneItems[0])};

// ---- 249: PTT window ---------------------------------------------------------------------
const DialogItem kTxRxItems[] = {
    {1038, "custom:CButtonST", "", 1240, 14, 4, 40, 40, nullptr, 0},
    {1028, "custom:CButtonST", "1750Hz", 1160, 4, 48, 60, 18, nullptr, 0},
    {1027, "custom:CButtonST", "Tune", 1215, 4, 68, 60, 18, nullptr, 0},
    {1029, "custom:CButtonST", "AutoTune", 1161, 4, 88, 60, 18, nullptr, 0},
    {IDC_STATIC, "group", "Tx Time", 0, 2, 108, 64, 34, nullptr, 0},
    {IDC_STATIC, "static", "Partial ", 0, 5, 118, 24, 8, nullptr, 0},
    {1216, "edit", "", 148, 29, 116, 35, 11, nullptr, DS_READONLY},
    {IDC_STATIC, "static", "Total ", 0, 5, 130, 24, 8, nullptr, 0},
    {1104, "edit", "", 150, 29, 128, 35, 11, nullptr, DS_READONLY},
    {1113, "button", "Reset", 151, 4, 145, 29, 14, nullptr, 0},
    {1026, "button", "Setup", 1241, 35, 145, 29, 14, nullptr, 0},
    {1217, "edit", "", 0, 2, 164, 64, 12, nullptr, DS_READONLY | DS_CENTER},
};
// The PTT window is a 68-wide column: every item stays between x 2 and 66, and the bottom edit
// ends at 164 + 12 = 176, inside the 182 height. All three of its edits carry DS_READONLY, and the
// bottom one also carries DS_CENTER.
const DialogTemplate kTxRxTemplate = {249, "IC7000VYX - PTT", 68, 182, "MS Shell Dlg", 8, kTxRxItems,
                                      sizeof(kTxRxItems) / sizeof(kTxRxItems[0])};
// ---- 4003: set-mode page ------------------------------------------------------------------
const DialogItem kSetModeItems[] = {
    {1104, "button", "Set Callsign", 0, 6, 6, 70, 14, nullptr, 0},
    {1313, "check", "Enable opening message", 0, 6, 24, 110, 10, nullptr, 0},
    {IDC_STATIC, "static", "Auto Power OFF", 0, 6, 42, 60, 8, nullptr, 0},
    {1300, "dropdown", "", 0, 66, 40, 56, 60, "OFF\n30 min.\n60 min.\n90 min.\n120 min.", 0},
    {1105, "button", "CW Setting", 0, 6, 62, 70, 14, nullptr, 0},
    {1106, "button", "Setting", 0, 6, 80, 70, 14, nullptr, 0},
    {IDC_STATIC, "group", "Clock", 0, 128, 2, 172, 96, nullptr, 0},
    {IDC_STATIC, "static", "1", 0, 134, 16, 8, 8, nullptr, 0},
    {1301, "date", "", 0, 144, 14, 70, 12, nullptr, 0},
    {1302, "custom:CTimeEdit", "", 0, 218, 14, 30, 12, nullptr, 0},
    {IDC_STATIC, "static", "2", 0, 134, 34, 8, 8, nullptr, 0},
    {1210, "check", "Enabled", 0, 144, 34, 44, 10, nullptr, 0},
    {IDC_STATIC, "static", "Offset", 0, 192, 34, 24, 8, nullptr, 0},
    {1303, "custom:CMaskEdit", "", 0, 218, 32, 36, 12, nullptr, 0},
    {IDC_STATIC, "static", "H", 0, 258, 34, 8, 8, nullptr, 0},
    {1304, "button", "Synchronize with the PC clock", 0, 134, 56, 160, 14, nullptr, 0},
    {IDC_STATIC, "group", "RTTY", 0, 306, 2, 150, 96, nullptr, 0},
    {IDC_STATIC, "static", "Mark", 0, 312, 16, 40, 8, nullptr, 0},
    {1288, "dropdown", "", 0, 356, 14, 60, 60, "1275 Hz\n1615 Hz\n2125 Hz", 0},
    {IDC_STATIC, "static", "Shift", 0, 312, 36, 40, 8, nullptr, 0},
    {1289, "dropdown", "", 0, 356, 34, 60, 60, "170 Hz\n200 Hz\n425 Hz", 0},
    {IDC_STATIC, "static", "Polarity", 0, 312, 56, 40, 8, nullptr, 0},
    {1291, "dropdown", "", 0, 356, 54, 60, 60, "Normal\nReverse", 0},
};
// A dropdown's ninth field holds its entries as one newline-separated string: five for Auto Power
// OFF, and three, three and two in the RTTY group. Other items leave that field null. The Clock
// group spans x 128 to 300 and the RTTY group x 306 to 456, both inside the 460-wide page.
const DialogTemplate kSetMode = {4003, "", 460, 104, "MS Shell Dlg", 8, kSetModeItems,
                                 sizeof(kSetModeItems) / sizeof(kSetModeItems[0])};

// ---- 4006: setting dialog -----------------------------------------------------------------
#define EDGES_LOW "100\n200\n300\n500"
// EDGES_LOW and EDGES_HIGH feed all three bandwidth rows, so each lower dropdown gets the same
// four values and so does each higher one. Both macros are undefined after kSettingItems, so they
// reach no other table.
#define EDGES_HIGH "2500\n2700\n2800\n2900"
// The WIDE, MID and NAR rows sit 14 units apart, at y 64, 78 and 92. The lower dropdowns are at x
// 72 and the higher ones at x 130, under the Lower and Higher labels at y 54.
const DialogItem kSettingItems[] = {
    {IDC_STATIC, "static", "RF/SQL Control", 0, 8, 10, 60, 8, nullptr, 0},
    {1335, "dropdown", "", 0, 72, 8, 60, 60, "AUTO\nSQL\nRF+SQL", 0},
    {IDC_STATIC, "group", "TX Bandwitdh", 0, 4, 26, 192, 84, nullptr, 0},
    {1288, "dropdown", "", 0, 72, 38, 60, 60, "WIDE\nMID\nNAR", 0},
    {IDC_STATIC, "static", "Lower", 0, 72, 54, 40, 8, nullptr, 0},
    {IDC_STATIC, "static", "Higher", 0, 130, 54, 40, 8, nullptr, 0},
    {IDC_STATIC, "static", "WIDE", 0, 10, 66, 40, 8, nullptr, 0},
    {1336, "dropdown", "", 0, 72, 64, 50, 60, EDGES_LOW, 0},
    {1337, "dropdown", "", 0, 130, 64, 50, 60, EDGES_HIGH, 0},
    {IDC_STATIC, "static", "MID", 0, 10, 80, 40, 8, nullptr, 0},
    {1340, "dropdown", "", 0, 72, 78, 50, 60, EDGES_LOW, 0},
    {1341, "dropdown", "", 0, 130, 78, 50, 60, EDGES_HIGH, 0},
    {IDC_STATIC, "static", "NAR", 0, 10, 94, 40, 8, nullptr, 0},
    {1342, "dropdown", "", 0, 72, 92, 50, 60, EDGES_LOW, 0},
    {1343, "dropdown", "", 0, 130, 92, 50, 60, EDGES_HIGH, 0},
    {3, "button", "Restore Default", 0, 4, 116, 80, 14, nullptr, 0},
    {1322, "button", "Close", 0, 146, 116, 50, 14, nullptr, 0},
};
#undef EDGES_LOW
#undef EDGES_HIGH
// Template 4006 is 200 by 134, and its button row at y 116 ends at 130. Close uses id 1322, the
// same id as Close in kCwItems.
const DialogTemplate kSetting = {4006, "IC7000VYX - Setting", 200, 134, "MS Shell Dlg", 8, kSettingItems,
                                 sizeof(kSettingItems) / sizeof(kSettingItems[0])};

// These are the same three class names as before kMainItems, brought back for kCwItems and
// kMiniItems and undefined again after kMini.
#define BTN "custom:CMyBtnST"
// In kCwItems, NUM serves the pitch, speed, repeat-time and ratio fields. In kMiniItems it serves
// the compact frequency display 1339, which also carries DS_RIGHT.
#define NUM "custom:CNumEdit"
// In kCwItems, SLD serves the Level slider, whose id 1236 is also the tuning scale's id in kMain
// and kScale.
#define SLD "custom:CMySliderControl"

// ---- 319: CW settings ---------------------------------------------------------------------
const DialogItem kCwItems[] = {
    {IDC_STATIC, "static", "Pitch", 0, 6, 8, 40, 8, nullptr, 0},
    {1310, NUM, "", 0, 50, 6, 30, 12, nullptr, 0},
    {IDC_STATIC, "static", "Hz", 0, 84, 8, 14, 8, nullptr, 0},
    {IDC_STATIC, "static", "Speed", 0, 6, 24, 40, 8, nullptr, 0},
    {1311, NUM, "", 0, 50, 22, 30, 12, nullptr, 0},
    {IDC_STATIC, "static", "WPM", 0, 84, 24, 20, 8, nullptr, 0},
    {1288, "dropdown", "", 0, 6, 40, 92, 60, "Normal (LSB)\nReverse (USB)", 0},
    {1312, "check", "SSB/CW Synchronous tuning", 0, 6, 58, 120, 10, nullptr, 0},
    {IDC_STATIC, "static", "Level", 0, 130, 8, 30, 8, nullptr, 0},
    {1236, SLD, "", 0, 160, 6, 100, 14, nullptr, 0},
    {1309, "check", "Level Limit", 0, 160, 24, 70, 10, nullptr, 0},
    {IDC_STATIC, "static", "Keyer repeat time", 0, 130, 42, 64, 8, nullptr, 0},
    {1313, NUM, "", 0, 198, 40, 24, 12, nullptr, 0},
    {IDC_STATIC, "static", "S.", 0, 226, 42, 10, 8, nullptr, 0},
    {IDC_STATIC, "static", "Keyer ratio", 0, 130, 58, 64, 8, nullptr, 0},
    {1314, NUM, "", 0, 198, 56, 24, 12, nullptr, 0},
    {IDC_STATIC, "static", "Paddle polarity", 0, 6, 76, 60, 8, nullptr, 0},
    {1290, "dropdown", "", 0, 70, 74, 56, 60, "Normal\nReverse", 0},
    {IDC_STATIC, "static", "Keyer type", 0, 130, 76, 40, 8, nullptr, 0},
    {1291, "dropdown", "", 0, 174, 74, 62, 60, "Straight\nBug-key\nElec-key", 0},
    {IDC_STATIC, "static", "Rise time", 0, 6, 92, 60, 8, nullptr, 0},
    {1289, "dropdown", "", 0, 70, 90, 56, 60, "2 ms\n4 ms\n6 ms\n8 ms", 0},
    {1315, "check", "Enable MIC up/down keyer (only for HM-103)", 0, 130, 92, 160, 10, nullptr, 0},
    {IDC_STATIC, "static", "Keyer Mem. 1", 0, 6, 110, 50, 8, nullptr, 0},
    {1316, "custom:CCWMemEdit", "", 0, 60, 108, 230, 12, nullptr, 0},
    {IDC_STATIC, "static", "Keyer Mem. 2", 0, 6, 126, 50, 8, nullptr, 0},
    {1317, "custom:CCWMemEdit", "", 0, 60, 124, 230, 12, nullptr, 0},
    {IDC_STATIC, "static", "Keyer Mem. 3", 0, 6, 142, 50, 8, nullptr, 0},
    {1318, "custom:CCWMemEdit", "", 0, 60, 140, 230, 12, nullptr, 0},
    {IDC_STATIC, "static", "Keyer Mem. 4", 0, 6, 158, 50, 8, nullptr, 0},
    {1319, "custom:CCWMemEdit", "", 0, 60, 156, 230, 12, nullptr, 0},
    {IDC_STATIC, "static",
     "Valid character: form 0 to 9  from A to Z  space  /  ?  ,  . \n^ (send BT). * ( Insterts contact number - can "
     "be used for 1 channel only )",
     0, 6, 172, 284, 18, nullptr, 0},
    {1322, "button", "Close", 0, 240, 194, 50, 14, nullptr, 0},
};
// The right edges line up at x 290: the keyer memory edits (60 + 230), the note text (6 + 284) and
// Close (240 + 50), four units inside the 296 width. The memory rows sit 16 apart, from y 108 to
// 156. Close ends at 194 + 14 = 208 of the 212 height.
const DialogTemplate kCwSetting = {319, "IC7000VYX - CW Setting", 296, 212, "MS Shell Dlg", 8, kCwItems,
                                   sizeof(kCwItems) / sizeof(kCwItems[0])};

// ---- 333: compact window ------------------------------------------------------------------
const DialogItem kMiniItems[] = {
    {1339, NUM, "", 0, 2, 1, 80, 11, nullptr, DS_RIGHT},
    {1340, "static", "", 0, 84, 2, 34, 9, nullptr, 0},
    {1271, SLD, "", 0, 118, 1, 44, 11, nullptr, 0},
    {1008, SLD, "", 0, 162, 1, 44, 11, nullptr, 0},
    {1113, BTN, "Mode", 0, 206, 1, 30, 11, nullptr, 0},
    {1031, BTN, "VFO A", 0, 237, 1, 28, 11, nullptr, 0},
    {1032, BTN, "VFO B", 0, 266, 1, 28, 11, nullptr, 0},
    {1030, BTN, "Att", 0, 295, 1, 20, 11, nullptr, 0},
    {1034, BTN, "Pre", 0, 316, 1, 20, 11, nullptr, 0},
    {1028, BTN, "Filter:", 0, 337, 1, 30, 11, nullptr, 0},
    {1337, BTN, "Full", 0, 368, 1, 28, 11, nullptr, 0},
    {1094, BTN, "Exit", 0, 397, 1, 28, 11, nullptr, 0},
    {1033, BTN, "Top", 0, 426, 1, 28, 11, nullptr, 0},
};
// The compact window is one strip 13 high, with every item at y 1 and 11 high. From Mode to Top,
// each item starts one unit after the previous one ends (Mode ends at 236 and VFO A starts at
// 237), and Top ends at 454. Its Mode, VFO, Att, Pre, Filter, Exit and two slider ids repeat those
// in kMain. Id 1033, however, is a button here but the kHz label in kMain.
const DialogTemplate kMini = {333, "", 461, 13, "MS Shell Dlg", 8, kMiniItems, sizeof(kMiniItems) / sizeof(kMiniItems[0])};
#undef BTN
#undef NUM
#undef SLD
}  // namespace

// The list holds nine templates, and its order is the order in which this folder's templates are
// exposed.
const DialogTemplate* const kDialogsMainwindow[] = {&kMain,    &kScale,   &kBandStacking, &kToneSelect, &kTxRxTemplate,
                                                    &kSetMode, &kSetting, &kCwSetting,    &kMini};
// The count follows from sizeof, so it stays 9 only while the list above holds nine pointers.
const std::size_t kDialogsMainwindowCount = sizeof(kDialogsMainwindow) / sizeof(kDialogsMainwindow[0]);
}  // namespace vyx
