// Lines of Startup.dat as a user or a plug-in manager may have written them.
#include "mainwindow/StartupPrograms.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const QString& line : vyxfuzz::textOf(data, size).split(QLatin1Char('\n')))
        (void)vyx::parseStartupLine(line);
    return 0;
}
