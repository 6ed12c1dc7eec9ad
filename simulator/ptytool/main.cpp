// vyx-simpty: serves the simulated transceiver on a pseudo-terminal, so the program's serial
// engines talk to it as to a radio on a COM port. Prints the device path on the first line of
// its output and runs until it is interrupted or terminated.
//
//   vyx-simpty [--model 7000|7100] [--address HEX] [--echo on|off] [--baud N]
//              [--turnaround MS] [--link PATH] [--stats PATH] [--frame-log PATH] [--line-log PATH]
//              [--memories PATH]
//
// --stats names a file that holds the simulator's stats line (frames received, S-meter reads,
// bytes put on the line, byte time), rewritten at most twice a second, for benchmarks that
// watch the program from outside.
// With --frame-log every frame the program sends (FE FE .. FD) is appended to the file as one
// line of hex digits as soon as it is complete, so a test reads what the radio heard.
// With --line-log every frame on the line goes to the file in the order it was on the line: "> "
// and the hex of a frame the radio heard, "< " and the hex of one the radio put on the line
// itself (its answers and broadcasts; its echo of the program's frames is the program's frame),
// so a test reads the line's time between two frames off the bytes between them.
// With --memories the radio's memory banks are read from the file when the tool starts (when it
// is there) and written to it, whole, when the tool ends: one line per memory that holds data,
// "<bank> <number> <hex of its 1A 00 block>" (bank 1-5, number 0-109, the block from the bank
// byte on), so a test sets up the radio's memories and reads what became of them.
// SIGUSR1 presses the radio's own PTT (as its operator does on the microphone), SIGUSR2 lets go.
#include "simulator/MemoryFile.h"
#include "simulator/SimulatedRig.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "vyx-simpty: %s\n"
                 "usage: vyx-simpty [--model 7000|7100] [--address HEX] [--echo on|off] [--baud N]\n"
                 "                  [--turnaround MS] [--link PATH] [--stats PATH] [--frame-log PATH]\n"
                 "                  [--line-log PATH] [--memories PATH]\n",
                 why);
    return 2;
}

bool parseInt(const char* text, int base, int& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, base);
    if (errno || !end || *end || end == text || v < 0 || v > 10000000) return false;
    out = int(v);
    return true;
}

void writeAll(int fd, const std::uint8_t* data, int length) {
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd, data + done, std::size_t(length - done));
        if (n > 0) {
            done += int(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;  // nobody reads: the bytes are lost like on an open line
        }
    }
}

// Frames on the line, one line of hex each (with `prefix` before it). Bytes before a frame's FE FE
// are dropped; a frame longer than any CI-V frame is cut off and not written. `keep` picks the
// frames written. Written under `lock` when given (two assemblers share one file).
class FrameLog {
public:
    explicit FrameLog(std::FILE* file, const char* prefix = "", std::mutex* lock = nullptr,
                      std::function<bool(const std::string&)> keep = {})
        : file_(file), prefix_(prefix), lock_(lock), keep_(std::move(keep)) {}
    void feed(const std::uint8_t* data, int length) {
        for (int i = 0; i < length; ++i) {
            const std::uint8_t b = data[i];
            if (b == 0xFE && frame_.size() < 2) {
                frame_.push_back(char(b));
                continue;
            }
            if (frame_.size() < 2) {
                frame_.clear();
                continue;
            }
            frame_.push_back(char(b));
            if (b == 0xFD) {
                if (!keep_ || keep_(frame_)) write();
                frame_.clear();
            } else if (frame_.size() > kLongest) {
                frame_.clear();
            }
        }
    }

private:
    void write() {
        std::unique_lock<std::mutex> guard;
        if (lock_) guard = std::unique_lock<std::mutex>(*lock_);
        std::fputs(prefix_, file_);
        for (char x : frame_) std::fprintf(file_, "%02X", unsigned(std::uint8_t(x)));
        std::fputc('\n', file_);
        std::fflush(file_);
    }

    static constexpr std::size_t kLongest = 1024;
    std::FILE* file_;
    const char* prefix_;
    std::mutex* lock_;
    std::function<bool(const std::string&)> keep_;
    std::string frame_;
};

}  // namespace

