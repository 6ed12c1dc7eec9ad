/*
 * Reads and writes the cell texts of a memory row. Frequencies, tones and the selection flag are
 * read by the rules stated in the header, and numbers, grouped frequencies and bank letters are
 * formatted or parsed. Every function is free and keeps no state. frequencyFromText and
 * checkedFromText both reduce to leadingInteger, and memoryInUse builds on frequencyFromText.
 */
#include "memories/MemoryEntry.h"

namespace vyx {

QString memoryNumberText(int number) { return QString::asprintf("%02d", number); }

MemoryEntry emptyMemory(int number) {
    MemoryEntry e;
    // Only the number and the selection flag are set; every other column stays an empty string.
    // For example, 7 gives "07".
    e[ColNumber] = memoryNumberText(number);
    e[ColSelected] = QStringLiteral("0");
    return e;
}

long long leadingInteger(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > 100000000000000LL) break;  // far beyond any frequency; stop before overflow
        value = value * 10 + (text[i].unicode() - '0');
    }
    return negative ? -value : value;
}

long long frequencyFromText(const QString& text) {
    QString t = text;
    // Dropping points first turns "145.500.000" into 145500000. A text like "145.5" therefore
    // reads as 1455, not 145.
    t.remove('.');
    return leadingInteger(t);
}

double toneFromText(const QString& text) {
    QString t = text.trimmed();
    t.replace(',', '.');
    // The leading decimal number only, as strtod would take it.
    int end = 0;
    // A sign is accepted only in the first position. For example, "88,5 Hz" becomes "88.5 Hz", and
    // the scan stops at 4.
    while (end < t.size() && (t[end].isDigit() || t[end] == '.' || (end == 0 && (t[end] == '-' || t[end] == '+'))))
        ++end;
    bool ok = false;
    double v = t.left(end).toDouble(&ok);
    if (!ok) {
        // "88.5.1" and the like: keep the part before the second point.
        const int second = t.indexOf('.', t.indexOf('.') + 1);
        if (second > 0 && second < end) v = t.left(second).toDouble(&ok);
    }
    return ok ? v : 0.0;
}

bool checkedFromText(const QString& text) { return leadingInteger(text) != 0; }

QString groupedFrequencyText(long long hz) {
    const bool negative = hz < 0;
    QString digits = QString::number(negative ? -hz : hz);
    // Points go in from the right every three digits. 145500000 gets points at 6 and then 3; 1000
    // gets one at 1, giving "1.000"; values below 1000 stay as they are.
    for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, '.');
    return negative ? '-' + digits : digits;
}

bool memoryInUse(const MemoryEntry& entry, long long lowerLimit, long long upperLimit) {
    const long long f = frequencyFromText(entry[ColRxFreq]);
    // Both limits are inclusive. An empty frequency reads 0, so such a row counts as in use only
    // when the lower limit is 0 or below.
    return f >= lowerLimit && f <= upperLimit;
}

int BankLetterToNumber(const QString& letter) {
    static const QString letters = QStringLiteral("ABCDE");
    // The match is case-sensitive, so "a" gives 0.
    if (letter.size() != 1) return 0;
    const int i = letters.indexOf(letter[0]);
    return i < 0 ? 0 : i + 1;
}

QChar bankNumberToLetter(int bank) { return bank >= 1 && bank <= 5 ? QChar('A' + bank - 1) : QChar(); }

}  // namespace vyx
