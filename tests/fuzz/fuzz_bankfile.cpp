// A memory bank file as it may come from a user or another copy of the program: read, written
// back and read again; what was read must survive the round trip.
#include "memories/BankFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = vyxfuzz::bytesOf(data, size);
    const vyx::BankFileContent first = vyx::parseBankFile(bytes);
    const QList<vyx::MemoryEntry> rows = vyx::rowsFromContent(first);
    const QByteArray written = vyx::formatBankFile(rows);
    const vyx::BankFileContent second = vyx::parseBankFile(written);
    const QList<vyx::MemoryEntry> again = vyx::rowsFromContent(second);
    vyxfuzz::require(again.size() == rows.size(), "the same number of rows after a round trip");
    vyxfuzz::require(vyx::formatBankFile(again) == written, "a written bank file reads back unchanged");
    vyxfuzz::requireLinearTime(data, size, [](const QByteArray& b) { (void)vyx::parseBankFile(b); });
    return 0;
}
