#pragma once
// The resizing rule of the scan presets and the scan log viewer: the grid grows with the window,
// the size grip follows the bottom-right corner (hidden while maximised) and every other control
// moves down with the bottom edge.
#include <QSize>

class QWidget;

namespace vyx {

class GridDialogResize {
public:
    // `gridId` and `gripId`: the dialog's grid and size grip.
    GridDialogResize(int gridId, int gripId) : gridId_(gridId), gripId_(gripId) {}
    // The client size the dialog was laid out for.
    void start(const QSize& size) { last_ = size; }
    // Moves and sizes the children of `dialog` for its new client size.
    void apply(QWidget* dialog, const QSize& size);

private:
    int gridId_;
    int gripId_;
    QSize last_;
};

}  // namespace vyx
