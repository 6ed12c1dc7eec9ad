#include "platform/WindowOwner.h"

#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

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

// The window manager's Motif hints of `w`'s X window: a caption and a border, moved only.
void writeCaptionOnlyHints(QWidget* w) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !w->testAttribute(Qt::WA_WState_Created)) return;
    xcb_connection_t* c = x11->connection();
    static const char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (!reply) return;
    const xcb_atom_t hintsAtom = reply->atom;
    free(reply);
    enum : std::uint32_t { kFunctions = 1, kDecorations = 2, kFuncMove = 4, kDecorBorder = 2, kDecorTitle = 8 };
    const std::uint32_t hints[5] = {kFunctions | kDecorations, kFuncMove, kDecorBorder | kDecorTitle, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w->winId()), hintsAtom, hintsAtom, 32, 5, hints);
    xcb_flush(c);
}

class CaptionOnly : public QObject {
public:
    explicit CaptionOnly(QWidget* w) : QObject(w), window_(w) {
        setObjectName(QStringLiteral("vyxCaptionOnly"));
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the toolkit's own mapping, which writes the hints of the window's flags.
        if (watched == window_ && event->type() == QEvent::ShowToParent && window_->isWindow())
            writeCaptionOnlyHints(window_);
        return false;
    }

private:
    QWidget* window_;
};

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

void captionWithoutWindowMenu(QWidget* w) {
    if (!w || w->findChild<CaptionOnly*>(QStringLiteral("vyxCaptionOnly"), Qt::FindDirectChildrenOnly)) return;
    new CaptionOnly(w);
    if (w->isVisible()) writeCaptionOnlyHints(w);
}

void updateWindowOwners() {
    g_followers.removeAll(QPointer<OwnerFollower>());
    for (const QPointer<OwnerFollower>& f : std::as_const(g_followers))
        if (f && f->window()->isVisible()) f->apply();
}

}  // namespace vyx
