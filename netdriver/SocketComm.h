#pragma once
// The TCP client socket of the LAN link with its own receive thread.
//
// Writes are serialised by one lock and loop until every byte went out (MSG_NOSIGNAL, so a
// broken link never raises SIGPIPE); a write that cannot progress for sendTimeoutMs counts as a
// dropped link. The receive thread reads at most 260 bytes at a time, waiting at most 100 ms per
// read, and reports event 2 when the peer closes the connection or a read fails.
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace vyx::net {

class CSocketComm {
public:
    enum Event : unsigned { EventConnected = 0, EventRefused = 1, EventDropped = 2 };
    static constexpr std::size_t kMaxReadChunk = 260;

    CSocketComm();
    virtual ~CSocketComm();
    CSocketComm(const CSocketComm&) = delete;
    CSocketComm& operator=(const CSocketComm&) = delete;

    // Connects to destination:service, bound first to localAddress when that is not empty.
    // False when the socket is already open or any step failed (the socket is then closed).
    // An empty local address means no bind at all: the system picks the source address. An
    // empty destination is this machine's own name.
    bool ConnectBound(const QString& destination, const QString& service, int family, int type,
                      const QString& localAddress);
    // Starts the receive thread; false when it already runs or the socket is not open.
    bool WatchComm();
    bool IsOpen() const { return fd_.load() >= 0; }
    bool IsStart() const { return running_.load(); }

    // Writes all bytes under the write lock. False when the socket is not open, the receive
    // thread does not run, or the link failed (then the link is shut down as dropped).
    bool WriteComm(const void* bytes, std::size_t length);

    // Closes the socket and ends the receive thread. From another thread it waits for the
    // receive thread, calling `pump` while it waits (so a receive thread blocked in a hand-over
    // to the waiting thread is served); from the receive thread itself it only shuts the socket
    // down and returns, and the thread ends after the current chunk.
    void StopComm(const std::function<void()>& pump = {});

    void setSendTimeoutMs(int ms) { sendTimeoutMs_ = ms; }
    void setConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
    // The two ends of the open connection (IPv4, host byte order); 0 when not connected.
    std::uint32_t LocalAddress() const;
    std::uint32_t PeerAddress() const;
    bool onReceiveThread() const { return std::this_thread::get_id() == threadId_.load(); }

protected:
    virtual void OnDataReceived(const std::uint8_t* data, std::size_t count) = 0;
    virtual void OnConnectionEvent(unsigned event) = 0;

private:
    void run();
    void joinFinishedThread(const std::function<void()>& pump);
    void closeFd();

    std::atomic<int> fd_{-1};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{true};
    std::atomic<std::thread::id> threadId_{};
    std::thread thread_;
    std::mutex writeMutex_;
    std::mutex lifeMutex_;
    int sendTimeoutMs_ = 5000;
    int connectTimeoutMs_ = 5000;
};

}  // namespace vyx::net
