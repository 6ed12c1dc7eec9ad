/*
 * Maps a registry-style API onto QSettings. The profile functions read and write this binary's
 * profile, whose application name can be overridden under a mutex. While a ProfileDeferredWrites
 * scope lives, writes go into one shared QSettings object that is saved when the outermost scope
 * ends. CRegistry turns a "Software\vendor\app\group" path into an application and a group. It
 * looks the group up first in the persistent profile, then in a volatile INI file in the runtime
 * folder. Every value operation opens a fresh QSettings scoped to the current group through
 * settings(), and each write syncs at once.
 */
#include "shared/Registry.h"

#include <QDir>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace vyx {

namespace {
// Guards g_profileApp, g_heldProfile and g_heldDepth.
QMutex g_profileMutex;
QString g_profileApp;

QString defaultApplication() {
#ifdef VYX_DRIVER_BUILD
    return QStringLiteral("VYXClient2");
#else
    return QStringLiteral("IC7000VYX");
#endif
}

// ("Setup", "Baud") gives "Setup/Baud"; an empty section gives the bare key "Baud".
QString valueKey(const QString& section, const QString& key) {
    return section.isEmpty() ? key : section + '/' + key;
}
}  // namespace

QString profileApplication() {
    QMutexLocker l(&g_profileMutex);
    // An empty override falls back to this binary's default application.
    return g_profileApp.isEmpty() ? defaultApplication() : g_profileApp;
}

void setProfileApplication(const QString& application) {
    QMutexLocker l(&g_profileMutex);
    g_profileApp = application;
}

QString profileString(const QString& section, const QString& key, const QString& def) {
    QSettings s(QString::fromLatin1(kProfileVendor), profileApplication());
    const QVariant v = s.value(valueKey(section, key));
    return v.isValid() ? v.toString() : def;
}

int profileInt(const QString& section, const QString& key, int def) {
    QSettings s(QString::fromLatin1(kProfileVendor), profileApplication());
    const QVariant v = s.value(valueKey(section, key));
    bool ok = false;
    // A stored "42" gives 42; a value that does not convert, such as "abc", gives `def`.
    const int i = v.toInt(&ok);
    return (v.isValid() && ok) ? i : def;
}

namespace {
// The profile object that holds writes while a ProfileDeferredWrites scope lives (under
// g_profileMutex). Other QSettings objects of this process on the same profile see its values.
QSettings* g_heldProfile = nullptr;
int g_heldDepth = 0;

bool writeProfileValue(const QString& section, const QString& key, const QVariant& value) {
    {
        QMutexLocker l(&g_profileMutex);
        // The application is worked out inline rather than through profileApplication(), which
        // would lock the non-recursive mutex a second time and deadlock.
        const QString application = g_profileApp.isEmpty() ? defaultApplication() : g_profileApp;
        // Writes go to the held object only while the profile still names its application; after
        // setProfileApplication changes it, writes go straight to their own file.
        if (g_heldProfile && g_heldProfile->applicationName() == application) {
            g_heldProfile->setValue(valueKey(section, key), value);
            // No sync happens here, so the status only reflects errors the held object has already
            // met; the file is written when the last scope ends.
            return g_heldProfile->status() == QSettings::NoError;
        }
    }
    // This runs outside the lock, because profileApplication() takes the mutex itself.
    QSettings s(QString::fromLatin1(kProfileVendor), profileApplication());
    s.setValue(valueKey(section, key), value);
    s.sync();
    return s.status() == QSettings::NoError;
}
}  // namespace

bool writeProfileString(const QString& section, const QString& key, const QString& value) {
    return writeProfileValue(section, key, value);
}

bool writeProfileInt(const QString& section, const QString& key, int value) {
    return writeProfileValue(section, key, value);
}

ProfileDeferredWrites::ProfileDeferredWrites() {
    QMutexLocker l(&g_profileMutex);
    // With nested scopes, only the outermost one creates the object, and the application is fixed
    // at that moment.
    if (g_heldDepth++ == 0)
        g_heldProfile = new QSettings(QString::fromLatin1(kProfileVendor),
                                      g_profileApp.isEmpty() ? defaultApplication() : g_profileApp);
}

