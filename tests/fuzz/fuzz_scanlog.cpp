// ScanLog.dat as anybody may have edited it: read, written as the viewer writes it and read
// again. Rows keep seven cells, the rewritten file is stable, and an audio cell that passes the
// bare-name check never names anything outside the recording folder.
#include "scanner/ScanFiles.h"
#include "tests/fuzz/FuzzSupport.h"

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
    return 0;
}
