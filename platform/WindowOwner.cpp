#include "platform/WindowOwner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

namespace vyx {

namespace {

class OwnerFollower;
QList<QPointer<OwnerFollower>> g_followers;  // UI thread only

// WM_TRANSIENT_FOR of `w`'s X window: `owner`'s X window, or none.
void tellWindowManager(QWidget* w, QWidget* owner) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !w->testAttribute(Qt::WA_WState_Created)) return;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t window = xcb_window_t(w->winId());
    if (owner) {
        const xcb_window_t ownerWindow = xcb_window_t(owner->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &ownerWindow);
    } else {
        xcb_delete_property(c, window, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

class OwnerFollower : public QObject {
public:
    OwnerFollower(QWidget* w, std::function<QWidget*()> owner) : QObject(w), window_(w), owner_(std::move(owner)) {
        w->installEventFilter(this);
    }

    void apply() {
        QWidget* owner = owner_ ? owner_() : nullptr;
        if (owner) owner = owner->window();
        if (owner == window_ || (owner && (!owner->isVisible() || owner->isMinimized()))) owner = nullptr;
        tellWindowManager(window_, owner);
    }

    QWidget* window() const { return window_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent once the window is mapped: the toolkit's own mapping has set the window's hints,
        // so what is written now stays.
        if (watched == window_ && event->type() == QEvent::ShowToParent && window_->isWindow()) apply();
        return false;
    }

private:
    QWidget* window_;
    std::function<QWidget*()> owner_;
};

OwnerFollower* followerOf(const QWidget* w) {
    for (const QPointer<OwnerFollower>& f : std::as_const(g_followers))
        if (f && f->window() == w) return f.data();
    return nullptr;
}

}  // namespace

void followOwner(QWidget* w, std::function<QWidget*()> owner) {
    if (!w) return;
    g_followers.removeAll(QPointer<OwnerFollower>());
    if (OwnerFollower* old = followerOf(w)) {
        g_followers.removeAll(QPointer<OwnerFollower>(old));
        delete old;
    }
    g_followers << QPointer<OwnerFollower>(new OwnerFollower(w, std::move(owner)));
}

void updateWindowOwners() {
    g_followers.removeAll(QPointer<OwnerFollower>());
    for (const QPointer<OwnerFollower>& f : std::as_const(g_followers))
        if (f && f->window()->isVisible()) f->apply();
}

}  // namespace vyx
