// ScanLog.dat as anybody may have edited it: read, written as the viewer writes it and read
// again. Rows keep seven cells, the rewritten file is stable, and an audio cell that passes the
// bare-name check never names anything outside the recording folder. Read as the viewer
// reads it (its newest entries), the file is written back with every byte not shown as it was and
// where it stood, no line the viewer writes is longer than a line of the file, and the viewer's rows come back.
#include "scanner/ScanFiles.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<vyx::ScanLogRow> first = vyx::ReadScanLog(vyxfuzz::bytesOf(data, size));
    for (const vyx::ScanLogRow& row : first) {
        vyxfuzz::require(row.size() == vyx::kScanLogColumns, "seven cells");
        vyxfuzz::require(!row[0].trimmed().isEmpty(), "a first field");
        const QString& audio = row[6];
        if (vyx::IsBareFileName(audio)) {
            vyxfuzz::require(!audio.contains(QLatin1Char('/')) && !audio.contains(QLatin1Char('\\')) &&
                                 audio != QLatin1String("..") && audio != QLatin1String("."),
                             "a bare name");
            const vyx::ScanLogRow rebuilt = vyx::ScanLogRowFromRecording(audio);
            vyxfuzz::require(rebuilt.size() == vyx::kScanLogColumns && rebuilt[6] == audio, "a row from the name");
        }
    }
    const QByteArray written = vyx::WriteScanLog(first);
    const QList<vyx::ScanLogRow> second = vyx::ReadScanLog(written);
    vyxfuzz::require(vyx::WriteScanLog(second) == vyx::WriteScanLog(vyx::ReadScanLog(vyx::WriteScanLog(second))),
                     "ScanLog.dat is stable once written");
    vyxfuzz::requireLinearTime(data, size, [](const QByteArray& b) { (void)vyx::ReadScanLog(b); });

    // The viewer's reading, with small limits so that inputs pass them.
    const QByteArray input = vyxfuzz::bytesOf(data, size);
    const QString path = vyxfuzz::writeInput(QStringLiteral("ScanLog.dat"), input);
    vyx::ScanLogTail tail = vyx::ReadScanLogTail(path, 4, 300);
    vyxfuzz::require(tail.opened && tail.error.isEmpty(), "the log is read");
    vyxfuzz::require(tail.rows.size() <= 4 && tail.olderBytes >= 0 && tail.olderBytes <= input.size(), "within the limits");
    QByteArray expected = input.left(tail.olderBytes);
    if (!expected.isEmpty() && !expected.endsWith('\n') && (!tail.longLines.isEmpty() || !tail.rows.isEmpty()))
        expected += '\n';
    // Every line not shown in its place among the rows.
    const QList<vyx::ScanLogRow> rows = tail.rows;
    vyxfuzz::require(tail.longLinePlaces.size() == tail.longLines.size(), "a place for every line kept");
    qsizetype next = 0;
    for (qsizetype i = 0; i <= rows.size(); ++i) {
        for (; next < tail.longLines.size() && tail.longLinePlaces[next] <= i; ++next) expected += tail.longLines[next] + '\n';
        if (i < rows.size()) expected += vyx::ScanLogLine(rows[i]) + '\n';
    }
    for (const vyx::ScanLogRow& row : rows)
        vyxfuzz::require(vyx::ScanLogLine(row).size() <= vyx::limits::kLineBytes, "a row written within a line");
    vyxfuzz::require(vyx::WriteScanLogKeeping(path, &tail, rows, false), "the log is written");
    QFile rewritten(path);
    vyxfuzz::require(rewritten.open(QIODevice::ReadOnly) && rewritten.readAll() == expected, "what was not shown stays");
    // Opened again, the viewer shows those rows last.
    const QList<vyx::ScanLogRow> again = vyx::ReadScanLogTail(path, 1 << 20, 1 << 24).rows;
    vyxfuzz::require(again.size() >= rows.size() && again.mid(again.size() - rows.size()) == vyx::ReadScanLog(vyx::WriteScanLog(rows)),
                     "the rows come back last");
    return 0;
}
