#include "platform/WindowOwner.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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
        current_ = owner;
        tellWindowManager(window_, owner);
    }

    QWidget* window() const { return window_; }
    // The owner the window manager was told of last.
    QWidget* currentOwner() const { return current_.data(); }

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
    QPointer<QWidget> current_;
};

OwnerFollower* followerOf(const QWidget* w) {
    for (const QPointer<OwnerFollower>& f : std::as_const(g_followers))
        if (f && f->window() == w) return f.data();
    return nullptr;
}

// ---- the stacking of the program's windows

bool isPopup(const QWidget* w) { return w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip; }

bool blocksAll(const QWidget* w) { return w->isModal() && w->windowModality() == Qt::ApplicationModal; }

// (A dialog made to stay on top while it is open counts: one opened from it must stay on top too.)
bool staysOnTop(const QWidget* w) {
    return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) || w->property("vyxAbove").toBool();
}

// The window `w` belongs to: the one a floating window follows, else the one it was opened over.
QWidget* ownerOf(const QWidget* w, const QList<QWidget*>& shown) {
    if (const OwnerFollower* f = followerOf(w)) return f->currentOwner();
    const QWindow* parent = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
    if (!parent) return nullptr;
    for (QWidget* o : shown)
        if (o->windowHandle() == parent) return o;
    return nullptr;
}

// Whether the window at `a` must lie below the window at `b`.
bool liesBelow(const QList<StackedWindow>& ws, int a, int b) {
    auto ownedBy = [&](int x, int y) {
        int depth = 0;
        for (int i = ws[x].owner; i >= 0 && i < ws.size() && depth <= ws.size(); i = ws[i].owner, ++depth)
            if (i == y) return true;
        return false;
    };
    const StackedWindow& wa = ws[a];
    const StackedWindow& wb = ws[b];
    if (wa.popup != wb.popup) return wb.popup;
    if (wa.popup) return false;  // menus and their submenus lie as they opened
    if (ownedBy(b, a)) return true;
    if (ownedBy(a, b)) return false;
    if (wb.blocksAll) return !wa.blocksAll || wa.opened < wb.opened;
    if (wa.blocksAll) return false;
    return wb.onTop && !wa.onTop;
}

class StackingKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    explicit StackingKeeper(xcb_connection_t* c) : QObject(qApp), c_(c) {
        stackingAtom_ = atom("_NET_CLIENT_LIST_STACKING");
        stateAtom_ = atom("_NET_WM_STATE");
        aboveAtom_ = atom("_NET_WM_STATE_ABOVE");
        leaderAtom_ = atom("WM_CLIENT_LEADER");
        // A window manager tells of each restack in its list on the root window.
        if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data) {
            if (xcb_get_window_attributes_reply_t* a =
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, screen->root), nullptr)) {
                if (!(a->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
                    const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
                    xcb_flush(c);
                }
                free(a);
            }
        }
        qApp->installNativeEventFilter(this);
        qApp->installEventFilter(this);
    }
    ~StackingKeeper() override {
        if (qApp) qApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        switch (e->response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY:
            // The server's own report (a window restacked, moved or sized); a window manager's
            // report of a move sent on its own is no restack.
            if (!(e->response_type & 0x80)) check();
            break;
        case XCB_MAP_NOTIFY: check(); break;
        case XCB_PROPERTY_NOTIFY:
            if (reinterpret_cast<const xcb_property_notify_event_t*>(e)->atom == stackingAtom_) check();
            break;
        default: break;
        }
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() != QEvent::Show && event->type() != QEvent::ShowToParent) || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!w->isWindow()) return false;
        if (event->type() == QEvent::ShowToParent) {
            // Once the toolkit has mapped it (and written its hints).
            if (blocksAll(w)) belongToTheProgram(w);
            return false;
        }
        if (blocksAll(w)) {
            w->setProperty("vyxOpened", ++opened_);
            stayOnTopWhenAnotherDoes(w);
        }
        check();
        return false;
    }

