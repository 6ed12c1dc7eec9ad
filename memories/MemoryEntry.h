#pragma once
// One memory channel as the bank grids hold it: 18 text columns, column 0 the number.
#include <QString>

#include <array>

namespace vyx {

enum MemoryColumn : int {
    ColNumber = 0,
    ColDescription = 1,
    ColRxFreq = 2,
    ColRxMode = 3,
    ColRxFilter = 4,
    ColRxTone = 5,
    ColRxTsql = 6,
    ColRxDtcs = 7,
    ColRxToneFunction = 8,
    ColOffset = 9,
    ColTxFreq = 10,
    ColTxMode = 11,
    ColTxFilter = 12,
    ColTxTone = 13,
    ColTxTsql = 14,
    ColTxDtcs = 15,
    ColTxToneFunction = 16,
    ColSelected = 17,
    MemoryColumnCount = 18,
};

constexpr int kMemoriesPerBank = 99;
constexpr int kBankCount = 5;
constexpr int kDescriptionLength = 9;

// The cell texts of one memory. Column 17 holds "0" or "1".
using MemoryEntry = std::array<QString, MemoryColumnCount>;

// An empty memory with its number set ("%02d").
MemoryEntry emptyMemory(int number);
QString memoryNumberText(int number);

// The reading rules every user of a memory row follows.
// Leading integer as C's atoi reads it: blanks, an optional sign, digits; 0 when none.
long long leadingInteger(const QString& text);
// A frequency text: every "." dropped, then the leading integer; "" reads 0.
long long frequencyFromText(const QString& text);
// A tone text: "," read as ".", then the leading decimal value; 0 when none.
double toneFromText(const QString& text);
// Column 17: the leading integer, non-zero = checked.
bool checkedFromText(const QString& text);
// Receive frequency in Hz grouped by "." in threes: 145500000 -> "145.500.000".
QString groupedFrequencyText(long long hz);

// A memory is in use when its receive frequency lies within the radio's limits.
bool memoryInUse(const MemoryEntry& entry, long long lowerLimit, long long upperLimit);

// "A".."E" -> 1..5, anything else 0.
int BankLetterToNumber(const QString& letter);
QChar bankNumberToLetter(int bank);

}  // namespace vyx
