// A remote-control listener as another program is one: it registers with the main window on the
// session bus, says "registered" on its standard output, then handles its bus messages until it
// is stopped or killed. The tests stop it (SIGSTOP) to play a client that hangs.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "no session bus\n");
        return 1;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                       QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                       QStringLiteral("Request"));
    call << 66 << 0;
    const QDBusReply<int> reply = bus.call(call, QDBus::Block, 20000);
    if (!reply.isValid() || reply.value() != 0) {
        std::fprintf(stderr, "registration failed: %s\n", qPrintable(reply.error().message()));
        return 1;
    }
    std::printf("registered %s\n", qPrintable(bus.baseService()));
    std::fflush(stdout);
    return app.exec();
}
