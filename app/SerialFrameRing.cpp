/*
 * Assembles CI-V frames byte by byte into a ring of slots and delivers each completed frame to the
 * global sink, or else to the port's owner. It also learns frame lengths so that the reader can
 * sleep while the rest of a frame arrives. wrote, learnFromFrame and bytesToFrameEnd share the
 * echo and answer state, and lengths are keyed either by a received frame's head or by the written
 * frame they answer.
 */
#include "app/SerialFrameRing.h"

#include <algorithm>
#include <atomic>

namespace vyx {

namespace {
std::atomic<CivFrameSink*> g_civFrameSink{nullptr};
}  // namespace

void SetCivFrameSink(CivFrameSink* sink, int) { g_civFrameSink = sink; }

CivFrameSink* GetCivFrameSink() { return g_civFrameSink; }

WindowSerialOwner::WindowSerialOwner(QObject* window, FrameHandler onFrame, MessageHandler onMessage,
                                     std::vector<unsigned> handled)
    : handover_(window), onFrame_(std::move(onFrame)), onMessage_(std::move(onMessage)), handled_(std::move(handled)) {}

WindowSerialOwner::~WindowSerialOwner() { handover_.stop(); }

void WindowSerialOwner::sendCivFrame(const std::uint8_t* bytes, int length) {
    if (!onFrame_) return;
    // The lambda keeps only the raw bytes pointer, which holds because send waits for the handler.
    handover_.send([this, bytes, length] { onFrame_(bytes, length); });
}

void WindowSerialOwner::postSerialMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!onMessage_) return;
    // A notice the window would ignore is not worth waking it for.
    if (!handled_.empty() && std::find(handled_.begin(), handled_.end(), message) == handled_.end()) return;
    // Captured by value so that the queued call does not need this object.
    MessageHandler handler = onMessage_;
    handover_.post([handler, message, wParam, lParam] { handler(message, wParam, lParam); });
}

void WindowSerialOwner::stop() { handover_.stop(); }

CivFrameRing::CivFrameRing() { clear(); }

void CivFrameRing::clear() {
    for (auto& s : slots_) s.fill(0);
    counts_.fill(0);
    slot_ = 0;
    lengths_.fill({});
    writtenLength_ = 0;
    awaited_ = Awaited::Nothing;
    echoes_ = true;
}

void CivFrameRing::nextSlot() {
    slot_ = (slot_ + 1) % kSlots;
    slots_[slot_].fill(0);
    counts_[slot_] = 0;
}

void CivFrameRing::discard(SerialOwner* owner) {
    slots_[slot_].fill(0);
    counts_[slot_] = 0;
    // Without a sink, the owner hears of the dropped frame as no bytes and length 0.
    if (!GetCivFrameSink() && owner) owner->sendCivFrame(nullptr, 0);
}

void CivFrameRing::deliver(SerialOwner* owner) {
    const std::uint8_t* bytes = slots_[slot_].data();
    const int count = counts_[slot_];
    if (CivFrameSink* sink = GetCivFrameSink()) {
        sink->PushReceived(bytes, count);
    } else if (owner) {
        owner->sendCivFrame(bytes, count);
    }
}

namespace {
// Tags above bit 48 keep head keys and answer keys apart in the one table.
constexpr std::uint64_t kHeadKey = 1ull << 48;
constexpr std::uint64_t kAnswerKey = 2ull << 48;
std::uint64_t frameHead(const std::uint8_t* frame) {
    return std::uint64_t(frame[2]) << 24 | std::uint64_t(frame[3]) << 16 | std::uint64_t(frame[4]) << 8 | frame[5];
}
}  // namespace

void CivFrameRing::learn(std::uint64_t key, int length) {
    if (length < kShortestFrame || length > kSlotSize) return;
    // The top byte of the product picks one of 256 entries, and another key landing there replaces
    // it. Lengths 11 then 11 for a key confirm 11, while 11 then 12 leave 12 unconfirmed.
    KnownLength& known = lengths_[(key * 0x9E3779B97F4A7C15ull >> 56) % lengths_.size()];
    known.confirmed = known.key == key && known.length == length;
    known.key = key;
    known.length = std::uint16_t(length);
}

