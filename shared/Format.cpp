// printf-style and message-insert formatting for the language table. Formatting is driven by the
// format text, but never reads past the arguments given nor reinterprets one as another type.
#include "shared/Language.h"

#include <cstdio>

namespace vyx {

// Converts any argument kind to a signed 64-bit value. A double is truncated toward zero. Text is
// parsed with toLongLong and gives 0 when it is not a whole number, so a missing argument (empty
// text) formats as 0.
long long FormatArg::toInt() const {
    switch (kind_) {
    case Int: return i_;
    case UInt: return static_cast<long long>(u_);
    case Double: return static_cast<long long>(d_);
    case Text: return s_.toLongLong();
    }
    // Reached only for a kind outside the four handled ones.
    return 0;
}

// A negative Int wraps modulo 2^64, so -1 under %x prints ffffffffffffffff.
unsigned long long FormatArg::toUInt() const {
    switch (kind_) {
    case Int: return static_cast<unsigned long long>(i_);
    case UInt: return u_;
    case Double: return static_cast<unsigned long long>(d_);
    case Text: return s_.toULongLong();
    }
    return 0;
}

double FormatArg::toDouble() const {
    switch (kind_) {
    case Int: return static_cast<double>(i_);
    case UInt: return static_cast<double>(u_);
    case Double: return d_;
    case Text: return s_.toDouble();
    }
    return 0;
}

QString FormatArg::toText() const {
    switch (kind_) {
    case Int: return QString::number(i_);
    case UInt: return QString::number(u_);
    // Qt's default number format with six significant digits: 3.14159265 gives "3.14159".
    case Double: return QString::number(d_);
    case Text: return s_;
    }
    return QString();
}

namespace {

// Cap on every width and precision, whether taken from the format or from a '*' argument, so the
// buffer in cFormat has room for the result.
constexpr int kMaxWidth = 4096;

// One parsed directive. A null conversion means the text after '%' is not a valid directive and is
// copied as it stands.
struct Spec {
    QString flags;
    int width = -1;       // -1: none
    bool widthStar = false;
    int precision = -1;   // -1: none
    bool precisionStar = false;
    QChar conversion;     // 0 when the directive is not valid
    int length = 0;       // characters consumed after the '%'
};

bool isConversion(QChar c) { return QStringLiteral("diouxXcsSeEfFgGaApn").contains(c); }

// Parses the directive after a '%' at format[pos].
Spec parseSpec(const QString& f, int pos) {
    Spec s;
    int i = pos;
    while (i < f.size() && QStringLiteral("-+ #0").contains(f[i])) s.flags += f[i++];
    if (i < f.size() && f[i] == '*') {
        s.widthStar = true;
        ++i;
    } else {
        int w = 0;
        bool any = false;
        while (i < f.size() && f[i].isDigit()) {
            // Clamped at each digit so a long run cannot overflow: "99999" gives 4096.
            w = std::min(w * 10 + f[i++].digitValue(), kMaxWidth);
            any = true;
        }
        if (any) s.width = w;
    }
    if (i < f.size() && f[i] == '.') {
        ++i;
        if (i < f.size() && f[i] == '*') {
            s.precisionStar = true;
            ++i;
        } else {
            int p = 0;
            while (i < f.size() && f[i].isDigit()) p = std::min(p * 10 + f[i++].digitValue(), kMaxWidth);
            // A '.' with no digits gives precision 0, as in printf.
            s.precision = p;
        }
    }
    // Length modifiers are accepted and ignored: arguments carry their own size.
    while (i < f.size() && QStringLiteral("hlLqjzt").contains(f[i])) ++i;
    // Also skips the "I64" and "I32" size prefixes; like the other length modifiers they change
    // nothing.
    if (i + 2 < f.size() + 0 && f[i] == 'I' && ((f[i + 1] == '6' && f[i + 2] == '4') || (f[i + 1] == '3' && f[i + 2] == '2')))
        i += 3;
    if (i < f.size() && isConversion(f[i])) {
        s.conversion = f[i];
        ++i;
    }
    // Counts what was consumed after the '%', also when no conversion was found, so callers skip
    // or copy exactly that text.
    s.length = i - pos;
    return s;
}

// Pads with spaces only: on the right with the '-' flag, on the left otherwise. The '0' flag has
// no effect here.
QString pad(const QString& text, const Spec& s) {
    if (s.width <= text.size()) return text;
    const QString fill(s.width - text.size(), QChar(' '));
    return s.flags.contains('-') ? text + fill : fill + text;
}

// Rebuilds a C directive from the parsed flags, width and precision plus the given length and
// conversion, so the snprintf length always matches the 64-bit or double value passed.
QString cFormat(const Spec& s, const char* lengthAndConv, auto value) {
    QByteArray directive = "%" + s.flags.toLatin1();
    if (s.width >= 0) directive += QByteArray::number(s.width);
    if (s.precision >= 0) directive += "." + QByteArray::number(s.precision);
    directive += lengthAndConv;
    char buf[kMaxWidth * 2 + 400];
    // snprintf writes at most sizeof buf bytes, so a longer output is cut short.
    std::snprintf(buf, sizeof buf, directive.constData(), value);
    return QString::fromLatin1(buf);
}

}  // namespace

// Lists the argument kinds a format takes, in order: one '*' per star width or precision and one
// letter per conversion, with 'i' folded into 'd'. For example, "%-*.*s %5i%%" gives "**sd".
QString printfConversions(const QString& format) {
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        const Spec s = parseSpec(format, i + 1);
        if (s.widthStar) out += '*';
        if (s.precisionStar) out += '*';
        if (!s.conversion.isNull()) {
            QChar c = s.conversion;
            if (c == 'i') c = 'd';
            out += c;
        }
        // Skips the parsed directive so its characters are not scanned again.
        i += s.length;
    }
    return out;
}

