// The text codec of the data files: what the user types reads back as typed, in any script, and
// every file written before keeps what it reads as and its bytes.
#include "shared/TextCodec.h"

#include <gtest/gtest.h>

using vyx::decodeText;
using vyx::encodeText;

namespace {

std::string hex(const QByteArray& b) { return b.toHex(' ').toStdString(); }

}  // namespace

TEST(TextCodec, TextsInEveryScriptReadBackAsTyped) {
    const struct {
        const char* name;
        QString text;
        QByteArray bytes;  // what the file holds
    } cases[] = {
        {"ASCII", "Morning net 14.200", "Morning net 14.200"},
        {"Latin-1", QString::fromUtf8("Café ü 25°"), "Caf\xE9 \xFC 25\xB0"},
        {"code page 1252", QString::fromUtf8("€ „Zitat“ – Œuvre ™"), "\x80 \x84Zitat\x93 \x96 \x8C" "uvre \x99"},
        // A control character where the code page has none of its own keeps that byte.
        {"undefined byte", QString(QChar(0x81)) + QChar(0x9D), "\x81\x9D"},
        {"Cyrillic", QString::fromUtf8("Москва"), QString::fromUtf8("Москва").toUtf8()},
        {"Greek", QString::fromUtf8("Αθήνα"), QString::fromUtf8("Αθήνα").toUtf8()},
        {"CJK and Hangul", QString::fromUtf8("東京 무선"), QString::fromUtf8("東京 무선").toUtf8()},
        {"beyond the BMP", QString::fromUtf8("QSL 📻"), QString::fromUtf8("QSL 📻").toUtf8()},
        // One character outside the code page makes the whole text UTF-8, the é included.
        {"mixed", QString::fromUtf8("Café Ж"), QString::fromUtf8("Café Ж").toUtf8()},
        // In the code page these bytes would read as UTF-8 ("é"): such a text goes as UTF-8.
        {"looks like UTF-8", QString::fromUtf8("Ã©"), "\xC3\x83\xC2\xA9"},
        // A C1 control character that the code page uses for another letter.
        {"C1 control", QString(QChar(0x80)), "\xC2\x80"},
        {"empty", QString(), QByteArray()},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = encodeText(c.text);
        EXPECT_EQ(hex(bytes), hex(c.bytes)) << c.name;
        EXPECT_EQ(decodeText(bytes), c.text) << c.name;
    }
}

TEST(TextCodec, EveryByteOfAnOldFileReadsAsBeforeAndIsWrittenBackAsItWas) {
    // Each single byte: one character of the code page, written back as that byte.
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString text = decodeText(one);
        ASSERT_EQ(text.size(), 1) << b;
        EXPECT_EQ(hex(encodeText(text)), hex(one)) << b;
    }
    const struct {
        const char* name;
        QByteArray bytes;
        QString text;
    } old[] = {
        {"Latin-1 letters", "Caf\xE9 \xFC 25\xB0", QString::fromUtf8("Café ü 25°")},
        {"euro and quotes", "\x80 \x93x\x94", QString::fromUtf8("€ “x”")},
        // Bytes that are no UTF-8: a truncated sequence, an overlong form, a surrogate, a lone
        // continuation byte, a sequence beyond U+10FFFF.
        {"truncated", "\xE6\x97", QString::fromUtf8("æ—")},
        {"overlong", "\xC0\xAF", QString::fromUtf8("À¯")},
        {"surrogate", "\xED\xA0\x80", QString::fromUtf8("í\u00A0€")},
        {"continuation", "a\xA9", QString::fromUtf8("a©")},
        {"beyond Unicode", "\xF4\x90\x80\x80", QString::fromUtf8("ô\u0090€€")},
    };
    for (const auto& c : old) {
        EXPECT_EQ(decodeText(c.bytes), c.text) << c.name;
        EXPECT_EQ(hex(encodeText(decodeText(c.bytes))), hex(c.bytes)) << c.name;
    }
}

// A file saved by an editor that puts a byte-order mark before UTF-8 reads as if it had none.
TEST(TextCodec, AByteOrderMarkIsNotText) {
    EXPECT_EQ(decodeText("\xEF\xBB\xBF\"Log\"=\"/opt/\xD0\x96/run\"=\"\""), QString::fromUtf8("\"Log\"=\"/opt/Ж/run\"=\"\""));
    EXPECT_EQ(decodeText("\xEF\xBB\xBF"), QString());
}

TEST(TextCodec, EachLineIsEncodedOnItsOwn) {
    // A line added in another script leaves the bytes of the others as they were.
    const QByteArray bytes =
        vyx::encodeLines({QString::fromUtf8("Café"), QString::fromUtf8("Αθήνα"), QString()}, "\r\n");
    EXPECT_EQ(hex(bytes), hex("Caf\xE9\r\n" + QString::fromUtf8("Αθήνα").toUtf8() + "\r\n\r\n"));
}

TEST(TextCodec, TheLeadingPartThatFitsABytesLimit) {
    const QString cyrillic = QString::fromUtf8("Жук");
    const QString emoji = QString::fromUtf8("📻📻");
    const struct {
        const char* name;
        QString text;
        qsizetype maxBytes;
        QString part;
    } cases[] = {
        {"fits", "Morning net", 11, "Morning net"},
        {"ASCII", "Morning net", 7, "Morning"},
        {"code page 1252: one byte a letter", QString::fromUtf8("éééé"), 3, QString::fromUtf8("ééé")},
        {"UTF-8: no letter split", cyrillic, 5, QString::fromUtf8("Жу")},
        {"a pair stays whole", emoji, 7, QString::fromUtf8("📻")},
        {"nothing fits", cyrillic, 1, QString()},
        {"no room", "abc", 0, QString()},
        {"a limit below zero", "abc", -1, QString()},
        {"a limit far below zero", cyrillic, -1000, QString()},
        // The single-byte form of "Ã©" reads as UTF-8, so it is written in UTF-8 (four bytes).
        {"bytes that read as UTF-8", QString::fromUtf8("Ã©Ã©"), 2, QString::fromUtf8("Ã")},
        {"the single-byte form again", QString::fromUtf8("Ã©Ã©"), 3, QString::fromUtf8("Ã©Ã")},
    };
    for (const auto& c : cases) {
        const QString part = vyx::leftFittingBytes(c.text, c.maxBytes);
        EXPECT_EQ(part, c.part) << c.name << ": " << part.toStdString();
        EXPECT_LE(encodeText(part).size(), std::max<qsizetype>(c.maxBytes, 0)) << c.name;
    }
    // A long text in any script is cut within a few bytes of the limit.
    for (const QString& letter : {QStringLiteral("x"), QString::fromUtf8("é"), QString::fromUtf8("Ж"),
                                  QString::fromUtf8("東"), QString::fromUtf8("📻")}) {
        const QByteArray bytes = encodeText(vyx::leftFittingBytes(letter.repeated(5000), 1024));
        EXPECT_LE(bytes.size(), 1024) << letter.toStdString();
        EXPECT_GT(bytes.size(), 1020) << letter.toStdString();
    }
}
