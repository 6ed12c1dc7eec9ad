#pragma once
// A connection of another client to the X server, as another program has one: its own requests,
// and a thread of its own that reads what the server sends it and hands each event on, until the
// object goes (or stop()).
#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <thread>

namespace vyxtest {

class XClient {
public:
    XClient() = default;
    ~XClient() { disconnect(); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    // Connects to `display` ($DISPLAY when empty); false with the reason when it cannot.
    bool connect(const QString& display, QString* error);
    // Reads the server's events on a thread of its own from now on; `handle` runs there for each.
    void serve(std::function<void(const xcb_generic_event_t&)> handle);
    // Stops reading and closes the connection.
    void disconnect();

    xcb_connection_t* connection() const { return c_; }
    const xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data; }
    xcb_atom_t atom(const char* name) const;

private:
    xcb_connection_t* c_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace vyxtest
