// Dialog tables of the app folder.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsApp[];
extern const std::size_t kDialogsAppCount;

namespace {

// 101: language selection.
const DialogItem kLanguageItems[] = {
    {IDC_STATIC, "static", "Select language", 0, 7, 7, 57, 8, nullptr, DS_NONE},
    {1003, "dropdown", "", 0, 67, 7, 161, 40, nullptr, DS_SORTED},
    {1004, "button", "Ok", 0, 50, 26, 50, 14, nullptr, DS_NONE},
    {1000, "button", "Abort", 0, 134, 26, 50, 14, nullptr, DS_NONE},
};
const DialogTemplate kLanguage = {101, "IC7000VYX - Select Language", 235, 47, "MS Shell Dlg", 8,
                                  kLanguageItems, sizeof(kLanguageItems) / sizeof(kLanguageItems[0])};

// 102, the main window, is in the mainwindow folder's table.

}  // namespace

const DialogTemplate* const kDialogsApp[] = {&kLanguage};
const std::size_t kDialogsAppCount = sizeof(kDialogsApp) / sizeof(kDialogsApp[0]);
}  // namespace vyx
