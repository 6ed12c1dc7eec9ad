#pragma once
// Real input for tests on the private X server: xdotool sends XTest events to the server, which
// hands them to whatever window is there, as a person's mouse and keyboard would. Nothing here
// calls a handler of the program.
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

class QWidget;

namespace vyxtest {

// How long a window is given to show what real input did: xdotool, the X server, the window
// manager and the program share two busy cores under ASan, where a reaction has taken over three
// seconds. Every wait given it ends as soon as the reaction is there.
constexpr int kUiReactionMs = 15000;

// Whether xdotool is there (under ./test it must be).
bool realInputAvailable();
// Waits (bounded) until the window of `w` has stopped moving (the window manager frames and
// places a window a moment after it is shown), so that a click lands where the control is.
bool settled(QWidget* w, int timeoutMs = kUiReactionMs);
// Moves the pointer to `local` of `w` (its centre when null) and clicks `button` (1 left, 3 right).
bool clickOn(QWidget* w, int button = 1, QPoint local = QPoint(-1, -1));
// Moves the pointer to `local` of `w` (its centre when null) without a click.
bool pointAt(QWidget* w, QPoint local = QPoint(-1, -1));
// Clicks at a point of the screen.
bool clickAt(QPoint global, int button = 1);
// Presses the left button at `from`, moves to `to` with it held, and lets it go there.
bool dragAcross(QPoint from, QPoint to);
// The same at a hand's pace, with pauses the window manager needs to take a window along by its
// title bar or its frame (and to end the move before the next input).
bool dragSlowly(QPoint from, QPoint to);
// Keys as xdotool names them ("ctrl+a", "Return"), to the window that has the focus.
bool pressKeys(const QStringList& keys);
// The same with no pause between the keys: the events come in a burst, as from a remote desktop
// or a macro tool, many of them with the same server time.
bool pressKeysInABurst(const QStringList& keys);
// One key held down, or let go, as xdotool names it ("Alt_R", "shift").
bool keyDown(const QString& key);
bool keyUp(const QString& key);
// Text typed to the window that has the focus.
bool typeText(const QString& text);
// The X window that has the input focus, as the server says (0 when none).
unsigned long focusedXWindow();
// The managed windows from the bottom to the top, as the window manager stacks them.
QList<unsigned long> stackingOrder();
// Whether the window manager stacks `upper` above `lower` (bounded wait).
bool stackedAbove(QWidget* upper, QWidget* lower, int timeoutMs = kUiReactionMs);
// Whether the X window `w` is the one the server has the focus on, or holds it (bounded wait).
bool hasXFocus(QWidget* w, int timeoutMs = kUiReactionMs);
// A property of the top-level X window of `w` as the server holds it (xprop's text after the
// property's name; empty when the window has no such property).
QString windowProperty(QWidget* w, const QString& property);
// Whether the window of `w` asks the window manager for a caption and a border and to move the
// window, nothing else (its Motif hints: no window menu, no closing, minimising, maximising or
// resizing); what it asks for otherwise in `found`.
bool asksForCaptionOnly(QWidget* w, QString* found = nullptr);

}  // namespace vyxtest
