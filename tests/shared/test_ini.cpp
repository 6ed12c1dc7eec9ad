// The settings store: value encodings, the INI engine's file semantics, and its lock.
#include "shared/Ini.h"
#include "shared/IniEngine.h"
#include "shared/DataLimits.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// Each test gets a fresh temporary folder with the store pointed at IC7000VYX.ini inside it.
// writeFile and readFile bypass the store, so a test can plant exact bytes and then compare the
// file byte for byte.
class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("IC7000VYX.ini");
        // This only names the file. The first write creates it, as the CRLF test below shows.
        ini.SetPathName(path);
    }
    void writeFile(const QByteArray& bytes) {
        QFile f(path);
        // Truncate makes the planted bytes replace anything an earlier step of the same test
        // wrote.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readFile() {
        QFile f(path);
        // An absent or unopenable file reads as empty bytes, which any byte comparison then
        // reports as a mismatch.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Single-value cases all use section S and key K. A failed ASSERT inside this void helper ends
    // only the helper, not the calling test.
    void setValue(const QString& value) { ASSERT_TRUE(ini.WriteString("S", "K", value)); }

    QTemporaryDir dir;
    QString path;
    // It has no path until SetUp gives it one.
    CIni ini;
};

// A GetInt case holds the stored text or none, the base passed to GetInt, and the value expected
// back. The default passed is 77 in every case.
struct IntCase {
    const char* value;  // nullptr: key absent
    int base;
    int expected;
};

// The table shows how the parse works. Leading blanks are skipped, a sign is accepted, and digits
// are read until the first one invalid in the base, so "129" in base 8 stops at 9 and gives 012 =
// 10. Bases other than 2, 8 and 16 read decimal ("19" in base 7 is 19). Empty or absent text gives
// the default, while text with no digits gives 0. Values past 32 bits give all bits set, which
// reads as -1.
TEST_F(IniTest, GetIntParsesLikeTheStoredTextSays) {
    const QString seventy(70, '9');
    const IntCase cases[] = {
        {nullptr, 10, 77},  // missing key: the default
        {"", 10, 77},       // empty value: the default
        {"abc", 10, 0},     {"-1", 10, -1},     {"0x1F", 16, 31},   {"1f", 16, 31},
        {"12abc", 10, 12},  {"4294967295", 10, -1}, {"4294967296", 10, -1}, {"-5", 10, -5},
        {"+7", 10, 7},      {"19", 7, 19},      {"101", 2, 5},      {"17", 8, 15},
        {"129", 8, 10},     {"  42", 10, 42},   {"0x", 16, 0},
    };
    for (const IntCase& c : cases) {
        // Deleting first makes the absent case truly absent, not left over from the previous case.
        ini.DeleteKey("S", "K");
        if (c.value) setValue(QString::fromLatin1(c.value));
        EXPECT_EQ(ini.GetInt("S", "K", 77, c.base), c.expected) << (c.value ? c.value : "(absent)") << " base " << c.base;
    }
    // Only the first 64 characters count: 70 nines overflow to all bits set.
    setValue(seventy);
    // GetInt and GetUInt see the same all-ones bits: -1 signed and 4294967295 unsigned.
    EXPECT_EQ(ini.GetInt("S", "K", 0), -1);
    EXPECT_EQ(ini.GetUInt("S", "K", 0), 4294967295u);
    // 64 zeros then a digit: the digit lies beyond the 64 characters read.
    setValue(QString(64, '0') + "5");
    // The default 9 does not come back, because 64 zeros are a valid number and read as 0.
    EXPECT_EQ(ini.GetInt("S", "K", 9), 0);
}

// The value is long long so one table can hold both the signed cases and 4294967295, which an int
// cannot.
struct WriteIntCase {
    long long value;
    int base;
    bool asUnsigned;
    const char* text;
};

// Base 2 writes the 32-bit two's-complement bits (32 ones for -1). Base 16 writes uppercase hex
// without a prefix, and base 8 writes plain octal. Base 10 and every other base write signed
// decimal.
TEST_F(IniTest, WriteIntUsesTheBasesForm) {
    const WriteIntCase cases[] = {
        {-1, 2, false, "11111111111111111111111111111111"},
        {0, 2, false, "0"},
        {6, 2, false, "110"},
        {255, 16, false, "FF"},
        {8, 8, false, "10"},
        {-5, 10, false, "-5"},
        {-5, 7, false, "-5"},  // any other base is 10
        {4294967295LL, 10, true, "4294967295"},
    };
    for (const WriteIntCase& c : cases) {
        if (c.asUnsigned)
            ASSERT_TRUE(ini.WriteUInt("S", "K", static_cast<unsigned>(c.value), c.base));
        else
            ASSERT_TRUE(ini.WriteInt("S", "K", static_cast<int>(c.value), c.base));
        EXPECT_EQ(ini.GetString("S", "K"), QString::fromLatin1(c.text)) << c.value << " base " << c.base;
        if (!c.asUnsigned) {
            // Only the signed cases are read back with the same base. For example, 32 ones in base
            // 2 give -1 again and "FF" in base 16 gives 255.
            EXPECT_EQ(ini.GetInt("S", "K", 123, c.base), static_cast<int>(c.value));
        }
    }
}

