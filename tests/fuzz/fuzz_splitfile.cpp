// Split.Dat as a user may have edited it: read, every line cut into its fields, written and
// read again; the presets must survive the round trip unchanged, every line in the bytes it was
// read with, and a file written without them (each line one line, a blank for a control
// character) must be stable.
#include "memories/SplitFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vyx::ReadLineBytes read;
    const QStringList lines = vyx::ParseSplitFile(vyxfuzz::bytesOf(data, size), &read);
    for (const QString& line : lines) {
        const vyx::SplitLineFields f = vyx::ParseSplitLine(line);
        vyxfuzz::require(f.parsed == 0 || line.startsWith(f.description), "the description begins the line");
    }
    const QByteArray written = vyx::FormatSplitFile(lines, read, vyx::ReadLineBytes::inOrder(lines.size()));
    vyxfuzz::require(vyx::ParseSplitFile(written) == lines, "Split.Dat round trip");
    const QStringList oneLine = vyx::ParseSplitFile(vyx::FormatSplitFile(lines));
    vyxfuzz::require(vyx::ParseSplitFile(vyx::FormatSplitFile(oneLine)) == oneLine, "Split.Dat written anew is stable");
    vyxfuzz::requireLinearTime(data, size, [](const QByteArray& b) {
        for (const QString& line : vyx::ParseSplitFile(b)) (void)vyx::ParseSplitLine(line);
    });
    return 0;
}
