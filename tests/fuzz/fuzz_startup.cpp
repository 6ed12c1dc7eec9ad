// Startup.dat as a user, the start-up programs editor or the plug-in manager may have written it:
// every line read by the program's rule; an entry the editor can store reads back the same.
#include "tools/StartupFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = vyxfuzz::bytesOf(data, size);
    for (const QString& line : QString::fromLatin1(bytes).split(QLatin1Char('\n')))
        (void)vyx::parseStartupLine(line);
    for (const vyx::StartupEntryLine& e : vyx::parseStartupEntries(bytes)) {
        if (!vyx::startupFieldStorable(e.description) || !vyx::startupFieldStorable(e.program) ||
            !vyx::startupFieldStorable(e.commandLine))
            continue;
        const auto back = vyx::parseStartupLine(vyx::startupLine(e));
        vyxfuzz::require(back && back->description == e.description && back->program == e.program &&
                             back->commandLine == e.commandLine,
                         "a stored start-up entry reads back the same");
    }
    vyxfuzz::requireLinearTime(data, size, [](const QByteArray& b) { (void)vyx::parseStartupEntries(b); });
    return 0;
}
