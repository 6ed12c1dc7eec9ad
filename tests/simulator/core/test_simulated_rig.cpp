/*
 * Drives the simulated radio through its byte interface. Frames go in through feed, and what the
 * radio puts on the line comes back through takeOutput, a frame sink or an output handler. The hex
 * and spaced helpers let each exchange be written and compared as spaced upper-case hex text.
 * Beyond the answers, the tests check the radio's state, its memories, the records and counters it
 * keeps, injected faults, transceive output, byte timing with turnaround, and feeding from several
 * threads at once.
 */
#include "simulator/SimulatedRig.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace vyxsim;
using Clock = std::chrono::steady_clock;

namespace {

// Spaces are removed before decoding, so "FE FE 70" and "FEFE70" give the same three bytes.
QByteArray hex(const char* spaced) { return QByteArray::fromHex(QByteArray(spaced).replace(' ', "")); }
// Upper case with blanks between bytes, the same form the expected literals below are written in.
QByteArray spaced(const QByteArray& b) { return b.toHex(' ').toUpper(); }

// Feeds one frame and returns what the radio put on the line (echo off, no timing).
QByteArray ask(SimulatedRig& rig, const char* frame) {
    // Output left from an earlier exchange is dropped first, so the result holds only what this
    // one frame caused; with echo on it would also hold the echoed frame.
    rig.takeOutput();
    rig.feed(hex(frame));
    return spaced(rig.takeOutput());
}

// Collects every whole frame the rig hands over; the mutex covers the list because the rig may
// call PushReceived from the threads that feed it while the test calls take.
class Sink : public vyx::CivFrameSink {
public:
    bool PushReceived(const std::uint8_t* frame, int length) override {
        std::lock_guard<std::mutex> g(m);
        frames.append(QByteArray(reinterpret_cast<const char*>(frame), length));
        return true;
    }
    // Swapping with an empty list returns each frame exactly once and leaves the sink empty for
    // the next check.
    QList<QByteArray> take() {
        std::lock_guard<std::mutex> g(m);
        QList<QByteArray> out;
        out.swap(frames);
        return out;
    }
    std::mutex m;
    QList<QByteArray> frames;
};

}  // namespace

