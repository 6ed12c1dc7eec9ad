#include "app/KeyHandling.h"

#include "platform/KeyRepeat.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace vyx {

namespace {
constexpr int VK_F2 = 0x71;
constexpr int VK_F4 = 0x73;
constexpr int VK_F9 = 0x78;
constexpr int VK_MENU = 0x12;
constexpr std::uint32_t kKeysymAltR = 0xffea;
}  // namespace

int virtualKeyOf(int k, std::uint32_t keysym) {
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;  // same codes
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return 0x70 + (k - Qt::Key_F1);
    switch (k) {
        case Qt::Key_Space: return 0x20;
        case Qt::Key_Shift: return 0x10;
        case Qt::Key_Control: return 0x11;
        // The right-hand key: AltGr on most keyboards, the right Alt on the others.
        case Qt::Key_AltGr: return VK_MENU;
        case Qt::Key_Alt: return keysym == kKeysymAltR ? VK_MENU : 0;
        case Qt::Key_Pause: return 0x13;
        case Qt::Key_CapsLock: return 0x14;
        case Qt::Key_Escape: return 0x1B;
        case Qt::Key_PageUp: return 0x21;
        case Qt::Key_PageDown: return 0x22;
        case Qt::Key_End: return 0x23;
        case Qt::Key_Home: return 0x24;
        case Qt::Key_Left: return 0x25;
        case Qt::Key_Up: return 0x26;
        case Qt::Key_Right: return 0x27;
        case Qt::Key_Down: return 0x28;
        case Qt::Key_Insert: return 0x2D;
        case Qt::Key_Delete: return 0x2E;
        case Qt::Key_ScrollLock: return 0x91;
        case Qt::Key_Tab: return 0x09;
        case Qt::Key_Backspace: return 0x08;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 0x0D;
        default: return 0;
    }
}

KeyHandling::KeyHandling(QObject* parent) : QObject(parent) {}

void KeyHandling::install() {
    if (askKeyRepeatWithoutReleases()) repeatReleases_ = false;
    qApp->installEventFilter(this);
    // No window of the program has the keyboard any more (another program's window took it, or
    // a grab of another program): what is let go now goes there.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &KeyHandling::applicationStateChanged,
            Qt::UniqueConnection);
}

void KeyHandling::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) forgetHeldKeys();
}

void KeyHandling::uninstall() {
    qApp->removeEventFilter(this);
    disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    down_ = 0;
    shiftAtPress_ = 0;
    altAtPress_ = 0;
    pttHeld_ = false;
}

void KeyHandling::forgetHeldKeys() {
    down_ = 0;
    shiftAtPress_ = 0;
    altAtPress_ = 0;
    if (!std::exchange(pttHeld_, false) || !target_) return;
    // The PTT key is let go where the program cannot see it: the transmitter must not stay on.
    if (target_->transmitting()) target_->setPtt(false);
}

bool KeyHandling::handleKey(bool press, int vk, bool autoRepeat, bool shift, bool alt) {
    if (!target_) return false;
    const int ptt = target_->pttKey();
    const bool transmitting = target_->transmitting();
    const bool stepKey = vk >= VK_F2 && vk <= VK_F9;
    const unsigned bit = stepKey ? 1u << (vk - VK_F2) : 0u;
    if (press) {
        if (ptt != 0 && vk == ptt && !transmitting) {
            target_->setPtt(true);
            pttHeld_ = true;
            return true;
        }
        // A Shift+F-key chord is often let go Shift first; the Shift of the press counts too. A
        // press of a key that is down already is its repeat.
        // Alt+F-key is a system key (Alt+F4 the window's close): its release steps nothing either.
        if (stepKey) {
            if ((down_ & bit) == 0) {
                shiftAtPress_ &= ~bit;
                altAtPress_ &= ~bit;
            }
            down_ |= bit;
            if (shift) shiftAtPress_ |= bit;
            if (alt) altAtPress_ |= bit;
        }
        return false;
    }
    // A display that repeats a held key as release and press pairs: only the real release counts.
    if (autoRepeat && repeatReleases_) return false;
    if (ptt != 0 && vk == ptt) pttHeld_ = false;
    if (transmitting && ptt != 0 && vk == ptt) {
        target_->setPtt(false);
        return true;
    }
    if (stepKey) {
        const bool up = shift || (shiftAtPress_ & bit) != 0;
        const bool systemKey = alt || (altAtPress_ & bit) != 0;
        shiftAtPress_ &= ~bit;
        altAtPress_ &= ~bit;
        down_ &= ~bit;
        // A main window that takes no input (a sked's countdown disables it) is not tuned.
        if (systemKey || !target_->takesSteps()) return false;
        target_->step(vk - VK_F2, up);
        return true;
    }
    return false;
}

void KeyHandling::closeAsItsCloseBox(QWindow* window) {
    if (!window || window->type() == Qt::Popup || window->type() == Qt::ToolTip) return;
    QWidget* widget = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) widget = w;
    // A disabled window takes no input from the keyboard, its close included.
    if (widget && !widget->isEnabled()) return;
    // Once the key's own handling is over, as the window manager's close comes: the main window's
    // close box is its Exit, a dialog's its Cancel.
    QMetaObject::invokeMethod(
        window,
        [window = QPointer<QWindow>(window), widget = QPointer<QWidget>(widget)] {
            if (widget) widget->close();
            else if (window) window->close();
        },
        Qt::QueuedConnection);
}

bool KeyHandling::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // Keys are looked at once, where they enter the program: at the window, before the focused
    // control has them.
    if (!watched->isWindowType()) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool press = event->type() == QEvent::KeyPress;
    const int vk = virtualKeyOf(key->key(), key->nativeVirtualKey());
    // Shift and Alt as the key's own events carry them, not as a key seen (or missed) elsewhere.
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    // Alt+F4 no window manager took: the window's close, as its close box.
    if (press && alt && vk == VK_F4 && !modifiers.testFlag(Qt::ControlModifier)) {
        handleKey(press, vk, key->isAutoRepeat(), shift, alt);
        if (!key->isAutoRepeat()) closeAsItsCloseBox(static_cast<QWindow*>(watched));
        return true;
    }
    return handleKey(press, vk, key->isAutoRepeat(), shift, alt);
}

}  // namespace vyx
