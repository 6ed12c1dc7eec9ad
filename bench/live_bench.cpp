// vyx-bench-live: the built program as a user runs it, watched from outside.
//
// IC7000VYX is started from a temporary copy of its program folder, linked to the simulated
// transceiver the way users link to a radio: through a serial port (vyx-simpty on a
// pseudo-terminal, with either serial engine) or through the dummy rig driver, with byte timing
// of the chosen baud rate and echo on; drawn offscreen or on a private Xvfb; with full polling
// (the Polling button pressed) or light; on a quiet machine or on one kept busy by a spinning
// thread per core. A private D-Bus session bus is started when none is there, so the program
// publishes its state as it does on a desktop.
//
// Once polling runs (the first full read is over), each run takes over --seconds:
//   - the CPU time of the program's own threads (utime + stime from /proc) as a share of one
//     core, the UI thread's share, and the simulated radio's share apart (the vyx-sim threads of
//     the dummy driver, or the vyx-simpty process), which a real radio would not cost;
//   - the program's wake-ups (context switches of its own threads) per second;
//   - the S-meter reads per second the radio counted, against the rate S-Meter\Refresh asks for;
//   - the line: the share of the time it carried bytes (bytes the radio put on it, echo
//     included, times the simulator's byte time), and the program's CPU per second of line time;
//   - the resident memory of the program; with the dummy driver the simulated radio inside it
//     is a few hundred KiB of that;
//   - the machine's load average beside the figures.
// With --minutes 2 or more the run goes on that long and the memory is sampled each minute:
// growth per hour from the first minute to the end.
//
// --compare DIR runs every configuration twice, back to back: first with the build whose
// bin folder is DIR (the one before a change), then with this one, so both see the same load.
//
//   vyx-bench-live [--link dummy|port|ex|all] [--display offscreen|xvfb|both]
//                  [--polling full|light|both] [--load quiet|busy|both] [--seconds S]
//                  [--minutes M] [--baud B] [--turnaround MS] [--compare DIR]
//
// Goals: full polling at most 1.0 % of a core and light polling at most 0.5 % (serial link, on
// a display, quiet machine); S-meter reads at the polling rate; no growth after the first minute.
#include "XServer.h"
#include "bench/BenchProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace vyxbench;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--link dummy|port|ex|all] [--display offscreen|xvfb|both]\n"
                 "          [--polling full|light|both] [--load quiet|busy|both] [--seconds S]\n"
                 "          [--minutes M] [--baud B] [--turnaround MS] [--compare DIR]\n"
                 "  --link       dummy driver, serial port with the event-thread engine (port) or the\n"
                 "               listener engine (ex), or all three (default: all)\n"
                 "  --display    offscreen, a private Xvfb, or both (default: both)\n"
                 "  --polling    full (the Polling button pressed), light, or both (default: both)\n"
                 "  --load       quiet, busy (a spinning thread per core), or both (default: quiet)\n"
                 "  --seconds S  CPU window after the first full read (default 20)\n"
                 "  --minutes M  length of each run, for the memory growth (default 0: the window only)\n"
                 "  --baud B     byte timing of the simulated radio (default 19200)\n"
                 "  --turnaround MS  the radio's quiet time before an answer (default 0)\n"
                 "  --compare DIR    also run the build whose bin folder is DIR, before this one\n",
                 program);
    return 2;
}

// CPU seconds and context switches of a process: its own threads, the UI thread, and those of
// the simulated radio inside the dummy driver (named vyx-sim*), which a real radio would not cost.
struct ThreadCpu {
    double all = 0, ui = 0, standIn = 0;
    long long switches = 0;  // voluntary and forced, of the program's own threads
};

ThreadCpu threadCpu(qint64 pid) {
    ThreadCpu t;
    if (pid <= 0) return t;
    t.all = cpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray name = readFile(tasks.filePath(tid + QStringLiteral("/comm"))).trimmed();
        const double cpu = cpuSeconds(tasks.filePath(tid + QStringLiteral("/stat")));
        if (cpu < 0) continue;
        if (tid.toLongLong() == pid) t.ui = cpu;
        if (name.startsWith("vyx-sim")) {
            t.standIn += cpu;
            continue;
        }
        const QByteArray status = readFile(tasks.filePath(tid + QStringLiteral("/status")));
        t.switches += statusValue(status, "voluntary_ctxt_switches:") + statusValue(status, "nonvoluntary_ctxt_switches:");
    }
    return t;
}

