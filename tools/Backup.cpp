#include "tools/Backup.h"

#include "platform/ProgramFolder.h"
#include "shared/DataLimits.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStorageInfo>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

namespace vyx {

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr uLong kUtf8NameFlag = 1u << 11;

const struct {
    const char* pattern;
    const char* storedExtension;  // nullptr: stored under its own name
} kPatterns[] = {{"dat", "da_"}, {"wav", "wa_"}, {"mem", nullptr}, {"ini", "bkp"}};

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)).left(255); }

QByteArray encodedName(const QString& name) { return name.toUtf8(); }

// An entry's stored name: UTF-8 when the entry says so, else the one-byte code page of the
// archives written elsewhere.
QString entryName(const char* raw, uLong flag) {
    return (flag & kUtf8NameFlag) ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
}

// The archive is written to a hidden temporary beside it, named ".IC7000VYX_BACKUP-", 16 lower
// case hexadecimal digits and ".tmp": no pattern of the program folder matches it. A backup
// killed while it writes leaves one behind; the next backup removes the files of exactly that
// form, and nothing else.
constexpr QLatin1StringView kBackupTempPrefix(".IC7000VYX_BACKUP-");
constexpr QLatin1StringView kBackupTempSuffix(".tmp");
constexpr int kBackupTempDigits = 16;

bool isBackupTemporaryName(const QString& name) {
    if (name.size() != kBackupTempPrefix.size() + kBackupTempDigits + kBackupTempSuffix.size() ||
        !name.startsWith(kBackupTempPrefix) || !name.endsWith(kBackupTempSuffix))
        return false;
    for (const QChar c : QStringView(name).mid(kBackupTempPrefix.size(), kBackupTempDigits))
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// Removes what killed backups left in `dir`: regular files named as the backup names its temporaries.
void removeBackupLeftovers(const QString& dir) {
    const QDir d(dir);
    const QStringList names = d.entryList({QString(kBackupTempPrefix) + QLatin1Char('*') + kBackupTempSuffix},
                                          QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names)
        if (isBackupTemporaryName(name)) QFile::remove(d.filePath(name));
}

// A new temporary for the archive in `dir`, readable by its owner only; its path, empty with the
// reason in `error` when none can be made.
QString createBackupTemporary(const QString& dir, QString* error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = QDir(dir).filePath(
            QString(kBackupTempPrefix) +
            QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), kBackupTempDigits, 16, QLatin1Char('0')) +
            kBackupTempSuffix);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) break;
    }
    if (error) *error = systemError(errno);
    return QString();
}

struct ZipWriter {
    zipFile handle = nullptr;
    ~ZipWriter() {
        if (handle) zipClose(handle, nullptr);
    }
};

struct ZipReader {
    unzFile handle = nullptr;
    ~ZipReader() {
        if (handle) unzClose(handle);
    }
};

tm_zip zipTime(const QDateTime& when) {
    const QDateTime t = when.toLocalTime();
    tm_zip z{};
    z.tm_sec = unsigned(t.time().second());
    z.tm_min = unsigned(t.time().minute());
    z.tm_hour = unsigned(t.time().hour());
    z.tm_mday = unsigned(t.date().day());
    z.tm_mon = unsigned(t.date().month() - 1);
    z.tm_year = unsigned(t.date().year());
    return z;
}

QDateTime fromZipTime(const tm_unz& z) {
    const QDate date(int(z.tm_year), int(z.tm_mon) + 1, int(z.tm_mday));
    const QTime time(int(z.tm_hour), int(z.tm_min), int(z.tm_sec));
    if (!date.isValid() || !time.isValid()) return QDateTime();
    return QDateTime(date, time);
}

