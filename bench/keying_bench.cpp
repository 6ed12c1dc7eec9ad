// vyx-bench-keying: the built program's memory over many transmit periods.
//
// IC7000VYX runs as a user has it (a copy of its program folder with the shipped first-run
// settings, on a private Xvfb with a window manager, the PTT window open), the radio on a serial
// line: vyx-simpty on a pseudo-terminal at 19200 baud. Three runs, each on a fresh program:
//   - another program keys and unkeys the radio through the remote control (Request(15, 1), then
//     Request(15, 0)), --cycles times, --period-ms apart;
//   - the radio's operator presses its own PTT and lets go, --cycles times, each --period-ms
//     after the one before and once the rig service's RadioState shows it;
//   - nobody keys, for as long as the first run took.
// For each it prints the program's resident memory (VmRSS) once it is ready, at each tenth of the
// run and at its end, and the growth from the first tenth to the end per 1 000 key-unkey cycles
// (the first tenth fills what the program keeps for good: caches of the drawing and the like).
// --compare DIR runs the build whose bin folder is DIR first, so both see the same machine.
// It needs Xvfb, openbox and xdotool, and is built with the tests (-DVYX_BUILD_TESTS=ON).
//
//   vyx-bench-keying [--cycles N] [--period-ms P] [--compare DIR]
//
// It also counts the keys another program was answered 0 for that never reached the radio before
// their release, and prints FAIL (exit status 3) when this build lost any.
//
// Goal: the keyed runs grow no more than the run without keying (all of them within a few hundred
// KiB per 1 000 cycles: the noise of the allocator); no key answered 0 lost.
#include "Journey.h"
#include "ProgramServices.h"
#include "bench/BenchProgram.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace vyxbench;

constexpr int kBaud = 19200;
constexpr int kTenths = 10;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--cycles N] [--period-ms P] [--compare DIR]\n"
                 "  --cycles N     key-unkey cycles per keyed run (default 1000)\n"
                 "  --period-ms P  each key and each release this far apart (default 500)\n"
                 "  --compare DIR  also run the build whose bin folder is DIR, before this one\n",
                 program);
    return 2;
}

struct Options {
    double cycles = 1000, periodMs = 500;
    QString bus;
};

enum class Keying { OtherProgram, OwnPtt, None };

struct Run {
    bool ok = false;
    std::vector<long> rss;  // KiB: when ready, then at each tenth
    qint64 ms = 0;          // from ready to the end
    int cycles = 0;         // key-unkey cycles done
    int refused = 0;        // another program's requests answered -1
    int notShown = 0;       // the radio's own PTT not shown by RadioState within 30 s
    int keysHeard = 0;      // 1C 00 01 frames the radio heard
    int keysDone = 0;       // another program's keys answered 0
    int keysLost = 0;       // of them, keys that never reached the radio before their release
};

struct Result {
    bool ok = false;
    Run other, own, none;
};

QDBusMessage remoteRequest(int code, int value) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                    QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                    QStringLiteral("Request"));
    m << code << value;
    return m;
}

QString radioState(QDBusConnection& bus) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                    QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    m << QStringLiteral("RadioState");
    const QDBusMessage reply = bus.call(m, QDBus::Block, 15000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

// One run on a fresh program; `noneMs` is how long the run without keying watches.
Run runKeying(const Options& o, Keying keying, qint64 noneMs) {
    Run r;
    vyxtest::Journey j;
    QString error;
    bool skip = false;
    if (!j.start(vyxtest::Journey::Options{}, &error, &skip)) {
        std::fprintf(stderr, "the program did not start: %s\n", qPrintable(error));
        return r;
    }
    const QString name = QStringLiteral("bench-keying");
    QDBusConnection bus = QDBusConnection::connectToBus(o.bus, name);
    const bool published = j.waitFor([&] {
        return vyxtest::programServicesPublished(bus);
    }, 60000);
    if (!published || j.where(QStringLiteral("CTxRx")).isEmpty()) {
        std::fprintf(stderr, "no services on the bus or no PTT window\n%s\n", qPrintable(j.diagnostics()));
        QDBusConnection::disconnectFromBus(name);
        return r;
    }
    QElapsedTimer settling;
    settling.start();
    j.waitFor([&] { return settling.elapsed() >= 2000; }, 3000);  // the start-up's last reads
    const qint64 pid = j.pid();
    r.rss.push_back(statusKb(pid, "VmRSS:"));
    QElapsedTimer clock;
    clock.start();
    const int cycles = int(o.cycles);
    // A key or a release (another program's request, or the radio's own PTT, shown by the rig
    // service), then the rest of --period-ms from it.
    auto change = [&](bool on) {
        QElapsedTimer since;
        since.start();
        if (keying == Keying::OtherProgram) {
            const QDBusMessage reply = bus.call(remoteRequest(15, on ? 1 : 0), QDBus::Block, 15000);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toInt() != 0)
                ++r.refused;
            else if (on)
                ++r.keysDone;
        } else {
            j.radioPtt(on);
            const QString want = on ? QStringLiteral("trasmit") : QStringLiteral("receive");
            if (!j.waitFor([&] { return radioState(bus) == want; }, 30000)) ++r.notShown;
        }
        // The program's output read meanwhile (it stops once a pipe is full).
        j.waitFor([&] { return since.elapsed() >= qint64(o.periodMs); }, int(o.periodMs) + 1000);
    };
    for (int tenth = 1; tenth <= kTenths && j.running(); ++tenth) {
        if (keying == Keying::None) {
            const qint64 until = noneMs * tenth / kTenths;
            j.waitFor([&] { return clock.elapsed() >= until; }, int(until - clock.elapsed()) + 1000);
        } else {
            for (const int to = cycles * tenth / kTenths; r.cycles < to && j.running(); ++r.cycles) {
                change(true);
                change(false);
            }
        }
        r.rss.push_back(statusKb(pid, "VmRSS:"));
    }
    r.ms = clock.elapsed();
    QDBusConnection::disconnectFromBus(name);
    // The keys and releases in turn (a frame the radio answered late goes again, right after
    // itself): a key taken back after it was answered 0 leaves two releases one after the other.
    int turns = 0;
    QChar last;
    for (const QString& f : j.frames()) {
        if (f.size() != 16 || !f.startsWith(QLatin1String("FEFE70E01C00"))) continue;
        const QChar turn = f.endsWith(QLatin1String("01FD")) ? QLatin1Char('K') : QLatin1Char('r');
        if (turn == QLatin1Char('K')) ++r.keysHeard;
        if (turn == QLatin1Char('K') && last != turn) ++turns;
        last = turn;
    }
    if (keying == Keying::OtherProgram) r.keysLost = std::max(0, r.keysDone - turns);
    r.ok = j.running() && int(r.rss.size()) == kTenths + 1;
    return r;
}

