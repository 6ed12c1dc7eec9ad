#pragma once
// Dialog tables: what a dialog template holds (caption, size, font, controls), as data.
// CMyFontDialog builds the widgets from them with the chosen font; every control's objectName
// is its id, so GetDlgItem(id) finds it.
//
// The tables live in resources/dialogs/<area>.cpp, one file per source folder, each defining one
// `const DialogTemplate kDialogs<Area>[]` array that DialogTable.cpp lists.
#include <cstddef>

namespace vyx {

enum : int { IDC_STATIC = -1 };

// Control kinds. A custom control names its class: "custom:CNumEdit".
struct DialogItem {
    int id;              // control id (IDC_STATIC for labels nobody addresses)
    const char* kind;    // "button", "defbutton", "check", "radio", "edit", "static", "group", "combo",
                         // "dropdown", "list", "slider", "progress", "spin", "date", "time", "tab",
                         // "frame", "custom:<Class>"
    const char* text;    // initial text (Latin-1, translated through the language table)
    int tooltipId;       // string id of the tooltip; 0 for none
    int x, y, w, h;      // rectangle in dialog units; all 0 when the template gives none
    const char* entries; // '\n'-separated initial entries of a combo or list box, or nullptr
    unsigned style;      // kind-specific flags (see DialogStyle)
};

enum DialogStyle : unsigned {
    DS_NONE = 0,
    DS_READONLY = 1u << 0,
    DS_MULTILINE = 1u << 1,
    DS_PASSWORD = 1u << 2,
    DS_NUMBER = 1u << 3,
    DS_HIDDEN = 1u << 4,
    DS_DISABLED = 1u << 5,
    DS_VERTICAL = 1u << 6,
    DS_SORTED = 1u << 7,
    DS_RIGHT = 1u << 8,
    DS_CENTER = 1u << 9,
    DS_GROUPSTART = 1u << 10,
};

struct DialogTemplate {
    int id;
    const char* caption;
    int w, h;                // size in dialog units; 0 when laid out
    const char* fontFace;    // the template's own font
    int fontSize;
    const DialogItem* items;
    std::size_t count;
};

// The template with this id, or nullptr.
const DialogTemplate* findDialogTemplate(int id);
const DialogTemplate* const* dialogTemplates(std::size_t* count);

}  // namespace vyx
