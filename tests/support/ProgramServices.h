#pragma once
// The program's two services on a session bus: its remote control and its rig service.
#include <QDBusConnection>
#include <QDBusConnectionInterface>

namespace vyxtest {

// True when both are registered on `bus`.
inline bool programServicesPublished(const QDBusConnection& bus) {
    const QDBusConnectionInterface* names = bus.interface();
    return names && names->isServiceRegistered(QStringLiteral("net.ostrel.IC7000VYX")).value() &&
           names->isServiceRegistered(QStringLiteral("net.ostrel.ZID_Ozizizaro")).value();
}

}  // namespace vyxtest