Result runOnce(const QString& built, const Options& o) {
    Result r;
    qputenv("VYX_BIN_DIR", built.toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", o.bus.toLocal8Bit());
    r.other = runKeying(o, Keying::OtherProgram, 0);
    r.own = runKeying(o, Keying::OwnPtt, 0);
    r.none = runKeying(o, Keying::None, r.other.ms);
    r.ok = r.other.ok && r.own.ok && r.none.ok;
    return r;
}

void printRun(const char* what, const Run& r, int cycles) {
    if (!r.ok) {
        std::printf("  %s: failed\n", what);
        return;
    }
    std::printf("  %s, %lld s: RSS (MiB) ready %.2f, at each tenth", what, static_cast<long long>(r.ms / 1000),
                r.rss.front() / 1024.0);
    for (std::size_t i = 1; i < r.rss.size(); ++i) std::printf(" %.2f", r.rss[i] / 1024.0);
    std::printf("\n");
    // Per 1 000 cycles of the keyed run: the run without keying takes the cycles of the first.
    const double counted = cycles * double(kTenths - 1) / kTenths;
    const double perThousand = counted > 0 ? (r.rss.back() - r.rss[1]) * 1000.0 / counted : 0;
    std::printf("    growth from the first tenth to the end: %ld KiB, %.0f KiB per 1 000 key-unkey cycles", r.rss.back() - r.rss[1],
                perThousand);
    if (r.cycles > 0)
        std::printf("; %d cycles, %d requests refused, %d states not shown, the radio heard %d keys", r.cycles, r.refused,
                    r.notShown, r.keysHeard);
    std::printf("\n");
    if (r.keysDone > 0)
        std::printf("    %s: %d of %d keys answered 0 never reached the radio\n", r.keysLost > 0 ? "FAIL" : "ok", r.keysLost,
                    r.keysDone);
}

void printResult(const char* build, const Result& r, int cycles) {
    std::printf("%s:\n", build);
    printRun("another program keys (Request 15 1 / 15 0)", r.other, r.other.cycles);
    printRun("the radio's own PTT", r.own, r.own.cycles);
    printRun("nobody keys (as long as the first run; per 1 000 of its cycles)", r.none, r.other.ok ? r.other.cycles : cycles);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    QString compare;
    if (!parseOptions(argc, argv, {{"--cycles", &o.cycles, 10, 1000000}, {"--period-ms", &o.periodMs, 0, 10000}}, &compare))
        return usage(argv[0]);
    const QString here = ownProgramFolder();
    const std::initializer_list<const char*> needed{"IC7000VYX", "vyx-simpty", "English.lng"};
    if (!builtIn(here, needed) || (!compare.isEmpty() && !builtIn(compare, needed))) return 1;
    const SessionBus bus;
    if (!bus.available()) return 1;
    o.bus = bus.address();
    printMachineLoad(" at the start");
    std::printf("%d key-unkey cycles by another program (%d ms apart) and by the radio's own PTT, and a run without "
                "keying; the radio on a pty at %d baud, the shipped first-run settings, on Xvfb\n",
                int(o.cycles), int(o.periodMs), kBaud);
    std::fflush(stdout);
    // A key answered 0 that never reached the radio fails the run of this build.
    int lost = 0;
    const int status = runBeforeAndAfter(
        here, compare, [&](const QString& dir) { return runOnce(dir, o); },
        [&](const char* build, const Result& r) {
            printResult(build, r, int(o.cycles));
            lost = r.other.keysLost;
        });
    return status != 0 ? status : lost > 0 ? 3 : 0;
}
