// A backup archive as it may come from anywhere, restored into a program folder: whatever it
// holds, a refused restore leaves the folder as it was and nothing lands outside it.
#include "tools/Backup.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QDirIterator>

namespace {
// Every file below `dir` with its bytes.
QMap<QString, QByteArray> contents(const QString& dir) {
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out.insert(QDir(dir).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString root = vyxfuzz::folder() + QStringLiteral("/restore");
    QDir(root).removeRecursively();
    const QString program = root + QStringLiteral("/program");
    QDir().mkpath(program);
    {
        QFile keep(program + QStringLiteral("/MemA.Dat"));
        if (keep.open(QIODevice::WriteOnly)) keep.write("bank A as it was\r\n");
    }
    const QString archive = root + QStringLiteral("/IC7000VYX_BACKUP.ZIP");
    {
        QFile f(archive);
        if (f.open(QIODevice::WriteOnly)) f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QMap<QString, QByteArray> before = contents(program);
    if (const auto names = vyx::archiveEntryNames(archive))
        for (const QString& n : *names) (void)vyx::isRestorableEntryName(n);
    const vyx::RestoreResult r = vyx::restoreBackup(archive, program);
    const QMap<QString, QByteArray> after = contents(program);
    if (r.status != vyx::RestoreResult::Restored)
        vyxfuzz::require(after == before, "a restore that did not happen leaves the folder as it was");
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        vyxfuzz::require(!it.key().contains(QLatin1Char('/')), "nothing is written below the program folder");
    // Nothing beside the program folder but the archive itself.
    const QStringList beside = QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    vyxfuzz::require(beside.size() == 2, "nothing is written beside the program folder");
    return 0;
}
