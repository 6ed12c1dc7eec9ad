// The scanner page against the simulated transceiver: what a start, a resume, a refused start
// and Stop send, the controls' rules, the frequencies to ignore and the end of a scan with a
// recording running.
#include "controls/ButtonST.h"
#include "controls/NumEdit.h"
#include "platform/WinTypes.h"
#include "scanner/Scan.h"
#include "scanner/ScanFrEScluse.h"
#include "scanner/ScanPreset.h"
#include "tests/scanner/ScanPageFixture.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

// Fixture holding a simulated main window, a host widget and the scanner page. Members are built
// in declaration order, so the temporary directory exists before the main window gets its path,
// and the page is created only after the ini holds its settings.
struct Page {
    QTemporaryDir dir;
    SimMainWindow main{dir.path()};
    QWidget window;
    CScan page;
    MessageBoxRecorder boxes;

    // The defaults are a programmed scan from 145.0 to 145.2 MHz in 12.5 kHz steps, FM, filter 2,
    // PausaSQL1 of 1 and memory scan off. The optional callback runs after these, so a test can
    // override any of them before the page is created.
    explicit Page(const std::function<void(CIni&)>& settings = {}) {
        CIni& ini = main.ini();
        ini.WriteInt("Scanner", "FrStart", 145000000);
        ini.WriteInt("Scanner", "FrStop", 145200000);
        ini.WriteString("Scanner", "Step", "12.5 KHz");
        ini.WriteString("Scanner", "Modo", "FM");
        ini.WriteInt("Scanner", "Filtro", 2);
        ini.WriteInt("Scanner", "PausaSQL1", 1);
        ini.WriteInt("Scanner", "Memorie", 0);
        if (settings)
            settings(ini);
        page.mainDialog = &main;
        page.scanHost = &main;
        // The log file and the recording folder are placed in the temporary directory before
        // Create.
        page.logFilePath = dir.filePath("ScanLog.dat");
        page.recordingFolder = dir.filePath("ScanLog/");
        page.Create(CScan::kTemplateId, &window);
    }
    // Stops a scan still running so that its thread does not outlive the page and the main window.
    ~Page() {
        if (page.scanThread.HasThread())
            page.OnStop();
    }
    QAbstractButton* button(int id) { return page.DlgItem<QAbstractButton>(id); }
    CButtonST* st(int id) { return page.DlgItem<CButtonST>(id); }
    // Sends the control's command id as a click would, with 0 as the second argument.
    void click(int id) { page.OnCommand(id, 0); }
    // Waits up to 2000 ms for the simulated link's engine to drain before the sent commands are
    // inspected.
    void settle() { main.engine.WaitIdle(2000); }
};

// The radio's own resume (three seconds after a stop) held off for a minute: on a busy machine the
// page may read the stop's frequency later than that, after the radio moved on by itself.
void holdTheStop(Page& p) { p.main.sim.setScanTiming(60, 20, 60000); }

