#pragma once
// The driver's audio start and end over its own RTP session: the server text is resolved, the
// sound devices are chosen from the stored settings, and the session is set up from the server's
// parameter block.
#include "netdriver/RtpAudioSession.h"
#include "netdriver/VYXClient2App.h"

namespace vyx::net {

// True for exactly four dot-separated parts of decimal digits, each at most 255, where a part
// after the first that begins with 0 is exactly 0.
bool IsDottedIPv4(const char* text);

// Resolves `server` to an IPv4 address (host byte order; the last of a name's addresses). False
// with the resolver's text.
bool resolveAudioServer(const QString& server, std::uint32_t* address, QString* errorText);

class RtpAudioHooks : public AudioHooks {
public:
    explicit RtpAudioHooks(SoundDevices& devices) : devices_(devices), session_(devices) {}
    bool start(CVYXClient2App& app, const QString& server, int* errorCode, QString* errorText) override;
    void stop(CVYXClient2App& app) override;
    RtpAudioSession& session() { return session_; }

private:
    SoundDevices& devices_;
    RtpAudioSession session_;
};

}  // namespace vyx::net
