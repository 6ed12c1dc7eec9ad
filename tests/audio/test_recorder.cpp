// The wave engine and the recorder window against the private PulseAudio server (null sink and
// its remap source), and the recording of the rig driver's audio.
#include "AudioTestSupport.h"

#include "audio/AudioRecorder.h"
#include "audio/AudioSet.h"
#include "audio/AutoCQ.h"
#include "audio/WavFile.h"
#include "controls/NumEdit.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimeZone>
#include <QFile>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using vyxaudio::DoneCounter;
using vyxaudio::writeTone;

// Each test gets a fresh temporary folder, a fake main dialog rooted in it and a recorder window
// bound to that dialog. SetUp points the audio code at the private sound devices before the window
// is created. The recorder keeps mainDialog, so main must outlive recorder; the members are
// declared in that order and destroyed in reverse.
struct RecorderFixture : ::testing::Test {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};
    CAudioRecorder recorder;
    void SetUp() override {
        vyxaudio::usePrivateDevices();
        recorder.mainDialog = &main;
        // A failed Create ends this SetUp, and gtest then skips the test body, so no test runs
        // against a half-built window.
        ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
    }
};

}  // namespace

// Each pair is input and expected output of the name rule. Empty becomes AUTO. Any spelling of
// auto is kept as typed. A name without an extension gets .WAV. An extension in all lower or all
// upper case is kept, but the mixed-case .Wav is not recognised and gets .WAV appended as well.
TEST(RecorderNames, FileNameRuleAutoNameAndTime) {
    const struct { const char* in; const char* out; } names[] = {
        {"", "AUTO"}, {"auto", "auto"}, {"test", "test.WAV"}, {"test.wav", "test.wav"},
        {"TEST.WAV", "TEST.WAV"}, {"test.Wav", "test.Wav.WAV"}};
    for (const auto& n : names)
        EXPECT_EQ(CAudioRecorder::NormaliseFileName(QString::fromLatin1(n.in)), QString::fromLatin1(n.out)) << n.in;
    // Automatic names are VYX, twelve digits and .WAV, with no suffix when no other file is in the
    // way.
    EXPECT_TRUE(QRegularExpression("^VYX\\d{12}\\.WAV$").match(CAudioRecorder::MakeAutoWaveName()).hasMatch());
    EXPECT_EQ(CWaveEngine::TimeText(0), "0:00:00");
    // One second still shows as 0:00:00, while 61000 ms shows 0:01:01. The text is hours without
    // padding, then two-digit minutes and seconds.
    EXPECT_EQ(CWaveEngine::TimeText(1000), "0:00:00");
    EXPECT_EQ(CWaveEngine::TimeText(61000), "0:01:01");
    // 3600 + 120 + 5 seconds is 1 hour, 2 minutes and 5 seconds. The 1000LL keeps the product in
    // 64 bits.
    EXPECT_EQ(CWaveEngine::TimeText((3600 + 120 + 5) * 1000LL), "1:02:05");
}

TEST(WaveEngine, InitFormatAndRelease) {
    VYX_REQUIRE_SOUND();
    CWaveEngine engine;
    EXPECT_FALSE(engine.IsInitialised());
    ASSERT_EQ(engine.Init(), 0);
    // A second Init on a ready engine also returns 0, so callers may initialise again without
    // checking first.
    EXPECT_EQ(engine.Init(), 0);
    EXPECT_TRUE(engine.IsInitialised());
    // 50 bytes is also the maximum format size passed to ReadWavInfo and the size of the saved
    // format block in later tests.
    EXPECT_EQ(engine.GetMaxFormatSize(), 50);
    // The default: PCM, mono, 11025 Hz, 8 bits.
    vyx::WaveFormatEx f;
    // The format is copied out by bytes rather than cast, so the check does not depend on how
    // GetFormat's pointer is typed or aligned.
    std::memcpy(&f, engine.GetFormat(), sizeof f);
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nSamplesPerSec, 11025u);
    EXPECT_EQ(f.wBitsPerSample, 8);
    // The fields follow the WAVEFORMATEX order: tag, channels, rate, bytes per second, block
    // align, bits, extra size. Two 16-bit channels make 4 bytes a frame, and 22050 × 4 = 88200
    // bytes a second.
    const vyx::WaveFormatEx mine{1, 2, 22050, 88200, 4, 16, 0};
    engine.SetFormat(mine);
    EXPECT_EQ(std::memcmp(engine.GetFormat(), &mine, sizeof mine), 0);
    engine.Release();
    EXPECT_FALSE(engine.IsInitialised());
    // After Release the engine hands out no format at all, rather than the default one.
    EXPECT_EQ(engine.GetFormat(), nullptr);
}

