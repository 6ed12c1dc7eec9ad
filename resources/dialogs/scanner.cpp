// Dialog tables of the scanner folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsScanner[];
extern const std::size_t kDialogsScannerCount;

namespace {

// ---- 141: scanner page --------------------------------------------------------------------
const DialogItem kScan[] = {
    {IDC_STATIC, "static", "Mode", 0, 4, 4, 40, 8, nullptr, 0},
    {1015, "dropdown", "", 0, 4, 14, 50, 100, nullptr, 0},
};
const DialogTemplate kScanTemplate = {141, "Scanner", 290, 100, "MS Shell Dlg", 8, kScan,
                                      sizeof(kScan) / sizeof(kScan[0])};

}  // namespace

const DialogTemplate* const kDialogsScanner[] = {&kScanTemplate};
const std::size_t kDialogsScannerCount = sizeof(kDialogsScanner) / sizeof(kDialogsScanner[0]);
}  // namespace vyx
