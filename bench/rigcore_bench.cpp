// vyx-bench-rigcore: the rig logic's full read (mode and frequency, every setting, the VFO
// stored in the temporary memory and read back) through the command sender, the engine, the
// frame parser and the poller to the simulated transceiver with byte timing, echo on. Prints the
// time from the engine's start to the end of the first full read, the full read's time against
// the wire time of its bytes, and the process's peak memory.
//
//   vyx-bench-rigcore [--baud B] [--runs N]
#include "app/CivFrame.h"
#include "app/GestCommand.h"
#include "mainwindow/FrameParser.h"
#include "mainwindow/Poller.h"
#include "bench/QuietPanel.h"
#include "simulator/SimulatedRig.h"
#include "bench/BenchLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace vyx;

namespace {

// A panel that shows nothing: the benchmark measures the link, not the drawing.

// The main window as far as the rig logic needs it; the panel shows nothing.
class Host : public QObject, public CommandEngineWindow, public CommandSenderHost, public RigLink, public QuietPanel {
public:
    explicit Host(vyxsim::SimulatedRig& sim) : sim_(sim), sender(*this, engine) {
        state.startingUp = 0;
        state.linkTestRunning = 0;
        state.rigModel = kRigIc7000;
        state.rigAddress = sim.address();
        state.replyWaitMs = 100;
        state.currentVfo = 0;
        sender.SetRigAddress(sim.address());
        sender.SetRigModel(state.rigModel);
        sender.SetReplyWaitMs(state.replyWaitMs);
        parser.setPoller(&poller);
        sim.setFrameSink(&engine);
        engine.Configure(this, this, false, /*idle*/ 200, /*answer wait*/ 200, sim.address(), nullptr, true);
    }
    ~Host() override {
        engine.Stop(true);
        sim_.setFrameSink(nullptr);
    }

    void OnAnswersReady() override {
        std::uint8_t buffer[1024];
        int length = sizeof buffer;
        AnswerAge age;
        if (engine.PopAnswer(buffer, length, &age.settledBefore))
            parser.onAnswer(buffer, length, age);
        else
            parser.onAnswer(nullptr, 0);
    }
    void OnAheadOfReadsSent(std::uint64_t sequence) override { sender.OnAheadOfReadsSent(sequence); }
    void OnCommandIdle() override { poller.onCommandIdle(); }

    int GetFilterNumber() override { return state.filterNumber; }
    double MainFrequencyValue() override { return state.mainFrequency(); }
    double DuplexOffsetValue() override { return state.duplexOffsetKHz; }
    int LevelPercent(std::uint8_t) override { return 0; }
    bool HasLink() override { return true; }
    bool IsOffline() override { return state.offline; }
    bool IsClosing() override { return state.closing; }
    void NotifyListeners(int, int) override {}
    void SetDdeFrequency(int) override {}

    void sendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) override {
        sender.SendCommand(cmd, sub, data, wait);
    }
    void sendPolling(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) override { sender.SendPolling(cmd, sub, data); }
    void pushReceived(const std::uint8_t* frame, int length) override { engine.PushReceived(frame, length); }
    bool readsWaitApart() const override { return sender.ReadsWaitApart(); }
    bool engineIdle() const override { return engine.IsIdle() && engine.GetCommandCount() == 0 && !engine.IsInFlight(); }
    std::uint64_t splitDuplexSets() const override { return sender.LastSplitDuplexSet(); }
    std::uint64_t lastQueuedSequence() const override { return engine.LastQueuedSequence(); }
    bool hasGoneOut(std::uint64_t sequence) const override { return engine.HasSettled(sequence); }
    bool waitFor(int ms, const std::function<bool()>& done) override {
        QElapsedTimer t;
        t.start();
        QTimer tick;  // wakes the wait to look at the clock
        tick.start(1);
        while (!(done && done()) && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        return true;
    }

    vyxsim::SimulatedRig& sim_;
    CGestCommand engine;
    CommandSender sender;
    RigState state;
    FrameParser parser{state, *this, *this};
    Poller poller{state, *this, *this};
};

long peakKb() {
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

}  // namespace

namespace {

// A whole number within [low, high], the whole text; false otherwise.
bool intArg(const char* text, long low, long high, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || end == text || v < low || v > high) return false;
    out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int baud = 19200;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--baud") && i + 1 < argc && intArg(argv[i + 1], 300, 1000000, baud))
            ++i;
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc && intArg(argv[i + 1], 1, 1000, runs))
            ++i;
        else {
            std::fprintf(stderr, "usage: %s [--baud B] [--runs N]\n", argv[0]);
            return 2;
        }
    }

    std::printf("full read at %d baud, echo on, no turnaround delay\n", baud);
    for (int run = 0; run < runs; ++run) {
        vyxsim::SimulatedRig sim;
        sim.setBaudRate(baud);
        Host host(sim);
        QElapsedTimer sinceStart;
        sinceStart.start();
        host.engine.Start(&sim);
        host.poller.resync();
        host.waitFor(5000, [&] { return host.engineIdle(); });
        const double startMs = sinceStart.nsecsElapsed() / 1e6;

        // A second full read on the running link, alone on the wire.
        sim.waitUntilQuiet(1000);
        sim.resetCounters();
        QElapsedTimer t;
        t.start();
        host.poller.readAll();
        host.waitFor(5000, [&] { return host.engineIdle(); });
        const double takenMs = t.nsecsElapsed() / 1e6;
        sim.waitUntilQuiet(1000);
        const vyxsim::Counters c = sim.counters();
        // With echo on, every byte on the line (the controller's come back as echo) is one byte time.
        const double wireMs = c.bytesOut * double(sim.byteTimeUs()) / 1000.0;
        std::printf("run %d: start to end of first full read %7.1f ms; full read %3d frames, taken %7.1f ms, "
                    "wire %7.1f ms, ratio %.3f\n",
                    run + 1, startMs, c.framesForRig, takenMs, wireMs, wireMs > 0 ? takenMs / wireMs : 0.0);
    }
    std::printf("peak memory %ld KiB\n", peakKb());
    vyxbench::printMachineLoad(" while it ran");
    return 0;
}