// Each case is one request and the full answer expected; a set command is mostly answered FB and
// then read back by the next case, so the cases depend on their order and on the state the earlier
// ones left.
TEST(SimulatedRig, AnswersLikeTheRadio) {
    SimulatedRig rig(RigModel::IC7000);
    rig.setEcho(false);
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"FE FE 70 E0 03 FD", "FE FE E0 70 03 00 50 19 14 00 FD"},
        {"FE FE 70 E0 05 00 00 10 07 00 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 03 FD", "FE FE E0 70 03 00 00 10 07 00 FD"},
        {"FE FE 70 E0 05 00 00 00 00 05 FD", "FE FE E0 70 FA FD"},  // 500 MHz: outside the band edges
        {"FE FE 70 E0 04 FD", "FE FE E0 70 04 01 01 FD"},
        {"FE FE 70 E0 06 05 02 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 04 FD", "FE FE E0 70 04 05 02 FD"},
        {"FE FE 70 E0 06 17 FD", "FE FE E0 70 FA FD"},  // no DV on the IC-7000
        {"FE FE 70 E0 02 FD", "FE FE E0 70 02 00 00 03 00 00 2D 00 00 00 70 04 FD"},
        {"FE FE 70 E0 0D 00 60 00 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 0C FD", "FE FE E0 70 0C 00 60 00 FD"},
        {"FE FE 70 E0 0D 40 23 01 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 0C FD", "FE FE E0 70 0C 40 23 01 FD"},
        {"FE FE 70 E0 11 12 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 11 FD", "FE FE E0 70 11 12 FD"},
        {"FE FE 70 E0 14 01 01 28 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 14 01 FD", "FE FE E0 70 14 01 01 28 FD"},
        {"FE FE 70 E0 14 01 03 00 FD", "FE FE E0 70 FA FD"},  // above 255
        {"FE FE 70 E0 15 02 FD", "FE FE E0 70 15 02 01 20 FD"},
        {"FE FE 70 E0 15 01 FD", "FE FE E0 70 15 01 00 FD"},
        {"FE FE 70 E0 16 42 01 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 16 42 FD", "FE FE E0 70 16 42 01 FD"},
        {"FE FE 70 E0 19 00 FD", "FE FE E0 70 19 00 70 FD"},
        {"FE FE 70 E0 1B 00 00 10 00 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 1B 00 FD", "FE FE E0 70 1B 00 00 10 00 FD"},
        {"FE FE 70 E0 1C 00 01 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 1C 00 FD", "FE FE E0 70 1C 00 01 FD"},
        {"FE FE 70 E0 1C 00 00 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 1A 05 00 65 01 28 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 1A 05 00 65 FD", "FE FE E0 70 1A 05 00 65 01 28 FD"},
        // Items never set answer with the size of their kind.
        {"FE FE 70 E0 1A 05 01 14 FD", "FE FE E0 70 1A 05 01 14 00 FD"},
        {"FE FE 70 E0 1A 05 01 13 FD", "FE FE E0 70 1A 05 01 13 00 00 FD"},
        {"FE FE 70 E0 1A 05 00 57 FD", "FE FE E0 70 1A 05 00 57 00 60 00 FD"},
        {"FE FE 70 E0 1A 05 00 58 FD", "FE FE E0 70 1A 05 00 58 00 00 05 FD"},
        {"FE FE 70 E0 1A 05 00 43 FD", "FE FE E0 70 1A 05 00 43 00 00 00 FD"},
        {"FE FE 70 E0 1A 04 07 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 1A 04 FD", "FE FE E0 70 1A 04 07 FD"},
        {"FE FE 70 E0 0E 01 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 0F 12 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 0F 01 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 0F FD", "FE FE E0 70 0F 01 FD"},
        {"FE FE 70 E0 07 01 FD", "FE FE E0 70 FB FD"},
        {"FE FE 70 E0 03 FD", "FE FE E0 70 03 00 00 05 07 00 FD"},  // VFO B
        {"FE FE 70 E0 7F FD", "FE FE E0 70 FA FD"},                   // unknown command
        {"FE FE 71 E0 03 FD", ""},                                    // another radio's address
        {"FE FE 70 E0 00 00 00 10 07 00 FD", ""},                    // transceive form: no answer
    };
    // The frame text is printed on failure so the case at fault can be found.
    for (const Case& c : cases)
        EXPECT_EQ(ask(rig, c.in), QByteArray(c.out)) << c.in;
    // The state left after all the cases above, which covers the sets that were answered FB; the
    // unanswered and refused frames did not change it.
    const RigState s = rig.state();
    EXPECT_EQ(s.activeVfo, 1);
    EXPECT_EQ(s.vfoFrequency[0], 7100000);
    EXPECT_EQ(s.vfoMode[0], 0x05);
    EXPECT_EQ(s.vfoFilter[0], 0x02);
    EXPECT_EQ(s.duplex, 0x12);
    EXPECT_TRUE(s.split);
    EXPECT_EQ(s.offsetHundredHz, 12340);
    EXPECT_EQ(s.attenuator, 0x12);
    EXPECT_FALSE(s.transmitting);
    EXPECT_EQ(s.scan, 1);
}

