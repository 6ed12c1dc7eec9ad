// COM numbers, device paths and the port list of the COM setting dialog.
#include "PtyPair.h"
#include "app/SerialEnum.h"
#include "app/SerialTty.h"

#include <gtest/gtest.h>

using namespace vyx;

namespace {
// Swaps the machine's serial devices for four fixed ones, so the COM numbers each test expects do
// not depend on the machine running it.
class SystemPortsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Listed out of order on purpose: the expected numbering puts the usb device first, then
        // ttyUSB2 before ttyUSB10 by number rather than by text, then ttyS0.
        devices = {
            {0, {}, QStringLiteral("/dev/ttyS0"), QString(), QStringLiteral("platform")},
            {0, {}, QStringLiteral("/dev/ttyUSB10"), QStringLiteral("CP2102 USB to UART"), QStringLiteral("usb-serial")},
            {0, {}, QStringLiteral("/dev/ttyUSB2"), QStringLiteral("FT232R USB UART"), QStringLiteral("usb-serial")},
            {0, {}, QStringLiteral("/dev/ttyACM0"), QStringLiteral("IC-7100"), QStringLiteral("usb")},
        };
        // The map keeps a pointer to this member, so TearDown removes it before the fixture is
        // destroyed.
        SerialPortMap::setSystemDevicesForTest(&devices);
    }
    // SerialPortMap's hooks and user paths are static, so each one is reset here; otherwise they
    // would carry into later tests, including the one that reads the real machine.
    void TearDown() override {
        SerialPortMap::setSystemDevicesForTest(nullptr);
        SerialPortMap::clearUserPaths();
        SerialPortMap::setUserPathSource(nullptr);
    }
    QList<SystemSerialPort> devices;
};
}  // namespace

TEST_F(SystemPortsFixture, AdaptersComeFirstInNaturalOrder) {
    // 5 lies past the four devices, and 0 and -1 are below COM1; all three give an empty path.
    const struct { int com; const char* path; } cases[] = {
        {1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB2"}, {3, "/dev/ttyUSB10"}, {4, "/dev/ttyS0"}, {5, ""}, {0, ""}, {-1, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SerialPortMap::devicePath(c.com), QString::fromLatin1(c.path)) << c.com;
}

TEST_F(SystemPortsFixture, UserPathsWinOverTheSystemNumbering) {
    // Both kinds of user path, from the source callback (COM2) and from setUserPath (COM12), take
    // precedence; COM1 still falls through to the system numbering.
    SerialPortMap::setUserPathSource([](int n) { return n == 2 ? QStringLiteral("/dev/pts/9") : QString(); });
    SerialPortMap::setUserPath(12, QStringLiteral("/dev/pts/4"));
    EXPECT_EQ(SerialPortMap::devicePath(2), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(SerialPortMap::devicePath(12), QStringLiteral("/dev/pts/4"));
    EXPECT_EQ(SerialPortMap::devicePath(1), QStringLiteral("/dev/ttyACM0"));
}

TEST_F(SystemPortsFixture, ListsFillBothGlobalListsInComOrder) {
    SerialPortMap::setUserPath(12, QStringLiteral("/dev/pts/4"));
    // A stale entry shows that CollectSerialPorts replaces the list instead of appending to it.
    g_serialPortNames = QStringList{QStringLiteral("stale")};
    CollectSerialPorts();
    EXPECT_EQ(g_serialPortNames, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM12"}));
    EXPECT_EQ(g_serialPortDescriptions, (QStringList{
                                            "COM1 - IC-7100 (/dev/ttyACM0) ",
                                            "COM2 - FT232R USB UART (/dev/ttyUSB2) ",
                                            "COM3 - CP2102 USB to UART (/dev/ttyUSB10) ",
                                            "COM4 - /dev/ttyS0 ",
                                            "COM12 - /dev/pts/4 ",
                                        }));
}

TEST_F(SystemPortsFixture, CallbackEndsTheListingAndIsRequired) {
    int seen = 0;
    auto stopAtSecond = [](void* ctx, const SerialPortInfo* info) -> int {
        int& n = *static_cast<int*>(ctx);
        ++n;
        EXPECT_STREQ(info->enumeratorName, n == 1 ? "usb" : "usb-serial");
        // A nonzero return keeps the listing going, so this stops after the second port.
        return n < 2;
    };
    EXPECT_TRUE(EnumerateSerialPorts(stopAtSecond, &seen));
    EXPECT_EQ(seen, 2);
    // Without a callback the listing fails.
    EXPECT_FALSE(EnumerateSerialPorts(nullptr, nullptr));
}

TEST(SerialPortsOfThisMachine, EveryListedPortHasADevicePath) {
    // Whatever the machine has: every COM number the listing gives leads to its device.
    for (const SystemSerialPort& p : SerialPortMap::systemPorts()) {
        EXPECT_EQ(p.portName, QStringLiteral("COM%1").arg(p.comNumber));
        EXPECT_EQ(SerialPortMap::devicePath(p.comNumber), p.devicePath);
    }
    // Runs without the fixture on the machine's own ports, so the user path is cleared by hand at
    // the end.
    linktest::PtyPair pty;
    SerialPortMap::setUserPath(40, pty.slavePath());
    CollectSerialPorts();
    EXPECT_TRUE(g_serialPortDescriptions.contains(QStringLiteral("COM40 - %1 ").arg(pty.slavePath())));
    SerialPortMap::clearUserPaths();
}
