// A stop of the scan with Log and Record on, recorded by the program's audio recorder from the
// private PulseAudio server's null sink (its remap source): the log line, the WAV of the stop in
// ScanLog/, and the recorder's "Record only if SQL OFF" box back as it was.
#include "audio/AudioRecorder.h"
#include "audio/WavFile.h"
#include "scanner/ScanAudio.h"
#include "tests/scanner/ScanPageFixture.h"

#include <QDir>
#include <QMediaDevices>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

bool haveSoundServer() {
    return qEnvironmentVariableIsSet("VYX_PULSE_READY") && !QMediaDevices::audioInputs().isEmpty();
}

// The PC's clock, but UTC always reads 14:05:09 on 3 February 2024.
class FixedUtcClock : public vyx::SystemScanClock {
public:
    QDateTime SystemUtc() override { return QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9), QTimeZone::utc()); }
};

// The main window with the program's own recorder.
class RecordingMainWindow : public SimMainWindow {
public:
    explicit RecordingMainWindow(const QString& folder) : SimMainWindow(folder) {}
    CAudioRecorder* audio = nullptr;
    std::unique_ptr<vyx::AudioRecorderForScan> link;
    vyx::ScanRecorder& ScanRecorderOnUi() override { return *link; }
};

TEST(ScanRecording, AStopIsLoggedAndRecordedThroughTheAudioEngine) {
    if (!haveSoundServer()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION"))
            FAIL() << "the private PulseAudio server is missing";
        GTEST_SKIP() << "no sound server (run through scripts/test-services.sh)";
    }
    QTemporaryDir dir;
    RecordingMainWindow main(dir.path());
    CAudioRecorder recorder;
    recorder.mainDialog = &main;
    ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
    ASSERT_EQ(recorder.engine.Init(), 0);
    const vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    recorder.engine.SetFormat(f);
    recorder.setChecked(CAudioRecorder::kRecSqlId, true);
    CAudioRecorder* pointer = &recorder;
    main.link = std::make_unique<vyx::AudioRecorderForScan>(pointer);

    main.ini().WriteInt("Scanner", "FrStart", 145400000);
    main.ini().WriteInt("Scanner", "FrStop", 145600000);
    main.ini().WriteString("Scanner", "Step", "12.5 KHz");
    main.ini().WriteInt("Scanner", "PausaSQL1", 5);
    main.ini().WriteInt("Scanner", "MinSig", 1);  // the S-meter is read at the stop
    QDir().mkpath(dir.filePath("ScanLog"));
    FixedUtcClock clock;
    QWidget window;
    CScan page;
    page.scanClock = &clock;
    page.mainDialog = &main;
    page.scanHost = &main;
    page.logFilePath = dir.filePath("ScanLog.dat");
    page.recordingFolder = dir.filePath("ScanLog") + "/";
    ASSERT_TRUE(page.Create(CScan::kTemplateId, &window));
    // On the air long enough for one stop, gone before the scan comes round again.
    main.sim.setScanSignals({{145500000, 170, 0, 4000}});

    page.OnStart();
    const QString name = "20240203_140509_145500000_S 9+20.wav";
    ASSERT_TRUE(pumpUntil([&] { return recorder.recordingPath().endsWith(name); }, 15000));
    EXPECT_TRUE(pumpUntil([&] { return !recorder.isChecked(CAudioRecorder::kRecSqlId); }, 2000));  // off meanwhile
    // The scan resumes after pause 1 and the recording ends with it.
    ASSERT_TRUE(pumpUntil([&] { return main.sim.scanCounters().resumes >= 1 && recorder.recordingPath().isEmpty(); },
                          15000));
    EXPECT_TRUE(pumpUntil([&] { return recorder.isChecked(CAudioRecorder::kRecSqlId); }, 2000));
    page.OnStop();

    QFile log(page.logFilePath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145500000 ~ S 9+20 ~ " + name.toLatin1() + " ~ \n");
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(page.recordingFolder + name, 50, 0, &info), 0);
    // Sound from the source made it into the file (how much the server hands over while the
    // machine is busy varies).
    EXPECT_GT(info.dataSize, 0u);
}

}  // namespace
