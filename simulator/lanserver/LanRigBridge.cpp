/*
 * Connects a LanServer to a SimulatedRig. Client CI-V payloads are fed to the rig, and PTT frames
 * set the rig's transmitting flag. Each frame the rig pushes to its sink goes back to the client
 * as one LAN_CIV frame.
 */
#include "simulator/lanserver/LanRigBridge.h"

namespace vyxsim {

LanRigBridge::LanRigBridge(LanServer& server, SimulatedRig& rig) : server_(server), rig_(rig) {
    rig_.setFrameSink(this);
    server_.setCivHandler([this](const QByteArray& bytes) { rig_.feed(bytes); });
    server_.setPttHandler([this](bool on) { rig_.modifyState([on](RigState& s) { s.transmitting = on; }); });
}

// Clears the server's handlers and the rig's sink, so later frames and rig output no longer reach
// this bridge.
LanRigBridge::~LanRigBridge() {
    server_.setCivHandler({});
    server_.setPttHandler({});
    rig_.setFrameSink(nullptr);
}

bool LanRigBridge::PushReceived(const std::uint8_t* frame, int length) {
    return server_.sendCiv(QByteArray(reinterpret_cast<const char*>(frame), length));
}

}  // namespace vyxsim
