// CSV files and TravelPlus repeater exports as they come from other programs, imported into a
// bank of 99 memories; a bank exported and imported again must come back unchanged.
#include "memories/BankFile.h"
#include "memories/MemoryCsv.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    const QByteArray bytes = vyxfuzz::bytesOf(data + 1, size - 1);
    const QChar separators[] = {QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t'), QLatin1Char('|')};
    const QChar field = separators[mode & 3];
    const QChar decimal = (mode & 4) ? QLatin1Char(',') : QLatin1Char('.');
    if (field == decimal) return 0;
    const int offsets[4] = {100000, 1000000, 600000, 5000000};

    QList<vyx::MemoryEntry> rows = vyx::rowsFromContent(vyx::BankFileContent{});
    if (mode & 8)
        (void)vyx::importTravelPlus(bytes, field, decimal, (mode & 16) != 0, 30000, 470000000, offsets, rows);
    else
        (void)vyx::importMemoryCsv(bytes, field, decimal, 30000, 470000000, rows);

    // Whatever was imported survives an export and a second import unchanged.
    const QStringList headers = {"Nr",  "Description", "Frequency", "Mode", "Filter", "Tx", "TxMode", "TxFilter", "Dup",
                                 "Tone", "Tone Sql",   "DTCS",      "Pol",  "Type",   "a",  "b",      "Sel.",     "c"};
    const QByteArray exported = vyx::exportMemoryCsv(headers, rows, field, decimal);
    QList<vyx::MemoryEntry> again = vyx::rowsFromContent(vyx::BankFileContent{});
    (void)vyx::importMemoryCsv(exported, field, decimal, 30000, 470000000, again);
    vyxfuzz::require(vyx::exportMemoryCsv(headers, again, field, decimal) == exported, "CSV export/import round trip");
    return 0;
}
