#include "tools/StartupFile.h"

#include "platform/ProgramFolder.h"
#include "shared/DataLimits.h"
#include "shared/TextCodec.h"

#include <QDir>
#include <QFile>

namespace vyx {

QString startupFilePath(const QString& folder) {
    return resolveFile(QDir::cleanPath(folder), QStringLiteral("Startup.dat"));
}

QList<StartupEntryLine> parseStartupEntries(const QByteArray& bytes) {
    QList<StartupEntryLine> entries;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (const auto entry = parseStartupLine(decodeText(line))) entries.append(*entry);
    }
    return entries;
}

QList<StartupEntryLine> readStartupEntries(const QString& path, bool* cutShort) {
    const BoundedText text = readBoundedLines(path, limits::kStartupPrograms, limits::kStartupFileBytes);
    if (cutShort) *cutShort = text.cutShort;
    QList<StartupEntryLine> entries;
    for (const QByteArray& line : text.lines)
        if (const auto entry = parseStartupLine(decodeText(line))) entries.append(*entry);
    return entries;
}

bool startupFieldStorable(const QString& field) {
    return !field.contains(QLatin1String("\"=")) && !field.contains(QLatin1Char('\n')) &&
           !field.contains(QLatin1Char('\r'));
}

QString startupLine(const StartupEntryLine& e) {
    return QLatin1Char('"') + e.description + QLatin1String("\"=\"") + e.program + QLatin1String("\"=\"") +
           e.commandLine + QLatin1Char('"');
}

bool writeStartupEntries(const QString& path, const QList<StartupEntryLine>& entries, QString* error) {
    QStringList lines;
    for (const StartupEntryLine& e : entries) lines << startupLine(e);
    return writeFileAtomically(path, encodeLines(lines, "\r\n"), error);
}

bool appendStartupEntry(const QString& path, const StartupEntryLine& entry, QString* error) {
    QByteArray bytes;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = file.errorString();
            return false;
        }
        bytes = file.readAll();
        file.close();
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += "\r\n";
    bytes += encodeLines({startupLine(entry)}, "\r\n");
    return writeFileAtomically(path, bytes, error);
}

}  // namespace vyx
