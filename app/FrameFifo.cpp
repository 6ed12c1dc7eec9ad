/*
 * A bounded ring of frames, guarded by one lock: the queued frames are the count_ slots that
 * follow readIndex_, and writeIndex_ is always the slot after the last of them. Push copies a
 * frame into the slot at writeIndex_. Every pop goes through takeOut, which copies the frame out
 * and updates the owner counts and the ahead count. The removals close the gaps so the remaining
 * frames keep their order. A second ring, aheadLedger_, records by stamp what became of each frame
 * pushed aheadOfReads; the private helpers expect lock_ to be held by their caller.
 */
#include "app/FrameFifo.h"

#include <cstring>

namespace vyx {

CFrameFifo::CFrameFifo() = default;

// Ledger entries still Waiting become Removed, so FateOf reports them as never sent; entries
// already Popped or Removed keep their fate.
void CFrameFifo::Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    readIndex_ = writeIndex_ = count_ = 0;
    for (std::int32_t& n : owned_)
        n = 0;
    ahead_ = 0;
    // Nothing queued goes out any more.
    for (AheadEntry& entry : aheadLedger_)
        if (entry.fate == AheadFate::Waiting)
            entry.fate = AheadFate::Removed;
    for (FifoSlot& slot : slots_) {
        slot.tag = 0;
        slot.owner = 0;
        slot.stamp = 0;
        slot.mark = 0;
        slot.extra = 0;
        slot.aheadOfReads = false;
        slot.length = 0;
        std::memset(slot.data, 0, sizeof slot.data);
    }
}

bool CFrameFifo::Push(const std::uint8_t* data, std::int32_t length, std::uint8_t tag, std::uint8_t owner,
                      std::uint64_t stamp, std::uint64_t mark, bool aheadOfReads, std::uint64_t extra) {
    // Checked before the lock is taken; a zero-length frame may come with a null data pointer.
    if (length < 0 || length > kMaxFrame || (length > 0 && !data))
        return false;
    std::lock_guard<std::mutex> guard(lock_);
    // A full queue refuses the frame rather than overwrite the oldest one.
    if (count_ >= kCapacity)
        return false;
    FifoSlot& slot = slots_[writeIndex_];
    if (length > 0)
        std::memcpy(slot.data, data, std::size_t(length));
    slot.length = length;
    slot.tag = tag;
    slot.owner = owner;
    slot.stamp = stamp;
    slot.mark = mark;
    slot.extra = extra;
    slot.aheadOfReads = aheadOfReads;
    writeIndex_ = (writeIndex_ + 1) % kCapacity;
    ++count_;
    // owner is a uint8_t, so it always indexes inside the 256 counters.
    ++owned_[owner];
    if (aheadOfReads) {
        ++ahead_;
        // The ledger overwrites its oldest entry, whatever that entry's fate.
        aheadLedger_[ledgerNext_] = {stamp, AheadFate::Waiting};
        ledgerNext_ = (ledgerNext_ + 1) % kCapacity;
    }
    return true;
}

// Only Waiting entries match, so a stamp reused by a later frame does not change a fate already
// settled; with no match nothing changes.
void CFrameFifo::noteFate(std::uint64_t stamp, AheadFate fate) {
    // The newest first: the frame leaving is as a rule one of the last pushed.
    for (std::int32_t i = 1; i <= kCapacity; ++i) {
        AheadEntry& entry = aheadLedger_[(ledgerNext_ - i + kCapacity) % kCapacity];
        if (entry.fate == AheadFate::Waiting && entry.stamp == stamp) {
            entry.fate = fate;
            return;
        }
    }
}

// Unknown entries are slots never written, so they are skipped; the newest entry with the stamp
// wins.
CFrameFifo::AheadFate CFrameFifo::FateOf(std::uint64_t stamp) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (std::int32_t i = 1; i <= kCapacity; ++i) {
        const AheadEntry& entry = aheadLedger_[(ledgerNext_ - i + kCapacity) % kCapacity];
        if (entry.fate != AheadFate::Unknown && entry.stamp == stamp)
            return entry.fate;
    }
    return AheadFate::Unknown;
}

bool CFrameFifo::RemoveStamp(std::uint64_t stamp) {
    // Frames pushed without a stamp all carry 0, so 0 would match every one of them.
    if (stamp == 0)
        return false;
    return removeSlots([stamp](const FifoSlot& slot) { return slot.stamp == stamp; }) > 0;
}

bool CFrameFifo::takeOut(const FifoSlot& slot, std::uint8_t* buffer, std::int32_t& length, std::uint8_t& tag,
                         std::uint64_t* stamp, std::uint64_t* mark, std::uint64_t* extra) {
    // length holds the buffer's size on entry. takeOut leaves readIndex_ and count_ alone, and the
    // callers move them only after it succeeds.
    if (slot.length > length || (slot.length > 0 && !buffer))
        return false;
    if (slot.length > 0)
        std::memcpy(buffer, slot.data, std::size_t(slot.length));
    length = slot.length;
    tag = slot.tag;
    if (stamp)
        *stamp = slot.stamp;
    if (mark)
        *mark = slot.mark;
    if (extra)
        *extra = slot.extra;
    --owned_[slot.owner];
    if (slot.aheadOfReads) {
        --ahead_;
        noteFate(slot.stamp, AheadFate::Popped);
    }
    return true;
}

