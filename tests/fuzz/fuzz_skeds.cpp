// Lines of Skeds.Dat as a user may have edited them: cut into fields, parsed, sorted into the
// list and put back together.
#include "shared/UtcClock.h"
#include "skeds/SkedEntry.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QStringList lines = vyxfuzz::textOf(data, size).split(QLatin1Char('\n'));
    QStringList list;
    for (const QString& line : lines) {
        vyx::SkedEntry e;
        (void)vyx::ParseSked(line, &e);
        (void)vyx::SkedDescription(line);
        (void)vyx::StampToUtc(vyx::SkedStamp(line));
        if (line.contains(QLatin1Char('~'))) vyx::InsertSkedLine(list, line);
        const QStringList fields = vyx::SkedFields(line);
        // Fields without separators inside come back whole when joined again.
        bool clean = true;
        for (const QString& f : fields) clean = clean && !f.contains(QLatin1Char('~'));
        if (clean) vyxfuzz::require(vyx::SkedFields(vyx::JoinSkedFields(fields)) == fields, "sked fields round trip");
    }
    (void)vyx::DeleteSkedsInRange(list, vyx::StampToUtc(QStringLiteral("200001010000")),
                                  vyx::StampToUtc(QStringLiteral("209912312359")));
    // The lines as the skeds page loads them: parsed and sorted into the list.
    vyxfuzz::requireLinearTime(data, size, [](const QByteArray& b) {
        QStringList sorted;
        for (const QString& line : QString::fromLatin1(b).split(QLatin1Char('\n'))) {
            vyx::SkedEntry e;
            (void)vyx::ParseSked(line, &e);
            if (line.contains(QLatin1Char('~'))) vyx::InsertSkedLine(sorted, line);
        }
    });
    return 0;
}
