// Dialog tables of the setup folder.
#include "resources/DialogTable.h"

namespace vyx {
// Declaring the array extern before its definition gives it external linkage. A namespace-scope
// const object otherwise has internal linkage, so without this line the definition further down
// would be invisible to other translation units, and references to kDialogsSetup from outside this
// file would fail at link time.
extern const DialogTemplate* const kDialogsSetup[];
// The count gets external linkage the same way. Its value is fixed at compile time by the sizeof
// division at its definition, so adding or removing a template pointer in kDialogsSetup keeps it
// right without a hand edit.
extern const std::size_t kDialogsSetupCount;

namespace {

// ---- 130: setup dialog --------------------------------------------------------------------
const DialogItem kSetupDialog[] = {
    {IDC_STATIC, "static", "RTX", 0, 8, 16, 24, 8, nullptr, 0},
    {1209, "combo", "", 1523, 34, 14, 62, 80, nullptr, 0},
    {IDC_STATIC, "static", "Address", 0, 102, 16, 30, 8, nullptr, 0},
    {1025, "edit", "", 1101, 134, 14, 24, 12, nullptr, 0},
    {1342, "static", "Default=70", 0, 162, 16, 48, 8, nullptr, 0},
    {1184, "button", "", 1237, 8, 32, 202, 14, nullptr, 0},
    {1185, "button", "", 1241, 8, 48, 202, 14, nullptr, 0},
    {1186, "button", "", 1258, 8, 64, 202, 14, nullptr, 0},
    {IDC_STATIC, "static", "Log", 0, 8, 84, 30, 8, nullptr, 0},
    {1041, "edit", "", 1102, 40, 82, 170, 12, nullptr, 0},
    {IDC_STATIC, "static", "UTC offset", 0, 8, 100, 40, 8, nullptr, 0},
    {1162, "combo", "", 1184, 50, 98, 44, 120,
     "-12\n-11\n-10\n-9\n-8\n-7\n-6\n-5\n-4\n-3\n-2\n-1\nAUTO\n0\n+1\n+2\n+3\n+4\n+5\n+6\n+7\n+8\n+9\n+10\n+11\n+12", 0},
    {1215, "button", "Change Language", 1162, 102, 97, 108, 14, nullptr, 0},
    {IDC_STATIC, "group", "Clipboard", 0, 4, 114, 208, 30, nullptr, 0},
    {1121, "check", "Auto mode", 1097, 10, 127, 52, 10, nullptr, 0},
    {IDC_STATIC, "static", "Multiplier", 0, 64, 128, 34, 8, nullptr, 0},
    {1120, "edit", "", 1096, 100, 126, 40, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Decimal", 0, 146, 128, 30, 8, nullptr, 0},
    {1122, "edit", "", 1098, 180, 126, 16, 12, nullptr, 0},
    {IDC_STATIC, "group", "S-Meter", 0, 4, 146, 208, 30, nullptr, 0},
    {IDC_STATIC, "static", "S0", 0, 10, 160, 18, 8, nullptr, 0},
    {1165, "edit", "", 1026, 30, 158, 30, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Divisor", 0, 66, 160, 30, 8, nullptr, 0},
    {1166, "edit", "", 1185, 98, 158, 30, 12, nullptr, DS_NUMBER},
    {1167, "edit", "", 1186, 136, 158, 30, 12, nullptr, DS_NUMBER | DS_HIDDEN},
    {IDC_STATIC, "group", "Colours", 0, 216, 4, 132, 74, nullptr, 0},
    {1113, "button", "Background", 1235, 222, 14, 54, 14, nullptr, 0},
    {1114, "button", "Text", 1236, 222, 30, 54, 14, nullptr, 0},
    {1115, "button", "Check On", 1422, 222, 46, 54, 14, nullptr, 0},
    {1182, "custom:CGCColorEdit", "", 1423, 282, 14, 58, 30, nullptr, DS_READONLY},
    {1299, "custom:CMyBtnST", "Example", 1424, 282, 50, 58, 18, nullptr, 0},
    {1210, "check", "Use memory E99 for temporary data", 1204, 216, 82, 134, 10, nullptr, 0},
    {1314, "check", "Set the RTX clock at start", 1436, 216, 94, 134, 10, nullptr, 0},
    {1320, "check", "Tooltips", 1166, 216, 106, 134, 10, nullptr, 0},
    {IDC_STATIC, "static", "Scanner time (ms)", 0, 216, 122, 76, 8, nullptr, 0},
    {1168, "edit", "", 1164, 300, 120, 40, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Update check (days)", 0, 216, 138, 76, 8, nullptr, 0},
    {1321, "edit", "", 190, 300, 136, 40, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Latency (ms)", 0, 216, 154, 76, 8, nullptr, 0},
    {1169, "edit", "", 194, 300, 152, 40, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "group", "Fonts", 0, 4, 178, 344, 46, nullptr, 0},
    {IDC_STATIC, "static", "Main window", 0, 10, 191, 50, 8, nullptr, 0},
    {1259, "custom:CODrawCombo", "", 1502, 62, 189, 160, 100, nullptr, 0},
    {IDC_STATIC, "static", "Size", 0, 228, 191, 20, 8, nullptr, 0},
    {1261, "edit", "", 1498, 250, 189, 24, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Other windows", 0, 10, 207, 50, 8, nullptr, 0},
    {1260, "custom:CODrawCombo", "", 1500, 62, 205, 160, 100, nullptr, 0},
    {IDC_STATIC, "static", "Size", 0, 228, 207, 20, 8, nullptr, 0},
    {1104, "edit", "", 1499, 250, 205, 24, 12, nullptr, DS_NUMBER},
    {1262, "button", "Restore Default", 1090, 4, 230, 72, 14, nullptr, 0},
    {1, "defbutton", "OK", 1106, 222, 230, 60, 14, nullptr, 0},
    {2, "button", "Cancel", 1107, 288, 230, 60, 14, nullptr, 0},
};
// Template for dialog 130; its item count comes from the sizeof division, so rows can be added or
// removed without touching it. It is the only template in this file set in the "MS Sans Serif"
// font. The rows stay inside the 352 by 250 frame: Cancel ends at 288 + 60 = 348 and the bottom
// row at 230 + 14 = 244. The UTC offset combo lists 26 entries with AUTO placed between -1 and 0,
// so by position index 12 is AUTO, index 13 is 0 and index 25 is +12. Edit 1167 starts hidden
// beside the visible divisor edit 1166.
const DialogTemplate kSetupTemplate = {130, "IC7000VYX - Setup", 352, 250, "MS Sans Serif", 8, kSetupDialog,
                                       sizeof(kSetupDialog) / sizeof(kSetupDialog[0])};

// ---- 242: COM port and driver -------------------------------------------------------------
const DialogItem kComSet[] = {
    {IDC_STATIC, "static", "Serial Port/Driver", 0, 8, 6, 120, 8, nullptr, 0},
    {1020, "dropdown", "", 1103, 8, 16, 236, 120, nullptr, 0},
    {1025, "dropdown", "", 0, 8, 16, 236, 120, nullptr, DS_HIDDEN},
    {IDC_STATIC, "static", "BAUD", 0, 8, 36, 40, 8, nullptr, 0},
    {1021, "dropdown", "", 1099, 8, 46, 50, 100, "300\n1200\n2400\n4800\n9600\n19200", 0},
    {IDC_STATIC, "static", "Data bits", 0, 66, 36, 40, 8, nullptr, 0},
    {1022, "edit", "", 1100, 66, 46, 30, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Stop bits", 0, 104, 36, 40, 8, nullptr, 0},
    {1024, "edit", "", 1105, 104, 46, 30, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Parity", 0, 142, 36, 40, 8, nullptr, 0},
    {1023, "dropdown", "", 1104, 142, 46, 40, 80, "N\nO\nE\nM\nS", 0},
    {IDC_STATIC, "static", "RTS", 0, 8, 66, 40, 8, nullptr, 0},
    {1183, "dropdown", "", 1238, 8, 76, 50, 60, "OFF\nON", 0},
    {IDC_STATIC, "static", "DTR", 0, 66, 66, 40, 8, nullptr, 0},
    {1184, "dropdown", "", 1239, 66, 76, 50, 60, "OFF\nON", 0},
    {IDC_STATIC, "static", "Serial Port Mode", 0, 124, 66, 70, 8, nullptr, 0},
    {1026, "dropdown", "", 1489, 124, 76, 60, 60, "MODE 1\nMODE 2", 0},
    {1113, "button", "Driver Setup", 1304, 8, 98, 70, 14, nullptr, 0},
    {1, "defbutton", "OK", 0, 128, 98, 56, 14, nullptr, 0},
    {2, "button", "Cancel", 0, 188, 98, 56, 14, nullptr, 0},
};
// Template for dialog 242. Dropdowns 1020 and 1025 occupy exactly the same rectangle, and 1025
// starts with DS_HIDDEN, so only 1020 shows there when the dialog opens. The baud list holds six
// rates from 300 to 19200, and the parity list holds five one-letter entries, one per line of the
// newline-separated item string. Data bits and stop bits are DS_NUMBER edits rather than lists.
const DialogTemplate kComSetTemplate = {242, "IC7000VYX - setting COM", 252, 118, "MS Shell Dlg", 8, kComSet,
                                        sizeof(kComSet) / sizeof(kComSet[0])};

// ---- 153: band and mode limits ------------------------------------------------------------
const DialogItem kLimiti[] = {
    {IDC_STATIC, "group", "General coverage", 0, 4, 4, 232, 30, nullptr, 0},
    {IDC_STATIC, "static", "From", 0, 10, 18, 20, 8, nullptr, 0},
    {1115, "custom:CNumEdit", "", 1074, 32, 16, 80, 12, nullptr, 0},
    {IDC_STATIC, "static", "To", 0, 120, 18, 14, 8, nullptr, 0},
    {1116, "custom:CNumEdit", "", 1075, 136, 16, 80, 12, nullptr, 0},
    {IDC_STATIC, "static", "Band :", 0, 10, 42, 24, 8, nullptr, 0},
    {1052, "dropdown", "", 0, 36, 40, 90, 150,
     "160 mt 1.8MHz\n80 mt 3.5MHz\n40 mt 7MHz\n30 mt 10MHz\n20 mt 14MHz\n17 mt 18MHz\n15 mt 21MHz\n"
     "12 mt 24MHz\n10 mt 28MHz\n6 mt 50MHz\n2 mt 144MHz\n70 cm 430MHz\nGeneral", 0},
    {1318, "button", "Read form RTX", 0, 136, 39, 80, 14, nullptr, 0},
    {IDC_STATIC, "group", "Band", 0, 4, 58, 232, 120, nullptr, 0},
    {IDC_STATIC, "static", "From", 0, 36, 68, 40, 8, nullptr, 0},
    {IDC_STATIC, "static", "To", 0, 130, 68, 40, 8, nullptr, 0},
    {IDC_STATIC, "static", "Band", 0, 10, 80, 24, 8, nullptr, 0},
    {1117, "custom:CNumEdit", "", 1086, 36, 78, 80, 12, nullptr, 0},
    {1118, "custom:CNumEdit", "", 1087, 130, 78, 80, 12, nullptr, 0},
    {IDC_STATIC, "static", "CW", 0, 10, 96, 24, 8, nullptr, 0},
    {1119, "custom:CNumEdit", "", 1076, 36, 94, 80, 12, nullptr, 0},
    {1120, "custom:CNumEdit", "", 1077, 130, 94, 80, 12, nullptr, 0},
    {IDC_STATIC, "static", "RTTY", 0, 10, 112, 24, 8, nullptr, 0},
    {1121, "custom:CNumEdit", "", 1084, 36, 110, 80, 12, nullptr, 0},
    {1122, "custom:CNumEdit", "", 1085, 130, 110, 80, 12, nullptr, 0},
    {IDC_STATIC, "static", "LSB", 0, 10, 128, 24, 8, nullptr, 0},
    {1123, "custom:CNumEdit", "", 1078, 36, 126, 80, 12, nullptr, 0},
    {1124, "custom:CNumEdit", "", 1079, 130, 126, 80, 12, nullptr, 0},
    {IDC_STATIC, "static", "USB", 0, 10, 144, 24, 8, nullptr, 0},
    {1125, "custom:CNumEdit", "", 1080, 36, 142, 80, 12, nullptr, 0},
    {1126, "custom:CNumEdit", "", 1081, 130, 142, 80, 12, nullptr, 0},
    {IDC_STATIC, "static", "FM", 0, 10, 160, 24, 8, nullptr, 0},
    {1127, "custom:CNumEdit", "", 1082, 36, 158, 80, 12, nullptr, 0},
    {1128, "custom:CNumEdit", "", 1083, 130, 158, 80, 12, nullptr, 0},
    {1, "defbutton", "Save", 1088, 4, 184, 56, 14, nullptr, 0},
    {3, "button", "Restore default", 1090, 66, 184, 80, 14, nullptr, 0},
    {2, "button", "Cancel", 1089, 180, 184, 56, 14, nullptr, 0},
};
// Template for dialog 153, a grid of custom:CNumEdit pairs. Each row label (Band, CW, RTTY, LSB,
// USB, FM) has a From edit at x 36 and a To edit at x 130, with ids rising in pairs from 1117/1118
// to 1127/1128, so a row's To id is its From id plus one. The general coverage pair above them is
// 1115/1116. The band dropdown lists thirteen entries, twelve bands and then General. Restore
// default uses id 3, beside Save at 1 and Cancel at 2.
const DialogTemplate kLimitiTemplate = {153, "IC7000VYX - Band and mode limits", 240, 204, "MS Shell Dlg", 8, kLimiti,
                                        sizeof(kLimiti) / sizeof(kLimiti[0])};

// ---- 243: PTT settings --------------------------------------------------------------------
const DialogItem kPttSet[] = {
    {IDC_STATIC, "group", "Tune", 0, 4, 4, 200, 52, nullptr, 0},
    {IDC_STATIC, "static", "Mode", 0, 10, 16, 40, 8, nullptr, 0},
    {1015, "dropdown", "", 1243, 10, 26, 50, 100, "LSB\nUSB\nAM\nCW\nCW-R\nRTTY\nRTTY-R\nFM\nWFM", 0},
    {IDC_STATIC, "static", "Power", 0, 70, 16, 40, 8, nullptr, 0},
    {1253, "edit", "", 1244, 70, 26, 30, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Seconds", 0, 110, 16, 40, 8, nullptr, 0},
    {1217, "edit", "", 1306, 110, 26, 30, 12, nullptr, DS_NUMBER},
    {IDC_STATIC, "static", "Key for PTT", 0, 10, 62, 60, 8, nullptr, 0},
    {1021, "dropdown", "", 1249, 10, 72, 60, 80, "NONE\nCTRL\nALT GR\nF11\nF12", 0},
    {1187, "check", "Key PTT keep in front", 1247, 80, 74, 120, 10, nullptr, 0},
    {IDC_STATIC, "static", "PTT ON", 0, 10, 92, 60, 8, nullptr, 0},
    {1186, "edit", "", 1245, 10, 102, 90, 12, nullptr, 0},
    {IDC_STATIC, "static", "PTT OFF", 0, 110, 92, 60, 8, nullptr, 0},
    {1104, "edit", "", 1246, 110, 102, 90, 12, nullptr, 0},
    {1, "defbutton", "OK", 0, 96, 122, 50, 14, nullptr, 0},
    {2, "button", "Cancel", 0, 152, 122, 50, 14, nullptr, 0},
};
// Template for dialog 243. The mode dropdown lists nine modes, and the PTT key dropdown lists five
// choices with NONE at position 0. Power and seconds are DS_NUMBER edits, while the PTT ON and PTT
// OFF edits (1186 and 1104) take free text.
const DialogTemplate kPttSetTemplate = {243, "IC7000VYX - PTT Setup", 210, 142, "MS Shell Dlg", 8, kPttSet,
                                        sizeof(kPttSet) / sizeof(kPttSet[0])};

}  // namespace

// The order here is 130, 243, 242, 153, which is not sorted by dialog id, so a lookup by id over
// this array must scan it rather than binary-search. The pointed-to templates sit in the unnamed
// namespace and are reachable from other files only through this array.
const DialogTemplate* const kDialogsSetup[] = {&kSetupTemplate, &kPttSetTemplate, &kComSetTemplate, &kLimitiTemplate};
// Evaluated at compile time; with the four pointers above it is 4.
const std::size_t kDialogsSetupCount = sizeof(kDialogsSetup) / sizeof(kDialogsSetup[0]);
}  // namespace vyx
