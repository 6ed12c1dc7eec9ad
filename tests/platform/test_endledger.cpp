#include "platform/EndLedger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace vyx;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> names(const std::vector<endledger::TakenRadio>& taken) {
    std::vector<std::string> out;
    for (const auto& t : taken) out.push_back(t.what);
    return out;
}

struct Clean {
    Clean() { reset(); }
    ~Clean() { reset(); }
    static void reset() {
        endledger::dropRadio();
        endledger::finishFiles();
    }
};

}  // namespace

// The radio's changes are put back newest first; a change over by itself is not, unless the
// frames that put the radio back by themselves had not gone out when the end came; each is taken
// by one end only.
TEST(EndLedger, AnEndTakesWhatIsNotOverNewestFirstOnce) {
    Clean clean;
    const std::uint64_t visit = endledger::addRadio("visit", {{0x07, 0x00, {}}});
    const std::uint64_t tune = endledger::addRadio("tune", {{0x06, 0x03, {0xFD}}, {0x14, 0x0A, {0x00, 0x51}}});
    const std::uint64_t scan = endledger::addRadio("scan", {{0x0E, 0x00, {}}});
    const std::uint64_t over = endledger::addRadio("over", {{0x07, 0x01, {}}});
    endledger::remove(over);
    endledger::remove(tune, 40);  // its put-back went out as frame 40: over once that settled
    endledger::remove(scan, 50);  // frame 50 has not settled: the scan is put back all the same
    const auto taken = endledger::takeRadio([](std::uint64_t n) { return n <= 45; });
    EXPECT_EQ(names(taken), (std::vector<std::string>{"scan", "visit"}));
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].putBack.size(), 1u);
    EXPECT_EQ(taken[0].putBack[0].cmd, 0x0E);
    EXPECT_TRUE(endledger::takeRadio({}).empty()) << "taken once";
    endledger::remove(visit);  // its owner goes on afterwards: nothing happens
    // Tune with both of its commands, in order.
    endledger::addRadio("tune", {{0x06, 0x03, {0xFD}}, {0x14, 0x0A, {0x00, 0x51}}});
    const auto again = endledger::takeRadio({});
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(again[0].putBack.size(), 2u);
    EXPECT_EQ(again[0].putBack[0].cmd, 0x06);
    EXPECT_EQ(again[0].putBack[1].data, (std::vector<std::uint8_t>{0x00, 0x51}));
}

// A change over by itself whose put-back frames have settled is forgotten, one whose frames have
// not stays for the end, and one still under way stays whatever has settled: a long session of
// visits keeps the list as short as what is under way.
TEST(EndLedger, ChangesOverAndSettledAreForgotten) {
    Clean clean;
    for (int i = 1; i <= 1000; ++i) endledger::remove(endledger::addRadio("visit", {{0x07, 0x00, {}}}), std::uint64_t(i));
    const std::uint64_t late = endledger::addRadio("late visit", {{0x07, 0x00, {}}});
    endledger::remove(late, 2000);
    endledger::addRadio("scan", {{0x0E, 0x00, {}}});
    endledger::addFile("a recording", [] {});
    EXPECT_EQ(endledger::forgetSettled([](std::uint64_t n) { return n <= 1500; }), 1000);
    EXPECT_EQ(endledger::listed(), (std::vector<std::string>{"late visit", "scan", "a recording"}));
    EXPECT_EQ(endledger::forgetSettled({}), 0);
    const auto taken = endledger::takeRadio([](std::uint64_t n) { return n <= 1500; });
    EXPECT_EQ(names(taken), (std::vector<std::string>{"scan", "late visit"}));
}

// A file open at the end is finished once, whoever ends first, also from two threads at once; a
// file closed by its owner is not; the radio's entries are not files.
TEST(EndLedger, OpenFilesAreFinishedOnceAndClosedOnesNot) {
    Clean clean;
    std::atomic<int> finished{0}, closed{0};
    endledger::addFile("open", [&] { ++finished; });
    const std::uint64_t id = endledger::addFile("closed", [&] { ++closed; });
    endledger::addRadio("visit", {{0x07, 0x00, {}}});
    endledger::remove(id);
    std::thread other([] { endledger::finishFiles(); });
    endledger::finishFiles();
    other.join();
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(closed.load(), 0);
    EXPECT_EQ(endledger::listed(), std::vector<std::string>{"visit"});
}

