// The voice keyer against the simulated transceiver (the CI-V frames that key and unkey it)
// and the private sound server (the phrases really play into its null sink).
#include "AudioTestSupport.h"

#include "audio/AutoCQ.h"
#include "controls/NumEdit.h"
#include "platform/WinTypes.h"
#include "simulator/SimulatedRig.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The main window as the keyer sees it: SetPtt sends 1C 00 01 / 1C 00 00 to the simulated
// radio, unless the link is down, when nothing reaches it.
class SimKeyer : public vyx::KeyerHost {
public:
    SimKeyer() {
        clock.start();
        sim.setOutputHandler([](const std::uint8_t*, int) {});
    }
    bool SetPtt(bool on) override {
        if (!link) return true;
        QByteArray frame("\xFE\xFE\x70\xE0\x1C\x00", 6);
        frame += char(on ? 1 : 0);
        frame += '\xFD';
        sim.feed(frame);
        keys.append({clock.elapsed(), on});
        return true;
    }
    // The key reached the radio as it was fed (with the link up).
    KeyState LastKey() const override { return link ? KeyState::OnAir : KeyState::OnItsWay; }
    bool LinkUp() const override { return link; }
    bool Closing() const override { return closing; }

    // The 1C 00 frames the radio received, as 1 (keyed) and 0.
    QList<int> pttFrames() const {
        QList<int> values;
        for (const QByteArray& f : sim.framesForRig())
            if (f.size() == 8 && quint8(f[4]) == 0x1C && f[5] == 0) values.append(f[6]);
        return values;
    }
    bool transmitting() const { return sim.state().transmitting; }

    struct Key {
        qint64 at;
        bool on;
    };
    vyxsim::SimulatedRig sim;
    QElapsedTimer clock;
    QList<Key> keys;
    bool link = true;
    bool closing = false;
};

struct KeyerFixture : ::testing::Test {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main{dir.path()};
    SimKeyer host;
    CAudioRecorder recorder;
    QWidget window;
    CAutoCQ page;
    vyxtest::MessageBoxRecorder boxes{vyx::IDYES};

    void SetUp() override {
        VYX_REQUIRE_SOUND();
        vyxaudio::usePrivateDevices();
        recorder.mainDialog = &main;
        ASSERT_TRUE(recorder.Create(CAudioRecorder::kTemplateId, nullptr));
        ASSERT_EQ(recorder.engine.Init(), 0);
        page.mainDialog = &main;
        page.keyerHost = &host;
        page.recorder = &recorder;
        page.audioRecorderMode = 1;
        ASSERT_TRUE(page.Create(CAutoCQ::kTemplateId, &window));
        // The sound server is slow to start the first stream of a process; the timings here
        // are those of a server that runs.
        vyxaudio::writeTone(dir.filePath("warm.wav"), 100);
        ASSERT_EQ(recorder.Play(true, "warm.wav", dir.path()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.engine.state() == CWaveEngine::Idle, 10000);
    }
    void TearDown() override { page.StopForShutdown(); }

    QAbstractButton* button(int id) { return page.DlgItem<QAbstractButton>(id); }
    void phrase(int n, int ms) { vyxaudio::writeTone(main.dataFolder() + QStringLiteral("Frase%1.wav").arg(n), ms, 400.0); }
    // Every control but `active` is disabled, `active` shows Stop.
    void expectOnlyActive(int active) {
        for (int n = 0; n < 4; ++n)
            for (int id : {CAutoCQ::kRecordIds[n], CAutoCQ::kTransmitIds[n], CAutoCQ::kLoopIds[n], CAutoCQ::kPauseIds[n]})
                EXPECT_EQ(page.GetDlgItem(id)->isEnabled(), id == active) << id;
        EXPECT_EQ(page.GetDlgItemText(active), "Stop");
    }
    void expectIdleAndUnkeyed() {
        ASSERT_FALSE(host.pttFrames().isEmpty());
        EXPECT_EQ(host.pttFrames().last(), 0) << "the last 1C frame unkeys";
        EXPECT_FALSE(host.transmitting());
        EXPECT_FALSE(page.keyed());
        EXPECT_FALSE(page.transmitting || page.looping);
        for (int id : {1188, 1184, 1192, 1104, 1191, 1187, 1195, 1107}) EXPECT_TRUE(page.GetDlgItem(id)->isEnabled()) << id;
    }
};

}  // namespace

