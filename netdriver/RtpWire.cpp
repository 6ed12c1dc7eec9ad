/*
 * Writes and reads RTP fixed headers and RTCP compound packets in network byte order, and gives
 * the wall-clock time in NTP format. The builders append big-endian fields to a QByteArray and
 * patch each RTCP length afterwards with finishLength. The parsers work on raw bytes, check the
 * version and bounds before reading fields, and reject malformed input with false or an empty
 * list. The session builds and parses one RTP packet per audio frame and one RTCP compound per
 * report.
 */
#include "netdriver/RtpWire.h"

#include <algorithm>
#include <chrono>

namespace vyx::net {

namespace {
void put16(QByteArray& b, std::uint16_t v) {
    // High byte first.
    b.append(char(v >> 8)).append(char(v & 0xFF));
}
void put32(QByteArray& b, std::uint32_t v) {
    put16(b, std::uint16_t(v >> 16));
    put16(b, std::uint16_t(v & 0xFFFF));
}
std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }
std::uint32_t get32(const std::uint8_t* p) { return std::uint32_t(get16(p)) << 16 | get16(p + 2); }
// Writes the 16-bit length (in 32-bit words minus one) of the packet that starts at `start`.
void finishLength(QByteArray& b, qsizetype start) {
    // A 28-byte sender report with no blocks gives 28 / 4 - 1 = 6. The packet must already be a
    // whole number of 32-bit words.
    const auto words = std::uint16_t((b.size() - start) / 4 - 1);
    b[start + 2] = char(words >> 8);
    b[start + 3] = char(words & 0xFF);
}
}  // namespace

QByteArray buildRtpPacket(const RtpHeader& h, const QByteArray& payload) {
    QByteArray b;
    b.reserve(qsizetype(kRtpHeaderSize) + payload.size());
    // Version 2 with no padding, extension or CSRC list, so the header is always kRtpHeaderSize
    // bytes.
    b.append(char(0x80));
    // Marker in the top bit; the payload type is cut to 7 bits.
    b.append(char((h.marker ? 0x80 : 0) | (h.payloadType & 0x7F)));
    put16(b, h.sequence);
    put32(b, h.timestamp);
    put32(b, h.ssrc);
    b.append(payload);
    return b;
}

bool parseRtpPacket(const std::uint8_t* data, std::size_t size, RtpHeader* h, const std::uint8_t** payload,
                    std::size_t* payloadSize) {
    // The size is checked before any byte is read; the version is in the top two bits.
    if (size < kRtpHeaderSize || (data[0] >> 6) != 2)
        return false;
    const std::uint8_t pt = data[1] & 0x7F;
    if (pt >= 72 && pt <= 76)  // RTCP 200-204 with the marker bit
        return false;
    // Skips the CSRC list, 4 bytes per entry from the low nibble: two entries put the payload at
    // 12 + 8 = 20.
    std::size_t offset = kRtpHeaderSize + 4u * (data[0] & 0x0F);
    if (offset > size)
        return false;
    if (data[0] & 0x10) {  // header extension
        if (offset + 4 > size)
            return false;
        // The extension's second 16 bits count 32-bit words after its own 4-byte header: a count
        // of 3 skips 16 bytes.
        offset += 4 + 4u * get16(data + offset + 2);
        if (offset > size)
            return false;
    }
    std::size_t end = size;
    if (data[0] & 0x20) {  // padding: the last byte counts it
        const std::size_t pad = data[size - 1];
        // A zero count or padding that would reach into the header is rejected.
        if (pad == 0 || offset + pad > size)
            return false;
        end -= pad;
    }
    // Outputs are written only after every check passes, so on false they are untouched.
    h->payloadType = pt;
    h->marker = (data[1] & 0x80) != 0;
    h->sequence = get16(data + 2);
    h->timestamp = get32(data + 4);
    h->ssrc = get32(data + 8);
    *payload = data + offset;
    *payloadSize = end - offset;
    return true;
}

