#include "netdriver/SocketComm.h"

#include "platform/ProgramThread.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vyx::net {

namespace {

// host text and service text -> IPv4 socket address. A dotted address is taken as it is; any
// other host text is looked up, the empty text as this machine's own name. A service starting
// with a digit is a port number, otherwise a service name (unknown: port 0). Fails when the
// lookup fails or address and port are both 0.
bool buildAddress(const QString& host, const QString& service, sockaddr_in* out) {
    std::memset(out, 0, sizeof(*out));
    out->sin_family = AF_INET;
    QByteArray h = host.toUtf8();
    if (h.isEmpty()) {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0)
            return false;
        h = QByteArray(name);
    }
    if (inet_pton(AF_INET, h.constData(), &out->sin_addr) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* res = nullptr;
        if (h.isEmpty() || getaddrinfo(h.constData(), nullptr, &hints, &res) != 0 || !res)
            return false;
        out->sin_addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
        freeaddrinfo(res);
    }
    const QByteArray s = service.toUtf8();
    if (!s.isEmpty() && s[0] >= '0' && s[0] <= '9') {
        out->sin_port = htons(std::uint16_t(std::strtoul(s.constData(), nullptr, 10)));
    } else if (servent* se = s.isEmpty() ? nullptr : getservbyname(s.constData(), "tcp")) {
        out->sin_port = std::uint16_t(se->s_port);
    }
    return !(out->sin_addr.s_addr == 0 && out->sin_port == 0);
}

}  // namespace

CSocketComm::CSocketComm() = default;

CSocketComm::~CSocketComm() {
    // Derived parts are gone by now; the owner stops the socket before. Make sure anyway.
    stopping_ = true;
    const int fd = fd_.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    if (thread_.joinable()) {
        if (std::this_thread::get_id() == thread_.get_id())
            thread_.detach();
        else
            thread_.join();
    }
    closeFd();
}

bool CSocketComm::ConnectBound(const QString& destination, const QString& service, int family, int type,
                               const QString& localAddress) {
    std::lock_guard life(lifeMutex_);
    if (fd_.load() >= 0 || family != AF_INET)
        return false;
    joinFinishedThread({});
    const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    auto fail = [fd] {
        ::close(fd);
        return false;
    };
    if (!localAddress.isEmpty()) {
        sockaddr_in local{};
        if (!buildAddress(localAddress, QStringLiteral("0"), &local))
            return fail();
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
            return fail();
    }
    sockaddr_in remote{};
    if (!buildAddress(destination, service, &remote))
        return fail();

    // Connect with a time limit, so an unreachable host never hangs the caller for minutes.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) != 0) {
        if (errno != EINPROGRESS)
            return fail();
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, connectTimeoutMs_) != 1)
            return fail();
        int err = 0;
        socklen_t len = sizeof(err);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)
            return fail();
    }
    ::fcntl(fd, F_SETFL, flags);
    timeval tv{sendTimeoutMs_ / 1000, (sendTimeoutMs_ % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    stopping_ = false;
    fd_ = fd;
    return true;
}

bool CSocketComm::WatchComm() {
    std::lock_guard life(lifeMutex_);
    if (fd_.load() < 0 || running_.load())
        return false;
    joinFinishedThread({});
    stopping_ = false;
    finished_ = false;
    running_ = true;
    thread_ = vyx::startProgramThread("vyx-lanrecv", [this] { run(); });
    return true;
}

bool CSocketComm::WriteComm(const void* bytes, std::size_t length) {
    std::lock_guard lock(writeMutex_);
    const int fd = fd_.load();
    if (fd < 0 || !running_.load() || stopping_.load())
        return false;
    const auto* p = static_cast<const char*>(bytes);
    std::size_t left = length;
    while (left > 0) {
        const ssize_t n = ::send(fd, p, left, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            left -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A time-out (EAGAIN from SO_SNDTIMEO) or an error: the link is gone. Shut it down so the
        // receive thread reports the drop.
        ::shutdown(fd, SHUT_RDWR);
        return false;
    }
    return true;
}

void CSocketComm::run() {
    threadId_ = std::this_thread::get_id();
    std::uint8_t buffer[kMaxReadChunk];
    const int fd = fd_.load();
    bool dropped = false;
    while (!stopping_.load()) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 100);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            dropped = true;
            break;
        }
        if (r == 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0) {
            dropped = true;
            break;
        }
        OnDataReceived(buffer, std::size_t(n));
    }
    running_ = false;
    if (dropped && !stopping_.load())
        OnConnectionEvent(EventDropped);
    if (stopping_.load())
        closeFd();  // a stop asked for from this very thread leaves the closing to it
    threadId_ = std::thread::id{};
    finished_ = true;
}

void CSocketComm::joinFinishedThread(const std::function<void()>& pump) {
    if (!thread_.joinable())
        return;
    if (std::this_thread::get_id() == thread_.get_id())
        return;
    while (!finished_.load()) {
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    thread_.join();
}

void CSocketComm::closeFd() {
    std::lock_guard lock(writeMutex_);
    const int fd = fd_.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

namespace {
std::uint32_t endAddress(int fd, bool peer) {
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return r == 0 && a.sin_family == AF_INET ? ntohl(a.sin_addr.s_addr) : 0;
}
}  // namespace

std::uint32_t CSocketComm::LocalAddress() const { return endAddress(fd_.load(), false); }
std::uint32_t CSocketComm::PeerAddress() const { return endAddress(fd_.load(), true); }

void CSocketComm::StopComm(const std::function<void()>& pump) {
    stopping_ = true;
    const int fd = fd_.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);  // wakes a blocked write and the reader
    if (onReceiveThread()) {
        // The thread ends after the current chunk and closes the socket itself.
        return;
    }
    std::lock_guard life(lifeMutex_);
    joinFinishedThread(pump);
    closeFd();
    running_ = false;
}

}  // namespace vyx::net
