#pragma once
// Puts the simulated transceiver behind a LAN server: CI-V from the client goes to the radio,
// every frame the radio puts on its line goes back to the client, and PTT keys the radio.
#include "simulator/SimulatedRig.h"
#include "simulator/lanserver/LanServer.h"

namespace vyxsim {

class LanRigBridge : public vyx::CivFrameSink {
public:
    LanRigBridge(LanServer& server, SimulatedRig& rig);
    ~LanRigBridge() override;
    bool PushReceived(const std::uint8_t* frame, int length) override;

private:
    LanServer& server_;
    SimulatedRig& rig_;
};

}  // namespace vyxsim
