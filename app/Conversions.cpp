/*
 * Converts between panel values and CI-V data bytes. Frequencies, counters, tones and DTCS codes
 * become packed BCD by printing the number as zero-padded decimal text and packing its digits in
 * pairs, and they are read back nibble by nibble. Tone and DTCS texts are first snapped onto their
 * code tables by tableIndex, so every value packed is a table entry. Mode names and codes share
 * one lookup table, and levels are rescaled between the 0-255 byte and percent.
 */
#include "app/Conversions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vyx {

namespace {

// Any character other than '0'..'9', such as a sign or a blank, packs as digit 0.
int digitValue(char c) { return (c >= '0' && c <= '9') ? c - '0' : 0; }

// "%02x" / "%02X" of a byte's two nibbles read as decimal digits; -1 marks a non-digit nibble.
int nibbleDigit(std::uint8_t nibble) { return nibble <= 9 ? nibble : -1; }

struct ModeName {
    int code;
    const char* name;
};
// Searched front to back, and the first entry whose code or name matches wins.
constexpr ModeName kModes[] = {
    {0x00, "LSB"}, {0x01, "USB"}, {0x02, "AM"},     {0x03, "CW"}, {0x04, "RTTY"},
    {0x05, "FM"},  {0x06, "WFM"}, {0x07, "CW-R"},   {0x08, "RTTY-R"}, {0x17, "DV"},
};

// The table entry that a value falls on: the exact entry, the entry below the first one above the
// value, or for a value below the first entry the first entry; -1 when the value lies above the
// last entry. Every entry, the last one included, can be chosen.
template <typename T, std::size_t N>
int tableIndex(const T (&table)[N], double value) {
    // For 88.6 in the tone table, 88.6 lies between 88.5 (index 8) and 91.5, so 8 is returned. A
    // value of 50.0 is below 67.0 and returns 0 at the first test.
    for (std::size_t i = 0; i < N; ++i) {
        if (value == double(table[i]) || value < double(table[i]))
            return int(i);
        if (i + 1 < N && value > double(table[i]) && value < double(table[i + 1]))
            return int(i);
    }
    return -1;
}

}  // namespace

const double kToneTable[kToneCount] = {
    67.0,  69.3,  71.9,  74.4,  77.0,  79.7,  82.5,  85.4,  88.5,  91.5,  94.8,  97.4,  100.0,
    103.5, 107.2, 110.9, 114.8, 118.8, 123.0, 127.3, 131.8, 136.5, 141.3, 146.2, 151.4, 156.7,
    159.8, 162.2, 165.5, 167.9, 171.3, 173.8, 177.3, 179.9, 183.5, 186.2, 189.9, 192.8, 196.6,
    199.5, 203.5, 206.5, 210.7, 218.1, 225.7, 229.1, 233.6, 241.8, 250.3, 254.1,
};

const int kDtcsTable[kDtcsCount] = {
    23,  25,  26,  31,  32,  36,  43,  47,  51,  53,  54,  65,  71,  72,  73,  74,  114, 115,
    116, 122, 125, 131, 132, 134, 143, 145, 152, 155, 156, 162, 165, 172, 174, 205, 212, 223,
    225, 226, 243, 244, 245, 246, 251, 252, 255, 261, 263, 265, 266, 271, 274, 306, 311, 315,
    325, 331, 332, 343, 346, 351, 356, 364, 365, 371, 411, 412, 413, 423, 431, 432, 445, 446,
    452, 454, 455, 462, 464, 465, 466, 503, 506, 516, 523, 526, 532, 546, 565, 606, 612, 624,
    627, 631, 632, 654, 662, 664, 703, 712, 723, 731, 732, 734, 743, 754,
};

