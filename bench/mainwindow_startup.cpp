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
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"

int main(int argc, char** argv) {
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int baud = argc > 1 ? std::atoi(argv[1]) : 19200;

    QTemporaryDir folder;
    vyx::setProgramFolder(folder.path());
    vyx::setMessageBoxHook([](const QString&, const QString&, unsigned) { return 1; });
    theApp.SetUpPaths();

    vyxsim::SimulatedRig sim;
    sim.setEcho(true);
    sim.setBaudRate(baud);
    CIC7000VYXDlg::SetLinkFactory(
        [&sim](CIC7000VYXDlg& d) { return std::make_unique<vyxtest::SimLink>(d, sim); });
    auto dlg = std::make_unique<CIC7000VYXDlg>();
    dlg->shutdownPauseMs = 0;

    QElapsedTimer clock;
    qint64 readStart = -1, readEnd = -1;
    CIC7000VYXDlg* window = dlg.get();
    dlg->traceStep = [&](const QString& step) {
        if (step == QLatin1String("resync")) readStart = clock.elapsed();
        if (step == QLatin1String("duplex offsets")) {
            // The full read was queued: it ends when the engine has sent and settled all of it.
            window->waitFor(20000, [window] { return window->engineIdle(); });
            readEnd = clock.elapsed();
        }
    };
    clock.start();
    if (!dlg->StartWindow()) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    std::printf("baud %d\n", baud);
    std::printf("start to end of the first full read: %lld ms (mode, frequency and the full read: %lld ms)\n",
                static_cast<long long>(readEnd), static_cast<long long>(readEnd - readStart));

    // One full read on its own.
    dlg->EnablePolling(false);
    dlg->commandThread.WaitIdle(5000);
    sim.waitUntilQuiet(5000);
    sim.resetCounters();
    QElapsedTimer t;
    t.start();
    dlg->ReadAll();
    dlg->EnablePolling(false);
    dlg->waitFor(20000, [&] { return dlg->engineIdle(); });
    const double elapsedMs = t.nsecsElapsed() / 1e6;
    const vyxsim::Counters c = sim.counters();
    const double wireMs = c.bytesOut * (10.0 / baud) * 1000.0;
    std::printf("full read: %d frames, %lld bytes on the wire, %.1f ms, wire time %.1f ms, ratio %.3f (goal <= 1.2)\n",
                c.framesForRig, static_cast<long long>(c.bytesOut), elapsedMs, wireMs,
                wireMs > 0 ? elapsedMs / wireMs : 0.0);

    dlg->ShutDown();
    dlg.reset();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
    return 0;
}
