#include "app/FrameFifo.h"
#include "app/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>
#include <utility>

using namespace vyx;
using namespace std::chrono_literals;

TEST(FrameFifo, LengthLimits) {
    auto q = std::make_unique<CFrameFifo>();
    std::vector<std::uint8_t> big(257, 0xAB);
    EXPECT_FALSE(q->Push(big.data(), 257, 1));
    EXPECT_FALSE(q->Push(big.data(), -1, 1));
    EXPECT_EQ(q->GetCount(), 0);
    EXPECT_TRUE(q->Push(big.data(), 256, 7));
    EXPECT_EQ(q->GetCount(), 1);

    // A buffer too small for the oldest frame: refused, and the frame stays first.
    std::uint8_t buf[256];
    std::int32_t len = 255;
    std::uint8_t tag = 0;
    EXPECT_FALSE(q->PopTagged(buf, len, tag));
    EXPECT_EQ(q->GetCount(), 1);
    len = 256;
    ASSERT_TRUE(q->PopTagged(buf, len, tag));
    EXPECT_EQ(len, 256);
    EXPECT_EQ(tag, 7);
    EXPECT_EQ(buf[255], 0xAB);
    len = 256;
    EXPECT_FALSE(q->Pop(buf, len));  // empty
}

TEST(FrameFifo, WrapsInOrderAndRefusesWhenFull) {
    auto q = std::make_unique<CFrameFifo>();
    std::uint8_t buf[256];
    // Move the indexes so that the ring wraps while full.
    for (int i = 0; i < 700; ++i) {
        std::uint8_t b = 0;
        ASSERT_TRUE(q->Push(&b, 1, 0));
        std::int32_t len = 256;
        ASSERT_TRUE(q->Pop(buf, len));
    }
    for (int i = 0; i < CFrameFifo::kCapacity; ++i) {
        std::uint8_t frame[3] = {std::uint8_t(i & 0xFF), std::uint8_t(i >> 8), 0xFD};
        ASSERT_TRUE(q->Push(frame, 1 + i % 3, std::uint8_t(i % 2))) << i;
    }
    std::uint8_t extra = 0x55;
    EXPECT_FALSE(q->Push(&extra, 1, 0));  // full: nothing queued is overwritten
    EXPECT_EQ(q->GetCount(), CFrameFifo::kCapacity);
    for (int i = 0; i < CFrameFifo::kCapacity; ++i) {
        std::int32_t len = 256;
        std::uint8_t tag = 9;
        ASSERT_TRUE(q->PopTagged(buf, len, tag)) << i;
        EXPECT_EQ(len, 1 + i % 3);
        EXPECT_EQ(tag, i % 2);
        EXPECT_EQ(buf[0], std::uint8_t(i & 0xFF)) << i;
    }
    EXPECT_EQ(q->GetCount(), 0);
    q->Push(&extra, 1, 0);
    q->Clear();
    EXPECT_EQ(q->GetCount(), 0);
}

TEST(FrameFifo, RemoveOwnedTakesOnlyThatOwnersFramesAcrossTheWrap) {
    auto q = std::make_unique<CFrameFifo>();
    std::uint8_t frame[1] = {0};
    std::int32_t length = 1;
    // Move the read position close to the end of the ring so the kept frames wrap around.
    for (int i = 0; i < CFrameFifo::kCapacity - 3; ++i) {
        ASSERT_TRUE(q->Push(frame, 1, 0));
        length = 1;
        ASSERT_TRUE(q->Pop(frame, length));
    }
    const std::uint8_t owners[] = {7, 0, 7, 3, 0, 7, 3};
    for (int i = 0; i < 7; ++i) {
        const std::uint8_t b = std::uint8_t(i);
        ASSERT_TRUE(q->Push(&b, 1, std::uint8_t(10 + i), owners[i]));
    }
    EXPECT_EQ(q->RemoveOwned(0), 0);  // nobody's frames are never taken
    EXPECT_EQ(q->RemoveOwned(7), 3);
    EXPECT_EQ(q->GetCount(), 4);
    std::vector<int> left;
    std::uint8_t tag = 0;
    for (length = 1; q->PopTagged(frame, length, tag); length = 1) {
        left.push_back(frame[0]);
        EXPECT_EQ(tag, 10 + frame[0]);
    }
    EXPECT_EQ(left, (std::vector<int>{1, 3, 4, 6}));
    // The queue goes on normally afterwards.
    for (int i = 0; i < CFrameFifo::kCapacity; ++i)
        ASSERT_TRUE(q->Push(frame, 1, 0));
    EXPECT_FALSE(q->Push(frame, 1, 0));
}

