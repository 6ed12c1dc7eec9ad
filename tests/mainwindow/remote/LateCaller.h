#pragma once
// Another program on the session bus that asks at a moment of the test's choosing, while the test's
// thread may be inside a wait of the window: a connection of its own in a thread of its own.
#include "integration/MyServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace vyxtest {

using Clock = std::chrono::steady_clock;

// Another program on a connection of its own, in a thread of its own: one blocking call with
// the caller's own time-out, made `delayMs` after `go` is set. Its reply (an error when it gave
// up waiting) and when it came.
class LateCaller {
public:
    using Call = std::function<QDBusMessage(const QDBusConnection&, int timeoutMs)>;
    LateCaller(Call call, int delayMs, int timeoutMs = 10000) {
        static std::atomic<int> serial{0};
        const QString name = QStringLiteral("vyx-late-caller-%1").arg(++serial);
        thread_ = std::thread([this, call, delayMs, timeoutMs, name] {
            {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                while (!go) QThread::msleep(1);
                QThread::msleep(delayMs);
                askedAt = Clock::now();
                reply = call(bus, timeoutMs);
                answeredAt = Clock::now();
            }
            QDBusConnection::disconnectFromBus(name);
            done = true;
        });
    }
    ~LateCaller() {
        go = true;
        thread_.join();
    }
    // What the caller heard: the first value of the reply, or "error <name>".
    QString heard() const {
        if (!done) return QStringLiteral("<still waiting>");
        if (reply.type() != QDBusMessage::ReplyMessage) return QStringLiteral("error ") + reply.errorName();
        return reply.arguments().value(0).toString();
    }
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    QDBusMessage reply;
    Clock::time_point askedAt{};
    Clock::time_point answeredAt{};

private:
    std::thread thread_;
};

inline QDBusMessage blockingExecute(const QDBusConnection& bus, const QString& command, int timeoutMs) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                    QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                                                    QStringLiteral("Execute"));
    m << command;
    return bus.call(m, QDBus::Block, timeoutMs);
}

inline QDBusMessage blockingRequest(const QDBusConnection& bus, int code, int value, int timeoutMs) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                    QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                    QStringLiteral("Request"));
    m << code << value;
    return bus.call(m, QDBus::Block, timeoutMs);
}

// The two services' ways of asking for transmit, and for receive.
inline const LateCaller::Call kRemoteTransmit = [](const QDBusConnection& bus, int ms) { return blockingRequest(bus, 15, 1, ms); };
inline const LateCaller::Call kServiceTransmit = [](const QDBusConnection& bus, int ms) {
    return blockingExecute(bus, QStringLiteral("000transmit"), ms);
};
inline const LateCaller::Call kRemoteRelease = [](const QDBusConnection& bus, int ms) { return blockingRequest(bus, 15, 0, ms); };
inline const LateCaller::Call kServiceRelease = [](const QDBusConnection& bus, int ms) {
    return blockingExecute(bus, QStringLiteral("000receive"), ms);
};

}  // namespace vyxtest
