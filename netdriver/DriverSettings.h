#pragma once
// The driver's settings: the section [VYXClient2] of its host's settings file and the driver's
// own registry profile (QSettings "OSTREL"/"VYXClient2").
//
// The password is kept scrambled (two hex digits per byte) and the settings file that holds it
// is made readable by its owner only. The scramble table and the default password are profile
// values (Security\ScrambleTable, Security\DefaultPassword) with the program's defaults.
#include "netdriver/Password.h"
#include "shared/Ini.h"

#include <QByteArray>
#include <QString>

namespace vyx::net {

inline const QString kDriverSection = QStringLiteral("VYXClient2");
inline const QString kDefaultDevice = QStringLiteral("  Default");
inline const QString kDefaultPort = QStringLiteral("7060");

class DriverSettings {
public:
    explicit DriverSettings(CIni* ini) : ini_(ini) {}

    CIni& ini() const { return *ini_; }

    QString server() const;
    QString port() const;
    int audioOn() const;
    int audioOnPtt() const;
    int sockType() const;
    int commandMode() const;
    int autoConnect() const;
    void setServer(const QString& v);
    void setPort(const QString& v);
    void setIntValue(const QString& key, int value);

    // The stored scrambled password bytes (empty when none or unreadable).
    QByteArray storedPassword() const;
    // What the login sends: the stored bytes, or the scrambled default password.
    QByteArray loginPassword() const;
    // The plain password a dialog shows: the stored one unscrambled, or the default.
    QByteArray plainPasswordForDialog() const;
    // Stores the scrambled form of `plain` (of the default password when empty). False, and
    // nothing stored, when scrambling would cut the password short.
    bool storePlainPassword(const QByteArray& plain);
    bool canStore(const QByteArray& plain) const;

    ScrambleTable scrambleTable() const;
    QByteArray defaultPlainPassword() const;

    // Profile values.
    static QString profileString(const QString& key, const QString& def);
    static void setProfileString(const QString& key, const QString& value);

private:
    CIni* ini_;
};

}  // namespace vyx::net
