#pragma once
// What the end-to-end remote-control tests share: the service's names on the bus, a bounded
// wait that keeps this process's events moving, and one blocking Request call.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <climits>
#include <functional>

namespace remotebus {

inline const QString kService = QStringLiteral("net.ostrel.IC7000VYX");
inline const QString kPath = QStringLiteral("/RemoteControl");
inline const QString kInterface = QStringLiteral("net.ostrel.IC7000VYX.RemoteControl");

inline bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The result of Request(code, value), INT_MIN when the call failed.
inline int request(int code, int value) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Request"));
    m << code << value;
    const QDBusReply<int> reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    return reply.isValid() ? reply.value() : INT_MIN;
}

}  // namespace remotebus
