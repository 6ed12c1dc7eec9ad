// The wave engine's playbacks (the recorder's, the voice keyer's, the 1750 Hz tone's) end whole:
// a part played to its end runs the sink dry on a null sink of the test's own on the private
// PulseAudio server, and the sound server's answer to whatever the sink asked then is held back
// until the playback has ended (by itself, or stopped as the user stops it), as a busy machine
// delays it; handed over then, it must reach nothing that is gone. Each run is a child process
// whose freed memory is overwritten, so an answer that reaches a destroyed sink kills it.
#include "AudioTestSupport.h"
#include "PulseAnswers.h"
#include "tests/netdriver/PrivatePulse.h"

#include "audio/WaveEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace pulse = vyxtest::pulse;

namespace {

constexpr int kChildMs = 120000;
// A part of 400 ms played, drained and ended: a second on a quiet machine.
constexpr int kPlayMs = 30000;

void say(const char* format, int value)
{
    std::printf(format, value);
    std::printf("\n");
    std::fflush(stdout);
}

// Plays a part to its end until one run dry of the sink came while the playback still ran (a
// playback may end before the sound server tells that), then stops it as the user would, or
// lets it end by itself; then hands over the held answers.
int engineEnd(const QString& how, const QString& output)
{
    QTemporaryDir dir;
    vyx::writeProfileString("AudioRecorder", "AudioOutput", output);
    CWaveEngine engine;
    if (engine.Init() != 0)
        return 2;
    const QString path = dir.filePath(QStringLiteral("part.wav"));
    vyxaudio::writeTone(path, 400);
    bool ended = false;
    engine.onPlaybackEnded = [&] { ended = true; };
    pulse::holdDrainAnswers();
    bool dryWhilePlaying = false;
    for (int attempt = 0; attempt < 5 && !dryWhilePlaying; ++attempt) {
        ended = false;
        const int before = pulse::underflows();
        if (engine.Play(path, 0, 0) != 0)
            return 2;
        QElapsedTimer t;
        t.start();
        while (!ended && pulse::underflows() == before && t.elapsed() < kPlayMs)
            QTest::qWait(1);
        dryWhilePlaying = pulse::underflows() > before;
        if (!pulse::waitAnswersHeld(kPlayMs))
            return 4;
        if (how == QLatin1String("stopped"))
            engine.StopPlaying();
        else if (!QTest::qWaitFor([&] { return ended; }, kPlayMs))
            return 5;
        if (engine.state() != CWaveEngine::Idle || engine.deviceOpen())
            return 5;
    }
    say("underflows %d", pulse::underflows());
    say("drains asked %d", pulse::drainsAsked());
    say("answers held %d", pulse::answersHeld());
    if (!dryWhilePlaying)
        return 4;
    const int delivered = pulse::deliverHeld(kPlayMs);
    say("delivered %d", delivered);
    QTest::qWait(300);
    say("survived %d", 1);
    return delivered < 0 ? 3 : 0;
}

}  // namespace

TEST(EngineEnd, APlaybackThatRanDryEndsWithTheServersAnswerStillToCome)
{
    VYX_REQUIRE_SOUND();
    vyxtest::PrivatePulse sinks(QStringLiteral("VYXwave"));
    ASSERT_TRUE(sinks.ok());
    for (const char* how : {"own end", "stopped"}) {
        SCOPED_TRACE(how);
        const pulse::ChildEnd end =
            pulse::runAsChild({QStringLiteral("--engine-end"), QString::fromLatin1(how), sinks.outDescription}, kChildMs);
        EXPECT_TRUE(end.finished && end.status == QProcess::NormalExit && end.code == 0) << end.describe().toStdString();
        EXPECT_TRUE(end.output.contains(QLatin1String("survived 1"))) << end.output.toStdString();
    }
}

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--engine-end"))
        return engineEnd(args.value(2), args.value(3));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
