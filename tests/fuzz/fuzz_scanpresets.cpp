// ScanPreset.Dat as anybody may have edited it: read, written and read again. After the first
// write the file must be stable, every preset keeps six fields and none holds a "~".
#include "scanner/ScanFiles.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<vyx::ScanPresetEntry> first = vyx::ReadScanPresets(vyxfuzz::bytesOf(data, size));
    const QByteArray written = vyx::WriteScanPresets(first);
    const QList<vyx::ScanPresetEntry> second = vyx::ReadScanPresets(written);
    vyxfuzz::require(second.size() == first.size(), "every preset comes back");
    vyxfuzz::require(vyx::WriteScanPresets(second) == written, "ScanPreset.Dat is stable once written");
    for (const vyx::ScanPresetEntry& p : second)
        for (const QString& f : {p.description, p.start, p.end, p.mode, p.filter, p.step})
            vyxfuzz::require(!f.contains(QLatin1Char('~')) && !f.contains(QLatin1Char('\n')), "clean fields");
    vyxfuzz::requireLinearTime(data, size, [](const QByteArray& b) { (void)vyx::ReadScanPresets(b); });
    return 0;
}