TEST_F(RecorderFixture, RecordsFromTheSoundCard) {
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    // PCM, mono, 8000 Hz, 16 bits: 2 bytes a frame and 16000 bytes a second.
    const vyx::WaveFormatEx f{1, 1, 8000, 16000, 2, 16, 0};
    recorder.engine.SetFormat(f);
    ASSERT_EQ(recorder.Record(true, "take.wav", dir.path()), 0);
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kRecordId));
    EXPECT_EQ(recorder.Record(true, "other.wav", dir.path()), CAudioRecorder::kAlreadyRecording);
    vyxtest::screenshot(&recorder, "audio_recorder_recording");
    // Play refuses with 1 while a recording runs; the recording is not disturbed.
    EXPECT_EQ(recorder.Play(true, "take.wav", dir.path()), 1);  // the recording goes on
    // The source delivers its blocks as the sound server sends them.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.engine.GetPosition() > 1000, 10000);
    // The time field is refreshed by the timer tick, not by the engine, so the tick is driven by
    // hand before the text is read.
    recorder.OnTimerTick();
    EXPECT_EQ(recorder.GetDlgItemText(CAudioRecorder::kTimeId).count(':'), 2);
    // Stopping takes AUTO and an empty folder; the name and folder passed here are not used to
    // find the running take.
    EXPECT_EQ(recorder.Record(false, "AUTO", QString()), 0);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kRecordId));
    vyx::WavInfo info;
    // More than 1000 data bytes in a readable file shows that the header was finished when the
    // recording stopped.
    ASSERT_EQ(vyx::ReadWavInfo(dir.filePath("take.wav"), 50, 0, &info), 0);
    EXPECT_GT(info.dataSize, 1000u);
    EXPECT_FALSE(QFile::exists(dir.filePath("other.wav")));
}

TEST_F(RecorderFixture, PlaysAndTellsTheRequesterOnce) {
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    // A short tone, so the playback ends by itself within the 5 s wait below.
    writeTone(dir.filePath("tone.wav"), 300, 400.0);
    // The driver's own audio is paused while a file plays.
    main.driver = true;
    main.driverAudio = true;
    DoneCounter done;
    // The trailing &done is the requester that is told when the playback ends.
    ASSERT_EQ(recorder.Play(true, "tone.wav", dir.path(), 0, 0, &done), 0);
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kPlayId));
    // A second Play while playing returns 2, which differs from the 1 returned while recording.
    EXPECT_EQ(recorder.Play(true, "tone.wav", dir.path()), 2);
    EXPECT_EQ(recorder.Record(true, "x.wav", dir.path()), 1);  // one engine: no recording meanwhile
    // Record(false) with no recording running returns 0 and must not stop the playback of the same
    // engine.
    EXPECT_EQ(recorder.Record(false, "AUTO", QString()), 0);   // and stopping none leaves the playback
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Playing);
    QTRY_COMPARE_WITH_TIMEOUT(done.count, 1, 5000);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPlayId));
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Idle);
    // The extra wait shows the end is reported only once, not again from a later callback.
    QTest::qWait(100);
    EXPECT_EQ(done.count, 1);

    // Stopped by hand, the requester is told as well.
    ASSERT_EQ(recorder.Play(true, "tone.wav", dir.path(), 0, 0, &done), 0);
    // The stop passes no requester, yet the one given at the start is told, so the requester is
    // kept with the running playback.
    EXPECT_EQ(recorder.Play(false, "AUTO", QString()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(done.count, 2, 2000);
    // Each of the two playbacks paused the driver's audio (1) and resumed it (0) once, in that
    // order.
    EXPECT_EQ(main.audioPauses, (QList<int>{1, 0, 1, 0}));
}

// No VYX_REQUIRE_SOUND here: when the driver records at the remote end, no local device is
// touched.
TEST_F(RecorderFixture, RecordingAtTheRemoteStation) {
    main.driver = true;
    main.remoteRecording = true;
    main.supportRecording = true;
    // With remote recording supported, Record is only passed on as a driver call with the flag,
    // the name and the folder exactly as given.
    EXPECT_EQ(recorder.Record(true, "net.wav", "/remote"), 0);
    EXPECT_EQ(main.calls, QStringList{"DrvRecording 1 net.wav /remote"});
    main.drvRecordingResult = false;
    // When the driver call fails, Record returns 1 and the Record button is left unchecked.
    EXPECT_EQ(recorder.Record(true, "net.wav", "/remote"), 1);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kRecordId));

    // A driver that records neither way: the user is told, nothing is recorded here.
    main.supportRecording = false;
    // The recorder catches message boxes instead of showing them, so the test neither blocks nor
    // needs a user.
    vyxtest::MessageBoxRecorder boxes;
    EXPECT_EQ(recorder.Record(true, "net.wav", dir.path()), 1);
    ASSERT_EQ(boxes.boxes.size(), 1);
    // The reply is the same 1 as a failed driver call; only the box tells the two cases apart.
    EXPECT_EQ(boxes.boxes[0].text, "The driver used for communication with the RTX does not support the audio recording.");
    EXPECT_FALSE(QFile::exists(dir.filePath("net.wav")));
}

TEST_F(RecorderFixture, PlayReportsAFileThatCannotBePlayed) {
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    EXPECT_EQ(recorder.Play(true, "missing.wav", dir.path()), 1);
    QFile empty(dir.filePath("empty.wav"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // A RIFF/WAVE header with no chunks after it: a file that exists but has nothing to play.
    empty.write("RIFF\x04\0\0\0WAVE", 12);
    empty.close();
    // A file that cannot be opened gives 1; a file that opens but has no playable data gives 3.
    // Neither leaves Play checked.
    EXPECT_EQ(recorder.Play(true, "empty.wav", dir.path()), 3);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPlayId));
}

