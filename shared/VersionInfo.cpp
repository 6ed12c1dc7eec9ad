/*
 * Finds a binary's version record by scanning the file's bytes for the marker and fills the object
 * from it. Load maps or reads the file, checks each marker hit's record size and signature, and
 * copies the thirteen fixed words, the translation word and the string area. path_ is set last,
 * and IsLoaded tests it, so every getter gives empty text until a Load succeeds. The getters
 * format these copies: version pairs from the fixed words, string values looked up by name, and OS
 * and file-type texts taken as items of a newline-separated string-table entry.
 */
#include "shared/VersionInfo.h"

#include "resources/StringTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <cstddef>
#include <cstring>
#include <dlfcn.h>

namespace {

// The order follows the StringIndex enum, so an enum value is the index into this table.
const char* const kStringNames[12] = {"CompanyName", "FileDescription", "FileVersion", "InternalName",
                                      "LegalCopyRight", "OriginalFileName", "ProductName", "ProductVersion",
                                      "Comments", "LegalTrademarks", "PrivateBuild", "SpecialBuild"};

// The marker, built at run time so that this code never matches itself.
QByteArray magic() {
    static const unsigned char masked[vyx::kVersionMagicSize] = VYX_VERSION_MAGIC_BYTES;
    QByteArray m(vyx::kVersionMagicSize, 0);
    for (int i = 0; i < vyx::kVersionMagicSize; ++i) m[i] = static_cast<char>(masked[i]);
    return m;
}

// Little-endian on any host: the bytes BD 04 EF FE give 0xFEEF04BD.
std::uint32_t le32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// The high 16 bits, then the low ones: 0x00010019 gives "1.25".
QString versionPair(std::uint32_t dw) {
    return QStringLiteral("%1.%2").arg(dw >> 16).arg(dw & 0xFFFF);
}

// Finds the value of `name` in the record's "name\0value\0" area.
bool findString(const QByteArray& area, const char* name, QString* value) {
    int pos = 0;
    while (pos < area.size()) {
        const int nameEnd = area.indexOf('\0', pos);
        // An empty name ends the list, so a name that is absent is not found without reading past
        // it.
        if (nameEnd < 0 || nameEnd == pos) return false;
        const int valueEnd = area.indexOf('\0', nameEnd + 1);
        // A name whose value has no terminator inside the area ends the search as not found.
        if (valueEnd < 0) return false;
        if (area.mid(pos, nameEnd - pos) == name) {
            // With a null value the caller only asks whether the name is present.
            if (value) *value = QString::fromLatin1(area.mid(nameEnd + 1, valueEnd - nameEnd - 1));
            return true;
        }
        pos = valueEnd + 1;
    }
    return false;
}

}  // namespace

CVersionInfo::CVersionInfo() = default;
CVersionInfo::CVersionInfo(const QString& path) {
    if (!path.isEmpty()) Load(path);
}
CVersionInfo::CVersionInfo(const char* path) {
    if (path && *path) Load(QString::fromLocal8Bit(path));
}
CVersionInfo::~CVersionInfo() { Reset(); }

void CVersionInfo::Reset() {
    path_.clear();
    block_.clear();
    translation_ = 0;
    std::memset(fixedInfo_, 0, sizeof fixedInfo_);
}

const char* CVersionInfo::StringName(int index) { return (index >= 0 && index < 12) ? kStringNames[index] : nullptr; }

bool CVersionInfo::Load(const QString& path) {
    // Resetting first means a failed Load leaves nothing of an earlier file, and IsLoaded is
    // false.
    Reset();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    if (size < static_cast<qint64>(sizeof(vyx::VersionRecord))) return false;
    // Map the file rather than reading it: a binary built with sanitizers is large.
    const uchar* data = f.map(0, size);
    QByteArray copy;
    // If mapping fails, the whole file is read; copy stays in scope for as long as view points
    // into it.
    if (!data) {
        copy = f.readAll();
        data = reinterpret_cast<const uchar*>(copy.constData());
    }
    const QByteArrayView view(reinterpret_cast<const char*>(data), size);
    const QByteArray m = magic();
    const qsizetype need = static_cast<qsizetype>(sizeof(vyx::VersionRecord));
    constexpr qsizetype sizeOff = offsetof(vyx::VersionRecord, recordSize);
    constexpr qsizetype fixedOff = offsetof(vyx::VersionRecord, fixedInfo);
    constexpr qsizetype countOff = offsetof(vyx::VersionRecord, translationCount);
    constexpr qsizetype transOff = offsetof(vyx::VersionRecord, translation);
    constexpr qsizetype stringsOff = offsetof(vyx::VersionRecord, strings);
    // Each search starts one byte past the last hit, so a hit that fails the checks does not hide
    // a later one.
    for (qsizetype at = view.indexOf(m); at >= 0; at = view.indexOf(m, at + 1)) {
        // A record at this hit would run past the end, and any later hit would too, so the scan
        // stops.
        if (at + need > view.size()) break;
        const char* rec = view.data() + at;
        if (le32(rec + sizeOff) != static_cast<std::uint32_t>(need)) continue;
        if (le32(rec + fixedOff) != vyx::kVersionSignature) continue;
        // The record is there: its fixed part counts even when the translation list is missing.
        std::uint32_t fixed[13];
        for (int i = 0; i < 13; ++i) fixed[i] = le32(rec + fixedOff + 4 * i);
        // The object stays reset, so IsLoaded stays false for a record without a translation list.
        if (le32(rec + countOff) == 0) return false;  // no translation list: nothing loaded
        std::memcpy(fixedInfo_, fixed, sizeof fixed);
        translation_ = le32(rec + transOff);
        // The string area is copied out, so it stays valid after the file is unmapped and closed.
        block_ = QByteArray(rec + stringsOff, vyx::kVersionStringsSize);
        // Set last because IsLoaded is only a test of path_ being non-empty.
        path_ = path;
        return true;
    }
    return false;
}

