// A driver library that exports only some of the entry points.
#include "platform/RigDriverApi.h"

VYX_DRIVER_EXPORT int DrvInit(RigHostHandle, unsigned, unsigned, unsigned) { return 3; }
VYX_DRIVER_EXPORT void DrvStop() {}
VYX_DRIVER_EXPORT int DrvSendCommand(const std::uint8_t*, int) { return 1; }
