// vyx-bench-serial [--rounds N]: both serial engines (CSerialEx, the command engine's, and
// CSerialPort) on a pseudo-terminal at 19200 baud, the benchmark playing the radio: the command's
// echo and an 11-byte answer, each byte written by itself at the line's own pace. Prints, per
// engine, how long after the answer's last byte the engine handed the answer on (median and
// longest of N rounds, the first three left out while the reader learns the answer's length),
// against the goal of one byte time and a millisecond; and how late a timed sleep of a few
// milliseconds woke meanwhile, which a busy machine adds to every hand-on.
#include "app/SerialEx.h"
#include "app/SerialPort.h"
#include "app/SerialTty.h"
#include "bench/BenchLoad.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vyx;
using Clock = std::chrono::steady_clock;

namespace {

class Owner : public SerialOwner {
public:
    void sendCivFrame(const std::uint8_t*, int) override {}
    void postSerialMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};

// Notes when each frame was handed on.
class Sink : public CivFrameSink {
public:
    bool PushReceived(const std::uint8_t*, int) override {
        {
            std::lock_guard<std::mutex> l(mutex_);
            times_.push_back(Clock::now());
        }
        cv_.notify_all();
        return true;
    }
    bool wait(std::size_t count) {
        std::unique_lock<std::mutex> l(mutex_);
        return cv_.wait_for(l, std::chrono::seconds(30), [&] { return times_.size() >= count; });
    }
    Clock::time_point at(std::size_t i) {
        std::lock_guard<std::mutex> l(mutex_);
        return times_.at(i);
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Clock::time_point> times_;
};

QByteArray readMaster(int fd, int count) {
    QByteArray out;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (out.size() < count && Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) out.append(buf, int(n));
    }
    return out;
}

struct Figures {
    bool ok = false;
    long long medianUs = 0, longestUs = 0, lateUs = 0;
};

// The two engines behind one face.
struct Ex {
    bool open(SerialOwner* o) { return ex.OpenCiv(o, 7, 19200, 'N', 8, 1, 512, 512, 1, 1) && ex.StartListener() == 0; }
    void write(const QByteArray& b) { ex.Write(reinterpret_cast<const std::uint8_t*>(b.constData()), int(b.size())); }
    CSerialEx ex;
};
struct Port {
    bool open(SerialOwner* o) { return port.Open(o, 7, 19200, 'N', 8, 1, 0x1D, 512, 1, 1) && port.StartEventThread(); }
    void write(const QByteArray& b) { port.Write(reinterpret_cast<const std::uint8_t*>(b.constData()), int(b.size())); }
    CSerialPort port;
};

// One engine, opened on COM 7 (the pseudo-terminal's slave), its reader started.
template <typename Engine>
Figures run(int rounds) {
    Figures f;
    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return f;
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    SerialPortMap::setUserPath(7, QString::fromLocal8Bit(name));
    Owner owner;
    Sink sink;
    auto engine = std::make_unique<Engine>();  // ends before the owner and the sink
    std::vector<long long> delays, late;
    std::atomic<bool> stop{false};
    // How late a timed sleep wakes, sampled meanwhile.
    std::mutex lateMutex;
    std::thread sleeper([&] {
        for (int i = 0; !stop; ++i) {
            const auto asked = std::chrono::microseconds(2000 + 500 * (i % 7));
            const auto due = Clock::now() + asked;
            const timespec ts{0, long(std::chrono::nanoseconds(asked).count())};
            ::ppoll(nullptr, 0, &ts, nullptr);
            std::lock_guard<std::mutex> l(lateMutex);
            late.push_back(std::max(0LL, (long long)std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count()));
        }
    });
    if (engine->open(&owner)) {
        ::close(slave);
        slave = -1;
        SetCivFrameSink(&sink);
        const QByteArray command = QByteArray::fromHex("fefe70e003fd"), answer = QByteArray::fromHex("fefee070030040071400fd");
        const auto gap = std::chrono::microseconds(520);
        f.ok = true;
        for (int round = 0; round < rounds && f.ok; ++round) {
            engine->write(command);
            if (readMaster(master, int(command.size())) != command) {
                f.ok = false;
                break;
            }
            auto due = Clock::now();
            for (char c : command + answer) {
                std::this_thread::sleep_until(due);
                [[maybe_unused]] ssize_t n = ::write(master, &c, 1);
                due += gap;
            }
            const auto lastByte = Clock::now();
            if (!sink.wait(std::size_t(2 * (round + 1)))) {
                f.ok = false;
                break;
            }
            if (round >= 3)
                delays.push_back(std::chrono::duration_cast<std::chrono::microseconds>(sink.at(std::size_t(2 * round + 1)) - lastByte).count());
        }
    }
    engine.reset();
    SetCivFrameSink(nullptr);
    stop = true;
    sleeper.join();
    if (slave >= 0) ::close(slave);
    ::close(master);
    SerialPortMap::clearUserPaths();
    if (delays.empty()) {
        f.ok = false;
        return f;
    }
    std::sort(delays.begin(), delays.end());
    std::sort(late.begin(), late.end());
    f.medianUs = delays[delays.size() / 2];
    f.longestUs = delays.back();
    f.lateUs = late.empty() ? 0 : late[late.size() / 2];
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 53;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::max(4, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--rounds N]\n", argv[0]);
            return 2;
        }
    }
    vyxbench::printMachineLoad();
    const long long goalUs = 520 + 1000;  // a byte time at 19200 baud and a millisecond
    bool allOk = true;
    auto print = [&](const char* name, const Figures& f) {
        if (!f.ok) {
            std::printf("%-12s the exchange with the pseudo-terminal failed\n", name);
            allOk = false;
            return;
        }
        std::printf("%-12s answer handed on %5lld us after its last byte (median), longest %6lld us; %.2f of the %lld us "
                    "goal; a timed sleep woke %lld us late (median)\n",
                    name, f.medianUs, f.longestUs, double(f.medianUs) / double(goalUs), goalUs, f.lateUs);
    };
    print("CSerialEx", run<Ex>(rounds));
    print("CSerialPort", run<Port>(rounds));
    return allOk ? 0 : 1;
}
