// Password scrambling and its stored form.
#include "netdriver/Password.h"

#include <QString>

#include <gtest/gtest.h>

using namespace vyx::net;

TEST(Password, ScramblingTwiceGivesTheTextBack) {
    const ScrambleTable t = defaultScrambleTable();
    for (const QByteArray& text : {QByteArray("OSTREL"), QByteArray("a much longer secret!"), QByteArray("x")}) {
        // The result keeps the length and differs from the text. A second pass with the same table
        // gives the text back, as XOR with the same bytes undoes itself.
        const QByteArray s = ScramblePassword(text, t);
        EXPECT_NE(s, text);
        EXPECT_EQ(s.size(), text.size());
        EXPECT_EQ(ScramblePassword(s, t), text);
    }
}

TEST(Password, ScramblingXorsWithTheTableByPosition) {
    // The table repeats by position: the seventh byte reuses table byte 0, so 0x10 ^ 1 = 0x11,
    // just like the first.
    const ScrambleTable t{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(ScramblePassword(QByteArray("\x10\x10\x10\x10\x10\x10\x10", 7), t),
              QByteArray("\x11\x12\x13\x14\x15\x16\x11", 7));
}

TEST(Password, ACharacterEqualToItsTableByteCutsTheTextShort) {
    // 'c' at position 2 meets table byte 'c', and the XOR gives a zero byte. The scrambled text
    // ends there after 2 bytes, which PasswordSurvivesScrambling reports as false.
    const ScrambleTable t{'a', 'b', 'c', 'd', 'e', 'f'};
    EXPECT_EQ(ScramblePassword("xxcx", t).size(), 2);
    EXPECT_FALSE(PasswordSurvivesScrambling("xxcx", t));
    EXPECT_TRUE(PasswordSurvivesScrambling("xxxx", t));
}

TEST(Password, HexFormRoundTripsAndRejectsOtherCharacters) {
    const QByteArray bytes = ScramblePassword("OSTREL", defaultScrambleTable());
    const QByteArray hex = PasswordToHex(bytes);
    EXPECT_EQ(hex, hex.toUpper());
    EXPECT_EQ(hex.size(), 12);
    EXPECT_EQ(PasswordFromHex(QString::fromLatin1(hex)), bytes);
    // Lowercase and uppercase hex digits are both read.
    EXPECT_EQ(PasswordFromHex("0a0B"), QByteArray("\x0a\x0b"));
    EXPECT_TRUE(PasswordFromHex("0G").isEmpty());
    EXPECT_TRUE(PasswordFromHex("0A 0B").isEmpty());
    // An odd number of digits, a space or a non-hex digit makes the whole result empty.
    EXPECT_TRUE(PasswordFromHex("ABC").isEmpty());
    EXPECT_EQ(PasswordFromHex("4100FF"), QByteArray("A"));  // up to the first zero byte
    // 600 digits would be 300 bytes, but the result is capped at 256.
    EXPECT_EQ(PasswordFromHex(QString(600, QLatin1Char('1'))).size(), 256);
}

TEST(Password, TableFromSettingFallsBackWhenMalformed) {
    const ScrambleTable fallback = defaultScrambleTable();
    // Exactly twelve valid hex digits give the six table bytes as written. A wrong length, a bad
    // digit or an empty setting gives the fallback table.
    EXPECT_EQ(ScrambleTableFromHex("010203040506", fallback), (ScrambleTable{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ScrambleTableFromHex("000000000000", fallback), (ScrambleTable{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ScrambleTableFromHex("0102", fallback), fallback);
    EXPECT_EQ(ScrambleTableFromHex("zz0203040506", fallback), fallback);
    EXPECT_EQ(ScrambleTableFromHex("", fallback), fallback);
}
