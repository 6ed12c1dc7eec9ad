/*
 * Reads and writes values of an INI-format file at path_ through vyx::ini, with names and values
 * converted by encodeText and decodeText. Getters read the value as text through ReadRaw and parse
 * it; setters format text and write it through WriteString, or call the engine directly for
 * deletes, batches and whole sections. Each engine call first clears lastError_, so LastError
 * gives the reason of the most recent call only. Integers are stored as text in base 2, 8, 10 or
 * 16, points and rectangles as hex of little-endian 32-bit values. The char-buffer variants copy
 * zero-separated lists. Add, Toggle, Copy and Move are a read followed by a write.
 */
#include "shared/Ini.h"

#include "shared/IniEngine.h"
#include "shared/TextCodec.h"

#include <charconv>
#include <cstring>

namespace {

// Default passed by KeyExists: a read that returns anything else found the key.
const char* const kKeyTestDefault = "{63788286-AE30-4D6B-95DF-3B451C1C79F9}";

// Names and values as the file holds them: each one on its own in the single-byte code page when
// it fits, else in UTF-8 (shared/TextCodec.h).
QByteArray bytes(const QString& s) { return vyx::encodeText(s); }
QString text(const QByteArray& b) { return vyx::decodeText(b); }

// Any other base, including 0, is read and written as decimal.
int normalBase(int base) { return (base == 2 || base == 8 || base == 16) ? base : 10; }

int digitValue(QChar ch) {
    const char c = ch.toLatin1();
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // 99 is beyond every base, so any non-digit ends the number.
    return 99;
}

// The first 64 characters as an unsigned 32-bit number: optional blanks and sign, the digits of
// the base up to the first other character; a minus negates modulo 2^32; a magnitude beyond 32
// bits gives all bits set.
std::uint32_t parseUnsigned(const QString& value, int base) {
    const QString s = value.left(64);
    int i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' || s[i] == '\v' || s[i] == '\f'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // In base 16 a "0x" prefix is skipped only when a hex digit follows: "0x1F" gives 31, while
    // "0x" alone gives 0.
    if (base == 16 && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        i + 2 < s.size() && digitValue(s[i + 2]) < 16)
        i += 2;
    std::uint64_t v = 0;
    bool overflow = false;
    for (; i < s.size(); ++i) {
        int d = digitValue(s[i]);
        if (d >= base) break;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFull) {
            overflow = true;
            v = 0xFFFFFFFFull;  // keep reading digits without growing
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    std::uint32_t r = static_cast<std::uint32_t>(v);
    // Unsigned negation: "-1" gives 0xFFFFFFFF, which GetInt casts back to -1.
    return negative ? static_cast<std::uint32_t>(0u - r) : r;
}

QString formatUnsigned(std::uint32_t v, int base, bool asSigned) {
    switch (base) {
    case 2: {
        if (v == 0) return QStringLiteral("0");
        QString digits;
        while (v != 0) {
            digits.prepend(QChar((v & 1u) ? '1' : '0'));
            v >>= 1;
        }
        return digits;
    }
    case 8: return QString::number(v, 8);
    case 16: return QString::number(v, 16).toUpper();
    // Signed decimal is used only by the int writers: WriteInt(-1) stores "-1", while
    // WriteUInt(0xFFFFFFFF) stores "4294967295". In bases 2, 8 and 16 both store the bit pattern,
    // such as "FFFFFFFF".
    default: return asSigned ? QString::number(static_cast<std::int32_t>(v)) : QString::number(v);
    }
}

// Two uppercase hex digits per byte, high nibble first.
QString hexText(const std::uint8_t* data, int length) {
    static const char* digits = "0123456789ABCDEF";
    QString s;
    s.reserve(length * 2);
    for (int i = 0; i < length; ++i) {
        s += QChar(digits[data[i] >> 4]);
        s += QChar(digits[data[i] & 15]);
    }
    return s;
}

void putLe32(std::uint8_t* p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // Least significant byte first, whatever the machine's byte order.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

std::int32_t getLe32(const std::uint8_t* p) {
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Only space, tab, CR and LF are trimmed from list items.
bool isTrimChar(QChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

QString trimList(const QString& s) {
    int b = 0, e = s.size();
    while (b < e && isTrimChar(s[b])) ++b;
    while (e > b && isTrimChar(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// Copies zero-separated items into buffer the way the system's list reads do: a list cut to fit
// ends with two zeros and returns size - 2; otherwise returns the characters without the final
// zero. Never writes past size.
int fillZeroList(const QList<QByteArray>& items, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    int pos = 0;
    for (const QByteArray& item : items) {
        // Room is kept for the list's final zero. With items "ab" and "cd" and size 6, "ab\0"
        // takes 3 bytes but "cd\0" does not fit, so only "c" is copied. Bytes 4 and 5 become zeros
        // and 4 is returned.
        if (pos + item.size() + 1 > size - 1) {
            int room = size - 2 - pos;
            if (room > 0) std::memcpy(buffer + pos, item.constData(), static_cast<size_t>(room));
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + pos, item.constData(), static_cast<size_t>(item.size()));
        pos += item.size();
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    // An empty list still ends with two zeros.
    if (pos == 0 && size > 1) buffer[1] = 0;
    return pos;
}

int zeroListSize(const QList<QByteArray>& items) {
    int n = 0;
    for (const QByteArray& i : items) n += i.size() + 1;
    // The size a buffer needs: every item with its zero, plus two final zeros.
    return n + 2;
}

}  // namespace

CIni::CIni() = default;
CIni::CIni(const QString& path) { SetPathName(path); }
CIni::~CIni() = default;

// A null path is stored as an empty, non-null string. An empty path makes ReadRaw return its
// default and the writers return false.
void CIni::SetPathName(const QString& path) { path_ = path.isNull() ? QString(QLatin1String("")) : path; }

QString CIni::GetPathName() const { return path_; }

int CIni::GetPathName(char* buffer, int size) const {
    if (!buffer || size <= 0) return 0;
    const QByteArray p = path_.toLocal8Bit();
    // The path in the local 8-bit encoding, cut to fit with its zero; returns the bytes copied.
    const int n = std::min<int>(p.size(), size - 1);
    std::memcpy(buffer, p.constData(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

QString CIni::LastError() const { return lastError_; }

QString CIni::TakeWriteFailure() const { return vyx::ini::takeWriteFailure(path_); }

bool CIni::IsReadable() const {
    lastError_.clear();
    // Clears the previous reason so lastError_ holds only the one for this check.
    return !vyx::ini::unreadable(path_, &lastError_);
}

QString CIni::ReadRaw(const QString& section, const QString& key, const QString& def) const {
    const QString fallback = def.isNull() ? QString(QLatin1String("")) : def;
    // Null names or no path give the default without touching lastError_.
    if (section.isNull() || key.isNull() || path_.isEmpty()) return fallback;
    lastError_.clear();
    auto v = vyx::ini::readValue(path_, bytes(section), bytes(key), &lastError_);
    // The engine gives no value when the key is absent, and then the default is returned.
    return v ? text(*v) : fallback;
}

QString CIni::GetString(const QString& section, const QString& key, const QString& def) const {
    return ReadRaw(section, key, def);
}

int CIni::GetStringBuf(const QString& section, const QString& key, char* buffer, int size, const QString& def) const {
    const QByteArray v = bytes(ReadRaw(section, key, def));
    // With no buffer, the full encoded length is returned, without the zero.
    if (!buffer) return v.size();
    if (size <= 0) return 0;
#ifdef VYX_DRIVER_BUILD
    const int n = std::min<int>(v.size(), size - 1);
#else
    // The program's build reads at most 64 characters this way, whatever room the buffer has.
    const int n = std::min<int>({static_cast<int>(v.size()), size - 1, 64});
#endif
    std::memcpy(buffer, v.constData(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

bool CIni::WriteString(const QString& section, const QString& key, const QString& value) {
    if (section.isNull() || key.isNull() || path_.isEmpty()) return false;
    lastError_.clear();
    // Key and value are passed by pointer; DeleteKey and DeleteSection call the same function with
    // null pointers instead.
    const QByteArray k = bytes(key);
    const QByteArray v = bytes(value);
    return vyx::ini::writeValue(path_, bytes(section), &k, &v, &lastError_);
}

bool CIni::AppendString(const QString& section, const QString& key, const QString& text) {
    if (text.isNull()) return false;
    // The existing value, or empty text when absent, with text added at its end.
    return WriteString(section, key, GetString(section, key, QString()) + text);
}

int CIni::GetInt(const QString& section, const QString& key, int def, int base) const {
    const QString v = ReadRaw(section, key, QString());
    // Only an absent or empty value gives def. Any other text is parsed, so "abc" gives 0 rather
    // than def.
    if (v.isEmpty()) return def;
    return static_cast<int>(parseUnsigned(v, normalBase(base)));
}

bool CIni::WriteInt(const QString& section, const QString& key, int value, int base) {
    return WriteString(section, key, formatUnsigned(static_cast<std::uint32_t>(value), normalBase(base), true));
}

bool CIni::AddInt(const QString& section, const QString& key, int delta, int base) {
    // The sum wraps modulo 2^32 instead of overflowing int: 0x7FFFFFFF plus 1 in base 10 stores
    // "-2147483648".
    const auto sum = static_cast<std::uint32_t>(GetInt(section, key, 0, base)) + static_cast<std::uint32_t>(delta);
    return WriteInt(section, key, static_cast<int>(sum), base);
}

unsigned CIni::GetUInt(const QString& section, const QString& key, unsigned def, int base) const {
    const QString v = ReadRaw(section, key, QString());
    if (v.isEmpty()) return def;
    return parseUnsigned(v, normalBase(base));
}

bool CIni::WriteUInt(const QString& section, const QString& key, unsigned value, int base) {
    return WriteString(section, key, formatUnsigned(value, normalBase(base), false));
}

bool CIni::AddUInt(const QString& section, const QString& key, unsigned delta, int base) {
    return WriteUInt(section, key, GetUInt(section, key, 0, base) + delta, base);
}

bool CIni::GetBool(const QString& section, const QString& key, bool def) const {
    const QString v = ReadRaw(section, key, QString());
    if (v.isEmpty()) return def;
    // "true" and "yes" in any case are true. Anything else is true only when it starts with a
    // nonzero decimal number, so "no" and "false" give false.
    if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    return parseUnsigned(v, 10) != 0;
}

bool CIni::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteInt(section, key, value ? 1 : 0, 10);
}

bool CIni::ToggleBool(const QString& section, const QString& key) {
    return WriteBool(section, key, !GetBool(section, key, false));
}

double CIni::GetDouble(const QString& section, const QString& key, double def) const {
    const QString v = ReadRaw(section, key, QString());
    if (v.isEmpty()) return def;
    // from_chars takes no leading blanks or '+', so both are removed first; text it cannot parse
    // leaves d at 0.
    QByteArray s = v.left(64).toLatin1().trimmed();
    if (s.startsWith('+')) s.remove(0, 1);
    double d = 0;
    std::from_chars(s.constData(), s.constData() + s.size(), d);
    return d;
}

bool CIni::WriteDouble(const QString& section, const QString& key, double value, int decimals) {
    // A decimals value below 1 means six decimals.
    return WriteString(section, key, QString::number(value, 'f', decimals >= 1 ? decimals : 6));
}

bool CIni::AddDouble(const QString& section, const QString& key, double delta, int decimals) {
    return WriteDouble(section, key, GetDouble(section, key, 0) + delta, decimals);
}

char CIni::GetChar(const QString& section, const QString& key, char def) const {
    const QString v = ReadRaw(section, key, QString());
    // The first byte of the first character's encoding.
    return v.isEmpty() ? def : bytes(v.left(1)).at(0);
}

bool CIni::WriteChar(const QString& section, const QString& key, char c) {
    // The byte is decoded to text so it goes through the same encoding as every other value.
    return WriteString(section, key, text(QByteArray(1, c)));
}

QPoint CIni::GetPoint(const QString& section, const QString& key, const QPoint& def) const {
    std::uint8_t b[8];
    // A value with fewer than 8 bytes, or one that is not all hex, gives def.
    if (GetBinary(section, key, b, 8, 0) < 8) return def;
    return QPoint(getLe32(b), getLe32(b + 4));
}

bool CIni::WritePoint(const QString& section, const QString& key, const QPoint& pt) {
    std::uint8_t b[8];
    putLe32(b, pt.x());
    putLe32(b + 4, pt.y());
    return WriteBinary(section, key, b, 8);
}

QRect CIni::GetRect(const QString& section, const QString& key, const QRect& def) const {
    std::uint8_t b[16];
    if (GetBinary(section, key, b, 16, 0) < 16) return def;
    const int l = getLe32(b), t = getLe32(b + 4), r = getLe32(b + 8), btm = getLe32(b + 12);
    // Stored as left, top, right, bottom; width and height come back as right minus left and
    // bottom minus top.
    return QRect(QPoint(l, t), QSize(r - l, btm - t));
}

bool CIni::WriteRect(const QString& section, const QString& key, const QRect& rc) {
    // Stored like a Windows RECT: right and bottom lie one past the last pixel.
    std::uint8_t b[16];
    putLe32(b, rc.x());
    putLe32(b + 4, rc.y());
    // Example: QRect(10, 20, 30, 40) stores 10, 20, 40, 60.
    putLe32(b + 8, rc.x() + rc.width());
    putLe32(b + 12, rc.y() + rc.height());
    return WriteBinary(section, key, b, 16);
}

int CIni::GetBinary(const QString& section, const QString& key, std::uint8_t* buffer, int size, int offset) const {
    const QString v = ReadRaw(section, key, QString());
    // An odd last character is counted in no pair, but the check below still requires it to be a
    // hex digit.
    const int pairs = v.size() / 2;
    if (offset < 0) offset = 0;
    if (pairs <= offset) return 0;
    // Any non-hex character makes the whole value unreadable as binary, so 0 is returned.
    for (QChar c : v)
        if (digitValue(c) >= 16) return 0;
    // With no buffer, the number of bytes from offset on.
    if (!buffer) return pairs - offset;
    // Never more than size bytes; a negative size copies nothing.
    const int count = std::min(pairs - offset, std::max(size, 0));
    for (int i = 0; i < count; ++i) {
        const int p = 2 * (offset + i);
        buffer[i] = static_cast<std::uint8_t>(digitValue(v[p]) * 16 + digitValue(v[p + 1]));
    }
    return count;
}

bool CIni::WriteBinary(const QString& section, const QString& key, const std::uint8_t* bytes, int length) {
    if (!bytes && length > 0) return false;
    // A null pointer with length 0 writes an empty value.
    return WriteString(section, key, bytes ? hexText(bytes, std::max(length, 0)) : QString(QLatin1String("")));
}

bool CIni::AppendBinary(const QString& section, const QString& key, const std::uint8_t* bytes, int length) {
    if (!bytes && length > 0) return false;
    return AppendString(section, key, bytes ? hexText(bytes, std::max(length, 0)) : QString(QLatin1String("")));
}

bool CIni::WriteFreq(const QString& section, unsigned value) {
    return WriteUInt(section, QStringLiteral("FREQUENZA"), value, 10);
}

int CIni::GetHex8(const QString& key, std::uint8_t* buffer8) const {
    return GetBinary(QStringLiteral("Setup"), key, buffer8, 8, 0);
}

bool CIni::WriteHex8(const QString& key, const std::uint8_t* bytes8) {
    return WriteBinary(QStringLiteral("Setup"), key, bytes8, 8);
}

bool CIni::KeyExists(const QString& section, const QString& key) const {
    if (section.isNull() || key.isNull()) return false;
    const QString test = QString::fromLatin1(kKeyTestDefault);
    // A missing key returns the default unchanged, so equality with it means absent.
    return GetString(section, key, test) != test;
}

bool CIni::WriteBatch(const QList<Change>& changes) {
    if (path_.isEmpty()) return false;
    QList<vyx::ini::Change> raw;
    raw.reserve(changes.size());
    for (const Change& c : changes) {
        // A single null name rejects the whole batch before anything is written.
        if (c.section.isNull() || c.key.isNull()) return false;
        raw.append({bytes(c.section), bytes(c.key), bytes(c.value), c.remove});
    }
    lastError_.clear();
    return vyx::ini::writeValues(path_, raw, &lastError_);
}

bool CIni::DeleteKey(const QString& section, const QString& key) {
    if (section.isNull() || key.isNull() || path_.isEmpty()) return false;
    lastError_.clear();
    const QByteArray k = bytes(key);
    return vyx::ini::writeValue(path_, bytes(section), &k, nullptr, &lastError_);
}

bool CIni::CopyKey(const QString& section, const QString& key, const QString& targetSection,
                   const QString& targetKey, bool failIfExists) {
    if (section.isNull() || key.isNull() || targetKey.isNull() || targetSection.isNull()) return false;
    // Copying a key onto itself is refused, because MoveKey would then delete the only copy.
    if (section.compare(targetSection, Qt::CaseInsensitive) == 0 && key.compare(targetKey, Qt::CaseInsensitive) == 0)
        return false;
    if (!KeyExists(section, key)) return false;
    if (failIfExists && KeyExists(targetSection, targetKey)) return false;
    return WriteString(targetSection, targetKey, GetString(section, key, QString()));
}

bool CIni::MoveKey(const QString& section, const QString& key, const QString& targetSection,
                   const QString& targetKey, bool failIfExists) {
    // The source is deleted only after the copy succeeded.
    return CopyKey(section, key, targetSection, targetKey, failIfExists) && DeleteKey(section, key);
}

int CIni::GetStringList(const QString& section, const QString& key, char* buffer, int size,
                        const QString& delimiter, bool trim) const {
    if (section.isNull() || key.isNull()) return 0;
    const QString value = ReadRaw(section, key, QString());
    if (value.isEmpty()) return 0;
    const QString delim = delimiter.isNull() ? QStringLiteral(",") : delimiter;
    QList<QByteArray> items;
    // An empty (not null) delimiter returns the whole value as one item.
    if (delim.isEmpty()) {
        items.append(bytes(value));
    } else {
        for (const QString& piece : value.split(delim)) {
            const QString p = trim ? trimList(piece) : piece;
            // Pieces that are empty, after trimming when trim is set, are dropped.
            if (!p.isEmpty()) items.append(bytes(p));
        }
    }
    // The single item's length, without its zero.
    if (delim.isEmpty() && !buffer) return items[0].size();
    int needed = 0;
    for (const QByteArray& i : items) needed += i.size() + 1;
    // With no buffer, the bytes of all items with their zeros, without the list's final zero.
    if (!buffer) return needed;
    if (delim.isEmpty()) {
        fillZeroList(items, buffer, size);
        // The single item's length when it fits, else size - 2, as fillZeroList reports.
        return std::min<int>(static_cast<int>(items[0].size()), std::max(size - 2, 0));
    }
    return fillZeroList(items, buffer, size);
}

int CIni::GetStringList(const QString& section, const QString& key, QStringList& list, const QString& delimiter) const {
    list.clear();
    if (section.isNull() || key.isNull()) return 0;
    const QString value = ReadRaw(section, key, QString());
    if (value.isEmpty()) return 0;
    const QString delim = delimiter.isNull() ? QStringLiteral(",") : delimiter;
    if (delim.isEmpty()) {
        // Unlike the buffer form, this one always trims its items.
        list.append(trimList(value));
    } else {
        for (const QString& piece : value.split(delim)) {
            const QString p = trimList(piece);
            if (!p.isEmpty()) list.append(p);
        }
    }
    return static_cast<int>(list.size());
}

bool CIni::WriteStringList(const QString& section, const QString& key, const QStringList& list, int count,
                           const QString& delimiter) {
    // Here an empty delimiter also means a comma, whereas the readers take an empty delimiter as
    // no split.
    const QString delim = delimiter.isEmpty() ? QStringLiteral(",") : delimiter;
    // A negative count writes every item, and so does a count larger than the list.
    const int n = count < 0 ? static_cast<int>(list.size()) : std::min<int>(count, static_cast<int>(list.size()));
    return WriteString(section, key, list.mid(0, n).join(delim));
}

bool CIni::SectionExists(const QString& section) const {
    if (section.isNull()) return false;
    QStringList names;
    GetSectionNames(names);
    // Section names match without regard to case.
    for (const QString& n : names)
        if (n.compare(section, Qt::CaseInsensitive) == 0) return true;
    return false;
}

int CIni::GetSectionNames(char* buffer, int size) const {
    lastError_.clear();
    const QList<QByteArray> names = vyx::ini::sectionNames(path_, &lastError_);
    // With no buffer, the size a buffer needs, including the two final zeros.
    if (!buffer) return zeroListSize(names);
    return fillZeroList(names, buffer, size);
}

void CIni::GetSectionNames(QStringList& names) const {
    names.clear();
    lastError_.clear();
    for (const QByteArray& n : vyx::ini::sectionNames(path_, &lastError_))
        if (!n.isEmpty()) names.append(text(n));
}

int CIni::GetSectionEntries(const QString& section, char* buffer, int size) const {
    if (section.isNull()) return 0;
    lastError_.clear();
    // A missing section gives an empty list.
    const QList<QByteArray> lines = vyx::ini::sectionLines(path_, bytes(section), &lastError_).value_or(QList<QByteArray>());
    if (!buffer) return zeroListSize(lines);
    return fillZeroList(lines, buffer, size);
}

void CIni::GetSectionEntries(const QString& section, QStringList& lines) const {
    lines.clear();
    if (section.isNull()) return;
    lastError_.clear();
    const auto l = vyx::ini::sectionLines(path_, bytes(section), &lastError_);
    if (!l) return;
    for (const QByteArray& line : *l) lines.append(text(line));
}

void CIni::GetKeyList(const QString& section, QStringList& keys) const {
    keys.clear();
    QStringList lines;
    GetSectionEntries(section, lines);
    for (const QString& line : lines) {
        // The '=' is searched from the second character, so a line starting with '=' has no key;
        // lines without '=' are skipped.
        const int eq = line.indexOf('=', 1);
        if (eq < 1) continue;
        keys.append(trimList(line.left(eq)));
    }
}

int CIni::GetKeyList(const QString& section, char* buffer, int size) const {
    QStringList keys;
    GetKeyList(section, keys);
    QList<QByteArray> items;
    int needed = 0;
    for (const QString& k : keys) {
        items.append(bytes(k));
        needed += static_cast<int>(items.last().size()) + 1;
    }
    // With no buffer, the bytes of all keys with their zeros.
    if (!buffer) return needed;
    return fillZeroList(items, buffer, size);
}

bool CIni::DeleteSection(const QString& section) {
    if (section.isNull() || path_.isEmpty()) return false;
    lastError_.clear();
    return vyx::ini::writeValue(path_, bytes(section), nullptr, nullptr, &lastError_);
}

bool CIni::CopySection(const QString& source, const QString& target, bool failIfExists) {
    if (source.isNull() || target.isNull() || path_.isEmpty()) return false;
    // Copying a section onto itself is refused, because MoveSection would then delete it.
    if (source.compare(target, Qt::CaseInsensitive) == 0) return false;
    if (!SectionExists(source)) return false;
    if (failIfExists && SectionExists(target)) return false;
    lastError_.clear();
    // The source lines are written as they stand into the target section.
    const auto lines = vyx::ini::sectionLines(path_, bytes(source), &lastError_);
    if (!lines) return false;
    return vyx::ini::writeSection(path_, bytes(target), *lines, &lastError_);
}

bool CIni::MoveSection(const QString& source, const QString& target, bool failIfExists) {
    // The source is deleted only after the copy succeeded.
    return CopySection(source, target, failIfExists) && DeleteSection(source);
}
