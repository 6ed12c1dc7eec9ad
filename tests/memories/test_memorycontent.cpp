// The 1A 00 memory block and the CI-V sequences of one memory, against the simulated transceiver.
#include "memories/MemoryContent.h"
#include "memories/MemoryTransfer.h"

#include "FakeHost.h"

#include <gtest/gtest.h>

using namespace vyx;

namespace {

// Bank A memory 05 "REPEATER": FM, filter 1, DUP-, Tone 88.5, selected, Rx 145.5 MHz, Tx 144.9 MHz.
MemoryFields repeater() {
    MemoryFields f;
    f.bank = 1;
    f.number = 5;
    f.description = "REPEATER";
    f.selected = true;
    f.duplex = Duplex::Minus;
    f.rx.frequencyHz = 145500000;
    f.rx.mode = "FM";
    f.rx.filter = 1;
    f.rx.toneFunction = ToneFunction::Tone;
    // The transmit side starts as a copy of the receive side, so only its frequency differs: 144.9
    // MHz, 0.6 MHz below the 145.5 MHz receive frequency, as DUP- pairs them.
    f.tx = f.rx;
    f.tx.frequencyHz = 144900000;
    return f;
}

// The whole frame expected on the line for repeater(); its 54 bytes are the 47-byte block plus
// seven bytes around it.
const QByteArray kRepeaterFrame = QByteArray::fromHex(
    "FEFE70E01A00010005010000504501050111000885000885000023000090440105011100088500088500002352455045415445520"
    "0FD");

// Copies the 47 bytes of a block into the form the simulated rig stores and reports for one
// memory.
QByteArray bytesOf(const MemoryContent7000& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), 47); }

}  // namespace

TEST(MemoryContent, StoringTheRepeaterSendsTheExactFrameTwice) {
    MemoryContent7000 block;
    // The two numbers are the lower and upper frequency limits in Hz; every build in this file
    // passes 30 kHz and 470 MHz.
    ASSERT_EQ(buildMemoryContent7000(repeater(), 30000, 470000000, block), BlockError::None);
    vyxsim::SimulatedRig rig;
    vyxtest::FakeHost host(&rig);
    sendMemoryBlock(host, block);
    // sendMemoryBlock sends the same frame twice, and the rig must see both within a second.
    ASSERT_TRUE(rig.waitForFrames(2, 1000));
    const QList<QByteArray> frames = rig.framesForRig();
    ASSERT_EQ(frames.size(), 2);
    // Comparing the spaced hex first gives a readable failure; the second frame is then compared
    // as raw bytes.
    EXPECT_EQ(frames[0].toHex(' '), kRepeaterFrame.toHex(' '));
    EXPECT_EQ(frames[1], kRepeaterFrame);
    EXPECT_EQ(frames[0].size(), 54);
    // The rig stored exactly the block's 47 bytes under bank 1, memory 5, and answered OK to both
    // frames.
    EXPECT_EQ(rig.memory(1, 5), bytesOf(block));
    EXPECT_EQ(rig.counters().okSent, 2);
}

TEST(MemoryContent, RoundTrip) {
    std::vector<MemoryFields> cases;
    cases.push_back(repeater());
    MemoryFields hf;  // simplex LSB, nothing set, short name
    hf.bank = 5;
    hf.number = 99;
    hf.description = "40M";
    hf.rx.frequencyHz = 7050000;
    hf.rx.mode = "LSB";
    hf.tx = hf.rx;
    cases.push_back(hf);
    // A copy of the HF case, made split with a receive mode and filter that differ from the
    // transmit ones.
    MemoryFields split = hf;  // split with another transmit mode and filter, selected
    split.bank = 3;
    split.number = 42;
    split.split = true;
    split.selected = true;
    split.description = "SPLIT OP";
    split.rx.mode = "CW-R";
    split.rx.filter = 3;
    split.tx.frequencyHz = 7150000;
    split.tx.mode = "RTTY-R";
    split.tx.filter = 2;
    cases.push_back(split);
    MemoryFields plus = repeater();  // DUP+ with tone squelch on one side and DTCS on the other
    plus.bank = 2;
    plus.number = 1;
    plus.duplex = Duplex::Plus;
    plus.description = "UHF RPT";
    plus.rx.frequencyHz = 430050000;
    plus.rx.toneFunction = ToneFunction::TSql;
    plus.rx.tsql = "254.1";
    plus.rx.dtcs = "754-RN";
    plus.tx.frequencyHz = 435050000;
    plus.tx.toneFunction = ToneFunction::Dtcs;
    plus.tx.dtcs = "023-NR";
    plus.tx.tone = "67.0";
    cases.push_back(plus);

    for (const MemoryFields& f : cases) {
        SCOPED_TRACE(f.description.toStdString());
        MemoryContent7000 block;
        ASSERT_EQ(buildMemoryContent7000(f, 30000, 470000000, block), BlockError::None);
        MemoryFields back;
        ASSERT_TRUE(parseMemoryContent7000(block, back));
        // Parsing the built block must give back every field, and building again from the parsed
        // fields must give the same bytes, so neither direction drops or alters data.
        EXPECT_EQ(back, f);
        MemoryContent7000 again;
        ASSERT_EQ(buildMemoryContent7000(back, 30000, 470000000, again), BlockError::None);
        EXPECT_EQ(again, block);
        // The grid texts carry the same memory.
        EXPECT_EQ(fieldsFromEntry(entryFromFields(f), f.bank), f);
    }
}

