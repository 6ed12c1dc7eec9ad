// ScanPreset.Dat and ScanLog.dat as bytes: the lines as the program writes them, reading any
// line safely, and the recording names the scanner accepts.
#include "scanner/ScanFiles.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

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
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitTildeLine(QString::fromLatin1(c.line), 4), c.fields) << c.line;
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

TEST(ScanFiles, SavingReplacesTheFileWholeOrLeavesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ScanPreset.Dat");
    ASSERT_TRUE(SaveFileAtomically(path, "old\n"));
    ASSERT_TRUE(SaveFileAtomically(path, "new\n"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new\n");
    QString error;
    EXPECT_FALSE(SaveFileAtomically(dir.filePath("missing/ScanPreset.Dat"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}
