// Dialog tables of the mainwindow folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsMainwindow[];
extern const std::size_t kDialogsMainwindowCount;

namespace {

constexpr unsigned H = DS_HIDDEN;
constexpr unsigned R = DS_READONLY;
#define BTN "custom:CMyBtnST"
#define NUM "custom:CNumEdit"
#define SLD "custom:CMySliderControl"

// The main window: the front panel of the radio. Rectangles in dialog units.
const DialogItem kMainItems[] = {
    // Displays: main frequency, second display and its label, station, link delay, clocks.
    {1000, NUM, "", 0, 6, 4, 236, 34, nullptr, DS_RIGHT},
    {1043, "static", "", 0, 248, 4, 120, 9, nullptr, 0},
    {1045, NUM, "", 0, 248, 14, 120, 14, nullptr, H | DS_RIGHT},
    {1046, NUM, "", 0, 248, 30, 60, 10, nullptr, H},
    {1323, NUM, "", 0, 312, 30, 56, 10, nullptr, H},
    {1047, "static", "", 0, 376, 4, 150, 20, nullptr, 0},
    {1319, "static", "", 0, 376, 26, 70, 9, nullptr, 0},
    {1106, "static", "RX", 0, 452, 26, 14, 9, nullptr, 0},
    {1107, "static", "TX", 0, 470, 26, 14, 9, nullptr, 0},
    {1143, "edit", "", 0, 532, 4, 196, 12, nullptr, R},
    {1144, "edit", "", 0, 532, 18, 196, 12, nullptr, R},
    // Tuning steps: up 1 Hz .. 100 MHz, then down.
    {1210, BTN, "+1", 0, 6, 42, 25, 11, nullptr, 0},
    {1212, BTN, "+10", 0, 32, 42, 25, 11, nullptr, 0},
    {1213, BTN, "+100", 0, 58, 42, 25, 11, nullptr, 0},
    {1214, BTN, "+1k", 0, 84, 42, 25, 11, nullptr, 0},
    {1215, BTN, "+10k", 0, 110, 42, 25, 11, nullptr, 0},
    {1216, BTN, "+100k", 0, 136, 42, 25, 11, nullptr, 0},
    {1217, BTN, "+1M", 0, 162, 42, 25, 11, nullptr, 0},
    {1218, BTN, "+10M", 0, 188, 42, 25, 11, nullptr, 0},
    {1219, BTN, "+100M", 0, 214, 42, 28, 11, nullptr, 0},
    {1211, BTN, "-1", 0, 6, 54, 25, 11, nullptr, 0},
    {1220, BTN, "-10", 0, 32, 54, 25, 11, nullptr, 0},
    {1221, BTN, "-100", 0, 58, 54, 25, 11, nullptr, 0},
    {1222, BTN, "-1k", 0, 84, 54, 25, 11, nullptr, 0},
    {1223, BTN, "-10k", 0, 110, 54, 25, 11, nullptr, 0},
    {1224, BTN, "-100k", 0, 136, 54, 25, 11, nullptr, 0},
    {1225, BTN, "-1M", 0, 162, 54, 25, 11, nullptr, 0},
    {1226, BTN, "-10M", 0, 188, 54, 25, 11, nullptr, 0},
    {1227, BTN, "-100M", 0, 214, 54, 28, 11, nullptr, 0},
    // VFO, mode, filter, band and memory row.
    {1031, BTN, "VFO A", 0, 6, 70, 34, 12, nullptr, 0},
    {1032, BTN, "VFO B", 0, 42, 70, 34, 12, nullptr, 0},
    {4, BTN, "A=B", 0, 78, 70, 28, 12, nullptr, 0},
    {1040, BTN, "Split", 0, 108, 70, 30, 12, nullptr, 0},
    {1113, BTN, "Mode", 0, 140, 70, 36, 12, nullptr, 0},
    {1028, BTN, "Filter ", 0, 178, 70, 36, 12, nullptr, 0},
    {1035, BTN, "AGC", 0, 216, 70, 36, 12, nullptr, 0},
    {1052, BTN, "Band", 0, 254, 70, 36, 12, nullptr, 0},
    {1054, BTN, "1", 0, 292, 70, 14, 12, nullptr, 0},
    {1055, BTN, "2", 0, 307, 70, 14, 12, nullptr, 0},
    {1056, BTN, "3", 0, 322, 70, 14, 12, nullptr, 0},
    {5, BTN, "Store", 0, 338, 70, 30, 12, nullptr, 0},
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
    {1050, "static", "", 0, 322, 102, 74, 9, nullptr, 0},
    // Filter shape, passband tuning, width and AGC time constant.
    {1038, BTN, "Shape", 0, 6, 115, 30, 12, nullptr, 0},
    {1039, BTN, "Def.", 0, 38, 115, 24, 12, nullptr, 0},
    {1228, BTN, "<", 0, 66, 115, 12, 12, nullptr, 0},
    {1283, "static", "PBT in", 0, 79, 117, 30, 9, nullptr, 0},
    {1229, BTN, ">", 0, 110, 115, 12, 12, nullptr, 0},
    {1230, BTN, "<", 0, 126, 115, 12, 12, nullptr, 0},
    {1284, "static", "PBT out", 0, 139, 117, 30, 9, nullptr, 0},
    {1231, BTN, ">", 0, 170, 115, 12, 12, nullptr, 0},
    {1238, BTN, "<", 0, 186, 115, 12, 12, nullptr, 0},
    {1298, "static", "PBT", 0, 199, 117, 20, 9, nullptr, 0},
    {1237, BTN, ">", 0, 220, 115, 12, 12, nullptr, 0},
    {1232, BTN, "<", 0, 236, 115, 12, 12, nullptr, 0},
    {1278, "static", "Width", 0, 249, 117, 34, 9, nullptr, 0},
    {1233, BTN, ">", 0, 284, 115, 12, 12, nullptr, 0},
    {1234, BTN, "<", 0, 300, 115, 12, 12, nullptr, 0},
    {1279, "static", "AGC-T", 0, 313, 117, 30, 9, nullptr, 0},
    {1235, BTN, ">", 0, 344, 115, 12, 12, nullptr, 0},
    {1042, BTN, "NB Def.", 0, 358, 115, 38, 12, nullptr, 0},
    {1060, BTN, "Notch Def.", 0, 358, 100, 38, 12, nullptr, 0},
    // Meters: name, bar (placeholder), value.
    {1265, "static", "SIG", 0, 404, 42, 22, 9, nullptr, 0},
    {1164, "frame", "", 0, 428, 42, 240, 9, nullptr, 0},
    {1007, "static", "", 0, 672, 42, 56, 9, nullptr, 0},
    {1266, "static", "SWR", 0, 404, 53, 22, 9, nullptr, 0},
    {1165, "frame", "", 0, 428, 53, 240, 9, nullptr, 0},
    {1015, "static", "", 0, 672, 53, 56, 9, nullptr, 0},
    {1267, "static", "PO", 0, 404, 64, 22, 9, nullptr, 0},
    {1166, "frame", "", 0, 428, 64, 240, 9, nullptr, 0},
    {1010, "static", "", 0, 672, 64, 56, 9, nullptr, 0},
    {1268, "static", "COM", 0, 404, 75, 22, 9, nullptr, 0},
    {1167, "frame", "", 0, 428, 75, 240, 9, nullptr, 0},
    {1016, "static", "", 0, 672, 75, 56, 9, nullptr, 0},
    {1269, "static", "ALC", 0, 404, 86, 22, 9, nullptr, 0},
    {1168, "frame", "", 0, 428, 86, 240, 9, nullptr, 0},
    {1017, "static", "", 0, 672, 86, 56, 9, nullptr, 0},
    {1270, "static", "SQL OPEN", 0, 672, 100, 56, 9, nullptr, H},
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
    {1019, SLD, "", 0, 616, 111, 112, 11, nullptr, 0},
    {1292, "static", "Anti-VOX", 0, 574, 124, 40, 9, nullptr, 0},
    {1020, SLD, "", 0, 616, 123, 112, 11, nullptr, 0},
    {1294, "static", "VOX delay", 0, 574, 136, 40, 9, nullptr, 0},
    {1021, SLD, "", 0, 616, 135, 112, 11, nullptr, 0},
    {1295, "static", "Mic gain", 0, 574, 148, 40, 9, nullptr, 0},
    {1022, SLD, "", 0, 616, 147, 112, 11, nullptr, 0},
    {1296, "static", "Monitor", 0, 574, 160, 40, 9, nullptr, 0},
    {1023, SLD, "", 0, 616, 159, 112, 11, nullptr, 0},
    {1297, "static", "Speech", 0, 574, 172, 40, 9, nullptr, 0},
    {1024, SLD, "", 0, 616, 171, 112, 11, nullptr, 0},
    {IDC_STATIC, "static", "Notch 1", 0, 574, 184, 40, 9, nullptr, 0},
    {1281, SLD, "", 0, 616, 183, 112, 11, nullptr, 0},
    {IDC_STATIC, "static", "Notch 2", 0, 574, 196, 40, 9, nullptr, 0},
    {1293, SLD, "", 0, 616, 195, 112, 11, nullptr, 0},
    // Tuning scale.
    {1236, "custom:CZipSliderCtl", "", 0, 6, 130, 390, 16, nullptr, 0},
    {1250, "custom:CZipSliderCtl", "", 0, 6, 130, 390, 16, nullptr, H},
    // Program buttons.
    {1053, BTN, "Polling", 0, 6, 150, 40, 13, nullptr, 0},
    {1111, BTN, "Sync.", 0, 48, 150, 40, 13, nullptr, 0},
    {1041, BTN, "Hook Clipboard", 0, 90, 150, 62, 13, nullptr, 0},
    {1112, BTN, "Mini", 0, 154, 150, 36, 13, nullptr, 0},
    {1180, BTN, "F1- Help", 0, 192, 150, 44, 13, nullptr, 0},
    {1094, BTN, "Exit", 0, 356, 150, 40, 13, nullptr, 0},
    // The pages.
    {2000, "tab", "", 0, 6, 210, 722, 200, nullptr, 0},
};

#undef BTN
#undef NUM
#undef SLD

const DialogTemplate kMain = {102, "IC7000VYX", 734, 414, "MS Shell Dlg", 8, kMainItems,
                              sizeof(kMainItems) / sizeof(kMainItems[0])};

}  // namespace

// Bands: the band scale page, the band-stacking chooser and the tone picker.
namespace {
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
const DialogTemplate kScale = {4001, "", 460, 104, "MS Shell Dlg", 8, kScaleItems,
                               sizeof(kScaleItems) / sizeof(kScaleItems[0])};

const DialogItem kBandStackingItems[] = {
    {1281, "button", "Recall", 1364, 8, 8, 50, 14, nullptr, 0},
    {1282, "button", "Save", 1365, 64, 8, 50, 14, nullptr, 0},
    {2, "button", "Cancel", 0, 120, 8, 50, 14, nullptr, 0},
};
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
const DialogTemplate kTxRxTemplate = {249, "IC7000VYX - PTT", 68, 182, "MS Shell Dlg", 8, kTxRxItems,
                                      sizeof(kTxRxItems) / sizeof(kTxRxItems[0])};
}  // namespace

const DialogTemplate* const kDialogsMainwindow[] = {&kMain, &kScale, &kBandStacking, &kToneSelect, &kTxRxTemplate};
const std::size_t kDialogsMainwindowCount = sizeof(kDialogsMainwindow) / sizeof(kDialogsMainwindow[0]);
}  // namespace vyx
