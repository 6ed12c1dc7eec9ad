#include "memories/SplitFile.h"

#include "shared/TextCodec.h"

#include <algorithm>

namespace vyx {

QStringList ParseSplitFile(const QByteArray& bytes, ReadLineBytes* read)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = bytes.size();
        QByteArray raw = bytes.mid(start, end - start);
        while (raw.endsWith('\r'))
            raw.chop(1);
        lines.append(read ? read->read(int(lines.size()), raw) : decodeText(raw));
        start = end + 1;
    }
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
    f.description = line.left(std::max<qsizetype>(0, p1 - 1));
    f.parsed = 1;
    const qsizetype p2 = line.indexOf(QLatin1Char('~'), p1 + 1);
    if (p2 < 0)
        return f;
    f.split = line.mid(p1 + 2, std::max<qsizetype>(0, p2 - p1 - 3));
    f.parsed = 2;
    const qsizetype p3 = line.indexOf(QLatin1Char('~'), p2 + 1);
    if (p3 < 0)
        return f;
    f.mode = line.mid(p2 + 2, std::max<qsizetype>(0, p3 - p2 - 3));
    f.filter = line.mid(p3 + 2);
    f.parsed = 4;
    return f;
}

}  // namespace vyx
