// ScanPreset.Dat and ScanLog.dat as bytes: the lines as the program writes them, reading any
// line safely, and the recording names the scanner accepts.
#include "scanner/ScanFiles.h"
#include "shared/DataLimits.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace vyx;

TEST(ScanFiles, PresetLinesAreWrittenFieldByField) {
    const QList<ScanPresetEntry> presets = {
        {"2 m band", "144.000.000", "146.000.000", "FM", "2", "12.5 KHz"},
        {"no mode", "7.000.000", "7.200.000", "", "1", "1 KHz"},
    };
    EXPECT_EQ(WriteScanPresets(presets), QByteArray("2 m band ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 12.5 KHz ~ \n"
                                                    "no mode ~ 7.000.000 ~ 7.200.000 ~ ~ 1 ~ 1 KHz ~ \n"));
    EXPECT_EQ(ReadScanPresets(WriteScanPresets(presets)), presets);
}

TEST(ScanFiles, PresetDescriptionsLoseTildesAndOuterBlanks) {
    const QString d = CleanPresetDescription("  40 m ~ CW  ");
    EXPECT_EQ(d, "40 m   CW");
    const QList<ScanPresetEntry> one = {{d, "7.000.000", "7.040.000", "CW", "3", "10 Hz"}};
    EXPECT_EQ(ReadScanPresets(WriteScanPresets(one)), one);
}

TEST(ScanFiles, LinesOfAnyShapeReadSafely) {
    struct Case {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"a ~ b ~ c ~ ", {"a", "b", "c", ""}},
        {"only three ~ 1 ~ 2", {"only three", "1", "", ""}},  // fields after the last "~" stay empty
        {"~", {"", "", "", ""}},
        {"~~~~", {"", "", "", ""}},
        {"x~y~z~", {"", "", "", ""}},
        {"no tilde", {"", "", "", ""}},
        {"", {"", "", "", ""}},
        {"q ~ r", {"q", "", "", ""}},
        // A character outside the Basic Multilingual Plane (two code units) as the blank of a
        // "~" goes whole; inside a field it stays.
        {"a\xF0\x9F\x93\xBB~\xF0\x9F\x93\xBB" "b\xF0\x9F\x93\xBB ~ c ~ ", {"a", "b\xF0\x9F\x93\xBB", "c", ""}},
        {"\xF0\x9F\x93\xBB~\xF0\x9F\x93\xBB~ ~ ", {"", "", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitTildeLine(QString::fromUtf8(c.line), 4), c.fields) << c.line;
    // Such a line read, written and read again stays as it was written first.
    const QByteArray odd = "40 m!~\xF3\x93\xAC\xBD\xC3\x9B ~ 7.000.000 ~ \n";
    const QByteArray written = WriteScanPresets(ReadScanPresets(odd));
    EXPECT_EQ(WriteScanPresets(ReadScanPresets(written)), written) << written.toHex(' ').toStdString();
    EXPECT_FALSE(written.contains('?')) << written.toStdString();
    const QString huge = QString(100000, QLatin1Char('x')) + " ~ " + QString(100000, QLatin1Char('y')) + " ~ ";
    const QStringList f = SplitTildeLine(huge, 3);
    EXPECT_EQ(f[0].size(), 100000);
    EXPECT_EQ(f[1].size(), 100000);
    EXPECT_EQ(f[2], "");
}

TEST(ScanFiles, PresetFileSkipsLinesWithoutFields) {
    const QByteArray bytes = "\r\nno fields here\r\n2 m ~ 144.000.000 ~ 146.000.000\r\n";
    const QList<ScanPresetEntry> p = ReadScanPresets(bytes);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0], (ScanPresetEntry{"2 m", "144.000.000", "", "", "", ""}));
}

