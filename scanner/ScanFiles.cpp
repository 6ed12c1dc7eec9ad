#include "scanner/ScanFiles.h"

#include "shared/DataLimits.h"
#include "platform/FileWrites.h"
#include "shared/TextCodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <limits>
#include <optional>

namespace vyx {

QByteArray ScanFileText(const QString& text)
{
    return encodeText(text);
}

QStringList SplitTildeLine(const QString& line, int fieldCount)
{
    QStringList fields;
    int tilde = line.indexOf(QLatin1Char('~'));
    if (tilde < 0) {
        while (fields.size() < fieldCount)
            fields << QString();
        return fields;
    }
    // The character on either side of a "~" is its blank.
    fields << line.left(std::max(0, tilde - unitsOfCharBefore(line, tilde)));
    while (fields.size() < fieldCount) {
        const int next = line.indexOf(QLatin1Char('~'), tilde + 1);
        if (next < 0)
            break;
        const int from = tilde + 1 + unitsOfCharAfter(line, tilde);
        const int length = next - unitsOfCharBefore(line, next) - from;
        fields << (length > 0 && from < line.size() ? line.mid(from, length) : QString());
        tilde = next;
    }
    while (fields.size() < fieldCount)
        fields << QString();
    return fields;
}

QString GroupDigits(qint64 value)
{
    const bool negative = value < 0;
    QString digits = QString::number(negative ? -value : value);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

qint64 DigitsValue(const QString& text)
{
    qint64 v = 0;
    for (QChar c : text)
        if (c.isDigit()) {
            if (v > 99999999999999LL)
                break;  // no overflow on absurd input
            v = v * 10 + c.digitValue();
        }
    return v;
}

QString CleanScanField(const QString& field)
{
    QString line = oneLineText(field);
    line.replace(QLatin1Char('~'), QLatin1Char(' '));
    return line;
}

namespace {

QList<QByteArray> lines(const QByteArray& bytes)
{
    QList<QByteArray> out = bytes.split('\n');
    for (QByteArray& line : out)
        if (line.endsWith('\r'))
            line.chop(1);
    return out;
}

// Appends a preset's field the way the file is built: the field (one line, without "~"), blanks
// at the end of the line so far removed, then " ~ ".
void appendField(QString& line, const QString& field)
{
    line += CleanScanField(field);
    while (line.endsWith(QLatin1Char(' ')))
        line.chop(1);
    line += QStringLiteral(" ~ ");
}

}  // namespace

QList<ScanPresetEntry> ReadScanPresets(const QByteArray& bytes) { return ReadScanPresets(lines(bytes)); }

QList<ScanPresetEntry> ReadScanPresets(const QList<QByteArray>& raw, ReadLineBytes* read)
{
    QList<ScanPresetEntry> presets;
    for (const QByteArray& bytes : raw) {
        const QString line = decodeText(bytes);
        if (line.isEmpty() || !line.contains(QLatin1Char('~')))
            continue;
        const QStringList f = SplitTildeLine(line, 6);
        const ScanPresetEntry preset{f[0], f[1], f[2], f[3], f[4], f[5]};
        // Built again from its fields, the line may differ from the one read (a separator or a
        // blank added, a control character made a blank): unchanged, it is written back as read,
        // never longer than the reader takes.
        if (read)
            read->note(int(presets.size()), ScanPresetText(preset), bytes);
        presets.append(preset);
    }
    return presets;
}

QString ScanPresetText(const ScanPresetEntry& p)
{
    QString line;
    for (const QString& field : {p.description, p.start, p.end, p.mode, p.filter, p.step})
        appendField(line, field);
    return line;
}

QByteArray ScanPresetLine(const ScanPresetEntry& p)
{
    return encodeLine(ScanPresetText(p));
}

QByteArray WriteScanPresets(const QList<ScanPresetEntry>& presets, const ReadLineBytes& read, const QList<int>& keys)
{
    QStringList lines;
    for (const ScanPresetEntry& p : presets)
        lines.append(ScanPresetText(p));
    return read.encodeLines(lines, keys, "\n");
}

QString CleanPresetDescription(const QString& text)
{
    QString d = text.trimmed();
    d.replace(QLatin1Char('~'), QLatin1Char(' '));
    return d;
}

QList<ScanLogRow> ReadScanLog(const QByteArray& bytes) { return ReadScanLog(lines(bytes)); }

namespace {
// The row of a log line; nullopt for a line that holds no entry (no "~", or a blank first field).
std::optional<ScanLogRow> scanLogRow(const QByteArray& bytes)
{
    const QString line = decodeText(bytes);
    if (!line.contains(QLatin1Char('~')))
        return std::nullopt;
    QStringList f = SplitTildeLine(line, kScanLogColumns);
    if (f[0].trimmed().isEmpty())
        return std::nullopt;
    QString& freq = f[4];
    if (freq.trimmed().isEmpty())
        freq = QStringLiteral("0");
    else if (!freq.contains(QLatin1Char('.')) && !freq.contains(QLatin1Char(',')))
        freq = GroupDigits(DigitsValue(freq));
    return f;
}

// An entry of the log that names a recording (an Audio File of more than 3 characters); the
// line with or without its line end.
bool namesRecording(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const auto row = scanLogRow(line);
    return row && (*row)[6].size() > 3;
}
}  // namespace

QList<ScanLogRow> ReadScanLog(const QList<QByteArray>& raw)
{
    QList<ScanLogRow> rows;
    for (const QByteArray& bytes : raw)
        if (auto row = scanLogRow(bytes))
            rows << *row;
    return rows;
}

QByteArray ScanLogLine(const ScanLogRow& row)
{
    QString line;
    for (int i = 0; i < kScanLogColumns; ++i)
        line += CleanScanField(i < row.size() ? row[i] : QString()) + QStringLiteral(" ~ ");
    return ScanFileText(line);
}

QByteArray WriteScanLog(const QList<ScanLogRow>& rows)
{
    QByteArray out;
    for (const ScanLogRow& row : rows)
        out += ScanLogLine(row) + '\n';
    return out;
}

ScanLogTail ReadScanLogTail(const QString& path, int maxEntries, qint64 maxBytes)
{
    ScanLogTail tail;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        tail.error = file.errorString();
        return tail;
    }
    tail.opened = true;
    // The last bytes, and the one before them: whether they begin a line.
    const qint64 size = file.size();
    const qint64 from = std::max<qint64>(0, size - maxBytes - 1);
    QByteArray bytes;
    if (file.seek(from))
        bytes = file.read(size - from);
    if (file.error() != QFileDevice::NoError || bytes.size() != size - from) {
        tail.error = file.errorString();
        return tail;
    }
    qsizetype pos = 0;
    if (from > 0) {
        const qsizetype lineEnd = bytes.indexOf('\n');
        pos = lineEnd < 0 ? bytes.size() : lineEnd + 1;
    }
    const qint64 regionStart = from + pos;
    // The lines of the region, then from the newest back, each read until enough entries are.
    struct Span {
        qsizetype begin, length;
    };
    QList<Span> spans;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        qsizetype length = end - pos;
        if (length > 0 && bytes[end - 1] == '\r')
            --length;
        spans.append({pos, length});
        pos = end + 1;
    }
    struct Line {
        QByteArray raw;
        std::optional<ScanLogRow> row;  // none: kept as it is
    };
    QList<Line> newest;  // newest first
    tail.olderBytes = regionStart;
    int entries = 0;
    qsizetype firstKept = bytes.size();
    for (qsizetype i = spans.size() - 1; i >= 0; --i) {
        const Span& span = spans[i];
        if (entries >= maxEntries) {
            // What lies before the first line kept stays as it is.
            tail.olderBytes = from + firstKept;
            break;
        }
        Line line{bytes.mid(span.begin, span.length), std::nullopt};
        if (line.raw.size() <= limits::kLineBytes) {
            line.row = scanLogRow(line.raw);
            if (!line.row)
                continue;  // no entry: not shown, not kept
            // Shown, it would be written back longer than a line, or as a line that holds no entry
            // (a first field of control characters only, which the writer blanks): kept as it is.
            const QByteArray written = ScanLogLine(*line.row);
            if (written.size() > limits::kLineBytes || !scanLogRow(written))
                line.row.reset();
        }
        if (line.row)
            ++entries;
        firstKept = span.begin;
        newest.append(std::move(line));
    }
    for (qsizetype i = newest.size() - 1; i >= 0; --i) {
        if (newest[i].row) {
            tail.rows << *newest[i].row;
        } else {
            tail.longLines << newest[i].raw;
            tail.longLinePlaces << int(tail.rows.size());
        }
    }
    return tail;
}

