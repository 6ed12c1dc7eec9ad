// Dialog tables of the appdialogs slice of app/: the link-failure dialog and the About box.
#include "resources/DialogTable.h"

namespace vyx {
extern const DialogTemplate* const kDialogsAppdialogs[];
extern const std::size_t kDialogsAppdialogsCount;

namespace {

// 313: the CAT link failed.
const DialogItem kNoPortItems[] = {
    {1297, "static", "Statico", 0, 7, 7, 202, 37, nullptr, DS_MULTILINE},
    {1, "defbutton", "Setup", 0, 7, 69, 58, 14, nullptr, DS_NONE},
    {2, "button", "Exit", 0, 79, 69, 58, 14, nullptr, DS_NONE},
    {1298, "button", "Work off line", 0, 151, 69, 58, 14, nullptr, DS_NONE},
};
const DialogTemplate kNoPort = {313, "IC7000VYX - Warning", 216, 90, "MS Shell Dlg", 8, kNoPortItems,
                                sizeof(kNoPortItems) / sizeof(kNoPortItems[0])};

// 100: the About box. The icon and the picture sit on the left, the texts on the right.
const DialogItem kAboutItems[] = {
    {1095, "static", "", 0, 3, 7, 40, 32, nullptr, DS_NONE},
    {1099, "static", "", 0, 3, 47, 87, 28, nullptr, DS_NONE},
    {1096, "static", "prog", 0, 106, 4, 156, 11, nullptr, DS_NONE},
    {1097, "static", "(c)", 0, 106, 19, 156, 11, nullptr, DS_NONE},
    {1098, "static", "email", 0, 106, 34, 156, 11, nullptr, DS_NONE},
    {1100, "static", "web", 0, 106, 49, 156, 11, nullptr, DS_NONE},
    {1102, "static", "forum", 0, 106, 64, 156, 11, nullptr, DS_NONE},
    {1101, "static", "", 0, 106, 79, 200, 11, nullptr, DS_NONE},
    {1, "defbutton", "OK", 0, 3, 86, 50, 14, nullptr, DS_NONE},
};
const DialogTemplate kAbout = {100, "IC7000VYX", 311, 107, "MS Sans Serif", 8, kAboutItems,
                               sizeof(kAboutItems) / sizeof(kAboutItems[0])};

}  // namespace

const DialogTemplate* const kDialogsAppdialogs[] = {&kNoPort, &kAbout};
const std::size_t kDialogsAppdialogsCount = sizeof(kDialogsAppdialogs) / sizeof(kDialogsAppdialogs[0]);
}  // namespace vyx
