#pragma once
// The size of a driver dialog in dialog units of its font (one horizontal unit is a quarter of
// the font's average character width, one vertical unit an eighth of its height), never smaller
// than what its layout needs.
#include <QFontMetrics>
#include <QSize>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace vyx::net {

inline QSize dialogUnitsSize(const QWidget* dialog, int widthUnits, int heightUnits) {
    const QFontMetrics fm(dialog->font());
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = std::max(1, (fm.horizontalAdvance(alphabet) / 26 + 1) / 2);
    const int baseY = std::max(1, fm.height());
    const QSize wanted(widthUnits * baseX / 4, heightUnits * baseY / 8);
    return wanted.expandedTo(dialog->sizeHint());
}

}  // namespace vyx::net