TEST(ScanFiles, ScanLogShowsFrequenciesGroupedAndWritesThemBackSo) {
    const QByteArray thread = "03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145500000 ~ S 9+20 ~ 20240203_140509_145500000_S 9+20.wav ~ \n"
                              "04 ~ 02 ~ 2024 ~ 01:00:00 ~  14500000 ~ S 5 ~  ~ \n"
                              "no tildes\n"
                              "  ~ 02 ~ 2024 ~ blank first field ~ \n"
                              "05 ~ 02 ~ 2024 ~ 02:00:00 ~ 7.050.000 ~ S 1 ~ Error 3 from audio device ~ \n"
                              "06 ~ 02 ~ 2024 ~ 03:00:00 ~  ~ S 1 ~  ~ \n";
    const QList<ScanLogRow> rows = ReadScanLog(thread);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"03", "02", "2024", "14:05:09", "145.500.000", "S 9+20",
                                    "20240203_140509_145500000_S 9+20.wav"}));
    EXPECT_EQ(rows[1][4], "14.500.000");
    EXPECT_EQ(rows[2][4], "7.050.000");
    EXPECT_EQ(rows[3][4], "0");
    const QByteArray rewritten = WriteScanLog(rows);
    EXPECT_TRUE(rewritten.startsWith("03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145.500.000 ~ S 9+20 ~ "
                                     "20240203_140509_145500000_S 9+20.wav ~ \n04 ~ 02 ~ 2024 ~ 01:00:00 ~ 14.500.000 ~ "));
    EXPECT_EQ(ReadScanLog(rewritten), rows);
}

TEST(ScanFiles, OnlyBareFileNamesAreAccepted) {
    const std::pair<const char*, bool> cases[] = {
        {"20240203_140509_145500000_S 9+20.wav", true},
        {"holiday.WAV", true},
        {"Error 3 from audio device", true},
        {"../20240203_140509_145500000_S 9+20.wav", false},
        {"/etc/20240203_140509_145500000_S 9+20.wav", false},
        {"20240203_140509_145500000_S/../../x.wav", false},
        {"..\\IC7000VYX.ini", false},
        {"..", false},
        {".", false},
        {"", false},
    };
    for (auto [name, ok] : cases)
        EXPECT_EQ(IsBareFileName(QString::fromLatin1(name)), ok) << name;
}

TEST(ScanFiles, ALogRowIsReadFromARecordingNameByPosition) {
    EXPECT_EQ(ScanLogRowFromRecording("20240203_140509_145500000_S 9+20.wav"),
              (QStringList{"03", "02", "2024", "14:05:09", "145.500.000", "S 9+20", "20240203_140509_145500000_S 9+20.wav"}));
    // A name of another form gives whatever stands at those positions, and no more.
    EXPECT_EQ(ScanLogRowFromRecording("holiday.wav"), (QStringList{"y.", "da", "holi", "av::", "0", "", "holiday.wav"}));
}

