/*
 * Lists the machine's network adapters, either from a replaceable source or from
 * QNetworkInterface, /proc/net/route and /etc/resolv.conf. systemAdapters gathers one
 * SystemAdapterEntry per valid interface. ListAdapters sorts loopback entries last and follows a
 * measure-then-fill protocol sized in AdapterRecord units. BuildAdapterList performs the two calls
 * and returns the filled records.
 */
#include "netdriver/AdapterList.h"

#include <QFile>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkInterface>

#include <arpa/inet.h>

#include <algorithm>

namespace vyx::net {

namespace {
// Guards g_source, which setAdapterSource replaces and systemAdapters reads.
QMutex g_sourceMutex;
AdapterSource g_source;

// Maps Qt's interface kinds to type numbers; anything unlisted becomes 1, which TypeName shows as
// "Other". The values 71 and 144 have no name in TypeName and show as "Invalid Adapter Type".
std::uint32_t ianaType(QNetworkInterface::InterfaceType t) {
    switch (t) {
    case QNetworkInterface::Loopback: return kLoopbackType;
    case QNetworkInterface::Ethernet: return 6;
    case QNetworkInterface::Ppp: return 23;
    case QNetworkInterface::Slip: return 28;
    case QNetworkInterface::Fddi: return 15;
    case QNetworkInterface::Ieee80211: return 71;
    case QNetworkInterface::Ieee1394: return 144;
    default: return 1;
    }
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, which downstream means no gateways and DNS
    // marked unreadable.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

QString AdapterRecord::TypeName(std::uint32_t type) {
    switch (type) {
    case 1: return QStringLiteral("Other");
    case 6: return QStringLiteral("Ethernet");
    case 9: return QStringLiteral("Token Ring");
    case 15: return QStringLiteral("FDDI");
    case 23: return QStringLiteral("PPP");
    case 24: return QStringLiteral("Loopback");
    case 28: return QStringLiteral("SLIP");
    default: return QStringLiteral("Invalid Adapter Type");
    }
}

bool AdapterRecord::Fill(const SystemAdapterEntry& e) {
    name_ = e.name;
    description_ = e.description;
    index_ = e.index;
    type_ = e.type;
    addresses_ = e.addresses;
    if (addresses_.isEmpty())
        addresses_.append({QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0")});
    currentAddress_ = addresses_.first().first;
    currentMask_ = addresses_.first().second;
    gateways_ = e.gateways;
    // When DNS could not be read, the servers are left empty rather than copied.
    dnsServers_ = e.dnsReadable ? e.dnsServers : QStringList();
    return e.dnsReadable;
}

void setAdapterSource(AdapterSource source) {
    QMutexLocker l(&g_sourceMutex);
    g_source = std::move(source);
}

QStringList GatewaysFromRouteTable(const QByteArray& table, const QString& name) {
    QStringList out;
    const QList<QByteArray> lines = table.split('\n');
    // Starts at 1 to skip the table's header line. The fields used are interface, destination,
    // gateway and flags, in that order.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 4 || QString::fromLatin1(f[0]) != name)
            continue;
        bool ok = false;
        const std::uint32_t gw = f[2].toUInt(&ok, 16);
        const std::uint32_t flags = f[3].toUInt(nullptr, 16);
        if (!ok || gw == 0 || !(flags & 0x2))  // RTF_GATEWAY
            continue;
        in_addr a{};
        // On a little-endian machine, the gateway field "0101A8C0" parses to 0x0101A8C0, which
        // inet_ntoa prints as 192.168.1.1.
        a.s_addr = gw;  // the table holds the address in network order, printed as a host number
        const QString text = QString::fromLatin1(inet_ntoa(a));
        if (!out.contains(text))
            out.append(text);
    }
    return out;
}

QStringList DnsServersFromResolvConf(const QByteArray& text) {
    QStringList out;
    for (const QByteArray& line : text.split('\n')) {
        // simplified collapses tabs and runs of spaces, so the keyword and address split cleanly;
        // comment lines never match "nameserver".
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 2 && f[0] == "nameserver")
            out.append(QString::fromLatin1(f[1]));
    }
    return out;
}

std::vector<SystemAdapterEntry> systemAdapters() {
    {
        QMutexLocker l(&g_sourceMutex);
        // A replacement source runs while the lock is held, and its entries are used as they are.
        if (g_source)
            return g_source();
    }
    std::vector<SystemAdapterEntry> out;
    const QByteArray routes = readFile(QStringLiteral("/proc/net/route"));
    const QByteArray resolv = readFile(QStringLiteral("/etc/resolv.conf"));
    const QStringList dns = DnsServersFromResolvConf(resolv);
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (!nif.isValid())
            continue;
        SystemAdapterEntry e;
        e.name = nif.name();
        e.type = ianaType(nif.type());
        e.index = std::uint32_t(nif.index());
        QString desc = nif.humanReadableName();
        const QString hw = nif.hardwareAddress();
        // For example: "eth0 (Ethernet, AA:BB:CC:DD:EE:FF)", with the hardware part omitted when
        // there is none.
        e.description = QStringLiteral("%1 (%2%3)").arg(desc, AdapterRecord::TypeName(e.type),
                                                         hw.isEmpty() ? QString() : QStringLiteral(", ") + hw);
        for (const QNetworkAddressEntry& a : nif.addressEntries())
            if (a.ip().protocol() == QAbstractSocket::IPv4Protocol)
                e.addresses.append({a.ip().toString(), a.netmask().toString()});
        e.gateways = GatewaysFromRouteTable(routes, e.name);
        e.dnsReadable = !resolv.isEmpty();
        // Every adapter gets the same system-wide server list.
        e.dnsServers = dns;
        out.push_back(std::move(e));
    }
    return out;
}

std::uint32_t ListAdapters(AdapterRecord* records, std::uint32_t roomBytes, std::uint32_t* neededBytes) {
    std::vector<SystemAdapterEntry> entries = systemAdapters();
    // The loopback interface reaches nothing beyond this machine: it comes last.
    std::stable_partition(entries.begin(), entries.end(),
                          [](const SystemAdapterEntry& e) { return e.type != kLoopbackType; });
    const std::uint32_t needed = std::uint32_t(entries.size() * sizeof(AdapterRecord));
    if (neededBytes)
        *neededBytes = needed;
    // With no entries, needed is 0 and even a zero room succeeds with 0.
    if (roomBytes < needed)
        return kErrorInsufficientBuffer;
    // A null records pointer with enough room only measures.
    for (std::size_t i = 0; i < entries.size() && records; ++i)
        records[i].Fill(entries[i]);
    return 0;
}

std::vector<AdapterRecord> BuildAdapterList() {
    std::uint32_t needed = 0;
    // Anything but 122 means there is nothing to fill, so the list is empty.
    if (ListAdapters(nullptr, 0, &needed) != kErrorInsufficientBuffer)
        return {};
    std::vector<AdapterRecord> records(needed / sizeof(AdapterRecord));
    std::uint32_t again = 0;
    // The second call fetches the entries from the source again.
    ListAdapters(records.data(), std::uint32_t(records.size() * sizeof(AdapterRecord)), &again);
    return records;
}

}  // namespace vyx::net