TEST(MemoryContent, FieldBytes) {
    MemoryContent7000 b;
    MemoryFields f = repeater();
    f.split = true;
    f.duplex = Duplex::None;
    f.description = "TENLETTERS";
    ASSERT_EQ(buildMemoryContent7000(f, 30000, 470000000, b), BlockError::None);
    // With split on and duplex none, byte 3 holds 0x11 for split plus selected.
    EXPECT_EQ(b[3], 0x11);  // split + selected
    EXPECT_EQ(b[11], 0x01);
    // The name field starts at byte 38 and is nine bytes long, so the ten-letter name is cut to
    // TENLETTER.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&b[38]), 9), "TENLETTER");
    f.number = 7;
    ASSERT_EQ(buildMemoryContent7000(f, 30000, 470000000, b), BlockError::None);
    // Memory 7 is written into bytes 1 and 2 as 00 07.
    EXPECT_EQ(b[1], 0x00);
    EXPECT_EQ(b[2], 0x07);
}

TEST(MemoryContent, NameBytesAreNeverControlBytes) {
    MemoryFields f = repeater();
    // 0xFD and 0xFE end and open a CI-V frame; the name also carries 0x01 and 0xE9.
    f.description = QString::fromLatin1("\xFD\xFE" "AB\x01\xE9Z");
    MemoryContent7000 b;
    ASSERT_EQ(buildMemoryContent7000(f, 30000, 470000000, b), BlockError::None);
    // Each of those four bytes becomes a blank, and the seven-character name is padded with zero
    // bytes to nine.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&b[38]), 9), QByteArray("  AB  Z\0\0", 9));
    for (std::uint8_t byte : b) {
        EXPECT_NE(byte, 0xFD);
        EXPECT_NE(byte, 0xFE);
    }
    // The grid keeps its text as typed.
    EXPECT_EQ(entryFromFields(f)[ColDescription], f.description.left(9));
}

TEST(MemoryContent, InvalidMemoriesAreNeverBuilt) {
    struct Case {
        const char* name;
        std::function<void(MemoryFields&)> change;
        BlockError error;
    };
    const Case cases[] = {
        {"bank 0", [](MemoryFields& f) { f.bank = 0; }, BlockError::Bank},
        {"bank 6", [](MemoryFields& f) { f.bank = 6; }, BlockError::Bank},
        {"number 0", [](MemoryFields& f) { f.number = 0; }, BlockError::Number},
        {"number 100", [](MemoryFields& f) { f.number = 100; }, BlockError::Number},
        {"mode DV", [](MemoryFields& f) { f.rx.mode = "DV"; }, BlockError::Mode},
        {"mode lower case", [](MemoryFields& f) { f.tx.mode = "fm"; }, BlockError::Mode},
        {"empty mode", [](MemoryFields& f) { f.tx.mode.clear(); }, BlockError::Mode},
        {"filter 0", [](MemoryFields& f) { f.rx.filter = 0; }, BlockError::Filter},
        {"filter 4", [](MemoryFields& f) { f.tx.filter = 4; }, BlockError::Filter},
        {"rx below the limit", [](MemoryFields& f) { f.rx.frequencyHz = 29999; }, BlockError::Frequency},
        {"tx 0", [](MemoryFields& f) { f.tx.frequencyHz = 0; }, BlockError::Frequency},
        {"tx above the limit", [](MemoryFields& f) { f.tx.frequencyHz = 470000001; }, BlockError::Frequency},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFields f = repeater();
        c.change(f);
        MemoryContent7000 b;
        // The block is filled with 0xAA first, so a build that fails must leave it as it was; the
        // test checks byte 0.
        b.fill(0xAA);
        // The frequency cases sit one hertz outside the limits: 29999 is one under 30000 and
        // 470000001 one over 470000000.
        EXPECT_EQ(buildMemoryContent7000(f, 30000, 470000000, b), c.error);
        EXPECT_EQ(b[0], 0xAA);  // untouched
    }
}