bool WriteScanLogKeeping(const QString& path, ScanLogTail* kept, const QList<ScanLogRow>& rows, bool dropRecorded,
                         QString* error, const QList<int>& rowPlaces)
{
    QSaveFile out(path);
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        out.cancelWriting();
        return false;
    };
    if (!out.open(QIODevice::WriteOnly))
        return fail(out.errorString());
    qint64 written = 0;
    auto write = [&](const QByteArray& bytes) {
        written += bytes.size();
        return writeAll(out, bytes);
    };
    bool lineOpen = false;  // what was written so far does not end with a line end
    if (kept && kept->olderBytes > 0) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return fail(in.errorString());
        QByteArray pending;    // the line being read, when entries that name a recording are left out
        bool passing = false;  // a line too long to be an entry, copied as it comes
        auto endLine = [&] {
            if (!pending.isEmpty() && !(dropRecorded && namesRecording(pending)) && !write(pending))
                return false;
            pending.clear();
            return true;
        };
        for (qint64 left = kept->olderBytes; left > 0;) {
            const QByteArray chunk = in.read(std::min<qint64>(left, 64 * 1024));
            if (chunk.isEmpty())
                return fail(in.error() != QFileDevice::NoError ? in.errorString()
                                                               : QStringLiteral("the log changed while it was shown"));
            left -= chunk.size();
            if (!dropRecorded) {
                if (!write(chunk))
                    return fail(out.errorString());
                lineOpen = !chunk.endsWith('\n');
                continue;
            }
            for (qsizetype p = 0; p < chunk.size();) {
                const qsizetype lineEnd = chunk.indexOf('\n', p);
                const QByteArray piece = chunk.mid(p, (lineEnd < 0 ? chunk.size() : lineEnd + 1) - p);
                p += piece.size();
                if (passing) {
                    if (!write(piece))
                        return fail(out.errorString());
                    passing = lineEnd < 0;
                    continue;
                }
                pending += piece;
                if (lineEnd >= 0) {
                    if (!endLine())
                        return fail(out.errorString());
                } else if (pending.size() > limits::kLineBytes + 2) {
                    if (!write(pending))
                        return fail(out.errorString());
                    pending.clear();
                    passing = true;
                }
            }
        }
        if (dropRecorded) {
            lineOpen = passing || !pending.isEmpty();
            if (!endLine())
                return fail(out.errorString());
        }
    }
    if (lineOpen && ((kept && !kept->longLines.isEmpty()) || !rows.isEmpty()) && !write("\n"))
        return fail(out.errorString());
    const qint64 rowsAt = written;
    // The long lines between the rows, each before the first row whose place is not before its
    // own: the entries keep their order. The lines kept, with their places among the new rows.
    QList<QByteArray> longLines;
    QList<int> longLinePlaces;
    QByteArray region;  // written at once: a full disk then tells its reason
    const qsizetype longCount = kept ? kept->longLines.size() : 0;
    qsizetype nextLong = 0;
    auto longLinesUpTo = [&](qint64 place, int newPlace) {
        for (; nextLong < longCount && kept->longLinePlaces.value(nextLong, 0) <= place; ++nextLong) {
            const QByteArray& line = kept->longLines[nextLong];
            if (dropRecorded && line.size() <= limits::kLineBytes && namesRecording(line))
                continue;
            region += line + '\n';
            longLines << line;
            longLinePlaces << newPlace;
        }
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int place = rowPlaces.isEmpty() ? int(i) : rowPlaces.value(i, -1);
        // A row added since stands after every line kept.
        longLinesUpTo(place < 0 ? std::numeric_limits<qint64>::max() : place, int(i));
        region += ScanLogLine(rows[i]) + '\n';
    }
    longLinesUpTo(std::numeric_limits<qint64>::max(), int(rows.size()));
    if (!write(region))
        return fail(out.errorString());
    // commit() does not see a flush that failed (a full disk): the old file would be replaced by
    // what reached the disk. The flush comes first, and a failed one keeps the old file.
    if (!flushAll(out))
        return fail(out.errorString());
    if (!out.commit())
        return fail(out.errorString());
    // The file now holds, before the rows, the older part, and among them the long lines kept.
    if (kept) {
        kept->olderBytes = rowsAt;
        kept->longLines = longLines;
        kept->longLinePlaces = longLinePlaces;
    }
    return true;
}

bool IsBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

ScanLogRow ScanLogRowFromRecording(const QString& name)
{
    ScanLogRow row;
    row << name.mid(6, 2) << name.mid(4, 2) << name.mid(0, 4)
        << name.mid(9, 2) + QLatin1Char(':') + name.mid(11, 2) + QLatin1Char(':') + name.mid(13, 2)
        << GroupDigits(DigitsValue(name.mid(16, 9))) << name.mid(26, std::max<qsizetype>(0, name.size() - 4 - 26))
        << name;
    return row;
}

}  // namespace vyx
