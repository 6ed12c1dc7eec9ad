#pragma once
// The simulated transceiver on the master side of a pseudo-terminal, for tests that start the
// built program with the slave as its COM port. Every frame the radio receives is kept.
#include "simulator/SimulatedRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace e2e {

class PtyRadio {
public:
    PtyRadio() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave_, TCSANOW, &t);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        path = QString::fromLocal8Bit(name);
        sim.setEcho(true);
        sim.setBaudRate(19200);
        const int fd = master_;
        sim.setOutputHandler([fd](const std::uint8_t* data, int length) {
            int done = 0;
            while (done < length) {
                const ssize_t n = ::write(fd, data + done, std::size_t(length - done));
                if (n > 0) {
                    done += int(n);
                } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    pollfd p{fd, POLLOUT, 0};
                    ::poll(&p, 1, 50);
                } else {
                    return;
                }
            }
        });
        reader_ = std::thread([this] {
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 50) <= 0) continue;
                std::uint8_t buffer[512];
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0) sim.feed(buffer, int(n));
            }
        });
    }
    ~PtyRadio() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        sim.setOutputHandler({});
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    // The frames addressed to the radio with this command and sub-command, in order.
    QList<QByteArray> frames(std::uint8_t cmd, std::uint8_t sub) const {
        QList<QByteArray> out;
        for (const QByteArray& f : sim.framesForRig())
            if (f.size() >= 7 && std::uint8_t(f[4]) == cmd && std::uint8_t(f[5]) == sub) out.append(f);
        return out;
    }

    int master() const { return master_; }

    vyxsim::SimulatedRig sim;
    QString path;

private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

inline bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(5);
    }
    return true;
}

// Writes raw bytes from the radio's side (frames the simulator would not send by itself).
inline void writeAll(int fd, const QByteArray& bytes) {
    int done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        } else {
            return;
        }
    }
}

// Settings that put the program's serial link on the pty at 19200 baud (as COM5), with the
// recorder off.
inline QByteArray ptyIni(const QString& path) {
    return "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\nPorta=5\r\nBaud=19200\r\nPortaModo=0\r\n"
           "[AudioRecorder]\r\nAbilitato=0\r\n[SerialDevices]\r\nCOM5=" +
           path.toLocal8Bit() + "\r\n";
}

// Settings that put the program on the dummy rig driver, the recorder off, the driver's counters
// written to `statsFile`, and (with `hangSend`) its send hanging for good on the frame whose
// command begins with those bytes (hex, "1C0001": the key). More of [VyxDummy] may follow.
inline QByteArray dummyDriverIni(const QString& statsFile, const QByteArray& hangSend = {}) {
    return "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\nDriver=VyxDummy.dll - Dummy driver\r\n"
           "[AudioRecorder]\r\nAbilitato=0\r\n[CurrentSet]\r\nCluster=1\r\n[VyxDummy]\r\nHangSend=" +
           hangSend + "\r\nStats=" + statsFile.toLocal8Bit() + "\r\n";
}

// The S-meter reads the dummy driver's radio heard, from the counters it writes.
inline int sMeterReadsIn(const QByteArray& stats) {
    const qsizetype at = stats.indexOf("smeter ");
    return at < 0 ? 0 : stats.mid(at + 7).split(' ').value(0).toInt();
}

// The built program as an end-to-end test runs it: offscreen, its profile in `configHome`, its
// message boxes answered for the test, its output on the test's, no core file left by a signal.
// Killed when it goes out of scope while it still runs.
class OffscreenProgram : public QProcess {
public:
    explicit OffscreenProgram(const QString& configHome) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", configHome);
        env.insert("VYX_TEST_MESSAGE_BOXES", "1");
        setProcessEnvironment(env);
        setProcessChannelMode(QProcess::ForwardedChannels);
        setWorkingDirectory(QDir::tempPath());
        setChildProcessModifier([] {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        });
    }
    ~OffscreenProgram() override {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished(3000);
        }
    }
};

// A frame the radio received, from its command on, as hex ("1C 00 00 FD").
inline QString hex(const QByteArray& frame) { return QString::fromLatin1(frame.mid(4).toHex(' ').toUpper()); }

}  // namespace e2e