TEST_F(RecorderFixture, DriverAudioFollowsTheSquelch) {
    main.driver = true;
    main.driverAudio = true;
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    // With the squelch box ticked, squelch messages pause and resume the recording.
    recorder.setChecked(CAudioRecorder::kRecSqlId, true);
    ASSERT_EQ(recorder.Record(true, "drv.wav", QString()), 0);  // no device opened
    EXPECT_FALSE(recorder.engine.deviceOpen());
    const std::uint8_t block[100] = {};
    // Driver blocks are written straight into the file. 100 bytes here, none while paused, then 50
    // and 50, give the 200 bytes checked at the end.
    recorder.OnDriverAudio(block, 100);
    recorder.OnSquelchMessage(vyx::WM_SQUELCH_CLOSED);
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    recorder.OnDriverAudio(block, 100);  // dropped while paused
    recorder.OnTimerTick();
    // While paused, the timer tick makes the pause indicator blink.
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

// A recording whose file takes no more (here a full disk) stops, is told at once in a box and on
// standard error, and keeps what was recorded, readable whole.
TEST_F(RecorderFixture, ARecordingThatCannotBeWrittenStopsAndIsTold) {
    main.driver = true;
    main.driverAudio = true;
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    const QString full = dir.filePath("full");
    ASSERT_TRUE(QDir().mkpath(full));
    // A folder capped at 64 KiB, so the disk fills after some tens of blocks; VYX_REQUIRE_MOUNTED
    // skips the test where such a folder cannot be made.
    vyxtest::SmallFolder small(full, 64 * 1024);
    VYX_REQUIRE_MOUNTED(small);
    vyxtest::MessageBoxRecorder boxes;
    ASSERT_EQ(recorder.Record(true, "long.wav", full), 0);
    const QByteArray block(1000, '\x40');
    // Standard error is captured from here on, so that the single error line can be counted.
    testing::internal::CaptureStderr();
    int blocks = 0;
    // The 1000-block cap ends the loop even if the write never fails, and the checks below then
    // report it.
    while (recorder.engine.state() == CWaveEngine::Recording && blocks < 1000) {
        recorder.OnDriverAudio(reinterpret_cast<const std::uint8_t*>(block.constData()), int(block.size()));
        ++blocks;
    }
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    // The failed write returns the engine to Idle and clears the Record button on its own, without
    // a stop call.
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Idle);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kRecordId));
    const QString path = full + "/long.wav";
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "The recording " + path + " stopped: No space left on device\n"
                                   "What was recorded until then is kept.");
    EXPECT_EQ(boxes.boxes[0].type & 0xF0, 0x10u);  // an error
    // The message appears once in the capture, so each failure is reported one time, not once per
    // rejected block.
    EXPECT_EQ(err.count("IC7000VYX: The recording " + path + " stopped: No space left on device What was recorded"),
              1)
        << err.toStdString();
    // More sound after the stop writes nothing.
    recorder.OnDriverAudio(reinterpret_cast<const std::uint8_t*>(block.constData()), int(block.size()));
    EXPECT_EQ(boxes.boxes.size(), 1);
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(path, 50, 0, &info), 0);
    // Over 30000 bytes kept out of a 64 KiB folder shows that the data written before the failure
    // was not thrown away.
    EXPECT_GT(info.dataSize, 30000u);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(8);
    // The RIFF size at byte 4 counts the whole file minus its first 8 bytes; a match means the
    // header was brought up to date after the failure.
    EXPECT_EQ(qFromLittleEndian<quint32>(head.constData() + 4), quint32(file.size() - 8));
}

TEST_F(RecorderFixture, SquelchIsIgnoredUnlessTheBoxIsTicked) {
    main.driver = true;
    main.driverAudio = true;
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    ASSERT_EQ(recorder.Record(true, "drv.wav", QString()), 0);
    // The box is unticked, so a closed squelch leaves the recording running.
    recorder.OnSquelchMessage(vyx::WM_SQUELCH_CLOSED);
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPauseId));
    recorder.SaveSettings();
    // SaveSettings stores the untouched box as RecSQL 0; the -1 default would reveal a missing
    // key.
    EXPECT_EQ(main.ini().GetInt("AudioRecorder", "RecSQL", -1), 0);
}

TEST(AutoCQ, EnablingAndPauses) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    // Only Pausa2 is set beforehand; the other fields show their own defaults.
    main.ini().WriteInt("AutoCQ", "Pausa2", 12);
    QWidget window;
    CAutoCQ page;
    page.mainDialog = &main;
    ASSERT_TRUE(page.Create(CAutoCQ::kTemplateId, &window));
    // 1104 shows the default 5, and 1105 shows the 12 written as Pausa2.
    EXPECT_EQ(page.DlgItem<CNumEdit>(1104)->GetValue(), 5.0);
    EXPECT_EQ(page.DlgItem<CNumEdit>(1105)->GetValue(), 12.0);
    page.audioRecorderMode = 2;
    // With audioRecorderMode 2, EnableButtons(0) disables every listed control.
    page.EnableButtons(0);
    for (int id : {1188, 1184, 1192, 1104, 1191, 1187, 1195, 1107})
        EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
    // EnableButtons(2) enables 1195 again.
    page.EnableButtons(2);
    EXPECT_TRUE(page.GetDlgItem(1195)->isEnabled());
    page.DlgItem<CNumEdit>(1107)->SetValue(25);
    // SavePauses writes the fields: 1107's 25 as Pausa4, and 1104's unchanged 5 as Pausa1.
    page.SavePauses();
    EXPECT_EQ(main.ini().GetInt("AutoCQ", "Pausa4", 0), 25);
    EXPECT_EQ(main.ini().GetInt("AutoCQ", "Pausa1", 0), 5);
}

