/*
 * Builds outgoing LAN frames and parses incoming bytes into whole frames. PutByte is a state
 * machine: states 0 to 3 find the sync bytes, the type and the marker, states 4 to 7 collect the
 * length, and state 8 copies the payload. Commit then publishes the slot to Pop. A slot is claimed
 * as soon as the sync pair arrives, but pending_ counts it only after Commit, so a broken frame
 * simply leaves the slot to be refilled.
 */
#include "netdriver/LanFrame.h"

#include <cstring>
#include <new>

namespace vyx::net {

void WriteFrameHeader(std::uint8_t* buffer, std::uint8_t type, std::uint32_t length) {
    buffer[0] = kLanSync1;
    buffer[1] = kLanSync2;
    buffer[2] = type;
    buffer[3] = kLanMarker;
    // The length is written little endian, low byte first.
    buffer[4] = std::uint8_t(length);
    buffer[5] = std::uint8_t(length >> 8);
    buffer[6] = std::uint8_t(length >> 16);
    buffer[7] = std::uint8_t(length >> 24);
}

QByteArray BuildFrame(std::uint8_t type, const void* payload, std::uint32_t length) {
    QByteArray frame(qsizetype(kLanHeaderSize + length), Qt::Uninitialized);
    auto* out = reinterpret_cast<std::uint8_t*>(frame.data());
    WriteFrameHeader(out, type, length);
    if (length != 0 && payload)
        std::memcpy(out + kLanHeaderSize, payload, length);
    return frame;
}

void LanFrameQueue::PutBytes(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        PutByte(bytes[i]);
}

void LanFrameQueue::PutByte(std::uint8_t b) {
    switch (state_) {
    case 0:
        if (b == kLanSync1)
            state_ = 1;
        break;
    case 1:
        if (b == kLanSync2) {
            // The rest of the dropped frame is then scanned for a new sync pair.
            if (pending_ >= kSlots) {  // ring full: this frame is lost
                state_ = 0;
                break;
            }
            current_ = &slots_[std::size_t(writeIndex_)];
            current_->header[0] = kLanSync1;
            current_->header[1] = kLanSync2;
            state_ = 2;
        } else if (b != kLanSync1) {
            state_ = 0;
        }
        break;
    case 2:
        current_->header[2] = b;
        state_ = 3;
        break;
    case 3:
        if (b == kLanMarker) {
            current_->header[3] = b;
            state_ = 4;
        } else {
            // A wrong marker restarts the hunt, and a sync byte here may begin the next frame.
            state_ = b == kLanSync1 ? 1 : 0;
        }
        break;
    case 4:
        remaining_ = b;
        state_ = 5;
        break;
    case 5:
        remaining_ |= std::uint32_t(b) << 8;
        state_ = 6;
        break;
    case 6:
        remaining_ |= std::uint32_t(b) << 16;
        state_ = 7;
        break;
    case 7: {
        remaining_ |= std::uint32_t(b) << 24;
        for (int i = 0; i < 4; ++i)
            current_->header[std::size_t(4 + i)] = std::uint8_t(remaining_ >> (8 * i));
        current_->payload.reset();
        if (remaining_ == 0) {
            // A zero-length frame is committed with no payload buffer.
            Commit();
        } else if (remaining_ < kLanMaxPayload) {
            // The extra byte holds the terminating zero. For example, 55 AA 05 33 03 00 00 00
            // followed by 3 bytes gives a 4-byte buffer.
            current_->payload.reset(new (std::nothrow) std::uint8_t[remaining_ + 1]);
            if (!current_->payload) {
                state_ = 0;
                break;
            }
            payloadPos_ = current_->payload.get();
            state_ = 8;
        } else {
            state_ = 0;
        }
        break;
    }
    case 8:
        *payloadPos_++ = b;
        if (--remaining_ == 0) {
            *payloadPos_ = 0;
            Commit();
        }
        break;
    default:
        state_ = 0;
        break;
    }
}

void LanFrameQueue::Commit() {
    // The slot becomes visible to Pop only here.
    writeIndex_ = (writeIndex_ + 1) % kSlots;
    ++pending_;
    state_ = 0;
    current_ = nullptr;
    payloadPos_ = nullptr;
}

LanFrameSlot* LanFrameQueue::Pop() {
    if (pending_ == 0)
        return nullptr;
    LanFrameSlot* slot = &slots_[std::size_t(readIndex_)];
    // The slot stays in place. Once the writer wraps round, later bytes can reuse it.
    readIndex_ = (readIndex_ + 1) % kSlots;
    --pending_;
    return slot;
}

void LanFrameQueue::Release(LanFrameSlot* slot) {
    if (slot)
        slot->payload.reset();
}

void LanFrameQueue::Clear() {
    for (auto& slot : slots_) {
        slot.payload.reset();
        slot.header.fill(0);
    }
    current_ = nullptr;
    payloadPos_ = nullptr;
    // Resetting state_ also drops any half-assembled frame.
    writeIndex_ = readIndex_ = pending_ = state_ = 0;
    remaining_ = 0;
}

}  // namespace vyx::net