// AddInt on a missing key starts from 0, so adding 5 then -7 leaves -2. ToggleBool on a missing
// key stores true, and the second toggle stores "0".
TEST_F(IniTest, AddIntAndToggleBoolReadModifyWrite) {
    EXPECT_TRUE(ini.AddInt("S", "N", 5));
    EXPECT_TRUE(ini.AddInt("S", "N", -7));
    EXPECT_EQ(ini.GetInt("S", "N", 0), -2);
    EXPECT_TRUE(ini.AddUInt("S", "U", 3, 16));
    // The value 3 is below 16, so base 16 still writes plain "3".
    EXPECT_EQ(ini.GetString("S", "U"), "3");
    EXPECT_TRUE(ini.ToggleBool("S", "B"));
    EXPECT_TRUE(ini.GetBool("S", "B", false));
    EXPECT_TRUE(ini.ToggleBool("S", "B"));
    EXPECT_EQ(ini.GetString("S", "B"), "0");
}

// "TRUE" and "Yes" read as true and "no" as false. Any non-zero number, 2 or -1, is true. Empty
// text gives the caller's default, but "on" gives false even with a default of true.
TEST_F(IniTest, GetBoolAcceptsWordsAndNumbers) {
    struct { const char* value; bool def; bool expected; } cases[] = {
        {"TRUE", false, true}, {"Yes", false, true}, {"no", true, false}, {"2", false, true},
        {"0", true, false},    {"", true, true},     {"", false, false},  {"-1", false, true},
        {"on", true, false},
    };
    for (const auto& c : cases) {
        setValue(QString::fromLatin1(c.value));
        EXPECT_EQ(ini.GetBool("S", "K", c.def), c.expected) << '"' << c.value << '"';
    }
}

TEST_F(IniTest, DoublesCharsAndTheirDefaults) {
    // A decimals count of 0 writes six places ("1.500000"), while 2 writes "1.50".
    ASSERT_TRUE(ini.WriteDouble("S", "D", 1.5, 0));
    EXPECT_EQ(ini.GetString("S", "D"), "1.500000");
    ASSERT_TRUE(ini.WriteDouble("S", "D", 1.5, 2));
    EXPECT_EQ(ini.GetString("S", "D"), "1.50");
    // Parsing stops at the first character that cannot continue the number, so "-0.5x" gives -0.5.
    // Text with no number gives 0, and only empty text gives the default 9.75.
    struct { const char* value; double expected; } cases[] = {
        {"2.5e3", 2500}, {"abc", 0}, {"+1.25", 1.25}, {"-0.5x", -0.5}, {"", 9.75},
    };
    for (const auto& c : cases) {
        setValue(QString::fromLatin1(c.value));
        EXPECT_DOUBLE_EQ(ini.GetDouble("S", "K", 9.75), c.expected) << c.value;
    }
    // AddDouble on a missing key starts from 0, so the key ends up holding 0.25 written with 2
    // decimals.
    ASSERT_TRUE(ini.AddDouble("S", "A", 0.25, 2));
    EXPECT_EQ(ini.GetString("S", "A"), "0.25");
    ASSERT_TRUE(ini.WriteChar("S", "C", 'x'));
    EXPECT_EQ(ini.GetChar("S", "C", 'z'), 'x');
    EXPECT_EQ(ini.GetChar("S", "none", 'z'), 'z');
}

// Pairs of hex digits are decoded in either case. An odd last digit is dropped, and a bad digit
// stops the decode.
TEST_F(IniTest, ByteBlocksAreHexPairs) {
    struct { const char* value; int offset; std::vector<std::uint8_t> bytes; } cases[] = {
        {"0A1b", 0, {0x0A, 0x1B}},
        {"0A1", 0, {0x0A}},          // a last odd digit is ignored
        {"0G", 0, {}},               // not a hex digit: nothing
        {"0A0B0C", 1, {0x0B, 0x0C}},
        {"0A0B", 2, {}},             // nothing after the offset
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        setValue(QString::fromLatin1(c.value));
        std::uint8_t buf[8];
        // The 0xEE fill shows exactly which bytes GetBinary wrote.
        std::memset(buf, 0xEE, sizeof buf);
        // The offset counts bytes, that is hex pairs, not characters. Offset 1 on "0A0B0C" skips
        // "0A".
        const int n = ini.GetBinary("S", "K", buf, 8, c.offset);
        ASSERT_EQ(n, static_cast<int>(c.bytes.size())) << c.value;
        EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + n), c.bytes) << c.value;
        EXPECT_EQ(buf[n], 0xEE) << "no terminator is added";
        // With a null buffer GetBinary returns the count it would copy, so a caller can size a
        // buffer first.
        EXPECT_EQ(ini.GetBinary("S", "K", nullptr, 0, c.offset), n);
    }
    const std::uint8_t block[] = {0x00, 0x7F, 0xA5, 0xFF};
    ASSERT_TRUE(ini.WriteBinary("S", "B", block, 4));
    EXPECT_EQ(ini.GetString("S", "B"), "007FA5FF");
    // AppendBinary adds hex pairs after the stored text. Here one byte, 00, is appended.
    ASSERT_TRUE(ini.AppendBinary("S", "B", block, 1));
    EXPECT_EQ(ini.GetString("S", "B"), "007FA5FF00");
    // A null source with a non-zero length is refused and the stored value is left alone.
    EXPECT_FALSE(ini.WriteBinary("S", "B", nullptr, 4));
    // Without bytes nothing is written, whatever the length says.
    EXPECT_FALSE(ini.WriteBinary("S", "N", nullptr, 0));
    EXPECT_FALSE(ini.AppendBinary("S", "N", nullptr, 0));
    EXPECT_FALSE(ini.KeyExists("S", "N"));
    std::uint8_t small[2];
    // Four bytes are stored but only 2 fit. The return is the count copied, not the stored length.
    EXPECT_EQ(ini.GetBinary("S", "B", small, 2, 0), 2) << "the copy is bounded by the size";
}

