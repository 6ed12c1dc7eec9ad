/*
 * Runs a TCP server for one client at a time on its own thread. acceptLoop takes a connection and
 * serveClient reads it into a LanFrameQueue. Each complete frame is logged in frames_, shown to
 * the observer and answered by handle. Settings and handlers live under mutex_ and are copied out
 * before any send or callback, while writes to the client are serialized by writeMutex_. An audio
 * parameter frame can start an RTP session that uses ToneDevices as its sound card; stopAudio ends
 * it when the client goes or the server stops.
 */
#include "simulator/lanserver/LanServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vyxsim {

using namespace vyx::net;

LanServer::LanServer() = default;

LanServer::~LanServer() { stop(); }

// A second start while listening returns false. With port 0 the kernel picks the port, and
// getsockname below reads it back into port_.
bool LanServer::start(const QString& address, std::uint16_t port) {
    if (listenFd_.load() >= 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    socklen_t len = sizeof(a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    stopping_ = false;
    // listenFd_ must be set before the thread starts, because acceptLoop polls it right away.
    listenFd_ = fd;
    thread_ = std::thread([this] { acceptLoop(); });
    return true;
}

// The order matters. stopping_ ends both loops within one 50 ms poll, and shutdown makes a blocked
// recv return 0. The listening socket is closed only after the join, so acceptLoop never polls a
// closed descriptor.
void LanServer::stop() {
    stopping_ = true;
    dropClient();
    if (thread_.joinable())
        thread_.join();
    stopAudio();
    const int fd = listenFd_.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

void LanServer::setPassword(const QByteArray& plain) { std::lock_guard l(mutex_); password_ = plain; }
void LanServer::setScrambleTable(const ScrambleTable& table) { std::lock_guard l(mutex_); table_ = table; }
void LanServer::setRefuseLogin(bool on) { std::lock_guard l(mutex_); refuse_ = on; }
void LanServer::setVersionMode(VersionMode mode) { std::lock_guard l(mutex_); versionMode_ = mode; }
void LanServer::setVersionText(const QByteArray& text) { std::lock_guard l(mutex_); versionText_ = text; }
void LanServer::setAudioParams(const QByteArray& block) { std::lock_guard l(mutex_); audioParams_ = block; }
void LanServer::setServeAudio(bool on) { std::lock_guard l(mutex_); serveAudio_ = on; }
void LanServer::setReportConnected(bool on) { std::lock_guard l(mutex_); reportConnected_ = on; }
void LanServer::setLoginReply(const QByteArray& payload) { std::lock_guard l(mutex_); loginReply_ = payload; }
void LanServer::setCivHandler(std::function<void(const QByteArray&)> h) { std::lock_guard l(mutex_); civHandler_ = std::move(h); }
void LanServer::setPttHandler(std::function<void(bool)> h) { std::lock_guard l(mutex_); pttHandler_ = std::move(h); }
void LanServer::setFrameObserver(std::function<void(int, const QByteArray&)> o) { std::lock_guard l(mutex_); observer_ = std::move(o); }

namespace {
// Copies the observer under the lock and calls it unlocked. An observer that calls a setter, which
// takes the non-recursive mutex_, therefore does not deadlock.
void notify(std::mutex& m, const std::function<void(int, const QByteArray&)>& observer, int type,
            const QByteArray& payload) {
    std::function<void(int, const QByteArray&)> o;
    {
        std::lock_guard l(m);
        o = observer;
    }
    if (o)
        o(type, payload);
}
}  // namespace

// Holds writeMutex_ for the whole frame, so sends from the rig and from the server thread never
// interleave. Partial sends are resumed and EINTR is retried. MSG_NOSIGNAL turns a closed peer
// into a false return instead of SIGPIPE.
bool LanServer::writeAll(int fd, const QByteArray& bytes) {
    std::lock_guard l(writeMutex_);
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::send(fd, p, std::size_t(left), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

bool LanServer::sendRaw(const QByteArray& bytes) {
    const int fd = clientFd_.load();
    return fd >= 0 && writeAll(fd, bytes);
}

bool LanServer::sendFrame(std::uint8_t type, const QByteArray& payload) { return sendRaw(BuildFrame(type, payload)); }
bool LanServer::sendCiv(const QByteArray& bytes) { return sendFrame(LAN_CIV, bytes); }

// Only shuts the socket down. acceptLoop still owns the descriptor and closes it once serveClient
// returns.
void LanServer::dropClient() {
    const int fd = clientFd_.load();
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// The 50 ms poll timeout lets stopping_ be rechecked. The observer sees type -1 on connect and -2
// after the close.
void LanServer::acceptLoop() {
    while (!stopping_.load()) {
        pollfd p{listenFd_.load(), POLLIN, 0};
        if (::poll(&p, 1, 50) != 1)
            continue;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof(peer);
        const int fd = ::accept4(listenFd_.load(), reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
            std::lock_guard l(mutex_);
            clientAddress_ = QString::fromLatin1(text);
        }
        ++connections_;
        clientFd_ = fd;
        notify(mutex_, observer_, -1, {});
        serveClient(fd);  // one client at a time, as the radio has one line
        stopAudio();
        {
            std::lock_guard l(writeMutex_);
            clientFd_ = -1;
            ::close(fd);
        }
        notify(mutex_, observer_, -2, {});
        changed_.notify_all();
    }
}

// The queue joins frames split across reads, and one read may yield several frames. A peer close
// (recv 0) or an error returns; EINTR is retried.
void LanServer::serveClient(int fd) {
    LanFrameQueue queue;
    std::uint8_t buffer[4096];
    while (!stopping_.load()) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, 50);
        if (r == 0)
            continue;
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        queue.PutBytes(buffer, std::size_t(n));
        while (LanFrameSlot* frame = queue.Pop()) {
            {
                std::lock_guard l(mutex_);
                // Each frame is logged and waiters are woken before it is handled. A test waiting
                // for a frame can therefore see it before its answer has gone out.
                frames_.append({frame->type(), frame->payloadBytes()});
            }
            changed_.notify_all();
            notify(mutex_, observer_, frame->type(), frame->payloadBytes());
            handle(*frame);
            queue.Release(frame);
        }
    }
}

// Each case copies what it needs under mutex_ and unlocks before sending or calling a handler. A
// CIV handler whose rig answers at once through sendCiv therefore does not block on mutex_.
void LanServer::handle(const LanFrameSlot& frame) {
    const QByteArray payload = frame.payloadBytes();
    std::unique_lock l(mutex_);
    switch (frame.type()) {
    case LAN_VERSION_REQUEST: {
        const VersionMode mode = versionMode_;
        const QByteArray text = mode == VersionMode::Old ? QByteArray("1.9.5") : versionText_;
        l.unlock();
        // Missing sends nothing, so the client's version request goes unanswered.
        if (mode != VersionMode::Missing)
            sendFrame(LAN_VERSION, text);
        break;
    }
    case LAN_LOGIN: {
        // A non-null loginReply_ replaces the "1"/"0" answer but not the check. LAN_CONNECTED
        // still follows only an accepted password.
        const bool ok = !refuse_ && payload == ScramblePassword(password_, table_);
        const bool report = reportConnected_;
        const QByteArray fixed = loginReply_;
        l.unlock();
        sendFrame(LAN_LOGIN, !fixed.isNull() ? fixed : ok ? QByteArray("1") : QByteArray("0"));
        if (ok && report)
            sendFrame(LAN_CONNECTED);
        break;
    }
    case LAN_AUDIO_PARAMS: {
        const QByteArray block = audioParams_;
        const bool serve = serveAudio_;
        l.unlock();
        sendFrame(LAN_AUDIO_PARAMS, block);
        // The block goes back unchanged. A session starts only when serving is on and the first
        // byte, the enable, is nonzero.
        if (serve && !block.isEmpty() && block[0] != 0)
            startAudio(clientFd_.load(), block);
        break;
    }
    case LAN_CIV: {
        auto handler = civHandler_;
        l.unlock();
        if (handler)
            handler(payload);
        break;
    }
    case LAN_PTT: {
        auto handler = pttHandler_;
        l.unlock();
        // An empty payload counts as PTT off.
        ptt_ = !payload.isEmpty() && payload[0] != 0;
        if (handler)
            handler(ptt_.load());
        break;
    }
    case LAN_OPEN_COM:
        openCom_ = payload.isEmpty() ? 0 : std::uint8_t(payload[0]);
        break;
    case LAN_CLOSE_COM:
        openCom_ = -1;
        break;
    default:
        break;
    }
}

namespace {
// Bytes past the end read as 0, so a short block yields zeros. blockInt is little-endian: bytes 08
// 07 00 00 give 0x0708 = 1800.
std::uint8_t byteAt(const QByteArray& b, int at) { return at < b.size() ? std::uint8_t(b[at]) : 0; }
std::int32_t blockInt(const QByteArray& b, int at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(at + i < b.size() ? b[at + i] : 0);
    return std::int32_t(v);
}
// Returns the IPv4 address in host order, or 0 if the call fails.
std::uint32_t endAddress(int fd, bool peer) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return r == 0 ? ntohl(a.sin_addr.s_addr) : 0;
}
}  // namespace

void LanServer::startAudio(int fd, const QByteArray& block) {
    std::lock_guard l(audioMutex_);
    // Does nothing while a session runs, so a repeated parameter request keeps the first session.
    if (audio_ || fd < 0)
        return;
    // The server's side of the block: what the client sends, it receives, and the other way.
    vyx::net::AudioSessionConfig c;
    c.localAddress = endAddress(fd, false);
    c.destination = endAddress(fd, true);
    // Little-endian port, e.g. 5004 = 0x138C is carried as bytes 8C 13.
    c.portBase = std::uint16_t(byteAt(block, 2) | byteAt(block, 3) << 8);
    c.destinationPort = c.portBase;
    c.encoding = blockInt(block, 4);
    c.speexBand = blockInt(block, 8);
    c.speexIncomingPt = byteAt(block, 13);
    c.speexOutgoingPt = byteAt(block, 12);
    // Packet size is never below 1800, even for a zero field.
    c.maxPacketSize = std::max(1800, blockInt(block, 24));
    c.cname = "VYXServer2@test";
    auto session = std::make_unique<vyx::net::RtpAudioSession>(tone_);
    int code = 0;
    QString text;
    if (session->start(c, &code, &text)) {
        audio_ = std::move(session);
        audioError_ = 0;
    } else {
        // A failed start keeps the session's code; a later success resets it to 0.
        audioError_ = code;
    }
}

// Takes the session out under audioMutex_ and tears it down unlocked, so audioRunning and the
// other getters do not wait on teardown.
void LanServer::stopAudio() {
    std::unique_ptr<vyx::net::RtpAudioSession> session;
    {
        std::lock_guard l(audioMutex_);
        session = std::move(audio_);
    }
    if (session)
        session->teardown();
}

bool LanServer::audioRunning() const {
    std::lock_guard l(audioMutex_);
    return audio_ && audio_->running();
}

int LanServer::audioErrorCode() const {
    std::lock_guard l(audioMutex_);
    return audioError_;
}

std::chrono::steady_clock::time_point LanServer::firstAudioPacketTime() const {
    std::lock_guard l(audioMutex_);
    return audio_ ? audio_->firstSendTime() : std::chrono::steady_clock::time_point{};
}

std::uint32_t LanServer::audioSsrc() const {
    std::lock_guard l(audioMutex_);
    return audio_ ? audio_->ssrc() : 0;
}

QList<LanFrameRecord> LanServer::frames() const {
    std::lock_guard l(mutex_);
    return frames_;
}

QList<std::uint8_t> LanServer::types() const {
    std::lock_guard l(mutex_);
    QList<std::uint8_t> out;
    for (const auto& f : frames_)
        out.append(f.type);
    return out;
}

void LanServer::clearFrames() {
    std::lock_guard l(mutex_);
    frames_.clear();
}

// Each appended frame notifies changed_. Returns false if fewer than count frames are logged
// within timeoutMs; clearFrames does not wake waiters.
bool LanServer::waitForFrames(int count, int timeoutMs) const {
    std::unique_lock l(mutex_);
    return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return frames_.size() >= count; });
}

bool LanServer::waitForType(std::uint8_t type, int timeoutMs) const {
    std::unique_lock l(mutex_);
    return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] {
        for (const auto& f : frames_)
            if (f.type == type)
                return true;
        return false;
    });
}

// Polls clientFd_ every 5 ms and checks once more at the deadline.
bool LanServer::waitForDisconnect(int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (clientFd_.load() < 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return clientFd_.load() < 0;
}

QString LanServer::clientAddress() const {
    std::lock_guard l(mutex_);
    return clientAddress_;
}

}  // namespace vyxsim
