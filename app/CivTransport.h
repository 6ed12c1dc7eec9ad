#pragma once
// The two ends of the CI-V link as the command engine sees them.
//
// CivTransport: where the engine writes a frame to the radio. Implemented by the serial
// engines, by the rig driver binding (DrvSendCommand) and by the in-process simulated
// transceiver used in tests.
//
// CivFrameSink: where a transport delivers every complete frame it received from the radio.
// The command engine (CGestCommand) is the sink while it runs.
#include <cstdint>

namespace vyx {

class CivTransport {
public:
    virtual ~CivTransport() = default;
    // Writes one whole frame. Blocks until the frame is handed over (a serial write waits for
    // its completion). Returns false when the frame could not be written.
    virtual bool SendFrame(const std::uint8_t* frame, int length) = 0;
};

class CivFrameSink {
public:
    virtual ~CivFrameSink() = default;
    // One complete frame (FE FE ... FD) from the radio; may be called on any thread.
    virtual bool PushReceived(const std::uint8_t* frame, int length) = 0;
};

}  // namespace vyx
