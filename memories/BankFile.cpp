#include "memories/BankFile.h"

#include "platform/ProgramFolder.h"
#include "shared/DataLimits.h"
#include "shared/TextCodec.h"

#include <QFile>

namespace vyx {

QByteArray bankFileSignature() { return QByteArrayLiteral("IC7000VYX Memory Bank File 1.0"); }

namespace {

// Splits into lines the way a text-mode reader does: LF ends a line, one CR before it is
// dropped; a last line without LF still counts.
QList<QByteArray> splitLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool last = end < 0;
        if (last) end = bytes.size();
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r')) line.chop(1);
        lines.append(line);
        start = end + 1;
    }
    return lines;
}

// The key under which the bytes of a memory's field are kept: the memory's number and the field,
// so that each field keeps the bytes of its own memory.
int fieldKey(long long number, int col) {
    return number >= 1 && number <= kMemoriesPerBank ? int(number) * MemoryColumnCount + col : -1;
}

// One line of a record: a text read from the file and not changed keeps the bytes it was read
// with. Any other text is written as one line (a line break inside a text, pasted into a cell or
// imported, would shift every record after it): its control characters become blanks. The
// reader stops at a line longer than a line of the program's files, and every memory after it
// would be lost: a text never goes beyond that length (the editors and imports keep theirs well
// within it).
QByteArray recordLine(const ReadLineBytes& read, long long number, int col, const QString& text) {
    return read.line(fieldKey(number, col), text, limits::kLineBytes);
}

}  // namespace

namespace {
// `cut`: the lines stop where reading stopped, so a last record without all its lines is no record.
// Without a signature the first line is passed over whatever it holds.
BankFileContent parseBankLines(const QList<QByteArray>& lines, const QByteArray* signature, bool cut) {
    BankFileContent content;
    if (signature && (lines.isEmpty() || lines[0] != *signature)) {
        content.status = BankLoadStatus::Refused;
        return content;
    }
    content.status = BankLoadStatus::Loaded;
    qsizetype i = 1;
    // Every record is read, however many the file holds: a later record of a number replaces
    // the earlier one.
    while (i < lines.size()) {
        const QByteArray& numberLine = lines[i++];
        if (numberLine.isEmpty()) continue;
        const long long n = leadingInteger(decodeText(numberLine));
        if (n < 1 || n > kMemoriesPerBank) continue;
        MemoryEntry entry = emptyMemory(int(n));
        const qsizetype first = i;
        int col = ColDescription;
        for (; col <= ColSelected && i < lines.size(); ++col, ++i)
            entry[col] = col == ColSelected ? (checkedFromText(decodeText(lines[i])) ? "1" : "0") : decodeText(lines[i]);
        if (cut && col <= ColSelected) break;
        // The record read takes the place of an earlier one of its number, with its bytes.
        for (int c = ColDescription; c < col && c < ColSelected; ++c)
            content.read.note(fieldKey(n, c), entry[c], lines[first + c - ColDescription]);
        content.records[int(n)] = entry;
    }
    return content;
}
}  // namespace

BankFileContent parseBankFile(const QByteArray& bytes, const QByteArray& signature) {
    return parseBankLines(splitLines(bytes), &signature, false);
}

QByteArray formatBankFile(const QList<MemoryEntry>& rows, const QByteArray& signature, const ReadLineBytes& read) {
    QByteArray out;
    out.reserve(64 * 1024);
    out += signature;
    out += "\r\n";
    for (const MemoryEntry& row : rows) {
        const long long number = leadingInteger(row[ColNumber]);
        for (int col = ColNumber; col < ColSelected; ++col) {
            out += recordLine(read, number, col, row[col]);
            out += "\r\n";
        }
        out += checkedFromText(row[ColSelected]) ? "1" : "0";
        out += "\r\n";
    }
    return out;
}

namespace {
BankFileContent readBankLines(const QString& path, const QByteArray* signature) {
    const BoundedText text = readBoundedLines(path, limits::kBankFileLines, limits::kBankFileBytes);
    if (!text.opened) {
        BankFileContent content;
        content.status = BankLoadStatus::Missing;
        content.error = text.error;
        return content;
    }
    BankFileContent content = parseBankLines(text.lines, signature, text.cutShort);
    content.cutShort = content.cutShort || text.cutShort;
    return content;
}
}  // namespace

BankFileContent readBankFile(const QString& path, const QByteArray& signature) {
    return readBankLines(path, &signature);
}

BankFileContent readBankRecords(const QString& path) { return readBankLines(path, nullptr); }

bool writeBankFile(const QString& path, const QList<MemoryEntry>& rows, QString* error, const ReadLineBytes& read,
                   const QByteArray& signature) {
    return writeFileAtomically(path, formatBankFile(rows, signature, read), error);
}

QList<MemoryEntry> rowsFromContent(const BankFileContent& content) {
    QList<MemoryEntry> rows;
    rows.reserve(kMemoriesPerBank);
    for (int n = 1; n <= kMemoriesPerBank; ++n) {
        auto it = content.records.find(n);
        rows.append(it != content.records.end() ? it->second : emptyMemory(n));
    }
    return rows;
}

}  // namespace vyx
