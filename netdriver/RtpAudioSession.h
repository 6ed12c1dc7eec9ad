#pragma once
// The audio session over RTP: what the input device records is encoded in 20 ms frames and sent
// to the destination, one frame per packet; what arrives is decoded, converted to the output
// device's rate, mixed over every source and played. RTCP runs beside it on the next port:
// sender or receiver reports with the CNAME about every 5 seconds (the first after 2.5 s), and
// a goodbye at the end.
#include "netdriver/AudioCodecs.h"
#include "netdriver/Resampler.h"
#include "netdriver/RtpWire.h"
#include "netdriver/SoundDevices.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace vyx::net {

struct AudioSessionConfig {
    std::uint32_t localAddress = 0;  // IPv4, host byte order; 0: any
    std::uint16_t portBase = 0;      // RTP here, RTCP at portBase + 1
    std::uint32_t destination = 0;   // IPv4, host byte order
    std::uint16_t destinationPort = 0;
    int encoding = EncUlaw;
    int speexBand = 0;
    std::uint8_t speexIncomingPt = 0;
    std::uint8_t speexOutgoingPt = 0;
    int inputMultiplier = 1;   // capture interval in 20 ms units, 1 to 100
    int outputMultiplier = 1;  // playback interval in 20 ms units, 1 to 100
    int maxPacketSize = 1400;
    int inputDevice = -1;  // -1: the system's default
    int outputDevice = -1;
    QByteArray cname;
    // Told once per session, on the sound device's thread, when what the input device records
    // cannot be sent (a frame's packet is larger than maxPacketSize); receiving goes on.
    std::function<void(const QString& why)> sendFailed;
};

class RtpAudioSession {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMinPacketSize = 600;
    static constexpr auto kFirstReport = std::chrono::milliseconds(2500);
    static constexpr auto kReportInterval = std::chrono::milliseconds(5000);

    explicit RtpAudioSession(SoundDevices& devices);
    ~RtpAudioSession();
    RtpAudioSession(const RtpAudioSession&) = delete;
    RtpAudioSession& operator=(const RtpAudioSession&) = delete;

    // False with the failed step's code: 1 the RTP side (ports, packet size below the RTP minimum,
    // sockets), 2 the audio
    // side (intervals, codec, sound devices; with a description), 4 the destination. A failed
    // start leaves nothing open.
    bool start(const AudioSessionConfig& config, int* code, QString* text);
    // Stops capture and playback, sends the goodbye, closes the sockets. Safe to call again, and
    // from any thread but the sound devices' own.
    void teardown();
    bool running() const { return running_.load(); }

    // ---- what tests and benchmarks look at ----
    std::uint32_t ssrc() const { return ssrc_; }
    const CodecSpec& codec() const { return spec_; }
    int packetsSent() const { return packetsSent_.load(); }
    int packetsPlayed() const { return packetsPlayed_.load(); }
    int ownPacketsDropped() const { return ownDropped_.load(); }
    int sourceCount() const;
    // When the first RTP packet went out (the epoch before).
    Clock::time_point firstSendTime() const;
    std::uint16_t localRtpPort() const { return localRtpPort_; }

private:
    struct Source {
        bool validated = false;
        std::uint16_t maxSeq = 0;
        std::uint32_t cycles = 0;
        std::uint32_t baseSeq = 0;
        std::uint32_t received = 0;
        std::uint32_t expectedPrior = 0, receivedPrior = 0;
        double jitter = 0;
        std::int64_t lastTransit = 0;
        bool haveTransit = false;
        std::uint32_t lastSr = 0;
        Clock::time_point lastSrArrival{};
        Clock::time_point lastArrival{};
        std::map<std::uint8_t, std::unique_ptr<AudioDecoder>> decoders;
        std::map<std::uint8_t, std::unique_ptr<Resampler>> resamplers;
        std::deque<std::int16_t> queue;
    };

    void onCaptured(const std::int16_t* samples, std::size_t count);
    void sendFrame(const std::int16_t* frame);
    void networkLoop();
    void handleRtp(const std::uint8_t* data, std::size_t size);
    void handleRtcp(const std::uint8_t* data, std::size_t size);
    void mixOut();
    void sendReport(bool bye);
    std::vector<RtcpReportBlock> reportBlocks();
    void closeSockets();

    SoundDevices& devices_;
    AudioSessionConfig config_;
    CodecSpec spec_;
    std::unique_ptr<AudioEncoder> encoder_;
    std::unique_ptr<Resampler> captureResampler_;
    std::vector<std::int16_t> pending_;
    int playRate_ = 0;
    int rtpFd_ = -1;
    int rtcpFd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t localRtpPort_ = 0;
    std::uint32_t ssrc_ = 0;
    std::uint16_t sequence_ = 0;
    std::uint32_t timestamp_ = 0;
    std::uint32_t lastSentTimestamp_ = 0;
    std::mt19937 random_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> sendEnabled_{false};
    std::atomic<bool> playEnabled_{false};
    std::atomic<int> packetsSent_{0};
    std::atomic<int> packetsPlayed_{0};
    std::atomic<int> ownDropped_{0};
    std::atomic<std::uint32_t> octetsSent_{0};
    std::atomic<bool> sentSinceReport_{false};
    bool sendFailureTold_ = false;  // under captureMutex_
    Clock::time_point firstSend_{};
    std::uint32_t primary_ = 0;
    bool havePrimary_ = false;
    std::map<std::uint32_t, Source> sources_;
    mutable std::mutex lifeMutex_;     // start and teardown
    mutable std::mutex captureMutex_;  // encoder, pending samples, sequence and timestamp
    mutable std::mutex receiveMutex_;  // sources and mixing
};

}  // namespace vyx::net