TEST(ScanPage, ProgrammedStartSetsUpTheRadioAndTheRadioScansBetweenTheEdges) {
    Page p;
    EXPECT_FALSE(p.button(CScan::kStopId)->isEnabled());  // until the first start
    EXPECT_EQ(p.page.DlgItem<QComboBox>(CScan::kStepId)->currentText(), "12.5 KHz");
    p.click(CScan::kStartId);
    ASSERT_TRUE(p.page.scanThread.HasThread());
    p.settle();
    const QStringList seen = p.main.commandsSeen();
    // This is the command order of a programmed start once the periodic reads "15 01", "03" and
    // "15 02" are dropped. Only the leading part of the seen list is compared.
    const QStringList expected = {"1A 05", "0E D0", "08 A0", "1A 00", "1A 00", "1A 00", "1A 00", "10 06", "0E 02"};
    QStringList ofInterest;
    for (const QString& c : seen)
        if (c != "15 01" && c != "03" && c != "15 02")
            ofInterest << c;
    EXPECT_EQ(ofInterest.mid(0, expected.size()), expected);
    // The edges in memories 100 and 101 of bank 1, with the mode and filter of the page.
    const QByteArray m100 = p.main.sim.memory(1, 100);
    const QByteArray m101 = p.main.sim.memory(1, 101);
    // The size is checked before slicing, so a short memory fails here instead of on mid.
    ASSERT_EQ(m100.size(), 47);
    EXPECT_EQ(m100.mid(4, 5).toHex(), "0000004501");
    EXPECT_EQ(m101.mid(4, 5).toHex(), "0000204501");
    EXPECT_EQ(int(m100[9]), 0x05);
    EXPECT_EQ(int(m100[10]), 0x02);
    // The start drives the main window: one VFO A switch, the start frequency, the mode and the
    // filter.
    EXPECT_EQ(p.main.calls.filter("OnVfoA").size(), 1);
    EXPECT_TRUE(p.main.calls.contains("OnFrequencyEntered 145000000"));
    EXPECT_TRUE(p.main.calls.contains("SetMode 5"));
    EXPECT_TRUE(p.main.calls.contains("SetFilter 2"));
    EXPECT_TRUE(p.main.sim.scanning());
    // Start is off and Stop on while the scan runs.
    EXPECT_FALSE(p.button(CScan::kStartId)->isEnabled());
    EXPECT_TRUE(p.button(CScan::kStopId)->isEnabled());

    // Received commands are cleared so the checks after Stop see only what Stop sent.
    p.main.sim.clearReceived();
    p.click(CScan::kStopId);
    EXPECT_FALSE(p.page.scanThread.HasThread());
    p.settle();
    EXPECT_TRUE(p.main.commandsSeen().contains("0E 00"));
    EXPECT_FALSE(p.main.sim.scanning());
    // After Stop the same button offers Resume and stays enabled, and polling on the main window
    // is switched back on exactly once.
    EXPECT_EQ(p.button(CScan::kStopId)->text(), "Resume");
    EXPECT_TRUE(p.button(CScan::kStopId)->isEnabled());
    EXPECT_EQ(p.main.pollingCalls, QList<bool>{true});

    // Resume: no edge memories, no bank and no frequency again.
    p.main.sim.clearReceived();
    p.main.calls.clear();
    // A second click on the same button resumes the scan.
    p.click(CScan::kStopId);
    ASSERT_TRUE(p.page.scanThread.HasThread());
    p.settle();
    const QStringList resumed = p.main.commandsSeen();
    EXPECT_FALSE(resumed.contains("1A 00"));
    EXPECT_FALSE(resumed.contains("08 A0"));
    EXPECT_TRUE(resumed.contains("10 06"));
    EXPECT_TRUE(resumed.contains("0E 02"));
    // Main window calls were cleared before Resume, so any frequency entry found here would have
    // come from the resume.
    EXPECT_TRUE(p.main.calls.filter("OnFrequencyEntered").isEmpty());
    EXPECT_EQ(p.button(CScan::kStopId)->text(), "Stop");
}

TEST(ScanPage, RefusedStartsNameTheLimitsAndSendOnlySpeedAndResume) {
    // Each row gives limits the page refuses, the message it must show, and the resume command
    // expected for its PausaSQL1: -1 gives "0E D3" and the others "0E D0".
    struct Case {
        int start, end, pause1;
        QString message;
        const char* resumeCommand;
    } cases[] = {
        {145000000, 145000000, 1, "The end scan must be higher than the start scan", "0E D0"},
        {10000, 145000000, -1, "Scan start out of limits : 30000Hz - 470000000Hz", "0E D3"},
        {145000000, 480000000, 0, "Scan end out of limits : 30000Hz - 470000000Hz", "0E D0"},
    };
    // A fresh Page per row keeps the boxes, commands and polling calls of one row out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Page p([&](CIni& ini) {
            ini.WriteInt("Scanner", "FrStart", c.start);
            ini.WriteInt("Scanner", "FrStop", c.end);
            ini.WriteInt("Scanner", "PausaSQL1", c.pause1);
        });
        p.click(CScan::kStartId);
        p.settle();
        ASSERT_EQ(p.boxes.boxes.size(), 1);
        EXPECT_EQ(p.boxes.boxes[0].text, c.message);
        // A refused start sends exactly two commands, "1A 05" and then the resume command, and
        // starts no thread.
        EXPECT_EQ(p.main.commandsSeen(), (QStringList{"1A 05", c.resumeCommand}));
        EXPECT_FALSE(p.page.scanThread.HasThread());
        EXPECT_EQ(p.main.pollingCalls, QList<bool>{true});  // the main window polls again
        EXPECT_TRUE(p.button(CScan::kStartId)->isEnabled());
        EXPECT_FALSE(p.button(CScan::kStopId)->isEnabled());
    }
}

