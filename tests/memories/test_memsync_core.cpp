// The synchronisation's decisions and its conversions between the radio's block and a bank
// file entry.
#include "memories/MemoryContent.h"
#include "memories/MemorySync.h"

#include <gtest/gtest.h>

using namespace vyx;

namespace {

// Frequency limits of 30 kHz and 470 MHz and four duplex offsets in Hz. The expected Tx values
// further down differ from Rx by 600 kHz (146.100.000) and by 5 MHz (433.000.000), two of these
// offsets.
SyncLimits limits() {
    SyncLimits l;
    l.lower = 30000;
    l.upper = 470000000;
    l.dupOffsetHz[0] = 100000;
    l.dupOffsetHz[1] = 100000;
    l.dupOffsetHz[2] = 600000;
    l.dupOffsetHz[3] = 5000000;
    return l;
}

// The hex must decode to at least 47 bytes, because the copy takes exactly 47 without checking.
// Any bytes after those are ignored.
MemoryContent7000 blockOf(const QByteArray& hex) {
    const QByteArray b = QByteArray::fromHex(hex);
    MemoryContent7000 out{};
    std::copy(b.begin(), b.begin() + 47, out.begin());
    return out;
}

// Bank A memory 05 "REPEATER": FM, DUP-, Tone 88.5, selected, Rx 145.5 MHz, Tx 144.9 MHz.
const QByteArray kRepeater =
    "010005010000504501050111000885000885000023000090440105011100088500088500002352455045415445520"
    "0";

}  // namespace

// Each row gives whether the radio memory and the database entry are blank, the choice, the two
// delete switches and the action that decideSync must return. The same pair of blank flags can
// lead to different actions. For example, a blank radio with a filled database and choice Nothing
// gives ClearDatabase when deleteInDb is set and WriteRadioTwice when it is not.
TEST(SyncDecision, Table) {
    using C = SyncChoice;
    using A = SyncAction;
    struct Case {
        bool radioBlank, dbBlank;
        C choice;
        bool deleteOnRadio, deleteInDb;
        A action;
    };
    const Case cases[] = {
        {true, true, C::OverwriteRtx, true, false, A::None},
        {true, true, C::OverwriteDatabase, false, true, A::None},
        {true, false, C::Nothing, false, true, A::ClearDatabase},
        {true, false, C::Nothing, false, false, A::WriteRadioTwice},
        {true, false, C::OverwriteDatabase, true, false, A::WriteRadioTwice},
        {false, true, C::Nothing, true, false, A::DeleteOnRadio},
        {false, true, C::Nothing, false, false, A::CopyToDatabase},
        {false, true, C::OverwriteRtx, false, true, A::CopyToDatabase},
        {false, false, C::Nothing, true, true, A::None},
        {false, false, C::OverwriteDatabase, false, false, A::CopyToDatabase},
        {false, false, C::OverwriteRtx, false, false, A::WriteRadioOnce},
    };
    for (const Case& c : cases) {
        const SyncOptions o{c.choice, c.deleteOnRadio, c.deleteInDb, {}};
        // The row's inputs are streamed so that a failure names the row, since the loop has no
        // index.
        EXPECT_EQ(decideSync(c.radioBlank, c.dbBlank, o), c.action)
            << c.radioBlank << c.dbBlank << int(c.choice) << c.deleteOnRadio << c.deleteInDb;
    }
}

// Parsing the repeater block over an empty entry for memory 05 must fill every column exactly.
// Frequencies are grouped with dots every three digits and tones use a decimal comma. The Tx half
// repeats the Rx mode, filter and tones.
TEST(SyncConversion, RepeaterBlockToEntry) {
    const MemoryEntry e = ParseMemoryReply(blockOf(kRepeater), emptyMemory(5), limits());
    const QStringList expected = {"05", "REPEATER", "145.500.000", "FM", "1", "88,5", "88,5", "023-NN", "Tone",
                                  "DUP-", "144.900.000", "FM", "1", "88,5", "88,5", "023-NN", "Tone", "1"};
    // The column index is streamed so that a mismatch names the column.
    for (int c = 0; c < MemoryColumnCount; ++c) EXPECT_EQ(e[c], expected[c]) << c;
}

TEST(SyncConversion, RoundTripsKeepTheTxFrequency) {
    // Entry -> block -> entry, and again: the Tx frequency of a duplex memory stays where it is.
    const MemoryEntry start = ParseMemoryReply(blockOf(kRepeater), emptyMemory(5), limits());
    MemoryEntry e = start;
    // Three rounds catch drift that only appears after repeated conversion. Every round must
    // rebuild the same 47 bytes and parse back to the first entry.
    for (int round = 0; round < 3; ++round) {
        MemoryContent7000 block{};
        // The bank 1 and memory 5 passed here end up in block bytes 0 and 2, as the long-name case
        // below shows.
        ASSERT_TRUE(WriteMemoryToRadio(e, 1, 5, limits(), block));
        EXPECT_EQ(block, blockOf(kRepeater)) << round;
        e = ParseMemoryReply(block, e, limits());
        EXPECT_EQ(e, start) << round;
    }
}

