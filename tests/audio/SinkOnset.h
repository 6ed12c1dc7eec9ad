#pragma once
// The null sink of the private sound server as a listener hears it: what the program plays to it
// and when it first sounds; and a null sink of the test's own, which no other test plays into.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QProcess>
#include <QThread>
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

extern char** environ;

namespace vyxaudio {

// Listens to the null sink's monitor through parec and tells when a tone first sounds there, on
// the steady clock. parec runs with a short latency of its own, so the time is within a few ms
// of the sound reaching the sink.
class SinkOnset {
public:
    // `monitor`: the monitor source of the sink listened to.
    explicit SinkOnset(const QString& monitor = QStringLiteral("vyx_null.monitor")) {
        const QByteArray device = "--device=" + monitor.toLocal8Bit();
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const char* argv[] = {"parec", device.constData(), "--format=s16le", "--rate=8000",
                              "--channels=1", "--latency-msec=5", nullptr};
        if (posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char* const*>(argv), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        fd_ = fds[0];
        reader_ = std::thread([this] { read(); });
    }
    ~SinkOnset() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    // Bytes of sound heard so far (the monitor runs).
    qint64 heard() const { return heard_.load(); }
    // Watching for the tone starts now; the time of its first 5 ms block, once heard.
    void arm() { armed_ = true; }
    std::optional<std::chrono::steady_clock::time_point> onset() const {
        std::lock_guard l(lock_);
        return onset_;
    }

private:
    void read() {
        char block[80];  // 5 ms at 8 kHz
        std::size_t have = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, block + have, sizeof block - have);
            if (n <= 0) return;
            have += std::size_t(n);
            heard_ += n;
            if (have < sizeof block) continue;
            have = 0;
            double power = 0;
            for (std::size_t i = 0; i < sizeof block; i += 2) {
                const double s = qFromLittleEndian<qint16>(block + i);
                power += s * s;
            }
            if (armed_ && power / 40 > 1000.0 * 1000.0) {
                std::lock_guard l(lock_);
                if (!onset_) onset_ = std::chrono::steady_clock::now();
            }
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::atomic<qint64> heard_{0};
    std::atomic<bool> armed_{false};
    mutable std::mutex lock_;
    std::optional<std::chrono::steady_clock::time_point> onset_;
};

// A null sink of this test process on the private sound server, loaded for the test's life. The
// tests that run meanwhile play into the server's shared sink (a journey's keyer, the PTT
// window's tone): a listener of this one hears only what the program under test plays to it.
class OwnSink {
public:
    OwnSink()
        : name_(QStringLiteral("vyx_own_%1").arg(QCoreApplication::applicationPid())),
          description_(QStringLiteral("VYX_Own_Output_%1").arg(QCoreApplication::applicationPid())) {
        const QString out = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                   QStringLiteral("sink_name=") + name_,
                                   QStringLiteral("sink_properties=device.description=") + description_});
        bool ok = false;
        const int module = out.trimmed().toInt(&ok);
        if (ok) module_ = module;
    }
    ~OwnSink() {
        if (module_ >= 0) pactl({QStringLiteral("unload-module"), QString::number(module_)});
    }
    OwnSink(const OwnSink&) = delete;
    OwnSink& operator=(const OwnSink&) = delete;

    // Loaded, and among the output devices the program chooses from (bounded wait).
    bool ready(int timeoutMs = 10000) const {
        if (module_ < 0) return false;
        QElapsedTimer t;
        t.start();
        for (;;) {
            for (const QAudioDevice& d : QMediaDevices::audioOutputs())
                if (d.description() == description_) return true;
            if (t.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(20);
        }
    }
    // The device name the program's settings give (AudioOutput), and the sink's monitor source.
    QString description() const { return description_; }
    QString monitor() const { return name_ + QStringLiteral(".monitor"); }

private:
    static QString pactl(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("pactl"), args);
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(1000);
            return QString();
        }
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString::fromLocal8Bit(p.readAllStandardOutput())
                                                                            : QString();
    }

    QString name_;
    QString description_;
    int module_ = -1;
};


}  // namespace vyxaudio