// Fixed words 4 and 5 are the product version's high and low words.
QString CVersionInfo::GetProductVersionHigh() const { return IsLoaded() ? versionPair(fixedInfo_[4]) : QString(); }
QString CVersionInfo::GetProductVersionLow() const { return IsLoaded() ? versionPair(fixedInfo_[5]) : QString(); }

QString CVersionInfo::GetFileVersionText() const {
    if (!IsLoaded()) return QString();
    return versionPair(fixedInfo_[2]) + "." + versionPair(fixedInfo_[3]);
}

QString CVersionInfo::GetStringValue(int index) const {
    QString v;
    if (!IsLoaded() || !StringName(index)) return QString();
    return findString(block_, StringName(index), &v) ? v : QString();
}

bool CVersionInfo::HasStringValue(int index) const {
    return IsLoaded() && StringName(index) && findString(block_, StringName(index), nullptr);
}

QString CVersionInfo::GetCodePageName() const {
    if (!IsLoaded()) return QString();
    // The code page is the translation's high half: 0x04E40409 >> 16 is 1252.
    const unsigned cp = translation_ >> 16;
    switch (cp) {
    case 1252: return QStringLiteral("1252  (ANSI - Latin I)");
    case 65001: return QStringLiteral("65001 (UTF-8)");
    case 1200: return QStringLiteral("1200  (Unicode)");
    default: return QString();
    }
}

// Item n of the string split at newlines; an id that loads empty or an n outside the list gives
// empty text.
static QString listItem(int stringId, int n) {
    const QStringList items = vyx::loadString(stringId).split('\n');
    return (n >= 0 && n < items.size() && !vyx::loadString(stringId).isEmpty()) ? items[n] : QString();
}

QString CVersionInfo::GetOsText(int stringId) const {
    int n = 9;
    // Word 8 is the OS word; a value outside these cases takes item 9, and the record macro's
    // 0x40004 takes item 8.
    switch (fixedInfo_[8]) {
    case 0x10000: n = 0; break;
    case 0x1: n = 1; break;
    case 0x4: n = 2; break;
    case 0x10001: case 0x10004: n = 3; break;
    case 0x20000: case 0x30000: n = 5; break;
    case 0x40000: n = 7; break;
    case 0x40004: n = 8; break;
    default: break;
    }
    return listItem(stringId, n);
}

QString CVersionInfo::GetFileTypeText(int stringId) const {
    int n = 18;
    // Word 9 is the file type; an unknown one takes item 18, and the macro's 1 takes item 14.
    switch (fixedInfo_[9]) {
    case 1: case 3: case 4: n = 14; break;
    case 2: n = 15; break;
    case 5: n = 17; break;
    case 7: n = 16; break;
    default: break;
    }
    return listItem(stringId, n);
}

QString CVersionInfo::GetVersionText() const {
    const QString comments = GetStringValue(Comments);
    if (!comments.isEmpty()) return comments;
    QString high = GetProductVersionHigh();
    const QString low = GetProductVersionLow();
    QString digits = low;
    digits.remove('.');
    const int build = digits.toInt();
    // A first number below 1 becomes "Beta"; the low pair's dots are dropped to make the build
    // number.
    if (high.section('.', 0, 0).toInt() < 1) high = QStringLiteral("Beta");
    return QStringLiteral("%1.%2").arg(high).arg(build);
}

QString CVersionInfo::OwnBinaryPath() {
    Dl_info info{};
    // dladdr on a function of this code names the file it was loaded from, which is the library
    // when this code is linked into one.
    if (dladdr(reinterpret_cast<void*>(&CVersionInfo::OwnBinaryPath), &info) && info.dli_fname && *info.dli_fname) {
        const QString p = QFile::decodeName(info.dli_fname);
        if (QFile::exists(p)) return p;
    }
    // Used when dladdr gives no name or the named file does not exist.
    return QCoreApplication::applicationFilePath();
}