// The queue counts its frames by owner through every way a frame comes in or leaves: a push, a
// pop, the owner's frames taken back (from a stamp on), frames picked by their bytes, a clear.
TEST(FrameFifo, FramesAreCountedByOwner) {
    auto q = std::make_unique<CFrameFifo>();
    constexpr std::uint8_t a = 0x80, b = 0xFF, scan = 0x5C;
    std::uint64_t stamp = 0;
    auto push = [&](std::uint8_t owner, std::uint8_t byte) {
        const std::uint8_t f[1] = {byte};
        return q->Push(f, 1, 0, owner, ++stamp);
    };
    auto counts = [&] { return std::vector<int>{q->OwnedCount(0), q->OwnedCount(a), q->OwnedCount(b), q->OwnedCount(scan)}; };
    // Stamps 1 to 7; the byte 0x1C marks the frames RemoveIf picks.
    const std::pair<std::uint8_t, std::uint8_t> frames[] = {{a, 0}, {0, 0}, {b, 0}, {scan, 0}, {a, 0x1C}, {b, 0}, {0, 0x1C}};
    for (auto [owner, byte] : frames) ASSERT_TRUE(push(owner, byte));
    EXPECT_EQ(counts(), (std::vector<int>{2, 2, 2, 1}));

    EXPECT_EQ(q->RemoveOwned(b, 4), 1);  // b's frame of stamp 3 stays
    EXPECT_EQ(counts(), (std::vector<int>{2, 2, 1, 1}));
    EXPECT_EQ(q->RemoveIf([](const std::uint8_t* d, int) { return d[0] == 0x1C; }), 2);
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1}));
    std::uint8_t buf[4];
    std::int32_t len = sizeof buf;
    ASSERT_TRUE(q->Pop(buf, len));  // a's first frame
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(q->RemoveOwned(scan), 1);
    EXPECT_EQ(counts(), (std::vector<int>{1, 0, 1, 0}));
    // Around the ring's end the counts stay right: the frames of 0 and b go first, then a's.
    while (q->GetCount() < CFrameFifo::kCapacity) ASSERT_TRUE(push(a, 0));
    EXPECT_FALSE(push(b, 0));  // full: not counted
    for (int i = 0; i < 10; ++i) {
        len = sizeof buf;
        ASSERT_TRUE(q->Pop(buf, len));
        ASSERT_TRUE(push(b, 0));
    }
    EXPECT_EQ(counts(), (std::vector<int>{0, CFrameFifo::kCapacity - 10, 10, 0}));
    q->Clear();
    EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0}));
}

