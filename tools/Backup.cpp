#include "tools/Backup.h"

#include "platform/ProgramFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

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

// A temporary file in `dir` whose name no pattern of the program folder matches; its path, empty
// when none can be made.
QString makeTemporary(const QString& dir, const QString& stem, QString* error) {
    QTemporaryFile file(QDir(dir).filePath(QStringLiteral(".%1-XXXXXX.tmp").arg(stem)));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error) *error = file.errorString();
        return QString();
    }
    const QString path = file.fileName();
    file.close();
    return path;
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
    const QString temp = makeTemporary(archiveInfo.absolutePath(), QStringLiteral("IC7000VYX_BACKUP"), &error);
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
        for (const BackupItem& item : backupItems(folder)) {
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

std::optional<QStringList> archiveEntryNames(const QString& archivePath) {
    ZipReader zip;
    zip.handle = unzOpen64(QFile::encodeName(archivePath).constData());
    if (!zip.handle) return std::nullopt;
    QStringList names;
    int rc = unzGoToFirstFile(zip.handle);
    while (rc == UNZ_OK) {
        // The reader ends a name with a zero only when it fits: the last byte stays zero.
        char name[1024] = {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.handle, &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        QString text = entryName(name, info.flag);
        // A name cut short here, or holding a zero byte, is not the name stored: mark it so that
        // no check can take it for a good one.
        if (info.size_filename >= sizeof name - 1 || std::strlen(name) != info.size_filename)
            text += QChar(QChar::Null);
        names.append(text);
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
    ZipReader zip;
    zip.handle = unzOpen64(QFile::encodeName(archivePath).constData());
    if (!zip.handle && declaresNoEntries(archivePath)) {
        result.status = RestoreResult::Empty;
        return result;
    }
    if (!zip.handle) return refuse(QFileInfo(archivePath).fileName(), QStringLiteral("not a ZIP archive, or damaged"));
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.handle, &global) != UNZ_OK)
        return refuse(QFileInfo(archivePath).fileName(), QStringLiteral("damaged archive"));
    if (global.number_entry == 0) {
        result.status = RestoreResult::Empty;
        return result;
    }

    // Every name is checked before anything is written.
    const auto names = archiveEntryNames(archivePath);
    if (!names) return refuse(QFileInfo(archivePath).fileName(), QStringLiteral("damaged archive"));
    QSet<QString> seen;
    for (const QString& name : *names) {
        if (!isRestorableEntryName(name)) return refuse(name, QStringLiteral("not a file of a backup"));
        if (seen.contains(name.toLower())) return refuse(name, QStringLiteral("stored twice"));
        seen.insert(name.toLower());
    }

    // Extract everything to temporary files beside the targets.
    struct Extracted {
        QString name;
        QString temp;
    };
    QList<Extracted> extracted;
    auto removeTemporaries = [&] {
        for (const Extracted& e : extracted) QFile::remove(e.temp);
    };
    std::vector<char> buffer(static_cast<std::size_t>(kChunk));
    int rc = unzGoToFirstFile(zip.handle);
    for (const QString& name : *names) {
        unz_file_info64 info{};
        if (rc != UNZ_OK ||
            unzGetCurrentFileInfo64(zip.handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            removeTemporaries();
            return refuse(name, QStringLiteral("damaged archive"));
        }
        QString error;
        const QString temp = makeTemporary(folder, QStringLiteral("vyxrestore"), &error);
        if (temp.isEmpty()) {
            removeTemporaries();
            return refuse(name, error);
        }
        extracted.append({name, temp});
        if (unzOpenCurrentFile(zip.handle) != UNZ_OK) {
            removeTemporaries();
            return refuse(name, QStringLiteral("cannot read the entry"));
        }
        QFile out(temp);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            unzCloseCurrentFile(zip.handle);
            removeTemporaries();
            return refuse(name, out.errorString());
        }
        uLong crc = crc32(0L, Z_NULL, 0);
        quint64 size = 0;
        for (;;) {
            const int n = unzReadCurrentFile(zip.handle, buffer.data(), unsigned(kChunk));
            if (n < 0) {
                unzCloseCurrentFile(zip.handle);
                out.close();
                removeTemporaries();
                return refuse(name, n == UNZ_CRCERROR ? QStringLiteral("CRC error") : QStringLiteral("damaged entry"));
            }
            if (n == 0) break;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), uInt(n));
            size += quint64(n);
            if (out.write(buffer.data(), n) != n) {
                const QString why = out.errorString();
                unzCloseCurrentFile(zip.handle);
                out.close();
                removeTemporaries();
                return refuse(name, why);
            }
        }
        const int closed = unzCloseCurrentFile(zip.handle);
        if (closed != UNZ_OK || crc != info.crc || size != info.uncompressed_size) {
            out.close();
            removeTemporaries();
            return refuse(name, size != info.uncompressed_size ? QStringLiteral("wrong size") : QStringLiteral("CRC error"));
        }
        if (!out.flush()) {
            const QString why = out.errorString();
            out.close();
            removeTemporaries();
            return refuse(name, why);
        }
        const QDateTime when = fromZipTime(info.tmu_date);
        if (when.isValid()) out.setFileTime(when, QFileDevice::FileModificationTime);
        out.close();
        if (out.error() != QFileDevice::NoError) {
            removeTemporaries();
            return refuse(name, out.errorString());
        }
        rc = unzGoToNextFile(zip.handle);
    }

    // Into place: every file replaced is first moved aside, so a failed rename puts all back.
    struct Step {
        QString target;
        QString aside;  // where the replaced file went; empty when there was none
    };
    QList<Step> done;
    auto rollBack = [&] {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            QFile::remove(it->target);
            if (!it->aside.isEmpty()) replaceFile(it->aside, it->target);
        }
    };
    for (const Extracted& e : extracted) {
        const QString target = resolveFile(QDir::cleanPath(folder), e.name);
        Step step{target, QString()};
        if (QFileInfo::exists(target)) {
            QString error;
            step.aside = makeTemporary(folder, QStringLiteral("vyxreplaced"), &error);
            if (step.aside.isEmpty() || !replaceFile(target, step.aside)) {
                const QString why = step.aside.isEmpty() ? error : systemError(errno);
                if (!step.aside.isEmpty()) QFile::remove(step.aside);
                rollBack();
                removeTemporaries();
                return refuse(e.name, why);
            }
        }
        if (!replaceFile(e.temp, target)) {
            const QString why = systemError(errno);
            if (!step.aside.isEmpty()) replaceFile(step.aside, target);
            rollBack();
            removeTemporaries();
            return refuse(e.name, why);
        }
        done.append(step);
    }
    for (const Step& s : done)
        if (!s.aside.isEmpty()) QFile::remove(s.aside);
    result.status = RestoreResult::Restored;
    for (const Extracted& e : extracted) result.written.append(e.name);
    return result;
}

}  // namespace vyx
