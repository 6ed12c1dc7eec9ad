#pragma once
// The 47 data bytes of CI-V 1A 00 (memory contents) and the editor's view of one memory.
#include "memories/MemoryEntry.h"

#include <QString>

#include <array>
#include <cstdint>

namespace vyx {

using MemoryContent7000 = std::array<std::uint8_t, 47>;

enum class ToneFunction : int { None = 0, Tone = 1, TSql = 2, Dtcs = 3 };
enum class Duplex : int { None = 0, Plus = 1, Minus = 2 };

struct MemorySide {
    long long frequencyHz = 0;
    QString mode = QStringLiteral("LSB");
    int filter = 1;
    QString tone = QStringLiteral("88.5");
    QString tsql = QStringLiteral("88.5");
    QString dtcs = QStringLiteral("023-NN");
    ToneFunction toneFunction = ToneFunction::None;
    bool operator==(const MemorySide&) const = default;
};

// What the edit fields of a bank editor hold for one memory.
struct MemoryFields {
    int bank = 1;    // 1..5 = A..E
    int number = 1;  // 1..99
    QString description;
    bool split = false;
    bool selected = false;
    Duplex duplex = Duplex::None;
    MemorySide rx;
    MemorySide tx;
    bool operator==(const MemoryFields&) const = default;
};

enum class BlockError { None, Bank, Number, Mode, Filter, Frequency };

// Builds the block for a memory. Nothing is built (and the error says why) when the bank,
// number, a mode, a filter or a frequency (outside [lower, upper]) is not valid: such a memory
// must never reach the radio. Bytes 38-46 carry only printable ASCII of the description's first
// nine characters (anything else becomes a blank), so no name byte can be read as FD or FE.
BlockError buildMemoryContent7000(const MemoryFields& fields, long long lowerLimit, long long upperLimit,
                                  MemoryContent7000& out);

// Reads a block as the radio answers it. False for the short "empty memory" answer (byte 3 FF).
bool parseMemoryContent7000(const MemoryContent7000& block, MemoryFields& out);

// The grid texts of a memory, as the editor writes them when it stores it.
MemoryEntry entryFromFields(const MemoryFields& fields);

// The edit fields of a grid row, with the editor's reading rules (unknown mode -> first entry,
// filter outside 1..3 -> 1, tone outside 67.0..254.1 -> 88.5, empty DTCS -> "023-NN").
MemoryFields fieldsFromEntry(const MemoryEntry& entry, int bank);

QString toneFunctionText(ToneFunction f);        // " ", "Tone", "TSql", "Dtcs"
ToneFunction toneFunctionFromText(const QString&);  // case-insensitive, else None
QString duplexText(bool split, Duplex d);        // " ", "SPLIT", "DUP+", "DUP-"

// The modes a memory may hold, in list order.
const QStringList& memoryModeNames();

}  // namespace vyx
