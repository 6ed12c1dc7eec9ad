/*
 * Keeps an overridable program folder behind a mutex, else uses the executable's folder or the
 * working folder. resolveFile walks a name part by part and swaps in a case-insensitive match only
 * where the exact spelling is missing. FolderNames does the same for bare names from one cached
 * listing. Files are written through QSaveFile and replaced with std::rename.
 */
#include "platform/ProgramFolder.h"

#include "platform/FileWrites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>

#include <cstdio>

namespace vyx {

namespace {
QMutex g_mutex;
QString g_folder;
}  // namespace

QString programFolder() {
    QMutexLocker l(&g_mutex);
    // An empty g_folder means none was set.
    if (!g_folder.isEmpty()) return g_folder;
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setProgramFolder(const QString& folder) {
    QMutexLocker l(&g_mutex);
    g_folder = folder;
}

QString fromWindowsPath(const QString& path) {
    QString p = path;
    p.replace('\\', '/');
    return p;
}

QString resolveFile(const QString& dir, const QString& name) {
    const QStringList parts = fromWindowsPath(name).split('/', Qt::SkipEmptyParts);
    QString current = dir;
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString next = current + '/' + part;
        // Example: "Data\\x.ini" under "/p" when only "/p/data" exists. The listing gives "data",
        // so "/p/data" is kept and "x.ini" is matched inside it. Without a match, the given
        // spelling stays and the following parts are appended as given.
        if (!QFileInfo::exists(next)) {
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            for (const QString& e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = current + '/' + e;
                    break;
                }
            }
        }
        current = next;
    }
    // A name with no parts ("" or "//") yields dir itself.
    return parts.isEmpty() ? dir : current;
}

FolderNames::FolderNames(const QString& dir) : dir_(dir) {
    for (const QString& e : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        add(e);
}

void FolderNames::add(const QString& name) {
    exact_.insert(name);
    const QString lower = name.toLower();
    // For names differing only in case, the first one added keeps the lowercase key.
    if (!byLower_.contains(lower)) byLower_.insert(lower, name);
}

QString FolderNames::resolve(const QString& name) const {
    // An exact match wins, then a case-insensitive one, else the name as given.
    if (exact_.contains(name)) return dir_ + '/' + name;
    const auto it = byLower_.constFind(name.toLower());
    return dir_ + '/' + (it != byLower_.constEnd() ? *it : name);
}

QString programFile(const QString& name) { return resolveFile(programFolder(), name); }

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    // The data sits in the device's buffer until a flush; commit() does not report a failed
    // flush (a full disk), so flush first and keep the old file when it fails.
    if (!writeAll(f, data) || !flushAll(f)) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    // The commit renames the temporary file over `path`.
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

bool replaceFile(const QString& from, const QString& to) {
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace vyx
