#pragma once
// What an automatic run (a test driving the program with real input from outside) asks of the
// running program on its standard input, one line each, answered with one line on standard
// output (the window list with one line per window and an end line):
//   where <path>   "where <path> <x> <y> <w> <h>": where the control is drawn on the screen, or
//                  "where <path> -" while it is not shown
//   text <path>    "text <path> <text>": what the control shows (a menu: its entries, split by |; a
//                  slider: its value, minimum and maximum; a message
//                  box: its message)
//   state <path>   "state <path> <checked|unchecked|-> <enabled|disabled>": a button's check
//                  state (a panel button's on/off state; - when it has none) and whether the
//                  control takes input, or
//                  "state <path> -" while it is not there
//   repaint        "repaint": every shown window repaints at the next pass of the event loop
//   windows        "window <class> <x> <y> <w> <h> <active> <modal> <title>" per shown window,
//                  then "windows end"
//   watch <path>   "watch <path> on": from now on every text the field (a line edit) shows is
//                  kept, also those shown for a moment only; "watch <path> -" when there is none
//   seen <path>    "seen <path> <text>|<text>|...": the texts the watched field showed since the
//                  watch began or since the last "seen", oldest first (at most 10000 are kept)
// A path names a shown window by its class or object name (or * for any), then controls inside
// it by object name (the control id) or class, each searched below the one before; "@text" is the
// entry of a menu, the tab of a tab bar or a shown button with that text, "#row,column" a cell of a table.
#include <QString>

namespace vyx {

// The answer to one line; empty when the line is no probe request.
QString AnswerTestProbe(const QString& line);

}  // namespace vyx
