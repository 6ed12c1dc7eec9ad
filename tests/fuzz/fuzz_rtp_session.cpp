// RTP and RTCP packets from the far end of an audio link, as the network driver's audio session
// receives them: a running session on loopback gets each input on its RTP and its RTCP port.
// After each input the session must still take packets (two of its own, which it counts and
// drops), so every input is handled before the next and none stops the session.
#include "netdriver/RtpAudioSession.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/netdriver/FakeSoundDevices.h"
#include "tests/netdriver/UdpPeer.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

vyxtest::FakeSoundDevices* devices = nullptr;
vyx::net::RtpAudioSession* session = nullptr;
vyxtest::UdpPeer* peer = nullptr;

// One packet with the session's own SSRC: it is counted as dropped once the session read it.
void sendOwnAndWait() {
    vyx::net::RtpHeader h;
    h.payloadType = 0;
    h.ssrc = session->ssrc();
    const int before = session->ownPacketsDropped();
    peer->send(vyxtest::loopback(1), peer->port(), vyx::net::buildRtpPacket(h, QByteArray(160, '\x7f')));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (session->ownPacketsDropped() == before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    vyxfuzz::require(session->ownPacketsDropped() != before, "the session takes packets after each input");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    devices = new vyxtest::FakeSoundDevices;
    session = new vyx::net::RtpAudioSession(*devices);
    peer = new vyxtest::UdpPeer;
    vyx::net::AudioSessionConfig c;
    c.localAddress = vyxtest::loopback(1);
    c.portBase = peer->port();
    c.destination = peer->address();
    c.destinationPort = peer->port();
    // Speex: every payload type the session decodes (Speex, u-law, A-law, GSM, linear) is taken.
    c.encoding = vyx::net::EncSpeex;
    c.speexIncomingPt = 96;
    c.speexOutgoingPt = 97;
    c.maxPacketSize = 1800;
    c.cname = "fuzz@127.0.0.1";
    int code = 0;
    QString text;
    if (peer->port() == 0 || !session->start(c, &code, &text)) {
        fprintf(stderr, "the audio session does not start: %d %s\n", code, qPrintable(text));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = vyxfuzz::bytesOf(data, size);
    peer->send(vyxtest::loopback(1), std::uint16_t(peer->port() + 1), bytes, true);
    peer->send(vyxtest::loopback(1), peer->port(), bytes);
    // Two rounds of the session's loop: the first may have read the RTP port before the RTCP one.
    sendOwnAndWait();
    sendOwnAndWait();
    return 0;
}