QString formatPrintf(const QString& format, const std::vector<FormatArg>& args) {
    QString out;
    size_t next = 0;
    // A missing argument formats as 0, or as the empty text for %s and %c.
    auto take = [&]() -> FormatArg { return next < args.size() ? args[next++] : FormatArg(QString()); };
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Spec s = parseSpec(format, i + 1);
        if (s.conversion.isNull()) {  // not a conversion: the text stays as it is
            // Copies the '%' and everything consumed after it.
            out += format.mid(i, s.length + 1);
            i += s.length;
            continue;
        }
        i += s.length;
        if (s.widthStar) {
            long long w = take().toInt();
            // A negative star width means left alignment, as in printf: -5 becomes width 5 with
            // the '-' flag.
            if (w < 0) {
                s.flags += '-';
                w = -w;
            }
            s.width = static_cast<int>(std::min<long long>(w, kMaxWidth));
        }
        if (s.precisionStar) {
            long long p = take().toInt();
            // A negative star precision counts as none.
            s.precision = p < 0 ? -1 : static_cast<int>(std::min<long long>(p, kMaxWidth));
        }
        const char conv = s.conversion.toLatin1();
        switch (conv) {
        case 'd': case 'i': out += cFormat(s, "lld", take().toInt()); break;
        case 'u': out += cFormat(s, "llu", take().toUInt()); break;
        case 'o': out += cFormat(s, "llo", take().toUInt()); break;
        case 'x': out += cFormat(s, "llx", take().toUInt()); break;
        case 'X': out += cFormat(s, "llX", take().toUInt()); break;
        case 'p': {
            Spec p = s;
            // Always zero-padded to 8 uppercase hex digits: 255 gives "000000FF".
            p.flags = "0";
            p.width = 8;
            p.precision = -1;
            out += cFormat(p, "llX", take().toUInt());
            break;
        }
        case 'c': {
            const FormatArg a = take();
            // Text gives its first character. A number gives its low byte as a Latin-1 character,
            // so 321 gives 'A'.
            const QChar ch = a.kind() == FormatArg::Text ? (a.toText().isEmpty() ? QChar() : a.toText()[0])
                                                         : QChar(static_cast<ushort>(a.toInt() & 0xFF));
            out += pad(ch.isNull() ? QString() : QString(ch), s);
            break;
        }
        case 's': case 'S': {
            QString text = take().toText();
            // The precision caps the number of characters shown.
            if (s.precision >= 0) text.truncate(s.precision);
            out += pad(text, s);
            break;
        }
        case 'n': take(); break;  // never writes through an argument
        default: {
            char lc[2] = {conv, 0};
            QByteArray conversion = QByteArray(lc);
            // The remaining conversions (e, E, f, F, g, G, a, A) format the argument as a double.
            out += cFormat(s, conversion.constData(), take().toDouble());
            break;
        }
        }
    }
    return out;
}

// Expands %1 to %99 with the inserts, where an absent insert gives empty text, and %1!fmt! with
// printf formatting of the insert. It also handles the escapes below. A lone '%' at the very end
// is kept.
QString formatMessage(const QString& format, const QStringList& inserts) {
    QString out;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const QChar n = format[i + 1];
        if (n.isDigit() && n != '0') {
            int num = n.digitValue();
            int j = i + 2;
            // A following digit is always taken as part of the number, so "%12" means insert 12.
            if (j < format.size() && format[j].isDigit()) num = num * 10 + format[j++].digitValue();
            QString value = num - 1 < inserts.size() ? inserts[num - 1] : QString();
            // %n!fmt! formats the insert printf-style.
            if (j < format.size() && format[j] == '!') {
                const int close = format.indexOf('!', j + 1);
                if (close > j) {
                    const QString directive = "%" + format.mid(j + 1, close - j - 1);
                    bool isNumber = false;
                    const long long v = value.toLongLong(&isNumber);
                    // An insert that parses as a whole number is formatted as a number unless the
                    // directive ends in 's': insert "42" with "%1!04d!" gives "0042".
                    value = isNumber && !directive.endsWith('s') ? formatPrintf(directive, {FormatArg(v)})
                                                                 : formatPrintf(directive, {FormatArg(value)});
                    // Without a closing '!', j stays on the '!', which is then copied as text.
                    j = close + 1;
                }
            }
            out += value;
            // One before j because the loop's ++i moves on to j.
            i = j - 1;
            continue;
        }
        switch (n.toLatin1()) {
        // %0 ends the output here; the rest of the format is dropped.
        case '0': return out;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '%': out += '%'; break;
        case '.': out += '.'; break;
        case '!': out += '!'; break;
        case ' ': out += ' '; break;
        // An unknown escape keeps both the '%' and the character.
        default: out += c; out += n; break;
        }
        ++i;
    }
    return out;
}

}  // namespace vyx
