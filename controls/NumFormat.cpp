/*
 * Converts between a number's raw digit string and its shown text. format lays out the digits with
 * zero padding, separators and sign; strip reverses that, and both map caret positions between the
 * two forms. valueDigits turns a double into raw digits, and valueOf reads a shown text back as a
 * double.
 */
#include "controls/NumFormat.h"

#include <cmath>

namespace vyx {

void NumFormat::setFormat(int decimalsArg, char separator, int minDigitsArg, int maxDigitsArg,
                          bool showSignArg, bool signFirstArg) {
    decimalSeparator = separator ? QChar(QLatin1Char(separator)) : QChar();
    // Without a decimal separator there are no decimals, yet minDigits still uses decimalsArg:
    // with 2 decimals at least 3 digits are shown.
    decimals = separator ? decimalsArg : 0;
    groupSeparator = QLatin1Char('.');
    minDigits = std::max(minDigitsArg, decimalsArg + 1);
    maxDigits = std::max(maxDigitsArg, minDigitsArg);
    showSign = showSignArg;
    signFirst = signFirstArg;
}

QString NumFormat::format(const QString& digitsIn, QChar signChar, int* caret) const {
    QString digits = digitsIn;
    int pos = caret ? *caret : 0;
    if (digits.size() < minDigits) {
        const int added = minDigits - int(digits.size());
        digits.prepend(QString(added, QLatin1Char('0')));
        pos += added;
    }
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 3);
    const int last = int(digits.size()) - 1;
    // point is the index of the last integer digit: the decimal separator follows it, and a group
    // separator follows every third digit before it, so with 2 decimals "123456" becomes
    // "1.234,56" when ',' is the decimal separator.
    const int point = last - decimals;
    int shift = 0;
    for (int i = last; i >= 0; --i) {
        QChar behind;
        if (i < point && (point - i) % 3 == 0) behind = groupSeparator;
        else if (i == point && decimals > 0) behind = decimalSeparator;
        if (!behind.isNull() && behind.unicode() > 0) {
            out.prepend(behind);
            // A separator placed after a digit left of the caret moves the caret one place right.
            if (i < pos) ++shift;
        }
        out.prepend(digits.at(i));
    }
    pos += shift;
    if (showSign) {
        if (signFirst) {
            out.prepend(signChar);
            ++pos;
        } else {
            out.append(signChar);
        }
    }
    if (caret) *caret = pos;
    return out;
}

QString NumFormat::strip(const QString& text, int* pos1, int* pos2) const {
    QString out;
    out.reserve(text.size());
    int p1 = pos1 ? *pos1 : 0, p2 = pos2 ? *pos2 : 0;
    int d1 = 0, d2 = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only separators and signs are removed; every other character, letters included, stays in
        // the result.
        const bool removed = (!decimalSeparator.isNull() && c == decimalSeparator) ||
                             (!groupSeparator.isNull() && c == groupSeparator) ||
                             c == QLatin1Char('+') || c == QLatin1Char('-');
        if (removed) {
            if (i < p1) ++d1;
            if (i < p2) ++d2;
        } else {
            out.append(c);
        }
    }
    p1 -= d1;
    p2 -= d2;
    // Leading zeros are dropped, so "0,05" strips to "5"; the positions move back with them but
    // never below 0.
    while (!out.isEmpty() && out.at(0) == QLatin1Char('0')) {
        out.remove(0, 1);
        if (p1 > 0) --p1;
        if (p2 > 0) --p2;
    }
    if (pos1) *pos1 = p1;
    if (pos2) *pos2 = p2;
    return out;
}

QString NumFormat::valueDigits(double value, int decimals, bool* negative) {
    // Negative zero counts as not negative.
    if (negative) *negative = std::signbit(value) && value != 0.0;
    if (!std::isfinite(value)) return QString();
    QString s = QString::number(std::fabs(value), 'f', std::max(decimals, 0));
    s.remove(QLatin1Char('.'));
    int lead = 0;
    while (lead < s.size() && s.at(lead) == QLatin1Char('0')) ++lead;
    return s.mid(lead);
}

double NumFormat::valueOf(const QString& text) const {
    bool negative = text.startsWith(QLatin1Char('-'));
    if (showSign && !signFirst && text.endsWith(QLatin1Char('-'))) negative = true;
    QString digits = strip(text);
    if (decimals > 0) {
        // Short digit strings get zeros in front so the point has an integer part: "5" with 2
        // decimals reads as 0.05.
        if (digits.size() <= decimals) digits.prepend(QString(decimals, QLatin1Char('0')));
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    }
    // Only the leading number counts (digits and one point), as atof reads it.
    int n = 0;
    bool point = false;
    for (; n < digits.size(); ++n) {
        const QChar c = digits.at(n);
        if (c == QLatin1Char('.') && !point) point = true;
        else if (c.unicode() < '0' || c.unicode() > '9') break;
    }
    digits.truncate(n);
    const double v = digits.toDouble();
    return negative ? -v : v;
}

}  // namespace vyx
