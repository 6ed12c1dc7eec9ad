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

TEST(ScanPresets, SavedPresetsAreWrittenAtCloseAndReplacedByDescriptionInAnyCase) {
    Presets p;
    p.open();
    p.fill("2 m band", 144000000, 146000000, "FM", "2", "12.5 KHz");
    p.dlg.OnSave();
    p.fill("40 m ~ CW", 7000000, 7040000, "CW", "3", "10 Hz");
    p.dlg.OnSave();
    p.fill("2 M BAND", 144000000, 145000000, "AM", "1", "5 KHz");  // replaces the first
    p.dlg.OnSave();
    EXPECT_EQ(p.dlg.presets().size(), 2);
    EXPECT_EQ(readFile(p.file()), "<missing>");  // nothing written before the dialog closes
    p.dlg.close();  // the close box writes the presets
    EXPECT_EQ(readFile(p.file()), QByteArray("40 m   CW ~ 7.000.000 ~ 7.040.000 ~ CW ~ 3 ~ 10 Hz ~ \n"
                                             "2 M BAND ~ 144.000.000 ~ 145.000.000 ~ AM ~ 1 ~ 5 KHz ~ \n"));
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "PresetColonnaOrdinamento", -1), 1);
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "PresetModoOrdinamento", -1), 1);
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

TEST(ScanPresets, AFileThatCannotBeReadIsNeverWrittenOver) {
    Presets p;
    ASSERT_TRUE(QDir().mkpath(p.file()));  // there, but not a file that opens
    p.open();
    EXPECT_TRUE(p.dlg.presets().isEmpty());
    p.dlg.OnAbort();
    EXPECT_TRUE(QFileInfo(p.file()).isDir());
    EXPECT_TRUE(p.boxes.boxes.isEmpty());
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
    v.dlg.OnClose();
    EXPECT_TRUE(readFile(v.dlg.logPath).contains(" ~ 14.500.000 ~ S 5 ~ "));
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

TEST(ScanLogViewer, ClosingWithAnEmptyListDeletesTheLog) {
    Viewer v;
    writeFile(v.dlg.logPath, "no fields\n");
    v.open();
    EXPECT_EQ(v.g()->GetRowCount(), 1);
    v.dlg.OnClose();
    EXPECT_FALSE(QFile::exists(v.dlg.logPath));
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
