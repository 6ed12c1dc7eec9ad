#pragma once
// Sinks and sources of their own on the private PulseAudio server of the test services, so a test
// hears exactly its own audio while other tests use the shared null sink: a null sink for what
// is played (its monitor is recorded with parec) and a null sink with a remap source over its
// monitor as a microphone (fed with pacat).
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <cstdint>
#include <vector>

namespace vyxtest {

// Whether the test services started PulseAudio; under them (VYX_IN_SESSION) a missing server is
// a failure, by hand a reason to skip.
inline bool pulseReady() { return qgetenv("VYX_PULSE_READY") == "1"; }
inline bool underTestServices() { return qEnvironmentVariableIsSet("VYX_IN_SESSION"); }

inline QString pactl(const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    const bool done = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

class PrivatePulse {
public:
    // Device descriptions carry `tag` (and the process id), so stored names select them.
    explicit PrivatePulse(const QString& tag) {
        const QString id = tag + QString::number(QCoreApplication::applicationPid());
        outSink = id + QStringLiteral("_out");
        inSink = id + QStringLiteral("_in");
        micSource = id + QStringLiteral("_mic");
        outDescription = id + QStringLiteral("_Speaker");
        micDescription = id + QStringLiteral("_Microphone");
        load({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + outSink,
              QStringLiteral("sink_properties=device.description=") + outDescription});
        load({QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + inSink,
              QStringLiteral("sink_properties=device.description=") + id + QStringLiteral("_Feed")});
        load({QStringLiteral("module-remap-source"), QStringLiteral("master=") + inSink + QStringLiteral(".monitor"),
              QStringLiteral("source_name=") + micSource,
              QStringLiteral("source_properties=device.description=") + micDescription});
    }
    ~PrivatePulse() {
        stopRecording();
        stopPlaying();
        for (auto it = modules_.rbegin(); it != modules_.rend(); ++it)
            pactl({QStringLiteral("unload-module"), *it});
    }
    bool ok() const { return modules_.size() == 3; }

    // Records the monitor of the output sink: 16-bit mono at `rate`.
    bool startRecording(int rate) {
        rate_ = rate;
        recorded_.clear();
        recorder_.start(QStringLiteral("parec"),
                        {QStringLiteral("--device=") + outSink + QStringLiteral(".monitor"), QStringLiteral("--rate=%1").arg(rate),
                         QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"), QStringLiteral("--raw"),
                         QStringLiteral("--latency-msec=10")});
        return recorder_.waitForStarted(5000);
    }
    // Takes what the recorder has so far; returns all samples recorded since the start.
    const std::vector<std::int16_t>& recorded() {
        pending_ += recorder_.readAllStandardOutput();
        const qsizetype whole = pending_.size() / 2 * 2;
        for (qsizetype i = 0; i < whole; i += 2)
            recorded_.push_back(std::int16_t(std::uint8_t(pending_[i]) | std::uint8_t(pending_[i + 1]) << 8));
        pending_.remove(0, whole);
        return recorded_;
    }
    void stopRecording() {
        if (recorder_.state() != QProcess::NotRunning) {
            recorder_.kill();
            recorder_.waitForFinished(3000);
        }
    }
    // Plays `samples` (16-bit mono at `rate`) into the microphone.
    bool startPlaying(const std::vector<std::int16_t>& samples, int rate) {
        player_.start(QStringLiteral("pacat"),
                      {QStringLiteral("--playback"), QStringLiteral("--device=") + inSink, QStringLiteral("--rate=%1").arg(rate),
                       QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"), QStringLiteral("--raw")});
        if (!player_.waitForStarted(5000))
            return false;
        player_.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * 2));
        return true;
    }
    void stopPlaying() {
        if (player_.state() != QProcess::NotRunning) {
            player_.kill();
            player_.waitForFinished(3000);
        }
    }

    QString outSink, inSink, micSource, outDescription, micDescription;

private:
    void load(const QStringList& args) {
        bool ok = false;
        const QString index = pactl(QStringList{QStringLiteral("load-module")} + args, &ok);
        if (ok && !index.isEmpty())
            modules_.append(index);
    }

    QStringList modules_;
    QProcess recorder_;
    QProcess player_;
    QByteArray pending_;
    std::vector<std::int16_t> recorded_;
    int rate_ = 8000;
};

}  // namespace vyxtest