TEST_F(RecorderFixture, AutoNamesComeFromTheUtcClockAndNeverReplaceEachOther) {
    VYX_REQUIRE_SOUND();
    // The driver delivers the audio: no device is opened, the names are what is looked at.
    main.driver = true;
    main.driverAudio = true;
    ASSERT_EQ(recorder.engine.Init(), 0);
    // One second earlier, because the name holds whole seconds only and may round down below the
    // moment the loop starts.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // Each spelling of auto asks for a fresh clock name, and the field then shows the name that
    // was used.
    for (const char* name : {"auto", "Auto", "AUTO"}) {
        ASSERT_EQ(recorder.Record(true, name, dir.path()), 0) << name;
        const QString shown = recorder.GetDlgItemText(CAudioRecorder::kFileNameId);
        // The optional _number suffix tells a take apart from one made in the same second, so
        // files are never replaced.
        const auto m = QRegularExpression("^VYX(\\d{12})(_\\d+)?\\.WAV$").match(shown);
        ASSERT_TRUE(m.hasMatch()) << shown.toStdString();
        // The twelve digits are year, month, day, hour, minute and second, read as UTC.
        QDateTime at = QDateTime::fromString(m.captured(1), "yyMMddHHmmss");
        at.setTimeSpec(Qt::UTC);
        at = at.addYears(100);  // two-digit years are read as 19xx
        EXPECT_GE(at, before) << shown.toStdString();
        EXPECT_LE(at, QDateTime::currentDateTimeUtc()) << shown.toStdString();
        recorder.Record(false, "AUTO", QString());
    }
    // Three recordings within a second or two: three files.
    EXPECT_EQ(QDir(dir.path()).entryList({"VYX*.WAV"}).size(), 3);
    // A typed name replaces its file, as it always did.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(recorder.Record(true, "take.wav", dir.path()), 0);
        const std::uint8_t block[20] = {};
        // 10 bytes are written on the first pass and 20 on the second; finding 20 shows the second
        // take replaced the first file.
        recorder.OnDriverAudio(block, 10 * (i + 1));
        recorder.Record(false, "AUTO", QString());
    }
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(dir.filePath("take.wav"), 50, 0, &info), 0);
    EXPECT_EQ(info.dataSize, 20u);
}

TEST_F(RecorderFixture, RefusedStartsLeaveTheRunningOperationAndItsPause) {
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    writeTone(dir.filePath("tone.wav"), 2000, 400.0);

    ASSERT_EQ(recorder.Record(true, "rec.wav", dir.path()), 0);
    // The refused starts below must leave both the recording and its pause as they are.
    recorder.SetPause(true);
    ASSERT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    EXPECT_EQ(recorder.Record(true, "rec2.wav", dir.path()), CAudioRecorder::kAlreadyRecording);
    // Play is refused with 1 during a recording, even a paused one.
    EXPECT_EQ(recorder.Play(true, "tone.wav", dir.path()), 1);
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Recording);
    recorder.Record(false, "AUTO", QString());

    ASSERT_EQ(recorder.Play(true, "tone.wav", dir.path()), 0);
    recorder.SetPause(true);
    ASSERT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    // While a paused playback runs, Play gives 2 and Record gives 1, and no rec3.wav file is made.
    EXPECT_EQ(recorder.Play(true, "tone.wav", dir.path()), 2);
    EXPECT_EQ(recorder.Record(true, "rec3.wav", dir.path()), 1);
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Playing);
    EXPECT_FALSE(QFile::exists(dir.filePath("rec3.wav")));
    recorder.Play(false, "AUTO", QString());
}

TEST_F(RecorderFixture, ReleasingTheSliderRestartsAtThatByte) {
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    writeTone(dir.filePath("three.wav"), 3000, 400.0);
    DoneCounter done;
    ASSERT_EQ(recorder.Play(true, "three.wav", dir.path(), 0, 0, &done), 0);
    auto* slider = recorder.DlgItem<QAbstractSlider>(CAudioRecorder::kSliderId);
    ASSERT_NE(slider, nullptr);
    // 48000 bytes is the length of the three-second tone's data.
    EXPECT_EQ(slider->maximum(), 48000);
    // Over a second of playback, so the shown time has left 0:00:00 before the seek.
    QTest::qWait(1200);
    recorder.OnTimerTick();
    EXPECT_NE(recorder.GetDlgItemText(CAudioRecorder::kTimeId), "0:00:00");

    // Pressed: the playback pauses; released at an odd byte: it goes on from the frame there.
    recorder.OnPausePlay();
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    // 24001 is an odd byte; the position goes back to 24000, the start of the frame there. The
    // remaining 24000 bytes of 48000 take half the tone: 1500 ms.
    slider->setValue(24001);
    recorder.OnSliderReleased();
    // Releasing the slider also ends the pause set by the press and keeps Play checked.
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPauseId));
    EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kPlayId));
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Playing);
    EXPECT_EQ(recorder.engine.playDurationMs(), 1500);
    EXPECT_GE(recorder.engine.GetPosition(), 24000);
    recorder.OnTimerTick();
    // After a seek the shown time starts again from 0:00:00.
    EXPECT_EQ(recorder.GetDlgItemText(CAudioRecorder::kTimeId), "0:00:00");
    QTest::qWait(200);
    // A seek restarts the playback without telling the requester; only the real end, within three
    // seconds, counts once.
    EXPECT_EQ(done.count, 0) << "a seek is no end";
    QTRY_COMPARE_WITH_TIMEOUT(done.count, 1, 3000);
    QTest::qWait(200);
    EXPECT_EQ(done.count, 1);

    // While recording the slider only shows.
    ASSERT_EQ(recorder.Record(true, "r.wav", dir.path()), 0);
    // During a recording, pressing and releasing the slider neither pauses nor moves it, and the
    // engine keeps recording.
    recorder.OnPausePlay();
    recorder.OnSliderReleased();
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kPauseId));
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Recording);
    recorder.Record(false, "AUTO", QString());
}