int iniValue(const QString& iniPath, const QString& section, const QString& key, int def) {
    QString current;
    for (const QByteArray& raw : readFile(iniPath).split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            current = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
        else if (current.compare(section, Qt::CaseInsensitive) == 0 &&
                 line.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('='), 1).trimmed().toInt();
    }
    return def;
}

// A spinning thread per core while it lives: a machine that is busy with other work.
class BusyMachine {
public:
    explicit BusyMachine(bool on) {
        if (!on) return;
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!stop_.load(std::memory_order_relaxed)) x = x + 1;
            });
    }
    ~BusyMachine() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

enum class Link { Dummy, Port, Ex };
const char* linkName(Link l) { return l == Link::Dummy ? "dummy" : l == Link::Port ? "port" : "ex"; }

struct Config {
    Link link = Link::Dummy;
    bool xvfb = false;
    bool fullPolling = true;
    bool busy = false;
};

struct Options {
    double seconds = 20, minutes = 0, baud = 19200, turnaround = 0;
    QString display;  // the private X server's, when one runs
    QString sessionBus;
};

struct Result {
    bool ok = false;
    double program = 0, ui = 0, standIn = 0, wakeups = 0, sMeter = 0, sMeterGoal = 0, frames = 0;
    double lineBusy = 0;  // share of the window the line carried bytes
    long rss = 0, peak = 0;
    double growthPerHour = -1;
    QByteArray load;
};

