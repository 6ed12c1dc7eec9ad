#pragma once
// Every message box of the program goes through here, so tests can answer them.
#include "platform/WinTypes.h"

#include <QString>
#include <functional>

class QWidget;

namespace vyx {

// A hook receives (text, caption, style) and returns the answer (IDOK, IDYES, ...).
using MessageBoxHook = std::function<int(const QString& text, const QString& caption, unsigned style)>;

void setMessageBoxHook(MessageBoxHook hook);

// With VYX_TEST_MESSAGE_BOXES=1 in the environment: every box is printed to standard error
// ("message box: <caption>: <text>") and answered with the first button of its style, so a
// test can run the built program (or a driver inside it) without anyone at the screen.
// Returns whether the hook was installed.
bool installTestMessageBoxesFromEnvironment();

// Shows a modal box with the Windows style flags (buttons and icon) and returns IDOK, IDCANCEL,
// IDYES, IDNO, ... . Without a parent the box belongs to the active modal dialog, else the
// active window, else the owner set below; it opens above that window with the focus on its
// default button, which Enter presses.
int messageBox(const QString& text, const QString& caption = QString(), unsigned style = MB_OK,
               QWidget* parent = nullptr);

// The window that owns boxes when no window of the program is active (the main window). The
// first call also starts following which of the program's windows is active.
void setMessageBoxOwner(QWidget* owner);
// The window a dialog or box opened now belongs to: the active window, else the window that
// was active last and is still shown, else the owner set above.
QWidget* windowForNewDialog();
// After a dialog or message box closes: the window it was opened from is raised and takes the
// input again (unless it is hidden or minimised, another modal dialog is open, or the program
// is ending).
void returnInputTo(QWidget* window);

// The caption used when none is given (the program's name).
void setDefaultMessageBoxCaption(const QString& caption);
QString defaultMessageBoxCaption();

}  // namespace vyx
