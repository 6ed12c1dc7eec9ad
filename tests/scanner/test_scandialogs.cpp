// The scan presets and the scan log viewer in a temporary program folder: what they show, what
// they write, and which files they touch.
#include "controls/MyGridCtrl.h"
#include "controls/NumEdit.h"
#include "scanner/DlgLogSQL.h"
#include "scanner/ScanPreset.h"
#include "tests/scanner/ScanPageFixture.h"

#include "audio/AudioRecorder.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "shared/DataLimits.h"

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Presets {
    QTemporaryDir dir;
    FakeMainDialog main{dir.path()};
    CScanPreset dlg;
    MessageBoxRecorder boxes;
    Presets() {
        dlg.mainDialog = &main;
    }
    void open() { ASSERT_TRUE(dlg.Create(CScanPreset::kTemplateId, nullptr)); }
    void fill(const QString& description, int start, int end, const QString& mode, const QString& filter,
              const QString& step) {
        dlg.DlgItem<QLineEdit>(CScanPreset::kDescriptionId)->setText(description);
        dlg.DlgItem<CNumEdit>(CScanPreset::kStartId)->SetValue(start);
        dlg.DlgItem<CNumEdit>(CScanPreset::kEndId)->SetValue(end);
        dlg.DlgItem<QComboBox>(CScanPreset::kModeId)->setCurrentText(mode);
        dlg.DlgItem<QComboBox>(CScanPreset::kFilterId)->setCurrentText(filter);
        dlg.DlgItem<QComboBox>(CScanPreset::kStepId)->setCurrentText(step);
    }
    QString file() const { return dir.filePath("ScanPreset.Dat"); }
};

// Each Save and Delete writes the file at once; Esc, which ends the dialog without saving, then
// leaves what they wrote.
TEST(ScanPresets, SavedPresetsAreWrittenAtOnceAndReplacedByDescriptionInAnyCase) {
    Presets p;
    p.open();
    p.fill("2 m band", 144000000, 146000000, "FM", "2", "12.5 KHz");
    p.dlg.OnSave();
    EXPECT_EQ(readFile(p.file()), QByteArray("2 m band ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 12.5 KHz ~ \n"));
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "PresetColonnaOrdinamento", -1), 1);
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "PresetModoOrdinamento", -1), 1);
    p.fill("40 m ~ CW", 7000000, 7040000, "CW", "3", "10 Hz");
    p.dlg.OnSave();
    p.fill("2 M BAND", 144000000, 145000000, "AM", "1", "5 KHz");  // replaces the first
    p.dlg.OnSave();
    EXPECT_EQ(p.dlg.presets().size(), 2);
    const QByteArray both("40 m   CW ~ 7.000.000 ~ 7.040.000 ~ CW ~ 3 ~ 10 Hz ~ \n"
                          "2 M BAND ~ 144.000.000 ~ 145.000.000 ~ AM ~ 1 ~ 5 KHz ~ \n");
    EXPECT_EQ(readFile(p.file()), both);
    p.fill("40 M   cw", 0, 0, "FM", "2", "5 KHz");
    p.dlg.OnDelete();
    EXPECT_EQ(readFile(p.file()), QByteArray("2 M BAND ~ 144.000.000 ~ 145.000.000 ~ AM ~ 1 ~ 5 KHz ~ \n"));
    QTest::keyClick(&p.dlg, Qt::Key_Escape);
    EXPECT_EQ(readFile(p.file()), QByteArray("2 M BAND ~ 144.000.000 ~ 145.000.000 ~ AM ~ 1 ~ 5 KHz ~ \n"));
}

TEST(ScanPresets, HeaderClicksSortAscendingThenDescending) {
    Presets p;
    writeFile(p.file(), "b ~ 14.000.000 ~ 14.350.000 ~ USB ~ 2 ~ 1 KHz ~ \n"
                        "a ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 2 ~ 1 KHz ~ \n"
                        "c ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 12.5 KHz ~ \n");
    p.main.ini().WriteInt("Scanner", "PresetColonnaOrdinamento", 0);
    p.open();
    CMyGridCtrl* g = p.dlg.grid();
    EXPECT_EQ(g->GetItemText(1, 0), "a");  // sorted by description, as stored
    EXPECT_EQ(p.dlg.DlgItem<QLineEdit>(CScanPreset::kDescriptionId)->text(), "a");  // first row shown
    emit g->clicked(0, 1);
    EXPECT_EQ((QStringList{g->GetItemText(1, 1), g->GetItemText(2, 1), g->GetItemText(3, 1)}),
              (QStringList{"7.000.000", "14.000.000", "144.000.000"}));
    emit g->clicked(0, 1);
    EXPECT_EQ(g->GetItemText(1, 1), "144.000.000");
    p.dlg.OnAbort();
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "PresetColonnaOrdinamento", -1), 1);
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "PresetModoOrdinamento", -1), 0);
}