namespace {
QByteArray stop(int second, const char* audio = "") {
    return QStringLiteral("03 ~ 02 ~ 2024 ~ 14:05:%1 ~ 145500000 ~ S 5 ~ %2 ~ \n")
        .arg(second, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(audio))
        .toLatin1();
}
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

// The viewer reads the newest entries; what it does not show is written back as it was, where it
// stood: the older part of the file, a line longer than a line may be, and one the viewer would
// write back longer.
TEST(ScanFiles, TheLogsNewestEntriesAreReadAndTheRestWrittenBackAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ScanLog.dat");
    const QByteArray older = stop(1, "20240203_140501_145500000_S 5.wav") + stop(2) + "no tildes\n";
    const QByteArray tooLong = "04 ~ 02 ~ 2024 ~ 00:00:00 ~ 7050000 ~ S 1 ~ " + QByteArray(1100, 'x') + " ~ \n";
    // 1024 bytes as read; its frequency shown as 145.500.000 would make it 1026.
    QByteArray grows = "05 ~ 02 ~ 2024 ~ 00:00:00 ~ 145500000 ~ S 1 ~ 20240205_000000_145500000_S 1.wav ~ ";
    grows.insert(grows.indexOf("S 1 ~") + 3, QByteArray(vyx::limits::kLineBytes - grows.size(), 's'));
    ASSERT_EQ(grows.size(), vyx::limits::kLineBytes);
    const QByteArray file = older + stop(3) + tooLong + stop(4, "20240203_140504_145500000_S 5.wav") + grows + "\n" + stop(5);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    ScanLogTail tail = ReadScanLogTail(path, 3, vyx::limits::kScanLogFileBytes);
    ASSERT_TRUE(tail.opened);
    EXPECT_EQ(tail.olderBytes, older.size());
    EXPECT_EQ(tail.longLines, (QList<QByteArray>{tooLong.chopped(1), grows}));
    EXPECT_EQ(tail.longLinePlaces, (QList<int>{1, 2}));  // before the second row, before the third
    ASSERT_EQ(tail.rows.size(), 3);
    EXPECT_EQ(tail.rows[0][3], "14:05:03");
    EXPECT_EQ(tail.rows[2][3], "14:05:05");

    // The rows as the user left them (one deleted): what was not shown stays where it stood.
    QList<ScanLogRow> rows = tail.rows;
    rows.removeAt(1);
    ScanLogTail kept = tail;
    ASSERT_TRUE(WriteScanLogKeeping(path, &kept, rows, false, nullptr, {0, 2}));
    const QByteArray rewritten = older + WriteScanLog({rows[0]}) + tooLong + grows + "\n" + WriteScanLog({rows[1]});
    EXPECT_EQ(fileBytes(path), rewritten);
    // Written again (a second Close), nothing is lost, doubled or moved.
    ASSERT_TRUE(WriteScanLogKeeping(path, &kept, rows, false));
    EXPECT_EQ(fileBytes(path), rewritten);

    // Synchronize Wav: the entries not shown that name a recording go; the others stay.
    kept = tail;
    ASSERT_TRUE(WriteScanLogKeeping(path, &kept, {}, true));
    EXPECT_EQ(fileBytes(path), stop(2) + "no tildes\n" + tooLong);

    // The rows in another order (sorted by the user), and rows added since: a line not shown goes
    // before the first row, in the new order, that stood after it; rows added come after it.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    kept = ReadScanLogTail(path, 3, vyx::limits::kScanLogFileBytes);
    const ScanLogRow added = ScanLogRowFromRecording("20240203_140509_145500000_S 9+20.wav");
    rows = {kept.rows[2], kept.rows[0], added, kept.rows[1]};
    ASSERT_TRUE(WriteScanLogKeeping(path, &kept, rows, false, nullptr, {2, 0, -1, 1}));
    EXPECT_EQ(fileBytes(path), older + tooLong + grows + "\n" + WriteScanLog(rows));
    EXPECT_EQ(kept.longLinePlaces, (QList<int>{0, 0}));

    // Only the last bytes are read: a line cut by their start is not taken.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stop(1) + stop(2) + stop(3));
    }
    tail = ReadScanLogTail(path, 10, stop(3).size() + 5);
    EXPECT_EQ(tail.olderBytes, 2 * stop(1).size());
    ASSERT_EQ(tail.rows.size(), 1);
    EXPECT_EQ(tail.rows[0][3], "14:05:03");
    tail = ReadScanLogTail(path, 10, stop(3).size());
    EXPECT_EQ(tail.olderBytes, 2 * stop(1).size());
    EXPECT_EQ(tail.rows.size(), 1);
}

