/*
 * Unit tests for the conversions between the program's numbers and texts and the packed decimal
 * bytes that CI-V frames carry. Each test runs a table of cases through one conversion and, where
 * a reverse exists, through it too. Bytes are compared as lowercase hex text. The out-of-range,
 * empty and unreadable cases show which fallback each conversion picks.
 */
#include "app/Conversions.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace vyx;

namespace {

// Wraps a raw output buffer so that toHex() can compare it with the expected text of a case.
QByteArray bytes(const std::uint8_t* b, int n) { return QByteArray(reinterpret_cast<const char*>(b), n); }

}  // namespace

// Frequencies are written as ten decimal digits, least significant pair first: 14195000 gives 00
// 50 19 14 00. Limits are inclusive, and a value outside them returns 0. The negative case returns
// 0 even inside its bounds.
TEST(Conversions, FrequencyToBcd) {
    struct Case {
        int hz, lower, upper;
        const char* hex;
        int result;
    } cases[] = {
        {14195000, 30000, 470000000, "0050191400", 14195000},
        {145500000, 30000, 470000000, "0000504501", 145500000},
        {30000, 30000, 470000000, "0000030000", 30000},        // lower limit converts
        {470000000, 30000, 470000000, "0000007004", 470000000},  // upper limit converts
        {29999, 30000, 470000000, "0000000000", 0},             // one below the limit
        {470000001, 30000, 470000000, "0000000000", 0},
        {-5, -10, 100, "0000000000", 0},
    };
    for (const Case& c : cases) {
        // Filled with 9s so that an all-zero result proves the function cleared the buffer on
        // refusal, rather than leaving it untouched.
        std::uint8_t out[5] = {9, 9, 9, 9, 9};
        EXPECT_EQ(FrequencyToBcd(c.hz, out, c.lower, c.upper), c.result) << c.hz;
        EXPECT_EQ(bytes(out, 5).toHex(), QByteArray(c.hex)) << c.hz;
    }
}

// A whole frame (11 or 9 bytes) has its header and FD skipped, while 5 bare bytes are read as they
// are.
TEST(Conversions, BcdToNumber) {
    const QByteArray freq = QByteArray::fromHex("fefee0700300501914" "00fd");
    EXPECT_EQ(BcdToNumber(reinterpret_cast<const std::uint8_t*>(freq.constData()), 11), 14195000);
    const QByteArray offset = QByteArray::fromHex("fefee0700c006000fd");  // 600.0 kHz in 100 Hz units
    EXPECT_EQ(BcdToNumber(reinterpret_cast<const std::uint8_t*>(offset.constData()), 9), 6000);
    const QByteArray bare = QByteArray::fromHex("0000504501");
    EXPECT_EQ(BcdToNumber(reinterpret_cast<const std::uint8_t*>(bare.constData()), 5), 145500000);
    // Reading stops at the first nibble that is no digit: 03 FF -> blank display (0).
    const QByteArray blank = QByteArray::fromHex("fefee07003ffffffffff" "fd");
    EXPECT_EQ(BcdToNumber(reinterpret_cast<const std::uint8_t*>(blank.constData()), 11), 0);
    const QByteArray partial = QByteArray::fromHex("fefee07003005019a400fd");
    // Reading goes from the most significant byte down and keeps what it read before a non-digit
    // nibble. Here it reads 00 and then meets A, giving 0. In partial2 it reads 12 and then meets
    // A, giving 12.
    EXPECT_EQ(BcdToNumber(reinterpret_cast<const std::uint8_t*>(partial.constData()), 11), 0);
    const QByteArray partial2 = QByteArray::fromHex("fefee07003000019a412fd");
    EXPECT_EQ(BcdToNumber(reinterpret_cast<const std::uint8_t*>(partial2.constData()), 11), 12);  // "12A4..." -> 12
}

// Two-byte values hold four digits with the most significant first (128 gives 01 28). One-byte
// values hold two digits.
TEST(Conversions, SmallBcd) {
    struct Case {
        int value;
        const char* two;
        const char* one;
    } cases[] = {{128, "0128", "28"}, {5, "0005", "05"}, {9999, "9999", "99"}, {0, "0000", "00"}, {99, "0099", "99"}};
    for (const Case& c : cases) {
        std::uint8_t two[2], one[1];
        NumberToBcd2(two, c.value);
        EXPECT_EQ(bytes(two, 2).toHex(), QByteArray(c.two)) << c.value;
        // The reverse conversion gets back the value modulo 10000. For 128 that is 128.
        EXPECT_EQ(Bcd2ToNumber(two), c.value % 10000);
        NumberToBcd1(one, c.value % 100);
        EXPECT_EQ(bytes(one, 1).toHex(), QByteArray(c.one)) << c.value;
    }
    // Longer texts: only the first four characters count (12345 -> "1234").
    std::uint8_t two[2];
    NumberToBcd2(two, 12345);
    EXPECT_EQ(bytes(two, 2).toHex(), QByteArray("1234"));
}

// Names are matched exactly and are case-sensitive. Codes without a name give an empty string.
TEST(Conversions, ModeNamesAndCodes) {
    struct Case {
        int code;
        const char* name;
    } cases[] = {{0x00, "LSB"}, {0x01, "USB"}, {0x02, "AM"},   {0x03, "CW"},     {0x04, "RTTY"},
                 {0x05, "FM"},  {0x06, "WFM"}, {0x07, "CW-R"}, {0x08, "RTTY-R"}, {0x17, "DV"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ModeCodeToName(c.code), QString::fromLatin1(c.name));
        EXPECT_EQ(ModeNameToCode(QString::fromLatin1(c.name)), c.code);
    }
    EXPECT_EQ(ModeNameToCode("fm"), -1);
    EXPECT_EQ(ModeNameToCode(""), -1);
    EXPECT_EQ(ModeCodeToName(9), QString());
    EXPECT_EQ(ModeCodeToName(-1), QString());
}