int FrequencyToBcd(int hz, std::uint8_t out[5], int lowerLimit, int upperLimit) {
    for (int k = 0; k < 5; ++k)
        out[k] = 0;
    // The output is already zeroed, so a rejected frequency packs five 00 bytes; a negative hz is
    // rejected even when lowerLimit is negative.
    if (hz < lowerLimit || hz > upperLimit || hz < 0)
        return 0;
    char digits[16];
    // Ten digits with leading zeros, with digit pairs taken from the end: 14250000 prints
    // "0014250000" and packs as 00 00 25 14 00.
    std::snprintf(digits, sizeof digits, "%010d", hz);
    for (int k = 0; k < 5; ++k)
        out[k] = std::uint8_t(digitValue(digits[8 - 2 * k]) * 16 + digitValue(digits[9 - 2 * k]));
    return hz;
}

int BcdToNumber(const std::uint8_t* frame, int length) {
    int high, low;
    switch (length) {
    case 11: high = 9; low = 5; break;
    case 9: high = 7; low = 5; break;
    case 5: high = 4; low = 0; break;
    default: return 0;
    }
    long long value = 0;
    // Reads the highest byte first and its high nibble before the low one, so an 11-byte answer
    // with bytes 5..9 = 00 00 25 14 00 yields the digits 0014250000, that is 14250000.
    for (int i = high; i >= low; --i) {
        for (int d : {nibbleDigit(frame[i] >> 4), nibbleDigit(frame[i] & 0x0F)}) {
            if (d < 0)
                return int(value);
            value = value * 10 + d;
            if (value > 0x7FFFFFFF)
                return int(value / 10);  // ten digits above the int range: keep what fits
        }
    }
    return int(value);
}

void NumberToBcd2(std::uint8_t out[2], int value) {
    char text[16];
    // Packs the first four printed characters pairwise: 7 prints "0007" and gives 00 07.
    std::snprintf(text, sizeof text, "%04d", value);
    out[0] = std::uint8_t(digitValue(text[0]) * 16 + digitValue(text[1]));
    out[1] = std::uint8_t(digitValue(text[2]) * 16 + digitValue(text[3]));
}

void NumberToBcd1(std::uint8_t out[1], int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    out[0] = std::uint8_t(digitValue(text[0]) * 16 + digitValue(text[1]));
}

int Bcd1ToNumber(std::uint8_t in) {
    const int hi = in >> 4, lo = in & 0x0F;
    // A nibble above 9 reads as 0, so 0x4A gives 40.
    return (hi <= 9 ? hi : 0) * 10 + (lo <= 9 ? lo : 0);
}

int Bcd2ToNumber(const std::uint8_t in[2]) { return Bcd1ToNumber(in[0]) * 100 + Bcd1ToNumber(in[1]); }

int ModeNameToCode(const QString& name) {
    for (const ModeName& m : kModes)
        if (name == QLatin1String(m.name))
            return m.code;
    return -1;
}

QString ModeCodeToName(int code) {
    for (const ModeName& m : kModes)
        if (m.code == code)
            return QString::fromLatin1(m.name);
    return QString();
}

int LevelToPercent(int level) {
    if (level <= 0)
        return 0;
    if (level >= 255)
        return 100;
    // For level 128, (25600 + 256) / 512 = 50. The clamps pin 255 to exactly 100.
    return (level * 100 * 2 + 256) / (2 * 256);  // level / 256 x 100, half up
}

int PercentToLevel(int percent) {
    if (percent <= 0)
        return 0;
    if (percent >= 100)
        return 255;
    // For 50 percent, (25600 + 100) / 200 = 128. Without the clamp, 100 percent would give 256,
    // which no byte holds.
    return (percent * 256 * 2 + 100) / (2 * 100);  // percent x 256 / 100, half up
}

int FilterNumberFromText(const QString& buttonText) {
    if (buttonText.isEmpty())
        return 0;
    const QChar last = buttonText.back();
    // Only the last character counts, so "FIL12" gives 2.
    return last.isDigit() ? last.digitValue() : 0;
}

double ToneBcdToHz(const std::uint8_t bytes[3]) {
    char text[16];
    // Printing the BCD bytes as hex yields their decimal digits as text, which strtol reads in
    // base 10: 00 08 85 prints "000885" and reads as 885 tenths.
    std::snprintf(text, sizeof text, "%02x%02x%02x", bytes[0], bytes[1], bytes[2]);
    return double(std::strtol(text, nullptr, 10)) / 10.0;
}

