#pragma once
// What the audio tests share: the private sound server of scripts/test-services.sh (null sink
// "VYX_Null_Output", remap source "VYX_Remap_Input" on its monitor), tone fixtures, a receiver
// of the playback-done notice and a tone detector.
#include "audio/AudioRecorder.h"
#include "audio/WavFile.h"
#include "shared/Registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QPair>
#include <QTimer>
#include <QMediaDevices>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

// Texts in a failure message as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace vyxaudio {

inline bool soundReady()
{
    return qgetenv("VYX_PULSE_READY") == "1" && !QMediaDevices::audioInputs().isEmpty() &&
           !QMediaDevices::audioOutputs().isEmpty();
}

// Under the test services a missing sound server fails the test; by hand it is skipped.
#define VYX_REQUIRE_SOUND()                                                                   \
    do {                                                                                      \
        if (!vyxaudio::soundReady()) {                                                        \
            if (qEnvironmentVariableIsSet("VYX_IN_SESSION"))                                  \
                FAIL() << "the private PulseAudio server of scripts/test-services.sh is missing"; \
            GTEST_SKIP() << "no sound server (run through scripts/test-services.sh)";         \
        }                                                                                     \
    } while (0)

// The program's devices: the null sink (or the output named) and the remap source on the null
// sink's monitor.
inline void usePrivateDevices(const QString& output = QStringLiteral("VYX_Null_Output"))
{
    vyx::writeProfileString("AudioRecorder", "AudioInput", "VYX_Remap_Input");
    vyx::writeProfileString("AudioRecorder", "AudioOutput", output);
}

inline vyx::WaveFormatEx pcm16(int rate = 8000)
{
    return vyx::WaveFormatEx{1, 1, std::uint32_t(rate), std::uint32_t(rate * 2), 2, 16, 0};
}

// A 16-bit mono tone of `hz` for `ms` milliseconds in the recorder's own layout.
inline void writeTone(const QString& path, int ms, double hz = 1000.0, int rate = 8000)
{
    std::uint8_t block[CWaveEngine::kMaxFormatSize] = {};
    const vyx::WaveFormatEx f = pcm16(rate);
    std::memcpy(block, &f, sizeof f);
    vyx::WavWriter w;
    ASSERT_EQ(w.Create(path, block, sizeof block), 0);
    QByteArray data;
    const int samples = rate * ms / 1000;
    data.resize(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const qint16 s = qint16(12000 * std::sin(2 * M_PI * hz * i / rate));
        qToLittleEndian<qint16>(s, data.data() + 2 * i);
    }
    w.Append(data.constData(), data.size());
    w.Close();
}

// Relative power of `hz` in 16-bit mono samples (Goertzel).
inline double tonePower(const QByteArray& pcm, double hz, int rate)
{
    const int n = int(pcm.size() / 2);
    const double k = 2 * std::cos(2 * M_PI * hz / rate);
    double s1 = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        const double x = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
        const double s = x + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - k * s1 * s2) / std::max(1, n);
}

// How far the sound server has taken each playback, sampled every few ms: the null sink starts
// a stream up to two seconds late (it renders in large blocks), so the end of a playback is
// timed from when the server had taken all of it.
class PlaySampler {
public:
    PlaySampler(const CWaveEngine& engine, const QElapsedTimer& clock) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [&engine, &clock, this] {
            samples_.append({clock.elapsed(), engine.processedMs()});
        });
        timer_.start(5);
    }
    // How long after `keyAt` the server had taken `ms` of the playback keyed then (the whole
    // sound, given its length), as first sampled: -1 when it never had while the playback ran.
    // Sampled on the test's thread, so on a busy machine later than it was.
    qint64 tookAllAfter(qint64 keyAt, qint64 ms) const {
        for (const auto& s : samples_)
            if (s.first >= keyAt && s.second >= ms) return s.first - keyAt;
        return -1;
    }

private:
    QTimer timer_;
    QList<QPair<qint64, qint64>> samples_;
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Acts on the next modal window (a file chooser, a message) once it is up, for `timeoutMs`.
inline void answerNextModal(std::function<void(QWidget*)> act, int timeoutMs = 5000)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, clock, poll, timeoutMs] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            act(w);
            *poll = nullptr;
            return;
        }
        if (clock->elapsed() < timeoutMs)
            QTimer::singleShot(5, *poll);
        else
            *poll = nullptr;
    };
    QTimer::singleShot(0, *poll);
}

struct DoneCounter : QObject {
    int count = 0;
    QElapsedTimer clock;
    qint64 lastAt = -1;
    DoneCounter() { clock.start(); }
    bool event(QEvent* e) override
    {
        if (e->type() == vyx::PlaybackDoneEvent::type()) {
            ++count;
            lastAt = clock.elapsed();
            return true;
        }
        return QObject::event(e);
    }
};

}  // namespace vyxaudio
