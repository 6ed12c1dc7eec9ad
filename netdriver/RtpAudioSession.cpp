/*
 * Runs at most one RTP audio session. start opens the RTP/RTCP socket pair, an eventfd and both
 * sound devices, then the network thread. Captured audio arrives on the device thread, where it is
 * resampled to the codec rate, cut into frames and sent one frame per packet under captureMutex_.
 * The network thread polls the sockets, keeps per-source state, and decodes, resamples, queues and
 * mixes under receiveMutex_; it also sends RTCP reports on a timer. teardown disables both
 * directions, closes the devices, sends a goodbye, wakes and joins the thread and closes the
 * sockets, with lifeMutex_ keeping start and teardown apart.
 */
#include "netdriver/RtpAudioSession.h"

#include "platform/ProgramThread.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vyx::net {

namespace {
int openUdp(std::uint32_t address, std::uint16_t port) {
    // Non-blocking because the receive loop reads until recv fails.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    // On a bind failure the socket is closed, so only a bound descriptor is ever returned.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendTo(int fd, std::uint32_t address, std::uint16_t port, const QByteArray& bytes) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    ::sendto(fd, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a);
}
}  // namespace

// random_ supplies each session's SSRC, first sequence number and first timestamp.
RtpAudioSession::RtpAudioSession(SoundDevices& devices) : devices_(devices), random_(std::random_device{}()) {}

RtpAudioSession::~RtpAudioSession() { teardown(); }

bool RtpAudioSession::start(const AudioSessionConfig& config, int* code, QString* text) {
    std::lock_guard life(lifeMutex_);
    // fail stores the code and text and closes the devices and any sockets opened so far; start
    // returns its false.
    auto fail = [&](int c, const QString& t) {
        *code = c;
        *text = t;
        // One teardown for whatever was set up so far.
        devices_.close();
        closeSockets();
        return false;
    };
    // Code 1 with an empty text, and no teardown, so an open session keeps its devices and
    // sockets.
    if (running_.load() || rtpFd_ >= 0) {  // one session at a time; the running one stays
        *code = 1;
        text->clear();
        return false;
    }
    config_ = config;
    spec_ = codecSpecFor(config.encoding, config.speexBand, config.speexIncomingPt, config.speexOutgoingPt);

    // 1: the RTP side. The port base is even and leaves room for RTCP. A maximum packet size too
    // small for a frame (16-bit linear needs 1776 bytes) does not stop the session: what arrives
    // is played, only the sending fails (and is told once).
    if (config.portBase == 0 || config.portBase % 2 != 0 || config.portBase > 65534 ||
        config.maxPacketSize < kMinPacketSize)
        return fail(1, QString());
    rtpFd_ = openUdp(config.localAddress, config.portBase);
    // The RTCP socket is tried only when RTP succeeded. The upper port limit keeps portBase + 1 in
    // 16 bits: 65534 gives 65535.
    rtcpFd_ = rtpFd_ >= 0 ? openUdp(config.localAddress, std::uint16_t(config.portBase + 1)) : -1;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (rtpFd_ < 0 || rtcpFd_ < 0 || wakeFd_ < 0)
        return fail(1, QString());
    localRtpPort_ = config.portBase;
    ssrc_ = random_();
    sequence_ = std::uint16_t(random_());
    timestamp_ = random_();
    lastSentTimestamp_ = timestamp_;

    // 2: the audio side.
    if (config.inputMultiplier < 1 || config.inputMultiplier > 100 || config.outputMultiplier < 1 ||
        config.outputMultiplier > 100)
        return fail(2, QStringLiteral("Interval multiplier out of range (1 to 100)"));
    // onCaptured drops samples while encoder_ is null, so the encoder exists before capture opens.
    encoder_ = makeEncoder(spec_);
    pending_.clear();
    {
        std::lock_guard l(receiveMutex_);
        sources_.clear();
        havePrimary_ = false;
    }
    QString error;
    // playRate_ is the rate the device actually opened, which may differ from the codec rate. It
    // sizes the receive resamplers, the one-second queue cap and the mix block, and a value of
    // zero or less means failure.
    playRate_ = devices_.openPlayback(config.outputDevice, spec_.sampleRate,
                                      spec_.frameSamples * config.outputMultiplier, &error);
    if (playRate_ <= 0)
        return fail(2, error.isEmpty() ? QStringLiteral("Cannot open the output device") : error);
    const int captureRate = devices_.openCapture(
        config.inputDevice, spec_.sampleRate, spec_.frameSamples * config.inputMultiplier,
        [this](const std::int16_t* s, std::size_t n) { onCaptured(s, n); }, &error);
    if (captureRate <= 0)
        return fail(2, error.isEmpty() ? QStringLiteral("Cannot open the input device") : error);
    // Converts from the capture device's rate to the codec rate, or passes samples through when
    // the two rates are equal.
    captureResampler_ = std::make_unique<Resampler>(captureRate, spec_.sampleRate);

    // 4: the destination.
    if (config.destination == 0 || config.destination == 0xFFFFFFFFu || config.destinationPort == 0)
        return fail(4, QStringLiteral("Invalid destination"));

    packetsSent_ = 0;
    packetsPlayed_ = 0;
    ownDropped_ = 0;
    octetsSent_ = 0;
    firstSend_ = {};
    sendFailureTold_ = false;
    stop_ = false;
    playEnabled_ = true;
    sendEnabled_ = true;
    running_ = true;
    // The thread starts last, after every field it reads has been set.
    thread_ = vyx::startProgramThread("vyx-lanaudio", [this] { networkLoop(); });
    *code = 0;
    text->clear();
    return true;
}