private:
    // Before the dialog is mapped: a window manager keeps the windows that stay on top above all
    // others, so a dialog opens above such a window of the program only when it stays on top too.
    // (Told the window manager in the window's state, which the toolkit keeps when it maps the
    // window; a change of the window's flags would make the toolkit create its X window anew.)
    void stayOnTopWhenAnotherDoes(QWidget* dialog) {
        QWindow* handle = dialog->windowHandle();
        if (!handle || xcb_connection_has_error(c_)) return;
        bool onTop = false;
        const auto all = QApplication::topLevelWidgets();
        for (QWidget* w : all)
            if (w != dialog && w->isVisible() && !w->isMinimized() && !isPopup(w) && staysOnTop(w)) onTop = true;
        // (Written at each showing: the window manager drops a window's state when it is withdrawn.)
        const bool added = dialog->property("vyxAbove").toBool();
        if ((!onTop && !added) || dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
        const xcb_window_t window = xcb_window_t(handle->winId());
        const xcb_atom_t state = stateAtom_;
        const xcb_atom_t above = aboveAtom_;
        if (state == XCB_ATOM_NONE || above == XCB_ATOM_NONE) return;
        QList<xcb_atom_t> atoms;
        if (xcb_get_property_reply_t* r =
                xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr)) {
            if (r->format == 32) {
                const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
                for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) atoms << values[i];
            }
            free(r);
        }
        atoms.removeAll(above);
        if (onTop) atoms << above;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()),
                            atoms.constData());
        xcb_flush(c_);
        dialog->setProperty("vyxAbove", onTop);
    }

    // A dialog that blocks every window of the program belongs, for the window manager, to the
    // whole program (transient for its group, through the program's leader window) rather than to
    // the one window it was opened over: the window manager keeps it above each of them, and
    // raises it with any of them, whatever layer that one is in.
    void belongToTheProgram(QWidget* dialog) {
        QWindow* handle = dialog->windowHandle();
        if (!handle || xcb_connection_has_error(c_)) return;
        const xcb_window_t window = xcb_window_t(handle->winId());
        xcb_window_t leader = XCB_WINDOW_NONE;
        if (xcb_get_property_reply_t* r =
                xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, leaderAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
            if (r->format == 32 && xcb_get_property_value_length(r) == 4)
                leader = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
            free(r);
        }
        if (leader == XCB_WINDOW_NONE || leader == window) return;
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &leader);
        xcb_flush(c_);
    }

    xcb_atom_t atom(const char* name) {
        xcb_atom_t a = XCB_ATOM_NONE;
        if (xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr)) {
            a = r->atom;
            free(r);
        }
        return a;
    }

    void check() {
        if (checkPending_) return;
        checkPending_ = true;
        QTimer::singleShot(0, this, [this] {
            checkPending_ = false;
            restack();
        });
    }

    // The windows of the program as the X server stacks them now, and those that lie out of
    // place raised in the order they must lie.
    void restack() {
        if (xcb_connection_has_error(c_)) return;
        QList<QWidget*> shown;
        const auto all = QApplication::topLevelWidgets();
        for (QWidget* w : all)
            if (w->isVisible() && !w->isMinimized() && w->windowHandle() && w->windowHandle()->handle() &&
                w->windowType() != Qt::Desktop)
                shown << w;
        if (shown.size() < 2) {
            tried_.clear();
            return;
        }
        // The window the root holds for each: the window itself, or the frame a window manager put
        // it in.
        const int n = int(shown.size());
        QList<xcb_window_t> held(n);
        QList<bool> found(n, false);
        for (int i = 0; i < n; ++i) held[i] = xcb_window_t(shown[i]->windowHandle()->winId());
        xcb_window_t root = XCB_WINDOW_NONE;
        for (int depth = 0; depth < 8; ++depth) {
            // All asked at once, then the answers read: one wait for each level, not for each window.
            QList<int> asked;
            QList<xcb_query_tree_cookie_t> cookies;
            for (int i = 0; i < n; ++i)
                if (!found[i]) {
                    asked << i;
                    cookies << xcb_query_tree(c_, held[i]);
                }
            if (asked.isEmpty()) break;
            for (int k = 0; k < asked.size(); ++k) {
                const int i = asked[k];
                xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, cookies[k], nullptr);
                if (r) {
                    root = r->root;
                    if (r->parent == r->root)
                        found[i] = true;
                    else if (r->parent != XCB_WINDOW_NONE)
                        held[i] = r->parent;
                }
                free(r);
            }
        }
        if (root == XCB_WINDOW_NONE) return;
        QList<xcb_window_t> stacked;  // the root's children, bottom to top
        if (xcb_query_tree_reply_t* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(r);
            for (int i = 0; i < xcb_query_tree_children_length(r); ++i) stacked << children[i];
            free(r);
        }
        QList<int> current;
        for (xcb_window_t x : std::as_const(stacked))
            for (int i = 0; i < n; ++i)
                if (found[i] && held[i] == x && !current.contains(i)) current << i;
        QList<StackedWindow> ws(n);
        for (int i = 0; i < n; ++i) {
            QWidget* w = shown[i];
            ws[i].owner = int(shown.indexOf(ownerOf(w, shown)));
            if (ws[i].owner == i) ws[i].owner = -1;
            ws[i].popup = isPopup(w);
            ws[i].blocksAll = blocksAll(w);
            ws[i].opened = w->property("vyxOpened").toULongLong();
            ws[i].onTop = staysOnTop(w);
        }
        const QList<int> order = programStacking(ws, current);
        if (order.isEmpty()) return;
        if (order == current) {
            tried_.clear();
            return;
        }
        // A window manager may keep windows otherwise than asked (its own layers): what it made of
        // the same stacking once is not asked of it again.
        QList<xcb_window_t> now;
        for (int i : current) now << held[i];
        if (tried_.contains(now)) return;
        tried_ << now;
        if (tried_.size() > 8) tried_.removeFirst();
        int from = 0;
        while (order[from] == current[from]) ++from;
        for (int k = from; k < order.size(); ++k) {
            const uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c_, xcb_window_t(shown[order[k]]->windowHandle()->winId()), XCB_CONFIG_WINDOW_STACK_MODE,
                                 &above);
        }
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_atom_t stackingAtom_ = XCB_ATOM_NONE;
    xcb_atom_t stateAtom_ = XCB_ATOM_NONE;
    xcb_atom_t aboveAtom_ = XCB_ATOM_NONE;
    xcb_atom_t leaderAtom_ = XCB_ATOM_NONE;
    bool checkPending_ = false;
    unsigned long long opened_ = 0;
    QList<QList<xcb_window_t>> tried_;
};

}  // namespace

QList<int> programStacking(const QList<StackedWindow>& windows, const QList<int>& current) {
    // Bottom up: each time the lowest window (as they lie now) that no other left must lie below.
    QList<int> left = current;
    QList<int> out;
    while (!left.isEmpty()) {
        int pick = -1;
        for (int k = 0; k < left.size() && pick < 0; ++k) {
            bool free = true;
            for (int other : std::as_const(left))
                if (other != left[k] && liesBelow(windows, other, left[k])) {
                    free = false;
                    break;
                }
            if (free) pick = k;
        }
        if (pick < 0) return {};
        out << left.takeAt(pick);
    }
    return out;
}

void keepWindowsStacked() {
    static QPointer<StackingKeeper> keeper;
    if (keeper || !qApp) return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    keeper = new StackingKeeper(x11->connection());
}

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
