/*
 * Opens a top-level window in a separate X client and watches it: open resets the state, connects,
 * creates and names the window, sets its ICCCM hints, maps it and starts the reader thread, which
 * sets exposed_ on Expose and counts key presses and releases. geometry asks the server where the
 * window lies once it was exposed, and activate sends an EWMH activation request to the root
 * window. The flag and counters are atomics because the reader thread writes them while the test
 * thread reads them.
 */
#include "XOtherWindow.h"

#include <cstdlib>

namespace vyxtest {

bool XOtherWindow::open(const QString& title, const QRect& where, QString* error, const QString& display) {
    x_.disconnect();
    window_ = 0;
    exposed_ = false;
    // Counts start from zero on each open, so they belong to this window only.
    presses_ = releases_ = 0;
    if (!x_.connect(display, error)) return false;
    xcb_connection_t* c = x_.connection();
    const xcb_screen_t* screen = x_.screen();
    window_ = xcb_generate_id(c);
    // Values in the order of their mask bits: background pixel, then event mask, which asks for
    // the events the reader handles plus focus and structure changes.
    const uint32_t values[] = {screen->white_pixel,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                   XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen->root, int16_t(where.x()), int16_t(where.y()),
                      uint16_t(where.width()), uint16_t(where.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const QByteArray utf8 = title.toUtf8();
    // The title goes both as WM_NAME and as the UTF-8 _NET_WM_NAME, so a window manager that reads
    // either shows it.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(utf8.size()),
                        utf8.constData());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x_.atom("_NET_WM_NAME"), x_.atom("UTF8_STRING"), 8,
                        uint32_t(utf8.size()), utf8.constData());
    // It takes the keyboard when the window manager gives it (WM_HINTS: the input hint set).
    const uint32_t hints[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    // The place and size the user asked for (WM_NORMAL_HINTS: USPosition, USSize).
    uint32_t size[18] = {};
    // The 18 32-bit fields follow the ICCCM WM_SIZE_HINTS layout: flags first, then x, y, width
    // and height; the rest stay zero.
    size[0] = 1 | 2;
    size[1] = uint32_t(where.x());
    size[2] = uint32_t(where.y());
    size[3] = uint32_t(where.width());
    size[4] = uint32_t(where.height());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                        size);
    xcb_map_window(c, window_);
    xcb_flush(c);
    x_.serve([this](const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case XCB_EXPOSE: exposed_ = true; break;
        case XCB_KEY_PRESS: ++presses_; break;
        case XCB_KEY_RELEASE: ++releases_; break;
        default: break;
        }
    });
    return true;
}

QRect XOtherWindow::geometry() const {
    xcb_connection_t* c = x_.connection();
    // Before the first Expose the window may not be placed yet, so an empty rectangle is returned.
    if (!c || !exposed_) return QRect();
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window_), nullptr);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window_, x_.screen()->root, 0, 0), nullptr);
    QRect r;
    if (g && t) r = QRect(t->dst_x, t->dst_y, g->width, g->height);
    std::free(g);
    std::free(t);
    return r;
}

bool XOtherWindow::activate() {
    xcb_connection_t* c = x_.connection();
    if (!c) return false;
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window_;
    m.type = x_.atom("_NET_ACTIVE_WINDOW");
    m.data.data32[0] = 2;  // asked for by a pager or a task bar: the user's own choice
    m.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, the way the window manager receives such
    // requests.
    xcb_send_event(c, 0, x_.screen()->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&m));
    // True once the request left for the server; whether the window manager acted on it is not
    // known here.
    return xcb_flush(c) > 0;
}

}  // namespace vyxtest