TEST(SimulatedRig, MemoryBanksAndTheIc7100) {
    SimulatedRig rig(RigModel::IC7100);
    // The IC-7100 uses its own address, 88, which every frame in this test carries.
    EXPECT_EQ(rig.address(), 0x88);
    rig.setEcho(false);
    // An empty memory answers FF after bank and number.
    EXPECT_EQ(ask(rig, "FE FE 88 E0 1A 00 02 00 07 FD"), QByteArray("FE FE E0 88 1A 00 02 00 07 FF FD"));
    // A memory block is 47 bytes; byte 0 holds the bank and bytes 1 and 2 the number, which is why
    // it is stored as memory(2, 7).
    QByteArray block(47, '\0');
    block[0] = 2;
    block[2] = 0x07;
    block[6] = 0x50;
    block[7] = 0x45;
    block[8] = 0x01;  // 145.500 MHz at bytes 4..8: 00 00 50 45 01
    block[9] = 0x05;
    block[10] = 0x01;
    // A name in the last part of the block, so the stored block is checked whole and not only its
    // first bytes.
    block.replace(38, 4, "RPT1");
    rig.takeOutput();
    rig.feed(hex("FE FE 88 E0 1A 00") + block + hex("FD"));
    EXPECT_EQ(spaced(rig.takeOutput()), QByteArray("FE FE E0 88 FB FD"));
    // The radio keeps the block exactly as it was written, byte for byte.
    EXPECT_EQ(rig.memory(2, 7), block);
    EXPECT_TRUE(rig.memory(3, 7).isEmpty());  // banks are separate
    EXPECT_EQ(ask(rig, "FE FE 88 E0 1A 00 02 00 07 FD"), spaced(hex("FE FE E0 88 1A 00") + block + hex("FD")));
    EXPECT_EQ(rig.memoryCount(), 1);

    // Select bank B memory 7, copy it to the VFO, clear it.
    EXPECT_EQ(ask(rig, "FE FE 88 E0 08 A0 02 FD"), QByteArray("FE FE E0 88 FB FD"));
    EXPECT_EQ(ask(rig, "FE FE 88 E0 08 00 07 FD"), QByteArray("FE FE E0 88 FB FD"));
    EXPECT_EQ(ask(rig, "FE FE 88 E0 0A FD"), QByteArray("FE FE E0 88 FB FD"));
    EXPECT_EQ(rig.state().frequency(), 145500000);
    EXPECT_EQ(rig.state().mode(), 0x05);
    // Clearing empties the memory that 0A just copied from, which is why the next 0A is refused.
    EXPECT_EQ(ask(rig, "FE FE 88 E0 0B FD"), QByteArray("FE FE E0 88 FB FD"));
    EXPECT_TRUE(rig.memory(2, 7).isEmpty());
    EXPECT_EQ(ask(rig, "FE FE 88 E0 0A FD"), QByteArray("FE FE E0 88 FA FD"));  // empty: refused
    // 09 writes the VFO into the selected memory.
    EXPECT_EQ(ask(rig, "FE FE 88 E0 09 FD"), QByteArray("FE FE E0 88 FB FD"));
    // 09 builds the memory from the VFO, so only the first 11 bytes (bank, number, frequency,
    // mode, filter) are compared with the block written earlier.
    const QByteArray written = rig.memory(2, 7);
    ASSERT_EQ(written.size(), 47);
    EXPECT_EQ(spaced(written.mid(0, 11)), QByteArray("02 00 07 00 00 00 50 45 01 05 01"));
    // The IC-7100 knows DV; memory bank 6 does not exist.
    EXPECT_EQ(ask(rig, "FE FE 88 E0 06 17 FD"), QByteArray("FE FE E0 88 FB FD"));
    // Selecting a bank the model lacks is refused with FA.
    EXPECT_EQ(ask(rig, "FE FE 88 E0 08 A0 06 FD"), QByteArray("FE FE E0 88 FA FD"));
    // Band stacking and the IC-7100's date item.
    EXPECT_EQ(ask(rig, "FE FE 88 E0 1A 05 01 20 20 24 03 15 FD"), QByteArray("FE FE E0 88 FB FD"));
    EXPECT_EQ(ask(rig, "FE FE 88 E0 1A 05 01 20 FD"), QByteArray("FE FE E0 88 1A 05 01 20 20 24 03 15 FD"));
    // A band stacking entry of 17 data bytes is written and must read back unchanged.
    const QByteArray bs = hex("FE FE 88 E0 1A 01 05 01") + QByteArray(17, '\x11') + hex("FD");
    rig.takeOutput();
    rig.feed(bs);
    EXPECT_EQ(spaced(rig.takeOutput()), QByteArray("FE FE E0 88 FB FD"));
    EXPECT_EQ(ask(rig, "FE FE 88 E0 1A 01 05 01 FD"),
              spaced(hex("FE FE E0 88 1A 01 05 01") + QByteArray(17, '\x11') + hex("FD")));
}

// A default-built rig starts with echo on, so each frame it is fed comes back first, before the
// answer.
TEST(SimulatedRig, EchoAndRecords) {
    SimulatedRig rig;
    ASSERT_TRUE(rig.echo());
    rig.feed(hex("FE FE 70 E0 03 FD"));
    EXPECT_EQ(spaced(rig.takeOutput()), QByteArray("FE FE 70 E0 03 FD FE FE E0 70 03 00 50 19 14 00 FD"));
    // Split over calls, with noise before it and a frame for another radio.
    rig.feed(hex("00 11 FE FE 70"));
    // The frame started in the call before is finished here; the two leading bytes before the FE
    // FE are dropped, and a frame for address 72 follows.
    rig.feed(hex("E0 04 FD FE FE 72 E0 03 FD"));
    // Three frames are recorded, yet only two are for this radio; the one for 72 is counted as
    // ignored and gets no answer.
    EXPECT_EQ(rig.receivedFrames().size(), 3);
    EXPECT_EQ(rig.framesForRig().size(), 2);
    EXPECT_EQ(spaced(rig.framesForRig().at(1)), QByteArray("FE FE 70 E0 04 FD"));
    const Counters c = rig.counters();
    EXPECT_EQ(c.framesReceived, 3);
    EXPECT_EQ(c.framesForRig, 2);
    EXPECT_EQ(c.framesIgnored, 1);
    // Only the two frames for this radio were answered with data.
    EXPECT_EQ(c.dataAnswers, 2);
    // Clearing the records and resetting the counters brings bytesIn back to 0 as well.
    rig.clearReceived();
    rig.resetCounters();
    EXPECT_TRUE(rig.receivedFrames().isEmpty());
    EXPECT_EQ(rig.counters().bytesIn, 0);
}

