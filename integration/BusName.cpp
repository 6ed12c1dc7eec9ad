/*
 * Claims a D-Bus well-known name, never queueing or replacing an owner, and turns each failure
 * into a sentence for the user. When another connection holds the name, the owner's process id
 * comes from the bus and its command name from /proc. Comparing that name with this process's own
 * tells a second copy of the program from another program.
 */
#include "integration/BusName.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QFile>

namespace vyx {

namespace {

// The command name of process `pid` as the system keeps it ("" when it cannot be read).
QString commandOf(const QString& pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()).trimmed() : QString();
}

}  // namespace

QString noBusReason(const QDBusConnection& connection) {
    const QString detail = connection.lastError().message();
    return detail.isEmpty() ? QStringLiteral("no session bus") : QStringLiteral("no session bus (%1)").arg(detail);
}

QString takeBusName(const QDBusConnection& connection, const QString& name) {
    if (!connection.isConnected()) return noBusReason(connection);
    QDBusConnectionInterface* bus = connection.interface();
    if (!bus) return QStringLiteral("the bus answers no requests");
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) return QStringLiteral("the bus refused the name (%1)").arg(reply.error().message());
    // With DontQueueService any other reply leaves the name with its holder, so the code goes on
    // to name that holder.
    if (reply.value() == QDBusConnectionInterface::ServiceRegistered) return QString();
    // Held by another connection: whose, as far as the bus tells.
    const QDBusReply<uint> owner = bus->servicePid(name);
    if (!owner.isValid()) return QStringLiteral("another program holds the name");
    const QString pid = QString::number(owner.value());
    const QString command = commandOf(pid);
    // Both names must be readable and equal; an empty name never matches, so two unreadable ones
    // are not taken for a second copy.
    if (!command.isEmpty() && command == commandOf(QStringLiteral("self")))
        return QStringLiteral("another copy of the program holds the name (process %1)").arg(pid);
    return command.isEmpty() ? QStringLiteral("process %1 holds the name").arg(pid)
                             : QStringLiteral("process %1 (%2) holds the name").arg(pid, command);
}

}  // namespace vyx