QString NormalizeToneText(const QString& text) {
    // An empty text counts as 0, which lies below the table and becomes the first tone.
    QString t = text.isEmpty() ? QStringLiteral("0") : text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double value = t.trimmed().toDouble(&ok);
    if (!ok) {
        // Like atof: the leading number, if any.
        const QByteArray latin = t.toLatin1();
        value = std::atof(latin.constData());
    }
    const int index = tableIndex(kToneTable, value);
    return QString::asprintf("%.1f", index < 0 ? kToneTable[0] : kToneTable[index]);
}

void ToneTextToBcd(const QString& text, std::uint8_t out[3]) {
    const QString tone = NormalizeToneText(text);
    int tenths = 0;
    // Collects the digits of the normalised "%.1f" text as tenths: "254.1" gives 2541, which still
    // fits four BCD digits.
    for (QChar c : tone)
        if (c.isDigit())
            tenths = tenths * 10 + c.digitValue();
    out[0] = 0x00;
    NumberToBcd2(out + 1, tenths);
}

QString DtcsBcdToText(const std::uint8_t bytes[3]) {
    // Printing the code bytes as hex gives four digits plus the dash, and right(4) drops the
    // leading digit: 07 54 prints "0754-" and becomes "754-".
    QString code = QString::asprintf("%02x%02x-", bytes[1], bytes[2]).right(4);
    const QString polarity = QString::asprintf("%02x", bytes[0]);
    // Only a nibble of exactly 1 counts as reversed; any other nibble gives 'N'.
    code += polarity.at(0) == QLatin1Char('1') ? QLatin1Char('R') : QLatin1Char('N');
    code += polarity.at(1) == QLatin1Char('1') ? QLatin1Char('R') : QLatin1Char('N');
    return code;
}

QString NormalizeDtcsText(const QString& text) {
    if (text.size() < 6)
        return QStringLiteral("023-NN");
    const QByteArray head = text.left(3).toLatin1();
    // atoi reads the leading digits of the first three characters. A text with none gives 0 and so
    // the first code, 023.
    const int value = std::atoi(head.constData());
    const int index = tableIndex(kDtcsTable, double(value));
    QString result = QString::asprintf("%03i-", index < 0 ? kDtcsTable[0] : kDtcsTable[index]);
    // Characters 4 and 5 are kept only when they are 'N' or 'R'. Character 3 is not checked and
    // becomes '-' in any case.
    for (int pos : {4, 5}) {
        const QChar c = text.at(pos);
        result += (c == QLatin1Char('N') || c == QLatin1Char('R')) ? c : QLatin1Char('N');
    }
    return result;
}

void DtcsTextToBcd(const QString& text, std::uint8_t out[3]) {
    const QString norm = NormalizeDtcsText(text);
    // A reversed transmit adds 10 and a reversed receive adds 1, so the packed byte carries
    // transmit in its high nibble and receive in its low one.
    const int polarity = (norm.at(4) == QLatin1Char('N') ? 0 : 10) + (norm.at(5) == QLatin1Char('N') ? 0 : 1);
    NumberToBcd1(out, polarity);
    NumberToBcd2(out + 1, norm.left(3).toInt());
}

void DuplexOffsetToBcd(int kHz, std::uint8_t& sub, std::uint8_t data[2]) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", kHz);
    // The sub-command carries the lowest printed digit in its high nibble, data[0] carries the two
    // middle digits, and data[1] carries the highest digit alone.
    const int d0 = digitValue(text[0]), d1 = digitValue(text[1]), d2 = digitValue(text[2]), d3 = digitValue(text[3]);
    sub = std::uint8_t(d3 * 16);
    data[0] = std::uint8_t(d1 * 16 + d2);
    data[1] = std::uint8_t(d0);
}

}  // namespace vyx