void CFrameFifo::moveSlot(FifoSlot& to, const FifoSlot& from) {
    to.tag = from.tag;
    to.owner = from.owner;
    to.stamp = from.stamp;
    to.mark = from.mark;
    to.extra = from.extra;
    to.aheadOfReads = from.aheadOfReads;
    to.length = from.length;
    // The whole buffer is copied, not just length bytes.
    std::memcpy(to.data, from.data, sizeof to.data);
}

bool CFrameFifo::PopTagged(std::uint8_t* buffer, std::int32_t& length, std::uint8_t& tag, std::uint64_t* stamp,
                           std::uint64_t* mark, std::uint64_t* extra) {
    std::lock_guard<std::mutex> guard(lock_);
    if (count_ == 0 || !takeOut(slots_[readIndex_], buffer, length, tag, stamp, mark, extra))
        return false;
    readIndex_ = (readIndex_ + 1) % kCapacity;
    --count_;
    return true;
}

bool CFrameFifo::PopAheadOfReads(std::uint8_t* buffer, std::int32_t& length, std::uint8_t& tag, std::uint64_t* stamp) {
    std::lock_guard<std::mutex> guard(lock_);
    if (ahead_ == 0)
        return false;
    // at is the offset from the head of the first aheadOfReads frame, or -1 while none has been
    // found.
    std::int32_t at = -1;
    for (std::int32_t i = 0; i < count_ && at < 0; ++i) {
        const FifoSlot& slot = slots_[(readIndex_ + i) % kCapacity];
        if (slot.aheadOfReads)
            at = i;
        else if (slot.tag != 0)
            return false;  // a setting queued before it goes first
    }
    // Worked example: queue [read0, read1, ahead] gives at = 2. Once the ahead frame is copied
    // out, slot 2 takes read1 and slot 1 takes read0. Advancing readIndex_ then leaves [read0,
    // read1] in their old order.
    if (at < 0 || !takeOut(slots_[(readIndex_ + at) % kCapacity], buffer, length, tag, stamp, nullptr, nullptr))
        return false;
    // The reads it passed keep their order: each moves up by one behind the head.
    for (std::int32_t i = at; i > 0; --i)
        moveSlot(slots_[(readIndex_ + i) % kCapacity], slots_[(readIndex_ + i - 1) % kCapacity]);
    readIndex_ = (readIndex_ + 1) % kCapacity;
    --count_;
    return true;
}

bool CFrameFifo::Contains(const std::uint8_t* data, std::int32_t length, std::uint8_t tag, int owner) const {
    if (length < 0 || length > kMaxFrame || (length > 0 && !data))
        return false;
    std::lock_guard<std::mutex> guard(lock_);
    for (std::int32_t i = 0; i < count_; ++i) {
        const FifoSlot& slot = slots_[(readIndex_ + i) % kCapacity];
        // An owner of -1 (or any value outside 0..255) matches every owner.
        if (slot.length == length && slot.tag == tag && (owner < 0 || slot.owner == owner) &&
            (length == 0 || std::memcmp(slot.data, data, std::size_t(length)) == 0))
            return true;
    }
    return false;
}

std::int32_t CFrameFifo::AheadOfReadsCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return ahead_;
}

bool CFrameFifo::Pop(std::uint8_t* buffer, std::int32_t& length) {
    // The tag is read and thrown away.
    std::uint8_t tag = 0;
    return PopTagged(buffer, length, tag);
}

template <typename Pick>
std::int32_t CFrameFifo::removeSlots(Pick drop) {
    std::lock_guard<std::mutex> guard(lock_);
    // kept never passes i, so a frame only moves toward the head, onto a slot already read.
    // Example: [A, B, C] with B dropped leaves A in place and moves C into position 1. count_
    // becomes 2 and writeIndex_ becomes readIndex_ + 2.
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
        const FifoSlot& from = slots_[(readIndex_ + i) % kCapacity];
        if (drop(from)) {
            --owned_[from.owner];
            if (from.aheadOfReads) {
                --ahead_;
                noteFate(from.stamp, AheadFate::Removed);
            }
            continue;
        }
        FifoSlot& to = slots_[(readIndex_ + kept) % kCapacity];
        if (&to != &from)
            moveSlot(to, from);
        ++kept;
    }
    const std::int32_t removed = count_ - kept;
    count_ = kept;
    writeIndex_ = (readIndex_ + kept) % kCapacity;
    return removed;
}

std::int32_t CFrameFifo::RemoveOwned(std::uint8_t owner, std::uint64_t fromStamp) {
    // Owner 0 means anybody, so removing it would take frames that belong to nobody in particular.
    if (owner == 0)
        return 0;
    return removeSlots(
        [owner, fromStamp](const FifoSlot& slot) { return slot.owner == owner && slot.stamp >= fromStamp; });
}

std::int32_t CFrameFifo::RemoveIf(const std::function<bool(const std::uint8_t*, int)>& drop) {
    // drop runs with lock_ held; calling back into this queue from drop would lock the
    // non-recursive mutex a second time.
    if (!drop)
        return 0;
    return removeSlots([&drop](const FifoSlot& slot) { return drop(slot.data, slot.length); });
}

std::int32_t CFrameFifo::GetCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

bool CFrameFifo::OldestStamp(std::uint64_t& stamp) const {
    std::lock_guard<std::mutex> guard(lock_);
    // On an empty queue, stamp is left as it was.
    if (count_ == 0)
        return false;
    stamp = slots_[readIndex_].stamp;
    return true;
}

std::int32_t CFrameFifo::OwnedCount(std::uint8_t owner) const {
    std::lock_guard<std::mutex> guard(lock_);
    return owned_[owner];
}

}  // namespace vyx