TEST_F(KeyerFixture, TransmitKeysForTheLengthOfThePhrase) {
    phrase(2, 1500);
    vyxaudio::PlaySampler sampler(recorder.engine, host.clock);
    button(1185)->click();
    ASSERT_EQ(host.keys.size(), 1);
    EXPECT_TRUE(host.keys[0].on);
    EXPECT_TRUE(host.transmitting());
    expectOnlyActive(1185);
    vyxtest::screenshot(&page, "voice_keyer_transmitting");
    QTRY_COMPARE_WITH_TIMEOUT(host.keys.size(), 2, 30000);
    // Unkeyed once the sound server has taken the whole phrase, and soon after (see the wave
    // engine's test of a playback's end).
    const qint64 tookAll = sampler.tookAllAfter(host.keys[0].at, 1500);
    ASSERT_GE(tookAll, 0) << "unkeyed before the sound server had taken the whole phrase";
    const qint64 on = host.keys[1].at - host.keys[0].at;
    EXPECT_GE(on, 1500) << "the whole phrase is sent";
    EXPECT_LE(on - tookAll, 1000) << "unkeyed long after the phrase was played, " << tookAll << " ms after the key";
    EXPECT_EQ(host.pttFrames(), (QList<int>{1, 0}));
    expectIdleAndUnkeyed();
    EXPECT_EQ(page.GetDlgItemText(1185), "Transmit");
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

TEST_F(KeyerFixture, MissingPhraseKeysAndUnkeysAtOnce) {
    const struct {
        int button;
        const char* text;
    } cases[] = {
        {1186, "Phrase 3 not present, please register"},  // Transmit
        {1194, "Error 1 from audio device"},              // Loop: the file check's 1
    };
    for (const auto& c : cases) {
        host.sim.clearReceived();
        boxes.boxes.clear();
        button(c.button)->click();
        EXPECT_EQ(host.pttFrames(), (QList<int>{1, 0})) << c.button;
        ASSERT_EQ(boxes.boxes.size(), 1) << c.button;
        EXPECT_EQ(boxes.boxes[0].text, c.text);
        EXPECT_FALSE(button(c.button)->isChecked()) << c.button;
        expectIdleAndUnkeyed();
    }
}

TEST_F(KeyerFixture, LoopRepeatsWithItsPauseUntilReleased) {
    phrase(1, 1000);
    page.DlgItem<CNumEdit>(1104)->SetValue(2);
    vyxaudio::PlaySampler sampler(recorder.engine, host.clock);
    button(1192)->click();
    ASSERT_TRUE(button(1192)->isChecked());
    expectOnlyActive(1192);
    // Three cycles: on about 1 s, off the pause of 2 s measured from the unkeying.
    QTRY_VERIFY_WITH_TIMEOUT(host.keys.size() >= 6, 60000);
    for (int i = 0; i < 6; i += 2) {
        ASSERT_TRUE(host.keys[i].on && !host.keys[i + 1].on) << i;
        const qint64 tookAll = sampler.tookAllAfter(host.keys[i].at, 1000);
        ASSERT_GE(tookAll, 0) << i << ": unkeyed before the sound server had taken the whole phrase";
        const qint64 on = host.keys[i + 1].at - host.keys[i].at;
        EXPECT_GE(on, 1000) << i;
        EXPECT_LE(on - tookAll, 1000) << i << ": unkeyed long after the phrase was played, " << tookAll << " ms after the key";
        if (i + 2 < int(host.keys.size())) {
            const qint64 off = host.keys[i + 2].at - host.keys[i + 1].at;
            EXPECT_GE(off, 2000) << i;
            EXPECT_LE(off, 2200) << i;
        }
    }
    // Released in the pause after the third repetition: no more keying. Meanwhile the
    // recorder is held for the loop: busy to everyone else.
    QTRY_VERIFY_WITH_TIMEOUT(!page.keyed(), 15000);
    EXPECT_EQ(recorder.Play(true, "Frase1.wav", main.dataFolder()), 2);
    EXPECT_EQ(recorder.Record(true, "other.wav", dir.path()), 1);
    EXPECT_FALSE(QFile::exists(dir.filePath("other.wav")));
    // Its Record button does nothing: no name is made for a recording that cannot start.
    auto* field = recorder.DlgItem<QLineEdit>(CAudioRecorder::kFileNameId);
    const QString name = field->text();
    recorder.DlgItem<QAbstractButton>(CAudioRecorder::kRecordId)->click();
    EXPECT_FALSE(recorder.isChecked(CAudioRecorder::kRecordId));
    EXPECT_EQ(field->text(), name);
    const int sent = int(host.keys.size());
    button(1192)->click();
    EXPECT_FALSE(button(1192)->isChecked());
    EXPECT_EQ(page.GetDlgItemText(1192), "Loop");
    QTest::qWait(2500);
    EXPECT_TRUE(std::none_of(host.keys.begin() + sent, host.keys.end(), [](const SimKeyer::Key& k) { return k.on; }));
    expectIdleAndUnkeyed();
    // The recorder is free again.
    EXPECT_FALSE(recorder.keyerHold());
}

TEST_F(KeyerFixture, EveryEndingUnkeys) {
    phrase(1, 1000);
    page.DlgItem<CNumEdit>(1104)->SetValue(2);
    const struct {
        const char* name;
        int button;     // Transmit 1187 (phrase 4, 4 s) or Loop 1192 (phrase 1, 1 s, pause 2 s)
        bool inPause;   // act in the loop's pause, else 300 ms after the keying
        std::function<void(KeyerFixture&)> act;
        qint64 unkeyWithinMs;  // of the act (not in a pause, where nothing is keyed)
    } cases[] = {
        {"Stop", 1187, false, [](KeyerFixture& f) { f.button(1187)->click(); }, 200},
        {"playback cut short", 1187, false,
         [](KeyerFixture& f) { QFile::resize(f.main.dataFolder() + "Frase4.wav", 90); }, 4000},
        {"program exit during the phrase", 1187, false,
         [](KeyerFixture& f) {
             f.host.closing = true;
             f.page.StopForShutdown();
         },
         200},
        {"program exit in a loop pause", 1192, true,
         [](KeyerFixture& f) {
             f.host.closing = true;
             f.page.StopForShutdown();
         },
         0},
        {"closing seen when the loop pause ends", 1192, true, [](KeyerFixture& f) { f.host.closing = true; }, 0},
        {"playback that stands still: the guard", 1192, false, [](KeyerFixture& f) { f.recorder.SetPause(true); }, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        phrase(4, 4000);
        host.sim.clearReceived();
        host.keys.clear();
        host.closing = false;
        button(c.button)->click();
        ASSERT_EQ(host.keys.size(), 1);
        if (c.inPause)
            QTRY_VERIFY_WITH_TIMEOUT(!page.keyed() && page.looping, 5000);
        else
            QTest::qWait(300);
        const int actIndex = int(host.keys.size());
        const qint64 actAt = host.clock.elapsed();
        c.act(*this);
        QTRY_VERIFY_WITH_TIMEOUT(!page.keyed() && !page.transmitting && !page.looping, 6000);
        if (!c.inPause) {
            ASSERT_GT(host.keys.size(), actIndex);
            EXPECT_LE(host.keys[actIndex].at - actAt, c.unkeyWithinMs);
        }
        // Nothing keys again afterwards, also not when a loop's pause would have ended.
        QTest::qWait(c.button == 1192 ? 2500 : 300);
        EXPECT_TRUE(std::none_of(host.keys.begin() + actIndex, host.keys.end(), [](const SimKeyer::Key& k) { return k.on; }));
        expectIdleAndUnkeyed();
        EXPECT_FALSE(button(c.button)->isChecked());
        EXPECT_EQ(recorder.engine.state(), CWaveEngine::Idle);
    }
}

TEST_F(KeyerFixture, LinkDropEndsTheRunAndUnkeysAgainWhenItReturns) {
    phrase(2, 3000);
    button(1185)->click();
    QTest::qWait(300);
    host.link = false;
    // The run ends as Stop; the unkeying cannot reach the radio yet.
    QTRY_VERIFY_WITH_TIMEOUT(!page.transmitting, 1000);
    EXPECT_EQ(page.GetDlgItemText(1185), "Transmit");
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Idle);
    EXPECT_TRUE(host.transmitting());
    QTest::qWait(300);
    host.link = true;
    QTRY_COMPARE_WITH_TIMEOUT(host.pttFrames().size(), 2, 1000);
    expectIdleAndUnkeyed();
}

TEST_F(KeyerFixture, RecordWritesThePhraseInTheDataFolder) {
    // No: nothing is recorded.
    boxes.answer = vyx::IDNO;
    button(1188)->click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Record the phrase 1 ?");
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Idle);

    boxes.answer = vyx::IDYES;
    button(1188)->click();
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Recording);
    expectOnlyActive(1188);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.engine.GetPosition() > 2000, 10000);
    button(1188)->click();
    EXPECT_EQ(recorder.engine.state(), CWaveEngine::Idle);
    EXPECT_EQ(page.GetDlgItemText(1188), "Record");
    vyx::WavInfo info;
    ASSERT_EQ(vyx::ReadWavInfo(main.dataFolder() + "Frase1.wav", 50, 0, &info), 0);
    EXPECT_GT(info.dataSize, 2000u);
    EXPECT_TRUE(host.keys.isEmpty()) << "recording keys nothing";
}