void RtpAudioSession::teardown() {
    std::lock_guard life(lifeMutex_);
    // Nothing to do when no session is running and no sockets are open, so repeated calls return
    // here.
    if (!running_.load() && rtpFd_ < 0)
        return;
    // Capture and playback first: nothing is sent or played from here on.
    {
        // Each flag is set under the mutex its handler holds. Once both blocks end, no handler is
        // partway through playing or sending, and later calls see the flag cleared.
        std::lock_guard l(receiveMutex_);
        playEnabled_ = false;
    }
    {
        std::lock_guard l(captureMutex_);
        sendEnabled_ = false;
    }
    devices_.close();
    // Then the goodbye, then the sockets.
    if (running_.load())
        sendReport(true);
    stop_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // Makes poll return at once, so the loop sees stop_ without waiting out its timeout.
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    // Sockets close only after the join, so the thread never polls a closed descriptor.
    closeSockets();
    running_ = false;
}

void RtpAudioSession::closeSockets() {
    // Each descriptor is reset to -1. start and teardown use rtpFd_ < 0 to tell that nothing is
    // open.
    for (int* fd : {&rtpFd_, &rtcpFd_, &wakeFd_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

int RtpAudioSession::sourceCount() const {
    std::lock_guard l(receiveMutex_);
    int n = 0;
    for (const auto& [ssrc, s] : sources_)
        n += s.validated ? 1 : 0;
    return n;
}

RtpAudioSession::Clock::time_point RtpAudioSession::firstSendTime() const {
    std::lock_guard l(captureMutex_);
    return firstSend_;
}

// ---- sending (the capture device's thread) ---------------------------------------------------

void RtpAudioSession::onCaptured(const std::int16_t* samples, std::size_t count) {
    std::lock_guard l(captureMutex_);
    if (!sendEnabled_.load() || !encoder_)
        return;
    // Resampled samples are appended to whatever was left over from earlier calls.
    captureResampler_->process(samples, count, pending_);
    // One capture interval of frames at a time, each frame in a packet of its own.
    const std::size_t frame = std::size_t(spec_.frameSamples);
    const std::size_t interval = frame * std::size_t(config_.inputMultiplier);
    std::size_t used = 0;
    // With 160-sample frames and multiplier 3 the interval is 480. From 1000 pending samples two
    // passes send six frames (used 960), and 40 samples wait for the next call.
    while (pending_.size() - used >= interval) {
        for (int i = 0; i < config_.inputMultiplier; ++i, used += frame)
            sendFrame(pending_.data() + used);
    }
    // The unsent remainder moves to the front for the next call.
    pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used));
}

void RtpAudioSession::sendFrame(const std::int16_t* frame) {
    // Runs under captureMutex_, taken by onCaptured.
    const QByteArray payload = encoder_->encode(frame);
    RtpHeader h;
    h.payloadType = spec_.sendPt;
    h.sequence = sequence_++;
    h.timestamp = timestamp_;
    h.ssrc = ssrc_;
    // The marker is set only while nothing has been sent in this session.
    h.marker = packetsSent_.load() == 0;
    lastSentTimestamp_ = timestamp_;
    // Sequence and timestamp advance even when the packet then proves too large, so these frames
    // leave gaps at the receiver.
    timestamp_ += std::uint32_t(spec_.frameSamples);
    const QByteArray packet = buildRtpPacket(h, payload);
    if (packet.size() > config_.maxPacketSize) {
        if (!sendFailureTold_) {
            sendFailureTold_ = true;
            if (config_.sendFailed)
                config_.sendFailed(QStringLiteral("a packet of %1 bytes is larger than the %2 bytes the server allows")
                                       .arg(packet.size())
                                       .arg(config_.maxPacketSize));
        }
        return;
    }
    sendTo(rtpFd_, config_.destination, config_.destinationPort, packet);
    if (packetsSent_.load() == 0)
        firstSend_ = Clock::now();
    ++packetsSent_;
    // Counts payload bytes only, without the RTP header, as the sender report's octet count.
    octetsSent_ += std::uint32_t(payload.size());
    // Makes the next report a sender report.
    sentSinceReport_ = true;
}

// ---- receiving (the network thread) -----------------------------------------------------------

void RtpAudioSession::networkLoop() {
    auto nextReport = Clock::now() + kFirstReport;
    // 64 KiB holds any UDP datagram whole.
    std::vector<std::uint8_t> buffer(65536);
    while (!stop_.load()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextReport - Clock::now()).count();
        pollfd p[3] = {{rtpFd_, POLLIN, 0}, {rtcpFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        // Waits until the next report is due, at most 200 ms, so stop_ is seen even without the
        // eventfd.
        const int r = ::poll(p, 3, int(std::clamp<long long>(wait, 0, 200)));
        if (stop_.load())
            break;
        if (r > 0) {
            // Only the two sockets are read. The eventfd is never drained, since its signal
            // matters only when stop_ is already set.
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN))
                    continue;
                // Reads until recv fails (no more data on the non-blocking socket), so one wakeup
                // handles a whole burst.
                for (;;) {
                    const ssize_t n = ::recv(p[i].fd, buffer.data(), buffer.size(), 0);
                    if (n <= 0)
                        break;
                    if (i == 0)
                        handleRtp(buffer.data(), std::size_t(n));
                    else
                        handleRtcp(buffer.data(), std::size_t(n));
                }
            }
        }
        if (Clock::now() >= nextReport) {
            sendReport(false);
            // The next deadline counts from now, so a late report does not trigger catch-up
            // reports.
            nextReport = Clock::now() + kReportInterval;
        }
    }
}