// The time shown is the time played: a pause holds it where it was.
TEST_F(RecorderFixture, PausedPlaybackTimeStandsStill) {
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    writeTone(dir.filePath("long.wav"), 4000, 400.0);
    ASSERT_EQ(recorder.Play(true, "long.wav", dir.path()), 0);
    recorder.SetPause(true);
    ASSERT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    // More than two seconds paused; a clock-based time would already show 0:00:02.
    QTest::qWait(2100);  // paused longer than the text's first second
    recorder.OnTimerTick();
    EXPECT_EQ(recorder.engine.GetTimeText(), "0:00:00");
    EXPECT_EQ(recorder.GetDlgItemText(CAudioRecorder::kTimeId), "0:00:00");
    recorder.SetPause(false);
    // After resuming, the time moves from where it stopped, reaching 0:00:01 within four seconds.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.engine.GetTimeText(), QString("0:00:01"), 4000);
    recorder.Play(false, "AUTO", QString());
}

// The time of a recording is the time of the audio recorded: it stands still while paused and
// goes on from there, so that it always tells how long the file is.
TEST_F(RecorderFixture, RecordingTimeIsTheTimeRecorded) {
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    // 16-bit PCM at 8000 Hz; the checks below take 16000 data bytes as one second.
    recorder.engine.SetFormat(vyxaudio::pcm16(8000));
    ASSERT_EQ(recorder.Record(true, "card.wav", dir.path()), 0);
    recorder.SetPause(true);
    ASSERT_TRUE(recorder.isChecked(CAudioRecorder::kPauseId));
    QTest::qWait(2300);  // paused for more than two seconds of the clock
    EXPECT_EQ(recorder.engine.GetTimeText(), "0:00:00");
    recorder.SetPause(false);
    // The time moves only once the device delivers data after the pause ends.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.engine.GetTimeText() != "0:00:00", 6000);
    recorder.OnTimerTick();
    const QString shown = recorder.GetDlgItemText(CAudioRecorder::kTimeId);
    recorder.Record(false, "AUTO", QString());
    // The file holds the time shown (and what came in while it stopped), not the pause.
    const QStringList hms = shown.split(':');
    ASSERT_EQ(hms.size(), 3) << shown.toStdString();
    // 0:00:02, for example, is 2 seconds, which allows 32000 to 47999 bytes in the file.
    const unsigned seconds = hms[0].toUInt() * 3600 + hms[1].toUInt() * 60 + hms[2].toUInt();
    EXPECT_GE(seconds, 1u);
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(dir.filePath("card.wav"), 50, 0, &info), 0);
    EXPECT_GE(info.dataSize / 16000, seconds) << shown.toStdString();
    // One second more is allowed for audio that arrived between reading the time and stopping.
    EXPECT_LE(info.dataSize / 16000, seconds + 1) << shown.toStdString();
}

TEST_F(RecorderFixture, DriverRecordingTimeIsTheTimeOfItsBlocks) {
    VYX_REQUIRE_SOUND();
    main.driver = true;
    main.driverAudio = true;
    ASSERT_EQ(recorder.engine.Init(), 0);  // the default format: 11025 bytes a second
    ASSERT_EQ(recorder.Record(true, "drv.wav", dir.path()), 0);
    // One second of the default format: 11025 bytes filled with 0x80.
    const QByteArray second(11025, '\x80');
    auto feed = [&](int seconds) {
        for (int i = 0; i < seconds; ++i)
            recorder.OnDriverAudio(reinterpret_cast<const std::uint8_t*>(second.constData()), int(second.size()));
    };
    feed(62);
    // 62 blocks of 11025 bytes are 62 seconds of data, shown as 0:01:02 without waiting on any
    // clock.
    EXPECT_EQ(recorder.engine.GetTimeText(), "0:01:02");
    recorder.SetPause(true);
    // Five seconds fed while paused are dropped, so one more second gives 0:01:03, not 0:01:08.
    feed(5);  // dropped while paused
    recorder.SetPause(false);
    feed(1);
    recorder.OnTimerTick();
    EXPECT_EQ(recorder.GetDlgItemText(CAudioRecorder::kTimeId), "0:01:03");
    recorder.Record(false, "AUTO", QString());
}

// The Record button writes the name its field shows. A name typed there replaces its file, as it
// always did; a name the recorder made from the clock is never recorded over by the next click.
TEST_F(RecorderFixture, RecordButtonTakesTheFieldsName) {
    VYX_REQUIRE_SOUND();
    main.driver = true;
    main.driverAudio = true;
    ASSERT_EQ(recorder.engine.Init(), 0);
    auto* field = recorder.DlgItem<QLineEdit>(CAudioRecorder::kFileNameId);
    auto* button = recorder.DlgItem<QAbstractButton>(CAudioRecorder::kRecordId);
    // One take of `bytes` bytes through the button; the file it went to.
    auto take = [&](int bytes) {
        button->click();
        EXPECT_TRUE(recorder.isChecked(CAudioRecorder::kRecordId));
        // The path is read while recording, because after the stop the field may already show
        // another name.
        const QString path = recorder.recordingPath();
        const QByteArray block(bytes, '\x80');
        recorder.OnDriverAudio(reinterpret_cast<const std::uint8_t*>(block.constData()), bytes);
        button->click();
        EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kRecordId));
        return path;
    };
    auto dataSize = [](const QString& path) {
        vyx::WavInfo info;
        return vyx::ReadWavInfo(path, 50, 0, &info) == 0 ? int(info.dataSize) : -1;
    };
    // The button records into the recorder's own folder, set here to the temporary folder.
    recorder.folder = dir.path();

    field->setText("auto");
    const QString first = take(10);
    const QString second = take(20);
    // The field said auto both times, and each click made a new clock name, so the first file
    // survives.
    EXPECT_NE(first, second);
    EXPECT_EQ(dataSize(first), 10) << "the first take is kept";
    EXPECT_EQ(dataSize(second), 20);
    // The field is left showing the name of the last take made.
    EXPECT_EQ(field->text(), QFileInfo(second).fileName());

    // The name rule applies to the typed text when the button is clicked, so take becomes take.WAV
    // even though focus never left the field.
    field->setText("take");  // the field's rule, even before focus leaves it
    EXPECT_EQ(QFileInfo(take(10)).fileName(), "take.WAV");
    // A typed name is used again by the next click, and the 30-byte take replaces the 10-byte
    // file.
    EXPECT_EQ(take(30), dir.filePath("take.WAV"));
    EXPECT_EQ(dataSize(dir.filePath("take.WAV")), 30);
}