TEST_F(IniTest, Hex8PointAndRect) {
    std::uint8_t b[8];
    std::memset(b, 0x11, 8);
    ASSERT_TRUE(ini.WriteString("Setup", "Key", "AB"));
    // GetHex8 reads from the Setup section and copies at most 8 bytes. "AB" fills b[0] and leaves
    // b[1], and 20 hex digits still fill only 8 bytes. WriteHex8 writes into Setup too, as the
    // read below shows.
    EXPECT_EQ(ini.GetHex8("Key", b), 1);
    EXPECT_EQ(b[0], 0xAB);
    EXPECT_EQ(b[1], 0x11);
    ASSERT_TRUE(ini.WriteString("Setup", "Key", "0102030405060708090A"));
    EXPECT_EQ(ini.GetHex8("Key", b), 8);
    EXPECT_EQ(b[7], 0x08);
    const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(ini.WriteHex8("Other", eight));
    EXPECT_EQ(ini.GetString("Setup", "Other"), "0102030405060708");

    ASSERT_TRUE(ini.WritePoint("S", "P", QPoint(-3, 70000)));
    // A point is stored as two 32-bit little-endian integers in hex. -3 is FFFFFFFD, written low
    // byte first as FDFFFFFF, and 70000 is 0x00011170, written as 70110100.
    EXPECT_EQ(ini.GetString("S", "P"), "FDFFFFFF70110100");
    EXPECT_EQ(ini.GetPoint("S", "P", QPoint()), QPoint(-3, 70000));
    const QRect rc(QPoint(10, 20), QSize(300, 400));
    ASSERT_TRUE(ini.WriteRect("S", "R", rc));
    EXPECT_EQ(ini.GetRect("S", "R", QRect()), rc);
    // Too short, or not hex: the caller's default.
    setValue("0102");
    // "0102" is shorter than the 16 digits a point needs, so the default comes back.
    EXPECT_EQ(ini.GetPoint("S", "K", QPoint(5, 6)), QPoint(5, 6));
    setValue("zz00000000000000");
    EXPECT_EQ(ini.GetRect("S", "K", QRect(1, 2, 3, 4)), QRect(1, 2, 3, 4));
    ASSERT_TRUE(ini.WriteFreq("Q1", 145500000u));
    // WriteFreq takes only a section and stores the value in decimal under the key FREQUENZA.
    EXPECT_EQ(ini.GetString("Q1", "FREQUENZA"), "145500000");
}

TEST_F(IniTest, GetStringBufIsBoundedAndTerminated) {
    setValue("abcdef");
    char buf[8];
    std::memset(buf, 'X', sizeof buf);
    // Size 4 leaves room for 3 characters and a terminator. The return is the count copied, 3.
    EXPECT_EQ(ini.GetStringBuf("S", "K", buf, 4), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'X') << "nothing written past the size";
    // A null buffer returns the full length, 6, which is the room a caller needs not counting the
    // terminator.
    EXPECT_EQ(ini.GetStringBuf("S", "K", nullptr, 0), 6);
    EXPECT_EQ(ini.GetStringBuf("S", "K", buf, 8), 6);
    EXPECT_STREQ(buf, "abcdef");
    EXPECT_EQ(ini.GetStringBuf("S", "missing", buf, 8, "dflt"), 4);
    EXPECT_STREQ(buf, "dflt");
    buf[0] = 'Q';
    // With size 0 nothing is written, not even a terminator.
    EXPECT_EQ(ini.GetStringBuf("S", "K", buf, 0), 0);
    EXPECT_EQ(buf[0], 'Q');
    // The program's build reads at most 64 characters, however large the buffer.
    setValue(QString(100, 'v'));
    char big[128];
    // The copy stops at 64 although 127 would fit. The null-buffer query still reports all 100, so
    // the two counts differ for long values.
    EXPECT_EQ(ini.GetStringBuf("S", "K", big, sizeof big), 64);
    EXPECT_EQ(QByteArray(big), QByteArray(64, 'v'));
    EXPECT_EQ(ini.GetStringBuf("S", "K", nullptr, 0), 100);
}

TEST_F(IniTest, NoneArgumentsAndPaths) {
    // A null section or key refuses a write. On a read it yields the caller's default.
    EXPECT_FALSE(ini.WriteString(QString(), "K", "v"));
    EXPECT_FALSE(ini.WriteString("S", QString(), "v"));
    EXPECT_EQ(ini.GetString(QString(), "K", "def"), "def");
    EXPECT_EQ(ini.ReadRaw("S", QString(), QString()), "");
    ASSERT_TRUE(ini.WriteString("S", "K", QString()));  // none writes the empty text
    EXPECT_TRUE(ini.KeyExists("S", "K"));
    EXPECT_EQ(ini.GetString("S", "K", "def"), "");
    // Appending empty text is refused even though the key exists.
    EXPECT_FALSE(ini.AppendString("S", "K", QString()));
    // Appending to an empty value stores the appended text alone, so "ab" then "cd" gives "abcd".
    ASSERT_TRUE(ini.AppendString("S", "K", "ab"));
    ASSERT_TRUE(ini.AppendString("S", "K", "cd"));
    EXPECT_EQ(ini.GetString("S", "K"), "abcd");

    char buf[5];
    // Five bytes take the first 4 bytes of the path in local 8-bit encoding plus a terminator, and
    // 4 is returned.
    EXPECT_EQ(ini.GetPathName(buf, 5), 4);
    EXPECT_EQ(QByteArray(buf), path.toLocal8Bit().left(4));
    CIni other(path);
    other.SetPathName(QString());
    // A cleared path reads back as an empty but not null string, and writes then fail.
    EXPECT_TRUE(other.GetPathName().isEmpty());
    EXPECT_FALSE(other.GetPathName().isNull());
    EXPECT_FALSE(other.WriteString("S", "K", "v")) << "no path, no file";
}

