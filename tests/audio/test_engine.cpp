// The wave engine against the private PulseAudio server: what it records from the remap
// source while another engine plays into the null sink, the file it writes, the codes of a
// playback, the end of a playback, seeks, formats and the format chooser.
#include "AudioTestSupport.h"

#include "audio/WaveEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {

using vyxaudio::DoneCounter;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 u32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }

struct EngineFixture : ::testing::Test {
    QTemporaryDir dir;
    CWaveEngine engine;
    int ended = 0;
    void SetUp() override
    {
        VYX_REQUIRE_SOUND();
        vyxaudio::usePrivateDevices();
        ASSERT_EQ(engine.Init(), 0);
        engine.onPlaybackEnded = [this] { ++ended; };
    }
    QString file(const QString& name) const { return dir.filePath(name); }
};

// The recording's file, byte by byte: RIFF, the 50-byte format block, fact, data and sizes.
void expectRecorderLayout(const QByteArray& b, const std::uint8_t* formatBlock)
{
    ASSERT_GE(b.size(), 90);
    EXPECT_EQ(b.left(4), "RIFF");
    EXPECT_EQ(u32(b, 4), quint32(b.size() - 8));
    EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 50u);
    EXPECT_EQ(b.mid(20, 50), QByteArray(reinterpret_cast<const char*>(formatBlock), 50));
    EXPECT_EQ(b.mid(70, 4), "fact");
    EXPECT_EQ(u32(b, 74), 4u);
    EXPECT_EQ(u32(b, 78), 0u);
    EXPECT_EQ(b.mid(82, 4), "data");
    const quint32 data = u32(b, 86);
    EXPECT_EQ(qint64(data) + (data % 2), b.size() - 90) << "data size against the file's length";
}

}  // namespace

TEST_F(EngineFixture, RecordsTheToneAnotherEnginePlays)
{
    vyxaudio::writeTone(file("tone.wav"), 6000, 1000.0);
    CWaveEngine player;
    ASSERT_EQ(player.Init(), 0);
    ASSERT_EQ(player.Play(file("tone.wav"), 0, 0), 0);

    ASSERT_TRUE(engine.SetFormat(vyxaudio::pcm16(8000)));
    ASSERT_EQ(engine.Record(file("rec.wav")), 0);
    EXPECT_EQ(engine.state(), CWaveEngine::Recording);
    // Two seconds of sound, whenever the server delivers them.
    QTRY_VERIFY_WITH_TIMEOUT(engine.GetPosition() >= 32000, 15000);
    engine.StopRecording();
    player.StopPlaying();

    const QByteArray b = readAll(file("rec.wav"));
    expectRecorderLayout(b, engine.GetFormat());
    // The last second holds the tone, far above a frequency nobody played.
    const QByteArray last = b.right(16000);
    const double at1k = vyxaudio::tonePower(last, 1000.0, 8000);
    const double at1k7 = vyxaudio::tonePower(last, 1700.0, 8000);
    EXPECT_GT(at1k, 20.0 * at1k7) << at1k << " " << at1k7;
    EXPECT_GT(at1k, 1e6);
}

TEST_F(EngineFixture, ShortWriteStopsTheRecordingWithItsSizesWritten)
{
    // The file may not grow beyond the header and 5000 data bytes: the disk is "full".
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 90 + 5000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_TRUE(engine.SetFormat(vyxaudio::pcm16(8000)));
    ASSERT_EQ(engine.Record(file("full.wav")), 0);
    QTRY_COMPARE_WITH_TIMEOUT(engine.state(), CWaveEngine::Idle, 15000);
    setrlimit(RLIMIT_FSIZE, &old);

    const QByteArray b = readAll(file("full.wav"));
    expectRecorderLayout(b, engine.GetFormat());
    EXPECT_EQ(u32(b, 86), 5000u);

}

