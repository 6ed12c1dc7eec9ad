// vyx-bench-rtpaudio: figures of the network driver's audio link.
//   1. CPU time to encode and packetise one second of audio per codec, against the 20 ms goal
//      and as a share of real time.
//   2. Packet arrival on loopback to samples at the in-process sound device (goal: under 5 ms).
//   3. End to end through the private PulseAudio server: from the LAN test server's first tone
//      packet to the tone's onset on the monitor of the driver's output sink, with interval
//      multipliers 1/1 and 5/5 (goal at 1/1: under 200 ms). Needs scripts/test-services.sh.
// Usage: vyx-bench-rtpaudio [--seconds N] [--no-pulse] [--verbose]
//   --seconds: audio seconds per codec in 1 (default 20); --verbose: every end-to-end run.
#include "FakeSoundDevices.h"
#include "PrivatePulse.h"
#include "UdpPeer.h"
#include "netdriver/AudioCodecs.h"
#include "netdriver/QtSoundDevices.h"
#include "netdriver/RtpAudioHooks.h"
#include "netdriver/RtpWire.h"
#include "netdriver/VYXClient2App.h"
#include "simulator/lanserver/LanServer.h"
#include "bench/BenchLoad.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>

using namespace vyx::net;

namespace {

// Reads CPU time used by the calling thread only, so work done on other threads (such as an audio
// thread) is not counted in the codec figures.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Takes the vector by value so sorting leaves the caller's data alone; for an even count it
// returns the upper middle value, e.g. {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 3; an empty
// vector gives 0.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void codecFigures(int seconds) {
    struct Case {
        const char* name;
        int encoding, band;
    };
    // Each name only labels the encoding and band pair passed to codecSpecFor; the band varies
    // only for Speex.
    const Case cases[] = {{"u-law", 0, 0},        {"A-law", 1, 0},          {"GSM 06.10", 3, 0},
                          {"Speex band 0", 4, 0}, {"Speex band 1", 4, 1},   {"Speex band 2", 4, 2},
                          {"L16 44.1 kHz", 5, 0}};
    std::printf("1. Encode and packetise one second of audio (CPU of one core; goal under 20 ms)\n");
    std::printf("   %-14s %12s %12s %14s\n", "codec", "ms CPU/s", "x goal", "x real time");
    for (const Case& c : cases) {
        const CodecSpec spec = codecSpecFor(c.encoding, c.band, 96, 97);
        auto encoder = makeEncoder(spec);
        // One tone buffer is built per codec and reused for every second, so the timed loop
        // measures encoding and packetising only, not tone generation.
        const auto toneFrames = vyxtest::tone(spec.sampleRate, 700, spec.sampleRate);
        RtpHeader h;
        h.payloadType = spec.sendPt;
        std::size_t bytes = 0;
        const double start = threadCpuSeconds();
        // Each second is 50 frames taken from consecutive offsets of spec.frameSamples into the
        // tone; sequence and timestamp advance per packet as a sender's would.
        for (int s = 0; s < seconds; ++s) {
            for (int f = 0; f < 50; ++f) {
                const QByteArray packet = buildRtpPacket(h, encoder->encode(toneFrames.data() + f * spec.frameSamples));
                bytes += std::size_t(packet.size());
                ++h.sequence;
                h.timestamp += std::uint32_t(spec.frameSamples);
            }
        }
        // CPU per audio second, compared with the 20 ms goal and with 1000 ms of real time; e.g. 4
        // ms of CPU per second prints 0.200 x goal and 0.00400 x real time.
        const double perSecondMs = (threadCpuSeconds() - start) * 1000.0 / seconds;
        std::printf("   %-14s %12.3f %12.3f %14.5f   (%zu bytes/s)\n", c.name, perSecondMs, perSecondMs / 20.0,
                    perSecondMs / 1000.0, bytes / std::size_t(seconds));
    }
}