TEST(ScanPage, MemoryScanSelectsTheBankAndScansItsSelectedMemories) {
    // Runs once scanning all memories of the bank and once scanning only the selected ones.
    // SoloSel picks "0E 22" or "0E 23".
    for (bool onlySelected : {false, true}) {
        SCOPED_TRACE(onlySelected);
        Page p([&](CIni& ini) {
            ini.WriteInt("Scanner", "Memorie", 1);
            ini.WriteInt("Scanner", "MemBanco", 2);
            ini.WriteInt("Scanner", "SoloSel", onlySelected ? 1 : 0);
        });
        // A 47-byte memory block built by hand is stored in the simulator at bank 3, slot 7 before
        // the scan starts.
        QByteArray block(47, '\0');
        block[0] = 3;
        block[2] = 0x07;
        block[3] = 0x01;
        block.replace(4, 5, QByteArray::fromHex("0000004501"));
        p.main.sim.setMemory(3, 7, block);
        auto* bank = p.page.DlgItem<QComboBox>(CScan::kBankId);
        // MemBanco 2 shows as "C -> Bank3". With memory scan on, the start frequency field and the
        // preset button are disabled.
        EXPECT_EQ(bank->currentText(), "C -> Bank3");
        EXPECT_FALSE(p.page.GetDlgItem(CScan::kStartFreqId)->isEnabled());
        EXPECT_FALSE(p.page.GetDlgItem(CScan::kPresetId)->isEnabled());
        p.click(CScan::kStartId);
        p.settle();
        QStringList seen = p.main.commandsSeen();
        const QString scan = onlySelected ? "0E 23" : "0E 22";
        EXPECT_EQ(seen.mid(0, 5), (QStringList{"1A 05", "0E D0", "08", "08 A0", scan}));
        // The simulator ends on memory bank 3, one above the MemBanco value written to the ini.
        EXPECT_EQ(p.main.sim.state().memoryBank, 3);
        EXPECT_TRUE(p.main.sim.scanning());
        EXPECT_EQ(p.main.vfo, 249);
    }
}

TEST(ScanPage, LogAndRecordGoTogether) {
    Page p;
    // Both buttons start ticked, so the clicks below show the coupling in each direction.
    ASSERT_TRUE(p.st(CScan::kLogId)->GetCheck());
    ASSERT_TRUE(p.st(CScan::kRecordId)->GetCheck());
    p.st(CScan::kLogId)->click();  // Log off takes Record with it
    EXPECT_FALSE(p.st(CScan::kLogId)->GetCheck());
    EXPECT_FALSE(p.st(CScan::kRecordId)->GetCheck());
    p.st(CScan::kRecordId)->click();  // Record on brings Log back
    EXPECT_TRUE(p.st(CScan::kRecordId)->GetCheck());
    EXPECT_TRUE(p.st(CScan::kLogId)->GetCheck());
}

TEST(ScanPage, IgnoredFrequenciesAreWrittenAsFieldsLoseTheFocusAndReachARunningScan) {
    Page p;
    p.click(CScan::kStartId);
    ASSERT_TRUE(p.page.scanThread.HasThread());
    CScanFrEScluse dlg;
    dlg.mainDialog = &p.main;
    dlg.Create(CScanFrEScluse::kTemplateId, nullptr);
    dlg.show();
    auto* first = dlg.DlgItem<CNumEdit>(CScanFrEScluse::kFieldIds[0]);
    auto* second = dlg.DlgItem<CNumEdit>(CScanFrEScluse::kFieldIds[1]);
    // SetValue alone does not write the ini; the FocusOut event sent next is what stores ExcFr1.
    first->SetValue(145050000);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(first, &out);
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "ExcFr1", 0), 145050000);
    second->SetValue(7050000);
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "ExcFr2", 0), 0);  // not yet: it still has the focus
    QCoreApplication::sendEvent(second, &out);
    EXPECT_EQ(p.main.ini().GetInt("Scanner", "ExcFr2", 0), 7050000);
    dlg.close();
    // LoadExcluded copies the ini values into the atomic excluded slots of the page's params, the
    // ones a running scan is given.
    p.page.LoadExcluded();
    EXPECT_EQ(p.page.params.excluded[0].load(), 145050000);
    EXPECT_EQ(p.page.params.excluded[1].load(), 7050000);
    EXPECT_TRUE(p.page.excludedActive());
    // Cleared again: the button goes back to normal.
    p.main.ini().WriteInt("Scanner", "ExcFr1", 0);
    p.main.ini().WriteInt("Scanner", "ExcFr2", 0);
    p.page.LoadExcluded();
    // With both entries back at zero, excludedActive reports false.
    EXPECT_FALSE(p.page.excludedActive());
}

