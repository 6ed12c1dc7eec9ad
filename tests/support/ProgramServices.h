#pragma once
// The program's two services on a session bus: its remote control and its rig service.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <climits>

namespace vyxtest {

// True when both are registered on `bus`.
inline bool programServicesPublished(const QDBusConnection& bus) {
    const QDBusConnectionInterface* names = bus.interface();
    return names && names->isServiceRegistered(QStringLiteral("net.ostrel.IC7000VYX")).value() &&
           names->isServiceRegistered(QStringLiteral("net.ostrel.ZID_Ozizizaro")).value();
}

// Waits (bounded) until the program's start-up is over: it reads the whole radio first and then
// offers its services on `bus`. (The polling's watch reads the radio during that read, so polling
// frames alone do not tell that requests are served.)
inline bool waitProgramServices(int timeoutMs, const QDBusConnection& bus = QDBusConnection::sessionBus()) {
    QElapsedTimer clock;
    clock.start();
    while (!programServicesPublished(bus)) {
        if (clock.elapsed() > timeoutMs) return false;
        QThread::msleep(50);
    }
    return true;
}

// Another program's request `code` with `value` to the remote control on `bus`, waiting at most
// `timeoutMs` for the answer: the answer, or INT_MIN when none came (`error` then says why).
inline int remoteRequest(int code, int value, const QDBusConnection& bus = QDBusConnection::sessionBus(),
                         int timeoutMs = 15000, QString* error = nullptr) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                    QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                    QStringLiteral("Request"));
    m << code << value;
    const QDBusMessage reply = bus.call(m, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return reply.arguments().value(0).toInt();
    if (error) *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return INT_MIN;
}

// The longest of three answers to a read of the frequency (request 0), from asking to the answer:
// how long an end asked for may wait on a busy machine before the program's threads run.
inline qint64 longestAnswerMs(const QDBusConnection& bus = QDBusConnection::sessionBus()) {
    qint64 longest = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        remoteRequest(0, 0, bus);
        longest = std::max(longest, t.elapsed());
    }
    return longest;
}

}  // namespace vyxtest