// Adds one file; false with the reason in `error`.
bool addFile(zipFile zip, const QString& sourcePath, const QString& stored, QString* error) {
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    zip_fileinfo info{};
    info.tmz_date = zipTime(QFileInfo(sourcePath).lastModified());
    const QByteArray name = encodedName(stored);
    const int zip64 = in.size() >= 0xFFFFFFFFLL ? 1 : 0;
    // Recordings make most of an archive and hardly compress: the fastest level keeps a backup of
    // many of them short.
    // Names are stored in UTF-8, and the entry says so (general purpose flag bit 11).
    if (zipOpenNewFileInZip4_64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_BEST_SPEED, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                kUtf8NameFlag, zip64) != ZIP_OK) {
        *error = QStringLiteral("cannot add the entry");
        return false;
    }
    std::vector<char> buffer(static_cast<std::size_t>(kChunk));
    qint64 total = 0;
    for (;;) {
        const qint64 n = in.read(buffer.data(), kChunk);
        if (n < 0) {
            *error = in.errorString();
            zipCloseFileInZip(zip);
            return false;
        }
        if (n == 0) break;
        if (zipWriteInFileInZip(zip, buffer.data(), unsigned(n)) != ZIP_OK) {
            *error = errno ? systemError(errno) : QStringLiteral("write error");
            zipCloseFileInZip(zip);
            return false;
        }
        total += n;
    }
    if (total != in.size()) {
        *error = QStringLiteral("the file changed while it was read");
        zipCloseFileInZip(zip);
        return false;
    }
    if (zipCloseFileInZip(zip) != ZIP_OK) {
        *error = errno ? systemError(errno) : QStringLiteral("write error");
        return false;
    }
    return true;
}

// An archive whose end record declares no entries at all (minizip refuses to open those).
bool declaresNoEntries(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const qint64 size = f.size();
    const qint64 tail = std::min<qint64>(size, 22 + 0xFFFF);
    if (!f.seek(size - tail)) return false;
    const QByteArray bytes = f.read(tail);
    const int at = int(bytes.lastIndexOf(QByteArray("PK\x05\x06", 4)));
    if (at < 0 || at + 22 > bytes.size()) return false;
    const auto u16 = [&](int i) { return int(quint8(bytes[at + i])) | (int(quint8(bytes[at + i + 1])) << 8); };
    return u16(8) == 0 && u16(10) == 0;
}

}  // namespace

std::optional<QString> storedBackupName(const QString& name, const QString& pattern) {
    for (const auto& p : kPatterns) {
        if (pattern.compare(QLatin1String(p.pattern), Qt::CaseInsensitive) != 0) continue;
        if (!p.storedExtension) return name;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0) return std::nullopt;
        return name.left(dot + 1) + QLatin1String(p.storedExtension);
    }
    return std::nullopt;
}

QList<BackupItem> backupItems(const QString& folder) {
    QList<BackupItem> items;
    const QDir dir(folder);
    for (const auto& p : kPatterns) {
        const QString filter = QStringLiteral("*.") + QLatin1String(p.pattern);
        // Name filters of QDir match without regard to case unless asked otherwise.
        const QStringList names = dir.entryList({filter}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) continue;
            const auto stored = storedBackupName(name, QLatin1String(p.pattern));
            if (stored) items.append({name, *stored});
        }
    }
    return items;
}

BackupResult writeBackup(const QString& folder, const QString& archivePath) {
    BackupResult result;
    const QFileInfo archiveInfo(archivePath);
    QString error;
    // What a backup killed before this one left goes first, beside the archive and in the folder.
    removeBackupLeftovers(archiveInfo.absolutePath());
    if (QFileInfo(folder).canonicalFilePath() != QFileInfo(archiveInfo.absolutePath()).canonicalFilePath())
        removeBackupLeftovers(folder);
    const QString temp = createBackupTemporary(archiveInfo.absolutePath(), &error);
    if (temp.isEmpty()) {
        result.file = archivePath;
        result.error = error;
        return result;
    }
    auto fail = [&](const QString& file, const QString& why) {
        QFile::remove(temp);
        result.file = file;
        result.error = why;
        return result;
    };
    {
        ZipWriter zip;
        errno = 0;
        zip.handle = zipOpen64(QFile::encodeName(temp).constData(), APPEND_STATUS_CREATE);
        if (!zip.handle) return fail(archivePath, errno ? systemError(errno) : QStringLiteral("cannot create"));
        const QDir dir(folder);
        const QList<BackupItem> items = backupItems(folder);
        if (items.size() > limits::kBackupEntries)
            return fail(folder, QStringLiteral("%1 files to store: a backup holds at most %2")
                                    .arg(items.size())
                                    .arg(limits::kBackupEntries));
        // The restore takes every name once, and only names it can write back: a backup stores
        // nothing its own restore would refuse.
        QHash<QString, QString> storedBy;
        for (const BackupItem& item : items) {
            if (!isRestorableEntryName(item.stored))
                return fail(dir.filePath(item.source),
                            QStringLiteral("a name a restore cannot write back (a control character, ':' or '\\')"));
            const QString key = item.stored.toLower();
            if (storedBy.contains(key))
                return fail(dir.filePath(item.source),
                            QStringLiteral("its name differs from %1 only in the case of its letters, and a restore "
                                           "writes both to one file")
                                .arg(storedBy.value(key)));
            storedBy.insert(key, item.source);
        }
        for (const BackupItem& item : items) {
            errno = 0;
            if (!addFile(zip.handle, dir.filePath(item.source), item.stored, &error))
                return fail(dir.filePath(item.source), error);
        }
        errno = 0;
        const int closed = zipClose(zip.handle, nullptr);
        zip.handle = nullptr;
        if (closed != ZIP_OK) return fail(archivePath, errno ? systemError(errno) : QStringLiteral("write error"));
    }
    if (!replaceFile(temp, archivePath)) return fail(archivePath, systemError(errno));
    result.ok = true;
    return result;
}