TEST(KeyerPage, AudioOffDisablesEverythingAndPausesAreBounded) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    QWidget window;
    CAutoCQ page;
    page.mainDialog = &main;
    ASSERT_TRUE(page.Create(CAutoCQ::kTemplateId, &window));
    for (int n = 0; n < 4; ++n)
        for (int id : {CAutoCQ::kRecordIds[n], CAutoCQ::kTransmitIds[n], CAutoCQ::kLoopIds[n], CAutoCQ::kPauseIds[n]})
            EXPECT_FALSE(page.GetDlgItem(id)->isEnabled()) << id;
    page.EnableButtons(1);
    EXPECT_FALSE(page.GetDlgItem(1184)->isEnabled()) << "audio support is off";

    const struct {
        double seconds;
        int ms;
    } pauses[] = {{5, 5000}, {0.25, 250}, {-3, 0}, {86400, 86400000}, {3e9, 86400000}, {1e300, 86400000}};
    for (const auto& p : pauses) EXPECT_EQ(CAutoCQ::PauseMs(p.seconds), p.ms) << p.seconds;
    page.DlgItem<CNumEdit>(1105)->SetValue(5e9);
    page.SavePauses();
    EXPECT_EQ(main.ini().GetInt("AutoCQ", "Pausa2", 0), 86400);
}