TEST(ScanPresets, SelectHandsBackTheFieldsAndBadLimitsKeepTheDialogOpen) {
    Presets p;
    p.open();
    struct Case {
        int start, end;
        const char* message;
    } bad[] = {
        {10, 146000000, "Scan start out of limits : 30000Hz - 470000000Hz"},
        {144000000, 500000000, "Scan end out of limits : 30000Hz - 470000000Hz"},
        {146000000, 144000000, "The end scan must be higher than the start scan"},
    };
    for (const Case& c : bad) {
        p.boxes.boxes.clear();
        p.fill("x", c.start, c.end, "FM", "2", "5 KHz");
        p.dlg.OnSelect();
        ASSERT_EQ(p.boxes.boxes.size(), 1);
        EXPECT_EQ(p.boxes.boxes[0].text, c.message);
        EXPECT_FALSE(p.dlg.chosen);
    }
    p.fill("", 144000000, 146000000, "WFM", "3", "25 KHz");
    p.dlg.OnSave();  // no description: refused
    EXPECT_EQ(p.boxes.boxes.last().text, "Invalid description.");
    p.dlg.OnSelect();
    EXPECT_TRUE(p.dlg.chosen);
    EXPECT_EQ(p.dlg.chosenStart, 144000000);
    EXPECT_EQ(p.dlg.chosenEnd, 146000000);
    EXPECT_EQ(p.dlg.chosenMode, "WFM");
    EXPECT_EQ(p.dlg.chosenFilter, "3");
    EXPECT_EQ(p.dlg.chosenStep, "25 KHz");
}

TEST(ScanPresets, DeleteRemovesTheNamedPresetOnly) {
    Presets p;
    writeFile(p.file(), "a ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 2 ~ 1 KHz ~ \nb ~ 14.000.000 ~ 14.350.000 ~ USB ~ 2 ~ 1 KHz ~ \n");
    p.open();
    // The field's text as it stands: a name no preset has, and one with blanks round it.
    for (const char* text : {"nobody", " b ", ""}) {
        p.dlg.DlgItem<QLineEdit>(CScanPreset::kDescriptionId)->setText(text);
        p.dlg.OnDelete();
        EXPECT_EQ(p.dlg.presets().size(), 2) << text;
    }
    p.dlg.DlgItem<QLineEdit>(CScanPreset::kDescriptionId)->setText("B");
    p.dlg.OnDelete();
    ASSERT_EQ(p.dlg.presets().size(), 1);
    EXPECT_EQ(p.dlg.presets()[0].description, "a");
}

// A description typed in other scripts is kept; a Save whose write fails is told at once, in a
// box and on standard error, and the file stays as it was; the close tries again and tells again.
TEST(ScanPresets, DescriptionsInAnyScriptAndASaveThatFails) {
    Presets p;
    p.open();
    const QString typed = QString::fromUtf8("Москва 2 м · 東京");
    p.fill(typed, 144000000, 146000000, "FM", "2", "12.5 KHz");
    p.dlg.OnSave();
    const QByteArray saved = readFile(p.file());
    EXPECT_EQ(saved, typed.toUtf8() + " ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 12.5 KHz ~ \n");
    CScanPreset again;
    again.mainDialog = &p.main;
    ASSERT_TRUE(again.Create(CScanPreset::kTemplateId, nullptr));
    ASSERT_EQ(again.presets().size(), 1);
    EXPECT_EQ(again.presets()[0].description, typed);

    ReadOnlyFolder readOnly(p.dir.path());
    VYX_REQUIRE_MOUNTED(readOnly);
    again.DlgItem<QLineEdit>(CScanPreset::kDescriptionId)->setText("40 m");
    again.DlgItem<CNumEdit>(CScanPreset::kStartId)->SetValue(7000000);
    again.DlgItem<CNumEdit>(CScanPreset::kEndId)->SetValue(7040000);
    testing::internal::CaptureStderr();
    again.OnSave();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(again.presets().size(), 2);
    ASSERT_EQ(p.boxes.boxes.size(), 1);
    EXPECT_TRUE(p.boxes.boxes[0].text.startsWith("Unable to save the file : ")) << p.boxes.boxes[0].text.toStdString();
    EXPECT_EQ(err.count("IC7000VYX: Unable to save the file : "), 1) << err.toStdString();
    EXPECT_EQ(readFile(p.file()), saved);
    again.close();
    EXPECT_EQ(p.boxes.boxes.size(), 2);
    EXPECT_EQ(readFile(p.file()), saved);
}

