#pragma once
// Giving back a service's name on the session bus. The bus answers the call at once; a bus that
// stalls (stopped, swapped out) would hold the caller, the window's thread at the end of the
// program, for the call's default time-out of 25 s: it is waited for kLeaveBusWaitMs at most.
// The name goes all the same when the program's connection closes.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>

namespace vyx {

constexpr int kLeaveBusWaitMs = 1000;

inline void releaseBusName(QDBusConnection& connection, const QString& name) {
    QDBusConnectionInterface* bus = connection.interface();
    const int before = bus ? bus->timeout() : -1;
    if (bus) bus->setTimeout(kLeaveBusWaitMs);
    connection.unregisterService(name);
    if (bus) bus->setTimeout(before);
}

}  // namespace vyx