ProfileDeferredWrites::~ProfileDeferredWrites() {
    QSettings* done = nullptr;
    {
        QMutexLocker l(&g_profileMutex);
        // The pointer is detached under the lock so that later writes go straight to disk; sync
        // and delete then run without holding the lock.
        if (--g_heldDepth == 0) std::swap(done, g_heldProfile);
    }
    if (done) done->sync();
    delete done;
}

bool deleteProfileValue(const QString& section, const QString& key, const QString& application) {
    // Returns false when the key is absent, so a missing value and a failed save look alike to the
    // caller.
    QSettings s(QString::fromLatin1(kProfileVendor), application.isEmpty() ? profileApplication() : application);
    const QString k = valueKey(section, key);
    if (!s.contains(k)) return false;
    s.remove(k);
    s.sync();
    return s.status() == QSettings::NoError;
}

}  // namespace vyx

namespace {

// Keys made by CreateKey live in the session's runtime folder, which the system empties when it
// restarts: they and their values are gone after a restart, like volatile registry keys.
QString volatileStorePath(const QString& application) {
    // An empty runtime location falls back to the temp folder; the file is
    // <folder>/<vendor>/<application>.conf.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime.isEmpty() ? QDir::tempPath() : runtime)
        .filePath(QStringLiteral("%1/%2.conf").arg(QLatin1String(vyx::kProfileVendor), application));
}

// A value that makes a created key exist before it has values of its own; never listed.
const QString kKeyMarker = QStringLiteral("@vyx-key");

bool hasGroup(QSettings& s, const QString& group) {
    // The root counts as existing when the file has any key; a named group exists when it has a
    // key or a subgroup. beginGroup and endGroup stay paired because the caller reuses `s`.
    if (group.isEmpty()) return !s.allKeys().isEmpty();
    s.beginGroup(group);
    const bool exists = !s.allKeys().isEmpty() || !s.childGroups().isEmpty();
    s.endGroup();
    return exists;
}

}  // namespace

// The root is ignored here; each call that needs one passes it again.
CRegistry::CRegistry(HKEY_ROOT root) { (void)root; }

CRegistry::~CRegistry() { Close(); }

// "Software\<vendor>\<application>\<group...>" below HKEY_CURRENT_USER. Only the profiles of
// vendor OSTREL exist here; any other path does not open.
bool CRegistry::parse(HKEY_ROOT root, const QString& path, Location& loc) {
    if (root != HKEY_CURRENT_USER) return false;
    // Both separators are accepted and empty parts are skipped.
    // "Software\OSTREL\IC7000VYX\Setup\Sub" gives application IC7000VYX and group "Setup/Sub";
    // three parts give an empty group, meaning the whole application.
    QStringList parts = QString(path).replace('/', '\\').split('\\', Qt::SkipEmptyParts);
    if (parts.size() < 3) return false;
    if (parts[0].compare(QLatin1String("Software"), Qt::CaseInsensitive) != 0) return false;
    if (parts[1].compare(QLatin1String(vyx::kProfileVendor), Qt::CaseInsensitive) != 0) return false;
    loc.application = parts[2];
    loc.group = parts.mid(3).join('/');
    return true;
}

std::unique_ptr<QSettings> CRegistry::settings() const {
    // Volatile keys live in an INI file and persistent ones in the platform's native settings; a
    // new object per call reads the current state of the store.
    auto s = current_.isVolatile
                 ? std::make_unique<QSettings>(volatileStorePath(current_.application), QSettings::IniFormat)
                 : std::make_unique<QSettings>(QString::fromLatin1(vyx::kProfileVendor), current_.application);
    if (!current_.group.isEmpty()) s->beginGroup(current_.group);
    return s;
}

