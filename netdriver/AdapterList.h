#pragma once
// The system's network adapters, for the choice of the interface the driver connects from.
// On Linux the list comes from the system's interfaces (QNetworkInterface), the gateways from
// the kernel's routing table and the DNS servers from the resolver configuration.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace vyx::net {

// What the system tells about one adapter.
struct SystemAdapterEntry {
    QString name;
    QString description;
    std::uint32_t index = 0;
    std::uint32_t type = 0;
    QList<QPair<QString, QString>> addresses;  // IPv4 address, mask
    QStringList gateways;
    bool dnsReadable = false;
    QStringList dnsServers;
};

class AdapterRecord {
public:
    AdapterRecord() = default;

    // True only when the adapter's DNS information could be read.
    bool Fill(const SystemAdapterEntry& entry);

    QString Name() const { return name_; }
    QString Description() const { return description_; }
    int AddressCount() const { return int(addresses_.size()); }
    QString AddressAt(int i) const { return i >= 0 && i < addresses_.size() ? addresses_[i].first : QString(); }
    QString MaskAt(int i) const { return i >= 0 && i < addresses_.size() ? addresses_[i].second : QString(); }
    QString CurrentAddress() const { return currentAddress_; }
    QString CurrentMask() const { return currentMask_; }
    int GatewayCount() const { return int(gateways_.size()); }
    QString GatewayAt(int i) const { return i >= 0 && i < gateways_.size() ? gateways_[i] : QString(); }
    int DnsServerCount() const { return int(dnsServers_.size()); }
    QString DnsServerAt(int i) const { return i >= 0 && i < dnsServers_.size() ? dnsServers_[i] : QString(); }
    QString DhcpServer() const { return dhcpServer_; }
    QString PrimaryWins() const { return primaryWins_; }
    QString SecondaryWins() const { return secondaryWins_; }
    std::uint32_t Index() const { return index_; }
    std::uint32_t Type() const { return type_; }
    std::uint32_t DhcpEnabled() const { return dhcpEnabled_; }
    std::uint32_t HasWins() const { return hasWins_; }
    std::int64_t LeaseObtained() const { return leaseObtained_; }
    std::int64_t LeaseExpires() const { return leaseExpires_; }
    static QString TypeName(std::uint32_t type);
    // The lease of an address belongs to the system's network manager here; the driver cannot
    // release or renew it, so these report failure.
    bool ReleaseLease() const { return false; }
    bool RenewLease() const { return false; }

private:
    QString name_, description_, primaryWins_, secondaryWins_, dhcpServer_;
    QString currentAddress_, currentMask_;
    std::uint32_t index_ = 0, type_ = 0, dhcpEnabled_ = 0, hasWins_ = 0;
    QStringList dnsServers_;
    QList<QPair<QString, QString>> addresses_;
    QStringList gateways_;
    std::int64_t leaseObtained_ = 0, leaseExpires_ = 0;
};

constexpr std::uint32_t kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kLoopbackType = 24;

// The source of the entries; tests replace it. Empty function: the system.
using AdapterSource = std::function<std::vector<SystemAdapterEntry>()>;
void setAdapterSource(AdapterSource source);
std::vector<SystemAdapterEntry> systemAdapters();

// The two-call pattern: with room 0 only measures (122 when there is at least one adapter,
// otherwise 0 with a needed size of 0); with enough room fills one record per adapter, in the
// system's order with the loopback adapters last.
std::uint32_t ListAdapters(AdapterRecord* records, std::uint32_t roomBytes, std::uint32_t* neededBytes);

// Measures, then fills: what the dialogs use.
std::vector<AdapterRecord> BuildAdapterList();

// The IPv4 gateways of interface `name` from a routing table in the kernel's /proc/net/route form.
QStringList GatewaysFromRouteTable(const QByteArray& table, const QString& name);
// The nameserver addresses of a resolver configuration.
QStringList DnsServersFromResolvConf(const QByteArray& text);

}  // namespace vyx::net
