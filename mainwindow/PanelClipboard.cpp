#include "mainwindow/PanelClipboard.h"

#include <QByteArray>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace vyx {

namespace {

// The number at the start of `text` as the C library reads it, whatever the user's locale:
// leading blanks skipped, the rest ignored, 0 when the text does not begin with a number.
double leadingNumber(const QByteArray& text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c ? strtod_l(text.constData(), nullptr, c) : std::strtod(text.constData(), nullptr);
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// With a decimal mark other than '.': the number the text begins with, its digits kept, each
// decimal mark made a '.', the dots that group the thousands dropped ("14.074,5" is 14074.5).
// Only the number at the start counts, as with '.': the digits of a call sign before it, or
// of words after it, are no part of it.
double leadingNumberWithMark(const QByteArray& text, char mark) {
    int i = 0;
    while (i < text.size() && isBlank(text.at(i))) ++i;
    QByteArray number;
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (isDigit(c))
            number += c;
        else if (c == mark)
            number += '.';
        else if (c != '.')
            break;
    }
    return leadingNumber(number);
}

bool beginsWith(const QString& text, const QString& marker) {
    // An empty marker would match every text and key the transmitter on every copy.
    return !marker.isEmpty() && text.startsWith(marker);
}

}  // namespace

ClipboardRequest readClipboardText(const QString& text, const ClipboardSettings& s) {
    ClipboardRequest r;
    if (beginsWith(text, s.pttOn)) {
        r.kind = ClipboardRequest::PttOn;
        return r;
    }
    if (beginsWith(text, s.pttOff)) {
        r.kind = ClipboardRequest::PttOff;
        return r;
    }
    const QByteArray bytes = text.toLatin1();
    const double number = s.decimalMark == '.' ? leadingNumber(bytes) : leadingNumberWithMark(bytes, s.decimalMark);
    const double hz = number * double(s.multiplier);
    if (!std::isfinite(hz) || hz < double(s.lowerLimit) || hz > double(s.upperLimit)) return r;
    r.kind = ClipboardRequest::Tune;
    // Rounded: 7010.1 kHz is 7010100 Hz, although 7010.1 x 1000 lands just below it.
    r.hz = static_cast<int>(std::llround(hz));
    return r;
}

}  // namespace vyx