void RtpAudioSession::handleRtp(const std::uint8_t* data, std::size_t size) {
    RtpHeader h;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadSize = 0;
    if (!parseRtpPacket(data, size, &h, &payload, &payloadSize))
        return;
    if (h.ssrc == ssrc_) {  // our own packets come back through a loop: never played
        ++ownDropped_;
        return;
    }
    const std::uint8_t speexPt = config_.speexIncomingPt;
    // The incoming Speex payload type is passed only when the session itself uses Speex.
    const int rate = receiveRateFor(h.payloadType, spec_.encoding == EncSpeex ? speexPt : 0xFF, config_.speexBand);
    if (rate == 0)  // unknown types
        return;
    std::lock_guard l(receiveMutex_);
    const auto now = Clock::now();
    auto [it, fresh] = sources_.try_emplace(h.ssrc);
    Source& s = it->second;
    // A new source is kept on probation. The first packet only records its sequence, and a next
    // packet with sequence + 1 validates it; any other sequence restarts the wait. For 10 then 11,
    // baseSeq becomes 11; for 10 then 13, it waits for 14. The validating packet is counted and
    // played.
    if (fresh || !s.validated) {
        // A new source is taken after two packets in sequence.
        if (!fresh && h.sequence == std::uint16_t(s.maxSeq + 1)) {
            s.validated = true;
            s.baseSeq = h.sequence;
            s.maxSeq = h.sequence;
        } else {
            s.maxSeq = h.sequence;
            s.lastArrival = now;
            return;
        }
    } else {
        // Signed 16-bit difference handles wrap. With maxSeq 65535, sequence 2 gives delta 3, is
        // taken, and adds a cycle. With maxSeq 100, sequence 98 gives -2 and is dropped.
        const auto delta = std::int16_t(std::uint16_t(h.sequence - s.maxSeq));
        if (delta <= 0)  // a duplicate or a packet too late to play
            return;
        if (h.sequence < s.maxSeq)
            s.cycles += 65536;
        s.maxSeq = h.sequence;
    }
    ++s.received;
    s.lastArrival = now;
    // Interarrival jitter in timestamp units.
    const std::int64_t arrival =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() * rate / 1000000;
    const std::int64_t transit = arrival - std::int64_t(h.timestamp);
    if (s.haveTransit)
        s.jitter += (double(std::llabs(transit - s.lastTransit)) - s.jitter) / 16.0;
    s.lastTransit = transit;
    s.haveTransit = true;

    // Statistics are kept even while playback is disabled.
    if (!playEnabled_.load())
        return;
    // Decoder and resampler are kept per source and payload type, created on first use, so a
    // source that switches types keeps separate codec state.
    auto& decoder = s.decoders[h.payloadType];
    if (!decoder)
        decoder = makeDecoder(h.payloadType, spec_.encoding == EncSpeex ? speexPt : 0xFF, config_.speexBand);
    std::vector<std::int16_t> decoded;
    if (!decoder || !decoder->decode(payload, payloadSize, decoded))
        return;
    auto& resampler = s.resamplers[h.payloadType];
    if (!resampler)
        resampler = std::make_unique<Resampler>(rate, playRate_);
    std::vector<std::int16_t> converted;
    resampler->process(decoded.data(), decoded.size(), converted);
    s.queue.insert(s.queue.end(), converted.begin(), converted.end());
    // At 48000 Hz the queue keeps the newest 48000 samples and drops the oldest.
    const std::size_t cap = std::size_t(playRate_);  // at most a second waits
    if (s.queue.size() > cap)
        s.queue.erase(s.queue.begin(), s.queue.begin() + std::ptrdiff_t(s.queue.size() - cap));
    // The source heard longest paces the output; another takes over when it falls silent.
    auto primary = sources_.find(primary_);
    // The packet's own source becomes primary when there is none, or the primary is gone,
    // unvalidated, or silent for over 200 ms.
    if (!havePrimary_ || primary == sources_.end() || !primary->second.validated ||
        now - primary->second.lastArrival > std::chrono::milliseconds(200)) {
        primary_ = h.ssrc;
        havePrimary_ = true;
    }
    ++packetsPlayed_;
    mixOut();
}

