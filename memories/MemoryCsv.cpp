/*
 * Exports a bank's grid rows as a plain separator-terminated CSV file, and imports such files and
 * ARRL TravelPlus repeater lists back into those rows. Both imports decode the file with
 * textLines, drop its header, match each line to an existing row by memory number through
 * rowOfNumber, and change that row in place; rows that no line reaches stay as they are. The plain
 * format has no quoting: fields are taken by position, from the number onward. TravelPlus fields
 * may be quoted, and its columns are found by their header texts.
 */
#include "memories/MemoryCsv.h"

#include "memories/MemoryContent.h"

#include "app/Conversions.h"
#include "shared/DataLimits.h"
#include "shared/TextCodec.h"

namespace vyx {

// start may equal the line's length, which gives an empty field. A last field not followed by a
// separator also reads as empty, so callers append a separator before they read.
QString CsvField(const QString& line, int start, QChar separator) {
    if (start < 0 || start > line.size()) return QString();
    const int end = int(line.indexOf(separator, start));
    if (end < 0) return QString();
    return line.mid(start, end - start);
}

// For example "14.074.000" becomes "14074000"; both marks go, whichever one the grid used to group
// digits.
QString StripSeparators(const QString& text) {
    QString t = text;
    t.remove(QLatin1Char('.'));
    t.remove(QLatin1Char(','));
    return t;
}

QString ReplaceChar(const QString& text, QChar from, QChar to) {
    QString t = text;
    if (from != to) t.replace(from, to);
    return t;
}

namespace {

bool isToneColumn(int c) { return c == ColRxTone || c == ColRxTsql || c == ColTxTone || c == ColTxTsql; }
bool isFrequencyColumn(int c) { return c == ColRxFreq || c == ColTxFreq; }

// Lines of a text file: LF ends a line, a CR before it is dropped. A file from another program
// is read as one text: all of it UTF-8, or all of it in the single-byte code page.
QStringList textLines(const QByteArray& bytes) {
    QStringList lines;
    // Each line loses one CR before its LF; a lone CR elsewhere stays in the text.
    for (QString line : decodeText(bytes).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        lines << line;
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();  // the break after the last line
    return lines;
}

// A number outside 1..kMemoriesPerBank gives -1 without a search. When rows share a number, the
// first one wins.
int rowOfNumber(const QList<MemoryEntry>& rows, long long n) {
    if (n < 1 || n > kMemoriesPerBank) return -1;
    for (int r = 0; r < rows.size(); ++r)
        if (leadingInteger(rows[r][ColNumber]) == n) return r;
    return -1;
}

}  // namespace

QByteArray exportMemoryCsv(const QStringList& headers, const QList<MemoryEntry>& rows, QChar fieldSeparator,
                           QChar decimalSeparator) {
    // Each cell is followed by the separator, the last one included, which is the layout
    // importMemoryCsv reads.
    auto cell = [fieldSeparator](QString text) {
        text.replace(fieldSeparator, QLatin1Char(' '));
        text.replace(QLatin1Char('\r'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text + fieldSeparator;
    };
    // One text for the whole file, so that a spreadsheet reads it in one encoding.
    QString out;
    // A missing header text is written as an empty cell, so the header line also has
    // MemoryColumnCount fields.
    for (int c = 0; c < MemoryColumnCount; ++c) out += cell(c < headers.size() ? headers[c] : QString());
    out += QStringLiteral("\r\n");
    for (const MemoryEntry& row : rows) {
        for (int c = 0; c < MemoryColumnCount; ++c) {
            QString text = row[c];
            // Frequencies lose their grouping marks. A tone "88.5" becomes "88,5" and then takes
            // the chosen mark, so with "." it is written as "88.5".
            if (isFrequencyColumn(c))
                text = StripSeparators(text);
            else if (isToneColumn(c))
                // The grid may hold a tone with either mark ("88,5" or "88.5"); the file has one.
                text = ReplaceChar(ReplaceChar(text, QLatin1Char('.'), QLatin1Char(',')), QLatin1Char(','),
                                   decimalSeparator);
            else if (c == ColSelected)
                text = QString::number(checkedFromText(text) ? 1 : 0);
            out += cell(text);
        }
        out += QStringLiteral("\r\n");
    }
    // encodeText picks the code page for the whole text at once, as the header describes.
    return encodeText(out);
}

// Worked through with "." as the mark: "88" becomes "88,0" and "88.5" becomes "88,5", and each is
// then matched to the table.
QString importedToneText(const QString& field, QChar decimalSeparator) {
    QString t = ReplaceChar(field, decimalSeparator, QLatin1Char(','));
    if (!t.contains(QLatin1Char(','))) t += QStringLiteral(",0");
    return NormalizeToneText(t);
}

CsvImportResult importMemoryCsv(const QByteArray& bytes, QChar sep, QChar decimal, long long lower, long long upper,
                                QList<MemoryEntry>& rows) {
    CsvImportResult result;
    QStringList lines = textLines(bytes);
    // An empty file gives a result with headerRead false and leaves every row unchanged.
    if (lines.isEmpty()) return result;
    result.headerRead = true;
    lines.removeFirst();  // the header
    for (QString line : lines) {
        if (line.isEmpty()) continue;
        // A closing separator is added so that the last field can be read by CsvField.
        if (!line.endsWith(sep)) line += sep;
        const QString number = CsvField(line, 0, sep);
        if (number.isEmpty()) continue;
        const int r = rowOfNumber(rows, leadingInteger(number));
        if (r < 0) continue;
        MemoryEntry& entry = rows[r];
        // The first column field starts just past the number and its separator.
        int start = int(number.size()) + 1;
        for (int c = ColDescription; c < MemoryColumnCount; ++c) {
            // Because the line ends with a separator, start reaches the line's length right after
            // its last field.
            if (start >= line.size()) break;  // a short line: the other columns keep their texts
            const QString field = CsvField(line, start, sep);
            start += int(field.size()) + 1;
            QString& cellText = entry[c];
            switch (c) {
            case ColRxFreq:
            case ColTxFreq: {
                const long long f = leadingInteger(StripSeparators(field));
                // Only a value strictly between the limits is kept; one equal to a limit, or any
                // other value, leaves the cell empty.
                cellText = f > lower && f < upper ? groupedFrequencyText(f) : QString();
                break;
            }
            case ColRxTone:
            case ColRxTsql:
            case ColTxTone:
            case ColTxTsql:
                // An empty field reads as ",0": the lowest tone of the table.
                cellText = importedToneText(field, decimal);
                break;
            case ColRxDtcs:
            case ColTxDtcs:
                // Only a six-character field, such as "023-NN", is normalised; any other length
                // gives the default code.
                cellText = NormalizeDtcsText(field.size() == 6 ? field : QStringLiteral("023-NN"));
                break;
            case ColSelected:
                cellText = checkedFromText(field) ? QStringLiteral("1") : QStringLiteral("0");
                break;
            default:
                // The description, modes, filters, "^Tx" and the tone functions are taken as
                // written, as much of them as a line of the bank file holds.
                cellText = leftFittingBytes(field, limits::kLineBytes);
                break;
            }
        }
        // A line counts as imported once it reaches its row, even if it was short and changed only
        // some columns.
        ++result.imported;
    }
    return result;
}

// ---- TravelPlus ------------------------------------------------------------------------------

namespace {

// The fields of a line whose fields may be quoted.
QStringList quotedFields(const QString& line, QChar sep) {
    QStringList fields;
    int i = 0;
    const int n = int(line.size());
    while (i < n) {
        QString field;
        // In a quoted field a doubled quote gives one quote: "a""b" reads as a"b.
        if (line[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (line[i] == QLatin1Char('"')) {
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
            while (i < n && line[i] != sep) ++i;  // anything between the closing quote and the separator
        } else {
            while (i < n && line[i] != sep) field += line[i++];
        }
        // A trailing field without a separator is dropped, which is why QuotedCsvField and
        // importTravelPlus append one first.
        if (i >= n) break;  // a field must be closed by its separator
        fields << field;
        ++i;
    }
    return fields;
}

}  // namespace

QString QuotedCsvField(const QString& line, int n, QChar separator) {
    QString l = line;
    if (!l.endsWith(separator)) l += separator;
    const QStringList fields = quotedFields(l, separator);
    return n >= 0 && n < fields.size() ? fields[n] : QString();
}

// Both the chosen mark and "," become ".". Example: "146,9400" splits into 146 and "9400", which
// is padded to "940000", giving 146940000. More than four whole digits, an empty whole part, a
// sign or a second point ("1.234,5") each give 0. Decimals beyond six are cut off.
long long megahertzTextToHz(const QString& text, QChar decimalSeparator) {
    QString t = ReplaceChar(text.trimmed(), decimalSeparator, QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const int point = int(t.indexOf(QLatin1Char('.')));
    const QString whole = point < 0 ? t : t.left(point);
    QString fraction = point < 0 ? QString() : t.mid(point + 1);
    if (whole.isEmpty() || whole.size() > 4) return 0;
    for (QChar c : whole + fraction)
        if (!c.isDigit()) return 0;
    fraction = fraction.leftJustified(6, QLatin1Char('0'), true);
    return whole.toLongLong() * 1000000 + fraction.toLongLong();
}

long long TravelPlusInputFrequency(const QString& field, long long outputHz, const int dupOffsetHz[4],
                                   QChar decimalSeparator) {
    const QString t = field.trimmed();
    // Bands: below 30 MHz slot 0, below 60 MHz slot 1, below 200 MHz slot 2, otherwise slot 3. For
    // example 146940000 with "-" and 600000 in slot 2 gives 146340000.
    int band = 3;
    if (outputHz < 30000000) band = 0;
    else if (outputHz < 60000000) band = 1;
    else if (outputHz < 200000000) band = 2;
    if (t == QLatin1String("+")) return outputHz + dupOffsetHz[band];
    if (t == QLatin1String("-")) return outputHz - dupOffsetHz[band];
    return megahertzTextToHz(t, decimalSeparator);
}

TravelPlusResult importTravelPlus(const QByteArray& bytes, QChar sep, QChar decimal, bool useSequence,
                                  long long lower, long long upper, const int dupOffsetHz[4],
                                  QList<MemoryEntry>& rows) {
    TravelPlusResult result;
    QStringList lines = textLines(bytes);
    if (lines.isEmpty()) return result;
    result.headerRead = true;
    QString header = lines.takeFirst();
    if (!header.endsWith(sep)) header += sep;
    const QStringList headers = quotedFields(header, sep);
    struct Column {
        const char* text;
        int message;
        int index;
    } columns[] = {{"Sequen", 1476, -1}, {"Output Fre", 1480, -1}, {"Input Freq", 1477, -1},
                   {"Call Sign", 1478, -1}, {"CTCSS T", 1479, -1}};
    // A header matches when it contains the column's text; the first match is used. The columns
    // are checked in the listed order, and the first one missing ends the import before any row is
    // touched.
    for (Column& c : columns) {
        for (int i = 0; i < headers.size() && c.index < 0; ++i)
            if (headers[i].contains(QLatin1String(c.text))) c.index = i;
        if (c.index < 0) {
            result.missingColumnMessage = c.message;
            return result;
        }
    }
    // Without useSequence, memories are numbered by counting lines with a non-empty sequence
    // field. Skipped lines still take a number.
    int counter = 1;
    for (QString line : lines) {
        if (line.isEmpty()) continue;
        if (!line.endsWith(sep)) line += sep;
        const QStringList fields = quotedFields(line, sep);
        auto field = [&fields](int i) { return i < fields.size() ? fields[i] : QString(); };
        const QString seq = field(columns[0].index);
        if (seq.isEmpty()) continue;
        const long long n = useSequence ? leadingInteger(seq) : counter++;
        const int r = rowOfNumber(rows, n);
        const long long out = megahertzTextToHz(field(columns[1].index), decimal);
        const QString inField = field(columns[2].index).trimmed();
        const long long in = TravelPlusInputFrequency(inField, out, dupOffsetHz, decimal);
        // The limits here are inclusive. A failing line changes nothing, because the row is edited
        // through the copy e and written back only at the end.
        if (r < 0 || out < lower || out > upper || in < lower || in > upper) {
            ++result.skipped;
            continue;
        }
        MemoryEntry e = rows[r];
        // Every imported memory is reset to FM, filter 1, default tones and DTCS, no tone function
        // and not selected; any column not set below keeps the row's text.
        e[ColRxMode] = e[ColTxMode] = QStringLiteral("FM");
        e[ColRxFilter] = e[ColTxFilter] = QStringLiteral("1");
        e[ColRxTone] = e[ColTxTone] = e[ColRxTsql] = e[ColTxTsql] = QStringLiteral("88,5");
        e[ColRxDtcs] = e[ColTxDtcs] = QStringLiteral("023-NN");
        e[ColRxToneFunction] = e[ColTxToneFunction] = QStringLiteral(" ");
        e[ColSelected] = QStringLiteral("0");
        e[ColRxFreq] = groupedFrequencyText(out);
        // An explicit input equal to the output leaves the offset empty; a different one gives
        // SPLIT.
        if (inField == QLatin1String("-")) e[ColOffset] = QStringLiteral("DUP-");
        else if (inField == QLatin1String("+")) e[ColOffset] = QStringLiteral("DUP+");
        else e[ColOffset] = in != out ? QStringLiteral("SPLIT") : QString();
        e[ColTxFreq] = groupedFrequencyText(in);
        // The call sign whole, as much of it as a line of the bank file holds.
        e[ColDescription] = leftFittingBytes(field(columns[3].index), limits::kLineBytes);
        QString tone = field(columns[4].index);
        // A tone such as "100" becomes "100,0", and any given tone switches both sides to the Tone
        // function.
        if (!tone.isEmpty()) {
            tone = ReplaceChar(tone, decimal, QLatin1Char(','));
            if (!tone.contains(QLatin1Char(','))) tone += QStringLiteral(",0");
            e[ColRxToneFunction] = e[ColTxToneFunction] = QStringLiteral("Tone");
        }
        e[ColRxTone] = e[ColTxTone] = NormalizeToneText(tone);
        rows[r] = e;
        ++result.imported;
    }
    return result;
}

// For example "bank.dat" gives "bank.csv"; a path with no dot just gets ".csv" appended.
QString defaultCsvPath(const QString& bankFilePath) {
    const int dot = int(bankFilePath.lastIndexOf(QLatin1Char('.')));
    return (dot < 0 ? bankFilePath : bankFilePath.left(dot)) + QStringLiteral(".csv");
}

}  // namespace vyx