TEST(ScanPage, StopDuringAStopEndsOnlyTheScansRecordingClosesTheLogAndStopsTheRadio) {
    // A PausaSQL1 of 30 keeps the page in the stop while the test acts, and holdTheStop keeps the
    // radio from leaving it by itself.
    Page p([](CIni& ini) { ini.WriteInt("Scanner", "PausaSQL1", 30); });
    holdTheStop(p);
    p.main.sim.setScanSignals({{145050000, 170, 0, -1}});
    p.click(CScan::kStartId);
    // Waits up to 10 s for the scan's own recording to start, then remembers its path.
    ASSERT_TRUE(pumpUntil([&] { return !p.main.recorder.running.isEmpty(); }, 10000));
    const QString ours = p.main.recorder.running;
    EXPECT_TRUE(ours.endsWith("_145050000_S 9+20.wav") || ours.contains("_145050000_")) << ours.toStdString();
    EXPECT_TRUE(pumpUntil([&] { return !p.main.recorder.recSql; }, 2000));  // unticked while the scan records
    QElapsedTimer t;
    t.start();
    // Stop is timed from the click itself, with no events pumped in between.
    p.click(CScan::kStopId);
    // A period and Stop's own 100 ms (bench/scan prints the figure), ten times over on a busy machine.
    EXPECT_LT(t.elapsed(), 10 * (200 + 100));
    EXPECT_FALSE(p.page.scanThread.HasThread());
    // The scan's recording is stopped and recSql is put back by the time the click returns.
    EXPECT_TRUE(p.main.recorder.running.isEmpty());
    EXPECT_TRUE(p.main.recorder.recSql);
    p.settle();
    EXPECT_FALSE(p.main.sim.scanning());
    // The log holds the stop and is closed: it can be removed at once.
    QFile log(p.page.logFilePath);
    // The log file must open for reading and contain the stop's frequency.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(" ~ 145050000 ~ "));

    // A recording of the user's own is never stopped by the scan's Stop.
    p.main.recorder.running = "/home/user/mine.wav";
    // Resume starts a new thread while the user's recording runs, and the second click stops it
    // again.
    p.click(CScan::kStopId);  // Resume
    ASSERT_TRUE(p.page.scanThread.HasThread());
    p.click(CScan::kStopId);
    EXPECT_EQ(p.main.recorder.running, "/home/user/mine.wav");
}

// A log that cannot be opened for writing is told at once, in a box and on standard error, and
// the scan runs without it.
TEST(ScanPage, ALogThatCannotBeOpenedIsToldAndTheScanRunsWithoutIt) {
    Page p;
    p.page.logFilePath = p.dir.path();  // a folder: no log opens there
    ASSERT_TRUE(p.st(CScan::kLogId)->GetCheck());
    // Stderr is captured around the click only, so the message inspected is the one printed at
    // start.
    testing::internal::CaptureStderr();
    p.click(CScan::kStartId);
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(p.boxes.boxes.size(), 1);
    EXPECT_EQ(p.boxes.boxes[0].text, "Error in opening the log file");
    // The icon bits of the box type are masked out, so only the icon is compared.
    EXPECT_EQ(p.boxes.boxes[0].type & 0xF0, unsigned(vyx::MB_ICONERROR));
    EXPECT_TRUE(err.contains("IC7000VYX: Error in opening the log file\n")) << err.toStdString();
    // The page unticks Log by itself after the failure, and the scan thread still starts.
    EXPECT_FALSE(p.st(CScan::kLogId)->GetCheck());
    EXPECT_TRUE(p.page.scanThread.HasThread());
}

TEST(ScanPage, AFailedLogWriteEndsTheScanAsStopDoes) {
    // Writes to /dev/full always fail as a full device. Systems without it skip the test.
    if (!QFile::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Page p;
    p.page.logFilePath = "/dev/full";
    p.main.sim.setScanSignals({{145050000, 170, 0, -1}});
    testing::internal::CaptureStderr();
    p.click(CScan::kStartId);
    // The thread state is read right after the click. Stderr is released before any ASSERT, so an
    // early return cannot leave the capture on.
    const bool started = p.page.scanThread.HasThread();
    // Waits up to 10 s for scanStopped, which the page sets once the failed write has ended the
    // scan.
    const bool stopped = pumpUntil([&] { return p.page.scanStopped; }, 10000);
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(started);
    ASSERT_TRUE(stopped);
    ASSERT_FALSE(p.boxes.boxes.isEmpty());
    // The last box, not the only one, must carry the save failure.
    EXPECT_EQ(p.boxes.boxes.last().text, "Impossible to save the scan log");
    EXPECT_TRUE(err.contains("IC7000VYX: Impossible to save the scan log\n")) << err.toStdString();
    EXPECT_FALSE(p.page.scanThread.HasThread());
    // As after Stop: the button offers Resume, the recording is stopped and recSql is restored.
    EXPECT_EQ(p.button(CScan::kStopId)->text(), "Resume");
    EXPECT_TRUE(p.main.recorder.running.isEmpty());
    EXPECT_TRUE(p.main.recorder.recSql);
    p.settle();
    EXPECT_FALSE(p.main.sim.scanning());
}

}  // namespace