TEST_F(IniTest, KeyExistsDeleteCopyMove) {
    ASSERT_TRUE(ini.WriteString("A", "one", "1"));
    ASSERT_TRUE(ini.WriteString("A", "guid", "{63788286-AE30-4D6B-95DF-3B451C1C79F9}"));
    // Section and key names match without regard to case.
    EXPECT_TRUE(ini.KeyExists("a", "ONE"));
    EXPECT_FALSE(ini.KeyExists("A", "guid")) << "the test text itself counts as absent";
    EXPECT_FALSE(ini.KeyExists("A", "two"));

    // A copy onto the same key is refused, with names compared without case. With the last
    // argument false an existing target is overwritten; with true it is refused.
    EXPECT_FALSE(ini.CopyKey("A", "one", "a", "ONE", false)) << "same key";
    EXPECT_FALSE(ini.CopyKey("A", "two", "B", "two", false)) << "missing source";
    EXPECT_TRUE(ini.CopyKey("A", "one", "B", "uno", false));
    EXPECT_EQ(ini.GetString("B", "uno"), "1");
    ASSERT_TRUE(ini.WriteString("A", "one", "2"));
    EXPECT_FALSE(ini.CopyKey("A", "one", "B", "uno", true)) << "target exists";
    EXPECT_EQ(ini.GetString("B", "uno"), "1");
    // MoveKey overwrites the target with the source value and then removes the source.
    EXPECT_TRUE(ini.MoveKey("A", "one", "B", "uno", false));
    EXPECT_EQ(ini.GetString("B", "uno"), "2");
    EXPECT_FALSE(ini.KeyExists("A", "one"));
    EXPECT_TRUE(ini.DeleteKey("B", "uno"));
    // A deleted key reads as the default.
    EXPECT_EQ(ini.GetInt("B", "uno", 42), 42);
}

TEST_F(IniTest, StringLists) {
    // As another program may write it: the program's own writer puts a blank for a tab.
    writeFile("[S]\r\nK= a ,,b\t, c ,\r\n");
    QStringList items;
    // Items are split at commas and trimmed, and empty items are dropped, so the stored value
    // gives a, b and c.
    EXPECT_EQ(ini.GetStringList("S", "K", items), 3);
    EXPECT_EQ(items, QStringList({"a", "b", "c"}));
    // The packed size is each item plus its terminator, 2+2+2 = 6. The final extra zero is not
    // counted.
    EXPECT_EQ(ini.GetStringList("S", "K", nullptr, 0), 6) << "a\\0b\\0c\\0";
    char buf[16];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(ini.GetStringList("S", "K", buf, 16), 6);
    // A second zero follows the last item, outside the returned count.
    EXPECT_EQ(QByteArray(buf, 7), QByteArray("a\0b\0c\0\0", 7));
    // Untrimmed items keep their blanks (the value itself is read trimmed); empty items are
    // still dropped.
    EXPECT_EQ(ini.GetStringList("S", "K", buf, 16, ",", false), 10);
    // Untrimmed, the items are "a " (3 bytes with its zero), "b\t" (3) and " c " (4), which makes
    // 10. The last comma's empty item is still dropped.
    EXPECT_EQ(QByteArray(buf, 11), QByteArray("a \0b\t\0 c \0\0", 11));
    // A small buffer is never overrun.
    std::memset(buf, 'X', sizeof buf);
    // A 4-byte buffer is cut short. The last byte inside the size is a zero and the byte past it
    // is untouched.
    ini.GetStringList("S", "K", buf, 4);
    EXPECT_EQ(buf[4], 'X');
    EXPECT_EQ(buf[3], 0);

    // A count of 2 writes only the first two items, joined with the given separator. A count of -1
    // writes them all, with a comma by default.
    ASSERT_TRUE(ini.WriteStringList("S", "L", {"x", "y", "z"}, 2, "; "));
    EXPECT_EQ(ini.GetString("S", "L"), "x; y");
    ASSERT_TRUE(ini.WriteStringList("S", "L", {"x", "y", "z"}, -1));
    EXPECT_EQ(ini.GetString("S", "L"), "x,y,z");
    // With a separator that is not in the text, the whole value comes back as one item.
    EXPECT_EQ(ini.GetStringList("S", "L", items, "|"), 1);
    EXPECT_EQ(items, QStringList({"x,y,z"}));
}