// A Save on a full disk is told with the reason, and the presets file keeps what it held.
TEST(ScanPresets, ASaveOnAFullDiskKeepsThePresetsFile) {
    Presets p;
    SmallFolder small(p.dir.path(), 4096);  // one page, which the file below fills
    VYX_REQUIRE_MOUNTED(small);
    const QByteArray old = "a ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 2 ~ 1 KHz ~ \n";
    writeFile(p.file(), old);
    p.open();
    p.fill("2 m band", 144000000, 146000000, "FM", "2", "12.5 KHz");
    testing::internal::CaptureStderr();
    p.dlg.OnSave();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(p.dlg.presets().size(), 2);
    ASSERT_EQ(p.boxes.boxes.size(), 1);
    EXPECT_EQ(p.boxes.boxes[0].text, "Unable to save the file : No space left on device");
    EXPECT_EQ(err.count("IC7000VYX: Unable to save the file : No space left on device"), 1) << err.toStdString();
    EXPECT_EQ(readFile(p.file()), old);
}

TEST(ScanPresets, AFileThatCannotBeReadIsNeverWrittenOver) {
    Presets p;
    ASSERT_TRUE(QDir().mkpath(p.file()));  // there, but not a file that opens
    p.open();
    EXPECT_TRUE(p.dlg.presets().isEmpty());
    p.dlg.OnAbort();
    EXPECT_TRUE(QFileInfo(p.file()).isDir());
    EXPECT_TRUE(p.boxes.boxes.isEmpty());
}

// One line too long for a preset loses no more than itself: the presets after it are read, the
// file is kept aside at the next save, and what the dialog saves (its description capped to what
// a line leaves) reads back whole. A line of exactly the longest length is a preset like any.
TEST(ScanPresets, ALongLineLosesOnlyItselfAndWhatIsSavedReadsBackWhole) {
    Presets p;
    QByteArray longest = "g ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 5 KHz ~";  // its last blank missing
    longest.insert(1, QByteArray(vyx::limits::kLineBytes - longest.size(), 'g'));
    const QByteArray file = "a ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 2 ~ 1 KHz ~ \n" + QByteArray(2000, 'x') + "\n" + longest +
                            "\nb ~ 14.000.000 ~ 14.350.000 ~ USB ~ 2 ~ 1 KHz ~ \n";
    writeFile(p.file(), file);
    p.open();
    ASSERT_EQ(p.dlg.presets().size(), 3);
    EXPECT_EQ(p.dlg.presets()[1].description, "b");
    ASSERT_EQ(p.boxes.boxes.size(), 1);
    EXPECT_TRUE(p.boxes.boxes[0].text.contains("holds more than the program can read")) << p.boxes.boxes[0].text.toStdString();

    auto* description = p.dlg.DlgItem<QLineEdit>(CScanPreset::kDescriptionId);
    description->clear();
    QTest::keyClicks(description, QString(1100, 'n'));
    EXPECT_EQ(description->text().size(), vyx::kScanPresetDescriptionBytes);
    p.fill(description->text(), 144000000, 146000000, "RTTY-R", "2", "12.5 KHz");
    p.dlg.OnSave();
    p.dlg.close();
    EXPECT_EQ(readFile(p.file() + ".refused"), file);
    for (const QByteArray& line : readFile(p.file()).split('\n')) EXPECT_LE(line.size(), vyx::limits::kLineBytes);
    EXPECT_TRUE(readFile(p.file()).contains(longest + '\n'));

    Presets again;
    writeFile(again.file(), readFile(p.file()));
    again.open();
    EXPECT_EQ(again.dlg.presets().size(), 4);
    EXPECT_TRUE(again.boxes.boxes.isEmpty());
}

