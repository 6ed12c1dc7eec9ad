// A settings file as a user may have edited it: every section and key read, then a value
// written and the file read again. What was written must read back, and every other key must
// keep its value.
#include "shared/IniEngine.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QHash>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vyx::ini;
    const QString path = vyxfuzz::writeInput(QStringLiteral("fuzz.ini"), vyxfuzz::bytesOf(data, size));

    // Everything the file holds, as the program reads it: first section and key of a name win.
    QHash<QByteArray, QByteArray> before;
    const QList<QByteArray> sections = sectionNames(path);
    for (const QByteArray& section : sections) {
        const auto lines = sectionLines(path, section);
        if (!lines) continue;
        for (const QByteArray& line : *lines) {
            const int eq = line.indexOf('=');
            if (eq <= 0) continue;
            const QByteArray key = line.left(eq).trimmed();
            const QString id = QString::fromLatin1(section.toLower() + '\n' + key.toLower());
            if (before.contains(id.toLatin1())) continue;
            const auto value = readValue(path, section, key);
            if (value) before.insert(id.toLatin1(), *value);
        }
    }

    // One new value in a section of its own; then everything again.
    const QByteArray section = "VyxFuzzSection";
    const QByteArray key = "Key";
    const QByteArray value = "value with = and ; inside";
    if (!writeValue(path, section, &key, &value)) return 0;
    const auto back = readValue(path, section, key);
    vyxfuzz::require(back && *back == value, "a written value reads back");
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QList<QByteArray> parts = it.key().split('\n');
        if (parts.size() != 2 || parts[0] == section.toLower()) continue;
        const auto again = readValue(path, parts[0], parts[1]);
        vyxfuzz::require(again && *again == it.value(), "other keys keep their values after a write");
    }
    // One read parses the whole file once.
    vyxfuzz::requireLinearTime(data, size, [](const QByteArray& b) {
        (void)sectionNames(vyxfuzz::writeInput(QStringLiteral("linear.ini"), b));
    });
    return 0;
}
