// The main window's audio: its connection hooks set up the recorder and the voice keyer, the
// keyer keys the simulated transceiver through the window's own sender, and the program's exit
// leaves it unkeyed, also in a loop's pause.
#include "AudioTestSupport.h"
#include "SinkOnset.h"
#include "WindowAudio.h"

#include "app/IC7000VYXApp.h"
#include "audio/AutoCQ.h"
#include "controls/NumEdit.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/TxRx.h"
#include "controls/MyGridCtrl.h"
#include "scanner/DlgLogSQL.h"
#include "scanner/Scan.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using vyxaudio::SinkOnset;
using vyxtest::pumpUntil;

// The 1C 00 frames the radio received: 1 keyed, 0 unkeyed.
QList<int> pttFrames(const vyxsim::SimulatedRig& sim) {
    QList<int> values;
    for (const QByteArray& f : sim.framesForRig())
        if (f.size() == 8 && quint8(f[4]) == 0x1C && f[5] == 0) values.append(f[6]);
    return values;
}

class AudioWindow : public ::testing::Test, public vyxtest::SimWindow {
protected:
    void SetUp() override {
        VYX_REQUIRE_SOUND();
        ASSERT_NO_FATAL_FAILURE(vyxaudio::startWithAudio(*dlg, 1000));
        sim.clearReceived();
    }
    void TearDown() override {
        if (dlg && !dlg->state.shuttingDown) dlg->ShutDown();
        dlg.reset();
    }
    QAbstractButton* keyerButton(int id) const { return g_pAutoCQ->DlgItem<QAbstractButton>(id); }
};

}  // namespace

TEST_F(AudioWindow, KeyerTransmitsThroughTheWindowsSender) {
    EXPECT_TRUE(keyerButton(1184)->isEnabled());
    keyerButton(1184)->click();
    ASSERT_TRUE(pumpUntil([&] { return sim.state().transmitting; }));
    ASSERT_TRUE(pumpUntil([&] { return !sim.state().transmitting; }, 6000));
    EXPECT_EQ(pttFrames(sim), (QList<int>{1, 0}));
    EXPECT_FALSE(g_pAutoCQ->keyed());

    // Audio support off: the page is disabled.
    dlg->SetUpRecorder(0, false);
    EXPECT_FALSE(keyerButton(1184)->isEnabled());
    EXPECT_FALSE(g_pAutoCQ->GetDlgItem(1107)->isEnabled());
}

TEST_F(AudioWindow, ExitDuringAPhraseUnkeysFirst) {
    keyerButton(1184)->click();
    ASSERT_TRUE(pumpUntil([&] { return sim.state().transmitting; }));
    dlg->OnExit();
    EXPECT_FALSE(sim.state().transmitting);
    ASSERT_FALSE(pttFrames(sim).isEmpty());
    EXPECT_EQ(pttFrames(sim).last(), 0);
    EXPECT_FALSE(g_pAutoCQ->keyed());
}

TEST_F(AudioWindow, ExitInALoopPauseKeysNoMore) {
    g_pAutoCQ->DlgItem<CNumEdit>(1104)->SetValue(1);
    keyerButton(1192)->click();
    ASSERT_TRUE(pumpUntil([&] { return sim.state().transmitting; }));
    ASSERT_TRUE(pumpUntil([&] { return !sim.state().transmitting && g_pAutoCQ->looping; }, 6000));
    dlg->OnExit();
    pumpUntil([] { return false; }, 1500);  // past the pause's end
    // The exit may unkey again; it keys nothing.
    const QList<int> frames = pttFrames(sim);
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(frames.count(1), 1) << "keyed once, for the first repetition";
    EXPECT_EQ(frames.last(), 0);
    EXPECT_FALSE(sim.state().transmitting);
    EXPECT_FALSE(g_pAutoCQ->looping);
}

// Once the shutdown has begun the keyer's buttons start nothing: here the user presses Transmit,
// then Loop, while the shutdown waits for the radio's answer to the unkey. No phrase plays (a
// radio keyed by its VOX would send it) and the keyer never believes it is keyed; nothing keys
// the radio.
TEST_F(AudioWindow, TheKeyerStartsNothingOnceTheShutdownHasBegun) {
    sim.setTurnaroundMs(300);
    bool pressed = false;
    QStringList started;
    auto look = [&started](const char* when) {
        if (g_pAutoCQ->keyed()) started << QStringLiteral("keyed %1").arg(when);
        if (g_pAutoCQ->transmitting || g_pAutoCQ->looping) started << QStringLiteral("running %1").arg(when);
        if (g_pAudioRecorder->engine.state() == CWaveEngine::Playing) started << QStringLiteral("playing %1").arg(when);
    };
    dlg->traceStep = [&](const QString& step) {
        if (step == QStringLiteral("unkey"))
            QTimer::singleShot(20, dlg.get(), [&] {
                keyerButton(1184)->click();
                look("after Transmit");
                keyerButton(1192)->click();
                look("after Loop");
                pressed = true;
            });
    };
    dlg->ShutDown();
    dlg->traceStep = {};
    EXPECT_TRUE(pressed);
    look("at the end");
    EXPECT_TRUE(started.isEmpty()) << started.join(", ").toStdString();
    EXPECT_FALSE(pttFrames(sim).contains(1)) << "keyed";
}