Result runOnce(const QString& built, const Config& c, const Options& o) {
    Result r;
    QTemporaryDir folder, config;
    copyProgramFolder(built, folder.path());
    const QString stats = folder.filePath(QStringLiteral("radio-stats.txt"));
    const QString ini = folder.filePath(QStringLiteral("IC7000VYX.ini"));

    QProcess radio;
    QByteArray link, devices;
    if (c.link == Link::Dummy) {
        link = "Driver=VyxDummy.dll - Simulated transceiver\r\n";
    } else {
        radio.start(folder.filePath(QStringLiteral("vyx-simpty")),
                    {QStringLiteral("--baud"), QString::number(int(o.baud)), QStringLiteral("--turnaround"),
                     QString::number(int(o.turnaround)), QStringLiteral("--stats"), stats});
        if (!radio.waitForStarted(5000)) {
            std::fprintf(stderr, "vyx-simpty did not start\n");
            return r;
        }
        while (!radio.canReadLine() && radio.waitForReadyRead(5000)) {
        }
        const QByteArray tty = radio.readLine().trimmed();
        if (tty.isEmpty()) {
            std::fprintf(stderr, "vyx-simpty named no tty\n");
            stopProcess(radio);
            return r;
        }
        link = "Porta=5\r\nBaud=" + QByteArray::number(int(o.baud)) + "\r\nPortaModo=" +
               QByteArray(c.link == Link::Port ? "1" : "0") + "\r\n";
        devices = "[SerialDevices]\r\nCOM5=" + tty + "\r\n";
    }
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly)) return r;
        f.write("[Setup]\r\nLanguage=English.lng\r\nRTX=0\r\nIndirizzo=112\r\nGiorniUpd=0\r\n" + link +
                "[AudioRecorder]\r\nAbilitato=0\r\n[CurrentSet]\r\nPolling=" + QByteArray(c.fullPolling ? "1" : "0") +
                "\r\n[VyxDummy]\r\nEcho=1\r\nBaud=" + QByteArray::number(int(o.baud)) + "\r\nTurnaroundMs=" +
                QByteArray::number(int(o.turnaround)) + "\r\nStats=" + stats.toLocal8Bit() + "\r\n" + devices);
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (c.xvfb) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), o.display);
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    if (!o.sessionBus.isEmpty()) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), o.sessionBus);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("VYX_TEST_MESSAGE_BOXES"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYX_TEST_STDIN"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setWorkingDirectory(QDir::tempPath());
    const BusyMachine busy(c.busy);
    program.start(folder.filePath(QStringLiteral("IC7000VYX")), {});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "IC7000VYX did not start\n");
        stopProcess(radio);
        return r;
    }
    const qint64 pid = program.processId();
    const qint64 radioPid = radio.state() == QProcess::Running ? radio.processId() : 0;
    auto close = [&] {
        program.write("close\n");
        if (!program.waitForFinished(10000)) {
            std::fprintf(stderr, "IC7000VYX did not end within 10 s of its close\n");
            program.kill();
            program.waitForFinished(3000);
            r.ok = false;
        }
        stopProcess(radio);
    };

    // Polling runs once the first full read is over.
    QElapsedTimer startUp;
    startUp.start();
    while (readStats(stats).sMeter <= 0) {
        if (program.state() == QProcess::NotRunning || startUp.elapsed() > 180000) {
            std::fprintf(stderr, "no polling within 180 s\n");
            close();
            return r;
        }
        QThread::msleep(20);
    }

    const RadioStats s0 = freshStats(stats);
    QElapsedTimer window;
    window.start();
    const ThreadCpu c0 = threadCpu(pid);
    const double radio0 = radioPid ? cpuSeconds(QStringLiteral("/proc/%1/stat").arg(radioPid)) : 0;
    QThread::msleep(static_cast<unsigned long>(o.seconds * 1000));
    const RadioStats s1 = freshStats(stats);
    const double wall = window.nsecsElapsed() / 1e9;
    const ThreadCpu c1 = threadCpu(pid);
    const double radio1 = radioPid ? cpuSeconds(QStringLiteral("/proc/%1/stat").arg(radioPid)) : 0;
    r.load = loadAverage();
    const auto share = [wall](double a, double b) { return 100.0 * (b - a) / wall; };
    r.program = share(c0.all - c0.standIn, c1.all - c1.standIn);
    r.ui = share(c0.ui, c1.ui);
    r.standIn = share(c0.standIn, c1.standIn) + share(radio0, radio1);
    r.wakeups = double(c1.switches - c0.switches) / wall;
    const int refresh = iniValue(ini, QStringLiteral("S-Meter"), QStringLiteral("Refresh"), 0);
    r.sMeter = (s1.sMeter - s0.sMeter) / wall;
    r.sMeterGoal = refresh > 0 ? 1000.0 / refresh : 0.0;
    r.frames = (s1.frames - s0.frames) / wall;
    r.lineBusy = 100.0 * double(s1.bytesOut - s0.bytesOut) * double(s1.byteUs) / 1e6 / wall;
    r.rss = statusKb(pid, "VmRSS:");

    if (o.minutes >= 2) {
        const double firstMinuteLeft = 60.0 - wall;
        if (firstMinuteLeft > 0) QThread::msleep(static_cast<unsigned long>(firstMinuteLeft * 1000));
        QElapsedTimer growth;
        growth.start();
        const long rss1 = statusKb(pid, "VmRSS:");
        long last = rss1;
        // Sampled each minute, so a slow climb shows against a step.
        for (int m = 1; m * 60.0 <= o.minutes * 60.0 - 60.0 + 0.5; ++m) {
            QThread::msleep(60000);
            last = statusKb(pid, "VmRSS:");
            std::printf("  minute %d: RSS %ld KiB\n", m + 1, last);
            std::fflush(stdout);
        }
        const double hours = growth.nsecsElapsed() / 3.6e12;
        r.growthPerHour = hours > 0 ? (last - rss1) / hours : 0.0;
        r.rss = last;
    }
    r.peak = statusKb(pid, "VmHWM:");
    r.ok = true;
    close();
    if (r.ok && program.exitCode() != 0) {
        std::fprintf(stderr, "IC7000VYX ended with exit status %d\n", program.exitCode());
        r.ok = false;
    }
    return r;
}