TEST(MemoryContent, EmptyMemoryAnswerIsNotAMemory) {
    // A block for bank 1, memory 5 with 0xFF in the byte that carries the flags in a stored
    // memory; parsing must refuse it.
    MemoryContent7000 b{};
    b[0] = 1;
    b[2] = 0x05;
    b[3] = 0xFF;
    MemoryFields f;
    EXPECT_FALSE(parseMemoryContent7000(b, f));
}

TEST(MemoryTransfer, DeleteSelectsWaitsAndClears) {
    vyxsim::SimulatedRig rig;
    vyxtest::FakeHost host(&rig);
    MemoryContent7000 block;
    ASSERT_EQ(buildMemoryContent7000(repeater(), 30000, 470000000, block), BlockError::None);
    rig.setMemory(1, 5, bytesOf(block));
    bool clearedLate = false;
    // The callback sets clearedLate when the memory is still stored at the moment it runs, which
    // shows the callback comes before the clear takes effect.
    ASSERT_EQ(clearMemoryOnRadio(host, 1, 5, [&] { clearedLate = !rig.memory(1, 5).isEmpty(); }), RadioStep::Done);
    EXPECT_TRUE(clearedLate);
    // Each frame is logged as hex, with (wait) when the host waits for its answer, and the 500 ms
    // pause comes before the last frame.
    EXPECT_EQ(host.events, (QStringList{"FE FE 70 E0 08 FD (wait)", "FE FE 70 E0 08 A0 01 FD (wait)",
                                        "FE FE 70 E0 08 00 05 FD (wait)", "wait 500", "FE FE 70 E0 0B FD (wait)"}));
    // Once the rig is quiet the memory is empty and no NG answer was sent.
    ASSERT_TRUE(rig.waitUntilQuiet(1000));
    EXPECT_TRUE(rig.memory(1, 5).isEmpty());
    EXPECT_EQ(rig.counters().ngSent, 0);

    host.events.clear();
    // Bank 0 and memory 100 are out of range: nothing is sent and the step reports NotTaken.
    EXPECT_EQ(clearMemoryOnRadio(host, 0, 5), RadioStep::NotTaken);
    EXPECT_EQ(clearMemoryOnRadio(host, 1, 100), RadioStep::NotTaken);
    EXPECT_TRUE(host.events.isEmpty());
}

TEST(MemoryTransfer, TransferToVfo) {
    vyxsim::SimulatedRig rig;
    vyxtest::FakeHost host(&rig);
    MemoryContent7000 block;
    ASSERT_EQ(buildMemoryContent7000(repeater(), 30000, 470000000, block), BlockError::None);
    rig.setMemory(1, 5, bytesOf(block));
    ASSERT_TRUE(transferMemoryToVfo(host, 1, 5));
    // Unlike the clear, these frames are logged without (wait), and the list ends with a resync of
    // the host.
    EXPECT_EQ(host.events, (QStringList{"FE FE 70 E0 07 00 FD", "FE FE 70 E0 08 A0 01 FD", "FE FE 70 E0 08 00 05 FD",
                                        "FE FE 70 E0 0A FD", "resync"}));
    ASSERT_TRUE(rig.waitUntilQuiet(1000));
    // The rig's first VFO now holds the memory's receive frequency, 145.5 MHz.
    EXPECT_EQ(rig.state().vfoFrequency[0], 145500000);
    EXPECT_EQ(rig.state().vfoMode[0], 0x05);
}