int CivFrameRing::knownLength(std::uint64_t key) const {
    const KnownLength& known = lengths_[(key * 0x9E3779B97F4A7C15ull >> 56) % lengths_.size()];
    return known.confirmed && known.key == key ? known.length : 0;
}

std::uint64_t CivFrameRing::answerKey() const {
    // The written frame's head goes in bits 16 to 47 and its length in the low bits, so frames
    // with the same head but different lengths keep separate answers.
    return kAnswerKey | (writtenLength_ >= kShortestFrame ? frameHead(written_.data()) << 16 : 0) |
           std::uint64_t(writtenLength_);
}

void CivFrameRing::wrote(const std::uint8_t* frame, int length) {
    if (!frame || length <= 0) return;
    writtenLength_ = std::min(length, kSlotSize);
    std::copy(frame, frame + writtenLength_, written_.begin());
    awaited_ = Awaited::Echo;
}

int CivFrameRing::echoBytesDue() const { return awaited_ == Awaited::Echo && echoes_ ? writtenLength_ : 0; }

void CivFrameRing::learnFromFrame() {
    const std::uint8_t* frame = slots_[slot_].data();
    const int count = counts_[slot_];
    if (count >= kShortestFrame) learn(kHeadKey | frameHead(frame), count);
    // If the first frame after a write is not the echo, echoes_ turns false, and bytesToFrameEnd
    // then expects the answer straight after a write.
    if (awaited_ == Awaited::Echo) {
        const bool echo = count == writtenLength_ && std::equal(frame, frame + count, written_.begin());
        echoes_ = echo;
        awaited_ = Awaited::Answer;
        if (echo) return;
        // The line gives nothing back: this frame came in answer.
    }
    if (awaited_ == Awaited::Answer) {
        learn(answerKey(), count);
        awaited_ = Awaited::Nothing;
    }
}

int CivFrameRing::bytesToFrameEnd() const {
    const std::uint8_t* frame = slots_[slot_].data();
    const int count = counts_[slot_];
    // Between frames right after the echo: the whole answer, when its length is known.
    if (count <= 0 || frame[0] != 0xFE) return awaited_ == Awaited::Answer ? knownLength(answerKey()) : 0;
    if (awaited_ == Awaited::Echo && echoes_ && count <= writtenLength_ &&
        std::equal(frame, frame + count, written_.begin()))
        return writtenLength_ - count;
    if (count < kShortestFrame) {
        const bool answerNext = awaited_ == Awaited::Answer || (awaited_ == Awaited::Echo && !echoes_);
        const int answer = answerNext ? knownLength(answerKey()) : 0;
        // For example, FE FE A0 (count 3) with no known answer gives 6 - 3 = 3; with a known
        // answer of 11 it gives 8.
        return answer > count ? answer - count : kShortestFrame - count;
    }
    const int known = knownLength(kHeadKey | frameHead(frame));
    // Gives 0 when this head's length is unconfirmed or has already been reached.
    return known > count ? known - count : 0;
}

void CivFrameRing::assemble(std::uint8_t b, SerialOwner* owner) {
    auto& slot = slots_[slot_];
    int& count = counts_[slot_];
    const bool startsWithFe = count > 0 && slot[0] == 0xFE;
    // An FE outside a frame that began with FE opens a fresh slot.
    if (b == 0xFE && !startsWithFe) {
        nextSlot();
        slots_[slot_][0] = 0xFE;
        counts_[slot_] = 1;
        return;
    }
    // After a lone FE, a data byte is dropped here.
    if (b != 0xFE && b != 0xFD && !(count >= 2 && slot[0] == 0xFE && slot[1] == 0xFE)) {
        return;  // a byte between frames
    }
    // A frame that fills its slot without an FD is dropped whole, and bytes are then ignored until
    // the next FE.
    if (count >= kSlotSize) {
        discard(owner);
        return;
    }
    slot[count++] = b;
    if (b == 0xFD) {
        learnFromFrame();
        deliver(owner);
        nextSlot();
    }
}

}  // namespace vyx
