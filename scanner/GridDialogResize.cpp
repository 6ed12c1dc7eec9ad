/*
 * Moves and stretches a dialog's direct children by the change from the last size it saw, finding
 * the grid and the grip by object names equal to their ids. The grid grows with the dialog, the
 * grip follows the bottom-right corner and hides while the dialog is maximized, and every other
 * child moves only vertically.
 */
#include "scanner/GridDialogResize.h"

#include <QWidget>

namespace vyx {

void GridDialogResize::apply(QWidget* dialog, const QSize& size)
{
    // A null dialog, a size under 2 pixels or the first call only records the size, so the next
    // call has a base to measure from.
    if (!dialog || size.width() < 2 || size.height() < 2 || !last_.isValid()) {
        last_ = size;
        return;
    }
    const int dx = size.width() - last_.width();
    const int dy = size.height() - last_.height();
    last_ = size;
    if (dx == 0 && dy == 0)
        return;
    const QString grid = QString::number(gridId_);
    const QString grip = QString::number(gripId_);
    for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect r = child->geometry();
        if (child->objectName() == grid) {
            const bool tooLow = r.height() <= 20 && (r.top() < 7 || dy <= 0);
            const bool tooNarrow = r.width() <= 20 && (r.left() > 7 || dx <= 0);
            if (tooLow || tooNarrow)
                child->move(r.topLeft() + QPoint(dx, dy));
            else
                child->resize(std::max(1, r.width() + dx), std::max(1, r.height() + dy));
        } else if (child->objectName() == grip) {
            child->move(r.topLeft() + QPoint(dx, dy));
            child->setVisible(!dialog->isMaximized());
        } else {
            child->move(r.topLeft() + QPoint(0, dy));
        }
    }
}

}  // namespace vyx
