/*
 * Reads and writes the driver's connection options and its password in the host's settings file
 * through CIni, and reads and writes a few per-user values through QSettings. The password is only
 * ever written scrambled and hex-encoded. The scramble table and the default password both come
 * from the profile, so every password method first looks up the table. An empty or stored-empty
 * password is always replaced by the default plain password.
 */
#include "netdriver/DriverSettings.h"

#include <QFile>
#include <QSettings>

namespace vyx::net {

// Each getter's third argument is the value used when the key is missing.
QString DriverSettings::server() const { return ini_->GetString(kDriverSection, QStringLiteral("Server"), QString("")); }
QString DriverSettings::port() const { return ini_->GetString(kDriverSection, QStringLiteral("Port"), kDefaultPort); }
int DriverSettings::audioOn() const { return ini_->GetInt(kDriverSection, QStringLiteral("AudioOn"), 1); }
int DriverSettings::audioOnPtt() const { return ini_->GetInt(kDriverSection, QStringLiteral("AudioOnPTT"), 1); }
int DriverSettings::sockType() const { return ini_->GetInt(kDriverSection, QStringLiteral("SockType"), 0); }
int DriverSettings::commandMode() const { return ini_->GetInt(kDriverSection, QStringLiteral("CommandMode"), 1); }
int DriverSettings::autoConnect() const { return ini_->GetInt(kDriverSection, QStringLiteral("AutoConnect"), 0); }

void DriverSettings::setServer(const QString& v) { ini_->WriteString(kDriverSection, QStringLiteral("Server"), v); }
void DriverSettings::setPort(const QString& v) { ini_->WriteString(kDriverSection, QStringLiteral("Port"), v); }
void DriverSettings::setIntValue(const QString& key, int value) { ini_->WriteInt(kDriverSection, key, value); }

QByteArray DriverSettings::storedPassword() const {
    // Empty when the key is missing or empty. The fallbacks of loginPassword and
    // plainPasswordForDialog both depend on this.
    return PasswordFromHex(ini_->GetString(kDriverSection, QStringLiteral("Password"), QString("")));
}

QByteArray DriverSettings::loginPassword() const {
    const QByteArray stored = storedPassword();
    // Without a stored password, the login sends the default password in scrambled form.
    return stored.isEmpty() ? ScramblePassword(defaultPlainPassword(), scrambleTable()) : stored;
}

QByteArray DriverSettings::plainPasswordForDialog() const {
    const QByteArray stored = storedPassword();
    // The same ScramblePassword call recovers the plain text from the stored bytes.
    return stored.isEmpty() ? defaultPlainPassword() : ScramblePassword(stored, scrambleTable());
}

bool DriverSettings::canStore(const QByteArray& plain) const {
    return PasswordSurvivesScrambling(plain.isEmpty() ? defaultPlainPassword() : plain, scrambleTable());
}

bool DriverSettings::storePlainPassword(const QByteArray& plain) {
    const QByteArray text = plain.isEmpty() ? defaultPlainPassword() : plain;
    // This returns before writing, so a password that cannot be stored leaves the old value in
    // place.
    if (!PasswordSurvivesScrambling(text, scrambleTable()))
        return false;
    const bool ok = ini_->WriteString(kDriverSection, QStringLiteral("Password"),
                                      QString::fromLatin1(PasswordToHex(ScramblePassword(text, scrambleTable()))));
    // The file now holds the password: only its owner may read it.
    const QString path = ini_->GetPathName();
    // Permissions are narrowed whenever the file exists, even if the write failed. The result of
    // that call does not change the return value.
    if (!path.isEmpty() && QFile::exists(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result reports only the write.
    return ok;
}

ScrambleTable DriverSettings::scrambleTable() const {
    // defaultScrambleTable is passed as the fallback for an empty profile value.
    return ScrambleTableFromHex(profileString(QStringLiteral("Security/ScrambleTable"), QString()),
                                defaultScrambleTable());
}

QByteArray DriverSettings::defaultPlainPassword() const {
    const QString v = profileString(QStringLiteral("Security/DefaultPassword"), QString::fromLatin1(defaultPassword()));
    // An empty profile value also falls back to the built-in default.
    return v.isEmpty() ? defaultPassword() : v.toLatin1();
}

QString DriverSettings::profileString(const QString& key, const QString& def) {
    // A new QSettings is opened for each call, so these static helpers need no CIni.
    QSettings s(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2"));
    return s.value(key, def).toString();
}

void DriverSettings::setProfileString(const QString& key, const QString& value) {
    QSettings s(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2"));
    // The toolkit keeps what was written in a cache of its own for the life of the process, and
    // the library may be unloaded and loaded again meanwhile: a text of its own, never one that
    // points into the library's constants (a default read back and written again).
    s.setValue(key, QString(value.constData(), value.size()));
}

}  // namespace vyx::net
