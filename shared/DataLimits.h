#pragma once
// What the program's data files can hold. The readers stop there (and say so once), the restore
// of a backup refuses an entry larger than its kind of file can be, and a backup never stores
// more entries than a restore takes.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace vyx::limits {

// The longest line of the program's text data files (bank records, split presets, skeds,
// start-up programs), without its line end. Every line the program writes is far shorter.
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

// Skeds.Dat: skeds, one a line (a year of daily recurring skeds several times over).
inline constexpr int kSkeds = 5000;
inline constexpr std::int64_t kSkedsFileBytes = kSkeds * kLineWithEnd;

// ScanPreset.Dat: scan presets, one a line.
inline constexpr int kScanPresets = 1000;
inline constexpr std::int64_t kScanPresetFileBytes = kScanPresets * kLineWithEnd;

// ScanLog.dat: one line per stop of the scanner (weeks of busy scanning).
inline constexpr int kScanLogEntries = 10000;
inline constexpr std::int64_t kScanLogFileBytes = kScanLogEntries * kLineWithEnd;

// Startup.dat: the entries the start-up programs editor holds.
inline constexpr int kStartupPrograms = 100;
inline constexpr std::int64_t kStartupFileBytes = kStartupPrograms * kLineWithEnd;

// A file in INI format (the settings file, QuickSet.dat): the size of a private profile file.
inline constexpr std::int64_t kIniFileBytes = 256 * 1024;

// Any other data file of the program folder ("*.dat"): the largest of the above.
inline constexpr std::int64_t kOtherDataFileBytes =
    std::max({kSplitFileBytes, kSkedsFileBytes, kScanPresetFileBytes, kScanLogFileBytes, kStartupFileBytes});

// A WAV file of the program folder (a phrase, the PTT tone, a recording kept there): 1 GiB,
// hours of recorded sound.
inline constexpr std::int64_t kWavFileBytes = std::int64_t(1) << 30;

// The entries of a backup archive: a program folder with more files of the backup's kinds than
// this is refused by the backup, so a restore refuses more too.
inline constexpr int kBackupEntries = 10000;

}  // namespace vyx::limits

namespace vyx {

struct BoundedText {
    bool opened = false;    // false: missing or cannot be opened (see error)
    bool cutShort = false;  // the file holds more than was read
    QString error;
    QList<QByteArray> lines;  // without their line ends (LF, or CR LF)
};

// The lines of a text file: at most `maxLines` lines and `maxBytes` bytes, no line longer than
// limits::kLineBytes. Reading stops at the first limit reached (cutShort); time and memory stay
// within the limits whatever the file holds.
inline BoundedText readBoundedLines(const QString& path, int maxLines, qint64 maxBytes) {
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
