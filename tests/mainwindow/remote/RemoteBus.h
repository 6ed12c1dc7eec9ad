#pragma once
// What the end-to-end remote-control tests share: the service's names on the bus, a bounded
// wait that keeps this process's events moving, and one blocking Request call.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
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

// Starts the built program from `exe` offscreen, its profile in `configDir` and its message boxes
// answered, its errors on this test's standard error.
inline void startProgram(QProcess& program, const QString& exe, const QString& configDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", configDir);
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    env.remove("VYX_TEST_CLOSE_MAIN");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(exe, {});
}

}  // namespace remotebus
