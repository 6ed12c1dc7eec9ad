#pragma once
// The scanner's two text files, without any window: ScanPreset.Dat (the scan presets) and
// ScanLog.dat (one line per stop of the scanner), and the names of the scanner's recordings.
//
// Both files hold lines of fields, each field followed by " ~ ", ended by a single line feed,
// each line's text encoded on its own (shared/TextCodec.h). Reading never trusts a line: fields of any length (or none) give empty cells.
#include "shared/DataLimits.h"
#include "shared/TextCodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vyx {

// The fields of one line: field 1 is the text before the first "~" without its last character;
// each following field starts two characters after the previous "~" and ends one character
// before the next one; once a "~" is missing the remaining fields are empty.
QStringList SplitTildeLine(const QString& line, int fieldCount);

// The bytes of a text as the scanner's files hold it.
QByteArray ScanFileText(const QString& text);

// "145.500.000": whole number with "." every three digits.
QString GroupDigits(qint64 value);
// The number formed by the digits of a text ("145.500.000" -> 145500000); 0 without digits.
qint64 DigitsValue(const QString& text);
// A field as it goes into a line of the scan files: one line (oneLineText: a line break, a tab or
// another control character becomes a blank), and a "~" of its own becomes a blank too, since it
// would split the line into fields.
QString CleanScanField(const QString& field);

// ---- ScanPreset.Dat ------------------------------------------------------------------------
struct ScanPresetEntry {
    QString description;
    QString start;  // as the number field shows it: 144.000.000
    QString end;
    QString mode;
    QString filter;
    QString step;
    bool operator==(const ScanPresetEntry&) const = default;
};
// Lines that are empty or hold no "~" are skipped.
QList<ScanPresetEntry> ReadScanPresets(const QByteArray& bytes);
// The same from the file's lines (without their line ends), as readBoundedLines gives them; the
// bytes of each line are noted in `read` when given, with the preset's ScanPresetText, under the
// preset's place in the list returned.
QList<ScanPresetEntry> ReadScanPresets(const QList<QByteArray>& lines, ReadLineBytes* read = nullptr);
// The file: preset i was read (`read`) at place keys[i] (-1 or none: a preset not read); while it
// is not changed it keeps the line it was read from, byte for byte. Every other preset is built
// from its fields.
QByteArray WriteScanPresets(const QList<ScanPresetEntry>& presets, const ReadLineBytes& read = ReadLineBytes(),
                            const QList<int>& keys = {});
// One preset's line as the program builds it: each field made one line, "~" made a blank.
QString ScanPresetText(const ScanPresetEntry& preset);
// That line as the file holds it, without its line end.
QByteArray ScanPresetLine(const ScanPresetEntry& preset);
// The room of a description in a line: the other five fields take at most 63 bytes with the six
// " ~ " (two frequencies "99.999.999.999" of 14, a mode of up to 8, the filter, a step of up to 8).
inline constexpr int kScanPresetDescriptionBytes = int(limits::kLineBytes) - (2 * 14 + 8 + 1 + 8 + 6 * 3);
// A description as it is stored: blanks at both ends removed, "~" turned into a blank.
QString CleanPresetDescription(const QString& text);

// ---- ScanLog.dat -----------------------------------------------------------------------------
constexpr int kScanLogColumns = 7;  // day, month, year, time UTC, frequency, signal, audio file
using ScanLogRow = QStringList;
// Lines without "~", or whose first field is blank, are skipped. The frequency is shown with
// "." grouping unless it already holds "." or ","; an empty one shows 0.
QList<ScanLogRow> ReadScanLog(const QByteArray& bytes);
QList<ScanLogRow> ReadScanLog(const QList<QByteArray>& lines);
QByteArray WriteScanLog(const QList<ScanLogRow>& rows);
// One row's line as the viewer writes it, without its line end.
QByteArray ScanLogLine(const ScanLogRow& row);

// What the scan log viewer reads of ScanLog.dat: the newest entries, at most `maxEntries` of them
// within its last `maxBytes` bytes. What it leaves is kept, to be written back as it is: the
// file's older part (its first `olderBytes` bytes) and the lines among the newest that are too
// long to show or to write back as shown (longer than limits::kLineBytes either way), each with
// its place among the rows. Time and memory stay within the limits whatever the file holds.
struct ScanLogTail {
    bool opened = false;  // false: missing or cannot be opened (see error)
    QString error;
    qint64 olderBytes = 0;
    QList<QByteArray> longLines;  // in file order
    // For each long line, the index of the row it stands before (rows.size(): after the last).
    QList<int> longLinePlaces;
    QList<ScanLogRow> rows;  // in file order
};
ScanLogTail ReadScanLogTail(const QString& path, int maxEntries, qint64 maxBytes);

// Writes ScanLog.dat whole (temporary file and rename): what the viewer kept of the old file at
// `path` (`kept`: its older part, then its long lines each in its place among the rows), and
// `rows`. `rowPlaces` gives, for each of `rows`, the index it had among the rows `kept` was read
// with (-1 for a row added since); a long line is written before the first row, in the order of
// `rows`, whose place is not before its own, and the long lines left after the last of them.
// Without `rowPlaces` the rows are those read, in their order. With `dropRecorded`, the kept
// entries that name a recording (an Audio File of more than 3 characters) are left out, as
// Synchronize Wav rebuilds those. Afterwards `kept` describes the new file, whose rows are
// `rows` in their order (the place of rows[i] is i). False with the reason when it could not be
// written; the old file then stays as it was.
bool WriteScanLogKeeping(const QString& path, ScanLogTail* kept, const QList<ScanLogRow>& rows, bool dropRecorded,
                         QString* error = nullptr, const QList<int>& rowPlaces = {});

// True for a bare file name: not empty, no folder part, not "." or "..". A log line's audio file
// is played or deleted in the recording folder only when it is one, so it never leads elsewhere.
bool IsBareFileName(const QString& name);
// The log row a recording's name stands for, read by position
// ("yyyyMMdd_HHmmss_<9 digits>_<S-meter>.wav"); a name of another form gives the cells its
// characters at those positions.
ScanLogRow ScanLogRowFromRecording(const QString& name);

}  // namespace vyx
