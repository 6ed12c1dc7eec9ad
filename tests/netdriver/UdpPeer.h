#pragma once
// The far end of an audio link for the tests: an RTP and an RTCP socket on an even port pair of
// a loopback address, with bounded waits for what arrives.
#include "netdriver/RtpWire.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>

namespace vyxtest {

inline std::uint32_t loopback(int last) { return 0x7F000000u | std::uint32_t(last); }

class UdpPeer {
public:
    // Binds `address` at an even port pair that is also free on `otherAddress`, where the
    // session under test binds the same pair.
    explicit UdpPeer(std::uint32_t address = loopback(2), std::uint32_t otherAddress = loopback(1))
        : address_(address) {
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 200 && port_ == 0; ++attempt) {
            const auto base = std::uint16_t(20000 + 2 * (random() % 20000));
            const int rtp = bindUdp(address, base), rtcp = bindUdp(address, std::uint16_t(base + 1));
            const int probe1 = bindUdp(otherAddress, base), probe2 = bindUdp(otherAddress, std::uint16_t(base + 1));
            if (probe1 >= 0)
                ::close(probe1);
            if (probe2 >= 0)
                ::close(probe2);
            if (rtp >= 0 && rtcp >= 0 && probe1 >= 0 && probe2 >= 0) {
                rtp_ = rtp;
                rtcp_ = rtcp;
                port_ = base;
                break;
            }
            if (rtp >= 0)
                ::close(rtp);
            if (rtcp >= 0)
                ::close(rtcp);
        }
    }
    ~UdpPeer() {
        if (rtp_ >= 0)
            ::close(rtp_);
        if (rtcp_ >= 0)
            ::close(rtcp_);
    }
    UdpPeer(const UdpPeer&) = delete;
    UdpPeer& operator=(const UdpPeer&) = delete;

    std::uint16_t port() const { return port_; }
    std::uint32_t address() const { return address_; }

    // The next datagram on the RTP (or RTCP) port; empty after `timeoutMs`.
    // `from` gets the sender's address (host byte order).
    QByteArray receive(bool rtcp, int timeoutMs, std::uint32_t* from = nullptr) {
        const int fd = rtcp ? rtcp_ : rtp_;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1)
            return {};
        QByteArray b(65536, '\0');
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const ssize_t n = ::recvfrom(fd, b.data(), std::size_t(b.size()), 0, reinterpret_cast<sockaddr*>(&a), &len);
        if (from)
            *from = ntohl(a.sin_addr.s_addr);
        return n > 0 ? b.left(n) : QByteArray();
    }
    // The next RTCP compound packet that holds a packet of `type`, within `timeoutMs`.
    QByteArray receiveRtcpWith(std::uint8_t type, int timeoutMs) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return {};
            const QByteArray b = receive(true, int(left));
            for (const auto& p : vyx::net::parseRtcpCompound(reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())))
                if (p.type == type)
                    return b;
        }
    }
    // Sends from the RTP port to `to`:`port`.
    void send(std::uint32_t to, std::uint16_t port, const QByteArray& bytes, bool rtcp = false) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(to);
        a.sin_port = htons(port);
        ::sendto(rtcp ? rtcp_ : rtp_, bytes.constData(), std::size_t(bytes.size()), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    void drain() {
        while (!receive(false, 0).isEmpty()) {
        }
        while (!receive(true, 0).isEmpty()) {
        }
    }

private:
    static int bindUdp(std::uint32_t address, std::uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(address);
        a.sin_port = htons(port);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return fd;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }

    std::uint32_t address_;
    int rtp_ = -1;
    int rtcp_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace vyxtest
