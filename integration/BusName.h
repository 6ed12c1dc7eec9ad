#pragma once
// Putting one of the program's services on the session bus, and saying why it is not there.
#include <QDBusConnection>
#include <QString>

namespace vyx {

// Takes the well-known `name` for `connection`, never from another program (no queue, no
// replacement). Empty once the name is this connection's; otherwise why not, in words for the
// user: "no session bus (...)", "another copy of the program holds the name (process N)",
// "process N (its command) holds the name", or the bus's own refusal.
QString takeBusName(const QDBusConnection& connection, const QString& name);

// Why `connection` is not connected: "no session bus (what the bus library said)".
QString noBusReason(const QDBusConnection& connection);

}  // namespace vyx