void printResult(const char* build, const Config& c, const Result& r) {
    if (!r.ok) {
        std::printf("%-6s %-9s %-5s %-5s %-6s  failed\n", linkName(c.link), c.xvfb ? "xvfb" : "offscreen",
                    c.fullPolling ? "full" : "light", c.busy ? "busy" : "quiet", build);
        return;
    }
    const double cpuPerLineSecond = r.lineBusy > 0 ? r.program / r.lineBusy : 0;
    std::printf("%-6s %-9s %-5s %-5s %-6s %7.3f %6.3f %7.3f %7.0f %5.2f/%-5.2f %6.1f %5.1f %8.4f %7ld %8ld  %s\n",
                linkName(c.link), c.xvfb ? "xvfb" : "offscreen", c.fullPolling ? "full" : "light", c.busy ? "busy" : "quiet",
                build, r.program, r.ui, r.standIn, r.wakeups, r.sMeter, r.sMeterGoal, r.frames, r.lineBusy,
                cpuPerLineSecond, r.rss, r.peak, r.load.constData());
    if (r.growthPerHour >= 0) std::printf("       RSS growth after the first minute: %.0f KiB per hour\n", r.growthPerHour);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    QList<Link> links{Link::Dummy, Link::Port, Link::Ex};
    QList<bool> displays{false, true}, pollings{true, false}, loads{false};
    QString compare;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return usage(argv[0]);
        const QString v = QString::fromLocal8Bit(value);
        const QString a = QString::fromLocal8Bit(argv[i]);
        ++i;
        if (a == QLatin1String("--link")) {
            if (v == QLatin1String("dummy")) links = {Link::Dummy};
            else if (v == QLatin1String("port")) links = {Link::Port};
            else if (v == QLatin1String("ex")) links = {Link::Ex};
            else if (v != QLatin1String("all")) return usage(argv[0]);
        } else if (a == QLatin1String("--display")) {
            if (v == QLatin1String("offscreen")) displays = {false};
            else if (v == QLatin1String("xvfb")) displays = {true};
            else if (v != QLatin1String("both")) return usage(argv[0]);
        } else if (a == QLatin1String("--polling")) {
            if (v == QLatin1String("full")) pollings = {true};
            else if (v == QLatin1String("light")) pollings = {false};
            else if (v != QLatin1String("both")) return usage(argv[0]);
        } else if (a == QLatin1String("--load")) {
            if (v == QLatin1String("quiet")) loads = {false};
            else if (v == QLatin1String("busy")) loads = {true};
            else if (v == QLatin1String("both")) loads = {false, true};
            else return usage(argv[0]);
        } else if (a == QLatin1String("--compare")) {
            compare = QDir(v).absolutePath();
        } else {
            double* target = nullptr;
            double low = 0, high = 0;
            if (a == QLatin1String("--seconds")) target = &o.seconds, low = 1, high = 3600;
            else if (a == QLatin1String("--minutes")) target = &o.minutes, low = 0, high = 1440;
            else if (a == QLatin1String("--baud")) target = &o.baud, low = 300, high = 1000000;
            else if (a == QLatin1String("--turnaround")) target = &o.turnaround, low = 0, high = 1000;
            if (!target || !parseNumber(value, low, high, *target)) return usage(argv[0]);
        }
    }

    const QString here = ownProgramFolder();
    const std::initializer_list<const char*> needed{"IC7000VYX", "Drivers/VyxDummy.dll", "vyx-simpty"};
    if (!builtIn(here, needed) || (!compare.isEmpty() && !builtIn(compare, needed))) return 1;

    vyxtest::PrivateXServer x;
    if (displays.contains(true)) {
        QString error;
        if (!x.start(1280, 1024, &error)) {
            std::fprintf(stderr, "no private X server: %s\n", qPrintable(error));
            return 1;
        }
        o.display = x.display();
    }
    // A session bus of our own when there is none: the program publishes its state on it.
    const vyxbench::SessionBus bus;
    o.sessionBus = bus.address();
    if (o.sessionBus.isEmpty()) std::printf("note: no D-Bus session bus; the program publishes nothing\n");

    std::printf("baud %d, turnaround %d ms, echo on; window %.0f s after the first full read; %u cores\n", int(o.baud),
                int(o.turnaround), o.seconds, std::thread::hardware_concurrency());
    std::printf("CPU in %% of one core: prog = the program's own threads, ui = its UI thread, radio = the simulated "
                "radio; wake/s = context switches of the program's threads; S/s = S-meter reads per second / the "
                "rate S-Meter\\Refresh asks for; line%% = time the line carried bytes; cpu/line = program CPU per "
                "second of line time; RSS and peak in KiB; load = the machine's load average 1/5/15 min\n");
    std::printf("%-6s %-9s %-5s %-5s %-6s %7s %6s %7s %7s %11s %6s %5s %8s %7s %8s  %s\n", "link", "display", "poll",
                "load", "build", "prog%", "ui%", "radio%", "wake/s", "S/s", "frm/s", "line%", "cpu/line", "RSS", "peak",
                "load avg");
    bool allOk = true;
    for (bool busy : loads)
        for (Link link : links)
            for (bool xvfb : displays)
                for (bool full : pollings) {
                    const Config c{link, xvfb, full, busy};
                    if (!compare.isEmpty()) {
                        const Result before = runOnce(compare, c, o);
                        printResult("before", c, before);
                        allOk = allOk && before.ok;
                    }
                    const Result now = runOnce(here, c, o);
                    printResult(compare.isEmpty() ? "this" : "after", c, now);
                    allOk = allOk && now.ok;
                }
    std::printf("goals: full polling at most 1.0 %%, light at most 0.5 %% of a core (serial link, on a display, quiet "
                "machine); S-meter reads at the polling rate; no RSS growth after the first minute\n");
    return allOk ? 0 : 1;
}
