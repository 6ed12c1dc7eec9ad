#pragma once
// RTP and RTCP packets on the wire (version 2, network byte order): the fixed RTP header, and
// RTCP compound packets of a sender or receiver report, a source description with the CNAME and,
// at the end of a session, a goodbye.
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyx::net {

constexpr std::size_t kRtpHeaderSize = 12;

struct RtpHeader {
    std::uint8_t payloadType = 0;
    bool marker = false;
    std::uint16_t sequence = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;
};

QByteArray buildRtpPacket(const RtpHeader& header, const QByteArray& payload);
// Parses a received RTP packet: version 2, CSRC list, header extension and padding are taken
// into account. False for anything that is not a whole RTP packet (RTCP types 200-204 included).
bool parseRtpPacket(const std::uint8_t* data, std::size_t size, RtpHeader* header, const std::uint8_t** payload,
                    std::size_t* payloadSize);

enum RtcpType : std::uint8_t { RtcpSR = 200, RtcpRR = 201, RtcpSDES = 202, RtcpBYE = 203, RtcpAPP = 204 };

struct RtcpReportBlock {
    std::uint32_t ssrc = 0;
    std::uint8_t fractionLost = 0;
    std::int32_t cumulativeLost = 0;  // 24 bits on the wire
    std::uint32_t highestSequence = 0;
    std::uint32_t jitter = 0;
    std::uint32_t lastSr = 0;
    std::uint32_t delaySinceLastSr = 0;
};

struct RtcpSenderInfo {
    std::uint64_t ntpTimestamp = 0;
    std::uint32_t rtpTimestamp = 0;
    std::uint32_t packetCount = 0;
    std::uint32_t octetCount = 0;
};

// SR when `sender` is given, RR otherwise; then SDES with the CNAME; then BYE when `bye`.
QByteArray buildRtcpCompound(std::uint32_t ssrc, const RtcpSenderInfo* sender,
                             const std::vector<RtcpReportBlock>& blocks, const QByteArray& cname, bool bye);

// One packet of a received compound packet, as far as the session and the tests use it.
struct RtcpPacket {
    std::uint8_t type = 0;
    std::uint8_t count = 0;
    std::uint32_t ssrc = 0;              // sender (SR, RR), first chunk (SDES), first source (BYE)
    RtcpSenderInfo sender;               // SR
    std::vector<RtcpReportBlock> blocks;  // SR, RR
    QByteArray cname;                    // SDES
};
// Empty when the compound packet is malformed (RFC 3550 validity: version 2, first packet SR
// or RR, no padding but in the last, lengths adding up to the datagram).
std::vector<RtcpPacket> parseRtcpCompound(const std::uint8_t* data, std::size_t size);

// NTP time of the system clock (seconds since 1900 in the high word).
std::uint64_t ntpNow();

}  // namespace vyx::net