// Escape leaves the recorder where it is; the close box hides it, and a playback stops with it.
TEST_F(RecorderFixture, EscapeDoesNothingAndClosingHides) {
    recorder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&recorder));
    // Escape is sent to the window after it is shown, so the key reaches it as it would reach a
    // user.
    QTest::keyClick(&recorder, Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_TRUE(recorder.isVisible()) << "Escape does nothing";
    recorder.close();
    EXPECT_FALSE(recorder.isVisible()) << "closing hides";
}

TEST_F(RecorderFixture, CaptionNamesTheRecordingFormat) {
    VYX_REQUIRE_SOUND();
    ASSERT_EQ(recorder.engine.Init(), 0);
    const struct {
        const char* name;
        QByteArray saved;
        const char* caption;
    } cases[] = {
        {"nothing saved", QByteArray(), "IC7000VYX - AudioRecorder - PCM 11.025 kHz, 8 Bit, Mono"},
        {"a block that is no format", QByteArray("\x31\0\x01\0", 4), "IC7000VYX - AudioRecorder - PCM 11.025 kHz, 8 Bit, Mono"},
        {"16 kHz, 16 bits", QByteArray("\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0\0\0", 18),
         "IC7000VYX - AudioRecorder - PCM 16.000 kHz, 16 Bit, Mono"},
    };
    for (const auto& c : cases) {
        // The format is saved outside the test's folder; LoadSettings reads it again for each
        // case.
        vyx::writeRecordingFormat(c.saved);
        recorder.LoadSettings();
        EXPECT_EQ(recorder.windowTitle(), c.caption) << c.name;
    }
    // The saved format is cleared so later tests start with nothing saved.
    vyx::writeRecordingFormat(QByteArray());
}

namespace {

struct AudioSetFixture : ::testing::Test {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};
    vyxtest::MessageBoxRecorder boxes;
    std::unique_ptr<CAudioSet> dialog;
    // Each call builds a new dialog on the fake's settings; the old one is destroyed when the
    // pointer is replaced.
    void open(bool fromRecorder = false, bool driver = false) {
        dialog = std::make_unique<CAudioSet>(main.ini());
        dialog->mainDialog = &main;
        dialog->openedFromRecorder = fromRecorder;
        dialog->driverInUse = driver;
        ASSERT_TRUE(dialog->Create(CAudioSet::kTemplateId, nullptr));
    }
    QComboBox* list(int id) const { return dialog->DlgItem<QComboBox>(id); }
    // An id that does not exist in the dialog would be dereferenced here; only ids known to exist
    // are passed.
    bool enabled(int id) const { return dialog->GetDlgItem(id)->isEnabled(); }
};

}  // namespace

TEST_F(AudioSetFixture, ListsTheDevicesAndShowsAMissingOneAsDefault) {
    VYX_REQUIRE_SOUND();
    // An input the system no longer has is shown as Default; the saved output, which does exist,
    // is selected by name.
    vyx::writeProfileString("AudioRecorder", "AudioInput", "Gone USB card");
    vyx::writeProfileString("AudioRecorder", "AudioOutput", "VYX_Null_Output");
    vyx::writeRecordingFormat(QByteArray());
    open();
    vyxtest::screenshot(dialog.get(), "audio_settings");
    ASSERT_GE(list(CAudioSet::kInputId)->count(), 2);
    // Default is always the first entry, written with two leading spaces.
    EXPECT_EQ(list(CAudioSet::kInputId)->itemText(0), "  Default");
    EXPECT_NE(list(CAudioSet::kInputId)->findText("VYX_Remap_Input"), -1);
    EXPECT_EQ(list(CAudioSet::kOutputId)->itemText(0), "  Default");
    EXPECT_EQ(list(CAudioSet::kInputId)->currentText(), "  Default");
    EXPECT_EQ(list(CAudioSet::kOutputId)->currentText(), "VYX_Null_Output");
    EXPECT_EQ(dialog->GetDlgItemText(CAudioSet::kFormatId), "Audio : PCM 11.025 kHz, 8 Bit, Mono");
    // With no file name saved, the field shows AUTO.
    EXPECT_EQ(dialog->GetDlgItemText(CAudioSet::kFileId), "AUTO");
    EXPECT_TRUE(enabled(CAudioSet::kFormatId));
    EXPECT_TRUE(enabled(CAudioSet::kEnabledId));
}

