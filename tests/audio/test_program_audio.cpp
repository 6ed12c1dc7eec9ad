// The built program with audio support on: its main window opens the recorder's engine at
// start-up, and a recording made in it takes what the private sound server's remap source
// hears while a 1 kHz tone plays into the null sink.
#include "AudioTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgramAudio, RecordsFromThePrivateSoundSource) {
    if (qgetenv("VYX_PULSE_READY") != "1") {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "the private PulseAudio server is missing";
        GTEST_SKIP() << "no sound server (run through scripts/test-services.sh)";
    }
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini",
                 "[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated transceiver\r\nRTX=0\r\n"
                 "Indirizzo=112\r\n[AudioRecorder]\r\nAbilitato=1\r\n");
    // A 1 kHz tone into the null sink, 16-bit mono at 8 kHz, for as long as a slow start-up and
    // the recording may take; it stops when the program has ended.
    QByteArray tone(8000 * 60 * 2, '\0');
    for (int i = 0; i < 8000 * 60; ++i)
        qToLittleEndian<qint16>(qint16(12000 * std::sin(2 * M_PI * 1000.0 * i / 8000)), tone.data() + 2 * i);
    QTemporaryDir work;
    QFile raw(work.filePath("tone.raw"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(tone);
    raw.close();
    QProcess player;
    player.start("pacat", {"--playback", "--device=vyx_null", "--format=s16le", "--rate=8000", "--channels=1",
                           "--latency-msec=50", raw.fileName()});
    ASSERT_TRUE(player.waitForStarted(5000));

    qputenv("VYX_TEST_RECORD_MS", "2500");
    const vyxtest::ProgramRun r = vyxtest::runProgram(folder, config.path(), 60000);
    qunsetenv("VYX_TEST_RECORD_MS");
    player.kill();
    player.waitForFinished(10000);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("message box:")) << r.err.toStdString();
    // The recorder's engine was opened at start-up: the recording starts, under an AUTO name.
    const auto m = QRegularExpression("recording: (\\d+) (VYX\\d{12}\\.WAV)").match(r.out);
    ASSERT_TRUE(m.hasMatch()) << r.out.toStdString();
    EXPECT_EQ(m.captured(1), "0");
    // Stopped by the program's exit, with its sizes written; the default format; the tone.
    const QByteArray b = folder.read(m.captured(2));
    ASSERT_GT(b.size(), 90 + 11025) << "at least a second of sound";
    EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 4), quint32(b.size() - 8));
    const quint32 data = qFromLittleEndian<quint32>(b.constData() + 86);
    EXPECT_EQ(qint64(data) + (data % 2), b.size() - 90);
    vyx::WaveFormatEx f;
    std::memcpy(&f, b.constData() + 20, sizeof f);
    EXPECT_EQ(f.nSamplesPerSec, 11025u);
    EXPECT_EQ(f.wBitsPerSample, 8);
    // 8-bit unsigned samples made 16-bit for the detector.
    QByteArray pcm;
    const QByteArray last = b.mid(90, int(data)).right(11025);
    for (char c : last) {
        char s[2];
        qToLittleEndian<qint16>(qint16((quint8(c) - 128) * 256), s);
        pcm.append(s, 2);
    }
    const double at1k = vyxaudio::tonePower(pcm, 1000.0, 11025);
    const double at1k7 = vyxaudio::tonePower(pcm, 1700.0, 11025);
    EXPECT_GT(at1k, 20.0 * at1k7) << at1k << " " << at1k7;
    EXPECT_GT(at1k, 1e6) << "the tone, not silence";
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
