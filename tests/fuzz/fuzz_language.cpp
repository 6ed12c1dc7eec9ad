// A language file as someone may have written it.
#include "shared/Language.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QApplication>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString path = vyxfuzz::writeInput(QStringLiteral("fuzz.lng"), vyxfuzz::bytesOf(data, size));
    CLanguage language;
    if (language.Load(path, false) != 0) return 0;
    // Whatever was loaded is used as the program uses it.
    for (int id : {102, 143, 149, 1173, 1174, 2000})
        (void)language.TranslateId(id);
    (void)language.Translate(QStringLiteral("OK"));
    (void)language.FormatId(1173, 30, QStringLiteral("net"));
    return 0;
}
