// vyx-bench-engine: mixed reads and sets through the command sender and the command engine to
// the simulated transceiver with byte timing, echo on, with no turnaround delay and with a
// radio that waits 5 ms before each answer. Prints the time taken against the line time of the
// same exchange (the bytes at the simulator's byte time, plus the radio's turnaround before each
// answer: what no program can go below), the median of --runs runs with the best and the
// worst, once with every command queued at once and once with each command awaited, and
// the CPU the process uses while the engine is idle. The bench's own waits sleep until the
// engine hands something over or goes idle; more commands than the send queue holds are fed as
// it frees room.
//
//   vyx-bench-engine [--count N] [--runs R] [--idle-seconds S] [--baud B]... [--turnaround MS]...
//
// Goals at 19200 baud: queued together within 1.05 x the wire time, each awaited within 1.10 x.
#include "app/CivFrame.h"
#include "app/GestCommand.h"
#include "simulator/SimulatedRig.h"
#include "bench/BenchLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

using namespace vyx;

namespace {

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The main window's side: the answers are taken on this (the UI) thread, one per call.
class Window : public QObject, public CommandEngineWindow, public CommandSenderHost {
public:
    explicit Window(CGestCommand& engine) : engine_(engine) {}
    void OnAnswersReady() override {
        std::uint8_t buffer[256];
        int length = sizeof buffer;
        if (engine_.PopAnswer(buffer, length))
            ++answers;
    }
    void OnAheadOfReadsSent(std::uint64_t) override {}
    void OnCommandIdle() override { ++idleNotices; }
    int GetFilterNumber() override { return 1; }
    double MainFrequencyValue() override { return 14195000; }
    double DuplexOffsetValue() override { return 600; }
    int LevelPercent(std::uint8_t) override { return 50; }
    bool HasLink() override { return true; }
    bool IsOffline() override { return false; }
    bool IsClosing() override { return false; }
    void NotifyListeners(int, int) override {}
    void SetDdeFrequency(int) override {}