// Each fault changes the answer to the next read frequency request, and the request after it must
// get the normal answer again.
TEST(SimulatedRig, Faults) {
    SimulatedRig rig;
    rig.setEcho(false);
    struct Case {
        Fault fault;
        const char* out;
    } cases[] = {
        {Fault::Silence, ""},
        {Fault::Refuse, "FE FE E0 70 FA FD"},
        {Fault::LoseFd, "FE FE E0 70 03 00 50 19 14 00"},
        {Fault::Noise, "00 12 A5 FF 33 FE FE E0 70 03 00 50 19 14 00 FD"},
        {Fault::JamFc, "FC FC FC FC"},
    };
    for (const Case& c : cases) {
        // A count of 1 applies the fault to the next frame only.
        rig.setFault(c.fault, 1);  // the next frame only
        EXPECT_EQ(ask(rig, "FE FE 70 E0 03 FD"), QByteArray(c.out)) << int(c.fault);
        EXPECT_EQ(ask(rig, "FE FE 70 E0 03 FD"), QByteArray("FE FE E0 70 03 00 50 19 14 00 FD")) << int(c.fault);
    }
    // With no count the fault lasts until clearFault.
    rig.setFault(Fault::Silence);  // until cleared
    EXPECT_EQ(ask(rig, "FE FE 70 E0 03 FD"), QByteArray());
    EXPECT_EQ(ask(rig, "FE FE 70 E0 03 FD"), QByteArray());
    rig.clearFault();
    EXPECT_EQ(ask(rig, "FE FE 70 E0 03 FD"), QByteArray("FE FE E0 70 03 00 50 19 14 00 FD"));
    // Five single-frame faults and the two frames under lasting Silence make 7.
    EXPECT_EQ(rig.counters().faultsApplied, 7);
}

// Changes made on the radio's front panel go out unasked only while transceive is on.
TEST(SimulatedRig, TransceiveBroadcastsPanelChanges) {
    SimulatedRig rig;
    rig.panelSetFrequency(7074000);
    // With transceive off the panel change is made but nothing is written.
    EXPECT_TRUE(rig.takeOutput().isEmpty());  // transceive off
    rig.setTransceive(true);
    rig.panelSetFrequency(14074000);
    rig.panelSetMode(0x01, 0x02);
    // Two frames, one for the frequency and one for mode and filter, sent from 70 to address 00
    // and not answered by anyone.
    EXPECT_EQ(spaced(rig.takeOutput()), QByteArray("FE FE 00 70 00 00 40 07 14 00 FD FE FE 00 70 01 01 02 FD"));
    EXPECT_EQ(rig.state().frequency(), 14074000);
    EXPECT_EQ(rig.counters().broadcasts, 2);
}

// The sink gets whole frames, built by the rig from everything it puts on the line, echo included.
TEST(SimulatedRig, FrameSinkAssemblesFrames) {
    SimulatedRig rig;
    Sink sink;
    rig.setFrameSink(&sink);
    // The noise bytes come before the answer on the line, but the sink sees only the frames.
    rig.setFault(Fault::Noise, 1);
    rig.feed(hex("FE FE 70 E0 03 FD"));
    const QList<QByteArray> frames = sink.take();
    ASSERT_EQ(frames.size(), 2);  // the echo and the answer; the noise is gone
    EXPECT_EQ(spaced(frames[0]), QByteArray("FE FE 70 E0 03 FD"));
    EXPECT_EQ(spaced(frames[1]), QByteArray("FE FE E0 70 03 00 50 19 14 00 FD"));
    // A lost FD: the cut frame is dropped when the next one begins.
    rig.setEcho(false);
    // The answer to this frame loses its closing FD; the sink must not join it to the answer that
    // follows.
    rig.setFault(Fault::LoseFd, 1);
    rig.feed(hex("FE FE 70 E0 03 FD"));
    rig.feed(hex("FE FE 70 E0 04 FD"));
    const QList<QByteArray> after = sink.take();
    // Only the answer to the 04 request survives; the cut answer to 03 is dropped once the next FE
    // FE begins.
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(spaced(after[0]), QByteArray("FE FE E0 70 04 01 01 FD"));
}