// Results are clamped at both ends. Percent rounds up: 1 % is 2.55, which becomes 3. Going back is
// not an exact inverse: 254 gives 99 and 2 gives 1.
TEST(Conversions, LevelsAndPercent) {
    struct Case {
        int percent, level;
    } toLevel[] = {{50, 128}, {99, 253}, {1, 3}, {100, 255}, {0, 0}, {-4, 0}, {150, 255}};
    for (const Case& c : toLevel)
        EXPECT_EQ(PercentToLevel(c.percent), c.level) << c.percent;
    struct Back {
        int level, percent;
    } toPercent[] = {{128, 50}, {254, 99}, {255, 100}, {0, 0}, {-1, 0}, {300, 100}, {1, 0}, {2, 1}, {3, 1}};
    for (const Back& c : toPercent)
        EXPECT_EQ(LevelToPercent(c.level), c.percent) << c.level;
}

// The number is read from the text. A text without a digit gives 0.
TEST(Conversions, FilterNumberFromButtonText) {
    EXPECT_EQ(FilterNumberFromText("FIL2"), 2);
    EXPECT_EQ(FilterNumberFromText("Filter 3"), 3);
    EXPECT_EQ(FilterNumberFromText("FIL"), 0);
    EXPECT_EQ(FilterNumberFromText(""), 0);
}

// A comma counts as the decimal point. A tone drops to the table entry at or below it: 100.1 gives
// 100.0 and 252 gives 250.3. Below the first entry, unreadable, or 300, it falls back to 67.0. The
// bytes hold tenths of a hertz, most significant first: 88.5 gives 00 08 85.
TEST(Conversions, Tones) {
    struct Case {
        const char* text;
        const char* normalized;
        const char* hex;
    } cases[] = {
        {"88.5", "88.5", "000885"},  {"88,5", "88.5", "000885"},  {"100.1", "100.0", "001000"},
        {"66", "67.0", "000670"},    {"", "67.0", "000670"},      {"abc", "67.0", "000670"},
        {"250.3", "250.3", "002503"}, {"252", "250.3", "002503"}, {"300", "67.0", "000670"},
        {"254.1", "254.1", "002541"},  // the last table entry is a valid tone
        {"67", "67.0", "000670"},     {"69.2", "67.0", "000670"},  {"71.9", "71.9", "000719"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeToneText(c.text), QString::fromLatin1(c.normalized)) << c.text;
        std::uint8_t out[3];
        ToneTextToBcd(c.text, out);
        EXPECT_EQ(bytes(out, 3).toHex(), QByteArray(c.hex)) << c.text;
    }
    struct Hz {
        const char* hex;
        double hz;
    } hz[] = {{"000885", 88.5}, {"002541", 254.1}, {"000670", 67.0}};
    for (const Hz& h : hz) {
        const QByteArray b = QByteArray::fromHex(h.hex);
        EXPECT_DOUBLE_EQ(ToneBcdToHz(reinterpret_cast<const std::uint8_t*>(b.constData())), h.hz) << h.hex;
    }
}

// The first byte holds the two polarity letters as digits, R being 1 and N being 0, so RN gives
// 10. The code follows as four digits. Codes drop to a table entry, and above or below the table
// they fall back to 023.
TEST(Conversions, Dtcs) {
    struct Case {
        const char* text;
        const char* normalized;
        const char* hex;
    } cases[] = {
        {"025-RN", "025-RN", "100025"},
        {"754-NR", "754-NR", "010754"},  // the last table entry is a valid code
        {"754-NN", "754-NN", "000754"},
        {"100-RX", "074-RN", "100074"},  // between 074 and 114; an unknown letter reads N
        {"23-NN", "023-NN", "000023"},   // shorter than six characters
        {"", "023-NN", "000023"},
        {"999-RR", "023-RR", "110023"},  // above the table
        {"000-NN", "023-NN", "000023"},
        {"743-RR", "743-RR", "110743"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizeDtcsText(c.text), QString::fromLatin1(c.normalized)) << c.text;
        std::uint8_t out[3];
        DtcsTextToBcd(c.text, out);
        EXPECT_EQ(bytes(out, 3).toHex(), QByteArray(c.hex)) << c.text;
    }
    struct Back {
        const char* hex;
        const char* text;
    } back[] = {{"010754", "754-NR"}, {"100025", "025-RN"}, {"000023", "023-NN"}, {"110371", "371-RR"}};
    for (const Back& b : back) {
        const QByteArray raw = QByteArray::fromHex(b.hex);
        EXPECT_EQ(DtcsBcdToText(reinterpret_cast<const std::uint8_t*>(raw.constData())), QString::fromLatin1(b.text));
    }
}

// The lowest digit goes into the high nibble of the sub-command. The remaining digits follow,
// least significant pair first: 1234 gives 40, then 23 01.
TEST(Conversions, DuplexOffset) {
    struct Case {
        int kHz;
        const char* hex;  // sub-command, then the two data bytes
    } cases[] = {{600, "006000"}, {1234, "402301"}, {0, "000000"}, {9999, "909909"}, {5, "500000"}};
    for (const Case& c : cases) {
        // The sub-command starts at 0xEE so that each case shows it was overwritten.
        std::uint8_t sub = 0xEE, data[2];
        DuplexOffsetToBcd(c.kHz, sub, data);
        EXPECT_EQ((QByteArray(1, char(sub)) + bytes(data, 2)).toHex(), QByteArray(c.hex)) << c.kHz;
    }
}
