#include "mainwindow/PanelClipboard.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace vyx {

namespace {

// The number of one token: digits with at most one decimal mark; with a decimal mark other
// than '.', dots group the thousands and are dropped. False for anything else.
bool tokenNumber(const QString& token, char mark, double& out) {
    if (token.isEmpty()) return false;
    QString digits;
    bool seenMark = false;
    bool seenDigit = false;
    for (const QChar c : token) {
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            seenDigit = true;
        } else if (c == QLatin1Char(mark)) {
            if (seenMark) return false;
            seenMark = true;
            digits += QLatin1Char('.');
        } else if (c == QLatin1Char('.') && mark != '.') {
            // grouping of thousands
        } else {
            return false;
        }
    }
    if (!seenDigit) return false;
    bool ok = false;
    out = digits.toDouble(&ok);
    return ok && std::isfinite(out);
}

}  // namespace

ClipboardRequest readClipboardText(const QString& text, const ClipboardSettings& s) {
    ClipboardRequest r;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return r;
    if (!s.pttOn.isEmpty() && trimmed == s.pttOn) {
        r.kind = ClipboardRequest::PttOn;
        return r;
    }
    if (!s.pttOff.isEmpty() && trimmed == s.pttOff) {
        r.kind = ClipboardRequest::PttOff;
        return r;
    }
    QStringList tokens = trimmed.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // A cluster spot line: "DX de <call>: <frequency> <call> ...".
    if (tokens.size() >= 3 && tokens.at(0).compare(QLatin1String("DX"), Qt::CaseInsensitive) == 0 &&
        tokens.at(1).compare(QLatin1String("de"), Qt::CaseInsensitive) == 0) {
        int at = 2;
        if (!tokens.at(2).endsWith(QLatin1Char(':'))) {
            // "DX de K1ABC : 14074.0"
            if (tokens.size() < 4 || tokens.at(3) != QLatin1String(":")) return r;
            at = 3;
        }
        tokens = tokens.mid(at + 1);
        if (tokens.isEmpty()) return r;
    }
    double number = 0;
    if (!tokenNumber(tokens.at(0), s.decimalMark, number)) return r;
    const double hz = number * double(s.multiplier);
    if (hz < double(s.lowerLimit) || hz > double(s.upperLimit)) return r;
    r.kind = ClipboardRequest::Tune;
    // Rounded: 7010.1 kHz is 7010100 Hz, although 7010.1 x 1000 lands just below it.
    r.hz = static_cast<int>(std::llround(hz));
    return r;
}

}  // namespace vyx