TEST_F(AudioWindow, DriverFormatBlocksReachTheRecordersEngine) {
    CWaveEngine& engine = g_pAudioRecorder->engine;
    const vyx::WaveFormatEx f = vyxaudio::pcm16(16000);
    dlg->OnDriverAudioFormat(reinterpret_cast<const std::uint8_t*>(&f), sizeof f);
    EXPECT_EQ(engine.GetFormatName(), "16.000 kHz, 16 Bit, Mono");
    vyx::WaveFormatEx bad = f;
    bad.nBlockAlign = 0;
    dlg->OnDriverAudioFormat(reinterpret_cast<const std::uint8_t*>(&bad), sizeof bad);
    EXPECT_EQ(engine.GetFormatName(), "16.000 kHz, 16 Bit, Mono") << "a block that is no format is ignored";
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(AudioWindow, DriverAudioIsRecordedInPlaceOfTheSoundCard) {
    link->driverMode = true;
    link->driverAudio = true;
    ASSERT_EQ(g_pAudioRecorder->Record(true, "drv.wav", QString()), 0);
    EXPECT_FALSE(g_pAudioRecorder->engine.deviceOpen()) << "no input device is opened";
    std::uint8_t block[300];
    for (int i = 0; i < 300; ++i) block[i] = std::uint8_t(i);
    dlg->OnDriverAudioData(block, 300);
    dlg->OnDriverAudioData(block, 100);
    g_pAudioRecorder->Record(false, "AUTO", QString());
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(dlg->dataFolder + "drv.wav", 50, 0, &info), 0);
    EXPECT_EQ(info.dataSize, 400u);
    // Audio support off: the driver's blocks are dropped.
    dlg->SetUpRecorder(0, false);
    ASSERT_EQ(g_pAudioRecorder->Record(true, "drv2.wav", QString()), 0);
    dlg->OnDriverAudioData(block, 300);
    g_pAudioRecorder->Record(false, "AUTO", QString());
    EXPECT_EQ(vyx::ReadWavInfo(dlg->dataFolder + "drv2.wav", 50, 0, &info), 7);
}


