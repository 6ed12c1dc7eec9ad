#pragma once
// Floating windows that belong to another window: the window manager keeps such a window above
// the window it belongs to, whichever of the two the user clicks, while both take input as usual
// (ownership is not modality). On X11 this is the window's WM_TRANSIENT_FOR; elsewhere nothing is
// done.
#include <QList>

#include <functional>

class QWidget;

namespace vyx {

// From now on, each time the top-level window `w` is shown it belongs to the window `owner`
// names at that moment (its top-level window), when that one is shown; a null or hidden owner
// leaves `w` a window of its own. The rule lives as long as `w`.
void followOwner(QWidget* w, std::function<QWidget*()> owner);

// The top-level window `w` gets a caption and a border from the window manager, and no window
// menu: no button or key to close, minimise or maximise it (a window without a system menu).
// Kept every time the window is shown.
void captionWithoutWindowMenu(QWidget* w);

// Asks each shown window that follows an owner for its owner again and tells the window manager:
// after the window that owned them was hidden (the window manager forgets what a hidden window
// owned) or another one took its place.
void updateWindowOwners();

// From now on the program's windows lie on each other as the program means them to, whatever the
// window manager does or whether one runs at all: a window that belongs to another (a floating
// window, or a dialog opened over a window) lies above it; a window that stays on top above those
// that do not; a modal dialog or message box above every window of the program (the later one
// above the earlier); the open menus, lists and tooltips above all of them. Each time the X
// server stacks the windows otherwise, the windows that lie out of place are raised in turn.
// With a window manager, a modal dialog that opens while a window of the program stays on top
// stays on top too, so that it opens above that window.
void keepWindowsStacked();

// One shown window of the program, for programStacking.
struct StackedWindow {
    int owner = -1;              // the index of the window it belongs to, or -1
    bool popup = false;          // a menu, a list or a tooltip
    bool blocksAll = false;      // a modal dialog or message box that blocks every other window
    unsigned long long opened = 0;  // for those: when it opened (a later one lies above)
    bool onTop = false;          // stays on top
};
// The order (indices into `windows`, bottom to top) in which the windows must lie: the nearest to
// `current` (the same indices as they lie now, bottom to top) that keeps the rules above; `current`
// itself when it keeps them. Empty when the rules contradict each other (nothing is moved then).
QList<int> programStacking(const QList<StackedWindow>& windows, const QList<int>& current);

}  // namespace vyx
