/*
 * Makes a separate X client own the CLIPBOARD selection: set connects, creates a 1x1 input-only
 * window, interns the target atoms, claims the selection and checks by a round trip that the
 * server gave it before the reader thread starts. From then on answer replies to each
 * SelectionRequest on that thread by writing the requested property on the requestor's window and
 * sending SelectionNotify; served_ counts the text replies, so a test can see that a paste reached
 * it.
 */
#include "XClipboard.h"

#include <cstdlib>
#include <vector>

namespace vyxtest {

bool XClipboardOwner::set(const QByteArray& utf8, QString* error, const QString& display) {
    // The old connection and its thread go first, so copied_ changes while no reader uses it.
    x_.disconnect();
    copied_ = utf8;
    if (!x_.connect(display, error)) return false;
    xcb_connection_t* c = x_.connection();
    window_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x_.screen()->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      x_.screen()->root_visual, 0, nullptr);
    const xcb_atom_t clipboard = x_.atom("CLIPBOARD");
    targets_ = x_.atom("TARGETS");
    utf8_ = x_.atom("UTF8_STRING");
    text_ = x_.atom("TEXT");
    plain_ = x_.atom("text/plain");
    plainUtf8_ = x_.atom("text/plain;charset=utf-8");
    xcb_set_selection_owner(c, window_, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    // Another client may have claimed in between; only a reply naming this window counts.
    const bool owned = owner && owner->owner == window_;
    std::free(owner);
    if (!owned) {
        x_.disconnect();
        if (error) *error = QStringLiteral("the X server did not give the clipboard");
        return false;
    }
    x_.serve([this](const xcb_generic_event_t& event) {
        // The top bit marks events another client sent; masked off, those are handled too.
        if ((event.response_type & 0x7F) == XCB_SELECTION_REQUEST)
            answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
    });
    return true;
}

void XClipboardOwner::answer(const xcb_selection_request_event_t& request) {
    xcb_connection_t* c = x_.connection();
    // An old client names no property: the target is the property then.
    const xcb_atom_t property = request.property ? request.property : request.target;
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    // Stays None for any other target, which tells the requestor the conversion was refused.
    notify.property = XCB_ATOM_NONE;
    if (request.target == targets_) {
        const std::vector<xcb_atom_t> offered{targets_, utf8_, plainUtf8_, plain_, text_, XCB_ATOM_STRING};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(offered.size()), offered.data());
        notify.property = property;
    } else if (request.target == utf8_ || request.target == plainUtf8_ || request.target == plain_ ||
               request.target == text_ || request.target == XCB_ATOM_STRING) {
        // The texts of the tests are ASCII: the same bytes in every one of these targets.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                            uint32_t(copied_.size()), copied_.constData());
        notify.property = property;
        ++served_;
    }
    // With no event mask the notify goes only to the client that made the requestor window.
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

}  // namespace vyxtest
