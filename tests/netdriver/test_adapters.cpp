// The network adapter list.
#include "netdriver/AdapterList.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace vyx::net;

namespace {
// Installs a fake adapter source for one test's scope and resets it with an empty source
// afterwards, which the last test relies on to see the system's real adapters.
struct SourceGuard {
    explicit SourceGuard(AdapterSource s) { setAdapterSource(std::move(s)); }
    ~SourceGuard() { setAdapterSource({}); }
};
}  // namespace

TEST(Adapters, TypeNames) {
    // Types 71 and 0 both have no name of their own and fall to the invalid text.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {1, "Other"}, {6, "Ethernet"}, {9, "Token Ring"}, {15, "FDDI"}, {23, "PPP"},
        {24, "Loopback"}, {28, "SLIP"}, {71, "Invalid Adapter Type"}, {0, "Invalid Adapter Type"}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(AdapterRecord::TypeName(type), QString::fromLatin1(name)) << type;
}

TEST(Adapters, NoAdapterMeasuresZero) {
    SourceGuard g([] { return std::vector<SystemAdapterEntry>{}; });
    // needed starts at 99 so the check proves the call overwrites it with 0.
    std::uint32_t needed = 99;
    EXPECT_EQ(ListAdapters(nullptr, 0, &needed), 0u);
    EXPECT_EQ(needed, 0u);
    EXPECT_TRUE(BuildAdapterList().empty());
}

TEST(Adapters, TwoCallPatternFillsRecordsInOrder) {
    SystemAdapterEntry a;
    a.name = "eth0";
    a.description = "eth0 (Ethernet)";
    a.type = 6;
    a.addresses = {{"192.168.1.5", "255.255.255.0"}, {"10.0.0.2", "255.0.0.0"}};
    a.gateways = {"192.168.1.1"};
    a.dnsReadable = true;
    a.dnsServers = {"192.168.1.1", "9.9.9.9"};
    SystemAdapterEntry b;
    b.name = "wlan0";
    b.type = 71;
    SourceGuard g([&] { return std::vector<SystemAdapterEntry>{a, b}; });

    std::uint32_t needed = 0;
    // The first call of the two-call pattern passes no buffer, gets the insufficient-buffer code
    // and learns the size: one AdapterRecord for each of the two entries.
    EXPECT_EQ(ListAdapters(nullptr, 0, &needed), kErrorInsufficientBuffer);
    EXPECT_EQ(needed, 2 * sizeof(AdapterRecord));
    const auto list = BuildAdapterList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name(), "eth0");
    EXPECT_EQ(list[0].AddressCount(), 2);
    EXPECT_EQ(list[0].AddressAt(1), "10.0.0.2");
    EXPECT_EQ(list[0].MaskAt(0), "255.255.255.0");
    EXPECT_EQ(list[0].CurrentAddress(), "192.168.1.5");
    EXPECT_EQ(list[0].GatewayAt(0), "192.168.1.1");
    EXPECT_EQ(list[0].DnsServerCount(), 2);
    // Indices past the end or below zero give an empty string rather than failing.
    EXPECT_EQ(list[0].AddressAt(2), QString());
    EXPECT_EQ(list[0].GatewayAt(-1), QString());
    EXPECT_EQ(list[0].DnsServerAt(5), QString());
    // An adapter without IPv4 address shows 0.0.0.0 as its first address; unreadable DNS
    // information leaves the list empty but the adapter listed.
    EXPECT_EQ(list[1].AddressAt(0), "0.0.0.0");
    EXPECT_EQ(list[1].CurrentAddress(), "0.0.0.0");
    EXPECT_EQ(list[1].DnsServerCount(), 0);
    AdapterRecord r;
    // Fill reports false for the entry without an IPv4 address, although BuildAdapterList still
    // keeps that adapter.
    EXPECT_FALSE(r.Fill(b));
}

// Entries of type 24 are moved behind all others; both groups keep the order the source gave them.
TEST(Adapters, LoopbackComesLastInTheSystemsOrderOtherwise) {
    auto entry = [](const char* name, std::uint32_t type) {
        SystemAdapterEntry e;
        e.name = name;
        e.type = type;
        return e;
    };
    SourceGuard g([&] {
        return std::vector<SystemAdapterEntry>{entry("lo", 24), entry("wlan0", 71), entry("lo:1", 24), entry("eth0", 6)};
    });
    QStringList names;
    for (const AdapterRecord& r : BuildAdapterList()) names << r.Name();
    EXPECT_EQ(names, (QStringList{"wlan0", "eth0", "lo", "lo:1"}));
}

TEST(Adapters, GatewaysFromTheKernelRouteTable) {
    const QByteArray table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t00000000\t FE01A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";
    EXPECT_EQ(GatewaysFromRouteTable(table, "eth0"), QStringList{"192.168.1.1"});
    // The leading space in this row's gateway field is tolerated.
    EXPECT_EQ(GatewaysFromRouteTable(table, "wlan0"), QStringList{"192.168.1.254"});
    EXPECT_TRUE(GatewaysFromRouteTable(table, "lo").isEmpty());
    // Only nameserver lines count; comments and other keywords are skipped, and extra spaces
    // before the address are allowed.
    EXPECT_EQ(DnsServersFromResolvConf("# x\nnameserver 1.1.1.1\nsearch lan\nnameserver  9.9.9.9\n"),
              (QStringList{"1.1.1.1", "9.9.9.9"}));
}

// Uses the system's own adapters, with no fake source installed.
TEST(Adapters, TheSystemListHoldsTheLoopbackWithItsAddress) {
    const auto list = BuildAdapterList();
    bool found = false;
    for (const AdapterRecord& r : list)
        if (r.Type() == 24) {
            found = true;
            EXPECT_EQ(r.AddressAt(0), "127.0.0.1");
            EXPECT_FALSE(r.Description().isEmpty());
        }
    EXPECT_TRUE(found);
}
