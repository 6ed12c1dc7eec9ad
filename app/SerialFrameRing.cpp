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
    handover_.send([this, bytes, length] { onFrame_(bytes, length); });
}

void WindowSerialOwner::postSerialMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!onMessage_) return;
    // A notice the window would ignore is not worth waking it for.
    if (!handled_.empty() && std::find(handled_.begin(), handled_.end(), message) == handled_.end()) return;
    MessageHandler handler = onMessage_;
    handover_.post([handler, message, wParam, lParam] { handler(message, wParam, lParam); });
}

void WindowSerialOwner::stop() { handover_.stop(); }

CivFrameRing::CivFrameRing() { clear(); }

void CivFrameRing::clear() {
    for (auto& s : slots_) s.fill(0);
    counts_.fill(0);
    slot_ = 0;
}

void CivFrameRing::nextSlot() {
    slot_ = (slot_ + 1) % kSlots;
    slots_[slot_].fill(0);
    counts_[slot_] = 0;
}

void CivFrameRing::discard(SerialOwner* owner) {
    slots_[slot_].fill(0);
    counts_[slot_] = 0;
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

void CivFrameRing::assemble(std::uint8_t b, SerialOwner* owner) {
    auto& slot = slots_[slot_];
    int& count = counts_[slot_];
    const bool startsWithFe = count > 0 && slot[0] == 0xFE;
    if (b == 0xFE && !startsWithFe) {
        nextSlot();
        slots_[slot_][0] = 0xFE;
        counts_[slot_] = 1;
        return;
    }
    if (b != 0xFE && b != 0xFD && !(count >= 2 && slot[0] == 0xFE && slot[1] == 0xFE)) {
        return;  // a byte between frames
    }
    if (count >= kSlotSize) {
        discard(owner);
        return;
    }
    slot[count++] = b;
    if (b == 0xFD) {
        deliver(owner);
        nextSlot();
    }
}

}  // namespace vyx
