// vyx-bench-userflood: the user's click, and a polite program's request, from the action to the
// radio while other programs flood the line.
//
// IC7000VYX runs as a user has it (a copy of its program folder with the shipped first-run
// settings, on a private Xvfb with a window manager), the radio on a serial line: vyx-simpty on
// a pseudo-terminal at 19200 baud with echo, which logs every frame it hears. Once it shows the
// radio's frequency,
// --clients programs of the benchmark's own flood the remote control with Set Frequency (each a
// frequency of its own) as fast as they are answered (with --mixed 1: with everything a logging
// program asks for, gets and sets mixed, two calls in flight each, whose requests start reads of
// the rig and Split's visits), and a polite program sets a frequency, waits for its answer and
// pauses a second, over and over. With --turnaround-ms the radio answers each frame that late
// (a radio behind a slow interface). Meanwhile the user clicks the 10 Hz "-" step button
// --actions times (real X input through xdotool), each once the last one was heard or given up.
// It prints:
//   - a click's frame from the click to the wire (the radio's log), median and 99th percentile,
//     and how many never got there within --wait-ms;
//   - the polite program's setting from its call to the wire, likewise, and how many of its
//     requests were answered -1;
//   - each against the frame's own time on the wire (11 bytes of 10 bits at the baud rate), and
//     against one exchange (the frame, its echo, the radio's turnaround and its 6-byte answer);
//   - the flood's requests and how many were answered -1 (refused: beyond the share of the line
//     other programs may hold, or the send queue full).
// With --releases 1 the mixed flood also releases the transmitter (Request(15, 0), one request in
// sixteen, nothing keyed); with --releases 2 each build runs twice in a row, without releases and
// with them, and the clicks' medians are compared (the goal: with releases within 1 s, or within
// 1.5 times the median without), the machine's load printed beside each run. --flood-ms makes the
// flood last at least that long. With --after-ms MS
// the flood's tail is measured too: once the flood stops, another program asks for the frequency
// (Request(0, 0)) every half second for MS, and the user clicks the step button 2, 8, 16 and 30 s
// after the flood's end (those within MS); it prints how long each Get took (p50, p99, the
// longest, against the frame's own time on the wire) and how many were answered -1, and each
// click's time to the wire.
// --compare DIR runs the build whose bin folder is DIR first, so both see the same machine.
// It needs Xvfb, openbox and xdotool, and is built with the tests (-DVYX_BUILD_TESTS=ON).
//
//   vyx-bench-userflood [--actions N] [--clients C] [--mixed 0|1] [--releases 0|1|2] [--turnaround-ms MS]
//                       [--wait-ms MS] [--flood-ms MS] [--after-ms MS] [--compare DIR]
//
// Goal: the click on the wire within about a second (ratio about 170 or less against the frame, or
// some fifteen exchanges with a radio that answers 50 ms late) at the 99th percentile; a polite
// request that was served, likewise. After the flood: every Get answered at once (none -1), and
// each click from 8 s after the flood's end on within about a second.
#include "BusFlood.h"
#include "Journey.h"
#include "bench/BenchProgram.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace vyxbench;
using vyxtest::Asker;
using vyxtest::BusFlood;
using vyxtest::WireWatch;

constexpr int kBaud = 19200;
constexpr double kFrameBytes = 11;          // FE FE 70 E0 05 and five BCD bytes, FD
constexpr double kExchangeBytes = 11 + 11 + 6;  // the frame, its echo, the radio's FB

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--actions N] [--clients C] [--mixed 0|1] [--releases 0|1|2] [--turnaround-ms MS] [--wait-ms MS]\n"
                 "          [--flood-ms MS] [--after-ms MS] [--compare DIR]\n"
                 "  --actions N        the user's clicks (default 15)\n"
                 "  --clients C        programs flooding the remote control (default 4)\n"
                 "  --mixed 1          they ask for everything mixed, not only Set Frequency (default 0)\n"
                 "  --releases 1       the mixed flood also releases the transmitter (default 0);\n"
                 "                     2: a run without releases, then one with them, compared\n"
                 "  --turnaround-ms MS the radio answers each frame this late (default 0)\n"
                 "  --wait-ms MS       how long a click may take to reach the radio (default 16000)\n"
                 "  --flood-ms MS      the flood lasts this long at least (default 0: as long as the clicks)\n"
                 "  --after-ms MS      after the flood: a Get every 0.5 s and clicks at +2, +8, +16, +30 s,\n"
                 "                     for this long (default 0: none)\n"
                 "  --compare DIR      also run the build whose bin folder is DIR, before this one\n",
                 program);
    return 2;
}