void RtpAudioSession::mixOut() {
    Source& pace = sources_[primary_];
    // 20 ms of the playback rate times the output multiplier: 48000 / 50 × 2 gives 1920 samples.
    // Mixing goes on while the primary has a full block; other sources add what they have, and
    // missing samples count as silence.
    const std::size_t block = std::size_t(playRate_) / 50 * std::size_t(config_.outputMultiplier);
    std::vector<std::int32_t> sum;
    std::vector<std::int16_t> out;
    while (pace.queue.size() >= block) {
        // Sums are 32-bit, so adding several sources does not wrap before the clamp.
        sum.assign(block, 0);
        for (auto& [ssrc, s] : sources_) {
            const std::size_t n = std::min(block, s.queue.size());
            for (std::size_t i = 0; i < n; ++i)
                sum[i] += s.queue[i];
            s.queue.erase(s.queue.begin(), s.queue.begin() + std::ptrdiff_t(n));
        }
        out.resize(block);
        for (std::size_t i = 0; i < block; ++i)
            out[i] = std::int16_t(std::clamp(sum[i], -32768, 32767));
        // Playback is fed while receiveMutex_ is held.
        devices_.play(out.data(), out.size());
    }
}

void RtpAudioSession::handleRtcp(const std::uint8_t* data, std::size_t size) {
    const std::vector<RtcpPacket> packets = parseRtcpCompound(data, size);
    std::lock_guard l(receiveMutex_);
    for (const RtcpPacket& p : packets) {
        // Reports carrying our own SSRC are skipped.
        if (p.ssrc == ssrc_)
            continue;
        if (p.type == RtcpSR) {
            auto it = sources_.find(p.ssrc);
            if (it != sources_.end()) {
                // Keeps the middle 32 bits of the NTP timestamp, echoed in our reports as the last
                // SR. A report from a source not in the table is ignored.
                it->second.lastSr = std::uint32_t(p.sender.ntpTimestamp >> 16);
                it->second.lastSrArrival = Clock::now();
            }
        } else if (p.type == RtcpBYE) {
            // A goodbye drops the source with its queue and codec state. Clearing havePrimary_
            // lets the next played packet pick a new primary.
            sources_.erase(p.ssrc);
            if (primary_ == p.ssrc)
                havePrimary_ = false;
        }
    }
}

