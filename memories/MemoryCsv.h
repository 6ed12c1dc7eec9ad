#pragma once
// A bank's memories as a CSV text file, and the repeater lists of ARRL TravelPlus, without
// widgets: the bank editor hands in its rows and takes back the changed ones.
#include "memories/MemoryEntry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vyx {

// The text from `start` up to the next separator; empty when there is none.
QString CsvField(const QString& line, int start, QChar separator);
// The text without "." and ",".
QString StripSeparators(const QString& text);
// Every `from` replaced by `to`.
QString ReplaceChar(const QString& text, QChar from, QChar to);

// The file: the 18 headers, then one line per row, every field followed by the separator, every
// line ended by CR LF, in the single-byte code page when all of it fits, else all of it in UTF-8
// (shared/TextCodec.h); an import reads either. No quoting exists in this format, so a separator (or a line
// break) inside a cell is written as a blank: it would shift every later column on re-import.
QByteArray exportMemoryCsv(const QStringList& headers, const QList<MemoryEntry>& rows, QChar fieldSeparator,
                           QChar decimalSeparator);

struct CsvImportResult {
    bool headerRead = false;  // false: the file holds no line at all, and the import ends
    int imported = 0;         // lines that reached their memory
};

// Reads a CSV file into `rows` (matched by the number in column 0). The header line is
// discarded; a line without a number, or whose number has no row, is passed over. Frequencies
// outside the limits become empty, tones and DTCS codes are normalised (an empty one gives the
// table's first), the other texts (the description among them) are taken as written up to the
// length of a line of the bank file. Columns a short line does not reach keep their texts.
CsvImportResult importMemoryCsv(const QByteArray& bytes, QChar fieldSeparator, QChar decimalSeparator,
                                long long lowerLimit, long long upperLimit, QList<MemoryEntry>& rows);

// A tone field of a CSV file as the grid keeps it: the decimal separator read as ",", ",0" added
// to a field without one, then the tone of the radio's table (a value beyond the table, such as
// "885", gives the table's first tone).
QString importedToneText(const QString& field, QChar decimalSeparator);

// ---- TravelPlus ----

// The n-th field (from 0) of a line whose fields may be enclosed in quotes; a separator between
// quotes is data and a doubled quote stands for one. Empty when the line has fewer fields.
QString QuotedCsvField(const QString& line, int n, QChar separator);

// A decimal MHz text with any number of decimals ("146.94", "146,9400") in Hz; 0 when it is no
// number.
long long megahertzTextToHz(const QString& text, QChar decimalSeparator);

// "+" or "-" (any case): the output frequency plus or minus the duplex offset of its band;
// anything else read as MHz.
long long TravelPlusInputFrequency(const QString& field, long long outputHz, const int dupOffsetHz[4],
                                   QChar decimalSeparator);

struct TravelPlusResult {
    // 0 when every column was found, else the message id of the first missing one
    // (1476 Sequen, 1480 Output Fre, 1477 Input Freq, 1478 Call Sign, 1479 CTCSS T).
    int missingColumnMessage = 0;
    bool headerRead = false;  // false: the file holds no line at all, and the import ends
    int imported = 0;
    int skipped = 0;  // lines passed over: no memory for the number, frequencies outside the limits
};

// Reads a TravelPlus export into `rows`. Nothing is changed when a column is missing; a line is
// checked whole before its memory is written, so a line passed over changes no column. The call
// sign becomes the description whole, up to the length of a line of the bank file.
TravelPlusResult importTravelPlus(const QByteArray& bytes, QChar fieldSeparator, QChar decimalSeparator,
                                  bool useSequence, long long lowerLimit, long long upperLimit,
                                  const int dupOffsetHz[4], QList<MemoryEntry>& rows);

// The file path a bank's CSV gets by default: the bank file's path with ".csv" for its extension.
QString defaultCsvPath(const QString& bankFilePath);

}  // namespace vyx
