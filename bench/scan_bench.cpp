// vyx-bench-scan: the scan thread watches a programmed scan of the simulated transceiver at
// 19200 baud (echo on) over twenty channels that each carry a signal. The monitor period is the
// measured link delay. Per stop it prints the detection delay (the radio's stop to the thread's
// decision) against one period plus two squelch round trips, and the dwell (the thread's decision
// to the scan command) against pause 1 plus a quarter period; then the most reads the thread had
// outstanding and its CPU while it watches a scan that never stops.
//
//   vyx-bench-scan [--stops N] [--monitor-seconds S] [--pause S]
//
// VYX_BENCH_TRACE=1 also lists the radio's stops and the thread's commands.
#include "app/GestCommand.h"
#include "mainwindow/FrameParser.h"
#include "mainwindow/RigPanel.h"
#include "scanner/ScanGest.h"
#include "simulator/SimulatedRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "bench/QuietPanel.h"
#include "bench/BenchLoad.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

using namespace vyx;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kBaud = 19200;
constexpr double kByteMs = 10.0 * 1000.0 / kBaud;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

class QuietLink : public RigLink {
public:
    void sendCommand(std::uint8_t, std::uint8_t, std::uint8_t*, bool) override {}
    void sendPolling(std::uint8_t, std::uint8_t, std::uint8_t*) override {}
    void pushReceived(const std::uint8_t*, int) override {}
    bool engineIdle() const override { return true; }
    std::uint64_t splitDuplexSets() const override { return 0; }  // the scan sets neither
    bool readsWaitApart() const override { return false; }
    std::uint64_t lastQueuedSequence() const override { return 0; }
    bool hasGoneOut(std::uint64_t) const override { return true; }
    bool waitFor(int, const std::function<bool()>&) override { return true; }
};

class Window : public CommandEngineWindow {
public:
    Window(CGestCommand& engine, RigState& state) : engine_(engine), parser_(state, panel_, link_) {}
    void OnAnswersReady() override {
        std::uint8_t frame[256];
        int length = sizeof frame;
        if (engine_.PopAnswer(frame, length))
            parser_.onAnswer(frame, length);
    }
    void OnAheadOfReadsSent(std::uint64_t) override {}
    void OnCommandIdle() override {}

private:
    CGestCommand& engine_;
    QuietPanel panel_;
    QuietLink link_;
    FrameParser parser_;
};

// The engine's radio, with the time of every command the thread sends and the thread's CPU.
class TimedRig : public ScanRig {
public:
    explicit TimedRig(EngineScanRig& inner) : inner_(inner) {}
    struct Sent {
        Clock::time_point at;
        std::uint8_t cmd, sub;
        bool wait;
    };
    void SendScanCommand(std::uint8_t cmd, std::uint8_t sub, bool wait) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_.push_back({Clock::now(), cmd, sub, wait});
            const double cpu = threadCpuMs();
            if (firstCpuMs_ < 0) {
                firstCpuMs_ = cpu;
                firstAt_ = Clock::now();
            }
            cpuMs_ = cpu;
            lastAt_ = Clock::now();
        }
        inner_.SendScanCommand(cmd, sub, wait);
    }
    bool EngineIdle() override { return inner_.EngineIdle(); }
    int QueuedCommandCount() override { return inner_.QueuedCommandCount(); }
    void DiscardScanCommands() override { inner_.DiscardScanCommands(); }
    bool SquelchClosed() override { return inner_.SquelchClosed(); }
    QString SMeterText() override { return inner_.SMeterText(); }
    int DisplayedFrequencyHz() override { return inner_.DisplayedFrequencyHz(); }

    std::vector<Sent> sent() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sent_;
    }
    // CPU of the thread and wall time between its first and last command since resetCpu().
    void resetCpu() {
        std::lock_guard<std::mutex> lock(mutex_);
        firstCpuMs_ = -1;
    }
    std::pair<double, double> cpuAndWallMs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return {cpuMs_ - firstCpuMs_, msBetween(firstAt_, lastAt_)};
    }

private:
    EngineScanRig& inner_;
    std::mutex mutex_;
    std::vector<Sent> sent_;
    double cpuMs_ = 0;
    double firstCpuMs_ = -1;
    Clock::time_point firstAt_{}, lastAt_{};
};