TEST_F(EngineFixture, PlayCodesAndFileChecksOverSmallFixtures)
{
    auto chunk = [](const char* id, const QByteArray& body) {
        QByteArray c(id, 4);
        char size[4];
        qToLittleEndian<quint32>(quint32(body.size()), size);
        c += QByteArray(size, 4) + body;
        if (body.size() % 2) c += '\0';
        return c;
    };
    auto fmt = [](vyx::WaveFormatEx f) { return QByteArray(reinterpret_cast<const char*>(&f), 18); };
    auto riff = [&](const QByteArray& chunks) { return chunk("RIFF", "WAVE" + chunks); };
    const QByteArray good = fmt(vyxaudio::pcm16());
    const QByteArray data = chunk("data", QByteArray(800, '\0'));
    vyx::WaveFormatEx align0 = vyxaudio::pcm16(), alignHuge = vyxaudio::pcm16(), gsm = vyxaudio::pcm16();
    align0.nBlockAlign = 0;
    alignHuge.nBlockAlign = 40000;
    gsm.wFormatTag = 0x31;
    const struct {
        const char* name;
        QByteArray bytes;
        quint32 offset;
        int check;  // the file check (the recorder's Play passes it on unchanged)
        int play;   // Play
    } cases[] = {
        {"no RIFF", QByteArray("JUNK") + QByteArray(40, '\0'), 0, 2, 12},
        {"no fmt", riff(data), 0, 3, 13},
        {"fmt above the block size", riff(chunk("fmt ", QByteArray(52, '\1')) + data), 0, 4, 14},
        {"fmt of 12 bytes", riff(chunk("fmt ", good.left(12)) + data), 0, 5, 15},
        {"nBlockAlign 0", riff(chunk("fmt ", fmt(align0)) + data), 0, 5, 15},
        {"nBlockAlign above 32000", riff(chunk("fmt ", fmt(alignHuge)) + data), 0, 5, 15},
        {"no data", riff(chunk("fmt ", good)), 0, 6, 16},
        {"empty data", riff(chunk("fmt ", good) + chunk("data", {})), 0, 7, 17},
        {"offset beyond the data", riff(chunk("fmt ", good) + data), 900, 8, 18},
        {"offset at the end of the data", riff(chunk("fmt ", good) + data), 800, 8, 18},
        {"a format the sink does not play", riff(chunk("fmt ", fmt(gsm)) + data), 0, 0, 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = file(QStringLiteral("f%1.wav").arg(n++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(engine.OpenPlayFile(path, c.offset, 0), c.check) << c.name;
        EXPECT_EQ(engine.Play(path, c.offset, 0), c.play) << c.name;
        EXPECT_EQ(engine.state(), CWaveEngine::Idle) << c.name;
        EXPECT_FALSE(engine.deviceOpen()) << c.name;
    }
    EXPECT_EQ(engine.Play(file("missing.wav"), 0, 0), 11);

    // A busy device: the running playback goes on untouched.
    vyxaudio::writeTone(file("busy.wav"), 2000);
    ASSERT_EQ(engine.Play(file("busy.wav"), 0, 0), 0);
    EXPECT_EQ(engine.Play(file("busy.wav"), 0, 0), 1);
    EXPECT_EQ(engine.Record(file("x.wav")), 1);
    EXPECT_EQ(engine.state(), CWaveEngine::Playing);
    EXPECT_FALSE(QFile::exists(file("x.wav")));
    engine.StopPlaying();
    EXPECT_EQ(ended, 1);
}

TEST_F(EngineFixture, PlaybackEndsAfterItsLengthAndIsToldOnce)
{
    vyxaudio::writeTone(file("one.wav"), 1000);
    const struct {
        quint32 offset, length;
        qint64 ms;
    } runs[] = {{0, 0, 1000}, {4000, 0, 750}, {0, 8000, 500}};
    QElapsedTimer t;
    t.start();
    vyxaudio::PlaySampler sampler(engine, t);
    for (const auto& r : runs) {
        ended = 0;
        const qint64 start = t.elapsed();
        ASSERT_EQ(engine.Play(file("one.wav"), r.offset, r.length), 0);
        EXPECT_EQ(engine.playDurationMs(), r.ms);
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 30000);
        const qint64 took = t.elapsed() - start;
        // The end is told once the sound server has taken the whole sound, never before: it was
        // seen to hold all of it while the playback ran. It comes a tenth of a second later (what
        // the server still holds plays meanwhile); a tenfold bound on that leaves room for a busy
        // machine and still finds an end that waits for the sink to go idle (seconds).
        const qint64 tookAll = sampler.tookAllAfter(start, r.ms);
        ASSERT_GE(tookAll, 0) << "the end was told before the sound server had taken the whole sound";
        EXPECT_GE(took, r.ms) << "the end is told once the sound has been played";
        EXPECT_LE(took - tookAll, 1000) << "the end came long after the server had taken the sound, " << tookAll
                                        << " ms after the start";
        QTest::qWait(300);
        EXPECT_EQ(ended, 1);
        EXPECT_EQ(engine.state(), CWaveEngine::Idle);
    }
    // Stopped: told once as well, and a second stop tells nothing.
    ended = 0;
    ASSERT_EQ(engine.Play(file("one.wav"), 0, 0), 0);
    engine.StopPlaying();
    engine.StopPlaying();
    QTest::qWait(1300);
    EXPECT_EQ(ended, 1);
}

TEST_F(EngineFixture, SeekRestartsOnWholeFramesWithoutEnding)
{
    vyxaudio::writeTone(file("three.wav"), 3000);
    EXPECT_EQ(engine.SeekPlayback(0), 21) << "no device open";
    CWaveEngine fresh;
    ASSERT_EQ(fresh.Init(), 0);
    ASSERT_TRUE(fresh.SetFormat(vyxaudio::pcm16()));
    ASSERT_EQ(fresh.Record(file("r.wav")), 0);
    EXPECT_EQ(fresh.SeekPlayback(0), 22) << "nothing played yet";
    fresh.StopRecording();

    ASSERT_EQ(engine.Play(file("three.wav"), 0, 0), 0);
    EXPECT_EQ(engine.SeekPlayback(48001), 20);
    QTest::qWait(300);
    // An odd byte lands on the frame before it: 2 s of the 3 s file are left.
    ASSERT_EQ(engine.SeekPlayback(32001), 0);
    EXPECT_EQ(engine.state(), CWaveEngine::Playing);
    EXPECT_EQ(engine.playDurationMs(), 1000);
    EXPECT_GE(engine.GetPosition(), 32000);
    EXPECT_EQ(engine.GetTimeText(), "0:00:00");
    EXPECT_EQ(ended, 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 4000);

    // A restart at the end of the data fails (18) and ends the playback, told once.
    ended = 0;
    ASSERT_EQ(engine.Play(file("three.wav"), 0, 0), 0);
    EXPECT_EQ(engine.SeekPlayback(48000), 18);
    EXPECT_EQ(engine.state(), CWaveEngine::Idle);
    EXPECT_EQ(ended, 1);
    QTest::qWait(200);
    EXPECT_EQ(ended, 1);

    // While recording: 23.
    ASSERT_EQ(engine.Play(file("three.wav"), 0, 0), 0);
    engine.StopPlaying();
    ASSERT_EQ(engine.Record(file("r2.wav")), 0);
    EXPECT_EQ(engine.SeekPlayback(0), 23);
    engine.StopRecording();
}

TEST_F(EngineFixture, RecordingFormatIsKeptApartFromThePlayedFile)
{
    const std::uint8_t* configured = engine.GetFormat();
    const QByteArray before(reinterpret_cast<const char*>(configured), 50);
    vyxaudio::writeTone(file("t.wav"), 300, 1000.0, 16000);
    ASSERT_EQ(engine.Play(file("t.wav"), 0, 0), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 3000);
    ASSERT_EQ(engine.Record(file("after.wav")), 0);
    engine.StopRecording();
    EXPECT_EQ(readAll(file("after.wav")).mid(20, 50), before);
    EXPECT_EQ(engine.GetFormatName(), "11.025 kHz, 8 Bit, Mono");
}

TEST_F(EngineFixture, FormatBlocksAreTakenOnlyAsFarAsGivenAndOnlyWhenUsable)
{
    const vyx::WaveFormatEx def = engine.format();
    auto block = [](vyx::WaveFormatEx f, int size, std::uint8_t fill = 0) {
        QByteArray b(64, char(fill));
        std::memcpy(b.data(), &f, sizeof f);
        return b.left(size);
    };
    vyx::WaveFormatEx extra = vyxaudio::pcm16(22050);
    extra.cbSize = 200;  // announces more than the block holds
    vyx::WaveFormatEx bad = vyxaudio::pcm16();
    bad.nBlockAlign = 0;
    vyx::WaveFormatEx adpcm = vyxaudio::pcm16();
    adpcm.wFormatTag = 2;
    const struct {
        const char* name;
        QByteArray bytes;
        bool taken;
        int cbSize;
    } cases[] = {
        {"18 bytes", block(vyxaudio::pcm16(16000), 18), true, 0},
        {"16 bytes, no cbSize", block(vyxaudio::pcm16(16000), 16), true, 0},
        {"cbSize beyond a short block", block(extra, 20, 0xAB), true, 2},
        {"cbSize beyond the engine's block", block(extra, 64, 0xAB), true, 32},
        {"12 bytes", block(vyxaudio::pcm16(16000), 12), false, 0},
        {"nBlockAlign 0", block(bad, 18), false, 0},
        {"not PCM", block(adpcm, 50), false, 0},
    };
    for (const auto& c : cases) {
        engine.SetFormat(def);
        EXPECT_EQ(engine.SetFormat(reinterpret_cast<const std::uint8_t*>(c.bytes.constData()), int(c.bytes.size())), c.taken)
            << c.name;
        const vyx::WaveFormatEx now = engine.format();
        if (!c.taken) {
            EXPECT_EQ(std::memcmp(&now, &def, sizeof now), 0) << c.name;
            continue;
        }
        EXPECT_EQ(now.cbSize, c.cbSize) << c.name;
        const QByteArray held(reinterpret_cast<const char*>(engine.GetFormat()), 50);
        const int given = std::min<int>(int(c.bytes.size()), 50);
        EXPECT_EQ(held.mid(18, given > 18 ? given - 18 : 0), c.bytes.mid(18, given > 18 ? given - 18 : 0)) << c.name;
        EXPECT_EQ(held.mid(std::max(given, 18)), QByteArray(50 - std::max(given, 18), '\0')) << c.name;
    }
}

TEST_F(EngineFixture, ChooserOffersWhatTheInputRecords)
{
    CWaveEngine closed;
    EXPECT_EQ(closed.ChooseFormat(nullptr, "Select audio format"), 1);
    const QList<vyx::WaveFormatEx> formats = engine.RecordableFormats();
    ASSERT_GE(formats.size(), 2);
    // Answers the chooser: picks the entry `pick` (-1 keeps the selection) and OK, or cancels.
    auto answer = [](int pick, bool ok, QString* title) {
        QTimer::singleShot(0, [=] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            *title = dialog->windowTitle();
            auto* list = dialog->findChild<QComboBox*>("formats");
            if (list && pick >= 0) list->setCurrentIndex(pick);
            ok ? dialog->accept() : dialog->reject();
        });
    };
    QString title;
    answer(-1, true, &title);
    EXPECT_EQ(engine.ChooseFormat(nullptr, "Select audio format"), -1) << "unchanged";
    EXPECT_EQ(title, "Select audio format");
    answer(int(formats.size()) - 1, false, &title);
    EXPECT_EQ(engine.ChooseFormat(nullptr, "Select audio format"), -1) << "cancelled";
    EXPECT_EQ(engine.GetFormatName(), "11.025 kHz, 8 Bit, Mono");
    answer(int(formats.size()) - 1, true, &title);
    EXPECT_EQ(engine.ChooseFormat(nullptr, "Select audio format"), 0);
    EXPECT_EQ(engine.GetFormatName(), CWaveEngine::FormatName(formats.last()));
}