// The file written as the dialog closes keeps every preset the user did not change in the bytes
// it was read with: a line of the longest length the reader takes (which, built again from its
// fields, would be one byte longer and refused at the next opening), code-page lines whose bytes
// happen to form UTF-8 ("Caf" C3 A9, "Fu" DF 93), a tab. Only the preset saved anew is built from
// its fields.
TEST(ScanPresets, APresetNotChangedIsWrittenBackAsItWasRead) {
    Presets p;
    QByteArray longest = "g ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 5 KHz ~";  // its last blank missing
    longest.insert(1, QByteArray(vyx::limits::kLineBytes - longest.size(), 'g'));
    // In the order the dialog sorts them (by the start frequency).
    const QByteArray file = "Caf\xC3\xA9 ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 2 ~ 1 KHz ~ \n"
                            "Fu\xDF\x93 ~ 14.000.000 ~ 14.350.000 ~ USB ~ 2 ~ 1 KHz ~ \n"
                            "Tab\there ~ 21.000.000 ~ 21.450.000 ~ USB ~ 2 ~ 1 KHz ~ \n" +
                            longest + "\n";
    writeFile(p.file(), file);
    p.open();
    ASSERT_EQ(p.dlg.presets().size(), 4);
    EXPECT_TRUE(p.boxes.boxes.isEmpty());
    p.dlg.OnAbort();
    EXPECT_EQ(readFile(p.file()).toHex(' ').toStdString(), file.toHex(' ').toStdString());

    Presets again;
    writeFile(again.file(), file);
    again.open();
    ASSERT_EQ(again.dlg.presets().size(), 4);
    EXPECT_TRUE(again.boxes.boxes.isEmpty());
    again.fill(QString::fromUtf8("Fu\u07D3"), 14000000, 14100000, "CW", "1", "10 Hz");
    again.dlg.OnSave();
    again.dlg.OnAbort();
    const QList<QByteArray> lines = readFile(again.file()).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], file.split('\n')[0]);
    EXPECT_EQ(lines[1], QString::fromUtf8("Fu\u07D3 ~ 14.000.000 ~ 14.100.000 ~ CW ~ 1 ~ 10 Hz ~ ").toUtf8());
    EXPECT_EQ(lines[2], file.split('\n')[2]);
    EXPECT_EQ(lines[3], longest);
}

// ScanPreset.Dat reads back as many presets as the dialog saves.
TEST(ScanPresets, SaveStopsAtThePresetsTheFileHolds) {
    Presets p;
    QByteArray full;
    for (int i = 0; i < vyx::limits::kScanPresets; ++i)
        full += "p" + QByteArray::number(i) + " ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 2 ~ 1 KHz ~ \n";
    writeFile(p.file(), full);
    p.open();
    p.fill("one more", 144000000, 146000000, "FM", "2", "5 KHz");
    p.dlg.OnSave();
    ASSERT_EQ(p.boxes.boxes.size(), 1);
    EXPECT_EQ(p.boxes.boxes[0].text, "ScanPreset.Dat holds at most 1000 entries: delete one before adding another.");
    EXPECT_EQ(p.dlg.presets().size(), vyx::limits::kScanPresets);
    p.fill("P7", 144000000, 146000000, "FM", "2", "5 KHz");  // replaces p7
    p.dlg.OnSave();
    EXPECT_EQ(p.boxes.boxes.size(), 1);
    EXPECT_EQ(p.dlg.FindPreset("one more"), -1);
    EXPECT_EQ(p.dlg.grid()->GetItemText(p.dlg.FindPreset("P7"), 1), "144.000.000");
}

// ---- the scan log viewer ---------------------------------------------------------------------