QByteArray buildRtcpCompound(std::uint32_t ssrc, const RtcpSenderInfo* sender,
                             const std::vector<RtcpReportBlock>& blocks, const QByteArray& cname, bool bye) {
    QByteArray b;
    // The report count has 5 bits, so at most 31 blocks are written and any more are left out.
    const std::size_t count = std::min<std::size_t>(blocks.size(), 31);
    // SR or RR
    qsizetype start = b.size();
    b.append(char(0x80 | count));
    b.append(char(sender ? RtcpSR : RtcpRR));
    // Placeholder length, patched by finishLength.
    put16(b, 0);
    put32(b, ssrc);
    if (sender) {
        put32(b, std::uint32_t(sender->ntpTimestamp >> 32));
        put32(b, std::uint32_t(sender->ntpTimestamp));
        put32(b, sender->rtpTimestamp);
        put32(b, sender->packetCount);
        put32(b, sender->octetCount);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const RtcpReportBlock& r = blocks[i];
        put32(b, r.ssrc);
        // The lost count field is 24-bit signed. Out-of-range values are clamped, then masked, so
        // -1 is written as 0xFFFFFF.
        const std::int32_t lost = std::clamp<std::int32_t>(r.cumulativeLost, -0x800000, 0x7FFFFF);
        put32(b, std::uint32_t(r.fractionLost) << 24 | (std::uint32_t(lost) & 0xFFFFFF));
        put32(b, r.highestSequence);
        put32(b, r.jitter);
        put32(b, r.lastSr);
        put32(b, r.delaySinceLastSr);
    }
    finishLength(b, start);
    // SDES with one chunk: CNAME, end of list, padding to a 32-bit boundary
    start = b.size();
    b.append(char(0x81));
    b.append(char(RtcpSDES));
    put16(b, 0);
    put32(b, ssrc);
    // Item lengths are one byte, so the name is cut to 255.
    const QByteArray name = cname.left(255);
    b.append(char(1)).append(char(name.size())).append(name);
    b.append(char(0));
    // Pads after the end-of-list byte: 8 + 2 + 20 name bytes + 1 = 31 gets one zero byte to reach
    // 32.
    while ((b.size() - start) % 4)
        b.append(char(0));
    finishLength(b, start);
    if (bye) {
        start = b.size();
        // One SSRC and no reason text, so the goodbye is 8 bytes with length 1.
        b.append(char(0x81));
        b.append(char(RtcpBYE));
        put16(b, 0);
        put32(b, ssrc);
        finishLength(b, start);
    }
    return b;
}

std::vector<RtcpPacket> parseRtcpCompound(const std::uint8_t* data, std::size_t size) {
    std::vector<RtcpPacket> out;
    std::size_t off = 0;
    while (off < size) {
        // Any malformed packet discards the whole compound, not just itself.
        if (size - off < 4 || (data[off] >> 6) != 2)
            return {};
        // Length field plus one, in 32-bit words: 6 gives 28 bytes.
        const std::size_t length = 4u * (std::size_t(get16(data + off + 2)) + 1);
        if (off + length > size)
            return {};
        const bool padding = (data[off] & 0x20) != 0;
        // Padding is allowed only on the last packet of the compound.
        if (padding && off + length != size)
            return {};
        RtcpPacket p;
        p.type = data[off + 1];
        p.count = data[off] & 0x1F;
        // A compound must begin with a sender or receiver report.
        if (out.empty() && p.type != RtcpSR && p.type != RtcpRR)
            return {};
        const std::uint8_t* q = data + off;
        if (length >= 8)
            p.ssrc = get32(q + 4);
        std::size_t pos = 8;
        if (p.type == RtcpSR) {
            // Header 8 bytes plus 20 of sender info.
            if (length < 28)
                return {};
            p.sender.ntpTimestamp = std::uint64_t(get32(q + 8)) << 32 | get32(q + 12);
            p.sender.rtpTimestamp = get32(q + 16);
            p.sender.packetCount = get32(q + 20);
            p.sender.octetCount = get32(q + 24);
            pos = 28;
        }
        if (p.type == RtcpSR || p.type == RtcpRR) {
            // Each report block is 24 bytes, and the header's count must fit within the packet's
            // length.
            if (pos + 24u * p.count > length)
                return {};
            for (int i = 0; i < p.count; ++i, pos += 24) {
                RtcpReportBlock r;
                r.ssrc = get32(q + pos);
                r.fractionLost = q[pos + 4];
                std::int32_t lost = std::int32_t(get32(q + pos + 4) & 0xFFFFFF);
                // Sign-extends the 24-bit count: 0xFFFFFF becomes -1.
                if (lost & 0x800000)
                    lost -= 0x1000000;
                r.cumulativeLost = lost;
                r.highestSequence = get32(q + pos + 8);
                r.jitter = get32(q + pos + 12);
                r.lastSr = get32(q + pos + 16);
                r.delaySinceLastSr = get32(q + pos + 20);
                p.blocks.push_back(r);
            }
        } else if (p.type == RtcpSDES && p.count > 0 && length >= 8) {
            // The first chunk's items, up to its end of list.
            for (std::size_t i = 8; i + 2 <= length && q[i] != 0;) {
                const std::uint8_t item = q[i], len = q[i + 1];
                // An item running past the packet ends the scan; items read before it are kept.
                if (i + 2 + len > length)
                    break;
                if (item == 1)
                    p.cname = QByteArray(reinterpret_cast<const char*>(q + i + 2), len);
                i += 2u + len;
            }
        }
        out.push_back(std::move(p));
        off += length;
    }
    return out;
}

std::uint64_t ntpNow() {
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    const auto secs = duration_cast<seconds>(since);
    const auto frac = duration_cast<nanoseconds>(since - secs).count();
    // The whole seconds since the system clock's epoch plus a fixed offset form the upper 32 bits.
    const std::uint64_t ntpSeconds = std::uint64_t(secs.count()) + 2208988800ull;
    // The fraction of a second scaled to 2^32: half a second gives 0x80000000.
    return ntpSeconds << 32 | std::uint64_t((double(frac) / 1e9) * 4294967296.0);
}

}  // namespace vyx::net
