// QuickSet.dat as a user may have edited it: the quick-set window reads its twenty buttons and
// brings every value into the range the radio takes.
#include "memories/QuickSet.h"
#include "platform/MessageBoxService.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QApplication>

// Every message box answers 1 at once, so a load that complains about the file never waits for a
// user.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    vyx::setMessageBoxHook([](const QString&, const QString&, unsigned) { return 1; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One window for the whole run, built after the application exists; each input only replaces
    // the file it reads.
    static CQuickSet* window = new CQuickSet;
    window->filePath = vyxfuzz::writeInput(QStringLiteral("QuickSet.dat"), vyxfuzz::bytesOf(data, size));
    window->LoadButtons();
    for (const vyx::QuickSetEntry& e : window->entries) {
        // Only buttons with a description are checked against the ranges.
        if (e.description.isEmpty()) continue;
        for (int v : {e.vfo, e.attenuator, e.preamp, e.noiseReduction, e.noiseBlanker, e.autoNotch, e.compressor})
            vyxfuzz::require(v == 0 || v == 1, "switches and the VFO are 0 or 1");
        for (int v : {e.power, e.squelch, e.rfGain}) vyxfuzz::require(v >= 0 && v <= 100, "percentages 0 to 100");
    }
    // The time check hands the load bytes of its own; each set is written to QuickSet.dat first
    // and the same window loads it.
    vyxfuzz::requireLinearTime(data, size, [](const QByteArray& bytes) {
        window->filePath = vyxfuzz::writeInput(QStringLiteral("QuickSet.dat"), bytes);
        window->LoadButtons();
    });
    return 0;
}