struct Viewer {
    QTemporaryDir dir;
    SimMainWindow main{dir.path()};
    CDlgLogSQL dlg;
    MessageBoxRecorder boxes{6 /* IDYES */};
    QString folder;
    Viewer() {
        folder = dir.filePath("ScanLog/");
        QDir().mkpath(folder);
        dlg.mainDialog = &main;
        dlg.scanHost = &main;
        dlg.logPath = dir.filePath("ScanLog.dat");
        dlg.recordingFolder = folder;
    }
    void open() { ASSERT_TRUE(dlg.Create(CDlgLogSQL::kTemplateId, nullptr)); }
    void wav(const QString& name) { writeFile(folder + name, "RIFF"); }
    CMyGridCtrl* g() { return dlg.grid(); }
};

const QByteArray kTwoStops = "03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145500000 ~ S 9+20 ~ 20240203_140509_145500000_S 9+20.wav ~ \n"
                             "04 ~ 02 ~ 2024 ~ 08:00:00 ~  14500000 ~ S 5 ~ 20240204_080000_014500000_S 5.wav ~ \n";

TEST(ScanLogViewer, ShowsTheLogSortsNumericallyAndWritesItBackGrouped) {
    Viewer v;
    writeFile(v.dlg.logPath, kTwoStops + "05 ~ 02 ~ 2024 ~ 09:00:00 ~   7050000 ~ S 1 ~  ~ \n");
    v.open();
    ASSERT_EQ(v.g()->GetRowCount(), 4);
    EXPECT_EQ(v.g()->GetItemText(1, 4), "145.500.000");
    EXPECT_EQ(v.g()->GetItemText(2, 4), "14.500.000");
    emit v.g()->clicked(0, 4);
    EXPECT_EQ((QStringList{v.g()->GetItemText(1, 4), v.g()->GetItemText(2, 4), v.g()->GetItemText(3, 4)}),
              (QStringList{"7.050.000", "14.500.000", "145.500.000"}));
    // Play only for a row with a recording and the recorder on.
    emit v.g()->clicked(1, 0);
    EXPECT_FALSE(v.dlg.GetDlgItem(CDlgLogSQL::kPlayId)->isEnabled());
    emit v.g()->clicked(3, 0);
    EXPECT_TRUE(v.dlg.GetDlgItem(CDlgLogSQL::kPlayId)->isEnabled());
    // Sorting changes nothing in the file; a Delete writes it back at once, in the order shown,
    // each frequency grouped.
    EXPECT_EQ(readFile(v.dlg.logPath), kTwoStops + "05 ~ 02 ~ 2024 ~ 09:00:00 ~   7050000 ~ S 1 ~  ~ \n");
    emit v.g()->clicked(1, 0);
    v.dlg.OnDelete();
    EXPECT_EQ(readFile(v.dlg.logPath),
              "04 ~ 02 ~ 2024 ~ 08:00:00 ~ 14.500.000 ~ S 5 ~ 20240204_080000_014500000_S 5.wav ~ \n"
              "03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145.500.000 ~ S 9+20 ~ 20240203_140509_145500000_S 9+20.wav ~ \n");
}

TEST(ScanLogViewer, ActivateTunesTheRadioToTheLoggedFrequency) {
    Viewer v;
    writeFile(v.dlg.logPath, kTwoStops);
    v.open();
    emit v.g()->clicked(2, 0);
    v.dlg.OnActivate();
    v.main.engine.WaitIdle(2000);
    EXPECT_EQ(v.main.mainHz, 14500000.0);
    EXPECT_EQ(v.main.sim.state().frequency(), 14500000);
    EXPECT_EQ(v.main.resyncs, 1);
}

TEST(ScanLogViewer, PlayAllChainsThroughTheEndOfEachPlayback) {
    Viewer v;
    writeFile(v.dlg.logPath, kTwoStops + "06 ~ 02 ~ 2024 ~ 09:00:00 ~ 7050000 ~ S 1 ~ ../../etc/passwd ~ \n");
    v.open();
    v.dlg.OnPlayAll();
    ASSERT_EQ(v.main.player.played.size(), 1);
    EXPECT_EQ(v.main.player.played[0], v.folder + "20240203_140509_145500000_S 9+20.wav");
    EXPECT_FALSE(v.main.player.sliderEnabled);
    EXPECT_EQ(v.dlg.GetDlgItemText(CDlgLogSQL::kPlayAllId), "Stop All");
    v.main.player.playing = false;
    vyx::PlaybackDoneEvent done;
    QCoreApplication::sendEvent(&v.dlg, &done);
    ASSERT_EQ(v.main.player.played.size(), 2);
    EXPECT_TRUE(v.main.player.played[1].endsWith("20240204_080000_014500000_S 5.wav"));
    v.main.player.playing = false;
    vyx::PlaybackDoneEvent done2;
    QCoreApplication::sendEvent(&v.dlg, &done2);
    EXPECT_EQ(v.main.player.played.size(), 2);  // a path in a log line is never played
    EXPECT_FALSE(v.dlg.playAllActive);
    EXPECT_EQ(v.dlg.GetDlgItemText(CDlgLogSQL::kPlayAllId), "Play All");
    EXPECT_TRUE(v.main.player.sliderEnabled);
}

