// The LAN frame codec: header layout and the byte-wise parser with its resynchronisation.
#include "netdriver/LanFrame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vyx::net;

namespace {

// One popped frame, copied out of its slot before the slot is released. hasBuffer records whether
// the slot held a payload buffer at all.
struct Parsed {
    int type;
    QByteArray payload;
    bool hasBuffer;
};

// Feeds all bytes at once, then drains every complete frame and releases each slot so its ring
// space is reused. The queue keeps its parser state between calls, so a frame can be cut across
// two calls to this helper.
std::vector<Parsed> parse(LanFrameQueue& q, const QByteArray& bytes) {
    q.PutBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    std::vector<Parsed> out;
    while (LanFrameSlot* s = q.Pop()) {
        out.push_back({s->type(), s->payloadBytes(), s->payload != nullptr});
        q.Release(s);
    }
    return out;
}

// Each call gets a fresh queue, so no parser state carries over from an earlier case.
std::vector<Parsed> parse(const QByteArray& bytes) {
    LanFrameQueue q;
    return parse(q, bytes);
}

}  // namespace

TEST(LanFrame, HeaderIsSyncTypeMarkerAndLittleEndianLength) {
    const QByteArray f = BuildFrame(LAN_CIV, QByteArray::fromHex("fefe70e003fd"));
    // Trace: 55 aa is the sync pair, 05 the type byte LAN_CIV gives, 33 the marker, and 06000000
    // is length 6, least significant byte first. The six payload bytes follow.
    EXPECT_EQ(f.toHex(), QByteArray("55aa053306000000fefe70e003fd"));
    EXPECT_EQ(BuildFrame(LAN_VERSION_REQUEST).toHex(), QByteArray("55aa103300000000"));
    std::uint8_t h[8];
    // Trace: 0x01020304 is written as 04 03 02 01, least significant byte first.
    WriteFrameHeader(h, 0x07, 0x01020304u);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(h), 8).toHex(), QByteArray("55aa073304030201"));
}

TEST(LanFrame, ParserCases) {
    struct Case {
        const char* name;
        const char* hex;
        std::vector<int> types;
    };
    // Traces: in "555555aa" the last 55 before aa still starts the frame. Marker 34 instead of 33
    // drops the header. A 55 in the marker place starts a new header at once. 00002000 is
    // 0x00200000, or 2^21, and 00000080 is 2^31; both are over the limit. The second of the two
    // frames has length 1 and payload byte 31.
    const Case cases[] = {
        {"empty CI-V frame", "55aa053300000000", {LAN_CIV}},
        {"repeated first sync byte", "555555aa1033" "00000000", {LAN_VERSION_REQUEST}},
        {"wrong marker abandons", "55aa053400000000", {}},
        {"marker byte 55 restarts the header", "55aa0555aa0d3300000000", {LAN_CONNECTED}},
        {"noise before a frame is skipped", "0012ff55aa0d3300000000", {LAN_CONNECTED}},
        {"length 2^21 dropped", "55aa0633" "00002000", {}},
        {"length 2^31 dropped", "55aa0633" "00000080", {}},
        {"two frames back to back", "55aa0d330000000055aa0c3301000000" "31", {LAN_CONNECTED, LAN_LOGIN}},
    };
    for (const Case& c : cases) {
        const auto got = parse(QByteArray::fromHex(c.hex));
        std::vector<int> types;
        for (const auto& p : got)
            types.push_back(p.type);
        // The case name goes into the failure message, so a failing case is identified.
        EXPECT_EQ(types, c.types) << c.name;
    }
}