TEST_F(IniTest, SectionsAndKeyLists) {
    writeFile("[One]\r\na=1\r\n; note\r\nb = 2\r\n\r\n[two]\r\nc=3\r\n");
    QStringList names;
    ini.GetSectionNames(names);
    EXPECT_EQ(names, QStringList({"One", "two"}));
    EXPECT_EQ(ini.GetSectionNames(nullptr, 0), 10);
    char buf[32];
    // The copied count of 8 covers each name and its zero. The closing zero at index 8 lies
    // outside it.
    EXPECT_EQ(ini.GetSectionNames(buf, 32), 8);
    EXPECT_EQ(QByteArray(buf, 9), QByteArray("One\0two\0\0", 9));
    EXPECT_TRUE(ini.SectionExists("TWO"));
    EXPECT_FALSE(ini.SectionExists("three"));
    QStringList lines;
    // Entries are the raw key lines with their spacing kept. The comment line and the blank line
    // are left out.
    ini.GetSectionEntries("one", lines);
    EXPECT_EQ(lines, QStringList({"a=1", "b = 2"}));
    QStringList keys;
    // Keys are trimmed, so "b = 2" yields "b". The null-buffer size is a\0b\0, that is 4.
    ini.GetKeyList("ONE", keys);
    EXPECT_EQ(keys, QStringList({"a", "b"}));
    EXPECT_EQ(ini.GetKeyList("ONE", nullptr, 0), 4);
    {
        // A key is the text before the first '=' of a line that holds one after its first
        // character; "=b=2" names the empty key, a lone "=" names none.
        CIni other(dir.filePath("keys.ini"));
        QFile f(other.GetPathName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[K]\r\na=b=c\r\n=b=2\r\n=\r\n d =4\r\n");
        f.close();
        QStringList names;
        other.GetKeyList("K", names);
        EXPECT_EQ(names, QStringList({"a", "", "d"}));
    }

    EXPECT_FALSE(ini.CopySection("One", "ONE", false)) << "onto itself";
    EXPECT_FALSE(ini.CopySection("none", "Three", false));
    EXPECT_FALSE(ini.CopySection("One", "Two", true)) << "target exists";
    const QByteArray before = readFile();
    EXPECT_EQ(readFile(), before);
    // Copying over an existing section replaces it whole, so the target's own key c is gone.
    EXPECT_TRUE(ini.CopySection("One", "Two", false));
    EXPECT_EQ(ini.GetString("two", "a"), "1");
    EXPECT_FALSE(ini.KeyExists("two", "c")) << "the target was replaced";
    // MoveSection copies and then removes the source section.
    EXPECT_TRUE(ini.MoveSection("One", "Three", false));
    EXPECT_FALSE(ini.SectionExists("One"));
    EXPECT_EQ(ini.GetString("Three", "b"), "2");
}

// ---- the engine -------------------------------------------------------------------------

TEST_F(IniTest, NamesMatchWithoutCaseAndTheFirstMatchWins) {
    // The key Porta appears twice in the first section and the section name Setup appears twice.
    // Reads and writes use the first match of each.
    writeFile("[Setup]\nPorta=3\nporta=9\n[SETUP]\nPorta=5\nOnly=7\n");
    EXPECT_EQ(ini.GetInt("setup", "PORTA", 0), 3);
    EXPECT_EQ(ini.GetInt("Setup", "Only", 0), 0) << "only the first section of the name is read";
    ASSERT_TRUE(ini.WriteInt("SETUP", "porta", 4));
    // Only the first Porta changed, in place. The duplicates and the LF line ends stay as planted.
    EXPECT_EQ(readFile(), QByteArray("[Setup]\nPorta=4\nporta=9\n[SETUP]\nPorta=5\nOnly=7\n"));
}

TEST_F(IniTest, UntouchedLinesKeepTheirBytesAndOrder) {
    const QByteArray original =
        "; written by hand\r\n"
        "\r\n"
        "[Setup]\r\n"
        "  Language = Italiano.lng  \r\n"
        "Colour=\xE8\xE9\r\n"
        "\r\n"
        "[CurrentSet]\r\n"
        "FontMain=Arial";  // no line end at the very end
    writeFile(original);
    // Reads trim the blanks around the value, while the line in the file keeps them.
    EXPECT_EQ(ini.GetString("Setup", "Language"), "Italiano.lng");
    // The bytes E8 E9 are read as two single-byte characters.
    EXPECT_EQ(ini.GetString("Setup", "Colour"), QString::fromLatin1("\xE8\xE9"));
    // A new key goes after the section's last key line, before the blank line that follows. A new
    // section goes at the end of the file. The missing final line end is added in the file's CRLF
    // style.
    ASSERT_TRUE(ini.WriteString("Setup", "Porta", "2"));
    ASSERT_TRUE(ini.WriteString("CurrentSet", "FontSizeMain", "9"));
    ASSERT_TRUE(ini.WriteString("New", "K", "v"));
    EXPECT_EQ(readFile(), QByteArray("; written by hand\r\n"
                                     "\r\n"
                                     "[Setup]\r\n"
                                     "  Language = Italiano.lng  \r\n"
                                     "Colour=\xE8\xE9\r\n"
                                     "Porta=2\r\n"
                                     "\r\n"
                                     "[CurrentSet]\r\n"
                                     "FontMain=Arial\r\n"
                                     "FontSizeMain=9\r\n"
                                     "[New]\r\n"
                                     "K=v\r\n"));
    // Deleting a section removes its header and all its lines up to the next section header, with
    // names matched without case.
    ASSERT_TRUE(ini.DeleteKey("Setup", "colour"));
    ASSERT_TRUE(ini.DeleteSection("currentset"));
    EXPECT_EQ(readFile(), QByteArray("; written by hand\r\n\r\n[Setup]\r\n  Language = Italiano.lng  \r\nPorta=2\r\n\r\n"
                                     "[New]\r\nK=v\r\n"));
}

// A file the store creates uses CRLF. An existing LF file gets its new lines in LF.
TEST_F(IniTest, NewFileUsesCrLfAndLfFilesStayLf) {
    ASSERT_TRUE(ini.WriteString("A", "k", "v"));
    EXPECT_EQ(readFile(), QByteArray("[A]\r\nk=v\r\n"));
    writeFile("[A]\nk=v\n");
    ASSERT_TRUE(ini.WriteString("A", "j", "w"));
    EXPECT_EQ(readFile(), QByteArray("[A]\nk=v\nj=w\n"));
}

TEST_F(IniTest, ALineBreakInAValueCannotMakeNewKeys) {
    // CR and LF each become a blank, so the would-be header stays inside the value on one line.
    ASSERT_TRUE(ini.WriteString("Mem", "Name", "x\r\n[Setup]\r\nDriver=evil"));
    EXPECT_FALSE(ini.SectionExists("Setup"));
    EXPECT_EQ(ini.GetString("Mem", "Name"), "x  [Setup]  Driver=evil");
}

TEST_F(IniTest, TheFileNameMatchesWithoutCase) {
    writeFile("[Setup]\r\nTestWrite=17\r\n");
    // A path that differs only in the case of the file name opens the existing file. Writing
    // through it creates no second file.
    CIni upper(dir.filePath("IC7000VYX.INI"));
    EXPECT_EQ(upper.GetInt("Setup", "TestWrite", 0), 17);
    ASSERT_TRUE(upper.WriteInt("Setup", "TestWrite", 18));
    EXPECT_EQ(ini.GetInt("Setup", "TestWrite", 0), 18);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"IC7000VYX.ini"})) << "no second file";
}

