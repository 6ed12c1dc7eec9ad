#pragma once
// The framing of the LAN link between the driver and its server: an 8-byte header
// 55 AA <type> 33 <length, 32-bit little endian> followed by the payload, in both directions.
// The receive side is a byte-wise parser that assembles complete frames into a ring of 128.
#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vyx::net {

enum LanFrameType : std::uint8_t {
    LAN_AUDIO_RX_START = 0,
    LAN_AUDIO_RX_STOP = 1,
    LAN_AUDIO_TX_START = 2,
    LAN_AUDIO_TX_STOP = 3,
    LAN_PTT = 4,
    LAN_CIV = 5,
    LAN_RECORDED_MESSAGE = 6,
    LAN_AUDIO_PARAMS = 7,
    LAN_OPEN_COM = 8,
    LAN_CLOSE_COM = 9,
    LAN_SET_DTR = 10,
    LAN_SET_RTS = 11,
    LAN_LOGIN = 12,
    LAN_CONNECTED = 13,
    LAN_VERSION = 15,
    LAN_VERSION_REQUEST = 16,
};

constexpr std::size_t kLanHeaderSize = 8;
constexpr std::uint8_t kLanSync1 = 0x55;
constexpr std::uint8_t kLanSync2 = 0xAA;
constexpr std::uint8_t kLanMarker = 0x33;
// Frames announcing this many payload bytes or more are dropped.
constexpr std::uint32_t kLanMaxPayload = 1u << 21;

// Writes the 8 header bytes into `buffer`.
void WriteFrameHeader(std::uint8_t* buffer, std::uint8_t type, std::uint32_t length);

// Header and payload in one buffer, ready for one write.
QByteArray BuildFrame(std::uint8_t type, const void* payload, std::uint32_t length);
inline QByteArray BuildFrame(std::uint8_t type, const QByteArray& payload = {}) {
    return BuildFrame(type, payload.constData(), static_cast<std::uint32_t>(payload.size()));
}

// One entry of the receive ring: the header as received and the payload, which is followed by
// one zero byte. A frame without payload has no buffer.
struct LanFrameSlot {
    std::array<std::uint8_t, kLanHeaderSize> header{};
    std::unique_ptr<std::uint8_t[]> payload;

    std::uint8_t type() const { return header[2]; }
    std::uint32_t length() const {
        return std::uint32_t(header[4]) | std::uint32_t(header[5]) << 8 | std::uint32_t(header[6]) << 16 |
               std::uint32_t(header[7]) << 24;
    }
    QByteArray payloadBytes() const {
        return payload ? QByteArray(reinterpret_cast<const char*>(payload.get()), qsizetype(length())) : QByteArray();
    }
};

// The receive parser and ring of complete frames. Used by one thread at a time.
class LanFrameQueue {
public:
    static constexpr int kSlots = 128;

    LanFrameQueue() { Clear(); }
    LanFrameQueue(const LanFrameQueue&) = delete;
    LanFrameQueue& operator=(const LanFrameQueue&) = delete;

    void PutBytes(const std::uint8_t* bytes, std::size_t count);
    void PutByte(std::uint8_t b);
    // The oldest complete frame, or nullptr. Valid until Release() and until more bytes are put.
    LanFrameSlot* Pop();
    void Release(LanFrameSlot* slot);
    // Forgets every frame and any half-assembled one.
    void Clear();

    int pendingCount() const { return pending_; }
    int parserState() const { return state_; }

private:
    void Commit();

    std::array<LanFrameSlot, kSlots> slots_;
    LanFrameSlot* current_ = nullptr;
    std::uint8_t* payloadPos_ = nullptr;
    int writeIndex_ = 0;
    int readIndex_ = 0;
    std::uint32_t remaining_ = 0;
    int state_ = 0;
    int pending_ = 0;
};

}  // namespace vyx::net
