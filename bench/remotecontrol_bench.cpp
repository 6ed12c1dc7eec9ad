// vyx-bench-remotecontrol [--baud N]: the remote control of the main window on the session bus
// while the window polls the dummy rig driver with byte timing (default 19200 baud, echo on).
//
// Prints: the round trip of 10 000 Request(0, 0) calls from another connection (median, 99th
// percentile, worst; goal 2 ms and 20 ms); full polling (the Polling button pressed, so the
// wire paces it) with no listener, with one listener and with one hung listener (a listener
// process stopped with SIGSTOP) while the window sends 600 notifications a second: the poll rate
// (goal: within 5 % of no listener), each poll frame against its wire time, and the longest gap
// between two frames the radio got, watched every millisecond, so a stall of the window of
// 20 ms shows as a gap 20 ms longer than without listener.
//
// Run it where a session bus is (scripts/test-services.sh runs it on a private one).
#include "app/IC7000VYXApp.h"
#include "app/RigDriver.h"
#include "integration/RemoteControl.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "shared/Ini.h"
#include "bench/BenchLoad.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <vector>

namespace {

constexpr int kRequests = 10000;

int usage() {
    std::fprintf(stderr, "usage: vyx-bench-remotecontrol [--baud N]\n");
    return 2;
}

QDBusMessage requestCall(int code, int value) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CRemoteControl::kServiceName),
                                                    QString::fromLatin1(CRemoteControl::kObjectPath),
                                                    QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
    m << code << value;
    return m;
}

// The listener process: registers and then reads its messages until it is ended.
int listen() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusReply<int> reply = bus.call(requestCall(66, 0), QDBus::Block, 20000);
    if (!reply.isValid()) return 1;
    std::printf("registered\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

using CountFn = int (*)();

struct PollFigures {
    double framesPerSecond = 0;
    int notifications = 0;
    double longestGapMs = 0;  // between two frames the radio got
};

// The poll frames the radio got per second over `ms`, while the window notifies its listeners.
PollFigures pollRate(CIC7000VYXDlg& dlg, CountFn frames, int ms) {
    PollFigures f;
    QTimer notify;
    QObject::connect(&notify, &QTimer::timeout, [&] {
        for (int i = 0; i < 3; ++i) dlg.SendNotification(20, f.notifications++ % 255);
    });
    pump(500);
    const int before = frames();
    QElapsedTimer t;
    t.start();
    // The radio's count, looked at every millisecond on a thread of its own.
    std::atomic<bool> watching{true};
    std::atomic<qint64> longestNs{0};
    std::thread watcher([&] {
        int last = frames();
        QElapsedTimer since;
        since.start();
        while (watching.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const int now = frames();
            if (now != last) {
                longestNs = std::max<qint64>(longestNs.load(), since.nsecsElapsed());
                last = now;
                since.restart();
            }
        }
    });
    notify.start(5);
    pump(ms);
    notify.stop();
    watching = false;
    watcher.join();
    f.framesPerSecond = (frames() - before) * 1000.0 / t.elapsed();
    f.longestGapMs = longestNs.load() / 1e6;
    return f;
}

bool startListener(QProcess& p) {
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--listener")});
    if (!p.waitForStarted(5000)) return false;
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && t.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return p.canReadLine() && p.readLine().startsWith("registered");
}

}  // namespace