struct Options {
    double actions = 15, clients = 4, waitMs = 16000, mixed = 0, releases = 0, turnaroundMs = 0, afterMs = 0, floodMs = 0;
    QString bus;
};

struct Result {
    bool ok = false;
    std::vector<qint64> clicks;  // ms from the click to the wire, of those heard
    int clicksLost = 0;
    std::vector<qint64> polite;  // ms from the call to the wire
    int politeRefused = 0, politeAsked = 0;
    long long flood = 0, floodRefused = 0;
    // After the flood.
    std::vector<qint64> gets;             // ms from the call to the answer
    int getsRefused = 0, getsUnanswered = 0;
    std::vector<std::pair<int, qint64>> clicksAfter;  // (s after the flood's end, ms to the wire; -1 never)
};

qint64 percentile(std::vector<qint64> v, int p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, v.size() * std::size_t(p) / 100));
}

Result runOnce(const QString& built, const Options& o) {
    Result r;
    qputenv("VYX_BIN_DIR", built.toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", o.bus.toLocal8Bit());
    vyxtest::Journey j;
    QString error;
    bool skip = false;
    vyxtest::Journey::Options jo;
    jo.turnaroundMs = int(o.turnaroundMs);
    if (!j.start(jo, &error, &skip)) {
        std::fprintf(stderr, "the program did not start: %s\n", qPrintable(error));
        return r;
    }
    const QString main = QStringLiteral("CIC7000VYXDlg");
    QDBusConnection bus = QDBusConnection::connectToBus(o.bus, QStringLiteral("bench-userflood"));
    const bool published = j.waitFor([&] {
        return bus.interface() && bus.interface()->isServiceRegistered(QStringLiteral("net.ostrel.IC7000VYX")).value();
    }, 60000);
    QDBusConnection::disconnectFromBus(QStringLiteral("bench-userflood"));
    const QRect step = j.where(main + QStringLiteral("/1220"));
    if (!published || step.isEmpty() ||
        !j.waitText(main + QStringLiteral("/1000"), QRegularExpression(QStringLiteral("[1-9]")), 30000)) {
        std::fprintf(stderr, "no remote control on the bus or no window\n%s\n", qPrintable(j.diagnostics()));
        return r;
    }

    QElapsedTimer clock;
    clock.start();
    WireWatch wire(j.folder().file(QStringLiteral("frames.log")), clock);
    BusFlood::Options fo;
    fo.remoteClients = int(o.clients);
    fo.bus = o.bus;
    fo.mixed = o.mixed != 0;
    fo.releases = o.releases != 0;
    fo.inFlight = fo.mixed ? 2 : 1;
    BusFlood flood(fo, clock);
    flood.start();
    QThread::msleep(3000);  // the flood fills the line first
    auto isStep = [](const QString& f) {
        const qint64 hz = vyxtest::frequencyOfFrame(f);
        return hz > 0 && vyxtest::askerOf(hz) == Asker::Other;
    };
    for (int i = 0; i < int(o.actions); ++i) {
        const int from = wire.count();
        const qint64 at = clock.elapsed() + 100;  // the pointer rests 0.1 s before the click
        j.click(step.center());
        const int heard = wire.waitFor(isStep, from, int(o.waitMs));
        if (heard < 0)
            ++r.clicksLost;
        else
            r.clicks.push_back(wire.at(heard).seenMs - at);
        std::printf("  click %d: %s\n", i + 1,
                    heard < 0 ? "not on the wire" : qPrintable(QStringLiteral("%1 ms").arg(r.clicks.back())));
        std::fflush(stdout);
        QThread::msleep(500);
    }
    // The flood lasts --flood-ms at least.
    while (clock.elapsed() < qint64(o.floodMs)) QThread::msleep(10);
    flood.stop();
    if (o.afterMs > 0) {
        // The flood's tail: another program's Get every half second, the user's clicks at +2, +8,
        // +16 and +30 s.
        const qint64 ended = clock.elapsed();
        std::thread getter([&] {
            const QString name = QStringLiteral("bench-userflood-get");
            {
                QDBusConnection getBus = QDBusConnection::connectToBus(o.bus, name);
                for (qint64 next = ended; next < ended + qint64(o.afterMs); next += 500) {
                    while (clock.elapsed() < next) QThread::msleep(5);
                    const qint64 asked = clock.elapsed();
                    const int result = BusFlood::request(getBus, 0, 0);
                    if (result == INT_MIN) ++r.getsUnanswered;
                    else if (result <= 0) ++r.getsRefused;
                    else r.gets.push_back(clock.elapsed() - asked);
                }
            }
            QDBusConnection::disconnectFromBus(name);
        });
        for (const int after : {2, 8, 16, 30}) {
            if (after * 1000 >= o.afterMs) break;
            while (clock.elapsed() < ended + after * 1000) QThread::msleep(5);
            const int from = wire.count();
            const qint64 at = clock.elapsed() + 100;
            j.click(step.center());
            const int heard = wire.waitFor(isStep, from, int(o.waitMs));
            r.clicksAfter.emplace_back(after, heard < 0 ? -1 : wire.at(heard).seenMs - at);
            std::printf("  click %d s after the flood: %s\n", after,
                        heard < 0 ? "not on the wire" : qPrintable(QStringLiteral("%1 ms").arg(r.clicksAfter.back().second)));
            std::fflush(stdout);
        }
        getter.join();
    }
    // The polite program's settings: when each reached the wire (those still queued are waited
    // for, within --wait-ms).
    const std::vector<BusFlood::Asked> asked = flood.asked();
    std::map<qint64, qint64> onWire;
    j.waitFor([&] {
        for (const WireWatch::Frame& f : wire.frames()) {
            const qint64 hz = vyxtest::frequencyOfFrame(f.hex);
            if (hz > 0) onWire.emplace(hz, f.seenMs);
        }
        return std::all_of(asked.begin(), asked.end(), [&](const BusFlood::Asked& a) {
            return a.who != Asker::Polite || !a.served || onWire.count(a.hz) > 0;
        });
    }, int(o.waitMs));
    if (fo.mixed) {
        // The mixed flood counts its own requests.
        const BusFlood::MixedCounts counts = flood.mixedCounts();
        r.flood = counts.answered + counts.refused + counts.failed;
        r.floodRefused = counts.refused;
    }
    for (const BusFlood::Asked& a : asked) {
        if (a.who != Asker::Polite) {
            ++r.flood;
            if (a.answered && !a.served) ++r.floodRefused;
            continue;
        }
        ++r.politeAsked;
        if (!a.served) {
            ++r.politeRefused;
            continue;
        }
        const auto seen = onWire.find(a.hz);
        if (seen != onWire.end()) r.polite.push_back(seen->second - a.sentMs);
    }
    r.ok = j.running();
    return r;
}

void printResult(const char* build, const Result& r, const Options& o) {
    if (!r.ok) {
        std::printf("%s: failed\n", build);
        return;
    }
    const double frameMs = kFrameBytes * 10 * 1000.0 / kBaud;
    const double exchangeMs = kExchangeBytes * 10 * 1000.0 / kBaud + o.turnaroundMs;
    auto line = [&](const char* what, const std::vector<qint64>& v, const QString& more) {
        const qint64 p50 = percentile(v, 50), p99 = percentile(v, 99);
        if (v.empty()) {
            std::printf("  %s: none on the wire%s\n", what, qPrintable(more));
            return;
        }
        std::printf("  %s: p50 %lld ms (%.0f x the frame, %.0f x an exchange), p99 %lld ms (%.0f x, %.0f x)%s\n", what,
                    static_cast<long long>(p50), p50 / frameMs, p50 / exchangeMs, static_cast<long long>(p99),
                    p99 / frameMs, p99 / exchangeMs, qPrintable(more));
    };
    std::printf("%s:\n", build);
    line("click to the wire", r.clicks,
         QStringLiteral("; %1 of %2 never got there").arg(r.clicksLost).arg(r.clicksLost + int(r.clicks.size())));
    line("polite request to the wire", r.polite,
         QStringLiteral("; %1 of %2 answered -1").arg(r.politeRefused).arg(r.politeAsked));
    std::printf("  flood: %lld requests, %lld answered -1\n", r.flood, r.floodRefused);
    if (o.afterMs > 0) {
        const qint64 longest = r.gets.empty() ? -1 : *std::max_element(r.gets.begin(), r.gets.end());
        const qint64 p50 = percentile(r.gets, 50), p99 = percentile(r.gets, 99);
        std::printf("  after the flood: %zu Gets answered, p50 %lld ms (%.1f x the frame), p99 %lld ms (%.1f x), the longest "
                    "%lld ms (%.1f x); %d answered -1, %d unanswered\n",
                    r.gets.size(), static_cast<long long>(p50), p50 / frameMs, static_cast<long long>(p99), p99 / frameMs,
                    static_cast<long long>(longest), longest / frameMs, r.getsRefused, r.getsUnanswered);
        for (const auto& [after, ms] : r.clicksAfter) {
            if (ms < 0)
                std::printf("  after the flood: click at +%d s never on the wire\n", after);
            else
                std::printf("  after the flood: click at +%d s on the wire after %lld ms (%.0f x the frame, %.0f x an exchange)\n",
                            after, static_cast<long long>(ms), ms / frameMs, ms / exchangeMs);
        }
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    QString compare;
    if (!parseOptions(argc, argv,
                      {{"--actions", &o.actions, 0, 1000},
                       {"--clients", &o.clients, 1, 64},
                       {"--mixed", &o.mixed, 0, 1},
                       {"--releases", &o.releases, 0, 2},
                       {"--turnaround-ms", &o.turnaroundMs, 0, 1000},
                       {"--wait-ms", &o.waitMs, 100, 600000},
                       {"--after-ms", &o.afterMs, 0, 600000},
                       {"--flood-ms", &o.floodMs, 0, 3600000}},
                      &compare))
        return usage(argv[0]);
    const QString here = ownProgramFolder();
    const std::initializer_list<const char*> needed{"IC7000VYX", "vyx-simpty", "English.lng"};
    if (!builtIn(here, needed) || (!compare.isEmpty() && !builtIn(compare, needed))) return 1;
    const SessionBus bus;
    if (!bus.available()) return 1;
    o.bus = bus.address();
    std::printf("%d clicks of the 10 Hz step button while %d programs flood the remote control with %s%s and "
                "a polite one sets a frequency once a second; the radio on a pty at %d baud with echo, answering %d ms "
                "late, the shipped first-run settings, on Xvfb; after the flood, %d ms of Gets and clicks\n",
                int(o.actions), int(o.clients), o.mixed != 0 ? "everything mixed" : "Set Frequency",
                o.releases == 2 ? ", without and then with releases," : o.releases != 0 ? " and releases" : "", kBaud,
                int(o.turnaroundMs), int(o.afterMs));
    std::fflush(stdout);
    if (o.releases != 2)
        return runBeforeAndAfter(
            here, compare, [&](const QString& dir) { return runOnce(dir, o); },
            [&](const char* build, const Result& r) { printResult(build, r, o); });
    // Without releases and with them, one right after the other on the same machine.
    struct Both {
        bool ok = false;
        Result without, with;
    };
    return runBeforeAndAfter(
        here, compare,
        [&](const QString& dir) {
            Both b;
            Options without = o, with = o;
            without.releases = 0;
            with.releases = 1;
            b.without = runOnce(dir, without);
            printMachineLoad(" after the run without releases");
            b.with = runOnce(dir, with);
            printMachineLoad(" after the run with releases");
            b.ok = b.without.ok && b.with.ok;
            return b;
        },
        [&](const char* build, const Both& b) {
            Options without = o, with = o;
            without.releases = 0;
            with.releases = 1;
            printResult((std::string(build) + ", without releases").c_str(), b.without, without);
            printResult((std::string(build) + ", with releases").c_str(), b.with, with);
            const qint64 p50Without = percentile(b.without.clicks, 50), p50With = percentile(b.with.clicks, 50);
            if (p50Without < 0 || p50With < 0) {
                std::printf("  %s: the clicks' medians cannot be compared (no click on the wire)\n", build);
                return;
            }
            const bool met = p50With <= 1000 || p50With * 2 <= p50Without * 3;
            std::printf("  %s: the clicks' median with releases %lld ms, without %lld ms (%.2f x): %s (within 1 s, or "
                        "within 1.5 x the median without)\n",
                        build, static_cast<long long>(p50With), static_cast<long long>(p50Without),
                        double(p50With) / double(std::max<qint64>(1, p50Without)), met ? "met" : "NOT MET");
            std::fflush(stdout);
        });
}