// A frame pushed ahead of reads is taken before the reads queued ahead of it, never before a
// setting (a frame with another tag); the frames it passed keep their order, across the ring's
// end, and the counts stay right.
TEST(FrameFifo, AFrameAheadOfReadsPassesOnlyReads) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> tags;  // the frames queued before it, oldest first (0: a read)
        bool passes;                     // taken before all of them
    };
    const Case cases[] = {
        {"nothing before it", {}, true},
        {"reads only", {0, 0, 0}, true},
        {"a setting first", {1, 0, 0}, false},
        {"a setting among the reads", {0, 0, 1, 0}, false},
        {"a setting last", {0, 0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = std::make_unique<CFrameFifo>();
        std::uint8_t f[1] = {0};
        std::int32_t len = 1;
        // The frames wrap around the ring's end.
        for (int i = 0; i < CFrameFifo::kCapacity - 2; ++i) {
            ASSERT_TRUE(q->Push(f, 1, 0));
            len = 1;
            ASSERT_TRUE(q->Pop(f, len));
        }
        std::uint64_t stamp = 0;
        for (std::uint8_t tag : c.tags) {
            f[0] = std::uint8_t(stamp + 1);
            ASSERT_TRUE(q->Push(f, 1, tag, 0, ++stamp));
        }
        f[0] = 0xAA;
        ASSERT_TRUE(q->Push(f, 1, 1, 0x80, ++stamp, 0, true));
        const std::uint64_t aheadStamp = stamp;
        f[0] = 0xBB;  // a read after it
        ASSERT_TRUE(q->Push(f, 1, 0, 0, ++stamp));
        EXPECT_EQ(q->AheadOfReadsCount(), 1);
        std::uint8_t buf[4] = {};
        std::uint8_t tag = 0;
        std::uint64_t got = 0;
        len = sizeof buf;
        EXPECT_EQ(q->PopAheadOfReads(buf, len, tag, &got), c.passes);
        std::vector<int> rest;
        if (c.passes) {
            EXPECT_EQ(buf[0], 0xAA);
            EXPECT_EQ(got, aheadStamp);
            EXPECT_EQ(tag, 1);
            EXPECT_EQ(q->AheadOfReadsCount(), 0);
            EXPECT_EQ(q->OwnedCount(0x80), 0);
        }
        EXPECT_EQ(q->GetCount(), int(c.tags.size()) + (c.passes ? 1 : 2));
        for (len = sizeof buf; q->PopTagged(buf, len, tag, &got); len = sizeof buf) rest.push_back(int(got));
        std::vector<int> expected;
        for (std::size_t i = 1; i <= c.tags.size(); ++i) expected.push_back(int(i));
        if (!c.passes) expected.push_back(int(aheadStamp));
        expected.push_back(int(aheadStamp + 1));
        EXPECT_EQ(rest, expected);
        EXPECT_EQ(q->AheadOfReadsCount(), 0);
    }
    // Taken back with the frames picked by their bytes, or cleared, it is no longer counted.
    auto q = std::make_unique<CFrameFifo>();
    const std::uint8_t key[1] = {0x1C};
    ASSERT_TRUE(q->Push(key, 1, 1, 0, 1, 0, true));
    ASSERT_TRUE(q->Push(key, 1, 1, 0, 2, 0, true));
    EXPECT_EQ(q->RemoveIf([](const std::uint8_t* d, int) { return d[0] == 0x1C; }), 2);
    EXPECT_EQ(q->AheadOfReadsCount(), 0);
    ASSERT_TRUE(q->Push(key, 1, 1, 0, 3, 0, true));
    q->Clear();
    EXPECT_EQ(q->AheadOfReadsCount(), 0);
    std::uint8_t buf[4];
    std::int32_t len = sizeof buf;
    std::uint8_t tag = 0;
    EXPECT_FALSE(q->PopAheadOfReads(buf, len, tag));
}

// The queue tells what became of each frame pushed ahead of reads (a key), by its stamp: still
// waiting, taken for the line, or taken out without going, however it went; also a key taken
// out while a later one was taken for the line, and while others like it (the same bytes) wait.
TEST(FrameFifo, AFrameAheadOfReadsTellsWhatBecameOfIt) {
    using Fate = CFrameFifo::AheadFate;
    const std::uint8_t key[1] = {0x1C};
    const std::uint8_t read[1] = {0x03};
    struct Case {
        const char* name;
        std::function<void(CFrameFifo&)> act;  // on keys 2, 4 and 5 (reads 1 and 3 before them)
        Fate fates[3];                          // of keys 2, 4 and 5
    };
    auto popAhead = [](CFrameFifo& q) {
        std::uint8_t buf[4];
        std::int32_t len = sizeof buf;
        std::uint8_t tag = 0;
        ASSERT_TRUE(q.PopAheadOfReads(buf, len, tag));
    };
    auto popOldest = [](CFrameFifo& q) {
        std::uint8_t buf[4];
        std::int32_t len = sizeof buf;
        ASSERT_TRUE(q.Pop(buf, len));
    };
    const Case cases[] = {
        {"all waiting", [](CFrameFifo&) {}, {Fate::Waiting, Fate::Waiting, Fate::Waiting}},
        {"the first taken ahead of the reads", popAhead, {Fate::Popped, Fate::Waiting, Fate::Waiting}},
        {"taken in their turn", [&](CFrameFifo& q) { for (int i = 0; i < 4; ++i) popOldest(q); },
         {Fate::Popped, Fate::Popped, Fate::Waiting}},
        {"taken back by their bytes", [&](CFrameFifo& q) { EXPECT_EQ(q.RemoveIf([](const std::uint8_t* d, int) { return d[0] == 0x1C; }), 3); },
         {Fate::Removed, Fate::Removed, Fate::Removed}},
        {"the first went, the others taken back",
         [&](CFrameFifo& q) {
             popAhead(q);
             EXPECT_EQ(q.RemoveIf([](const std::uint8_t* d, int) { return d[0] == 0x1C; }), 2);
         },
         {Fate::Popped, Fate::Removed, Fate::Removed}},
        {"one taken back by its stamp, the next went",
         [&](CFrameFifo& q) {
             EXPECT_TRUE(q.RemoveStamp(2));
             EXPECT_FALSE(q.RemoveStamp(2));
             popAhead(q);
         },
         {Fate::Removed, Fate::Popped, Fate::Waiting}},
        {"its owner's taken back", [](CFrameFifo& q) { EXPECT_EQ(q.RemoveOwned(0x80, 4), 2); },
         {Fate::Waiting, Fate::Removed, Fate::Removed}},
        {"cleared after one went",
         [&](CFrameFifo& q) {
             popAhead(q);
             q.Clear();
         },
         {Fate::Popped, Fate::Removed, Fate::Removed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = std::make_unique<CFrameFifo>();
        ASSERT_TRUE(q->Push(read, 1, 0, 0, 1));
        ASSERT_TRUE(q->Push(key, 1, 1, 0x80, 2, 0, true));
        ASSERT_TRUE(q->Push(read, 1, 0, 0, 3));
        ASSERT_TRUE(q->Push(key, 1, 1, 0x80, 4, 0, true));
        ASSERT_TRUE(q->Push(key, 1, 1, 0x80, 5, 0, true));
        c.act(*q);
        EXPECT_EQ(q->FateOf(2), c.fates[0]);
        EXPECT_EQ(q->FateOf(4), c.fates[1]);
        EXPECT_EQ(q->FateOf(5), c.fates[2]);
        EXPECT_EQ(q->FateOf(3), Fate::Unknown) << "a read is not kept";
    }
    // A full queue's worth of keys after it, the oldest one's fate is no longer kept; the last
    // one pushed is.
    auto q = std::make_unique<CFrameFifo>();
    for (std::uint64_t stamp = 1; stamp <= CFrameFifo::kCapacity + 1; ++stamp) {
        ASSERT_TRUE(q->Push(key, 1, 1, 0, stamp, 0, true));
        std::uint8_t buf[4];
        std::int32_t len = sizeof buf;
        std::uint8_t tag = 0;
        ASSERT_TRUE(q->PopAheadOfReads(buf, len, tag));
    }
    EXPECT_EQ(q->FateOf(1), Fate::Unknown);
    EXPECT_EQ(q->FateOf(2), Fate::Popped);
    EXPECT_EQ(q->FateOf(CFrameFifo::kCapacity + 1), Fate::Popped);
}

TEST(FrameFifo, ConcurrentProducersLoseNothing) {
    auto q = std::make_unique<CFrameFifo>();
    constexpr int kPerThread = 3000;
    std::atomic<int> popped{0};
    std::vector<int> seen(3 * kPerThread, 0);
    std::atomic<bool> done{false};
    std::thread consumer([&] {
        std::uint8_t buf[256];
        while (!done || q->GetCount() > 0) {
            std::int32_t len = 256;
            if (q->Pop(buf, len)) {
                ++seen[buf[0] * kPerThread + (buf[1] << 8 | buf[2])];
                ++popped;
            }
        }
    });
    std::vector<std::thread> producers;
    for (int t = 0; t < 3; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                std::uint8_t frame[3] = {std::uint8_t(t), std::uint8_t(i >> 8), std::uint8_t(i & 0xFF)};
                while (!q->Push(frame, 3, 0))
                    std::this_thread::yield();  // full: retry
            }
        });
    }
    for (auto& p : producers)
        p.join();
    done = true;
    consumer.join();
    EXPECT_EQ(popped.load(), 3 * kPerThread);
    for (int i = 0; i < 3 * kPerThread; ++i)
        ASSERT_EQ(seen[i], 1) << i;
}

