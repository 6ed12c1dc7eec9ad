/*
 * Turns Split.Dat's bytes into decoded lines and back again, and splits one preset line into its
 * fields at each "~".
 */
#include "memories/SplitFile.h"

#include "shared/TextCodec.h"

#include <algorithm>

namespace vyx {

QStringList ParseSplitFile(const QByteArray& bytes, ReadLineBytes* read)
{
    QStringList lines;
    qsizetype start = 0;
    // A last line without a line feed is still read, so "a\nb" gives two lines. "a\n" gives one,
    // because the loop ends when start reaches the size.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = bytes.size();
        QByteArray raw = bytes.mid(start, end - start);
        // Every trailing CR is removed: "x\r\r" gives "x".
        while (raw.endsWith('\r'))
            raw.chop(1);
        lines.append(read ? read->read(int(lines.size()), raw) : decodeText(raw));
        start = end + 1;
    }
    // Only empty lines at the end are dropped. Empty lines before them stay, so each line keeps
    // the index under which read noted its bytes.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray SplitLineBytes(const QString& line)
{
    return encodeLine(line);
}

QByteArray FormatSplitFile(const QStringList& lines, const ReadLineBytes& read, const QList<int>& keys)
{
    return read.encodeLines(lines, keys, "\n");
}

SplitLineFields ParseSplitLine(const QString& line)
{
    SplitLineFields f;
    const qsizetype p1 = line.indexOf(QLatin1Char('~'));
    if (p1 < 0)
        return f;
    // The character on either side of a "~" is its blank.
    const auto field = [&line](qsizetype afterTilde, qsizetype beforeTilde) {
        const qsizetype from = afterTilde + 1 + unitsOfCharAfter(line, afterTilde);
        // The max keeps "~~", with nothing between the two, from giving a negative length.
        return line.mid(from, std::max<qsizetype>(0, beforeTilde - unitsOfCharBefore(line, beforeTilde) - from));
    };
    // Worked through "Rpt ~ 600 ~ FM ~ 2": the tildes stand at 4, 10 and 15, giving "Rpt", then
    // "600" (from index 6, length 3), then "FM" and "2".
    f.description = line.left(std::max<qsizetype>(0, p1 - unitsOfCharBefore(line, p1)));
    f.parsed = 1;
    const qsizetype p2 = line.indexOf(QLatin1Char('~'), p1 + 1);
    if (p2 < 0)
        return f;
    f.split = field(p1, p2);
    // parsed never becomes 3, because mode and filter are taken together once a third "~" is
    // found.
    f.parsed = 2;
    const qsizetype p3 = line.indexOf(QLatin1Char('~'), p2 + 1);
    if (p3 < 0)
        return f;
    f.mode = field(p2, p3);
    f.filter = line.mid(p3 + 1 + unitsOfCharAfter(line, p3));
    f.parsed = 4;
    return f;
}

}  // namespace vyx
