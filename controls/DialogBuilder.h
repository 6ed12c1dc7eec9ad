#pragma once
// Builds the widgets of a dialog from its dialog table (resources/DialogTable.h).
//
// Every control becomes a child widget whose objectName is its id, so findControl(id) (and
// CMyFontDialog::GetDlgItem) finds it. Where the table gives rectangles in dialog units they are
// mapped to pixels with the dialog's font, as the templates were designed; where it gives none
// the controls are laid out in order.
//
// Custom control kinds ("custom:CNumEdit", ...) are made by factories that the folders owning
// those classes register once, before the first dialog is built:
//
//     vyx::registerControlFactory("CNumEdit", [](QWidget* parent, const vyx::DialogItem&) {
//         return new CNumEdit(parent);
//     });
//
// A custom kind without a factory becomes a plain placeholder frame, so a dialog still opens.
#include "resources/DialogTable.h"

#include <QFont>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;

namespace vyx {

using ControlFactory = std::function<QWidget*(QWidget* parent, const DialogItem& item)>;

// Registers the factory for "custom:<className>"; a later registration replaces an earlier one.
void registerControlFactory(const QString& className, ControlFactory factory);
bool hasControlFactory(const QString& className);

// Pixels of one horizontal and one vertical dialog unit times 4 and 8 (the dialog base units of
// the font): x pixels = x * baseX / 4, y pixels = y * baseY / 8.
struct DialogUnits {
    int baseX = 6;
    int baseY = 13;
    QRect map(int x, int y, int w, int h) const;
};
DialogUnits dialogUnitsFor(const QFont& font);

// The font a template asks for, with the face and point size the caller chose (an empty face or
// a size below 1 keeps the template's own).
QFont templateFont(const DialogTemplate& t, const QString& face, int pointSize);

// Builds every control of `t` as a child of `dialog` (which gets the caption and, when the table
// gives one, the size). The dialog's font must already be set.
void buildDialog(QWidget* dialog, const DialogTemplate& t);

// The control with this id among the descendants of `dialog`, or nullptr.
QWidget* findControl(const QWidget* dialog, int id);

// The id of a control made by buildDialog (its objectName), or IDC_STATIC.
int controlId(const QWidget* control);

}  // namespace vyx