TEST_F(AudioSetFixture, OkChecksTheFolderAndWritesWhatIsOn) {
    VYX_REQUIRE_SOUND();
    main.ini().WriteString("AudioRecorder", "AudioFile", "old.WAV");
    main.ini().WriteInt("AudioRecorder", "Front", 1);
    main.ini().WriteInt("AudioRecorder", "Abilitato", 1);
    vyx::writeProfileString("AudioRecorder", "AudioFolder", "/old/folder");
    open();
    // A folder of one character: refused, the dialog stays open.
    dialog->SetDlgItemText(CAudioSet::kFolderId, "C");
    dialog->accept();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Folder for audio files not valid");
    EXPECT_EQ(dialog->result(), 0);

    // Unticked: only Abilitato 0 is written.
    dialog->DlgItem<QAbstractButton>(CAudioSet::kEnabledId)->click();
    EXPECT_FALSE(enabled(CAudioSet::kFolderId));
    EXPECT_FALSE(enabled(CAudioSet::kInputId));
    dialog->SetDlgItemText(CAudioSet::kFileId, "new");
    dialog->accept();
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(main.ini().GetInt("AudioRecorder", "Abilitato", -1), 0);
    // The typed new is not saved, and Front and the folder keep their old values.
    EXPECT_EQ(main.ini().GetString("AudioRecorder", "AudioFile", ""), "old.WAV");
    EXPECT_EQ(main.ini().GetInt("AudioRecorder", "Front", -1), 1);
    EXPECT_EQ(vyx::profileString("AudioRecorder", "AudioFolder"), "/old/folder");

    // Ticked: everything, an empty name as AUTO, the engine's whole format block.
    open();
    dialog->DlgItem<QAbstractButton>(CAudioSet::kEnabledId)->click();
    ASSERT_TRUE(enabled(CAudioSet::kFolderId));
    dialog->SetDlgItemText(CAudioSet::kFolderId, dir.path());
    dialog->SetDlgItemText(CAudioSet::kFileId, "");
    list(CAudioSet::kInputId)->setCurrentIndex(list(CAudioSet::kInputId)->findText("VYX_Remap_Input"));
    dialog->accept();
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(main.ini().GetInt("AudioRecorder", "Abilitato", -1), 1);
    EXPECT_EQ(main.ini().GetString("AudioRecorder", "AudioFile", ""), "AUTO");
    EXPECT_EQ(vyx::profileString("AudioRecorder", "AudioFolder"), dir.path());
    EXPECT_EQ(vyx::profileString("AudioRecorder", "AudioInput"), "VYX_Remap_Input");
    // The whole 50-byte format block is saved, not only the part the format uses.
    EXPECT_EQ(vyx::readRecordingFormat().size(), 50);
    // Still the single box from the refused folder; the second OK added none.
    EXPECT_EQ(boxes.boxes.size(), 1);
}

