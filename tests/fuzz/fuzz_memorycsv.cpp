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

    // Whatever was imported survives an export and a second import unchanged. The bank goes
    // through one export and import first: an empty tone or DTCS cell of a memory the file did
    // not reach is written blank and read back as the table's first entry.
    const QStringList headers = {"Nr",  "Description", "Frequency", "Mode", "Filter", "Tx", "TxMode", "TxFilter", "Dup",
                                 "Tone", "Tone Sql",   "DTCS",      "Pol",  "Type",   "a",  "b",      "Sel.",     "c"};
    QList<vyx::MemoryEntry> settled = vyx::rowsFromContent(vyx::BankFileContent{});
    (void)vyx::importMemoryCsv(vyx::exportMemoryCsv(headers, rows, field, decimal), field, decimal, 30000, 470000000,
                               settled);
    const QByteArray exported = vyx::exportMemoryCsv(headers, settled, field, decimal);
    QList<vyx::MemoryEntry> again = vyx::rowsFromContent(vyx::BankFileContent{});
    (void)vyx::importMemoryCsv(exported, field, decimal, 30000, 470000000, again);
    const QByteArray second = vyx::exportMemoryCsv(headers, again, field, decimal);
    if (second != exported && qEnvironmentVariableIsSet("VYX_FUZZ_SHOW")) {
        const QList<QByteArray> a = exported.split('\n'), b = second.split('\n');
        for (int i = 0; i < a.size() && i < b.size(); ++i)
            if (a[i] != b[i]) fprintf(stderr, "first:  %s\nsecond: %s\n", a[i].constData(), b[i].constData());
    }
    vyxfuzz::require(second == exported, "CSV export/import round trip");
    return 0;
}