TEST(ScanLogViewer, DeleteRemovesRowAndRecordingButNeverFollowsAPath) {
    Viewer v;
    writeFile(v.dir.filePath("victim.wav"), "keep");
    writeFile(v.dlg.logPath, kTwoStops + "06 ~ 02 ~ 2024 ~ 09:00:00 ~ 7050000 ~ S 1 ~ ../victim.wav ~ \n");
    v.wav("20240203_140509_145500000_S 9+20.wav");
    v.open();
    emit v.g()->clicked(1, 0);
    v.dlg.OnDelete();
    EXPECT_FALSE(QFile::exists(v.folder + "20240203_140509_145500000_S 9+20.wav"));
    EXPECT_EQ(v.g()->GetRowCount(), 3);
    EXPECT_EQ(v.dlg.currentRow, 0);  // the header: a further Delete removes nothing
    v.dlg.OnDelete();
    EXPECT_EQ(v.g()->GetRowCount(), 3);
    emit v.g()->clicked(2, 0);
    v.dlg.OnDelete();
    EXPECT_TRUE(QFile::exists(v.dir.filePath("victim.wav")));
    EXPECT_EQ(v.g()->GetRowCount(), 2);
}

TEST(ScanLogViewer, SynchronizeBuildsRowsFromEveryWavAndDeleteAllEmptiesEverything) {
    Viewer v;
    writeFile(v.dlg.logPath, "01 ~ 01 ~ 2024 ~ 00:00:01 ~ 7050000 ~ S 1 ~  ~ \n"
                             "01 ~ 01 ~ 2024 ~ 00:00:02 ~ 7050000 ~ S 1 ~ 20240101_000002_007050000_S 1.wav ~ \n");
    v.wav("20240203_140509_145500000_S 9+20.wav");
    v.wav("holiday.WAV");
    writeFile(v.folder + "notes.txt", "not audio");
    v.open();
    v.dlg.OnSyncWav();
    ASSERT_EQ(v.g()->GetRowCount(), 4);
    EXPECT_EQ(v.g()->GetItemText(1, 3), "00:00:01");  // rows without a recording stay
    QStringList synced;
    for (int c = 0; c < 7; ++c)
        synced << v.g()->GetItemText(2, c);
    EXPECT_EQ(synced, (QStringList{"03", "02", "2024", "14:05:09", "145.500.000", "S 9+20",
                                   "20240203_140509_145500000_S 9+20.wav"}));
    // Every WAV file of the folder gets its row, whatever its name says.
    EXPECT_EQ(v.g()->GetItemText(3, 6), "holiday.WAV");
    EXPECT_TRUE(readFile(v.dlg.logPath).contains("14:05:09 ~ 145.500.000 ~ S 9+20 ~ 20240203_140509"));
    // A row of another name plays from the recording folder.
    emit v.g()->clicked(3, 0);
    v.dlg.OnPlay();
    EXPECT_EQ(v.main.player.played, QStringList{v.folder + "holiday.WAV"});
    v.main.player.playing = false;

    v.dlg.OnDeleteAll();
    EXPECT_FALSE(QFile::exists(v.dlg.logPath));
    EXPECT_FALSE(QFile::exists(v.folder + "20240203_140509_145500000_S 9+20.wav"));
    EXPECT_FALSE(QFile::exists(v.folder + "holiday.WAV"));
    EXPECT_TRUE(QFile::exists(v.folder + "notes.txt"));
    EXPECT_EQ(v.g()->GetRowCount(), 1);
}

