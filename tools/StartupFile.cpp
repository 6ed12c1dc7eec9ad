/*
 * Reads, formats and writes Startup.dat, one line per program in the form
 * "description"="program"="command line". Reading is bounded by limits::kStartupPrograms lines and
 * kStartupFileBytes bytes, with too long lines skipped, and only lines that parse become entries.
 * Whole-file writes go through writeFileAtomically. Appending keeps the file's existing bytes and
 * refuses when the start-up would not read the new line.
 */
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
    // Lines may end in LF or CRLF; a line that does not parse is dropped.
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (const auto entry = parseStartupLine(decodeText(line))) entries.append(*entry);
    }
    return entries;
}

QList<StartupEntryLine> readStartupEntries(const QString& path, bool* cutShort, QList<QByteArray>* lines) {
    const BoundedText text =
        readBoundedLines(path, limits::kStartupPrograms, limits::kStartupFileBytes, LongLines::Skip);
    if (cutShort) *cutShort = text.readInPart();
    if (lines) lines->clear();
    QList<StartupEntryLine> entries;
    for (const QByteArray& line : text.lines)
        if (const auto entry = parseStartupLine(decodeText(line))) {
            entries.append(*entry);
            if (lines) lines->append(line);
        }
    return entries;
}

bool startupFieldStorable(const QString& field) {
    // The sequence "= would end a field and a line break would end the line; a lone quote or '='
    // is allowed.
    return !field.contains(QLatin1String("\"=")) && !field.contains(QLatin1Char('\n')) &&
           !field.contains(QLatin1Char('\r'));
}

QString startupLine(const StartupEntryLine& e) {
    // Example: description Log, program log.exe and an empty command line give "Log"="log.exe"="".
    return QLatin1Char('"') + e.description + QLatin1String("\"=\"") + e.program + QLatin1String("\"=\"") +
           e.commandLine + QLatin1Char('"');
}

QByteArray startupLineBytes(const StartupEntryLine& entry) { return encodeLine(startupLine(entry)); }

bool startupLineFits(const StartupEntryLine& entry) { return startupLineBytes(entry).size() <= limits::kLineBytes; }

QByteArray startupFileBytes(const QList<StartupEntryLine>& entries, const ReadLineBytes& read, const QList<int>& keys) {
    QStringList lines;
    for (const StartupEntryLine& e : entries) lines.append(startupLine(e));
    // Each entry's key picks the bytes read for its line; the lines are joined with CRLF.
    return read.encodeLines(lines, keys, "\r\n");
}

bool writeStartupEntries(const QString& path, const QList<StartupEntryLine>& entries, QString* error,
                         const ReadLineBytes& read, const QList<int>& keys) {
    return writeFileAtomically(path, startupFileBytes(entries, read, keys), error);
}

bool appendStartupEntry(const QString& path, const StartupEntryLine& entry, QString* error,
                        StartupAppendRefusal* refusal) {
    auto refuse = [&](StartupAppendRefusal why) {
        if (refusal) *refusal = why;
        return false;
    };
    if (refusal) *refusal = StartupAppendRefusal::None;
    if (!startupLineFits(entry)) return refuse(StartupAppendRefusal::LineTooLong);
    QByteArray bytes;
    QFile file(path);
    if (file.exists()) {
        // Appended behind what the start-up does not read, the entry would never start.
        const BoundedText text =
            readBoundedLines(path, limits::kStartupPrograms, limits::kStartupFileBytes, LongLines::Skip);
        if (!text.opened || !text.error.isEmpty()) {
            if (error) *error = text.error;
            return false;
        }
        if (text.readInPart()) return refuse(StartupAppendRefusal::ReadInPart);
        // A file that already holds the most programs the start-up reads is refused as full.
        if (text.lines.size() >= limits::kStartupPrograms) return refuse(StartupAppendRefusal::Full);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = file.errorString();
            return false;
        }
        bytes = file.read(limits::kStartupFileBytes);
        file.close();
    }
    // A last line without a line end gets CRLF first, so the new entry starts a line of its own.
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) bytes += "\r\n";
    bytes += startupLineBytes(entry) + "\r\n";
    return writeFileAtomically(path, bytes, error);
}

}  // namespace vyx
