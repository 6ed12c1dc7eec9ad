#include "app/SerialPort.h"

#include "platform/ProgramThread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vyx {

namespace {
void signalFd(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}
void resetFd(int fd) {
    std::uint64_t v = 0;
    [[maybe_unused]] ssize_t n = ::read(fd, &v, sizeof v);
}
}  // namespace

CSerialPort::CSerialPort() = default;

CSerialPort::~CSerialPort() {
    endThread();
    tty_.close();
    if (shutdownFd_ >= 0) ::close(shutdownFd_);
    if (writeFd_ >= 0) ::close(writeFd_);
}

void CSerialPort::endThread() {
    if (thread_.joinable()) {
        signalFd(shutdownFd_);
        thread_.join();
    }
    threadAlive_ = false;
}

QString CSerialPort::settingsText() const {
    std::lock_guard<std::mutex> l(lock_);
    return settingsText_;
}

void CSerialPort::post(unsigned message, std::uintptr_t wParam) {
    if (owner_) owner_->postSerialMessage(message, wParam, portNumber_);
}

int CSerialPort::applyLine() {
    int e = tty_.setLine(baud_, parity_, dataBits_, stopBits_);
    return e;
}

int CSerialPort::Open(SerialOwner* owner, int port, int baud, char parity, int dataBits, int stopBits,
                      std::uint32_t eventMask, int, int rtsControl, int dtrControl) {
    ring_.clear();
    endThread();
    suspended_ = false;
    for (int* fd : {&shutdownFd_, &writeFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    owner_ = owner;
    portNumber_ = port;
    std::memset(writeBuffer_, 0, sizeof writeBuffer_);
    writeLength_ = 0;
    eventMask_ = eventMask;
    baud_ = baud;
    parity_ = parity;
    dataBits_ = dataBits;
    stopBits_ = stopBits;

    std::lock_guard<std::mutex> l(lock_);
    tty_.close();
    settingsText_ = QString::asprintf("baud=%d parity=%c data=%d stop=%d", baud, parity, dataBits, stopBits);
    const QString path = SerialPortMap::devicePath(port);
    if (path.isEmpty() || tty_.open(path) != 0) return 0;
    // Each setting is tried; the owner hears of a refused one, the port stays open.
    for (int e : {applyLine(), tty_.setDtrControl(dtrControl), tty_.setRtsControl(rtsControl)})
        if (e != 0) post(WM_SERIAL_ERROR, std::uintptr_t(e));
    tty_.flushBoth();
    return 1;
}

bool CSerialPort::StartEventThread() {
    if (!tty_.isOpen() || thread_.joinable()) return false;
    resetFd(shutdownFd_);
    {
        // Purged here rather than on the new thread, so nothing that arrives after the start
        // is lost.
        std::lock_guard<std::mutex> l(lock_);
        tty_.flushBoth();
    }
    threadAlive_ = true;
    thread_ = startProgramThread("vyx-serial", [this] { eventThread(); });
    return true;
}

void CSerialPort::SuspendEventThread() { suspended_ = true; }

namespace {
timespec toTimespec(std::chrono::nanoseconds d) {
    const long long ns = std::max<long long>(0, d.count());
    return timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
}
}  // namespace

std::chrono::steady_clock::time_point CSerialPort::restOfFrameDue(int bytesRead,
                                                                  std::chrono::steady_clock::time_point from) const {
    // Only after bytes came: a frame whose rest stays away is then waited for on the tty.
    const int rest = bytesRead > 0 ? ring_.bytesToFrameEnd() : 0;
    if (rest <= 0) return {};
    return from + tty_.lineTime(rest);
}

void CSerialPort::eventThread() {
    using Clock = std::chrono::steady_clock;
    bool hungUp = false;
    // While the rest of a frame is on its way the tty is not watched: its bytes are read together
    // once the time they take on the line has passed, instead of one wake-up for each.
    Clock::time_point restDue{};
    for (;;) {
        pollfd fds[3] = {{shutdownFd_, POLLIN, 0}, {tty_.fd(), POLLIN, 0}, {writeFd_, POLLIN, 0}};
        const bool waitingForRest = restDue != Clock::time_point{} && !hungUp && !suspended_;
        // After a hang-up the tty reports it on every poll: look at it again only now and then.
        const bool watchTty = !hungUp && !suspended_ && !waitingForRest;
        if (!watchTty) fds[1].fd = -1;
        timespec timeout{};
        const timespec* limit = nullptr;
        if (waitingForRest) {
            timeout = toTimespec(restDue - Clock::now());
            limit = &timeout;
        } else if (!watchTty) {
            timeout = toTimespec(std::chrono::milliseconds(100));
            limit = &timeout;
        }
        const int r = ::ppoll(fds, 3, limit, nullptr);
        if (r < 0 && errno != EINTR) {
            post(WM_SERIAL_ERROR, std::uintptr_t(errno));
            continue;
        }
        if (fds[0].revents & POLLIN) break;
        if (fds[1].revents) {
            int bytesRead = 0;
            const int readError = lineEvent(bytesRead);
            restDue = restOfFrameDue(bytesRead, Clock::now());
            if ((fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) && tty_.bytesQueued() == 0) {
                // A line that hung up is reported once, whatever its last read said.
                hungUp = true;
                restDue = {};
                post(WM_SERIAL_ERROR, std::uintptr_t(EIO));
            } else if (readError != 0) {
                post(WM_SERIAL_ERROR, std::uintptr_t(readError));
            }
        } else if (waitingForRest && Clock::now() >= restDue) {
            int bytesRead = 0;
            // A failed read is left to the next look at the tty, which tells a hang-up once.
            if (lineEvent(bytesRead) != 0) bytesRead = 0;
            // What still comes follows what was due now, however late this thread woke.
            restDue = restOfFrameDue(bytesRead, restDue - tty_.lineTime(0));
        } else if (r == 0 && hungUp) {
            pollfd probe{tty_.fd(), POLLIN, 0};
            ::poll(&probe, 1, 0);
            if (!(probe.revents & (POLLERR | POLLHUP | POLLNVAL))) hungUp = false;
        }
        if (fds[2].revents & POLLIN) {
            const Clock::time_point writeStart = doWrite();
            // The echo of the frame comes back as it goes out: it is read whole once it is in.
            if (const int echo = ring_.echoBytesDue(); echo > 0 && writeStart != Clock::time_point{})
                restDue = std::max(restDue, writeStart + tty_.lineTime(echo));
        }
    }
    threadAlive_ = false;
}

int CSerialPort::lineEvent(int& bytesRead) {
    // The events the port was told to wait for, in this order.
    static const std::pair<std::uint32_t, unsigned> kEvents[] = {
        {EV_CTS, WM_SERIAL_CTS}, {EV_RXFLAG, WM_SERIAL_RXFLAG}, {EV_BREAK, WM_SERIAL_BREAK},
        {EV_ERR, WM_SERIAL_ERROR}, {EV_RING, WM_SERIAL_RING}};
    for (const auto& [bit, message] : kEvents)
        if (eventMask_ & bit) post(message, 0);
    bytesRead = 0;
    return (eventMask_ & EV_RXCHAR) ? readQueued(bytesRead) : 0;
}

int CSerialPort::readQueued(int& bytesRead) {
    // Whatever the line holds is taken in one read; the thread then sleeps in poll() until more
    // arrives.
    std::uint8_t buf[kReadBlock];
    for (;;) {
        if (suspended_) return 0;
        ssize_t n;
        {
            std::lock_guard<std::mutex> l(lock_);
            n = ::read(tty_.fd(), buf, sizeof buf);
        }
        if (n > 0) {
            bytesRead += int(n);
            for (ssize_t i = 0; i < n; ++i) ring_.assemble(buf[i], owner_);
            if (n < ssize_t(sizeof buf)) return 0;
            continue;  // the block was full: more may wait
        }
        // Nothing there (a raw tty says so with 0 or EAGAIN).
        if (n == 0 || errno == EAGAIN || errno == EINTR) return 0;
        return errno;
    }
}

std::chrono::steady_clock::time_point CSerialPort::doWrite() {
    resetFd(writeFd_);
    int e;
    std::chrono::steady_clock::time_point start{};
    {
        std::lock_guard<std::mutex> l(lock_);
        // Only what still waits to go out is dropped; bytes received meanwhile stay for the reader.
        tty_.flushOutput();
        start = std::chrono::steady_clock::now();
        e = tty_.writeAll(writeBuffer_, writeLength_, kWriteTimeoutMs);
        if (e == 0 && writeLength_ > 0) ring_.wrote(writeBuffer_, writeLength_);
    }
    if (e != 0) {
        post(WM_SERIAL_ERROR, std::uintptr_t(e));
        start = {};
    }
    {
        std::lock_guard<std::mutex> l(doneMutex_);
        writeDone_ = true;
    }
    doneCv_.notify_all();
    return start;
}

void CSerialPort::Write(const std::uint8_t* bytes, int length) {
    if (length <= 0 || !thread_.joinable()) return;
    if (length > kWriteBufferSize) length = kWriteBufferSize;
    {
        std::lock_guard<std::mutex> l(doneMutex_);
        writeDone_ = false;
    }
    {
        std::lock_guard<std::mutex> l(lock_);
        std::memcpy(writeBuffer_, bytes, std::size_t(length));
        writeLength_ = length;
    }
    signalFd(writeFd_);
    std::unique_lock<std::mutex> l(doneMutex_);
    doneCv_.wait_for(l, std::chrono::milliseconds(kWriteWaitMs), [this] { return writeDone_; });
}

bool CSerialPort::SetRtsControl(int value) {
    int e;
    {
        std::lock_guard<std::mutex> l(lock_);
        e = tty_.setRtsControl(value);
        if (e == 0) e = applyLine();
    }
    if (e != 0) post(WM_SERIAL_ERROR, std::uintptr_t(e));
    return e == 0;
}

bool CSerialPort::SetDtrControl(int value) {
    int e;
    {
        std::lock_guard<std::mutex> l(lock_);
        e = tty_.setDtrControl(value);
        if (e == 0) e = applyLine();
    }
    if (e != 0) post(WM_SERIAL_ERROR, std::uintptr_t(e));
    return e == 0;
}

}  // namespace vyx
