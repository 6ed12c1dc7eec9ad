#pragma once
// CFrameFifo: a fixed ring of CI-V frames with a tag byte each. Every operation (push, pop,
// clear, count) is one step under the queue's own lock, held only while one frame is copied.
// No allocation after construction; the object is large (about 262 KB) and lives inside its
// owner.
//
// Each frame also carries the owner that queued it, and the queue counts its frames by owner in
// the same step as it takes them in or out.
#include <cstdint>
#include <functional>
#include <mutex>

namespace vyx {

struct FifoSlot {
    std::uint8_t tag = 0;
    std::uint8_t owner = 0;  // who queued the frame (0: anybody; see RemoveOwned)
    std::uint64_t stamp = 0;  // the owner's number for the frame (the engine's sequence numbers)
    std::uint64_t mark = 0;   // a second number of the owner's (the engine's first-frame tickets)
    std::uint64_t extra = 0;  // a third (the engine's answers: the last frame sent ahead of reads)
    bool aheadOfReads = false;  // may go before the reads queued ahead of it (PopAheadOfReads)
    std::int32_t length = 0;
    std::uint8_t data[256] = {};
};

class CFrameFifo {
public:
    static constexpr int kCapacity = 1000;
    static constexpr int kMaxFrame = 256;

    CFrameFifo();
    CFrameFifo(const CFrameFifo&) = delete;
    CFrameFifo& operator=(const CFrameFifo&) = delete;

    void Clear();
    // False when the frame is longer than 256 bytes, negative, or the queue is full; a full
    // queue never overwrites a frame that is still queued.
    bool Push(const std::uint8_t* data, std::int32_t length, std::uint8_t tag, std::uint8_t owner = 0,
              std::uint64_t stamp = 0, std::uint64_t mark = 0, bool aheadOfReads = false, std::uint64_t extra = 0);
    // Takes out every queued frame of `owner` (not 0) whose stamp is `fromStamp` or later,
    // keeping the others in their order; returns how many went.
    std::int32_t RemoveOwned(std::uint8_t owner, std::uint64_t fromStamp = 0);
    // Takes out every queued frame that `drop` picks (it sees the frame's bytes), keeping the
    // others in their order; returns how many went. `drop` runs under the queue's lock.
    std::int32_t RemoveIf(const std::function<bool(const std::uint8_t* data, int length)>& drop);
    // `length` holds the buffer's size on entry. False (nothing changes) when the queue is empty
    // or the oldest frame does not fit.
    bool PopTagged(std::uint8_t* buffer, std::int32_t& length, std::uint8_t& tag, std::uint64_t* stamp = nullptr,
                   std::uint64_t* mark = nullptr, std::uint64_t* extra = nullptr);
    bool Pop(std::uint8_t* buffer, std::int32_t& length);
    // Takes out the oldest frame pushed `aheadOfReads` when only reads (tag 0) are queued before
    // it: it goes before them, never before a frame with another tag (a setting), which it keeps
    // behind. False (nothing changes) when there is none that may go, or it does not fit.
    bool PopAheadOfReads(std::uint8_t* buffer, std::int32_t& length, std::uint8_t& tag, std::uint64_t* stamp = nullptr);
    // Frames pushed `aheadOfReads` still queued.
    std::int32_t AheadOfReadsCount() const;
    // True when a frame with these bytes and this tag is queued (by `owner` alone when it is 0..255).
    bool Contains(const std::uint8_t* data, std::int32_t length, std::uint8_t tag, int owner = -1) const;
    std::int32_t GetCount() const;
    // The stamp of the oldest queued frame; false when the queue is empty.
    bool OldestStamp(std::uint64_t& stamp) const;
    // Frames of `owner` queued (0 counts the frames queued for nobody in particular).
    std::int32_t OwnedCount(std::uint8_t owner) const;

    // What became of a frame pushed `aheadOfReads`, by its stamp: still queued, taken out for
    // the line (a pop), or taken out without going (removed or cleared). The queue keeps the
    // fate of the last kCapacity such frames, so that of one still queued is never lost.
    enum class AheadFate : std::uint8_t { Unknown, Waiting, Popped, Removed };
    AheadFate FateOf(std::uint64_t stamp) const;
    // Takes out the queued frame with this stamp (not 0); true when it was queued.
    bool RemoveStamp(std::uint64_t stamp);

private:
    template <typename Pick>
    std::int32_t removeSlots(Pick drop);
    // Under the lock: copies the slot's frame out and no longer counts it; false (nothing
    // changes) when it does not fit.
    bool takeOut(const FifoSlot& slot, std::uint8_t* buffer, std::int32_t& length, std::uint8_t& tag,
                 std::uint64_t* stamp, std::uint64_t* mark, std::uint64_t* extra);
    static void moveSlot(FifoSlot& to, const FifoSlot& from);
    // Under the lock: the fate of the frame pushed aheadOfReads with this stamp.
    void noteFate(std::uint64_t stamp, AheadFate fate);

    mutable std::mutex lock_;
    std::int32_t readIndex_ = 0;
    std::int32_t writeIndex_ = 0;
    std::int32_t count_ = 0;
    std::int32_t owned_[256] = {};  // queued frames by owner
    std::int32_t ahead_ = 0;        // queued frames pushed aheadOfReads
    FifoSlot slots_[kCapacity];
    struct AheadEntry {
        std::uint64_t stamp = 0;
        AheadFate fate = AheadFate::Unknown;
    };
    AheadEntry aheadLedger_[kCapacity];  // a ring, in the order the frames were pushed
    std::int32_t ledgerNext_ = 0;
};

}  // namespace vyx
