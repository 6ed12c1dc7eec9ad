#pragma once
// CComSet: the COM port and driver settings. For now its port callback, which the serial-port
// enumeration calls for every port.
#include "app/SerialEnum.h"

class CComSet {
public:
    // Appends "%s - %s " (port name, friendly name, trailing blank) to the descriptions and the
    // port name to the names; the enumerator name is not used. Returns 1 (go on) for every port.
    static int AddPortCallback(void* context, const vyx::SerialPortInfo* info);
};
