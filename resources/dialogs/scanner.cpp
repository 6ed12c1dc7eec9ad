// Dialog tables of the scanner folder.
#include "resources/DialogTable.h"

namespace vyx {
// Describes the scanner dialogs as constant tables: the scanner page, a five-slot list of
// frequencies to ignore, a scan preset editor with a grid, and a scan log with a grid and playback
// buttons. Each DialogItem array is paired with a DialogTemplate, and the four templates are
// listed in kDialogsScanner, whose length is kDialogsScannerCount. The scanner page and the preset
// editor share one step list through the VYX_STEPS macro, which is undefined before the anonymous
// namespace closes. The extern declarations give the const registry external linkage.
extern const DialogTemplate* const kDialogsScanner[];
extern const std::size_t kDialogsScannerCount;

namespace {

// Ten newline-separated step entries run from 10 Hz to 100 KHz. Both step dropdowns that use this
// macro also share id 1016 and fourth value 1027, so the two pages present the same list.
#define VYX_STEPS "10 Hz\n100 Hz\n1 KHz\n5 KHz\n9 KHz\n10 KHz\n12.5 KHz\n20 KHz\n25 KHz\n100 KHz"

// ---- 141: scanner page --------------------------------------------------------------------
const DialogItem kScan[] = {
    {IDC_STATIC, "static", "Start Fr. (Hz)", 0, 4, 4, 60, 8, nullptr, 0},
    {1055, "custom:CNumEdit", "", 1021, 4, 13, 62, 12, nullptr, 0},
    {IDC_STATIC, "static", "End Fr. (Hz)", 0, 70, 4, 60, 8, nullptr, 0},
    {1058, "custom:CNumEdit", "", 1022, 70, 13, 62, 12, nullptr, 0},
    {IDC_STATIC, "static", "Mode", 0, 136, 4, 40, 8, nullptr, 0},
    {1015, "dropdown", "", 1008, 136, 13, 46, 100, nullptr, 0},
    {IDC_STATIC, "static", "Filter", 0, 186, 4, 24, 8, nullptr, 0},
    {1028, "dropdown", "", 1009, 186, 13, 24, 60, "1\n2\n3", 0},
    {IDC_STATIC, "static", "Step", 0, 214, 4, 40, 8, nullptr, 0},
    {1016, "dropdown", "", 1027, 214, 13, 42, 120, VYX_STEPS, 0},
    {IDC_STATIC, "static", "Speed", 0, 258, 4, 30, 8, nullptr, 0},
    {1031, "dropdown", "", 1393, 258, 13, 30, 60, "Slow\nFast", 0},
    {1056, "custom:CButtonST", "Scan Memory", 1025, 4, 31, 62, 14, nullptr, 0},
    {IDC_STATIC, "static", "Bank", 0, 70, 34, 20, 8, nullptr, 0},
    {1294, "dropdown", "", 1389, 92, 32, 90, 100, nullptr, 0},
    {1059, "check", "Only selcted", 1155, 186, 33, 60, 10, nullptr, 0},
    {1181, "custom:CButtonST", "Fr. Exc.", 0, 250, 31, 38, 14, nullptr, 0},
    {IDC_STATIC, "static", "Min.Sig.", 0, 4, 52, 34, 8, nullptr, 0},
    {1030, "dropdown", "", 1400, 4, 61, 40, 140,
     "S0\nS1\nS2\nS3\nS4\nS5\nS6\nS7\nS8\nS9\nS9+10\nS9+20\nS9+30\nS9+40", 0},
    {IDC_STATIC, "static", "Pause 1 (s)", 0, 48, 52, 44, 8, nullptr, 0},
    {1060, "custom:CNumEdit", "", 1216, 48, 61, 40, 12, nullptr, 0},
    {IDC_STATIC, "static", "Pause 2 (s)", 0, 94, 52, 44, 8, nullptr, 0},
    {1061, "custom:CNumEdit", "", 1289, 94, 61, 40, 12, nullptr, 0},
    {1029, "custom:CButtonST", "Log", 1217, 140, 59, 30, 14, nullptr, 0},
    {1112, "custom:CButtonST", "Record", 1272, 172, 59, 36, 14, nullptr, 0},
    {1179, "custom:CButtonST", "View Log", 1218, 212, 59, 40, 14, nullptr, 0},
    {1180, "custom:CButtonST", "Preset", 1467, 254, 59, 34, 14, nullptr, 0},
    {1057, "custom:CButtonST", "Start", 1023, 4, 80, 60, 16, nullptr, 0},
    {1024, "custom:CButtonST", "Stop", 1024, 68, 80, 60, 16, nullptr, DS_DISABLED},
};
// Stop (1024) starts disabled while Start (1057) is enabled. The Mode dropdown 1015 has no entries
// in this table, unlike the preset editor's mode list. The Min.Sig. list holds 14 entries, S0 to
// S9 and then S9+10 to S9+40.
const DialogTemplate kScanTemplate = {141, "Scanner", 292, 100, "MS Shell Dlg", 8, kScan,
                                      sizeof(kScan) / sizeof(kScan[0])};

// ---- 323: frequencies to ignore -----------------------------------------------------------
const DialogItem kFrExc[] = {
    {IDC_STATIC, "static", "Frequency", 0, 8, 10, 40, 8, nullptr, 0},
    {1343, "custom:CNumEdit", "", 0, 50, 8, 70, 12, nullptr, 0},
    {IDC_STATIC, "static", "Hz", 0, 124, 10, 12, 8, nullptr, 0},
    {IDC_STATIC, "static", "Frequency", 0, 8, 26, 40, 8, nullptr, 0},
    {1344, "custom:CNumEdit", "", 0, 50, 24, 70, 12, nullptr, 0},
    {IDC_STATIC, "static", "Hz", 0, 124, 26, 12, 8, nullptr, 0},
    {IDC_STATIC, "static", "Frequency", 0, 8, 42, 40, 8, nullptr, 0},
    {1346, "custom:CNumEdit", "", 0, 50, 40, 70, 12, nullptr, 0},
    {IDC_STATIC, "static", "Hz", 0, 124, 42, 12, 8, nullptr, 0},
    {IDC_STATIC, "static", "Frequency", 0, 8, 58, 40, 8, nullptr, 0},
    {1347, "custom:CNumEdit", "", 0, 50, 56, 70, 12, nullptr, 0},
    {IDC_STATIC, "static", "Hz", 0, 124, 58, 12, 8, nullptr, 0},
    {IDC_STATIC, "static", "Frequency", 0, 8, 74, 40, 8, nullptr, 0},
    {1348, "custom:CNumEdit", "", 0, 50, 72, 70, 12, nullptr, 0},
    {IDC_STATIC, "static", "Hz", 0, 124, 74, 12, 8, nullptr, 0},
    {1322, "defbutton", "OK", 0, 50, 92, 50, 14, nullptr, 0},
};
// Five rows of label, edit and Hz are spaced 16 apart from y 8. The edit ids are 1343, 1344, 1346,
// 1347 and 1348, without 1345, so code walking them cannot simply add one each time. OK uses id
// 1322 instead of 1.
const DialogTemplate kFrExcTemplate = {323, "IC7000VYX - Frequency to ignore", 146, 112, "MS Shell Dlg", 8,
                                       kFrExc, sizeof(kFrExc) / sizeof(kFrExc[0])};

// ---- 322: scan presets --------------------------------------------------------------------
const DialogItem kPreset[] = {
    {1166, "custom:CMyGridCtrl", "", 0, 4, 4, 312, 110, nullptr, 0},
    {IDC_STATIC, "static", "Description", 0, 4, 118, 60, 8, nullptr, 0},
    {1056, "edit", "", 650, 4, 127, 90, 12, nullptr, 0},
    {IDC_STATIC, "static", "Start Fr.", 0, 98, 118, 50, 8, nullptr, 0},
    {1055, "custom:CNumEdit", "", 1471, 98, 127, 60, 12, nullptr, 0},
    {IDC_STATIC, "static", "End Fr.", 0, 162, 118, 50, 8, nullptr, 0},
    {1058, "custom:CNumEdit", "", 1472, 162, 127, 60, 12, nullptr, 0},
    {IDC_STATIC, "static", "Mode", 0, 226, 118, 30, 8, nullptr, 0},
    {1015, "dropdown", "", 1008, 226, 127, 40, 100, "LSB\nUSB\nAM\nCW\nRTTY\nFM\nWFM\nCW-R\nRTTY-R", 0},
    {IDC_STATIC, "static", "Filter", 0, 270, 118, 20, 8, nullptr, 0},
    {1028, "dropdown", "", 1009, 270, 127, 20, 60, "1\n2\n3", 0},
    {IDC_STATIC, "static", "Step", 0, 4, 143, 30, 8, nullptr, 0},
    {1016, "dropdown", "", 1027, 30, 141, 44, 120, VYX_STEPS, 0},
    {1113, "button", "Select", 1468, 80, 141, 44, 14, nullptr, 0},
    {1258, "button", "Save", 1469, 128, 141, 44, 14, nullptr, 0},
    {1296, "button", "Delete", 1470, 176, 141, 44, 14, nullptr, 0},
    {1117, "button", "New", 1473, 224, 141, 44, 14, nullptr, 0},
    {1114, "button", "Abort", 1319, 272, 141, 44, 14, nullptr, 0},
    {1167, "static", "", 0, 312, 156, 8, 8, nullptr, 0},
};
// The preset editor reuses the scanner page ids for the same kinds of field (1055, 1058, 1015,
// 1028 and 1016), but here the mode list carries its nine modes inline. Static 1167 is an 8 by 8
// spot in the bottom-right corner: 312 plus 8 meets the 320 width and 156 plus 8 meets the 164
// height.
const DialogTemplate kPresetTemplate = {322, "IC7000VYX - Scan Preset", 320, 164, "MS Shell Dlg", 8, kPreset,
                                        sizeof(kPreset) / sizeof(kPreset[0])};

// ---- 233: scan log ------------------------------------------------------------------------
const DialogItem kLogSql[] = {
    {1166, "custom:CMyGridCtrl", "", 0, 4, 4, 352, 150, nullptr, 0},
    {3, "button", "Activate", 1273, 4, 158, 44, 14, nullptr, 0},
    {1198, "button", "Play", 1274, 52, 158, 44, 14, nullptr, 0},
    {1199, "button", "Play All", 1406, 100, 158, 44, 14, nullptr, 0},
    {1296, "button", "Delete", 1401, 148, 158, 40, 14, nullptr, 0},
    {1140, "button", "Delete All", 1403, 192, 158, 44, 14, nullptr, 0},
    {1141, "button", "Synchronize Wav", 1405, 240, 158, 62, 14, nullptr, 0},
    {1139, "button", "Print", 1276, 4, 176, 44, 14, nullptr, 0},
    {2, "button", "Close", 1275, 306, 176, 50, 14, nullptr, 0},
    {1104, "custom:CNumEdit", "", 0, 100, 176, 40, 12, nullptr, DS_HIDDEN},
    {1167, "static", "", 0, 352, 186, 8, 8, nullptr, 0},
};
// Activate uses id 3 and Close uses id 2, and CNumEdit 1104 starts hidden. Static 1167 again fills
// the 8 by 8 bottom-right corner, with 352 plus 8 and 186 plus 8 meeting the 360 by 194 size.
const DialogTemplate kLogSqlTemplate = {233, "IC7000VYX - ScanLog", 360, 194, "MS Shell Dlg", 8, kLogSql,
                                        sizeof(kLogSql) / sizeof(kLogSql[0])};

#undef VYX_STEPS

}  // namespace

// The four templates are listed in a fixed order, and all four are non-null.
const DialogTemplate* const kDialogsScanner[] = {&kScanTemplate, &kFrExcTemplate, &kPresetTemplate, &kLogSqlTemplate};
// The count is derived from the array, so it stays equal to the number of listed templates.
const std::size_t kDialogsScannerCount = sizeof(kDialogsScanner) / sizeof(kDialogsScanner[0]);
}  // namespace vyx
