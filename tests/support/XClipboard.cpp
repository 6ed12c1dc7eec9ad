#include "XClipboard.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vyxtest {

struct XClipboardOwner::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
    xcb_atom_t clipboard = 0, targets = 0, utf8 = 0, text = 0, plain = 0, plainUtf8 = 0;
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
};

XClipboardOwner::XClipboardOwner() = default;
XClipboardOwner::~XClipboardOwner() { stop(); }

void XClipboardOwner::stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    c_.reset();
    stop_ = false;
}

bool XClipboardOwner::set(const QByteArray& utf8, QString* error, const QString& display) {
    stop();
    text_ = utf8;
    auto conn = std::make_unique<Connection>();
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display.toLocal8Bit();
    conn->c = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    if (!conn->c || xcb_connection_has_error(conn->c)) {
        if (error) *error = QStringLiteral("cannot connect to the X server %1").arg(QString::fromLocal8Bit(name));
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn->c)).data;
    conn->window = xcb_generate_id(conn->c);
    xcb_create_window(conn->c, XCB_COPY_FROM_PARENT, conn->window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
    conn->clipboard = conn->atom("CLIPBOARD");
    conn->targets = conn->atom("TARGETS");
    conn->utf8 = conn->atom("UTF8_STRING");
    conn->text = conn->atom("TEXT");
    conn->plain = conn->atom("text/plain");
    conn->plainUtf8 = conn->atom("text/plain;charset=utf-8");
    xcb_set_selection_owner(conn->c, conn->window, conn->clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(conn->c, xcb_get_selection_owner(conn->c, conn->clipboard), nullptr);
    const bool owned = owner && owner->owner == conn->window;
    std::free(owner);
    if (!owned) {
        if (error) *error = QStringLiteral("the X server did not give the clipboard");
        return false;
    }
    c_ = std::move(conn);
    thread_ = std::thread([this] { serve(); });
    return true;
}

void XClipboardOwner::serve() {
    Connection& x = *c_;
    pollfd fd{xcb_get_file_descriptor(x.c), POLLIN, 0};
    while (!stop_) {
        xcb_generic_event_t* event = xcb_poll_for_event(x.c);
        if (!event) {
            if (xcb_connection_has_error(x.c)) return;
            ::poll(&fd, 1, 50);
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            // An old client names no property: the target is the property then.
            const xcb_atom_t property = request->property ? request->property : request->target;
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = XCB_ATOM_NONE;
            if (request->target == x.targets) {
                const std::vector<xcb_atom_t> offered{x.targets, x.utf8, x.plainUtf8, x.plain, x.text, XCB_ATOM_STRING};
                xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    uint32_t(offered.size()), offered.data());
                notify.property = property;
            } else if (request->target == x.utf8 || request->target == x.plainUtf8 || request->target == x.plain ||
                       request->target == x.text || request->target == XCB_ATOM_STRING) {
                // The texts of the tests are ASCII: the same bytes in every one of these targets.
                xcb_change_property(x.c, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                                    uint32_t(text_.size()), text_.constData());
                notify.property = property;
                ++served_;
            }
            xcb_send_event(x.c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(x.c);
        }
        std::free(event);
    }
}

}  // namespace vyxtest