void arrivalFigures() {
    vyxtest::UdpPeer peer;
    vyxtest::FakeSoundDevices devices;
    // The session plays into in-process fake devices, so the measured time covers socket, decoding
    // and hand-over only, with no sound server.
    RtpAudioSession session(devices);
    AudioSessionConfig c;
    c.localAddress = vyxtest::loopback(1);
    // The session's port base and its destination are both the peer's port, so packets the peer
    // sends to that port on the loopback address reach the session.
    c.portBase = peer.port();
    c.destination = peer.address();
    c.destinationPort = peer.port();
    int code = 0;
    QString text;
    if (!session.start(c, &code, &text)) {
        std::printf("2. arrival to device: session did not start (code %d)\n", code);
        return;
    }
    std::vector<double> latencies;
    const QByteArray payload(160, char(0xCE));
    // 252 packets of 160 payload bytes each, with the timestamp advancing by 160 per packet.
    for (std::uint16_t seq = 1; seq <= 252; ++seq) {
        RtpHeader h;
        h.sequence = seq;
        h.timestamp = seq * 160u;
        h.ssrc = 0xBE4C;
        const std::size_t before = devices.played().size();
        const auto sent = std::chrono::steady_clock::now();
        peer.send(vyxtest::loopback(1), peer.port(), buildRtpPacket(h, payload));
        // Only packets from the third on are timed, so at most 250 latencies are kept; a packet
        // whose 160 new samples do not arrive within 1 s is left out rather than counted as a
        // timeout.
        if (seq > 2 && devices.waitPlayed(before + 160, 1000))
            latencies.push_back(std::chrono::duration<double, std::milli>(devices.playTime(before) - sent).count());
        // The 2 ms gap keeps each wait from overlapping the next packet's samples.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    session.teardown();
    std::printf("2. Packet sent on loopback -> samples at the in-process device (goal under 5 ms)\n");
    std::printf("   %zu packets: median %.3f ms (x goal %.3f), worst %.3f ms (x goal %.3f)\n", latencies.size(),
                median(latencies), median(latencies) / 5.0,
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()),
                latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end()) / 5.0);
}

class LoopbackUi : public DriverUi {
public:
    quint16 port = 0;
    AccessResult runAccessDialog(CVYXClient2App& app) override {
        return app.ConnectSocket("127.0.0.2", QString::number(port), "127.0.0.1") && app.StartReceiving() ? Connected
                                                                                                         : Abandoned;
    }
    int runSetupDialog(CVYXClient2App&) override { return -1; }
};

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    // Runs at least ms milliseconds: each pass handles events for up to 5 ms and then sleeps 1 ms,
    // so the total can overrun by a few ms.
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

// One run of the driver against the LAN server's tone; returns the latency in ms, < 0 on failure.
double endToEnd(int multiplier, vyxtest::PrivatePulse& pulse, const QString& folder) {
    // Takes the port number a freshly bound peer got, then closes that peer so the number can be
    // written into the server's audio parameters below.
    std::optional<vyxtest::UdpPeer> pair;
    pair.emplace();
    const std::uint16_t port = pair->port();
    pair.reset();
    vyxsim::LanServer server;
    server.setToneAmplitude(0);  // silence until the driver's audio runs
    if (!server.start("127.0.0.2"))
        return -1;
    // Port little-endian in bytes 2 and 3, the interval multiplier in bytes 16 and 20, and 1800
    // little-endian in bytes 24 and 25.
    QByteArray block(28, '\0');
    block[0] = 1;
    block[2] = char(port & 0xFF);
    block[3] = char(port >> 8);
    block[16] = char(multiplier);
    block[20] = char(multiplier);
    block[24] = char(1800 & 0xFF);
    block[25] = char(1800 >> 8);
    server.setAudioParams(block);
    QFile f(folder + "/IC7000VYX.ini");
    // Truncate replaces the file written by the previous run, so each run starts from only these
    // settings.
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("[VYXClient2]\r\nServer=127.0.0.2\r\nPort=" + QByteArray::number(server.port()) + "\r\nAudioOn=1\r\n");
    f.close();
    LoopbackUi ui;
    ui.port = server.port();
    QtSoundDevices devices;
    RtpAudioHooks hooks(devices);
    CVYXClient2App app;
    app.InitInstance(folder);
    app.setUi(&ui);
    app.setAudioHooks(&hooks);
    RigDriverHost host{};
    // Any return other than 13 counts as a failed start.
    if (app.Init(&host, 0, 0, 0) != 13)
        return -1;
    QElapsedTimer t;
    t.start();
    // Waits up to 5 s, 5 ms at a time, for both ends' audio; only the driver's session is required
    // afterwards.
    while (!(hooks.session().running() && server.audioRunning()) && t.elapsed() < 5000)
        pump(5);
    if (!hooks.session().running())
        return -1;
    pump(1500);  // both sides settled
    pulse.recorded();
    const std::size_t mark = pulse.recorded().size();
    server.setToneAmplitude(8000);
    // Onset: the first 5 ms of the monitor with a clear signal; its time is when parec gave it.
    double latency = -1;
    std::size_t scanned = mark;
    t.restart();
    while (latency < 0 && t.elapsed() < 3000) {
        pump(1);
        const auto& rec = pulse.recorded();
        const auto now = std::chrono::steady_clock::now();
        // Blocks of 80 samples; at the 16000 Hz recording rate set in pulseFigures that is 5 ms
        // each.
        for (; scanned + 80 <= rec.size(); scanned += 80) {
            double energy = 0;
            for (std::size_t i = scanned; i < scanned + 80; ++i)
                energy += double(rec[i]) * rec[i];
            // RMS threshold of 1000: e.g. a block whose samples are all +-1500 gives energy 80 x
            // 2250000 and RMS 1500, which counts as onset.
            if (std::sqrt(energy / 80) > 1000) {
                const auto onset = server.toneOnsetTime();
                // If the server has no onset time yet, latency stays -1 but the break leaves
                // scanned on this loud block, so the next poll checks the same block again.
                if (onset != std::chrono::steady_clock::time_point{})
                    latency = std::chrono::duration<double, std::milli>(now - onset).count();
                break;
            }
        }
    }
    app.Stop();
    server.stop();
    return latency;
}

