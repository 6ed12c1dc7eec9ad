#include "app/SerialEx.h"

#include "platform/ProgramThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vyx {

CSerialEx::CSerialEx() = default;

CSerialEx::~CSerialEx() {
    StopListener(-1);
    Close();
}

bool CSerialEx::OpenCiv(SerialOwner* owner, int port, int baud, char parity, int dataBits, int stopBits,
                        int, int, int rtsControl, int dtrControl) {
    StopListener(-1);
    Close();
    ring_.clear();
    owner_ = owner;
    portNumber_ = port;
    const QString path = SerialPortMap::devicePath(port);
    long e = path.isEmpty() ? ENOENT : tty_.open(path);
    if (e == 0) e = tty_.setLine(baud, parity, dataBits, stopBits);
    if (e == 0) e = SetDtrControl(dtrControl);
    if (e == 0) e = SetRtsControl(rtsControl);
    if (e != 0) {
        lastError_ = e;
        Close();
        return false;
    }
    return true;
}

long CSerialEx::StartListener() {
    if (!tty_.isOpen()) return lastError_ = EBADF;
    if (thread_.joinable()) return 0;
    if (stopFd_ < 0) stopFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    stop_ = false;
    listening_ = true;
    thread_ = startProgramThread("vyx-serialex", [this] { listener(); });
    return 0;
}

long CSerialEx::StopListener(int timeoutMs) {
    if (!thread_.joinable()) return 0;
    stop_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(stopFd_, &one, sizeof one);
    if (timeoutMs >= 0) {
        // The listener ends within one poll turn; a wait limit only bounds how long we look.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (listening_ && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
    std::uint64_t v = 0;
    n = ::read(stopFd_, &v, sizeof v);
    return 0;
}

long CSerialEx::Close() {
    StopListener(-1);
    tty_.close();
    if (stopFd_ >= 0) ::close(stopFd_);
    stopFd_ = -1;
    return 0;
}

int CSerialEx::readQueued() {
    if (wrotePending_.exchange(false)) {
        std::lock_guard<std::mutex> l(writtenMutex_);
        ring_.wrote(written_.data(), writtenLength_);
    }
    int bytesRead = 0;
    while (tty_.bytesQueued() > 0) {
        std::uint8_t buf[kReadBlock];
        const ssize_t n = ::read(tty_.fd(), buf, sizeof buf);
        if (n <= 0) {
            if (n < 0 && errno != EAGAIN && errno != EINTR) lastError_ = errno;
            break;
        }
        bytesRead += int(n);
        for (ssize_t i = 0; i < n; ++i) ring_.assemble(buf[i], owner_);
    }
    return bytesRead;
}

void CSerialEx::listener() {
    bool hungUp = false;
    // Bytes taken by the last read: when they began a frame whose length is known, the listener
    // sleeps for the time the rest takes on the line and reads it together, instead of waking for
    // each byte.
    int lastRead = 0;
    using Clock = std::chrono::steady_clock;
    Clock::time_point restFrom{};  // when the bytes still to come began to come
    while (!stop_) {
        const int rest = lastRead > 0 && !hungUp ? ring_.bytesToFrameEnd() : 0;
        if (rest > 0) {
            const Clock::time_point due = restFrom + tty_.lineTime(rest);
            const long long ns = std::max<long long>(0, std::chrono::nanoseconds(due - Clock::now()).count());
            const timespec timeout{time_t(ns / 1000000000), long(ns % 1000000000)};
            pollfd stopOnly{stopFd_, POLLIN, 0};
            const int r = ::ppoll(&stopOnly, 1, &timeout, nullptr);
            if (stop_ || (r > 0 && (stopOnly.revents & POLLIN))) break;
            lastRead = readQueued();
            // What still comes follows what was due now, however late this thread woke.
            restFrom = due - tty_.lineTime(0);
            continue;
        }
        pollfd fds[2] = {{stopFd_, POLLIN, 0}, {hungUp ? -1 : tty_.fd(), POLLIN, 0}};
        const int r = ::poll(fds, 2, hungUp ? 100 : -1);
        if (r < 0) {
            if (errno == EINTR) continue;
            lastError_ = errno;
            break;
        }
        if (stop_ || (fds[0].revents & POLLIN)) break;
        if (hungUp) {
            pollfd probe{tty_.fd(), POLLIN, 0};
            ::poll(&probe, 1, 0);
            hungUp = probe.revents & (POLLERR | POLLHUP | POLLNVAL);
            continue;
        }
        if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) lastError_ = EIO;
        // Whatever is queued is read now, also when a line error came with it.
        lastRead = readQueued();
        restFrom = Clock::now();
        if (lastRead == 0 && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) hungUp = true;
    }
    listening_ = false;
}

long CSerialEx::Write(const std::uint8_t* bytes, int length) {
    std::lock_guard<std::mutex> l(writeMutex_);
    if (!tty_.isOpen()) return lastError_ = EBADF;
    if (bytes && length > 0) {
        // Told to the listener before the bytes go out, so it knows their echo when it comes.
        std::lock_guard<std::mutex> l(writtenMutex_);
        writtenLength_ = std::min<int>(length, int(written_.size()));
        std::copy(bytes, bytes + writtenLength_, written_.begin());
        wrotePending_ = true;
    }
    const int e = tty_.writeAll(bytes, length, kWriteTimeoutMs);
    if (e != 0) lastError_ = e;
    return e;
}

long CSerialEx::SetDtrControl(int value) {
    const int e = tty_.setDtrControl(value);
    if (e != 0) lastError_ = e;
    return e;
}

long CSerialEx::SetRtsControl(int value) {
    const int e = tty_.setRtsControl(value);
    if (e != 0) lastError_ = e;
    return e;
}

}  // namespace vyx
