#include "scanner/ScanFiles.h"

#include <QSaveFile>

namespace vyx {

QStringList SplitTildeLine(const QString& line, int fieldCount)
{
    QStringList fields;
    int tilde = line.indexOf(QLatin1Char('~'));
    if (tilde < 0) {
        while (fields.size() < fieldCount)
            fields << QString();
        return fields;
    }
    fields << line.left(std::max(0, tilde - 1));
    while (fields.size() < fieldCount) {
        const int next = line.indexOf(QLatin1Char('~'), tilde + 1);
        if (next < 0)
            break;
        const int from = tilde + 2;
        const int length = next - 1 - from;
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

namespace {

QList<QByteArray> lines(const QByteArray& bytes)
{
    QList<QByteArray> out = bytes.split('\n');
    for (QByteArray& line : out)
        if (line.endsWith('\r'))
            line.chop(1);
    return out;
}

// Appends a field the way the files are built: the field, blanks at the end of the line so far
// removed, then " ~ ".
void appendField(QByteArray& line, const QString& field)
{
    QString clean = field;
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('~'), QLatin1Char(' '));
    line += clean.toLatin1();
    while (line.endsWith(' '))
        line.chop(1);
    line += " ~ ";
}

}  // namespace

QList<ScanPresetEntry> ReadScanPresets(const QByteArray& bytes) { return ReadScanPresets(lines(bytes)); }

QList<ScanPresetEntry> ReadScanPresets(const QList<QByteArray>& raw)
{
    QList<ScanPresetEntry> presets;
    for (const QByteArray& bytes : raw) {
        const QString line = QString::fromLatin1(bytes);
        if (line.isEmpty() || !line.contains(QLatin1Char('~')))
            continue;
        const QStringList f = SplitTildeLine(line, 6);
        presets.append({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return presets;
}

QByteArray WriteScanPresets(const QList<ScanPresetEntry>& presets)
{
    QByteArray out;
    for (const ScanPresetEntry& p : presets) {
        QByteArray line;
        for (const QString& field : {p.description, p.start, p.end, p.mode, p.filter, p.step})
            appendField(line, field);
        out += line + '\n';
    }
    return out;
}

QString CleanPresetDescription(const QString& text)
{
    QString d = text.trimmed();
    d.replace(QLatin1Char('~'), QLatin1Char(' '));
    return d;
}

QList<ScanLogRow> ReadScanLog(const QByteArray& bytes) { return ReadScanLog(lines(bytes)); }

QList<ScanLogRow> ReadScanLog(const QList<QByteArray>& raw)
{
    QList<ScanLogRow> rows;
    for (const QByteArray& bytes : raw) {
        const QString line = QString::fromLatin1(bytes);
        if (!line.contains(QLatin1Char('~')))
            continue;
        QStringList f = SplitTildeLine(line, kScanLogColumns);
        if (f[0].trimmed().isEmpty())
            continue;
        QString& freq = f[4];
        if (freq.trimmed().isEmpty())
            freq = QStringLiteral("0");
        else if (!freq.contains(QLatin1Char('.')) && !freq.contains(QLatin1Char(',')))
            freq = GroupDigits(DigitsValue(freq));
        rows << f;
    }
    return rows;
}

QByteArray WriteScanLog(const QList<ScanLogRow>& rows)
{
    QByteArray out;
    for (const ScanLogRow& row : rows) {
        for (int i = 0; i < kScanLogColumns; ++i) {
            QString cell = i < row.size() ? row[i] : QString();
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
            cell.replace(QLatin1Char('~'), QLatin1Char(' '));
            out += cell.toLatin1() + " ~ ";
        }
        out += '\n';
    }
    return out;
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

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace vyx
