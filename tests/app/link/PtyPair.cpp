/*
 * Implements the test helpers declared alongside it: a pseudo-terminal pair whose master the test
 * reads and writes without blocking, and two recorders that keep what the code under test hands
 * them. PtyPair opens the pair in raw mode and keeps the slave descriptor until closeMaster or
 * destruction. It polls the master with bounded waits, so neither write nor read can hang. Each
 * recorder stores under one mutex and notifies a condition variable after the lock is released.
 * Its waits re-check a predicate, so a caller on any thread can wait for a count of frames or a
 * given message id.
 */
#include "PtyPair.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace linktest {

PtyPair::PtyPair() {
    int slave = -1;
    char name[256] = {};
    // A failing openpty throws, so no object exists without a master; name receives the slave's
    // device path.
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    // Raw mode on the slave passes the engine's bytes through unchanged, with no echo or line
    // editing.
    termios t{};
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slave, TCSANOW, &t);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slavePath_ = QString::fromLocal8Bit(name);
    // The slave stays open here only as long as it takes the engine to open it; keeping it
    // would hold off the hang-up a closed master gives.
    slaveKeep_ = slave;
}

PtyPair::~PtyPair() {
    closeMaster();
    if (slaveKeep_ >= 0) ::close(slaveKeep_);
}

void PtyPair::write(const QByteArray& bytes) {
    int done = 0;
    while (done < bytes.size()) {
        // Loops until every byte is out. A short write advances done. EAGAIN, EINTR or a zero
        // return waits up to 100 ms for room and retries. Any other error gives up silently and
        // leaves the rest unsent.
        const ssize_t n = ::write(master_, bytes.constData() + done, bytes.size() - done);
        if (n > 0) done += int(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        else {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
    }
}

// Reads in chunks of up to 512 bytes, so the result can exceed count. It returns early with what
// it has when the deadline passes or a hard read error occurs.
QByteArray PtyPair::read(int count, int timeoutMs) {
    QByteArray out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        // A poll time-out or error goes round again. The remaining time is recomputed each pass,
        // so the deadline still ends the loop.
        if (::poll(&p, 1, int(left)) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) out.append(buf, int(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    return out;
}

// Both descriptors are reset to -1, so a second call, including the destructor's, closes nothing
// twice. The kept slave is closed first so the master's close is seen as a hang-up.
void PtyPair::closeMaster() {
    if (slaveKeep_ >= 0) {
        ::close(slaveKeep_);
        slaveKeep_ = -1;
    }
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void RecordingOwner::sendCivFrame(const std::uint8_t* bytes, int length) {
    {
        std::lock_guard<std::mutex> l(mutex_);
        // A zero or negative length is stored as an empty frame, so the count still grows by one
        // per call.
        frames_.push_back(length > 0 ? QByteArray(reinterpret_cast<const char*>(bytes), length) : QByteArray());
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    cv_.notify_all();
}

void RecordingOwner::postSerialMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    {
        std::lock_guard<std::mutex> l(mutex_);
        messages_.push_back({message, wParam, lParam});
    }
    cv_.notify_all();
}

bool RecordingOwner::waitFrames(int count, int timeoutMs) {
    std::unique_lock<std::mutex> l(mutex_);
    // Frames that arrived before the call count too. The call returns true as soon as at least
    // count exist, and false only on time-out.
    return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return int(frames_.size()) >= count; });
}

bool RecordingOwner::waitMessage(unsigned message, int timeoutMs) {
    std::unique_lock<std::mutex> l(mutex_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] {
        // Any recorded message with this id satisfies the wait, including one an earlier wait
        // already matched.
        for (const auto& m : messages_)
            if (m.message == message) return true;
        return false;
    });
}

std::vector<QByteArray> RecordingOwner::frames() {
    std::lock_guard<std::mutex> l(mutex_);
    // Returns a copy taken under the lock, so the caller can inspect it while other threads keep
    // pushing.
    return frames_;
}

std::vector<RecordingOwner::Message> RecordingOwner::messages() {
    std::lock_guard<std::mutex> l(mutex_);
    return messages_;
}

bool RecordingSink::PushReceived(const std::uint8_t* frame, int length) {
    {
        std::lock_guard<std::mutex> l(mutex_);
        frames_.emplace_back(reinterpret_cast<const char*>(frame), length);
    }
    cv_.notify_all();
    // Every frame is reported as accepted.
    return true;
}

bool RecordingSink::waitFrames(int count, int timeoutMs) {
    std::unique_lock<std::mutex> l(mutex_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return int(frames_.size()) >= count; });
}

std::vector<QByteArray> RecordingSink::frames() {
    std::lock_guard<std::mutex> l(mutex_);
    return frames_;
}

}  // namespace linktest