TEST_F(IniTest, AnUnreadableFileIsNeverWrittenOver) {
    // A folder where the file should be: it exists, and it cannot be read as a file (also as root).
    const QString blocked = dir.filePath("blocked.ini");
    ASSERT_TRUE(QDir().mkdir(blocked));
    CIni store(blocked);
    // The store reports the folder as unreadable from the start and gives a reason. Reads fall
    // back to the default.
    EXPECT_FALSE(store.IsReadable());
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_EQ(store.GetInt("S", "K", 5), 5);
    // The write fails, its error names the file, and the folder is left in place.
    EXPECT_FALSE(store.WriteString("S", "K", "v"));
    EXPECT_TRUE(store.LastError().contains("blocked.ini")) << store.LastError().toStdString();
    EXPECT_TRUE(QFileInfo(blocked).isDir());

    if (geteuid() != 0) {  // permissions bind only an ordinary user
        writeFile("[S]\r\nK=keep\r\n");
        // A write-only file cannot be read, so the store refuses to write rather than replace the
        // content with just the new key.
        QFile(path).setPermissions(QFileDevice::WriteOwner);
        EXPECT_FALSE(ini.WriteString("S", "Other", "x"));
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(readFile(), QByteArray("[S]\r\nK=keep\r\n"));
    }
}

TEST_F(IniTest, AFolderWithoutTheFileCannotBeWrittenAndReportsWhy) {
    // Missing parent folders count as readable, because there is nothing to read and defaults come
    // back. The write still fails and sets LastError.
    CIni store(dir.filePath("missing/sub/IC7000VYX.ini"));
    EXPECT_TRUE(store.IsReadable());
    EXPECT_EQ(store.GetString("S", "K", "d"), "d");
    EXPECT_FALSE(store.WriteString("S", "K", "v"));
    EXPECT_FALSE(store.LastError().isEmpty());
}

TEST_F(IniTest, TwoThreadsNeverSeeHalfAFileNorLoseAWrite) {
    // A file big enough that a torn write would show: 300 filler keys after the counters.
    QByteArray content = "[Counters]\r\nA=0\r\nB=0\r\n[Filler]\r\n";
    for (int i = 0; i < 300; ++i) content += "Key" + QByteArray::number(i) + "=value number " + QByteArray::number(i) + "\r\n";
    writeFile(content);
    constexpr int kRounds = 80;  // each round rewrites the whole file: enough to overlap, quick enough
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // Each writer has its own CIni, so what keeps the two apart is the store's file lock, not a
    // shared object.
    auto writer = [&](const char* key) {
        CIni own(path);
        // AddInt reads, adds and writes. A lost update would leave a counter below 80.
        for (int i = 0; i < kRounds; ++i) own.AddInt("Counters", key, 1);
    };
    std::thread reader([&] {
        CIni own(path);
        while (!done) {
            // The last filler key is checked both through the store and through a plain QFile
            // read. A missing tail counts as torn.
            if (own.GetString("Filler", "Key299") != "value number 299") ++torn;
            QFile f(path);  // a plain reader outside the store sees whole files too
            if (f.open(QIODevice::ReadOnly) && !f.readAll().endsWith("Key299=value number 299\r\n")) ++torn;
        }
    });
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    // done is set only after both writers have finished, so the reader overlaps every write.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(ini.GetInt("Counters", "A", 0), kRounds);
    EXPECT_EQ(ini.GetInt("Counters", "B", 0), kRounds);
}

}  // namespace

