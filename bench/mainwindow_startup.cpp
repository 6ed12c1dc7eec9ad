// vyx-bench-mainwindow [--baud B] [--runs R]: the main window's start-up against the simulated
// transceiver with byte timing (default 19200 baud, echo on), in a temporary program folder,
// R times (default 5) in process and through the dummy rig driver; the ratios are medians.
//
// Prints: the time from start to the end of the first full read (the start-up's Resync, which
// holds fixed waits for the mode and frequency answers), the time of one full read on its own
// (every read queued at once until the engine is idle again) against its wire time (every byte
// on the one-wire bus, echo and answers, at the byte time of the baud rate), and peak memory.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimLink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <sys/resource.h>

#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "bench/BenchLoad.h"

namespace {

struct Figures {
    qint64 toFirstFullRead = -1;  // ms from start
    qint64 firstFullRead = -1;    // ms: mode, frequency and the full read of the start-up
    double fullReadMs = 0;        // one full read on its own
    std::int64_t wireBytes = 0;   // bytes on the bus during that full read (in-process run only)
    int frames = 0;
};

// Starts a main window (its link made by `factory`, or the program's connection set-up when
// none), measures, and shuts it down.
bool runOnce(const CIC7000VYXDlg::LinkFactory& factory, vyxsim::SimulatedRig* sim, Figures& out) {
    CIC7000VYXDlg::SetLinkFactory(factory);
    auto dlg = std::make_unique<CIC7000VYXDlg>();
    CIC7000VYXDlg::SetLinkFactory({});
    dlg->shutdownPauseMs = 0;
    dlg->setupDialogHook = [] {};
    dlg->noPortHook = [](int, bool) { return int(vyx::NOPORT_EXIT); };
    QElapsedTimer clock;
    qint64 readStart = -1;
    CIC7000VYXDlg* window = dlg.get();
    dlg->traceStep = [&](const QString& step) {
        if (step == QLatin1String("resync")) readStart = clock.elapsed();
        if (step == QLatin1String("duplex offsets")) {
            // The full read was queued: it ends when the engine has sent and settled all of it.
            window->waitFor(20000, [window] { return window->engineIdle(); });
            out.toFirstFullRead = clock.elapsed();
            out.firstFullRead = out.toFirstFullRead - readStart;
        }
    };
    clock.start();
    if (!dlg->StartWindow()) return false;

    // One full read on its own.
    dlg->EnablePolling(false);
    dlg->waitFor(5000, [window] { return window->engineIdle(); });
    if (sim) {
        sim->waitUntilQuiet(5000);
        sim->resetCounters();
    }
    QElapsedTimer t;
    t.start();
    dlg->ReadAll();
    dlg->EnablePolling(false);
    dlg->waitFor(20000, [window] { return window->engineIdle(); });
    out.fullReadMs = t.nsecsElapsed() / 1e6;
    if (sim) {
        out.wireBytes = sim->counters().bytesOut;
        out.frames = sim->counters().framesForRig;
    }
    dlg->ShutDown();
    return true;
}

// The figures of the median run (by the full read's ratio), with the best and worst ratio.
void print(const char* what, std::vector<Figures> runs, std::int64_t wireBytes, int byteTimeUs) {
    const double wireMs = wireBytes * double(byteTimeUs) / 1000.0;
    if (runs.empty() || wireMs <= 0) return;
    std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.fullReadMs < b.fullReadMs; });
    const Figures& f = runs[runs.size() / 2];
    std::printf("%s: start to end of the first full read %lld ms (mode, frequency and full read %lld ms); "
                "full read %.1f ms, wire time %.1f ms, ratio median %.3f (best %.3f, worst %.3f; goal <= 1.2)\n",
                what, static_cast<long long>(f.toFirstFullRead), static_cast<long long>(f.firstFullRead), f.fullReadMs,
                wireMs, f.fullReadMs / wireMs, runs.front().fullReadMs / wireMs, runs.back().fullReadMs / wireMs);
}

}  // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int baud = 19200;
    int runs = 5;
    for (int i = 1; i < argc; i += 2) {
        char* end = nullptr;
        const long value = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
        const bool number = i + 1 < argc && end && *end == 0 && end != argv[i + 1];
        if (!std::strcmp(argv[i], "--baud") && number && value >= 300 && value <= 1000000) {
            baud = int(value);
        } else if (!std::strcmp(argv[i], "--runs") && number && value >= 1 && value <= 100) {
            runs = int(value);
        } else {
            std::fprintf(stderr, "usage: %s [--baud B] [--runs R]\n", argv[0]);
            return 2;
        }
    }
    QApplication app(argc, argv);

    QTemporaryDir folder;
    vyx::setProgramFolder(folder.path());
    vyx::setMessageBoxHook([](const QString&, const QString&, unsigned) { return 1; });
    theApp.SetUpPaths();

    // In process: the simulated transceiver behind the window's link, counting the bytes.
    std::vector<Figures> inProcess;
    std::int64_t wireBytes = 0;
    int frames = 0;
    int byteTimeUs = 0;  // the simulator's own, for the wire time
    for (int r = 0; r < runs; ++r) {
        vyxsim::SimulatedRig sim;
        sim.setEcho(true);
        sim.setBaudRate(baud);
        Figures f;
        if (!runOnce([&sim](CIC7000VYXDlg& d) { return std::make_unique<vyxtest::SimLink>(d, sim); }, &sim, f)) {
            std::fprintf(stderr, "start-up failed\n");
            return 1;
        }
        inProcess.push_back(f);
        byteTimeUs = sim.byteTimeUs();
        wireBytes = f.wireBytes;
        frames = f.frames;
    }
    std::printf("baud %d, full read: %d frames, %lld bytes on the wire; %d runs\n", baud, frames,
                static_cast<long long>(wireBytes), runs);
    print("in process", inProcess, wireBytes, byteTimeUs);

    // The program's own link: the dummy rig driver from Drivers/, with the same byte timing.
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    QDir().mkpath(folder.path() + QStringLiteral("/Drivers"));
    QFile::copy(built + QStringLiteral("/Drivers/VyxDummy.dll"), folder.path() + QStringLiteral("/Drivers/VyxDummy.dll"));
    QFile ini(folder.path() + QStringLiteral("/IC7000VYX.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write(QStringLiteral("[Setup]\r\nDriver=VyxDummy.dll - Simulated transceiver\r\nRTX=0\r\nIndirizzo=112\r\n"
                                 "[AudioRecorder]\r\nAbilitato=0\r\n[VyxDummy]\r\nEcho=1\r\nBaud=%1\r\n")
                      .arg(baud)
                      .toLatin1());
    ini.close();
    theApp.ini.SetPathName(ini.fileName());
    std::vector<Figures> dummy;
    if (QFile::exists(folder.path() + QStringLiteral("/Drivers/VyxDummy.dll"))) {
        for (int r = 0; r < runs; ++r) {
            Figures f;
            if (!runOnce({}, nullptr, f)) break;
            dummy.push_back(f);
        }
    }
    if (!dummy.empty())
        print("dummy driver", dummy, wireBytes, byteTimeUs);
    else
        std::printf("dummy driver: not available\n");

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
    vyxbench::printMachineLoad(" while it ran");
    return 0;
}
