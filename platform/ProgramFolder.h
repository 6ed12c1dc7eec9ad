#pragma once
// The program folder (the executable's folder) and file names matched without regard to case.
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

namespace vyx {

// The program folder; tests point it at a temporary copy.
QString programFolder();
void setProgramFolder(const QString& folder);

// Turns a stored Windows path into ours: '\' becomes '/'.
QString fromWindowsPath(const QString& path);

// Finds `name` (which may hold sub-folders, with '/' or '\') under `dir` without regard to letter
// case. Returns the existing file's path, or dir/name in the spelling given when none exists.
QString resolveFile(const QString& dir, const QString& name);

// The names of one folder, listed once, for finding many names in it without regard to case
// (resolveFile lists the folder on every call that misses).
class FolderNames {
public:
    explicit FolderNames(const QString& dir);
    // As resolveFile(dir, name) for a bare name, from the listing.
    QString resolve(const QString& name) const;
    // A name made in the folder since it was listed.
    void add(const QString& name);

private:
    QString dir_;
    QSet<QString> exact_;
    QHash<QString, QString> byLower_;
};

// resolveFile(programFolder(), name).
QString programFile(const QString& name);

// Writes a whole file through a temporary file in the same folder and a rename, so that a crash
// or a full disk never leaves half a file. On failure the old file is untouched and `error`
// (when given) says why.
bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr);

// Renames `from` to `to`, replacing `to` in one step (rename(2)). False when it failed; then
// both files are as they were.
bool replaceFile(const QString& from, const QString& to);

}  // namespace vyx
