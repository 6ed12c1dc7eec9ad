#include "shared/TextCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace vyx {

namespace {

// Code page 1252 in 0x80-0x9F; the five bytes it leaves undefined stand for the control
// characters of the same number, as the system's own conversion has them, so that every byte
// reads as one character and is written back as that byte.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t singleByteChar(std::uint8_t b) { return (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : char16_t(b); }

// The byte of a character in code page 1252, or -1 when it has none.
int singleByte(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
    // A C1 control character has a byte of its own only where code page 1252 defines none.
    if (c < 0xA0) return kHighControls[c - 0x80] == c ? int(c) : -1;
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c) return int(0x80 + i);
    return -1;
}

bool isContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) and hold at least one byte above 0x7F.
bool isMultiByteUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    bool multi = false;
    for (qsizetype i = 0; i < n;) {
        const std::uint8_t b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        multi = true;
        int length = 0;
        std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > n || p[i + 1] < low || p[i + 1] > high) return false;
        for (int k = 2; k < length; ++k)
            if (!isContinuation(p[i + k])) return false;
        i += length;
    }
    return multi;
}

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<std::uint8_t>(c) >= 0x80) return false;
    return true;
}

// The single-byte form of a text, or nothing when a character does not fit.
std::optional<QByteArray> singleByteForm(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = singleByte(text[i].unicode());
        if (b < 0) return std::nullopt;
        out[i] = char(b);
    }
    return out;
}

}  // namespace

QString decodeText(QByteArrayView bytes) {
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    if (isMultiByteUtf8(bytes)) return QString::fromUtf8(bytes);  // without a leading byte-order mark
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) out[i] = QChar(singleByteChar(static_cast<std::uint8_t>(bytes[i])));
    return text;
}

QByteArray encodeText(QStringView text) {
    std::optional<QByteArray> single = singleByteForm(text);
    if (single && !isMultiByteUtf8(*single)) return *std::move(single);
    return text.toUtf8();
}

QString leftFittingBytes(QStringView text, qsizetype maxBytes) {
    // No room at all: nothing fits, not even the empty text's measure below it.
    if (maxBytes <= 0) return QString();
    qsizetype n = std::min(text.size(), maxBytes);
    for (;;) {
        // A surrogate pair stays whole.
        if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate()) --n;
        const qsizetype bytes = encodeText(text.left(n)).size();
        if (bytes <= maxBytes) return text.left(n).toString();
        // A character takes at most three bytes (a pair of two takes four): leaving out a third
        // of the excess in characters never passes the longest part that fits in UTF-8.
        n -= std::max<qsizetype>(1, (bytes - maxBytes) / 3);
    }
}

QString oneLineText(QStringView text) {
    QString out = text.toString();
    for (QChar& c : out) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    }
    return out;
}

QByteArray encodeLine(QStringView text) { return encodeText(oneLineText(text)); }

int unitsOfCharBefore(QStringView text, qsizetype at) {
    return at >= 2 && at <= text.size() && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate() ? 2 : 1;
}

int unitsOfCharAfter(QStringView text, qsizetype at) {
    return at >= 0 && at + 2 < text.size() && text[at + 1].isHighSurrogate() && text[at + 2].isLowSurrogate() ? 2 : 1;
}

QByteArray encodeLines(const QStringList& lines, QByteArrayView lineEnd) {
    QByteArray out;
    for (const QString& line : lines) {
        out += encodeLine(line);
        out += lineEnd;
    }
    return out;
}

void ReadLineBytes::note(int key, const QString& text, QByteArrayView bytes) {
    // A line that would be written in the same bytes needs nothing kept.
    if (encodeLine(text) != bytes)
        lines_.insert(key, Read{text, bytes.toByteArray()});
    else
        lines_.remove(key);
}

QString ReadLineBytes::read(int key, QByteArrayView bytes) {
    QString text = decodeText(bytes);
    note(key, text, bytes);
    return text;
}

QByteArray ReadLineBytes::line(int key, const QString& text, qsizetype maxBytes) const {
    if (key >= 0) {
        const auto found = lines_.constFind(key);
        if (found != lines_.cend() && found->text == text) return found->bytes;
    }
    if (maxBytes < 0) return encodeLine(text);
    return encodeText(leftFittingBytes(oneLineText(text), maxBytes));
}

QList<int> ReadLineBytes::inOrder(qsizetype count) {
    QList<int> keys(count);
    for (qsizetype i = 0; i < count; ++i) keys[i] = int(i);
    return keys;
}

QByteArray ReadLineBytes::encodeLines(const QStringList& lines, const QList<int>& keys, QByteArrayView lineEnd) const {
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += line(keys.value(i, -1), lines[i]);
        out += lineEnd;
    }
    return out;
}

}  // namespace vyx
