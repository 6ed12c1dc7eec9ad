#pragma once
// What the program's data files can hold. The readers stop there (and say so once), and every
// writer of the program stops before them and tells the user: editors cap their fields, the
// generators and appenders refuse what would pass a count, and a backup never stores more
// entries than a restore takes.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace vyx::limits {

// The longest line of the program's text data files (bank records, split presets, skeds,
// start-up programs, scan presets and log), without its line end, in the bytes the file holds.
// The fields the user types into such a line are capped so that the line stays within it.
inline constexpr std::int64_t kLineBytes = 1024;
// A line and its CR LF.
inline constexpr std::int64_t kLineWithEnd = kLineBytes + 2;

// A memory bank file (MemA.Dat .. MemE.Dat, the ".mem" copies): the signature line and 99
// records of 18 lines.
inline constexpr int kBankMemories = 99;
inline constexpr int kBankRecordLines = 18;
inline constexpr std::int64_t kBankFileBytes = (1 + std::int64_t(kBankMemories) * kBankRecordLines) * kLineWithEnd;
// Its lines: those of a full bank, with room for the blank and stray lines the reader skips
// many times over (a file of short lines would otherwise be held as hundreds of thousands of
// lines before the reader finds it holds more than a bank).
inline constexpr int kBankFileLines = 16 * (1 + kBankMemories * kBankRecordLines);

// Split.Dat: presets, one a line.
inline constexpr int kSplitPresets = 1000;
inline constexpr std::int64_t kSplitFileBytes = kSplitPresets * kLineWithEnd;

// Skeds.Dat: skeds, one a line (a year of daily recurring skeds several times over). The page
// saves no sked and generates no recurring copies beyond it.
inline constexpr int kSkeds = 5000;
inline constexpr std::int64_t kSkedsFileBytes = kSkeds * kLineWithEnd;

// ScanPreset.Dat: scan presets, one a line. The preset dialog saves no more.
inline constexpr int kScanPresets = 1000;
inline constexpr std::int64_t kScanPresetFileBytes = kScanPresets * kLineWithEnd;

// ScanLog.dat: one line per stop of the scanner, appended without end. The viewer shows the
// newest entries, this many at most, and keeps the older ones in the file as they are.
inline constexpr int kScanLogEntries = 10000;
inline constexpr std::int64_t kScanLogFileBytes = kScanLogEntries * kLineWithEnd;

// Startup.dat: the programs started with this one. The start-up programs editor and the plug-in
// manager's copy stop there.
inline constexpr int kStartupPrograms = 100;
inline constexpr std::int64_t kStartupFileBytes = kStartupPrograms * kLineWithEnd;

// A file in INI format (the settings file, QuickSet.dat): the size of a private profile file.
inline constexpr std::int64_t kIniFileBytes = 256 * 1024;

// The entries of a backup archive: a program folder with more files of the backup's kinds than
// this is refused by the backup, so a restore refuses more too.
inline constexpr int kBackupEntries = 10000;

}  // namespace vyx::limits

namespace vyx {

struct BoundedText {
    bool opened = false;    // false: missing or cannot be opened (see error)
    bool cutShort = false;  // the file holds more than was read
    int longLines = 0;      // lines longer than limits::kLineBytes left out (LongLines::Skip)
    QString error;
    QList<QByteArray> lines;  // without their line ends (LF, or CR LF)

    // Something of the file was not read: a save must not write over it.
    bool readInPart() const { return cutShort || longLines > 0; }
};

// What a reader does at a line longer than limits::kLineBytes: stop there (a file whose lines
// belong together, such as a bank file's records), or leave that line out and read on (a file of
// one record a line).
enum class LongLines { Stop, Skip };

// The lines of a text file: at most `maxLines` lines and `maxBytes` bytes, no line longer than
// limits::kLineBytes. Reading stops at the first limit reached (cutShort); a longer line stops it
// too, or with LongLines::Skip is left out and counted. Time and memory stay within the limits
// whatever the file holds.
inline BoundedText readBoundedLines(const QString& path, int maxLines, qint64 maxBytes,
                                    LongLines longLines = LongLines::Stop) {
    BoundedText text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        text.error = file.errorString();
        return text;
    }
    text.opened = true;
    // What the file holds, up to the limit: a buffer of the limit's size for every small file
    // would cost more than the reading.
    QByteArray bytes = file.read(file.isSequential() ? maxBytes : std::min(maxBytes, file.size()));
    if (!file.atEnd() && bytes.size() < maxBytes) bytes += file.read(maxBytes - bytes.size());
    if (file.error() != QFileDevice::NoError) text.error = file.errorString();
    text.cutShort = !file.atEnd();
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool last = end < 0;
        if (last) {
            end = bytes.size();
            // A last line cut by the byte limit is not read.
            if (text.cutShort) break;
        }
        qsizetype length = end - start;
        if (length > 0 && bytes[end - 1] == '\r') --length;
        if (length > limits::kLineBytes && longLines == LongLines::Skip) {
            ++text.longLines;
            start = end + 1;
            continue;
        }
        if (length > limits::kLineBytes || text.lines.size() >= maxLines) {
            text.cutShort = true;
            break;
        }
        text.lines.append(bytes.mid(start, length));
        start = end + 1;
    }
    return text;
}

}  // namespace vyx