class NoRecorder : public ScanRecorder {
public:
    int StartRecording(const QString&, const QString&) override { return 0; }
    void StopRecording(const QString&, const QString&) override {}
    bool RecSqlChecked() override { return false; }
    void SetRecSqlChecked(bool) override {}
};

class NoLog : public ScanLogSink {
public:
    bool AppendLine(const QByteArray&) override { return true; }
};

QByteArray edge(int number, int hz) {
    QByteArray b(47, '\0');
    b[0] = 1;
    b[1] = char(((number / 1000) % 10) << 4 | ((number / 100) % 10));
    b[2] = char(((number / 10) % 10) << 4 | (number % 10));
    int v = hz;
    for (int i = 0; i < 5; ++i) {
        b[4 + i] = char((v % 10) | ((v / 10) % 10) << 4);
        v /= 100;
    }
    b[9] = 0x05;
    b[10] = 0x01;
    return b;
}

void queue(CGestCommand& engine, const char* hex) {
    const QByteArray f = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    engine.QueueCommand(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()), 1);
}

// Runs the event loop for `ms`, asleep between events (the engine's hand-overs wake it), so the
// bench's own thread takes no core away from the threads it measures.
void pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int stops = 6;
    double monitorSeconds = 5;
    double pauseSeconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--stops") && i + 1 < argc)
            stops = std::clamp(std::atoi(argv[++i]), 1, 100);
        else if (!std::strcmp(argv[i], "--monitor-seconds") && i + 1 < argc)
            monitorSeconds = std::clamp(std::atof(argv[++i]), 1.0, 600.0);
        else if (!std::strcmp(argv[i], "--pause") && i + 1 < argc)
            pauseSeconds = std::clamp(std::atof(argv[++i]), 1.0, 60.0);
        else {
            std::fprintf(stderr, "usage: %s [--stops N] [--monitor-seconds S] [--pause S]\n", argv[0]);
            return 2;
        }
    }

    vyxsim::SimulatedRig sim;
    CGestCommand engine;
    RigState state;
    state.startingUp = 0;
    state.linkTestRunning = 0;
    state.setSquelchClosed(true);
    Window window(engine, state);
    sim.setEcho(true);
    sim.setBaudRate(kBaud);
    sim.setScanTiming(60, 25, 3000);
    // Twenty channels of 25 kHz, each with a signal (S 9+20).
    sim.setMemory(1, 100, edge(100, 145000000));
    sim.setMemory(1, 101, edge(101, 145475000));
    sim.modifyState([](vyxsim::RigState& s) { s.tuningStep = 0x08; });
    sim.setFrameSink(&engine);
    engine.Configure(&window, nullptr, true, 1000000, 200, 0x70, nullptr, false);
    engine.Start(&sim);

    // The link delay as the program measures it: one frequency read, out and back.
    QElapsedTimer t;
    t.start();
    queue(engine, "FE FE 70 E0 03 FD");
    engine.WaitIdle(1000);
    const int linkDelay = std::max(1, int(t.elapsed()));
    const double squelchWireMs = (7 + 7 + 8) * kByteMs;  // 15 01 out, its echo, the answer

    EngineScanRig engineRig(engine, state);
    engineRig.setLink(true, 0x70, 0, linkDelay);
    TimedRig rig(engineRig);
    SystemScanClock clock;
    NoRecorder recorder;
    QObject ui;
    UiScanRecorder uiRecorder(recorder, &ui);
    NoLog log;
    ScanParams params;
    params.periodMs = linkDelay;
    params.replyWaitMs = linkDelay;
    params.pause1Ms = int(pauseSeconds * 1000);
    params.logOn = true;
    params.logFile = &log;
    params.scanCommand = 0x02;
    CScanGest gest;
    gest.Configure(&rig, &clock, &uiRecorder);

    std::printf("scan thread at %d baud, echo on: link delay (period) %d ms, squelch round trip %.1f ms on the wire, "
                "pause 1 %.1f s\n",
                kBaud, linkDelay, squelchWireMs, pauseSeconds);

    // ---- stops ----
    QList<vyxsim::ScanSignal> signalList;
    for (int i = 0; i < 20; ++i)
        signalList.append({145000000 + i * 25000, 170, 0, -1});
    sim.setScanSignals(signalList);
    queue(engine, "FE FE 70 E0 0E D0 FD");
    queue(engine, "FE FE 70 E0 0E 02 FD");
    engine.WaitIdle(1000);
    gest.StartScan(&params);
    std::vector<Clock::time_point> simStops;
    Clock::time_point seen{};
    QElapsedTimer total;
    total.start();
    const double perStopMs = pauseSeconds * 1000 + 2000;
    while (int(simStops.size()) < stops + 1 && total.elapsed() < (stops + 2) * perStopMs) {
        const vyxsim::ScanCounters c = sim.scanCounters();
        if (c.lastStop != seen && c.stops > 0) {
            seen = c.lastStop;
            simStops.push_back(seen);
        }
        pump(1);
    }
    QElapsedTimer stopping;
    stopping.start();
    gest.Stop();
    while (gest.HasThread())
        pump(1);
    const double stopMs = double(stopping.nsecsElapsed()) / 1e6;
    const std::vector<TimedRig::Sent> sent = rig.sent();

    if (std::getenv("VYX_BENCH_TRACE")) {
        const Clock::time_point t0 = simStops.empty() ? Clock::now() : simStops[0];
        for (const Clock::time_point& st : simStops)
            std::printf("sim stop at %.1f\n", msBetween(t0, st));
        for (const TimedRig::Sent& x : sent)
            if (x.cmd != 0x15 || x.sub != 0x01)
                std::printf("  %.1f %02X %02X %d\n", msBetween(t0, x.at), x.cmd, x.sub, x.wait);
    }
    const double detectGoal = linkDelay + 2 * squelchWireMs;
    const double dwellGoal = params.pause1Ms + linkDelay / 4.0;
    int met = 0, measured = 0;
    for (std::size_t i = 0; i + 1 < simStops.size() && int(i) < stops; ++i) {
        const Clock::time_point stop = simStops[i];
        // The decision: the first frequency read with wait after the radio's stop.
        Clock::time_point decided{}, resumed{};
        for (const TimedRig::Sent& s : sent) {
            if (s.at < stop)
                continue;
            if (decided == Clock::time_point{} && s.cmd == 0x03 && s.wait)
                decided = s.at;
            if (decided != Clock::time_point{} && s.cmd == 0x0E && s.sub == 0x02 && s.at > decided) {
                resumed = s.at;
                break;
            }
        }
        if (decided == Clock::time_point{} || resumed == Clock::time_point{})
            continue;
        ++measured;
        const double detect = msBetween(stop, decided);
        // The stop's handling (its frequency read and the log line) comes before the pause.
        const double dwell = msBetween(decided, resumed) + 7 * kByteMs;  // the 0E frame on the wire
        const bool ok = dwell - dwellGoal <= 50.0 && dwell >= dwellGoal - 1;
        met += ok;
        std::printf("stop %2zu: detection %6.1f ms = %.2f x (period + 2 squelch round trips = %.1f ms); dwell %7.1f ms, "
                    "goal %.1f ms, over by %+.1f ms%s\n",
                    i + 1, detect, detect / detectGoal, detectGoal, dwell, dwellGoal, dwell - dwellGoal,
                    ok ? "" : "  (beyond +50 ms)");
    }
    std::printf("dwell within +50 ms of pause 1 + period/4: %d of %d stops\n", met, measured);
    // Stop's goal: the thread gone within a period, and the 100 ms the page gives it.
    std::printf("Stop during a scan: the thread gone after %.1f ms = %.2f x (period + 100 ms = %d ms)\n", stopMs,
                stopMs / (linkDelay + 100), linkDelay + 100);
    std::printf("reads of the thread outstanding at most: %d (goal 1)\n", engineRig.maxOutstanding());

    // ---- watching a scan that never stops ----
    sim.setScanSignals({});
    params.pause1Ms = 3000;
    rig.resetCpu();
    gest.StartScan(&params);
    pump(int(monitorSeconds * 1000));
    gest.Stop();
    while (gest.HasThread())
        pump(1);
    const auto [cpu, watched] = rig.cpuAndWallMs();
    const double share = watched > 0 ? 100.0 * cpu / watched : 0.0;
    std::printf("monitoring %.1f s: scan thread CPU %.1f ms = %.3f %% of one core (goal below 2 %%)\n",
                watched / 1000.0, cpu, share);
    engine.Stop(true);
    sim.setFrameSink(nullptr);
    vyxbench::printMachineLoad(" while it ran");
    return 0;
}