namespace {

class LoopThread : public CThread {
public:
    ~LoopThread() override { Stop(true); }
    std::atomic<int> bodies{0};
    std::atomic<int> concurrent{0};
    std::atomic<int> maxConcurrent{0};
    std::atomic<bool> throwNow{false};
    std::atomic<bool> ignoreStopBriefly{false};

protected:
    void Run(void*) override {
        ++bodies;
        const int c = ++concurrent;
        int m = maxConcurrent.load();
        while (c > m && !maxConcurrent.compare_exchange_weak(m, c)) {
        }
        while (IsRunning()) {
            if (throwNow) {
                --concurrent;
                throw std::runtime_error("boom");
            }
            std::this_thread::sleep_for(1ms);
        }
        if (ignoreStopBriefly)
            std::this_thread::sleep_for(50ms);
        --concurrent;
    }
};

}  // namespace

TEST(Thread, StopWithoutThreadDoesNothing) {
    LoopThread t;
    t.Stop(false);
    t.Stop(true);
    EXPECT_FALSE(t.HasThread());
    EXPECT_FALSE(t.IsRunning());
}

TEST(Thread, StartStopJoinsAndRestarts) {
    LoopThread t;
    ASSERT_TRUE(t.Start(nullptr));
    EXPECT_TRUE(t.IsRunning());  // running from Start on: a Stop right after is never lost
    EXPECT_FALSE(t.Start(nullptr));  // never a second body beside the first
    t.Stop(true);
    EXPECT_FALSE(t.HasThread());  // joined
    EXPECT_EQ(t.concurrent.load(), 0);
    ASSERT_TRUE(t.Start(nullptr));
    t.Stop(true);
    EXPECT_EQ(t.bodies.load(), 2);
    EXPECT_EQ(t.maxConcurrent.load(), 1);
}

