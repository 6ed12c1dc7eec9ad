// Plug-in files as anyone may have put them in the PlugIn folder, and names typed for them.
#include "integration/PlugInFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vyx::PlugInFile f = vyx::parsePlugInFile(vyxfuzz::bytesOf(data, size));
    vyxfuzz::require(f.lines >= 0 && f.lines <= 2, "a plug-in file has at most two lines");
    const QString name = vyxfuzz::textOf(data, size);
    if (vyx::isValidPlugInName(name)) {
        vyxfuzz::require(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                             !name.contains(QLatin1String("..")) && !name.isEmpty(),
                         "a valid plug-in name names no other folder");
    }
    return 0;
}
