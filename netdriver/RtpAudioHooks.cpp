/*
 * Turns the audio server text into an IPv4 address and starts the RTP session with a configuration
 * built from the LAN link, the server's parameter block and the stored device settings. Only
 * strict dotted quads go straight to inet_pton. Every other text goes through getaddrinfo, limited
 * to IPv4 datagram results. start prefers the connected socket's peer address over the resolved
 * one, and stop only tears the session down.
 */
#include "netdriver/RtpAudioHooks.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace vyx::net {

bool IsDottedIPv4(const char* text) {
    if (!text)
        return false;
    int parts = 0;
    const char* p = text;
    for (;;) {
        const char* start = p;
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            // Checked after every digit, so a long run of digits is rejected before value can
            // grow; "256" fails at its third digit.
            if (value > 255)
                return false;
            ++p;
        }
        const long digits = p - start;
        if (digits == 0)
            return false;
        if (parts > 0 && *start == '0' && digits > 1)
            return false;
        ++parts;
        // Running out of text before four parts, as in "1.2.3", is a rejection.
        if (*p == '\0')
            return parts == 4;
        if (*p != '.' || parts == 4)
            return false;
        ++p;
    }
}

bool resolveAudioServer(const QString& server, std::uint32_t* address, QString* errorText) {
    // At most 256 characters are kept, converted to Latin-1.
    const QByteArray text = server.left(256).toLatin1();
    if (IsDottedIPv4(text.constData())) {
        in_addr a{};
        if (inet_pton(AF_INET, text.constData(), &a) == 1) {
            *address = ntohl(a.s_addr);
            return true;
        }
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* list = nullptr;
    // Empty text is reported as host not found without calling the resolver.
    const int rc = text.isEmpty() ? EAI_NONAME : ::getaddrinfo(text.constData(), nullptr, &hints, &list);
    if (rc != 0 || !list) {
        if (rc == EAI_NONAME)
            *errorText = QStringLiteral("Host not found");
        else if (rc == EAI_NODATA)
            *errorText = QStringLiteral("No data record found\n");
        else
            *errorText = QStringLiteral("Function failed with error: %1\n").arg(long(rc));
        if (list)
            ::freeaddrinfo(list);
        return false;
    }
    // The last address of the list.
    const addrinfo* last = list;
    while (last->ai_next)
        last = last->ai_next;
    *address = ntohl(reinterpret_cast<sockaddr_in*>(last->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(list);
    return true;
}

// The code is zeroed first, so a resolver failure returns false with code 0 and only the text set.
bool RtpAudioHooks::start(CVYXClient2App& app, const QString& server, int* errorCode, QString* errorText) {
    *errorCode = 0;
    std::uint32_t address = 0;
    if (!resolveAudioServer(server, &address, errorText))
        return false;
    // The audio goes where the LAN link goes: a name with several addresses is connected to one
    // of them, and that is the one the server listens on.
    if (const std::uint32_t peer = app.socket().PeerAddress())
        address = peer;
    const AudioParamBlock b = app.audioParams();
    AudioSessionConfig c;
    c.localAddress = app.socket().LocalAddress();
    c.portBase = b.portBase();
    c.destination = address;
    // Both ends use the same port pair from the parameter block.
    c.destinationPort = b.portBase();
    c.encoding = b.encoding();
    c.speexBand = b.speexBand();
    c.speexIncomingPt = b.speexIncomingPt();
    c.speexOutgoingPt = b.speexOutgoingPt();
    c.inputMultiplier = b.inputMultiplier();
    c.outputMultiplier = b.outputMultiplier();
    c.maxPacketSize = b.maxPacketSize();
    c.inputDevice = chooseDevice(app.audioInputSetting(), devices_.inputNames());
    c.outputDevice = chooseDevice(app.audioOutputSetting(), devices_.outputNames());
    // The local address goes back to network order for inet_ntop. The CNAME becomes "VYXClient2@"
    // followed by that dotted address.
    in_addr local{htonl(c.localAddress)};
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &local, dotted, sizeof dotted);
    c.cname = QByteArray("VYXClient2@") + dotted;
    // The callback holds app by reference, so app must outlive the running session.
    c.sendFailed = [&app](const QString& why) { app.reportAudioNotSent(why); };
    return session_.start(c, errorCode, errorText);
}

void RtpAudioHooks::stop(CVYXClient2App&) { session_.teardown(); }

}  // namespace vyx::net