TEST(LanFrame, EmptyPayloadHasNoBufferAndPayloadIsZeroTerminated) {
    LanFrameQueue q;
    // A zero length leaves the slot without a payload buffer.
    auto got = parse(q, QByteArray::fromHex("55aa053300000000"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].hasBuffer);

    // Type 0F with length 3 and payload "abc". The buffer has a zero after the three bytes, so it
    // can be read as a C string.
    q.PutBytes(reinterpret_cast<const std::uint8_t*>("\x55\xAA\x0F\x33\x03\x00\x00\x00" "abc"), 11);
    LanFrameSlot* s = q.Pop();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->length(), 3u);
    EXPECT_EQ(s->payload[3], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(s->payload.get()), "abc");
    q.Release(s);
    // Release gives up the payload buffer, so the slot holds no pointer afterwards.
    EXPECT_EQ(s->payload, nullptr);
}

TEST(LanFrame, LargestAcceptedLengthStartsAPayload) {
    LanFrameQueue q;
    // ffff1f00 is 0x1FFFFF, or 2^21 - 1 = 2,097,151, the largest length that is accepted.
    parse(q, QByteArray::fromHex("55aa0633ffff1f00"));
    EXPECT_EQ(q.parserState(), 8);  // collecting 2,097,151 payload bytes
    // A dropped length leaves the parser looking for the next frame, and its payload bytes are
    // scanned like noise: a frame inside them is found.
    LanFrameQueue r;
    // 00002000 is 2^21, which is dropped. The parser then skips 01 02 as noise and finds the frame
    // after them.
    const auto got = parse(r, QByteArray::fromHex("55aa063300002000" "0102" "55aa0d3300000000"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, LAN_CONNECTED);
}

TEST(LanFrame, FrameSplitOverChunksIsAssembledWhole) {
    LanFrameQueue q;
    const QByteArray frame = BuildFrame(LAN_CIV, QByteArray::fromHex("fefee07003000050140100fd"));
    // Cuts the 20-byte frame (8-byte header plus 12 payload bytes) at every point from 1 to 19.
    // The same queue is used in every round, so each round also shows that the parser is back at
    // the start after a complete frame.
    for (int split = 1; split < frame.size(); ++split) {
        EXPECT_TRUE(parse(q, frame.left(split)).empty()) << split;
        const auto got = parse(q, frame.mid(split));
        ASSERT_EQ(got.size(), 1u) << split;
        EXPECT_EQ(got[0].payload.toHex(), QByteArray("fefee07003000050140100fd"));
    }
}

TEST(LanFrame, FullRingDropsTheNextFrameAndKeepsOrder) {
    LanFrameQueue q;
    QByteArray bytes;
    for (int i = 0; i < LanFrameQueue::kSlots; ++i)
        bytes += BuildFrame(LAN_CIV, QByteArray(1, char(i)));
    bytes += BuildFrame(LAN_CIV, QByteArray(1, char(0x7F)));  // the 129th
    // Nothing is popped while the bytes go in. Once the ring holds kSlots frames, the next
    // complete frame has no slot and is dropped.
    q.PutBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    EXPECT_EQ(q.pendingCount(), LanFrameQueue::kSlots);
    for (int i = 0; i < LanFrameQueue::kSlots; ++i) {
        LanFrameSlot* s = q.Pop();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->payloadBytes(), QByteArray(1, char(i)));
        q.Release(s);
    }
    EXPECT_EQ(q.Pop(), nullptr);
    // The ring works on after the drop.
    EXPECT_EQ(parse(q, BuildFrame(LAN_CONNECTED)).size(), 1u);
}

TEST(LanFrame, ClearForgetsAHalfFrame) {
    LanFrameQueue q;
    // The frame is 18 bytes. Its first 12 are the header and 4 payload bytes, which leaves the
    // parser part way through the payload.
    parse(q, BuildFrame(LAN_CIV, QByteArray(10, 'x')).left(12));
    EXPECT_NE(q.parserState(), 0);
    q.Clear();
    EXPECT_EQ(q.parserState(), 0);
    // Bytes that would have completed the old frame now are noise; a new frame parses cleanly.
    const auto got = parse(q, QByteArray(6, 'x') + BuildFrame(LAN_VERSION, "2.0.1"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, QByteArray("2.0.1"));
}