// Output is timed as on a real serial line, one byte at a time plus a turnaround before each
// answer.
TEST(SimulatedRig, ByteTimingAndTurnaround) {
    SimulatedRig rig;
    // Ten bits a byte at 19200 baud are 520.8 us, kept as 520.
    rig.setBaudRate(19200);  // 520 us a byte
    EXPECT_EQ(rig.byteTimeUs(), 520);
    rig.setTurnaroundMs(5);
    const Clock::time_point t0 = Clock::now();
    rig.feed(hex("FE FE 70 E0 03 FD"));
    // The echo (6 bytes) is there after about 3 ms, the answer only after turnaround + 11 bytes.
    ASSERT_TRUE(rig.waitForOutput(6, 1000));
    // 17 bytes are the 6 of the echo and the 11 of the answer.
    ASSERT_TRUE(rig.waitForOutput(17, 1000));
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
    // 17 bytes of 520 us plus the 5 ms turnaround give 13840 us, the least the whole exchange can
    // take.
    const int wire = 17 * 520 + 5000;
    EXPECT_GE(elapsed, wire);
    EXPECT_TRUE(rig.waitUntilQuiet(1000));
    EXPECT_EQ(spaced(rig.takeOutput()), QByteArray("FE FE 70 E0 03 FD FE FE E0 70 03 00 50 19 14 00 FD"));

    // Twenty reads, one after the other as the engine sends them: the time is the wire's and
    // the turnarounds', not much more (a few moments of a busy machine on top).
    const Clock::time_point t1 = Clock::now();
    // Each frame is fed only after the full output of the one before it has arrived, so the wait
    // adds up over the 20 reads.
    for (int i = 0; i < 20; ++i) {
        rig.feed(hex("FE FE 70 E0 03 FD"));
        ASSERT_TRUE(rig.waitForOutput(17 * (i + 1), 5000)) << i;
    }
    const auto twenty = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t1).count();
    std::printf("twenty reads: %lld us, %d us on the wire\n", static_cast<long long>(twenty), 20 * wire);
    // 20 exchanges of 13840 us give at least 276800 us; the upper bound of twice that allows for a
    // busy machine without letting a large extra delay each frame pass.
    EXPECT_GE(twenty, 20 * wire);
    EXPECT_LT(twenty, 2 * 20 * wire);
}

// The radio answers in the order it was asked: an answer still waiting out its turnaround goes
// before those to the frames that follow once the turnaround is turned off.
TEST(SimulatedRig, AnswersKeepTheirOrderWhenTheTurnaroundIsTurnedOff) {
    SimulatedRig rig;
    rig.setEcho(false);
    // The first answer waits 200 ms before it goes out.
    rig.setTurnaroundMs(200);
    rig.feed(hex("FE FE 70 E0 03 FD"));
    // Turning the turnaround off must not let the next answers overtake the one still waiting.
    rig.setTurnaroundMs(0);
    rig.feed(hex("FE FE 70 E0 04 FD"));
    rig.feed(hex("FE FE 70 E0 0F FD"));
    // 26 bytes are the three answers, of 11, 8 and 7 bytes.
    ASSERT_TRUE(rig.waitForOutput(26, 2000));
    EXPECT_TRUE(rig.waitUntilQuiet(1000));
    EXPECT_EQ(spaced(rig.takeOutput()),
              QByteArray("FE FE E0 70 03 00 50 19 14 00 FD FE FE E0 70 04 01 01 FD FE FE E0 70 0F 00 FD"));
    // With nothing waiting, an answer goes at once again.
    EXPECT_EQ(ask(rig, "FE FE 70 E0 04 FD"), QByteArray("FE FE E0 70 04 01 01 FD"));
}

// Four threads feed 200 frames each, 800 in all, into the same rig at the same time.
TEST(SimulatedRig, ThreadSafeUnderConcurrentFeeders) {
    SimulatedRig rig;
    rig.setEcho(false);
    Sink sink;
    rig.setFrameSink(&sink);
    // The output handler takes the written bytes and drops them.
    rig.setOutputHandler([](const std::uint8_t*, int) {});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                rig.feed(hex("FE FE 70 E0 03 FD"));  // whole frames, so they cannot interleave
        });
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(rig.waitUntilQuiet(2000));
    // Every frame counted and every answer passed to the sink shows that no frame was lost or torn
    // apart by another thread's bytes.
    EXPECT_EQ(rig.counters().framesForRig, 800);
    EXPECT_EQ(sink.take().size(), 800);
}