bool CRegistry::groupExists(Location& loc) const {
    QSettings persistent(QString::fromLatin1(vyx::kProfileVendor), loc.application);
    // The persistent profile is checked first, so a group present in both stores is treated as
    // persistent, and writes go there.
    if (hasGroup(persistent, loc.group)) {
        loc.isVolatile = false;
        return true;
    }
    QSettings runtime(volatileStorePath(loc.application), QSettings::IniFormat);
    if (hasGroup(runtime, loc.group)) {
        loc.isVolatile = true;
        return true;
    }
    return false;
}

// On success this replaces the current key; on failure the previous key stays open.
bool CRegistry::KeyExists(HKEY_ROOT root, const QString& path) { return Open(root, path); }

bool CRegistry::Open(HKEY_ROOT root, const QString& path) {
    Location loc;
    if (!parse(root, path, loc) || !groupExists(loc)) return false;
    current_ = loc;
    open_ = true;
    return true;
}

bool CRegistry::OpenSubKey(const QString& path) {
    if (!open_) return false;
    Location loc = current_;
    // The path is taken relative to the current group: with group "Setup", "A\B" becomes
    // "Setup/A/B".
    const QString sub = QString(path).replace('\\', '/');
    loc.group = loc.group.isEmpty() ? sub : loc.group + '/' + sub;
    if (!groupExists(loc)) return false;
    current_ = loc;
    return true;
}

bool CRegistry::CreateKey(HKEY_ROOT root, const QString& path) {
    Location loc;
    if (!parse(root, path, loc)) return false;
    // An existing key, persistent or volatile, is only opened; the marker is written only for a
    // missing key.
    if (!groupExists(loc)) {
        // A new key is volatile; it exists from now on, also before it has values.
        loc.isVolatile = true;
        QSettings runtime(volatileStorePath(loc.application), QSettings::IniFormat);
        // The marker gives the new group a key, so hasGroup finds it; ValueExists hides it. For
        // the root it sits at the top level.
        runtime.setValue(loc.group.isEmpty() ? kKeyMarker : loc.group + '/' + kKeyMarker, true);
        runtime.sync();
        if (runtime.status() != QSettings::NoError) return false;
    }
    current_ = loc;
    open_ = true;
    return true;
}

void CRegistry::Close() {
    open_ = false;
    current_ = Location();
}

bool CRegistry::DeleteKey(HKEY_ROOT root, const QString& path) {
    Location loc;
    if (!parse(root, path, loc) || !groupExists(loc)) return false;
    QSettings persistent(QString::fromLatin1(vyx::kProfileVendor), loc.application);
    QSettings runtime(volatileStorePath(loc.application), QSettings::IniFormat);
    // The group is removed from both stores whichever one it was found in; an empty group clears
    // the application's whole profile.
    for (QSettings* s : {&persistent, &runtime}) {
        if (loc.group.isEmpty())
            s->clear();
        else
            s->remove(loc.group);
        s->sync();
    }
    return persistent.status() == QSettings::NoError && runtime.status() == QSettings::NoError;
}

bool CRegistry::ValueExists(const QString& name) const {
    // The key marker is never reported as a value.
    return open_ && name != kKeyMarker && settings()->contains(name);
}

bool CRegistry::DeleteValue(const QString& name) {
    if (!open_) return false;
    auto s = settings();
    if (!s->contains(name)) return false;
    s->remove(name);
    s->sync();
    return s->status() == QSettings::NoError;
}

long CRegistry::WriteDwordRaw(const QString& name, std::uint32_t value) {
    if (!open_) return 6;  // ERROR_INVALID_HANDLE
    auto s = settings();
    // Stored as unsigned, so 0xFFFFFFFF reads back as 4294967295 rather than -1.
    s->setValue(name, static_cast<qulonglong>(value));
    s->sync();
    return s->status() == QSettings::NoError ? 0 : 5;  // ERROR_ACCESS_DENIED
}

bool CRegistry::WriteDword(const QString& name, std::uint32_t value) { return WriteDwordRaw(name, value) == 0; }

bool CRegistry::WriteString(const QString& name, const QString& text) {
    if (!open_) return false;
    auto s = settings();
    s->setValue(name, text);
    s->sync();
    return s->status() == QSettings::NoError;
}

