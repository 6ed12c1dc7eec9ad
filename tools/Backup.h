#pragma once
// The backup archive of the program folder and its restore, without windows.
//
// A backup holds every *.dat, *.wav, *.mem and *.ini file of the program folder (names matched
// without regard to letter case), each under its bare name, the data, wave and settings files
// under a pending name (MemA.Dat -> MemA.da_, Frase1.wav -> Frase1.wa_, IC7000VYX.ini ->
// IC7000VYX.bkp). A restore writes those pending names back into the program folder; the next
// start of the program puts them in place.
//
// Both are everything-or-nothing: the archive is written to a temporary file beside it and
// renamed over the old one only when every file went in. A restore first checks every entry's
// name, and its size against what the archive really holds and the room the folder has (files of
// any size come back, a "zip bomb" does not), then extracts every entry to a temporary file,
// checking its CRC and size, and only when all succeeded records in a journal which
// temporary becomes which file and renames them into place. A failure leaves the old archive, or
// the program folder, as it was; a restore killed before its journal leaves temporaries that the
// next start removes, one killed after it is completed by the next start.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vyx {

inline constexpr const char* kBackupArchiveName = "IC7000VYX_BACKUP.ZIP";

struct BackupItem {
    QString source;  // bare name in the program folder
    QString stored;  // name inside the archive
};

// The name a file of the program folder is stored under, for the pattern ("dat", "wav", "mem",
// "ini") it matched; nullopt when such a name is not stored (no '.' for dat, wav and ini).
std::optional<QString> storedBackupName(const QString& name, const QString& pattern);

// What a backup of `folder` stores, in the order of the patterns dat, wav, mem, ini, and within
// a pattern by name (without regard to case). Only regular files.
QList<BackupItem> backupItems(const QString& folder);

struct BackupResult {
    bool ok = false;
    QString file;   // the file the failure concerns (a source file, or the archive)
    QString error;  // the system's description of the failure
};

// Writes the archive `archivePath` from `folder`. On failure the old archive is kept and no
// temporary file is left; the temporary a backup killed while it wrote left behind (beside the
// archive, or in `folder`) is removed by the next one. What a restore would refuse is refused before anything is written,
// naming the file: more files than a restore takes (limits::kBackupEntries), a name a restore
// cannot write back, two names that differ only in letter case.
BackupResult writeBackup(const QString& folder, const QString& archivePath);

// An archive entry the restore accepts: a bare name (no folder, drive or parent step, no control
// character) ending in .da_, .wa_, .bkp or .mem (any case) with something before the extension.
bool isRestorableEntryName(const QString& name);

struct RestoreResult {
    enum Status {
        Restored,     // every entry written into the folder
        NoArchive,    // no archive at that path
        Empty,        // an archive without entries
        Refused,      // a bad entry or a damaged archive: nothing changed
    };
    Status status = NoArchive;
    QString entry;       // the entry (or the archive) the refusal concerns
    QString error;       // why
    QStringList written; // the names written, in archive order
};

// Restores `archivePath` into `folder`. Time grows linearly with the entries; an archive of more
// entries than a backup holds (limits::kBackupEntries) is refused.
RestoreResult restoreBackup(const QString& archivePath, const QString& folder);

// At start, before the pending files are put in place: completes a restore that was killed after
// its journal, and removes the temporaries of one killed before. Empty, or why a file could not
// be put in place (the journal then stays for the next start).
QString finishInterruptedRestore(const QString& folder);

// Whether the file is a ZIP archive the restore can open (one without entries included).
bool archiveOpens(const QString& archivePath);

// The names of the entries of an archive, in archive order; nullopt when it cannot be read.
std::optional<QStringList> archiveEntryNames(const QString& archivePath);

}  // namespace vyx