// A recording whose name holds a line break, a tab, another control character or a "~" (a name
// another program gave it) gets its entry from Synchronize Wav on one line of the log: a blank
// stands in each such place, and the log reads back with every entry whole.
TEST(ScanLogViewer, ARecordingNameWithAControlCharacterStaysOnItsLine) {
    const struct {
        const char* what;
        QString character;
    } cases[] = {
        {"LF", "\n"},
        {"CR", "\r"},
        {"TAB", "\t"},
        {"another C0 control", QString(QChar(0x1B))},
        {"DEL", QString(QChar(0x7F))},
        {"C1 control", QString(QChar(0x85))},
        {"line separator", QString(QChar(0x2028))},
        {"paragraph separator", QString(QChar(0x2029))},
        {"the field separator", "~"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Viewer v;
        const QString name = "20240203_140509_145500000_S 9" + c.character + "1.wav";
        v.wav(name);
        v.wav("20240204_080000_014500000_S 5.wav");
        v.open();
        v.dlg.OnSyncWav();
        const QList<vyx::ScanLogRow> rows = vyx::ReadScanLog(readFile(v.dlg.logPath));
        ASSERT_EQ(rows.size(), 2) << readFile(v.dlg.logPath).toStdString();
        EXPECT_EQ(rows[0].value(5), "S 9 1");
        EXPECT_EQ(rows[0].value(6), "20240203_140509_145500000_S 9 1.wav");
        EXPECT_EQ(rows[1].value(6), "20240204_080000_014500000_S 5.wav");
        EXPECT_EQ(readFile(v.dlg.logPath).count('\n'), 2);
    }
}

// A Delete whose write fails is told at once, in a box and on standard error, and the log stays
// as it was; Close tries again and tells again.
TEST(ScanLogViewer, ADeleteWhoseSaveFailsIsToldInABoxAndOnStandardError) {
    Viewer v;
    writeFile(v.dlg.logPath, kTwoStops);
    v.open();
    ReadOnlyFolder readOnly(v.dir.path());
    VYX_REQUIRE_MOUNTED(readOnly);
    emit v.g()->clicked(2, 0);
    testing::internal::CaptureStderr();
    v.dlg.OnDelete();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(v.boxes.boxes.size(), 2);
    EXPECT_EQ(v.boxes.boxes[0].text, "Delete the selected line ?");
    EXPECT_EQ(v.boxes.boxes[1].text, "Impossible to save the scan log");
    EXPECT_EQ(v.boxes.boxes[1].type & 0xF0, 0x10u);  // an error
    EXPECT_EQ(err.count("IC7000VYX: Impossible to save the scan log\n"), 1) << err.toStdString();
    EXPECT_EQ(readFile(v.dlg.logPath), kTwoStops);
    v.dlg.OnClose();
    EXPECT_EQ(v.boxes.boxes.size(), 3);
    EXPECT_EQ(readFile(v.dlg.logPath), kTwoStops);
}

// Close leaves a log nobody changed as it is; the Delete of its last entry deletes it at once.
TEST(ScanLogViewer, ALogIsDeletedWithItsLastEntryAndClosingLeavesIt) {
    Viewer v;
    writeFile(v.dlg.logPath, "no fields\n");
    v.open();
    EXPECT_EQ(v.g()->GetRowCount(), 1);
    v.dlg.OnClose();
    EXPECT_EQ(readFile(v.dlg.logPath), "no fields\n");

    CDlgLogSQL again;
    again.mainDialog = &v.main;
    again.scanHost = &v.main;
    again.logPath = v.dlg.logPath;
    again.recordingFolder = v.folder;
    writeFile(v.dlg.logPath, "no fields\n01 ~ 01 ~ 2024 ~ 00:00:01 ~ 7050000 ~ S 1 ~  ~ \n");
    ASSERT_TRUE(again.Create(CDlgLogSQL::kTemplateId, nullptr));
    ASSERT_EQ(again.grid()->GetRowCount(), 2);
    emit again.grid()->clicked(1, 0);
    again.OnDelete();
    EXPECT_FALSE(QFile::exists(v.dlg.logPath));
}

// A log longer than the viewer shows: it shows the newest stops and says so, and Close keeps
// every entry the user did not delete. Three rounds of a new stop and an opening each show the
// new stop; nothing is set aside.
TEST(ScanLogViewer, ShowsTheNewestStopsAndClosingKeepsTheOlderOnes) {
    Viewer v;
    auto stop = [](int n) {
        return QStringLiteral("%1 ~ 01 ~ 2024 ~ %2:%3:%4 ~ %5 ~ S 5 ~  ~ \n")
            .arg(1 + n / 86400, 2, 10, QLatin1Char('0'))
            .arg(n / 3600 % 24, 2, 10, QLatin1Char('0'))
            .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(n % 60, 2, 10, QLatin1Char('0'))
            .arg(100000000 + n, 9)
            .toLatin1();
    };
    const int total = vyx::limits::kScanLogEntries + 2;
    QByteArray log;
    for (int n = 0; n < total; ++n) log += stop(n);
    writeFile(v.dlg.logPath, log);
    v.open();
    ASSERT_EQ(v.g()->GetRowCount() - 1, vyx::limits::kScanLogEntries);
    EXPECT_EQ(v.g()->GetItemText(1, 4), "100.000.002");  // the oldest two are not shown
    EXPECT_EQ(v.g()->GetItemText(vyx::limits::kScanLogEntries, 4), vyx::GroupDigits(100000000 + total - 1));
    ASSERT_EQ(v.boxes.boxes.size(), 1);
    EXPECT_EQ(v.boxes.boxes[0].text, "The scan log holds more entries than the viewer shows: it shows the newest 10000, "
                                     "and the older ones stay in the file as they are.");
    emit v.g()->clicked(1, 0);
    v.dlg.OnDelete();  // the oldest shown
    v.dlg.OnClose();
    QByteArray after = readFile(v.dlg.logPath);
    EXPECT_TRUE(after.startsWith(stop(0) + stop(1) + "01 ~ 01 ~ 2024 ~ 00:00:03 ~ 100.000.003 ~ ")) << after.left(300).constData();
    EXPECT_EQ(after.count('\n'), total - 1);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QByteArray newStop = stop(total + round);  // as the scan thread appends it
        {
            QFile f(v.dlg.logPath);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(newStop);
        }
        CDlgLogSQL viewer;
        viewer.mainDialog = &v.main;
        viewer.scanHost = &v.main;
        viewer.logPath = v.dlg.logPath;
        viewer.recordingFolder = v.folder;
        ASSERT_TRUE(viewer.Create(CDlgLogSQL::kTemplateId, nullptr));
        const int rows = viewer.grid()->GetRowCount() - 1;
        ASSERT_EQ(rows, vyx::limits::kScanLogEntries);
        EXPECT_EQ(viewer.grid()->GetItemText(rows, 3), vyx::ReadScanLog(newStop).value(0).value(3));
        viewer.OnClose();
        EXPECT_EQ(readFile(v.dlg.logPath).count('\n'), total + round);
    }
    EXPECT_TRUE(readFile(v.dlg.logPath).startsWith(stop(0) + stop(1)));
    EXPECT_EQ(QDir(v.dir.path()).entryList({"ScanLog.dat.*"}, QDir::Files), QStringList());
}

