// vyx-bench-mainwindow [baud]: the main window's start-up against the simulated transceiver with
// byte timing (default 19200 baud, echo on), in a temporary program folder.
//
// Prints: the time from start to the end of the first full read (the start-up's Resync, which
// holds fixed waits for the mode and frequency answers), the time of one full read on its own
// (every read queued at once until the engine is idle again) against its wire time (every byte
// on the one-wire bus, echo and answers, at the byte time of the baud rate), and peak memory.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"
#include "tests/mainwindow/window/SimLink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"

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

void print(const char* what, const Figures& f, std::int64_t wireBytes, int baud) {
    const double wireMs = wireBytes * (10.0 / baud) * 1000.0;
    std::printf("%s: start to end of the first full read %lld ms (mode, frequency and full read %lld ms); "
                "full read %.1f ms, wire time %.1f ms, ratio %.3f (goal <= 1.2)\n",
                what, static_cast<long long>(f.toFirstFullRead), static_cast<long long>(f.firstFullRead), f.fullReadMs,
                wireMs, wireMs > 0 ? f.fullReadMs / wireMs : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int baud = argc > 1 ? std::atoi(argv[1]) : 19200;

    QTemporaryDir folder;
    vyx::setProgramFolder(folder.path());
    vyx::setMessageBoxHook([](const QString&, const QString&, unsigned) { return 1; });
    theApp.SetUpPaths();

    // In process: the simulated transceiver behind the window's link, counting the bytes.
    Figures inProcess;
    {
        vyxsim::SimulatedRig sim;
        sim.setEcho(true);
        sim.setBaudRate(baud);
        if (!runOnce([&sim](CIC7000VYXDlg& d) { return std::make_unique<vyxtest::SimLink>(d, sim); }, &sim,
                     inProcess)) {
            std::fprintf(stderr, "start-up failed\n");
            return 1;
        }
    }
    std::printf("baud %d, full read: %d frames, %lld bytes on the wire\n", baud, inProcess.frames,
                static_cast<long long>(inProcess.wireBytes));
    print("in process", inProcess, inProcess.wireBytes, baud);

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
    Figures dummy;
    if (QFile::exists(folder.path() + QStringLiteral("/Drivers/VyxDummy.dll")) && runOnce({}, nullptr, dummy))
        print("dummy driver", dummy, inProcess.wireBytes, baud);
    else
        std::printf("dummy driver: not available\n");

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
    return 0;
}