int main(int argc, char** argv) {
    vyxsim::RigModel model = vyxsim::RigModel::IC7000;
    int address = -1;
    bool echo = true;
    int baud = 0;
    int turnaround = 0;
    std::string link;
    std::string stats;
    std::string frameLogPath;
    std::string lineLogPath;
    std::string memoriesPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--help" || a == "-h") {
            usage("serves the simulated transceiver on a pseudo-terminal");
            return 0;
        }
        if (!value) return usage(("missing value after " + a).c_str());
        ++i;
        if (a == "--model") {
            if (std::strcmp(value, "7000") == 0) model = vyxsim::RigModel::IC7000;
            else if (std::strcmp(value, "7100") == 0) model = vyxsim::RigModel::IC7100;
            else return usage("model is 7000 or 7100");
        } else if (a == "--address") {
            if (!parseInt(value, 16, address) || address < 1 || address > 0xDF) return usage("address is hex 01..DF");
        } else if (a == "--echo") {
            if (std::strcmp(value, "on") == 0) echo = true;
            else if (std::strcmp(value, "off") == 0) echo = false;
            else return usage("echo is on or off");
        } else if (a == "--baud") {
            if (!parseInt(value, 10, baud)) return usage("bad baud rate");
        } else if (a == "--turnaround") {
            if (!parseInt(value, 10, turnaround)) return usage("bad turnaround");
        } else if (a == "--link") {
            link = value;
        } else if (a == "--stats") {
            stats = value;
        } else if (a == "--frame-log") {
            frameLogPath = value;
        } else if (a == "--line-log") {
            lineLogPath = value;
        } else if (a == "--memories") {
            memoriesPath = value;
        } else {
            return usage(("unknown option " + a).c_str());
        }
    }

    std::FILE* frameLogFile = nullptr;
    if (!frameLogPath.empty() && !(frameLogFile = std::fopen(frameLogPath.c_str(), "ae"))) {
        std::perror("vyx-simpty: frame log");
        return 1;
    }
    FrameLog frameLog(frameLogFile);
    std::FILE* lineLogFile = nullptr;
    if (!lineLogPath.empty() && !(lineLogFile = std::fopen(lineLogPath.c_str(), "ae"))) {
        std::perror("vyx-simpty: line log");
        return 1;
    }
    std::mutex lineLogLock;
    FrameLog heardLog(lineLogFile, "> ", &lineLogLock);

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("vyx-simpty: openpty");
        return 1;
    }
    // Raw until the program opens it; our own slave descriptor keeps the master readable while
    // the program closes and reopens the port.
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);

    if (!link.empty()) {
        ::unlink(link.c_str());
        if (::symlink(name, link.c_str()) != 0) {
            std::perror("vyx-simpty: link");
            return 1;
        }
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigset_t handled = stopSignals;
    sigaddset(&handled, SIGUSR1);
    sigaddset(&handled, SIGUSR2);
    ::sigprocmask(SIG_BLOCK, &handled, nullptr);
    const int sigfd = ::signalfd(-1, &handled, SFD_CLOEXEC);

    vyxsim::SimulatedRig rig(model, address);
    rig.setEcho(echo);
    rig.setBaudRate(baud);
    rig.setTurnaroundMs(turnaround);
    rig.setKeepFrames(false);  // runs for hours; nobody reads the record
    if (!memoriesPath.empty() && !vyxsim::readMemoryFile(memoriesPath, rig)) {
        std::fprintf(stderr, "vyx-simpty: the memories of %s could not be read\n", memoriesPath.c_str());
        return 1;
    }
    // The radio's own frames, from its address; the echo of the program's frames comes from E0.
    const std::uint8_t radio = rig.address();
    FrameLog sentLog(lineLogFile, "< ", &lineLogLock,
                     [radio](const std::string& f) { return f.size() > 3 && std::uint8_t(f[3]) == radio; });
    rig.setOutputHandler([master, lineLogFile, &sentLog](const std::uint8_t* data, int length) {
        if (lineLogFile) sentLog.feed(data, length);
        writeAll(master, data, length);
    });

    std::printf("%s\n", name);
    std::fflush(stdout);
    std::fprintf(stderr, "vyx-simpty: IC-%s at %02X on %s, echo %s, baud %d\n",
                 model == vyxsim::RigModel::IC7100 ? "7100" : "7000", rig.address(), name, echo ? "on" : "off", baud);

    using Clock = std::chrono::steady_clock;
    Clock::time_point statsWritten{};
    auto writeStats = [&] {
        const auto now = Clock::now();
        if (stats.empty() || now - statsWritten < std::chrono::milliseconds(500)) return;
        statsWritten = now;
        // Written whole through a rename, so a reader never sees half a line.
        const std::string temporary = stats + ".new";
        if (FILE* f = std::fopen(temporary.c_str(), "wb")) {
            const QByteArray line = vyxsim::statsLine(rig.counters(), rig.byteTimeUs());
            std::fwrite(line.constData(), 1, std::size_t(line.size()), f);
            std::fclose(f);
            std::rename(temporary.c_str(), stats.c_str());
        }
    };
    writeStats();
    for (;;) {
        pollfd fds[2] = {{sigfd, POLLIN, 0}, {master, POLLIN, 0}};
        if (::poll(fds, 2, stats.empty() ? -1 : 500) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            signalfd_siginfo info{};
            if (::read(sigfd, &info, sizeof info) == ssize_t(sizeof info) &&
                (info.ssi_signo == SIGUSR1 || info.ssi_signo == SIGUSR2)) {
                rig.panelPtt(info.ssi_signo == SIGUSR1);
                std::fprintf(stderr, "vyx-simpty: the radio's own PTT %s\n", info.ssi_signo == SIGUSR1 ? "pressed" : "let go");
                continue;
            }
            break;
        }
        if (fds[1].revents & POLLIN) {
            std::uint8_t buf[512];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                if (frameLogFile) frameLog.feed(buf, int(n));
                if (lineLogFile) heardLog.feed(buf, int(n));
                rig.feed(buf, int(n));
            }
        }
        writeStats();
    }
    rig.setOutputHandler(nullptr);
    if (!memoriesPath.empty() && !vyxsim::writeMemoryFile(memoriesPath, rig))
        std::fprintf(stderr, "vyx-simpty: the memories could not be written to %s\n", memoriesPath.c_str());
    if (!link.empty()) ::unlink(link.c_str());
    ::close(master);
    ::close(slave);
    if (frameLogFile) std::fclose(frameLogFile);
    if (lineLogFile) std::fclose(lineLogFile);
    return 0;
}
