#pragma once
// The registry profile of each binary lives in QSettings("OSTREL", <application key>): the
// program's under "IC7000VYX", the network driver's under "VYXClient2". A registry path
// "Software\OSTREL\<app>\<section>" names the settings of organisation OSTREL, application <app>,
// group <section>.
//
// CRegistry wraps one open key in that profile: open, create, close and delete keys, and test,
// read, write and delete values (texts, 32-bit numbers, lists, rectangles and points).
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>

class QSettings;

namespace vyx {

constexpr const char* kProfileVendor = "OSTREL";

// The application key of this binary's profile ("IC7000VYX", or "VYXClient2" in the driver).
QString profileApplication();
// Points this binary's profile somewhere else (tests); empty restores the default.
void setProfileApplication(const QString& application);

// Profile values of this binary, as the application's profile functions read them.
QString profileString(const QString& section, const QString& key, const QString& def = QString());
int profileInt(const QString& section, const QString& key, int def);
bool writeProfileString(const QString& section, const QString& key, const QString& value);
bool writeProfileInt(const QString& section, const QString& key, int value);
// While one of these lives, this binary's profile writes of writeProfileString/Int are held in
// one profile object and saved once, when the last scope ends (reads see them meanwhile).
class ProfileDeferredWrites {
public:
    ProfileDeferredWrites();
    ~ProfileDeferredWrites();
    ProfileDeferredWrites(const ProfileDeferredWrites&) = delete;
    ProfileDeferredWrites& operator=(const ProfileDeferredWrites&) = delete;
};
// Removes one value of the profile of `application` (by default this binary's).
bool deleteProfileValue(const QString& section, const QString& key, const QString& application = QString());

}  // namespace vyx

// Predefined root keys.
enum HKEY_ROOT : std::uintptr_t { HKEY_CURRENT_USER = 0x80000001u, HKEY_LOCAL_MACHINE = 0x80000002u };

class CRegistry {
public:
    explicit CRegistry(HKEY_ROOT root = HKEY_CURRENT_USER);
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    // Opens root\path as the current key: true when the key exists.
    bool KeyExists(HKEY_ROOT root, const QString& path);
    bool Open(HKEY_ROOT root, const QString& path);
    bool OpenSubKey(const QString& path);
    // Creates root\path (or opens it when it exists) as the current key. A key it creates is
    // volatile: it and its values are gone when the system restarts.
    bool CreateKey(HKEY_ROOT root, const QString& path);
    void Close();
    bool DeleteKey(HKEY_ROOT root, const QString& path);
    bool IsOpen() const { return open_; }

    bool ValueExists(const QString& name) const;
    bool DeleteValue(const QString& name);
    bool WriteDword(const QString& name, std::uint32_t value);
    long WriteDwordRaw(const QString& name, std::uint32_t value);  // 0 on success
    bool WriteString(const QString& name, const QString& text);
    bool WriteArray(const QString& name, const QStringList& list);
    bool WriteArray(const QString& name, const QList<std::uint32_t>& values);
    bool WriteRect(const QString& name, const QRect& rc);
    bool WritePoint(const QString& name, const QPoint& pt);

    bool ReadDword(const QString& name, std::uint32_t& out) const;
    // A text of at most 199 characters (200 bytes with its end zero); a longer or missing value
    // fails and leaves `out` unchanged.
    bool ReadString(const QString& name, QString& out) const;
    // The list form empties the list and loads it; the array form keeps the array's size:
    // stored elements beyond it are dropped, missing ones are 0.
    bool ReadArray(const QString& name, QStringList& list) const;
    bool ReadArray(const QString& name, QList<std::uint32_t>& values) const;
    bool ReadRect(const QString& name, QRect& rc) const;
    bool ReadPoint(const QString& name, QPoint& pt) const;

private:
    struct Location {
        QString application;
        QString group;
        bool isVolatile = false;  // made by CreateKey: gone when the system restarts
    };
    static bool parse(HKEY_ROOT root, const QString& path, Location& loc);
    std::unique_ptr<QSettings> settings() const;
    // Whether the key exists, in the profile or among the volatile keys (which `loc` then says).
    bool groupExists(Location& loc) const;

    bool open_ = false;
    Location current_;
};