void pulseFigures(bool verbose) {
    std::printf("3. LAN server's first tone packet -> tone on the driver's output sink monitor (goal at 1/1: under 200 ms)\n");
    if (!vyxtest::pulseReady()) {
        std::printf("   no private PulseAudio server: run under scripts/test-services.sh\n");
        return;
    }
    QTemporaryDir dir;
    QSettings host(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
    // Settings written here and below land under the temporary XDG_CONFIG_HOME that main set, and
    // point the host's last path at the temporary folder.
    host.setValue(QStringLiteral("Setup/LastPath"), dir.path() + QStringLiteral("/"));
    vyxtest::PrivatePulse pulse(QStringLiteral("VYXbench"));
    if (!pulse.ok()) {
        std::printf("   could not load the bench's sinks into PulseAudio\n");
        return;
    }
    QSettings driver(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2"));
    driver.setValue(QStringLiteral("Audio/AudioInput"), pulse.micDescription);
    driver.setValue(QStringLiteral("Audio/AudioOutput"), pulse.outDescription);
    // Synced so the driver, which reads these settings when it starts in endToEnd, sees the
    // private server's sink descriptions.
    driver.sync();
    // The monitor's recording stream takes a moment to reach its low latency: let it settle
    // before the first measurement.
    pulse.startRecording(16000);
    pump(3000);
    for (int multiplier : {1, 5}) {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            const double ms = endToEnd(multiplier, pulse, dir.path());
            // Failed runs (negative results) are left out of the statistics but still printed with
            // --verbose.
            if (ms >= 0)
                runs.push_back(ms);
            if (verbose)
                std::printf("   run %d/%d #%d: %.1f ms\n", multiplier, multiplier, i + 1, ms);
        }
        if (runs.empty()) {
            std::printf("   multipliers %d/%d: no tone heard\n", multiplier, multiplier);
            continue;
        }
        // Both multipliers are compared with the 200 ms goal, which the heading states only for
        // 1/1.
        std::printf("   multipliers %d/%d: median %.1f ms of %zu runs (x goal %.2f), best %.1f, worst %.1f\n", multiplier,
                    multiplier, median(runs), runs.size(), median(runs) / 200.0, *std::min_element(runs.begin(), runs.end()),
                    *std::max_element(runs.begin(), runs.end()));
    }
}

int usage(const char* self) {
    std::fprintf(stderr, "usage: %s [--seconds N] [--no-pulse] [--verbose]\n", self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    bool pulse = true;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            // A non-numeric value reads as 0 and ends in usage; --seconds given without a value
            // falls through to usage as well.
            seconds = std::atoi(argv[++i]);
            if (seconds < 1)
                return usage(argv[0]);
        } else if (std::strcmp(argv[i], "--verbose") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[i], "--no-pulse") == 0) {
            pulse = false;
        } else {
            return usage(argv[0]);
        }
    }
    QTemporaryDir config;
    // Set before QApplication is built and before any QSettings use, so the bench's and the
    // driver's settings go to a throwaway folder, not the user's configuration.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The offscreen platform lets QApplication start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("IC7000VYX bench"));
    codecFigures(seconds);
    arrivalFigures();
    if (pulse)
        pulseFigures(verbose);
    vyxbench::printMachineLoad(" while it ran");
    return 0;
}
