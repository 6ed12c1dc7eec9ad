#pragma once
// The scanner's two text files, without any window: ScanPreset.Dat (the scan presets) and
// ScanLog.dat (one line per stop of the scanner), and the names of the scanner's recordings.
//
// Both files hold lines of fields, each field followed by " ~ ", ended by a single line feed,
// in Latin-1. Reading never trusts a line: fields of any length (or none) give empty cells.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace vyx {

// The fields of one line: field 1 is the text before the first "~" without its last character;
// each following field starts two characters after the previous "~" and ends one character
// before the next one; once a "~" is missing the remaining fields are empty.
QStringList SplitTildeLine(const QString& line, int fieldCount);

// "145.500.000": whole number with "." every three digits.
QString GroupDigits(qint64 value);
// The number formed by the digits of a text ("145.500.000" -> 145500000); 0 without digits.
qint64 DigitsValue(const QString& text);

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
// The same from the file's lines (without their line ends), as readBoundedLines gives them.
QList<ScanPresetEntry> ReadScanPresets(const QList<QByteArray>& lines);
QByteArray WriteScanPresets(const QList<ScanPresetEntry>& presets);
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

// True for a bare file name: not empty, no folder part, not "." or "..". A log line's audio file
// is played or deleted in the recording folder only when it is one, so it never leads elsewhere.
bool IsBareFileName(const QString& name);
// The log row a recording's name stands for, read by position
// ("yyyyMMdd_HHmmss_<9 digits>_<S-meter>.wav"); a name of another form gives the cells its
// characters at those positions.
ScanLogRow ScanLogRowFromRecording(const QString& name);

// Writes a file whole through a temporary file in the same folder and a rename; false (and the
// reason in `error`) when it could not be written, the old file then left as it was.
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}  // namespace vyx
