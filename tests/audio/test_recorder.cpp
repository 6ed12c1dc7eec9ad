// The wave engine and the recorder window against the private PulseAudio server (null sink and
// its remap source), and the recording of the rig driver's audio.
#include "audio/AudioRecorder.h"
#include "audio/AutoCQ.h"
#include "audio/WavFile.h"
#include "controls/NumEdit.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

bool haveSoundServer() {
    return qEnvironmentVariableIsSet("VYX_PULSE_READY") && !QMediaDevices::audioInputs().isEmpty() &&
           !QMediaDevices::audioOutputs().isEmpty();
}

// A 16-bit mono 8000 Hz tone of `ms` milliseconds.
void writeTone(const QString& path, int ms) {
    std::uint8_t block[CWaveEngine::kMaxFormatSize] = {};
    const vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    std::memcpy(block, &f, sizeof f);
    vyx::WavWriter w;
    ASSERT_EQ(w.Create(path, block, sizeof block), 0);
    for (int i = 0; i < 8 * ms; ++i) {
        const qint16 s = qToLittleEndian<qint16>(qint16(8000 * std::sin(i * 0.2)));
        w.Append(reinterpret_cast<const char*>(&s), 2);
    }
    w.Close();
}

struct DoneCounter : QObject {
    int count = 0;
    bool event(QEvent* e) override {
        if (e->type() == vyx::PlaybackDoneEvent::type()) {
            ++count;
            return true;
        }
        return QObject::event(e);
    }
};

struct RecorderFixture : ::testing::Test {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};
    CAudioRecorder recorder;
    void SetUp() override {
        recorder.mainDialog = &main;
        ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
    }
};

}  // namespace

TEST(RecorderNames, FileNameRuleAutoNameAndTime) {
    const struct { const char* in; const char* out; } names[] = {
        {"", "AUTO"}, {"auto", "auto"}, {"test", "test.WAV"}, {"test.wav", "test.wav"},
        {"TEST.WAV", "TEST.WAV"}, {"test.Wav", "test.Wav.WAV"}};
    for (const auto& n : names)
        EXPECT_EQ(CAudioRecorder::NormaliseFileName(QString::fromLatin1(n.in)), QString::fromLatin1(n.out)) << n.in;
    EXPECT_TRUE(QRegularExpression("^VYX\\d{12}\\.WAV$").match(CAudioRecorder::MakeAutoWaveName()).hasMatch());
    EXPECT_EQ(CWaveEngine::TimeText(0), "0:00:00");
    EXPECT_EQ(CWaveEngine::TimeText(1000), "0:00:00");
    EXPECT_EQ(CWaveEngine::TimeText(61000), "0:01:01");
    EXPECT_EQ(CWaveEngine::TimeText((3600 + 120 + 5) * 1000LL), "1:02:05");
}

TEST(WaveEngine, InitFormatAndRelease) {
    if (!haveSoundServer())
        GTEST_SKIP() << "no sound server (run through scripts/test-services.sh)";
    CWaveEngine engine;
    EXPECT_FALSE(engine.IsInitialised());
    ASSERT_EQ(engine.Init(), 0);
    EXPECT_EQ(engine.Init(), 0);
    EXPECT_TRUE(engine.IsInitialised());
    EXPECT_EQ(engine.GetMaxFormatSize(), 50);
    // The default: PCM, mono, 11025 Hz, 8 bits.
    vyx::WaveFormatEx f;
    std::memcpy(&f, engine.GetFormat(), sizeof f);
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nSamplesPerSec, 11025u);
    EXPECT_EQ(f.wBitsPerSample, 8);
    const vyx::WaveFormatEx mine{1, 2, 22050, 88200, 4, 16, 0};
    engine.SetFormat(mine);
    EXPECT_EQ(std::memcmp(engine.GetFormat(), &mine, sizeof mine), 0);
    engine.Release();
    EXPECT_FALSE(engine.IsInitialised());
    EXPECT_EQ(engine.GetFormat(), nullptr);
}

TEST_F(RecorderFixture, RecordsFromTheSoundCard) {
    if (!haveSoundServer())
        GTEST_SKIP() << "no sound server";
    ASSERT_EQ(recorder.engine.Init(), 0);
    const vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    recorder.engine.SetFormat(f);
    ASSERT_EQ(recorder.Record(true, "take.wav", dir.path()), 0);
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kRecordId));
    EXPECT_EQ(recorder.Record(true, "other.wav", dir.path()), CAudioRecorder::kAlreadyRecording);
    vyxtest::screenshot(&recorder, "audio_recorder_recording");
    EXPECT_EQ(recorder.Play(true, "take.wav", dir.path()), 1);  // the recording goes on
    // The source delivers its blocks as the sound server sends them.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.engine.GetPosition() > 1000, 10000);
    recorder.OnTimerTick();
    EXPECT_EQ(recorder.GetDlgItemText(CAudioRecorder::kTimeId).count(':'), 2);
    EXPECT_EQ(recorder.Record(false, "AUTO", QString()), 0);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kRecordId));
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(dir.filePath("take.wav"), 50, 0, &info), 0);
    EXPECT_GT(info.dataSize, 1000u);
    EXPECT_FALSE(QFile::exists(dir.filePath("other.wav")));
}