    int answers = 0;
    int idleNotices = 0;

private:
    CGestCommand& engine_;
};

struct Command {
    std::uint8_t cmd, sub;
    const char* data;  // hex
    bool read;         // a data answer comes back
};

// One cycle of what the program sends: polling reads and panel sets.
const Command kMix[] = {
    {0x03, 0x00, "", true},         {0x04, 0x00, "", true},         {0x15, 0x02, "FF", true},
    {0x14, 0x01, "0128", false},    {0x05, 0x00, "00501914", false}, {0x14, 0x01, "FF", true},
    {0x06, 0x01, "01", false},      {0x16, 0x02, "FF", true},       {0x16, 0x02, "01", false},
    {0x1A, 0x05, "0065FF", true},
};

struct Figures {
    double takenMs = 0;
    double wireMs = 0;
    int frames = 0;
    int answers = 0;
};

// Sleeps in the event loop until done() or the time-out: answers come as handed-over calls,
// the engine's going idle as its wake-up call; `recheckMs` wakes the loop for what changes
// without an event (room in the send queue).
bool pumpUntil(CGestCommand& engine, const std::function<bool()>& done, int timeoutMs, int recheckMs = 0) {
    const CGestCommand::UiWaitScope wakes(engine);
    QElapsedTimer t;
    t.start();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return true;
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return false;
        timer.start(int(recheckMs > 0 ? std::min<qint64>(left, recheckMs) : left));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// count commands at the given baud rate. oneAtATime: each SendCommand waits for the engine
// (as a dialog writing settings does); otherwise all are queued at once (as polling does).
Figures run(int baud, int turnaroundMs, int count, bool oneAtATime) {
    vyxsim::SimulatedRig sim;
    sim.setEcho(true);
    sim.setTurnaroundMs(turnaroundMs);
    CGestCommand engine;
    Window window(engine);
    sim.setFrameSink(&engine);
    engine.Configure(&window, &window, false, /*idle*/ 200, /*answer wait*/ 1000, sim.address(), nullptr, false);
    CommandSender sender(window, engine);
    sender.SetRigAddress(sim.address());
    sender.SetReplyWaitMs(1000);
    engine.Start(&sim);
    sim.setBaudRate(baud);

    int reads = 0;
    std::vector<std::uint8_t> buffer(kParamBufferSize);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        const Command& c = kMix[i % (sizeof kMix / sizeof kMix[0])];
        std::fill(buffer.begin(), buffer.end(), 0);
        const QByteArray data = QByteArray::fromHex(c.data);
        std::memcpy(buffer.data(), data.constData(), std::size_t(data.size()));
        SendResult r = sender.SendCommand(c.cmd, c.sub, buffer.data(), oneAtATime);
        while (r == SendResult::Refused) {
            // The send queue is full: on as soon as the engine has taken frames from it.
            pumpUntil(engine, [&] { return engine.GetCommandCount() < CFrameFifo::kCapacity - 10; }, 10000, 5);
            r = sender.SendCommand(c.cmd, c.sub, buffer.data(), oneAtATime);
        }
        reads += c.read ? 1 : 0;
    }
    const bool done = pumpUntil(engine, [&] { return window.answers >= reads && engine.IsIdle(); }, 600000);
    Figures f;
    f.takenMs = t.nsecsElapsed() / 1e6;
    sim.waitUntilQuiet(1000);
    // With echo on the controller's bytes come back as they cross the line, so every byte
    // delivered on the line is one byte time of the wire.
    const vyxsim::Counters c = sim.counters();
    f.wireMs = c.bytesOut * double(sim.byteTimeUs()) / 1000.0 +
               double(c.okSent + c.ngSent + c.dataAnswers) * turnaroundMs;
    f.frames = sim.counters().framesForRig;
    f.answers = window.answers;
    if (!done)
        std::fprintf(stderr, "warning: not every answer arrived (%d of %d)\n", window.answers, reads);
    engine.Stop(true);
    sim.setFrameSink(nullptr);
    return f;
}

void idleCpu(double seconds) {
    vyxsim::SimulatedRig sim;
    CGestCommand engine;
    Window window(engine);
    sim.setFrameSink(&engine);
    engine.Configure(&window, &window, false, /*idle*/ 200, 1000, sim.address(), nullptr, false);
    engine.Start(&sim);
    QEventLoop loop;
    const double cpu0 = processCpuMs();
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double used = processCpuMs() - cpu0;
    engine.Stop(true);
    sim.setFrameSink(nullptr);
    std::printf("idle %.1f s (idle notice every 200 ms, %d notices): CPU %.2f ms = %.3f %%\n", seconds,
                window.idleNotices, used, 100.0 * used / (seconds * 1000.0));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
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
    int count = 200;
    int runs = 5;
    double idleSeconds = 10;
    std::vector<int> bauds, turnarounds;
    for (int i = 1; i < argc; ++i) {
        int value = 0;
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc && intArg(argv[i + 1], 1, 1000000, count))
            ++i;
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc && intArg(argv[i + 1], 1, 1000, runs))
            ++i;
        else if (!std::strcmp(argv[i], "--idle-seconds") && i + 1 < argc && intArg(argv[i + 1], 0, 3600, value))
            idleSeconds = value, ++i;
        else if (!std::strcmp(argv[i], "--baud") && i + 1 < argc && intArg(argv[i + 1], 300, 1000000, value))
            bauds.push_back(value), ++i;
        else if (!std::strcmp(argv[i], "--turnaround") && i + 1 < argc && intArg(argv[i + 1], 0, 1000, value))
            turnarounds.push_back(value), ++i;
        else {
            std::fprintf(stderr, "usage: %s [--count N] [--runs R] [--idle-seconds S] [--baud B]... [--turnaround MS]...\n",
                         argv[0]);
            return 2;
        }
    }
    if (bauds.empty())
        bauds = {19200, 115200};
    if (turnarounds.empty())
        turnarounds = {0, 5};

    std::printf("%d mixed reads and sets, echo on; line time = bytes x the simulator's byte time + the radio's "
                "turnaround before each answer; median of %d runs\n",
                count, runs);
    std::vector<std::pair<int, int>> lines;  // turnaround, baud
    for (int turnaround : turnarounds)
        for (int baud : bauds) lines.emplace_back(turnaround, baud);
    for (const auto& [turnaround, baud] : lines) {
        for (bool oneAtATime : {false, true}) {
            std::vector<double> ratios;
            Figures last;
            double takenMs = 0;
            const double cpu0 = processCpuMs();
            for (int r = 0; r < runs; ++r) {
                last = run(baud, turnaround, count, oneAtATime);
                takenMs += last.takenMs;
                if (last.wireMs > 0)
                    ratios.push_back(last.takenMs / last.wireMs);
            }
            // The whole process (engine, simulated radio and the bench's own waits) while it ran.
            const double cpuShare = takenMs > 0 ? 100.0 * (processCpuMs() - cpu0) / takenMs : 0.0;
            std::sort(ratios.begin(), ratios.end());
            std::printf("%6d baud, turnaround %2d ms, %-22s: %4d frames, %4d answers, line %8.1f ms, ratio median %.3f "
                        "(best %.3f, worst %.3f; goal %.2f); CPU %.1f %% of a core\n",
                        baud, turnaround, oneAtATime ? "each waited for" : "queued together", last.frames, last.answers, last.wireMs,
                        median(ratios), ratios.empty() ? 0.0 : ratios.front(), ratios.empty() ? 0.0 : ratios.back(),
                        oneAtATime ? 1.10 : 1.05, cpuShare);
        }
    }
    if (idleSeconds > 0)
        idleCpu(idleSeconds);
    vyxbench::printMachineLoad(" while it ran");
    return 0;
}
