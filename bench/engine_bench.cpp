// vyx-bench-engine: mixed reads and sets through the command sender and the command engine to
// the simulated transceiver with byte timing, echo on and no turnaround delay. Prints the time
// taken against the wire time of the same bytes, and the CPU the process uses while the engine
// is idle.
//
//   vyx-bench-engine [--count N] [--idle-seconds S] [--baud B]...
#include "app/CivFrame.h"
#include "app/GestCommand.h"
#include "simulator/SimulatedRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
    void OnCommandIdle() override { ++idleNotices; }
    int GetFilterNumber() override { return 1; }
    double MainFrequencyValue() override { return 14195000; }
    double DuplexOffsetValue() override { return 600; }
    int LevelPercent(std::uint8_t) override { return 50; }
    bool HasLink() override { return true; }
    bool IsOffline() override { return false; }
    bool IsClosing() override { return false; }
    void PumpMessages() override { QCoreApplication::processEvents(); }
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

bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// count commands at the given baud rate. oneAtATime: each SendCommand waits for the engine
// (as a dialog writing settings does); otherwise all are queued at once (as polling does).
Figures run(int baud, int count, bool oneAtATime) {
    vyxsim::SimulatedRig sim;
    sim.setEcho(true);
    sim.setTurnaroundMs(0);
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
        sender.SendCommand(c.cmd, c.sub, buffer.data(), oneAtATime);
        reads += c.read ? 1 : 0;
    }
    const bool done = pumpUntil([&] { return window.answers >= reads && engine.IsIdle(); }, 120000);
    Figures f;
    f.takenMs = t.nsecsElapsed() / 1e6;
    sim.waitUntilQuiet(1000);
    // With echo on the controller's bytes come back as they cross the line, so every byte
    // delivered on the line is one byte time of the wire.
    f.wireMs = sim.counters().bytesOut * double(sim.byteTimeUs()) / 1000.0;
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int count = 200;
    double idleSeconds = 10;
    std::vector<int> bauds;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--count") && i + 1 < argc)
            count = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--idle-seconds") && i + 1 < argc)
            idleSeconds = std::max(0.0, std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--baud") && i + 1 < argc)
            bauds.push_back(std::max(300, std::atoi(argv[++i])));
        else {
            std::fprintf(stderr, "usage: %s [--count N] [--idle-seconds S] [--baud B]...\n", argv[0]);
            return 2;
        }
    }
    if (bauds.empty())
        bauds = {19200, 115200};

    std::printf("%d mixed reads and sets, echo on, no turnaround delay\n", count);
    for (int baud : bauds) {
        for (bool oneAtATime : {false, true}) {
            const Figures f = run(baud, count, oneAtATime);
            std::printf("%6d baud, %-22s: %4d frames, %4d answers, taken %8.1f ms, wire %8.1f ms, ratio %.3f\n",
                        baud, oneAtATime ? "each waited for" : "queued together", f.frames, f.answers, f.takenMs,
                        f.wireMs, f.wireMs > 0 ? f.takenMs / f.wireMs : 0.0);
        }
    }
    if (idleSeconds > 0)
        idleCpu(idleSeconds);
    return 0;
}