TEST_F(RecorderFixture, PlaysAndTellsTheRequesterOnce) {
    if (!haveSoundServer())
        GTEST_SKIP() << "no sound server";
    ASSERT_EQ(recorder.engine.Init(), 0);
    writeTone(dir.filePath("tone.wav"), 300);
    // The driver's own audio is paused while a file plays.
    main.driver = true;
    main.driverAudio = true;
    DoneCounter done;
    ASSERT_EQ(recorder.Play(true, "tone.wav", dir.path(), 0, 0, &done), 0);
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kPlayId));
    EXPECT_EQ(recorder.Play(true, "tone.wav", dir.path()), 2);
    EXPECT_EQ(recorder.Record(true, "x.wav", dir.path()), 1);  // one engine: no recording meanwhile
    EXPECT_EQ(recorder.Record(false, "AUTO", QString()), 0);   // and stopping none leaves the playback
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(done.count, 1, 5000);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPlayId));
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Idle);
    QTest::qWait(100);
    EXPECT_EQ(done.count, 1);

    // Stopped by hand, the requester is told as well.
    ASSERT_EQ(recorder.Play(true, "tone.wav", dir.path(), 0, 0, &done), 0);
    EXPECT_EQ(recorder.Play(false, "AUTO", QString()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.count, 2, 2000);
    EXPECT_EQ(main.audioPauses, (QList<int>{1, 0, 1, 0}));
}

TEST_F(RecorderFixture, RecordingAtTheRemoteStation) {
    main.driver = true;
    main.remoteRecording = true;
    main.supportRecording = true;
    EXPECT_EQ(recorder.Record(true, "net.wav", "/remote"), 0);
    EXPECT_EQ(main.calls, QStringList{"DrvRecording 1 net.wav /remote"});
    main.drvRecordingResult = false;
    EXPECT_EQ(recorder.Record(true, "net.wav", "/remote"), 1);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kRecordId));

    // A driver that records neither way: the user is told, nothing is recorded here.
    main.supportRecording = false;
    vyxtest::MessageBoxRecorder boxes;
    EXPECT_EQ(recorder.Record(true, "net.wav", dir.path()), 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "The driver used for communication with the RTX does not support the audio recording.");
    EXPECT_FALSE(QFile::exists(dir.filePath("net.wav")));
}

TEST_F(RecorderFixture, PlayReportsAFileThatCannotBePlayed) {
    if (!haveSoundServer())
        GTEST_SKIP() << "no sound server";
    ASSERT_EQ(recorder.engine.Init(), 0);
    EXPECT_EQ(recorder.Play(true, "missing.wav", dir.path()), 1);
    QFile empty(dir.filePath("empty.wav"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("RIFF\x04\0\0\0WAVE", 12);
    empty.close();
    EXPECT_EQ(recorder.Play(true, "empty.wav", dir.path()), 3);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPlayId));
}

TEST_F(RecorderFixture, DriverAudioFollowsTheSquelch) {
    main.driver = true;
    main.driverAudio = true;
    if (recorder.engine.Init() != 0)
        GTEST_SKIP() << "no input device";
    recorder.setChecked(CAudioRecorder::kRecSqlId, true);
    ASSERT_EQ(recorder.Record(true, "drv.wav", QString()), 0);  // no device opened
    EXPECT_FALSE(recorder.engine.deviceOpen());
    const std::uint8_t block[100] = {};
    recorder.OnDriverAudio(block, 100);
    recorder.OnSquelchMessage(vyx::WM_SQUELCH_CLOSED);
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    recorder.OnDriverAudio(block, 100);  // dropped while paused
    recorder.OnTimerTick();
    EXPECT_TRUE(recorder.pauseBlink());
    recorder.OnSquelchMessage(vyx::WM_SQUELCH_OPEN);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPauseId));
    recorder.OnDriverAudio(block, 50);
    // Stopping a playback (as the shutdown does for both) leaves the recording running.
    EXPECT_EQ(recorder.Play(false, "AUTO", QString()), 0);
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Recording);
    recorder.OnDriverAudio(block, 50);
    recorder.Record(false, "AUTO", QString());
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(main.dataFolder() + "drv.wav", 50, 0, &info), 0);
    EXPECT_EQ(info.dataSize, 200u);
}

TEST_F(RecorderFixture, SquelchIsIgnoredUnlessTheBoxIsTicked) {
    main.driver = true;
    main.driverAudio = true;
    if (recorder.engine.Init() != 0)
        GTEST_SKIP() << "no input device";
    ASSERT_EQ(recorder.Record(true, "drv.wav", QString()), 0);
    recorder.OnSquelchMessage(vyx::WM_SQUELCH_CLOSED);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPauseId));
    recorder.SaveSettings();
    EXPECT_EQ(main.ini().GetInt("AudioRecorder", "RecSQL", -1), 0);
}

TEST(AutoCQ, EnablingAndPauses) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    main.ini().WriteInt("AutoCQ", "Pausa2", 12);
    QWidget window;
    CAutoCQ page;
    page.mainDialog = &main;
    ASSERT_TRUE(page.Create(CAutoCQ::kTemplateId, &window));
    EXPECT_EQ(page.DlgItem<CNumEdit>(1104)->GetValue(), 5.0);
    EXPECT_EQ(page.DlgItem<CNumEdit>(1105)->GetValue(), 12.0);
    page.audioRecorderMode = 2;
    page.EnableButtons(0);
    for (int id : {1188, 1184, 1192, 1104, 1191, 1187, 1195, 1107})
        EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
    page.EnableButtons(2);
    EXPECT_TRUE(page.GetDlgItem(1195)->isEnabled());
    page.DlgItem<CNumEdit>(1107)->SetValue(25);
    page.SavePauses();
    EXPECT_EQ(main.ini().GetInt("AutoCQ", "Pausa4", 0), 25);
    EXPECT_EQ(main.ini().GetInt("AutoCQ", "Pausa1", 0), 5);
}
