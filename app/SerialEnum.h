#pragma once
// Serial-port enumeration: the system's ports (and the paths the user set for COM numbers), each
// handed to a callback; the COM setting dialog collects them in the two global lists.
#include <QStringList>

namespace vyx {

// Valid only during the callback.
struct SerialPortInfo {
    const char* portName;        // "COM3"
    const char* friendlyName;    // the device and its path, "FT232R USB UART (/dev/ttyUSB0)"
    const char* enumeratorName;  // the bus of the device ("usb", "platform"), "user" for a set path
};

// Non-zero continues the listing, 0 ends it at once.
using SerialPortCallback = int (*)(void* context, const SerialPortInfo* info);

// Reports every port in COM order. False (errno EINVAL) without a callback.
bool EnumerateSerialPorts(SerialPortCallback callback, void* context);

// One entry per port found: "%s - %s " of port name and description (trailing blank), and the
// bare port name, in the same order.
extern QStringList g_serialPortDescriptions;
extern QStringList g_serialPortNames;

// Empties both lists and fills them from a new listing.
void CollectSerialPorts();
// The callback that fills the lists (returns 1 for every port).
int AddPortToGlobalLists(void* context, const SerialPortInfo* info);

}  // namespace vyx
