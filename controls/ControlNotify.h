#pragma once
// How the program's own controls report mouse and Enter actions to the window they sit in.
//
// Every control of this folder has a Qt signal `notify(int controlId, int code)`. The code is the
// mouse message number of the action (WM_MOUSEMOVE 0x200, WM_LBUTTONDOWN 0x201, WM_LBUTTONUP
// 0x202, WM_RBUTTONDOWN 0x204, WM_RBUTTONUP 0x205, WM_MOUSEWHEEL 0x20A) or NOTIFY_ENTER (13) for
// the release of the Enter key; the control id is the control's objectName read as a number
// (the dialog builder names every control by its id).
//
// A parent that handles all its controls in one place uses ControlNotifications:
//
//     auto* n = new vyx::ControlNotifications(this, [this](int id, int code) { onControl(id, code); });
//
// It listens to every control below the parent (not to those inside a nested dialog or page, which
// have their own handler) and to any control added later with listen().
#include "platform/WinTypes.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace vyx {

// The id of a control: its objectName as a decimal number, or 0.
int controlIdOf(const QObject* control);

// The refusal beep of the controls (masked edits and the like). Counted, so tests can see it.
void controlBeep();
int controlBeepCount();

class ControlNotifications : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(int controlId, int code)>;

    // Owned by `parent`; listens at once to every control already below it.
    ControlNotifications(QWidget* parent, Handler handler);

    // Listens to one more control (any QObject with a notify(int,int) signal). False when the
    // object has no such signal.
    bool listen(QObject* control);
    // Listens to every control below the parent that is not yet listened to.
    void listenAll();

private slots:
    void onNotify(int controlId, int code);

private:
    void scan(QObject* root);
    Handler handler_;
};

}  // namespace vyx