// A block is built from the case's Rx and Tx frequencies, and then bytes 3 and 11 are overwritten
// with the flags the case names. The offset text and the Tx frequency that the parser derives are
// then checked.
TEST(SyncConversion, TxFrequencyFromTheRadio) {
    struct Case {
        const char* name;
        long long rx, tx;
        std::uint8_t byte3, byte11;
        QString offset, txText;
    };
    const Case cases[] = {
        {"DUP+ with Tx equal to Rx: offset added", 145500000, 145500000, 0x00, 0x20, "DUP+", "146.100.000"},
        {"DUP- with no Tx: offset subtracted", 438000000, 0, 0x00, 0x10, "DUP-", "433.000.000"},
        {"DUP- with its own Tx: kept", 145500000, 144900000, 0x00, 0x10, "DUP-", "144.900.000"},
        {"split, direction DUP+, Tone, selected", 145500000, 145500000, 0x11, 0x21, "SPLIT", "146.100.000"},
        {"simplex", 7050000, 7050000, 0x00, 0x00, "", "7.050.000"},
    };
    for (const Case& c : cases) {
        MemoryFields f;
        f.rx.frequencyHz = c.rx;
        f.rx.mode = "FM";
        f.tx = f.rx;
        f.tx.frequencyHz = c.tx ? c.tx : c.rx;
        MemoryContent7000 block{};
        ASSERT_EQ(buildMemoryContent7000(f, 30000, 470000000, block), BlockError::None);
        // A zero tx means the block carries no Tx frequency, so bytes 21 to 25 are cleared after
        // building. The parser must then derive Tx from Rx and the offset: 438.000.000 with DUP-
        // gives 433.000.000.
        if (!c.tx) std::fill(block.begin() + 21, block.begin() + 26, 0);
        block[3] = c.byte3;
        block[11] = c.byte11;
        const MemoryEntry e = ParseMemoryReply(block, emptyMemory(1), limits());
        EXPECT_EQ(e[ColOffset], c.offset) << c.name;
        EXPECT_EQ(e[ColTxFreq], c.txText) << c.name;
        // Only the split case sets byte 3. With it the memory also reads back Tone as the Rx tone
        // function and 1 as selected.
        if (c.byte3 == 0x11) {
            EXPECT_EQ(e[ColRxToneFunction], "Tone");
            EXPECT_EQ(e[ColSelected], "1");
        }
    }
}

// With bytes 11 and 28 at 0x10, the Tx tone function is copied from the previous entry (TSql).
// With both bytes at zero, the column comes out empty even though the previous entry still holds
// TSql.
TEST(SyncConversion, TxToneFunctionOfADuplexMemoryWithoutToneTypesKeepsItsText) {
    MemoryContent7000 block = blockOf(kRepeater);
    block[11] = 0x10;  // DUP-, no tone type
    block[28] = 0x10;
    MemoryEntry previous = emptyMemory(5);
    previous[ColTxToneFunction] = "TSql";
    EXPECT_EQ(ParseMemoryReply(block, previous, limits())[ColTxToneFunction], "TSql");
    block[11] = 0x00;
    block[28] = 0x00;
    EXPECT_EQ(ParseMemoryReply(block, previous, limits())[ColTxToneFunction], "");
}

// Each case spoils one column of an entry known to be good. Modes and duplex text are accepted in
// any letter case. Unknown names, filter 4 and frequencies above 470 MHz are refused. An empty Tx
// frequency or Tx mode falls back to the Rx values.
TEST(SyncConversion, EntriesTheRadioCannotHoldAreNotWritten) {
    const MemoryEntry good = ParseMemoryReply(blockOf(kRepeater), emptyMemory(5), limits());
    struct Case {
        const char* name;
        int column;
        QString text;
        bool writable;
    };
    const Case cases[] = {
        {"mode any case", ColRxMode, "fm", true},
        {"unknown mode", ColRxMode, "DV", false},
        {"filter 4", ColRxFilter, "4", false},
        {"unknown tone function", ColRxToneFunction, "Tone2", false},
        {"unknown ^Tx", ColOffset, "DUP", false},
        {"^Tx in another case", ColOffset, "dup-", true},
        {"Rx above the limit", ColRxFreq, "470.000.001", false},
        {"Tx above the limit", ColTxFreq, "999.000.000", false},
        {"empty Tx takes the Rx", ColTxFreq, "", true},
        {"empty Tx mode takes the Rx", ColTxMode, "", true},
    };
    for (const Case& c : cases) {
        MemoryEntry e = good;
        e[c.column] = c.text;
        MemoryContent7000 block{};
        EXPECT_EQ(WriteMemoryToRadio(e, 1, 5, limits(), block), c.writable) << c.name;
    }
    // A 12-character description is still written, cut to the nine bytes starting at block byte
    // 38.
    MemoryEntry longName = good;
    longName[ColDescription] = "ABCDEFGHIJKL";
    MemoryContent7000 block{};
    ASSERT_TRUE(WriteMemoryToRadio(longName, 2, 7, limits(), block));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&block[38]), 9), "ABCDEFGHI");
    EXPECT_EQ(block[0], 2);
    EXPECT_EQ(block[2], 0x07);
}