int main(int argc, char** argv) {
    int baud = 19200;
    bool listener = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--baud") == 0 && i + 1 < argc) {
            baud = std::atoi(argv[++i]);
            if (baud < 300) return usage();
        } else if (std::strcmp(argv[i], "--listener") == 0) {
            listener = true;  // the child process of the listener figures
        } else {
            return usage();
        }
    }
    if (listener) {
        QCoreApplication app(argc, argv);
        return listen();
    }
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "no session bus: run it under scripts/test-services.sh\n");
        return 1;
    }

    // The program folder: the dummy driver with byte timing and echo.
    QTemporaryDir folder;
    vyx::setProgramFolder(folder.path());
    vyx::setMessageBoxHook([](const QString&, const QString&, unsigned) { return 1; });
    theApp.SetUpPaths();
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    QDir().mkpath(folder.path() + QStringLiteral("/Drivers"));
    QFile::copy(built + QStringLiteral("/Drivers/VyxDummy.dll"), folder.path() + QStringLiteral("/Drivers/VyxDummy.dll"));
    QFile ini(folder.path() + QStringLiteral("/IC7000VYX.ini"));
    if (!ini.open(QIODevice::WriteOnly)) return 1;
    ini.write(QStringLiteral("[Setup]\r\nDriver=VyxDummy.dll - Simulated transceiver\r\nRTX=0\r\nIndirizzo=112\r\n"
                             "[AudioRecorder]\r\nAbilitato=0\r\n[CurrentSet]\r\nPolling=1\r\n"
                             "[VyxDummy]\r\nEcho=1\r\nBaud=%1\r\n")
                  .arg(baud)
                  .toLatin1());
    ini.close();
    theApp.ini.SetPathName(ini.fileName());

    auto dlg = std::make_unique<CIC7000VYXDlg>();
    dlg->shutdownPauseMs = 0;
    dlg->setupDialogHook = [] {};
    dlg->noPortHook = [](int, bool) { return int(vyx::NOPORT_EXIT); };
    if (!dlg->StartWindow() || !dlg->remoteControl() || !dlg->remoteControl()->started) {
        std::fprintf(stderr, "the main window did not start with its service on the bus\n");
        return 1;
    }
    const auto frames = reinterpret_cast<CountFn>(::dlsym(vyx::g_rigDriver.module, "VyxDummyFramesForRig"));
    if (!frames) {
        std::fprintf(stderr, "the dummy driver is not loaded\n");
        return 1;
    }
    dlg->EnablePolling(true);
    pump(1000);

    // Round trips from a connection of another thread while this one serves and polls.
    std::vector<double> trips;
    trips.reserve(kRequests);
    std::atomic<bool> done{false};
    int failures = 0;
    QThread* client = QThread::create([&] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-client"));
        const QDBusMessage call = requestCall(0, 0);
        for (int i = 0; i < kRequests; ++i) {
            QElapsedTimer t;
            t.start();
            const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
            trips.push_back(t.nsecsElapsed() / 1e6);
            if (reply.type() != QDBusMessage::ReplyMessage) ++failures;
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("bench-client"));
        done = true;
    });
    client->start();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    client->wait();
    delete client;
    std::sort(trips.begin(), trips.end());
    const auto at = [&](double q) { return trips[std::min(trips.size() - 1, std::size_t(q * double(trips.size())))]; };
    std::printf("baud %d, dummy driver, full polling\n", baud);
    std::printf("Request(0, 0) x %d: median %.3f ms (goal 2), 99th percentile %.3f ms (goal 20), worst %.3f ms, "
                "%d failed\n",
                kRequests, at(0.5), at(0.99), trips.back(), failures);

    // One poll frame on the wire: a read (6 bytes), its echo and an answer of about 8 bytes, at
    // the simulated radio's own byte time.
    const auto byteTimeUs = reinterpret_cast<int (*)()>(::dlsym(vyx::g_rigDriver.module, "VyxDummyByteTimeUs"));
    const double frameWireMs = (6 + 6 + 8) * (byteTimeUs ? byteTimeUs() : 10e6 / baud) / 1000.0;
    auto report = [&](const char* what, const PollFigures& f, double base) {
        const double msPerFrame = f.framesPerSecond > 0 ? 1000.0 / f.framesPerSecond : 0;
        std::printf("poll, %s: %.1f frames/s, %.2f ms per frame (%.2f x its wire time), longest gap %.1f ms "
                    "(%.1f x a frame's wire time), %d notifications, %+.1f %% against no listener (goal within 5 %%)\n",
                    what, f.framesPerSecond, msPerFrame, msPerFrame / frameWireMs, f.longestGapMs,
                    f.longestGapMs / frameWireMs, f.notifications,
                    base > 0 ? (f.framesPerSecond - base) * 100.0 / base : 0.0);
    };
    std::printf("full polling: each idle notice (after %d ms without traffic) queues a poll step of many reads, so "
                "the wire paces the frames\n",
                dlg->state.idlePeriodMs);
    const PollFigures none = pollRate(*dlg, frames, 10000);
    report("no listener", none, none.framesPerSecond);

    QProcess reader;
    if (!startListener(reader)) {
        std::fprintf(stderr, "the listener process did not register\n");
        return 1;
    }
    const PollFigures one = pollRate(*dlg, frames, 10000);
    report("one listener", one, none.framesPerSecond);
    reader.kill();
    reader.waitForFinished(3000);
    pump(500);

    QProcess hung;
    if (!startListener(hung)) {
        std::fprintf(stderr, "the listener process did not register\n");
        return 1;
    }
    ::kill(pid_t(hung.processId()), SIGSTOP);
    const PollFigures stopped = pollRate(*dlg, frames, 10000);
    report("one hung listener", stopped, none.framesPerSecond);
    ::kill(pid_t(hung.processId()), SIGCONT);
    hung.kill();
    hung.waitForFinished(3000);

    dlg->ShutDown();
    vyxbench::printMachineLoad(" while it ran");
    return 0;
}