std::vector<RtcpReportBlock> RtpAudioSession::reportBlocks() {
    std::lock_guard l(receiveMutex_);
    std::vector<RtcpReportBlock> blocks;
    const auto now = Clock::now();
    for (auto& [ssrc, s] : sources_) {
        if (!s.validated)
            continue;
        RtcpReportBlock b;
        b.ssrc = ssrc;
        const std::uint32_t extended = s.cycles + s.maxSeq;
        // With baseSeq 100, no cycles and maxSeq 149, expected is 50; 47 received leaves 3 lost.
        // baseSeq is the validating packet's sequence, and received counts from it.
        const std::uint32_t expected = extended - s.baseSeq + 1;
        b.highestSequence = extended;
        b.cumulativeLost = std::int32_t(expected - s.received);
        const std::uint32_t expectedInterval = expected - s.expectedPrior;
        const std::uint32_t receivedInterval = s.received - s.receivedPrior;
        // The priors are updated here, so each call consumes its interval and a second call right
        // after reports no new loss.
        s.expectedPrior = expected;
        s.receivedPrior = s.received;
        const std::int64_t lostInterval = std::int64_t(expectedInterval) - receivedInterval;
        // Loss in 1/256 units: 5 lost of 50 expected gives (5 << 8) / 50 = 25. Duplicates that
        // make the loss zero or negative report 0.
        b.fractionLost = expectedInterval == 0 || lostInterval <= 0
                             ? 0
                             : std::uint8_t(std::min<std::int64_t>(255, (lostInterval << 8) / expectedInterval));
        b.jitter = std::uint32_t(s.jitter);
        b.lastSr = s.lastSr;
        // Delay in 1/65536 s, set only after an SR was heard: 1.5 s gives 98304.
        if (s.lastSr != 0)
            b.delaySinceLastSr = std::uint32_t(
                std::chrono::duration_cast<std::chrono::microseconds>(now - s.lastSrArrival).count() * 65536 / 1000000);
        blocks.push_back(b);
    }
    return blocks;
}

void RtpAudioSession::sendReport(bool bye) {
    const std::vector<RtcpReportBlock> blocks = reportBlocks();
    RtcpSenderInfo info;
    // Exchange also clears the flag. The report is an SR only when something was sent since the
    // previous report, otherwise an RR.
    const bool sender = sentSinceReport_.exchange(false);
    if (sender) {
        // Read under captureMutex_, so the timestamp and counts belong to the same sent packet.
        std::lock_guard l(captureMutex_);
        info.ntpTimestamp = ntpNow();
        info.rtpTimestamp = lastSentTimestamp_;
        info.packetCount = std::uint32_t(packetsSent_.load());
        info.octetCount = octetsSent_.load();
    }
    const QByteArray packet = buildRtcpCompound(ssrc_, sender ? &info : nullptr, blocks, config_.cname, bye);
    if (rtcpFd_ >= 0)
        sendTo(rtcpFd_, config_.destination, std::uint16_t(config_.destinationPort + 1), packet);
}

}  // namespace vyx::net