TEST_F(IniTest, ABatchAppliesItsChangesInOrderInOneWrite) {
    writeFile("; comment\r\n[Setup]\r\nBaud=9600\r\nLog=x\r\n[Other]\r\nKeep=1\r\n");
    // Each change is a section, a key, a value and a delete flag. Changes apply in order: New/A is
    // written 1 then 2. Deleting from a missing section changes nothing.
    const QList<CIni::Change> changes = {
        {"Setup", "Baud", "19200", false}, {"Setup", "Log", QString(), true}, {"setup", "RTX", "1", false},
        {"New", "A", "1", false},          {"New", "A", "2", false},           {"Missing", "Gone", QString(), true},
    };
    ASSERT_TRUE(ini.WriteBatch(changes));
    // Baud is replaced, Log is deleted, RTX joins Setup (matched without case), and New is
    // appended with only A=2.
    EXPECT_EQ(readFile(), QByteArray("; comment\r\n[Setup]\r\nBaud=19200\r\nRTX=1\r\n[Other]\r\nKeep=1\r\n[New]\r\nA=2\r\n"));

    // A null key refuses the whole batch; a file that cannot be written keeps every value.
    EXPECT_FALSE(ini.WriteBatch({{"Setup", "Baud", "1", false}, {"Setup", QString(), "1", false}}));
    // Baud keeps 19200, so the valid first change was not applied either.
    EXPECT_EQ(ini.GetString("Setup", "Baud"), "19200");
    const QString blocked = dir.filePath("blocked.ini");
    ASSERT_TRUE(QDir().mkdir(blocked));
    CIni store(blocked);
    // The whole batch fails on an unwritable path and the folder stays as it was.
    EXPECT_FALSE(store.WriteBatch({{"Setup", "Baud", "1", false}}));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}

// Held writes (the settings saved at exit): reads see them at once, the file gets them in one
// rewrite when the last scope ends, and a file that cannot be written is reported and left whole.
TEST_F(IniTest, HeldWritesReachTheFileOnceWhenTheLastScopeEnds) {
    writeFile("[Setup]\r\nBaud=9600\r\n");
    {
        // Writes are held until the outermost scope ends. The end of the inner scope writes
        // nothing.
        vyx::ini::DeferredWrites outer;
        ASSERT_TRUE(ini.WriteInt("Setup", "Baud", 19200));
        {
            vyx::ini::DeferredWrites inner;
            ASSERT_TRUE(ini.WriteString("Mem", "Bank", "B"));
        }
        EXPECT_EQ(readFile(), QByteArray("[Setup]\r\nBaud=9600\r\n")) << "written before the last scope ended";
        EXPECT_EQ(ini.GetInt("Setup", "Baud", 0), 19200);
        // A fresh CIni for the same path sees the held value, so held values are not kept in one
        // CIni object alone.
        EXPECT_EQ(CIni(path).GetString("mem", "bank"), "B") << "another store of the same file sees the value";
        // A delete acts on the held content too. The final file has neither the planted 9600 nor
        // the held 19200.
        ASSERT_TRUE(ini.DeleteKey("Setup", "Baud"));
        EXPECT_FALSE(ini.KeyExists("Setup", "Baud"));
        // Finish on the outer scope writes the held files and reports success.
        EXPECT_TRUE(outer.Finish());
    }
    // The Setup header stays although its only key is gone, and Mem is appended.
    EXPECT_EQ(readFile(), QByteArray("[Setup]\r\n[Mem]\r\nBank=B\r\n"));

    // The folder of another file vanishes before the scope ends: its reason is told, the file
    // that could be written is.
    QTemporaryDir gone;
    const QString lost = gone.filePath("lost.ini");
    // This second scope holds writes for two files in different folders.
    vyx::ini::DeferredWrites scope;
    ASSERT_TRUE(CIni(lost).WriteInt("S", "K", 1));
    ASSERT_TRUE(ini.WriteInt("S", "K", 2));
    // Removing the temporary folder before Finish makes lost.ini impossible to write.
    ASSERT_TRUE(gone.remove());
    QString why;
    // Finish returns false and fills why with the failing file's reason, yet it still writes the
    // other file.
    EXPECT_FALSE(scope.Finish(&why));
    EXPECT_TRUE(why.contains("lost.ini")) << why.toStdString();
    EXPECT_TRUE(readFile().endsWith("[S]\r\nK=2\r\n"));
}

