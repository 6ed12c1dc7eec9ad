#pragma once
// Floating windows that belong to another window: the window manager keeps such a window above
// the window it belongs to, whichever of the two the user clicks, while both take input as usual
// (ownership is not modality). On X11 this is the window's WM_TRANSIENT_FOR; elsewhere nothing is
// done.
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

}  // namespace vyx