// The keyer keys without reading the radio back first: over a slow serial line the phrase is
// heard on the sound card at once (a fraction of a second) after the radio takes the key, not
// after a silent carrier, and never before it. The phrase plays into a sink of the test's own,
// which no other test plays into.
TEST_F(AudioWindow, PhraseSoundsAtOnceWhenTheRadioIsKeyed) {
    vyxaudio::OwnSink own;
    ASSERT_TRUE(own.ready()) << "the test's own null sink";
    vyxaudio::usePrivateDevices(own.description());
    SinkOnset sink(own.monitor());
    ASSERT_TRUE(pumpUntil([&] { return sink.heard() >= 1600; }, 5000)) << "parec hears the null sink";
    sim.setBaudRate(1200);  // a slow line: a re-read of the rig takes its real time on the wire

    std::atomic<bool> stop{false};
    std::optional<std::chrono::steady_clock::time_point> keyedAt;
    std::thread watcher([&] {
        while (!stop && !keyedAt) {
            if (sim.state().transmitting) keyedAt = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    sink.arm();
    keyerButton(1184)->click();
    const bool heard = pumpUntil([&] { return sink.onset().has_value(); }, 5000);
    stop = true;
    watcher.join();
    ASSERT_TRUE(keyedAt.has_value()) << "the radio was keyed";
    ASSERT_TRUE(heard) << "the phrase played into the null sink";
    const auto lag = std::chrono::duration_cast<std::chrono::milliseconds>(*sink.onset() - *keyedAt).count();
    // On this line (10 bits a byte) the key's 8 bytes come back as their echo, then the radio's
    // FB to it (6 bytes): the phrase starts once that answer is in.
    const int answerMs = 6 * 10 * 1000 / 1200;
    const int exchangeMs = (8 + 6) * 10 * 1000 / 1200;
    EXPECT_GE(lag, answerMs) << "ms from the key to the phrase's sound: it sounded before the radio had taken the key";
    // Alone it is the exchange and some 30 ms of the sound server's; a read-back of the rig on
    // this line would take seconds. The bound leaves room for the sound server on a loaded
    // machine.
    EXPECT_LT(lag, exchangeMs + 250) << "ms from the key to the phrase's sound";
    ASSERT_TRUE(pumpUntil([&] { return !sim.state().transmitting; }, 6000));
    // Keyed once and unkeyed last; on a line this slow the engine may send a frame again before
    // its answer arrives, which is the same key.
    QList<int> frames = pttFrames(sim);
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    EXPECT_EQ(frames, (QList<int>{1, 0}));
}

// Every part of the program plays through the one recorder. Whatever was played, the recorder's
// Record button then records under a new name from the clock, also when its field names the file
// just played, and the played file stays as it was.
TEST_F(AudioWindow, RecordButtonNeverWritesOverAPlayedFile) {
    CAudioRecorder& recorder = *g_pAudioRecorder;
    const QString data = dlg->dataFolder;
    vyxaudio::writeTone(data + "1750.wav", 400, 1750.0);
    vyxaudio::writeTone(data + "mine.wav", 400, 800.0);
    ASSERT_TRUE(QDir().mkpath(data + "elsewhere"));
    const QString picked = data + "elsewhere/picked.wav";
    vyxaudio::writeTone(picked, 400, 600.0);

    // The scan log viewer as the scanner page opens it, with one logged recording.
    const QString scanFile = "20240203_140509_145500000_S 9+20.wav";
    ASSERT_TRUE(QDir().mkpath(g_pScan->recordingFolder));
    vyxaudio::writeTone(g_pScan->recordingFolder + scanFile, 400, 500.0);
    {
        QFile log(g_pScan->logFilePath);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(("03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145500000 ~ S 9+20 ~ " + scanFile + " ~ \n").toLatin1());
    }
    CDlgLogSQL viewer;
    viewer.mainDialog = g_pScan->mainDialog;
    viewer.scanHost = g_pScan->scanHost;
    viewer.logPath = g_pScan->logFilePath;
    viewer.recordingFolder = g_pScan->recordingFolder;
    ASSERT_TRUE(viewer.Create(CDlgLogSQL::kTemplateId, nullptr));
    ASSERT_EQ(viewer.grid()->GetRowCount(), 2);

    auto button = [](CMyFontDialog& d, int id) { return d.DlgItem<QAbstractButton>(id); };
    auto field = [&] { return recorder.DlgItem<QLineEdit>(CAudioRecorder::kFileNameId); };
    const struct {
        const char* path;
        QString file;
        QString field;  // what the recorder's field shows before the playback
        std::function<void()> play;
    } cases[] = {
        {"voice keyer", data + "Frase1.wav", "Frase1.wav", [&] { keyerButton(1184)->click(); }},
        {"PTT window's tone", data + "1750.wav", "1750.wav", [&] { button(*g_pTxRx, CTxRx::kToneId)->click(); }},
        {"scan log", g_pScan->recordingFolder + scanFile, scanFile,
         [&] {
             emit viewer.grid()->clicked(1, 0);
             button(viewer, CDlgLogSQL::kPlayId)->click();
         }},
        // AUTO: the chooser opens, and the field then names the file chosen.
        {"recorder, a file chosen", picked, "AUTO",
         [&] {
             vyxaudio::answerNextModal([&](QWidget* w) {
                 auto* chooser = qobject_cast<QFileDialog*>(w);
                 ASSERT_TRUE(chooser);
                 chooser->selectFile(picked);
                 QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
             });
             button(recorder, CAudioRecorder::kPlayId)->click();
         }},
        {"recorder, the name typed", data + "mine.wav", "AUTO",
         [&] {
             field()->setText("mine.wav");
             emit field()->editingFinished();
             button(recorder, CAudioRecorder::kPlayId)->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        recorder.LoadSettings();  // as each activation of the main window does: the field shows AUTO
        ASSERT_EQ(field()->text(), "AUTO");
        // The user names the file about to be played, as if to record over it.
        field()->setText(c.field);
        emit field()->editingFinished();
        const QByteArray before = vyxaudio::fileBytes(c.file);
        ASSERT_FALSE(before.isEmpty());
        c.play();
        ASSERT_TRUE(pumpUntil([&] { return recorder.engine.state() == CWaveEngine::Playing; }, 8000));
        ASSERT_TRUE(pumpUntil([&] { return recorder.engine.state() == CWaveEngine::Idle && !sim.state().transmitting; },
                              10000));
        EXPECT_EQ(field()->text(), c.field == "AUTO" ? QFileInfo(c.file).fileName() : c.field)
            << "the field names the file just played";

        button(recorder, CAudioRecorder::kRecordId)->click();
        ASSERT_TRUE(recorder.isChecked(CAudioRecorder::kRecordId));
        const QString recording = recorder.recordingPath();
        button(recorder, CAudioRecorder::kRecordId)->click();
        ASSERT_FALSE(recorder.isChecked(CAudioRecorder::kRecordId));

        EXPECT_EQ(vyxaudio::fileBytes(c.file), before) << "the played file is left as it was";
        const QString shown = field()->text();
        EXPECT_TRUE(QRegularExpression("^VYX\\d{12}(_\\d+)?\\.WAV$").match(shown).hasMatch()) << shown.toStdString();
        EXPECT_EQ(QFileInfo(recording).fileName(), shown) << "the field names the recording";
        EXPECT_TRUE(QFileInfo::exists(recording));
    }
    EXPECT_FALSE(sim.state().transmitting);
}