TEST(Thread, StartAfterStopWithoutWaitJoinsTheOldBodyFirst) {
    LoopThread t;
    t.ignoreStopBriefly = true;  // the old body takes 50 ms to leave
    ASSERT_TRUE(t.Start(nullptr));
    t.Stop(false);
    ASSERT_TRUE(t.Start(nullptr));
    t.Stop(true);
    EXPECT_EQ(t.bodies.load(), 2);
    EXPECT_EQ(t.maxConcurrent.load(), 1);
}

TEST(Thread, ExceptionEndsTheThreadQuietly) {
    LoopThread t;
    ASSERT_TRUE(t.Start(nullptr));
    t.throwNow = true;
    for (int i = 0; i < 2000 && t.HasThread(); ++i)
        std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(t.HasThread());
    EXPECT_FALSE(t.IsRunning());
    t.throwNow = false;
    EXPECT_TRUE(t.Start(nullptr));  // usable again
    t.Stop(true);
}

TEST(Thread, StopRightAfterStartIsNotLost) {
    for (int i = 0; i < 50; ++i) {
        LoopThread t;
        ASSERT_TRUE(t.Start(nullptr));
        t.Stop(true);
        EXPECT_FALSE(t.HasThread());
    }
}

namespace {

// A body inside a call that does not return until the test lets it (a rig driver that hangs).
class StuckThread : public CThread {
public:
    ~StuckThread() override {
        release();
        Stop(true);
    }
    void release() {
        {
            std::lock_guard<std::mutex> l(m);
            released = true;
        }
        cv.notify_all();
    }
    std::atomic<bool> inCall{false};

protected:
    void Run(void*) override {
        std::unique_lock<std::mutex> l(m);
        inCall = true;
        cv.wait(l, [this] { return released; });
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
};

}  // namespace

TEST(Thread, StopWithWaitIsBoundedWhenTheBodyIsStuckInACall) {
    StuckThread t;
    ASSERT_TRUE(t.Start(nullptr));
    for (int i = 0; i < 2000 && !t.inCall; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(t.inCall.load());
    // Should the stop not be bounded, the call returns after 4 s and the stop with it.
    std::thread unblock([&t] {
        std::this_thread::sleep_for(4s);
        t.release();
    });
    const auto start = std::chrono::steady_clock::now();
    t.Stop(true);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(CThread::kStopWaitMs - 50));
    EXPECT_LT(took, std::chrono::milliseconds(CThread::kStopWaitMs + 1500));
    EXPECT_TRUE(t.HasThread()) << "the body still runs";
    EXPECT_TRUE(t.StopOverran());
    EXPECT_FALSE(t.Start(nullptr)) << "no second body beside a stuck one";
    unblock.join();
    for (int i = 0; i < 2000 && t.HasThread(); ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(t.HasThread()) << "it ends once its call returns";
    EXPECT_FALSE(t.StopOverran());
    EXPECT_TRUE(t.Start(nullptr)) << "usable again";
    t.release();
    t.Stop(true);
    EXPECT_FALSE(t.HasThread());
}
