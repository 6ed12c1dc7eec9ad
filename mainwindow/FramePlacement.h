#pragma once
// Putting a top-level window where its frame (title bar and borders included) belongs, as the
// program's stored places count: a window's place is the top-left corner of its frame and its
// size the outer one.
//
// The window manager draws the frame only once the window is shown, so a window shown for the
// first time is placed with the frame of a window it already framed (or none), and placed once
// more with its own frame as soon as that is known. Nothing moves a window between its showing
// and its framing: a move then would land before or after the window manager's own and leave the
// title bar off the screen.
#include <QList>
#include <QMargins>
#include <QPoint>
#include <QSize>

#include <functional>

class QObject;
class QWidget;

namespace vyx {

// The frame around the top-level window `w`: its own once it was framed, otherwise that of
// `like` (a framed window of the program), otherwise none. A window without a frame has none.
QMargins FrameMargins(const QWidget* w, const QWidget* like = nullptr);

// Places the frame of the top-level window `w` at `frameTopLeft`, with the outer size `outer`
// (an empty size keeps the window's size), kept whole on the screens. Called before the window is
// shown, or while it is shown and framed.
void PlaceFrame(QWidget* w, QPoint frameTopLeft, QSize outer = QSize(), const QWidget* like = nullptr);

// Whether the window manager has framed the top-level window `w` (a frameless window never is).
bool Framed(const QWidget* w);
// Whether the window still stands where PlaceFrame last put it (nobody has moved it since).
bool StandsWherePlaced(const QWidget* w);
// Runs `then` once, as soon as the window manager has framed each shown window of `windows` and
// each stands where PlaceFrame put it; never when that does not happen within a bound (no window
// manager). `then` runs in the thread of `context`, and not once `context` is gone.
void WhenFramed(QObject* context, const QList<QWidget*>& windows, std::function<void()> then);

}  // namespace vyx
