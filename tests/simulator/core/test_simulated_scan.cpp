// The simulated transceiver scans: programmed scan between memories 100 and 101 of bank 1,
// memory scans of a bank, stops on open signals, the scan commands and the radio's own resume.
#include "simulator/SimulatedRig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace vyxsim;

namespace {

// Spaces are stripped before decoding, so frames can be written as spaced hex such as "FE FE 70 E0
// 03 FD".
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
// Uppercase, space-separated hex, the same form as the expected strings, so answers compare as
// plain text.
QByteArray spaced(const QByteArray& b) { return b.toHex(' ').toUpper(); }

// Pending output is drained first, so with echo off the result holds only the rig's answer to this
// frame.
QByteArray ask(SimulatedRig& rig, const char* frame) {
    rig.takeOutput();
    rig.feed(hex(frame));
    return spaced(rig.takeOutput());
}

// A memory block of bank `bank`, number `number`, receiving on `hz`; `selected` sets the select flag.
QByteArray block(int bank, int number, int hz, bool selected = false) {
    // The block is 47 bytes and zero-filled, so any byte not set below stays 00.
    QByteArray b(47, '\0');
    b[0] = char(bank);
    // The memory number is packed as four BCD digits over two bytes: 100 gives b[1]=01 and
    // b[2]=00.
    b[1] = char(((number / 1000) % 10) << 4 | ((number / 100) % 10));
    b[2] = char(((number / 10) % 10) << 4 | (number % 10));
    b[3] = char(selected ? 0x01 : 0x00);
    int v = hz;
    // The frequency is packed as five BCD bytes, lowest pair first: 145000000 gives 00 00 00 45
    // 01.
    for (int i = 0; i < 5; ++i) {
        b[4 + i] = char((v % 10) | ((v / 10) % 10) << 4);
        v /= 100;
    }
    b[9] = 0x05;
    b[10] = 0x01;
    return b;
}

int frequencyOf(SimulatedRig& rig) { return rig.state().frequency(); }

// Polls every 2 ms until the deadline, then checks once more, so a condition met right at the
// deadline still counts.
bool waitFor(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

}  // namespace

TEST(SimulatedScan, ProgrammedScanStopsOnAnOpenSignalAndResumesFromTheNextChannel) {
    SimulatedRig rig;
    rig.setEcho(false);
    rig.setScanTiming(5, 2, 300);
    rig.setMemory(1, 100, block(1, 100, 145000000));
    rig.setMemory(1, 101, block(1, 101, 145100000));
    rig.setScanSignals({{145050000, 0x78, 0, -1}});
    EXPECT_EQ(ask(rig, "FE FE 70 E0 10 06 FD"), "FE FE E0 70 FB FD");  // 12.5 kHz
    EXPECT_EQ(ask(rig, "FE FE 70 E0 0E D0 FD"), "FE FE E0 70 FB FD");
    EXPECT_EQ(ask(rig, "FE FE 70 E0 15 01 FD"), "FE FE E0 70 15 01 00 FD");
    EXPECT_EQ(ask(rig, "FE FE 70 E0 0E 02 FD"), "FE FE E0 70 FB FD");
    EXPECT_TRUE(rig.scanning());
    // 145.000, .0125, .025, .0375, .050: the fifth channel holds the signal.
    ASSERT_TRUE(waitFor([&] { ask(rig, "FE FE 70 E0 03 FD"); return rig.scanCounters().stops == 1; }, 2000));
    EXPECT_EQ(frequencyOf(rig), 145050000);
    EXPECT_EQ(ask(rig, "FE FE 70 E0 15 01 FD"), "FE FE E0 70 15 01 01 FD");
    EXPECT_EQ(ask(rig, "FE FE 70 E0 15 02 FD"), "FE FE E0 70 15 02 01 20 FD");
    // Resume off: it stays.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(frequencyOf(rig), 145050000);
    // Sending the start command again while stopped counts as a resume, not as a second start.
    EXPECT_EQ(ask(rig, "FE FE 70 E0 0E 02 FD"), "FE FE E0 70 FB FD");
    EXPECT_EQ(rig.scanCounters().resumes, 1);
    EXPECT_EQ(ask(rig, "FE FE 70 E0 15 01 FD"), "FE FE E0 70 15 01 00 FD");
    EXPECT_NE(frequencyOf(rig), 145050000);
    // Around the band again, and the stop command ends it.
    ASSERT_TRUE(waitFor([&] { return rig.scanCounters().stops == 2; }, 2000));
    EXPECT_EQ(ask(rig, "FE FE 70 E0 0E 00 FD"), "FE FE E0 70 FB FD");
    EXPECT_FALSE(rig.scanning());
    EXPECT_EQ(rig.scanCounters().stopCommands, 1);
}

TEST(SimulatedScan, TheRadiosOwnResumeMovesOnAfterItsTime) {
    SimulatedRig rig;
    rig.setEcho(false);
    rig.setScanTiming(5, 2, 100);
    rig.setMemory(1, 100, block(1, 100, 7000000));
    rig.setMemory(1, 101, block(1, 101, 7010000));
    rig.setScanSignals({{7005000, 0x30, 0, -1}});
    ask(rig, "FE FE 70 E0 10 03 FD");  // 5 kHz
    ask(rig, "FE FE 70 E0 0E D3 FD");
    ask(rig, "FE FE 70 E0 0E 02 FD");
    ASSERT_TRUE(waitFor([&] { return rig.scanCounters().stops >= 1; }, 2000));
    ASSERT_TRUE(waitFor([&] { return rig.scanCounters().selfResumes >= 1; }, 2000));
    EXPECT_GE(rig.scanCounters().resumes, 1);
}

TEST(SimulatedScan, MemoryScansWalkTheBankOrItsSelectedMemories) {
    struct Case {
        const char* command;
        int expectedStops;  // stops on the signal at 145.300 MHz in 400 ms
    } cases[] = {{"FE FE 70 E0 0E 22 FD", 1}, {"FE FE 70 E0 0E 23 FD", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SimulatedRig rig;
        rig.setEcho(false);
        rig.setScanTiming(5, 2, 300);
        rig.setMemory(2, 1, block(2, 1, 145200000, true));
        rig.setMemory(2, 2, block(2, 2, 145300000, false));
        rig.setMemory(2, 5, block(2, 5, 145400000, true));
        rig.setMemory(1, 3, block(1, 3, 145300000, true));  // another bank
        rig.setScanSignals({{145300000, 0x50, 0, -1}});
        // Bank 2 is chosen, so the scan ignores the bank 1 memory at the signal's frequency.
        ask(rig, "FE FE 70 E0 08 A0 02 FD");
        EXPECT_EQ(ask(rig, c.command), "FE FE E0 70 FB FD");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ask(rig, "FE FE 70 E0 03 FD");
        EXPECT_EQ(rig.scanCounters().stops, c.expectedStops);
        const int f = frequencyOf(rig);
        EXPECT_TRUE(f == 145200000 || f == 145300000 || f == 145400000) << f;
    }
}

TEST(SimulatedScan, RateFollowsTheSpeedItemAndNoEdgesMeansNoScan) {
    SimulatedRig rig;
    rig.setEcho(false);
    // With no edge memories 100 and 101 set, the start is refused (FA) and no scan begins.
    EXPECT_EQ(ask(rig, "FE FE 70 E0 0E 02 FD"), "FE FE E0 70 FA FD");  // no edge memories
    EXPECT_FALSE(rig.scanning());
    rig.setScanTiming(40, 4, 300);
    rig.setMemory(1, 100, block(1, 100, 144000000));
    rig.setMemory(1, 101, block(1, 101, 146000000));
    ask(rig, "FE FE 70 E0 10 05 FD");  // 10 kHz
    ask(rig, "FE FE 70 E0 1A 05 00 71 01 FD");  // fast
    ask(rig, "FE FE 70 E0 0E 02 FD");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ask(rig, "FE FE 70 E0 03 FD");
    // 144 to 146 MHz at 10 kHz is 200 channels. At about 4 ms a step, 200 ms gives about 50 steps,
    // well short of a wrap. The bound allows 40.
    const int fastSteps = (frequencyOf(rig) - 144000000) / 10000;
    EXPECT_GE(fastSteps, 200 / 4 - 10);
    // The scan is stopped before the speed changes. The slow count is also measured from 144 MHz,
    // expecting at most 200/40 + 2 = 7 steps.
    ask(rig, "FE FE 70 E0 0E 00 FD");
    ask(rig, "FE FE 70 E0 1A 05 00 71 00 FD");  // slow
    ask(rig, "FE FE 70 E0 0E 02 FD");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ask(rig, "FE FE 70 E0 03 FD");
    const int slowSteps = (frequencyOf(rig) - 144000000) / 10000;
    EXPECT_LE(slowSteps, 200 / 40 + 2);
}
