#pragma once
// A LAN server for the network driver's tests: it speaks the driver's framed TCP protocol on a
// real socket (loopback by default), answers the version request and the login, hands CI-V
// frames to a handler (the simulated transceiver) and relays what comes back, and keeps a log of
// every frame it received.
//
// Switches: refuse every login, answer the version request with an old version or not at all,
// the audio parameter block it answers with, drop the connection on request.
//
// Audio: when the block it answers with enables audio, the server runs an RTP audio session of
// its own towards the client (from its TCP address to the client's, at the block's port base):
// it sends a tone (1 kHz unless set otherwise) and decodes and keeps what the client sends. The
// session ends when the client goes.
#include "netdriver/LanFrame.h"
#include "netdriver/Password.h"
#include "netdriver/RtpAudioSession.h"
#include "simulator/lanserver/ToneDevices.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <mutex>
#include <thread>

namespace vyxsim {

struct LanFrameRecord {
    std::uint8_t type;
    QByteArray payload;
};

class LanServer {
public:
    enum class VersionMode { Current, Old, Missing };

    LanServer();
    ~LanServer();
    LanServer(const LanServer&) = delete;
    LanServer& operator=(const LanServer&) = delete;

    // Listens on address:port (port 0 picks a free one). False when the socket failed.
    bool start(const QString& address = QStringLiteral("127.0.0.1"), std::uint16_t port = 0);
    void stop();
    std::uint16_t port() const { return port_; }

    // ---- switches ----
    void setPassword(const QByteArray& plain);                  // default "OSTREL"
    void setScrambleTable(const vyx::net::ScrambleTable& table);  // default: the program's
    void setRefuseLogin(bool on);
    void setVersionMode(VersionMode mode);
    void setVersionText(const QByteArray& text);  // default "2.0.1"
    void setAudioParams(const QByteArray& block28);  // default: enable 0 (no audio session)
    // Whether an enabling block starts the server's audio session (default on). Off, a test
    // can take the client's packets on sockets of its own.
    void setServeAudio(bool on);
    void setToneFrequency(double hz) { tone_.setToneFrequency(hz); }
    // Amplitude of the tone (default 8000; 0 sends silence). A change restarts toneOnsetTime().
    void setToneAmplitude(double amplitude) { tone_.setToneAmplitude(amplitude); }
    // When the first packet with the tone in it went out (the epoch before).
    std::chrono::steady_clock::time_point toneOnsetTime() const { return tone_.toneOnsetTime(); }
    // Sends LAN_CONNECTED right after an accepted login (default on).
    void setReportConnected(bool on);
    // Answers every login with this payload (an empty one too) instead of "1" or "0"; a
    // null array goes back to checking the password.
    void setLoginReply(const QByteArray& payload);

    // ---- the radio behind ----
    // Called (on the server's thread) for every LAN_CIV payload the client sent.
    void setCivHandler(std::function<void(const QByteArray&)> handler);
    // Called for every LAN_PTT byte.
    void setPttHandler(std::function<void(bool)> handler);
    // Called (on the server's thread) for every frame received from the client, before it is
    // handled, and with type -1 when a client connects (payload empty) or -2 when it goes.
    void setFrameObserver(std::function<void(int type, const QByteArray& payload)> observer);
    // Sends bytes to the client as one LAN_CIV frame. False without a client.
    bool sendCiv(const QByteArray& bytes);
    // Sends any frame, or any bytes, to the client.
    bool sendFrame(std::uint8_t type, const QByteArray& payload = {});
    bool sendRaw(const QByteArray& bytes);
    // Closes the client's connection, as a server that went away.
    void dropClient();

    // ---- audio ----
    bool audioRunning() const;
    // Code and text of the last failed audio start (0: none failed).
    int audioErrorCode() const;
    // The decoded audio the client sent, at receivedAudioRate().
    std::vector<std::int16_t> receivedAudio() const { return tone_.received(); }
    int receivedAudioRate() const { return tone_.playbackRate(); }
    void clearReceivedAudio() { tone_.clearReceived(); }
    // When the server sent its first RTP packet of the running session.
    std::chrono::steady_clock::time_point firstAudioPacketTime() const;
    std::uint32_t audioSsrc() const;

    // ---- records ----
    QList<LanFrameRecord> frames() const;
    QList<std::uint8_t> types() const;
    void clearFrames();
    bool waitForFrames(int count, int timeoutMs) const;
    bool waitForType(std::uint8_t type, int timeoutMs) const;
    // Waits until the client closed its connection.
    bool waitForDisconnect(int timeoutMs) const;
    bool hasClient() const { return clientFd_.load() >= 0; }
    // The source address of the last client that connected ("" before any).
    QString clientAddress() const;
    int connections() const { return connections_.load(); }
    bool pttOn() const { return ptt_.load(); }
    int openComPort() const { return openCom_.load(); }

private:
    void acceptLoop();
    void serveClient(int fd);
    void handle(const vyx::net::LanFrameSlot& frame);
    void startAudio(int fd, const QByteArray& block);
    void stopAudio();
    bool writeAll(int fd, const QByteArray& bytes);

    std::atomic<int> listenFd_{-1};
    std::atomic<int> clientFd_{-1};
    std::atomic<bool> stopping_{false};
    std::uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    QString clientAddress_;  // under mutex_
    mutable std::condition_variable changed_;
    std::mutex writeMutex_;
    QList<LanFrameRecord> frames_;
    QByteArray password_ = vyx::net::defaultPassword();
    vyx::net::ScrambleTable table_ = vyx::net::defaultScrambleTable();
    bool refuse_ = false;
    VersionMode versionMode_ = VersionMode::Current;
    QByteArray versionText_ = "2.0.1";
    QByteArray audioParams_ = QByteArray(28, '\0');
    bool reportConnected_ = true;
    QByteArray loginReply_;
    std::function<void(const QByteArray&)> civHandler_;
    std::function<void(bool)> pttHandler_;
    std::function<void(int, const QByteArray&)> observer_;
    std::atomic<int> connections_{0};
    std::atomic<bool> ptt_{false};
    std::atomic<int> openCom_{-1};
    bool serveAudio_ = true;
    ToneDevices tone_;
    mutable std::mutex audioMutex_;
    std::unique_ptr<vyx::net::RtpAudioSession> audio_;
    int audioError_ = 0;
};

}  // namespace vyxsim
