/*
 * Lists the system's serial ports and the user-set COM paths, merged by COM number, and hands each
 * one to a caller's callback as C strings. It also offers a callback and a collector that rebuild
 * the two parallel global lists from a single listing.
 */
#include "app/SerialEnum.h"

#include "app/SerialTty.h"

#include <cerrno>
#include <map>

namespace vyx {

QStringList g_serialPortDescriptions;
QStringList g_serialPortNames;

namespace {
struct Listed {
    QString name;
    QString friendly;
    QString enumerator;
};
}  // namespace

bool EnumerateSerialPorts(SerialPortCallback callback, void* context) {
    if (!callback) {
        errno = EINVAL;
        return false;
    }
    // Keyed by COM number, so the listing comes out in ascending COM order and a later entry for a
    // number replaces an earlier one.
    std::map<int, Listed> ports;
    for (const SystemSerialPort& p : SerialPortMap::systemPorts()) {
        const QString friendly = p.description.isEmpty()
                                     ? p.devicePath
                                     : QStringLiteral("%1 (%2)").arg(p.description, p.devicePath);
        ports[p.comNumber] = {p.portName, friendly, p.enumerator};
    }
    // A path the user set for a number stands in for the system's port of that number.
    for (const auto& [n, path] : SerialPortMap::userPaths())
        ports[n] = {QStringLiteral("COM%1").arg(n), path, QStringLiteral("user")};

    for (const auto& [n, p] : ports) {
        const QByteArray name = p.name.toLocal8Bit();
        const QByteArray friendly = p.friendly.toLocal8Bit();
        const QByteArray enumerator = p.enumerator.toLocal8Bit();
        // The byte arrays end with this iteration, so the pointers in info hold only while the
        // callback runs.
        const SerialPortInfo info{name.constData(), friendly.constData(), enumerator.constData()};
        if (!callback(context, &info)) break;
    }
    // True also when the callback ended the listing early.
    return true;
}

int AddPortToGlobalLists(void*, const SerialPortInfo* info) {
    const QString name = QString::fromLocal8Bit(info->portName);
    const QString friendly = QString::fromLocal8Bit(info->friendlyName);
    g_serialPortDescriptions.append(QString::asprintf("%s - %s ", qPrintable(name), qPrintable(friendly)));
    g_serialPortNames.append(name);
    return 1;
}

void CollectSerialPorts() {
    g_serialPortDescriptions.clear();
    g_serialPortNames.clear();
    EnumerateSerialPorts(&AddPortToGlobalLists, nullptr);
}

}  // namespace vyx
