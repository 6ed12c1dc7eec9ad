#pragma once
// A window of another program on the X server: a connection and a top-level window of its own,
// managed by the window manager like any program's, which takes the keyboard when it is clicked
// or activated. A thread of its own reads what the X server sends it, so the keys let go while it
// has the keyboard are counted where they went, until the object goes.
#include "XClient.h"

#include <QRect>
#include <QString>

#include <atomic>

namespace vyxtest {

class XOtherWindow {
public:
    XOtherWindow() = default;
    // The reading thread ends before the members it uses go.
    ~XOtherWindow() { x_.disconnect(); }
    XOtherWindow(const XOtherWindow&) = delete;
    XOtherWindow& operator=(const XOtherWindow&) = delete;

    // Maps a window with this title, asking to be placed at `where` (screen coordinates), on
    // `display` ($DISPLAY when empty); false with the reason when the X server refused it.
    bool open(const QString& title, const QRect& where, QString* error, const QString& display = QString());
    // The window's id on the X server (0 before open).
    unsigned long id() const { return window_; }
    // Where its inside lies on the screen now (the window manager framed and placed it); empty
    // when it is not shown yet.
    QRect geometry() const;
    // Asks the window manager to make it the active window, as a task bar or a pager does (no
    // click).
    bool activate();
    // Key presses and releases the window received so far.
    int keyPresses() const { return presses_.load(); }
    int keyReleases() const { return releases_.load(); }
    // Whether it is mapped and the X server has sent it its first Expose.
    bool exposed() const { return exposed_.load(); }

private:
    XClient x_;
    xcb_window_t window_ = 0;
    std::atomic<bool> exposed_{false};
    std::atomic<int> presses_{0};
    std::atomic<int> releases_{0};
};

}  // namespace vyxtest
