#pragma once
// The X clipboard held by another client, as after a copy in another program: a connection and a
// window of its own own the CLIPBOARD selection and answer every program's requests for it (the
// list of targets, UTF8_STRING, STRING, TEXT, text/plain) from a thread of their own, until the
// object goes. A paste into the program then goes through the X server as a user's paste does.
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace vyxtest {

class XClipboardOwner {
public:
    XClipboardOwner();
    ~XClipboardOwner();
    XClipboardOwner(const XClipboardOwner&) = delete;
    XClipboardOwner& operator=(const XClipboardOwner&) = delete;

    // Takes the clipboard of `display` ($DISPLAY when empty) with this UTF-8 text, in place of
    // what it held; false with the reason when the X server did not give it.
    bool set(const QByteArray& utf8, QString* error, const QString& display = QString());
    // How many requests for the text were answered.
    int served() const { return served_.load(); }

private:
    void stop();
    void serve();

    struct Connection;
    std::unique_ptr<Connection> c_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> served_{0};
    QByteArray text_;
};

}  // namespace vyxtest
