#pragma once
// The X clipboard held by another client, as after a copy in another program: a connection and a
// window of its own own the CLIPBOARD selection and answer every program's requests for it (the
// list of targets, UTF8_STRING, STRING, TEXT, text/plain) from a thread of their own, until the
// object goes. A paste into the program then goes through the X server as a user's paste does.
#include "XClient.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace vyxtest {

class XClipboardOwner {
public:
    XClipboardOwner() = default;
    // The reading thread ends before the members it uses go.
    ~XClipboardOwner() { x_.disconnect(); }
    XClipboardOwner(const XClipboardOwner&) = delete;
    XClipboardOwner& operator=(const XClipboardOwner&) = delete;

    // Takes the clipboard of `display` ($DISPLAY when empty) with this UTF-8 text, in place of
    // what it held; false with the reason when the X server did not give it.
    bool set(const QByteArray& utf8, QString* error, const QString& display = QString());
    // How many requests for the text were answered.
    int served() const { return served_.load(); }

private:
    void answer(const xcb_selection_request_event_t& request);

    XClient x_;
    xcb_window_t window_ = 0;
    xcb_atom_t targets_ = 0, utf8_ = 0, text_ = 0, plain_ = 0, plainUtf8_ = 0;
    std::atomic<int> served_{0};
    QByteArray copied_;
};

}  // namespace vyxtest