// A file its owner is finishing (a recording being closed) is not finished beside it by an end
// that comes meanwhile: the end waits for the owner and returns only once the owner is done, so
// whatever ends the process after it cannot cut the owner short. An end on the owner's own thread
// (inside its finishing) finishes the file at once; an owner held past the end's bound has it
// finished by the end; an owner that comes after an end took the file leaves it to that end.
TEST(EndLedger, AFileItsOwnerFinishesIsWaitedForNotFinishedBesideIt) {
    Clean clean;
    using Clock = std::chrono::steady_clock;
    std::atomic<int> byTheEnd{0};
    {
        SCOPED_TRACE("the owner on its own thread, slow");
        const std::uint64_t id = endledger::addFile("a recording", [&] { ++byTheEnd; });
        std::atomic<bool> marked{false};
        Clock::time_point ownerDone;
        std::thread owner([&] {
            EXPECT_TRUE(endledger::ownerFinishes(id));
            marked = true;
            std::this_thread::sleep_for(300ms);
            ownerDone = Clock::now();
            endledger::remove(id);
        });
        while (!marked) std::this_thread::yield();
        const std::vector<std::string> done = endledger::finishFiles();
        const Clock::time_point endDone = Clock::now();
        owner.join();
        EXPECT_EQ(byTheEnd.exchange(0), 0) << "finished beside its owner";
        EXPECT_TRUE(done.empty());
        EXPECT_GE(endDone, ownerDone) << "the end went on before the owner was done";
    }
    {
        SCOPED_TRACE("an end inside the owner's finishing, on its thread");
        const std::uint64_t id = endledger::addFile("a recording", [&] { ++byTheEnd; });
        ASSERT_TRUE(endledger::ownerFinishes(id));
        const Clock::time_point began = Clock::now();
        EXPECT_EQ(endledger::finishFiles(), std::vector<std::string>{"a recording"});
        EXPECT_LT(Clock::now() - began, 1s) << "waited for itself";
        EXPECT_EQ(byTheEnd.exchange(0), 1);
        endledger::remove(id);
    }
    {
        SCOPED_TRACE("an owner held past the end's bound");
        const std::uint64_t id = endledger::addFile("a recording", [&] { ++byTheEnd; });
        std::atomic<bool> marked{false}, let{false};
        std::thread owner([&] {
            endledger::ownerFinishes(id);
            marked = true;
            while (!let) std::this_thread::sleep_for(1ms);
            endledger::remove(id);
        });
        while (!marked) std::this_thread::yield();
        const Clock::time_point began = Clock::now();
        EXPECT_EQ(endledger::finishFiles(200), std::vector<std::string>{"a recording"});
        EXPECT_GE(Clock::now() - began, 200ms);
        EXPECT_EQ(byTheEnd.exchange(0), 1);
        let = true;
        owner.join();
    }
    {
        SCOPED_TRACE("an end that took the file first");
        const std::uint64_t id = endledger::addFile("a recording", [&] { ++byTheEnd; });
        endledger::finishFiles();
        EXPECT_FALSE(endledger::ownerFinishes(id));
        EXPECT_EQ(byTheEnd.exchange(0), 1);
    }
}

TEST(EndLedger, ScopeTakesItsEntryOutWhenItGoes) {
    Clean clean;
    {
        endledger::Scope s(endledger::addRadio("tune", {{0x06, 0x03, {0xFD}}}));
        EXPECT_EQ(endledger::listed(), std::vector<std::string>{"tune"});
        endledger::Scope moved = std::move(s);
        EXPECT_EQ(s.id(), 0u);
        EXPECT_EQ(endledger::listed().size(), 1u);
    }
    EXPECT_TRUE(endledger::listed().empty());
}