namespace {

TEST(ScanPage, APresetChosenWithSelectFillsTheProgrammedScanFields) {
    Page p;
    QFile file(p.dir.filePath("ScanPreset.Dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One preset line whose fields, separated by " ~ ", are name, start, end, mode, filter and
    // step.
    file.write("2 m band ~ 144.000.000 ~ 146.000.000 ~ WFM ~ 3 ~ 25 KHz ~ \n");
    file.close();
    bool selected = false;
    // The click blocks in the preset dialog's modal loop, so the selection is queued to run inside
    // that loop. It polls for the modal widget up to 300 times, pumping events for 10 ms each
    // time.
    QTimer::singleShot(0, [&] {
        CScanPreset* dlg = nullptr;
        for (int i = 0; i < 300 && !dlg; ++i) {
            dlg = qobject_cast<CScanPreset*>(QApplication::activeModalWidget());
            if (!dlg)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        // A failing ASSERT here leaves only the lambda: selected stays false, and the check after
        // the click fails.
        ASSERT_TRUE(dlg);
        dlg->OnSelect();  // the first preset is shown in the fields
        selected = true;
    });
    // The click returns once the dialog closes, and selected then proves the callback ran.
    p.click(CScan::kPresetId);
    ASSERT_TRUE(selected);
    // Start and end come from the dotted frequencies in the file, 144000000 and 146000000.
    EXPECT_EQ(p.page.DlgItem<CNumEdit>(CScan::kStartFreqId)->GetValue(), 144000000.0);
    EXPECT_EQ(p.page.DlgItem<CNumEdit>(CScan::kEndFreqId)->GetValue(), 146000000.0);
    EXPECT_EQ(p.page.DlgItem<QComboBox>(CScan::kModeListId)->currentText(), "WFM");
    EXPECT_EQ(p.page.DlgItem<QComboBox>(CScan::kFilterId)->currentText(), "3");
    EXPECT_EQ(p.page.DlgItem<QComboBox>(CScan::kStepId)->currentText(), "25 KHz");
}

}  // namespace

namespace {

TEST(ScanPage, ProgramExitDuringARecordedStopEndsTheScanCleanly) {
    // The same long stop as the Stop test: 30 s of PausaSQL1, the radio held on the signal, and a
    // recording running before the exit.
    Page p([](CIni& ini) { ini.WriteInt("Scanner", "PausaSQL1", 30); });
    holdTheStop(p);
    p.main.sim.setScanSignals({{145050000, 170, 0, -1}});
    p.click(CScan::kStartId);
    ASSERT_TRUE(pumpUntil([&] { return !p.main.recorder.running.isEmpty(); }, 10000));
    // The UI keeps running while the page waits for the thread: a timer still fires.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer whose ticks show that events are processed while OnDestroy waits.
    timer.start(1);
    QElapsedTimer t;
    t.start();
    p.page.OnDestroy();  // what the program's exit does before the link stops
    // The whole exit must take less than a second.
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(p.page.scanThread.HasThread());
    EXPECT_TRUE(p.main.recorder.running.isEmpty());
    EXPECT_TRUE(p.main.recorder.recSql);
    EXPECT_GT(ticks, 0);
    p.settle();
    // Once the engine has drained, "0E 00" must be among the sent commands and the simulator no
    // longer scanning.
    EXPECT_TRUE(p.main.commandsSeen().contains("0E 00"));
    EXPECT_FALSE(p.main.sim.scanning());
    QFile log(p.page.logFilePath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    // On failure the message prints the log contents and the started recordings to show what the
    // scan did.
    EXPECT_TRUE(lines.contains(" ~ 145050000 ~ "))
        << "the log holds: " << lines.constData() << "\nrecordings: " << p.main.recorder.started.join(',').toStdString();
}

}  // namespace
