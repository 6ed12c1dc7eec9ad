/*
 * Connects the notify(int,int) signal of every control below a parent widget to one handler, and
 * counts the controls' refusal beeps. The constructor scans the parent's object tree at once.
 * listen() marks each connected control with a property naming this listener, so later scans or
 * calls skip it. The scan does not descend into nested dialogs.
 */
#include "controls/ControlNotify.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <atomic>

namespace vyx {

namespace {
std::atomic<int> g_beeps{0};
constexpr const char* kListened = "_vyxNotifyListened";
}  // namespace

int controlIdOf(const QObject* control) {
    if (!control) return 0;
    bool ok = false;
    // A name that is not a decimal number, an empty one included, gives 0.
    const int id = control->objectName().toInt(&ok);
    return ok ? id : 0;
}

void controlBeep() {
    ++g_beeps;
    QApplication::beep();
}

int controlBeepCount() { return g_beeps.load(); }

ControlNotifications::ControlNotifications(QWidget* parent, Handler handler)
    : QObject(parent), handler_(std::move(handler)) {
    listenAll();
}

bool ControlNotifications::listen(QObject* control) {
    if (!control || control->metaObject()->indexOfSignal("notify(int,int)") < 0) return false;
    const QVariant mark = control->property(kListened);
    // Connected to this listener already: a second connect would call the handler twice for each
    // action.
    if (mark.isValid() && mark.value<QObject*>() == this) return true;
    connect(control, SIGNAL(notify(int,int)), this, SLOT(onNotify(int,int)));
    control->setProperty(kListened, QVariant::fromValue<QObject*>(this));
    return true;
}

void ControlNotifications::listenAll() {
    if (parent()) scan(parent());
}

void ControlNotifications::scan(QObject* root) {
    for (QObject* child : root->children()) {
        if (child == this) continue;
        listen(child);
        // Controls inside a nested dialog or page report to that window, not to ours.
        if (qobject_cast<QDialog*>(child)) continue;
        scan(child);
    }
}

void ControlNotifications::onNotify(int controlId, int code) {
    if (handler_) handler_(controlId, code);
}

}  // namespace vyx