bool CRegistry::WriteArray(const QString& name, const QStringList& list) {
    if (!open_) return false;
    auto s = settings();
    s->setValue(name, QVariant(list));
    s->sync();
    return s->status() == QSettings::NoError;
}

bool CRegistry::WriteArray(const QString& name, const QList<std::uint32_t>& values) {
    QStringList texts;
    for (std::uint32_t v : values) texts.append(QString::number(v));
    return WriteArray(name, texts);
}

bool CRegistry::WriteRect(const QString& name, const QRect& rc) {
    // Stored as top, bottom, left, right, then 0: QRect(10,20,100,50) gives 20, 70, 10, 110, 0.
    // Negative coordinates wrap through uint32, and ReadRect's cast to int restores them.
    return WriteArray(name, QList<std::uint32_t>{static_cast<std::uint32_t>(rc.top()),
                                                 static_cast<std::uint32_t>(rc.y() + rc.height()),
                                                 static_cast<std::uint32_t>(rc.left()),
                                                 static_cast<std::uint32_t>(rc.x() + rc.width()), 0u});
}

bool CRegistry::WritePoint(const QString& name, const QPoint& pt) {
    // x and y are padded with three zeros to the five elements of a rect.
    return WriteArray(name, QList<std::uint32_t>{static_cast<std::uint32_t>(pt.x()), static_cast<std::uint32_t>(pt.y()),
                                                 0u, 0u, 0u});
}

bool CRegistry::ReadDword(const QString& name, std::uint32_t& out) const {
    if (!open_) return false;
    const QVariant v = settings()->value(name);
    bool ok = false;
    // The value is read as 64-bit and truncated to 32 bits; text such as "abc" fails and leaves
    // `out` untouched.
    const qulonglong u = v.toULongLong(&ok);
    if (!v.isValid() || !ok) return false;
    out = static_cast<std::uint32_t>(u);
    return true;
}

bool CRegistry::ReadString(const QString& name, QString& out) const {
    if (!open_) return false;
    const QVariant v = settings()->value(name);
    if (!v.isValid()) return false;
    const QString text = v.toString();
    // The limit counts local 8-bit bytes, so a character that takes several bytes uses more than
    // one of the 199.
    if (text.toLocal8Bit().size() + 1 > 200) return false;
    out = text;
    return true;
}

bool CRegistry::ReadArray(const QString& name, QStringList& list) const {
    if (!open_) return false;
    const QVariant v = settings()->value(name);
    if (!v.isValid()) return false;
    // A single stored string becomes a one-element list.
    list = v.toStringList();
    return true;
}

bool CRegistry::ReadArray(const QString& name, QList<std::uint32_t>& values) const {
    QStringList texts;
    if (!ReadArray(name, texts)) return false;
    const qsizetype keep = values.size();
    // A caller's array of size 5 with stored "1","2" becomes 1,2,0,0,0; elements that are not
    // numbers become 0.
    for (qsizetype i = 0; i < keep; ++i) values[i] = i < texts.size() ? texts[i].toUInt() : 0u;
    return true;
}

bool CRegistry::ReadRect(const QString& name, QRect& rc) const {
    QList<std::uint32_t> a(5, 0u);
    QStringList texts;
    // The text form checks that four elements are stored, then the array form fills the fixed
    // five. Width and height come from right minus left and bottom minus top, matching WriteRect.
    if (!ReadArray(name, texts) || texts.size() < 4) return false;
    ReadArray(name, a);
    const int top = static_cast<int>(a[0]), bottom = static_cast<int>(a[1]);
    const int left = static_cast<int>(a[2]), right = static_cast<int>(a[3]);
    rc = QRect(QPoint(left, top), QSize(right - left, bottom - top));
    return true;
}

bool CRegistry::ReadPoint(const QString& name, QPoint& pt) const {
    QList<std::uint32_t> a(5, 0u);
    QStringList texts;
    // Needs two stored elements; any extra ones are ignored.
    if (!ReadArray(name, texts) || texts.size() < 2) return false;
    ReadArray(name, a);
    pt = QPoint(static_cast<int>(a[0]), static_cast<int>(a[1]));
    return true;
}