// An OK whose save fails tells it at once, in a box and on standard error, and the dialog stays
// open: neither the settings file nor the profile changes.
TEST_F(AudioSetFixture, OkWhoseSaveFailsIsToldAndChangesNothing) {
    VYX_REQUIRE_SOUND();
    main.ini().WriteString("AudioRecorder", "AudioFile", "old.WAV");
    main.ini().WriteInt("AudioRecorder", "Abilitato", 0);
    vyx::writeProfileString("AudioRecorder", "AudioFolder", "/old/folder");
    auto settingsFile = [&] {
        // The settings file's bytes are read before and after, so any write at all, not only a
        // changed value, is caught.
        QFile f(main.ini().GetPathName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = settingsFile();
    open();
    dialog->DlgItem<QAbstractButton>(CAudioSet::kEnabledId)->click();
    dialog->SetDlgItemText(CAudioSet::kFolderId, "/new/folder");
    dialog->SetDlgItemText(CAudioSet::kFileId, "new");
    // The folder holding the settings is made read-only after the values are typed, so only the
    // save fails.
    vyxtest::ReadOnlyFolder readOnly(dir.path());
    VYX_REQUIRE_MOUNTED(readOnly);
    testing::internal::CaptureStderr();
    dialog->accept();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("The settings could not be saved:\n")) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(boxes.boxes[0].type & 0xF0, 0x10u);  // an error
    EXPECT_EQ(err.count("IC7000VYX: The settings could not be saved: "), 1) << err.toStdString();
    EXPECT_EQ(dialog->result(), 0);
    // Nothing was partly written; the profile folder keeps its old value too.
    EXPECT_EQ(settingsFile(), before);
    EXPECT_EQ(vyx::profileString("AudioRecorder", "AudioFolder"), "/old/folder");
}

TEST_F(AudioSetFixture, FromTheRecorderWithDriverAudio) {
    VYX_REQUIRE_SOUND();
    main.ini().WriteInt("AudioRecorder", "Abilitato", 1);
    main.driver = true;
    main.driverAudio = true;
    // Opened from the recorder with driver audio: the format button, Enabled and Front are
    // disabled; the folder can still be changed.
    open(true, true);
    EXPECT_EQ(dialog->GetDlgItemText(CAudioSet::kFormatId), "Audio compression is setting from external driver");
    EXPECT_FALSE(enabled(CAudioSet::kFormatId));
    EXPECT_FALSE(enabled(CAudioSet::kEnabledId));
    EXPECT_FALSE(enabled(CAudioSet::kFrontId));
    EXPECT_TRUE(enabled(CAudioSet::kFolderId));
    // Opened elsewhere, the two boxes can be changed.
    open(false, true);
    EXPECT_TRUE(enabled(CAudioSet::kEnabledId));
    EXPECT_TRUE(enabled(CAudioSet::kFrontId));
    EXPECT_FALSE(enabled(CAudioSet::kFormatId));
}

// With the rig driver delivering the audio OK still writes the format block (after the same device
// checks, which the sound server's devices pass): the saved format is kept as it was read, and a
// first OK saves the default one.
TEST_F(AudioSetFixture, OkWithDriverAudioWritesTheFormat) {
    VYX_REQUIRE_SOUND();
    main.ini().WriteInt("AudioRecorder", "Abilitato", 1);
    main.driver = true;
    main.driverAudio = true;
    const QByteArray k16 = QByteArray("\x01\0\x01\0\x80\x3e\0\0\0\x7d\0\0\x02\0\x10\0\0\0", 18);
    QByteArray k11 = QByteArray("\x01\0\x01\0\x11\x2b\0\0\x11\x2b\0\0\x01\0\x08\0\0\0", 18);
    const struct {
        const char* name;
        QByteArray saved;
        QByteArray written;
    } cases[] = {
        {"nothing saved", QByteArray(), k11},
        {"16 kHz saved", k16, k16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vyx::writeRecordingFormat(c.saved);
        // Both ways of opening the dialog must write the same block.
        for (bool fromRecorder : {true, false}) {
            open(fromRecorder, true);
            ASSERT_FALSE(enabled(CAudioSet::kFormatId));
            dialog->SetDlgItemText(CAudioSet::kFolderId, dir.path());
            dialog->accept();
            EXPECT_EQ(dialog->result(), 1);
            // The 18-byte block is saved padded with zeros to 50 bytes.
            EXPECT_EQ(vyx::readRecordingFormat(), c.written + QByteArray(50 - 18, '\0'));
        }
    }
    // The device checks passed each time, so no box was shown.
    EXPECT_TRUE(boxes.boxes.isEmpty());
    vyx::writeRecordingFormat(QByteArray());
}

TEST_F(AudioSetFixture, WindowsShowOnTheScreen) {
    VYX_REQUIRE_SOUND();
    // The recorder, the settings dialog over it and the voice keyer page, as a user sees them;
    // with VYX_SCREENSHOT_DIR set (on a real X server) the screen is saved.
    CAudioRecorder recorder;
    recorder.mainDialog = &main;
    ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
    ASSERT_EQ(recorder.engine.Init(), 0);
    recorder.LoadSettings();
    recorder.move(0, 0);
    recorder.show();
    open();
    dialog->move(0, 150);
    dialog->show();
    QWidget window;
    CAutoCQ page;
    page.mainDialog = &main;
    page.audioRecorderMode = 1;
    ASSERT_TRUE(page.Create(CAutoCQ::kTemplateId, &window));
    window.resize(page.sizeHint().expandedTo(QSize(420, 160)));
    window.move(450, 0);
    page.move(0, 0);
    window.show();
    page.show();
    // Each window must be exposed within three seconds before titles are checked or the screen is
    // grabbed.
    for (QWidget* w : {static_cast<QWidget*>(&recorder), static_cast<QWidget*>(dialog.get()), &window})
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w, 3000));
    EXPECT_EQ(recorder.windowTitle(), "IC7000VYX - AudioRecorder - PCM 11.025 kHz, 8 Bit, Mono");
    EXPECT_EQ(dialog->windowTitle(), "IC7000VYX - Audio setting");
    const QByteArray shots = qgetenv("VYX_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        // The short wait lets the windows paint before the screen is grabbed.
        QTest::qWait(300);
        QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shots) + "/audio_windows_screen.png");
    }
}

TEST_F(AudioSetFixture, ChosenFormatIsSavedAndRecordedWith) {
    VYX_REQUIRE_SOUND();
    vyx::writeRecordingFormat(QByteArray());
    vyx::writeProfileString("AudioRecorder", "AudioFolder", dir.path());
    open();
    // The chooser lists what the input device records; the last entry is taken.
    QString chosen;
    QTimer::singleShot(0, [&chosen] {
        auto* chooser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        auto* list = chooser->findChild<QComboBox*>("formats");
        ASSERT_NE(list, nullptr);
        // The last entry is taken; the list is built from what the input device offers.
        list->setCurrentIndex(list->count() - 1);
        chosen = list->currentText();
        chooser->accept();
    });
    dialog->DlgItem<QAbstractButton>(CAudioSet::kFormatId)->click();
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_EQ(dialog->GetDlgItemText(CAudioSet::kFormatId), "Audio : " + chosen);
    dialog->accept();
    ASSERT_EQ(dialog->result(), 1);

    // The recorder takes it with its settings and records with it.
    CAudioRecorder recorder;
    recorder.mainDialog = &main;
    ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
    ASSERT_EQ(recorder.engine.Init(), 0);
    recorder.LoadSettings();
    // The caption names the format the recorder read from the saved settings.
    EXPECT_EQ(recorder.windowTitle(), "IC7000VYX - AudioRecorder - " + chosen);
    ASSERT_EQ(recorder.Record(true, "fmt.wav", QString()), 0);
    recorder.Record(false, "AUTO", QString());
    QFile f(dir.filePath("fmt.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Bytes 20 to 69 of the WAV file follow the 12-byte RIFF header and the 8-byte fmt chunk
    // header, so they hold the format the recording used, compared with the saved block.
    EXPECT_EQ(f.readAll().mid(20, 50), vyx::readRecordingFormat());
}