// An entry whose first field holds only characters the writer blanks (control characters) would
// come back as no entry once written: the viewer does not show it and
// writes it back as it was, where it stood.
TEST(ScanFiles, ALogLineTheWriterWouldBlankIsKeptAsItWas) {
    const struct {
        const char* name;
        QByteArray first;
    } cases[] = {
        {"a control character", "\x16"},
        {"a DEL and a C1 control", "\x7F\xC2\x85"},
        {"a control character between blanks", " \x01 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("ScanLog.dat");
        const QByteArray odd = c.first + " ~ 02 ~ 2024 ~ 09:00:00 ~ 7.050.000 ~ S 1 ~  ~ ";
        const QByteArray file = stop(1) + odd + "\n" + stop(2);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        ScanLogTail tail = ReadScanLogTail(path, 10, vyx::limits::kScanLogFileBytes);
        ASSERT_EQ(tail.rows.size(), 2);
        EXPECT_EQ(tail.longLines, QList<QByteArray>{odd});
        ASSERT_TRUE(WriteScanLogKeeping(path, &tail, tail.rows, false));
        EXPECT_EQ(fileBytes(path), WriteScanLog({tail.rows[0]}) + odd + "\n" + WriteScanLog({tail.rows[1]}));
        // Read again, the same rows.
        EXPECT_EQ(ReadScanLogTail(path, 10, vyx::limits::kScanLogFileBytes).rows, tail.rows);
    }
}

// Scan presets: a line of the file is taken whole, up to the longest line the reader takes, and
// a preset not changed is written back in the bytes it was read with, even where the line built
// again from its fields would be longer (its last blank missing) or other (a code-page line that
// reads as UTF-8, a tab); a preset changed is built from its fields.
TEST(ScanFiles, APresetIsWrittenBackAsItWasReadNeverLonger) {
    QByteArray longest = "d ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 5 KHz ~";  // the last blank missing
    longest.insert(1, QByteArray(vyx::limits::kLineBytes - longest.size(), 'd'));
    ASSERT_EQ(longest.size(), vyx::limits::kLineBytes);
    const QList<QByteArray> lines = {"a ~ 1 ~ 2 ~ FM ~ 2 ~ 5 KHz ~ ", longest, "Caf\xC3\xA9 ~ 1 ~ 2 ~ FM ~ 2 ~ 5 KHz ~ ",
                                     "Fu\xDF\x93\tx ~ 1 ~ 2 ~ FM ~ 2 ~ 5 KHz ~ ", "b ~ 1 ~ 2 ~ FM ~ 2 ~ 5 KHz"};
    ReadLineBytes read;
    QList<ScanPresetEntry> presets = ReadScanPresets(lines, &read);
    ASSERT_EQ(presets.size(), 5);
    EXPECT_EQ(presets[2].description, QString::fromUtf8("Café"));
    QList<int> keys = ReadLineBytes::inOrder(presets.size());
    const QByteArray written = WriteScanPresets(presets, read, keys);
    EXPECT_EQ(written.toHex(' ').toStdString(), (lines.join('\n') + '\n').toHex(' ').toStdString());
    // Written again, the same bytes.
    EXPECT_EQ(WriteScanPresets(presets, read, keys), written);

    presets[2].mode = "USB";
    presets.removeAt(0);
    keys.removeAt(0);
    const QList<QByteArray> after = WriteScanPresets(presets, read, keys).split('\n');
    ASSERT_EQ(after.size(), 5);
    EXPECT_EQ(after[0], longest);
    EXPECT_EQ(after[1], "Caf\xE9 ~ 1 ~ 2 ~ USB ~ 2 ~ 5 KHz ~ ");
    EXPECT_EQ(after[2], lines[3]);
    EXPECT_EQ(after[3], lines[4]);
}

// A disk that fills up while the viewer writes the log: the save fails with the reason, and the
// log keeps every byte it held.
TEST(ScanFiles, ALogSaveOnAFullDiskLeavesTheLogAsItWas) {
    QTemporaryDir dir;
    vyxtest::SmallFolder small(dir.path(), 16 * 1024);
    VYX_REQUIRE_MOUNTED(small);
    const QString path = dir.filePath("ScanLog.dat");
    QByteArray file;
    for (int i = 0; i < 60; ++i) file += stop(i % 60);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    ScanLogTail kept = ReadScanLogTail(path, 10, vyx::limits::kScanLogFileBytes);
    ASSERT_EQ(kept.rows.size(), 10);
    QList<ScanLogRow> rows;
    for (int i = 0; i < 300; ++i) rows << kept.rows[i % 10];
    QString error;
    EXPECT_FALSE(WriteScanLogKeeping(path, &kept, rows, false, &error));
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(fileBytes(path), file);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ScanLog.dat"});
}