bool isRestorableEntryName(const QString& name) {
    if (name.isEmpty()) return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
    }
    if (name.startsWith(QLatin1Char('.'))) return false;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return false;
    const QString ext = name.mid(dot + 1);
    for (const char* allowed : {"da_", "wa_", "bkp", "mem"})
        if (ext.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace {

// The stored name of the archive's current entry. A name cut short by the buffer, or holding a
// zero byte, is not the name stored: it is marked so that no check can take it for a good one.
bool currentEntry(unzFile zip, QString* name, unz_file_info64* info) {
    // The reader ends a name with a zero only when it fits: the last byte stays zero.
    char raw[1024] = {};
    if (unzGetCurrentFileInfo64(zip, info, raw, sizeof raw - 1, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    *name = entryName(raw, info->flag);
    if (info->size_filename >= sizeof raw - 1 || std::strlen(raw) != info->size_filename) *name += QChar(QChar::Null);
    return true;
}

constexpr const char* kRestoreTempPrefix = ".vyxrestore-";
constexpr const char* kJournalName = ".vyxrestore.journal";

// How far an entry's data can inflate: deflate turns one byte into at most 1032 (a match of 258
// bytes costs at least two bits), a stored entry is its own size.
constexpr quint64 kDeflateMaxRatio = 1032;
bool inflatesTo(const unz_file_info64& info, quint64 size) {
    if (info.compression_method == 0) return size == info.compressed_size;
    return size <= info.compressed_size * kDeflateMaxRatio + 64;
}

// A new file for a restored entry, created with the folder's usual permissions (0666 less the
// umask, like every file the program writes); its descriptor, or -1 with errno set.
int createRestoreTemporary(const QString& folder, QString* path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *path = QDir(folder).filePath(QLatin1String(kRestoreTempPrefix) +
                                      QString::number(QRandomGenerator::global()->generate64(), 36) +
                                      QStringLiteral(".tmp"));
        const int fd = ::open(QFile::encodeName(*path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool allZero(const char* data, std::size_t size) {
    static const char zeros[kChunk] = {};
    return size <= sizeof zeros && std::memcmp(data, zeros, size) == 0;
}

void setModificationTime(int fd, const QDateTime& when) {
    if (!when.isValid()) return;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(when.toSecsSinceEpoch());
    times[1].tv_nsec = 0;
    ::futimens(fd, times);
}

// Puts the extracted files of a journal in place; the journal goes last. False with the reason
// when a file could not be renamed (the journal then stays, for the next attempt).
bool applyJournal(const QString& folder, const QByteArray& journal, QString* error) {
    FolderNames names(folder);
    bool ok = true;
    for (const QByteArray& line : journal.split('\n')) {
        const int tab = int(line.indexOf('\t'));
        if (tab <= 0) continue;
        const QString temp = QString::fromUtf8(line.left(tab));
        const QString target = QString::fromUtf8(line.mid(tab + 1));
        // Only what a restore writes: its own temporaries, onto names a backup restores.
        if (!temp.startsWith(QLatin1String(kRestoreTempPrefix)) || temp.contains(QLatin1Char('/')) ||
            !isRestorableEntryName(target))
            continue;
        const QString from = QDir(folder).filePath(temp);
        if (!QFileInfo::exists(from)) continue;  // already in place
        const QString to = names.resolve(target);
        if (!replaceFile(from, to)) {
            if (ok && error) *error = QStringLiteral("%1: %2").arg(target, systemError(errno));
            ok = false;
            continue;
        }
        names.add(QFileInfo(to).fileName());
    }
    if (ok) QFile::remove(QDir(folder).filePath(QLatin1String(kJournalName)));
    return ok;
}

}  // namespace

bool archiveOpens(const QString& archivePath) {
    if (!QFileInfo(archivePath).isFile()) return false;
    ZipReader zip;
    zip.handle = unzOpen64(QFile::encodeName(archivePath).constData());
    return zip.handle || declaresNoEntries(archivePath);
}

std::optional<QStringList> archiveEntryNames(const QString& archivePath) {
    ZipReader zip;
    zip.handle = unzOpen64(QFile::encodeName(archivePath).constData());
    if (!zip.handle) return std::nullopt;
    QStringList names;
    int rc = unzGoToFirstFile(zip.handle);
    while (rc == UNZ_OK) {
        QString name;
        unz_file_info64 info{};
        if (!currentEntry(zip.handle, &name, &info)) return std::nullopt;
        names.append(name);
        rc = unzGoToNextFile(zip.handle);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) return std::nullopt;
    return names;
}

RestoreResult restoreBackup(const QString& archivePath, const QString& folder) {
    RestoreResult result;
    if (!QFileInfo(archivePath).isFile()) {
        result.status = RestoreResult::NoArchive;
        return result;
    }
    auto refuse = [&](const QString& entry, const QString& why) {
        result.status = RestoreResult::Refused;
        result.entry = entry;
        result.error = why;
        result.written.clear();
        return result;
    };
    const QString archiveName = QFileInfo(archivePath).fileName();
    ZipReader zip;
    zip.handle = unzOpen64(QFile::encodeName(archivePath).constData());
    if (!zip.handle && declaresNoEntries(archivePath)) {
        result.status = RestoreResult::Empty;
        return result;
    }
    if (!zip.handle) return refuse(archiveName, QStringLiteral("not a ZIP archive, or damaged"));
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.handle, &global) != UNZ_OK) return refuse(archiveName, QStringLiteral("damaged archive"));
    if (global.number_entry == 0) {
        result.status = RestoreResult::Empty;
        return result;
    }
    const QString tooMany = QStringLiteral("more than %1 entries: not a backup of this program").arg(limits::kBackupEntries);
    if (global.number_entry > ZPOS64_T(limits::kBackupEntries)) return refuse(archiveName, tooMany);

    // Every entry is checked, from the archive's directory, before anything is written: its
    // name, and its size against what the archive can really hold. Any size the program's own
    // files have is taken (a recording of hours, a scan log of years), while an archive whose
    // entries claim more than their data can inflate to, share their data, or need more room
    // than the folder has, is refused.
    struct Entry {
        QString name;
        QString target;
    };
    QList<Entry> entries;
    QSet<QString> seen;
    const FolderNames names(QDir::cleanPath(folder));
    const quint64 archiveSize = quint64(std::max<qint64>(0, QFileInfo(archivePath).size()));
    quint64 compressedTotal = 0;
    quint64 needed = 0;
    int rc = unzGoToFirstFile(zip.handle);
    while (rc == UNZ_OK) {
        QString name;
        unz_file_info64 info{};
        if (!currentEntry(zip.handle, &name, &info)) return refuse(archiveName, QStringLiteral("damaged archive"));
        if (entries.size() >= limits::kBackupEntries) return refuse(archiveName, tooMany);
        if (!isRestorableEntryName(name)) return refuse(name, QStringLiteral("not a file of a backup"));
        if (seen.contains(name.toLower())) return refuse(name, QStringLiteral("stored twice"));
        seen.insert(name.toLower());
        if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
            return refuse(name, QStringLiteral("stored with a compression method the restore does not read"));
        if (info.compressed_size > archiveSize - compressedTotal)
            return refuse(name, QStringLiteral("its data lies outside the archive, or is shared with another entry"));
        compressedTotal += info.compressed_size;
        if (!inflatesTo(info, info.uncompressed_size))
            return refuse(name, QStringLiteral("declares %1 bytes, more than its %2 bytes in the archive can hold")
                                    .arg(info.uncompressed_size)
                                    .arg(info.compressed_size));
        needed += info.uncompressed_size;
        const QString target = names.resolve(name);
        const QFileInfo existing(target);
        if (existing.exists() && !existing.isFile())
            return refuse(name, QStringLiteral("the program folder holds something else of that name"));
        entries.append({name, target});
        rc = unzGoToNextFile(zip.handle);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE) return refuse(archiveName, QStringLiteral("damaged archive"));
    // The extracted files stand beside the old ones until the end: they need the room they take.
    const qint64 available = QStorageInfo(folder).bytesAvailable();
    if (available >= 0 && needed > quint64(available))
        return refuse(archiveName, QStringLiteral("%1: the files need %2 bytes, the folder has %3 free")
                                       .arg(systemError(ENOSPC))
                                       .arg(needed)
                                       .arg(available));

    // Extract everything to temporary files beside the targets. A restore cut short here (a
    // kill, a power cut) leaves only temporaries, which the next start removes.
    QStringList temps;
    auto removeTemporaries = [&] {
        for (const QString& t : temps) QFile::remove(t);
    };
    auto fail = [&](const QString& entry, const QString& why) {
        removeTemporaries();
        return refuse(entry, why);
    };
    std::vector<char> buffer(static_cast<std::size_t>(kChunk));
    rc = unzGoToFirstFile(zip.handle);
    for (const Entry& e : entries) {
        QString name;
        unz_file_info64 info{};
        if (rc != UNZ_OK || !currentEntry(zip.handle, &name, &info)) return fail(e.name, QStringLiteral("damaged archive"));
        QString temp;
        const int fd = createRestoreTemporary(folder, &temp);
        if (fd < 0) return fail(e.name, systemError(errno));
        temps.append(temp);
        auto failFile = [&](const QString& why) {
            ::close(fd);
            return fail(e.name, why);
        };
        if (unzOpenCurrentFile(zip.handle) != UNZ_OK) return failFile(QStringLiteral("cannot read the entry"));
        uLong crc = crc32(0L, Z_NULL, 0);
        quint64 size = 0;
        for (;;) {
            const int n = unzReadCurrentFile(zip.handle, buffer.data(), unsigned(kChunk));
            if (n < 0) {
                unzCloseCurrentFile(zip.handle);
                return failFile(n == UNZ_CRCERROR ? QStringLiteral("CRC error") : QStringLiteral("damaged entry"));
            }
            if (n == 0) break;
            size += quint64(n);
            // An entry that inflates beyond the size it declares is not written beyond it.
            if (size > info.uncompressed_size) {
                unzCloseCurrentFile(zip.handle);
                return failFile(QStringLiteral("wrong size"));
            }
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(n));
            // Silence of a recording, a sparse file: what is all zero stays a hole.
            const bool hole = allZero(buffer.data(), std::size_t(n));
            if (hole ? ::lseek(fd, n, SEEK_CUR) < 0 : !writeAll(fd, buffer.data(), n)) {
                const QString why = systemError(errno);
                unzCloseCurrentFile(zip.handle);
                return failFile(why);
            }
        }
        const int closed = unzCloseCurrentFile(zip.handle);
        if (closed != UNZ_OK || crc != info.crc || size != info.uncompressed_size)
            return failFile(size != info.uncompressed_size ? QStringLiteral("wrong size") : QStringLiteral("CRC error"));
        if (::ftruncate(fd, off_t(size)) != 0) return failFile(systemError(errno));
        setModificationTime(fd, fromZipTime(info.tmu_date));
        if (::close(fd) != 0) return fail(e.name, systemError(errno));
        rc = unzGoToNextFile(zip.handle);
    }

    // The decision: once the journal is there the restore is done, whatever happens next; the
    // next start completes the renames that a kill interrupted.
    QByteArray journal;
    for (int i = 0; i < entries.size(); ++i)
        journal += QFileInfo(temps[i]).fileName().toUtf8() + '\t' + QFileInfo(entries[i].target).fileName().toUtf8() + '\n';
    QString error;
    if (!writeFileAtomically(QDir(folder).filePath(QLatin1String(kJournalName)), journal, &error))
        return fail(archiveName, error);
    if (!applyJournal(folder, journal, &error)) {
        result.status = RestoreResult::Refused;
        result.entry = archiveName;
        result.error = error + QStringLiteral(" (the restore is completed at the next start)");
        return result;
    }
    result.status = RestoreResult::Restored;
    for (const Entry& e : entries) result.written.append(e.name);
    return result;
}

QString finishInterruptedRestore(const QString& folder) {
    const QDir dir(folder);
    QString error;
    const QString journalPath = dir.filePath(QLatin1String(kJournalName));
    QFile journal(journalPath);
    if (journal.open(QIODevice::ReadOnly)) {
        // The journal names each entry once: a longer file is not one of ours.
        const QByteArray bytes = journal.read(qint64(limits::kBackupEntries) * 2 * 1100);
        journal.close();
        applyJournal(folder, bytes, &error);
    }
    if (!QFileInfo::exists(journalPath)) {
        // Temporaries of a restore that never reached its journal, or of the journal's own save.
        for (const QString& name : dir.entryList({QStringLiteral(".vyxrestore*")}, QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(dir.filePath(name));
    }
    return error;
}

}  // namespace vyx