// A file larger than a settings file is neither read nor written over; a write that would make a
// file larger than that fails and leaves the file as it was, so every file written reads back.
TEST(IniEngineBounds, AFileLargerThanASettingsFileIsNeitherReadNorWrittenOver) {
    const QByteArray head = "[Setup]\r\nLanguage=English.lng\r\n";
    const struct {
        qint64 size;
        bool readable;
        bool writable;  // one key more still fits
    } cases[] = {{vyx::limits::kIniFileBytes - 100, true, true},
                 {vyx::limits::kIniFileBytes, true, false},
                 {vyx::limits::kIniFileBytes + 1, false, false},
                 {20 * 1000 * 1000, false, false}};
    // A file of exactly kIniFileBytes is still read, but one more key would push it over the
    // limit, so the write fails. One byte more and the file is not read at all.
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath("IC7000VYX.ini");
        QByteArray bytes = head;
        // The file is exactly c.size bytes: the head, then c.size minus the head minus 2
        // semicolons, then a 2-byte line end.
        bytes += QByteArray(c.size - head.size() - 2, ';') + "\r\n";
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QString error;
        const auto value = vyx::ini::readValue(path, "Setup", "Language", &error);
        EXPECT_EQ(value.has_value(), c.readable) << c.size;
        // unreadable must agree with whether readValue found the value.
        EXPECT_EQ(vyx::ini::unreadable(path), !c.readable) << c.size;
        const QByteArray key = "Key", v = "value";
        QString writeError;
        EXPECT_EQ(vyx::ini::writeValue(path, "Other", &key, &v, &writeError), c.writable) << c.size;
        if (!c.readable) {
            EXPECT_TRUE(error.contains(QString::number(vyx::limits::kIniFileBytes))) << error.toStdString();
        }
        if (c.readable && !c.writable) {
            EXPECT_TRUE(writeError.contains(QStringLiteral("would hold more than %1 bytes").arg(vyx::limits::kIniFileBytes)))
                << writeError.toStdString();
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        // A readable file never exceeds the limit after the write. For unreadable files the bound
        // is the file's own size, so nothing is checked.
        EXPECT_LE(after.size(), c.readable ? vyx::limits::kIniFileBytes : after.size()) << c.size;
        if (!c.writable) {
            // A failed write leaves every planted byte as it was.
            EXPECT_EQ(after, bytes) << c.size;
        } else {
            EXPECT_EQ(vyx::ini::readValue(path, "Other", "Key"), std::optional<QByteArray>("value"));
        }
    }
}

// A value written again with the text it reads as keeps the bytes the file holds, whatever the
// codec made of them ("Caf" C3 A9 of the single-byte code page reads as "Café"); a value written
// with a line break or another control character in it stays on its line, a blank in each place.
TEST_F(IniTest, AValueWrittenAgainUnchangedKeepsItsBytesAndEveryValueStaysOnItsLine) {
    // The value of K holds C3 A9 after "Caf", and T holds a tab.
    const QByteArray old = "[S]\r\nK = Caf\xC3\xA9\r\nT=a\tb\r\nNext=1\r\n";
    writeFile(old);
    ASSERT_EQ(ini.GetString("S", "K"), QString::fromUtf8("Café"));
    // Writing back the text as read leaves the file's bytes as they were, so the codec's reading
    // does not turn C3 A9 into other bytes.
    ASSERT_TRUE(ini.WriteString("S", "K", ini.GetString("S", "K")));
    ASSERT_TRUE(ini.WriteString("S", "T", ini.GetString("S", "T")));
    EXPECT_EQ(readFile().toHex(' ').toStdString(), old.toHex(' ').toStdString());
    // CR, LF, tab and DEL each become one blank. CRLF gives two blanks, and the trailing DEL gives
    // a trailing blank that the read trims.
    ASSERT_TRUE(ini.WriteString("S", "K", "One\r\ntwo\tthree\nfour\x7F"));
    EXPECT_EQ(ini.GetString("S", "K"), "One  two three four");
    EXPECT_EQ(ini.GetString("S", "Next"), "1");
    // Only K's line changes, and the spacing around its '=' is rewritten as "K=".
    EXPECT_EQ(readFile(), "[S]\r\nK=One  two three four \r\nT=a\tb\r\nNext=1\r\n");
}

// A write that changes nothing (the value the file holds, a key or a section that is not there to
// delete, a batch of such, the held writes of a scope) leaves the file as it is: its bytes and its
// time of change. A write that changes a value writes the file.
TEST_F(IniTest, AWriteThatChangesNothingLeavesTheFileAsItIs) {
    const QByteArray old = "[Setup]\nBaud = 19200\n[Split]\r\nCorrente=2\r\n";
    writeFile(old);
    const QDateTime written = QFileInfo(path).lastModified();
    // The pause lets a rewrite show up as a later modification time.
    QThread::msleep(20);
    // Each case pairs a label with a write that must change nothing.
    const struct {
        const char* what;
        std::function<bool()> write;
    } unchanged[] = {
        {"the same number", [&] { return ini.WriteInt("Split", "Corrente", 2); }},
        {"the same text, another case of the names", [&] { return ini.WriteString("SETUP", "baud", "19200"); }},
        {"a key that is not there", [&] { return ini.DeleteKey("Split", "Nothing"); }},
        {"a section that is not there", [&] { return ini.DeleteSection("Nothing"); }},
        {"a batch", [&] { return ini.WriteBatch({{"Setup", "Baud", "19200", false}, {"Split", "Corrente", "2", false}}); }},
        {"held writes",
         [&] {
             vyx::ini::DeferredWrites scope;
             return ini.WriteInt("Split", "Corrente", 2) && scope.Finish();
         }},
    };
    // Each no-op still returns true. "19200" equals the trimmed stored value, and names match
    // without case, so these count as unchanged.
    for (const auto& c : unchanged) {
        EXPECT_TRUE(c.write()) << c.what;
        EXPECT_EQ(readFile(), old) << c.what;
        EXPECT_EQ(QFileInfo(path).lastModified(), written) << c.what;
    }
    // A real change rewrites the file, and the planted text shows no other difference. Setup keeps
    // its LF lines and Split its CRLF.
    ASSERT_TRUE(ini.WriteInt("Split", "Corrente", 3));
    EXPECT_EQ(readFile(), "[Setup]\nBaud = 19200\n[Split]\r\nCorrente=3\r\n");
    EXPECT_NE(QFileInfo(path).lastModified(), written);
}
