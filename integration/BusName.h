#pragma once
// Putting one of the program's services on the session bus, saying why it is not there, and
// giving its name back.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>

namespace vyx {

// Takes the well-known `name` for `connection`, never from another program (no queue, no
// replacement). Empty once the name is this connection's; otherwise why not, in words for the
// user: "no session bus (...)", "another copy of the program holds the name (process N)",
// "process N (its command) holds the name", or the bus's own refusal.
QString takeBusName(const QDBusConnection& connection, const QString& name);

// Why `connection` is not connected: "no session bus (what the bus library said)".
QString noBusReason(const QDBusConnection& connection);

// Giving back a service's name. The bus answers the call at once; a bus that stalls (stopped,
// swapped out) would hold the caller, the window's thread at the end of the program, for the
// call's default time-out of 25 s: it is waited for kLeaveBusWaitMs at most. The name goes all
// the same when the program's connection closes.
constexpr int kLeaveBusWaitMs = 1000;

inline void releaseBusName(QDBusConnection& connection, const QString& name) {
    QDBusConnectionInterface* bus = connection.interface();
    const int before = bus ? bus->timeout() : -1;
    if (bus) bus->setTimeout(kLeaveBusWaitMs);
    connection.unregisterService(name);
    if (bus) bus->setTimeout(before);
}

}  // namespace vyx
