/*
 * Wraps one xcb connection with an optional reader thread: connect opens it after dropping any
 * earlier one, serve starts a thread that polls for events and hands each to a callback, and
 * disconnect stops and joins that thread before closing the connection. stop_ is the only flag the
 * two threads share.
 */
#include "XClient.h"

#include <poll.h>

#include <cstdlib>
#include <cstring>

namespace vyxtest {

bool XClient::connect(const QString& display, QString* error) {
    disconnect();
    const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display.toLocal8Bit();
    c_ = xcb_connect(name.isEmpty() ? nullptr : name.constData(), nullptr);
    // xcb_connect returns a connection object even when it fails, so the error check decides.
    if (c_ && !xcb_connection_has_error(c_)) return true;
    disconnect();
    if (error) *error = QStringLiteral("cannot connect to the X server %1").arg(QString::fromLocal8Bit(name));
    return false;
}

void XClient::serve(std::function<void(const xcb_generic_event_t&)> handle) {
    if (!c_ || thread_.joinable()) return;
    thread_ = std::thread([this, handle = std::move(handle)] {
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        while (!stop_) {
            xcb_generic_event_t* event = xcb_poll_for_event(c_);
            if (!event) {
                if (xcb_connection_has_error(c_)) return;
                ::poll(&fd, 1, 50);
                continue;
            }
            handle(*event);
            // Each event xcb hands out is malloc'd and is the reader's to free.
            std::free(event);
        }
    });
}

void XClient::disconnect() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    stop_ = false;
    if (c_) xcb_disconnect(c_);
    c_ = nullptr;
}

xcb_atom_t XClient::atom(const char* name) const {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

}  // namespace vyxtest