TEST(ScanLogViewer, TheGridGrowsWithTheWindowAndTheButtonsFollowTheBottomEdge) {
    Viewer v;
    v.open();
    v.dlg.show();
    const QRect grid = v.g()->geometry();
    const QRect close = v.dlg.GetDlgItem(CDlgLogSQL::kCloseId)->geometry();
    v.dlg.resize(v.dlg.size() + QSize(100, 50));
    QCoreApplication::processEvents();
    EXPECT_EQ(v.g()->geometry().size(), grid.size() + QSize(100, 50));
    EXPECT_EQ(v.dlg.GetDlgItem(CDlgLogSQL::kCloseId)->geometry().topLeft(), close.topLeft() + QPoint(0, 50));
    v.dlg.hide();
}

TEST(ScanLogViewer, PrintsTheLogToPdf) {
    Viewer v;
    writeFile(v.dlg.logPath, kTwoStops);
    v.open();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = v.dir.filePath("log.pdf");
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(v.dlg.PrintTo(printer));
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(20000)) << "pdftotext is needed (poppler-utils)";
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression("IC7000VYX test\\s+----\\s+ScanLog"))) << out.toStdString();
    EXPECT_TRUE(out.contains("145.500.000"));
    EXPECT_TRUE(out.contains("Page 1 of 1"));
}

}  // namespace
