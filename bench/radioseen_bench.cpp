// vyx-bench-radioseen: the radio's own key under a flood of other programs' requests.
//
// IC7000VYX runs as a user has it (a copy of its program folder with the shipped first-run
// settings, on a private Xvfb with a window manager), the radio on a serial line: vyx-simpty on
// a pseudo-terminal at 19200 baud with echo, which logs every frame on the line. Once it shows the
// radio's frequency, --clients programs of the benchmark's own ask its remote control for
// everything mixed (gets and sets of the frequency, mode, filter, split, VFOs, functions, levels,
// the duplex offset and the memories: codes 0-11, 20-31, 39-57, 67-75, 97-101), --in-flight calls
// at a time each, for --seconds; meanwhile the radio's operator presses its own PTT and lets go
// --presses times. Once with the Polling button off (as shipped) and once with it on, it prints:
//   - the longest time the transmit state (1C 00) went unread, on the line's own clock (the bytes
//     the radio heard and said between two reads, at 19200 baud: the same however busy the
//     machine), against the promise of 1.5 s and against one read's own exchange on the wire;
//     the median gap likewise;
//   - the time until the rig service's RadioState showed the radio's own PTT, pressed and let go
//     (the median and the longest, on the machine's clock), against the promise of 1.2 s, and the
//     line's time from the press to the first read that told it;
//   - the share of the time the line carried bytes, and the requests answered and refused.
// --compare DIR runs the build whose bin folder is DIR first, so both see the same machine.
// It needs Xvfb, openbox and xdotool, and is built with the tests (-DVYX_BUILD_TESTS=ON).
//
//   vyx-bench-radioseen [--seconds S] [--presses N] [--clients C] [--in-flight K] [--compare DIR]
//
// Goal: every ratio against a promise at 1 or less.
#include "BusFlood.h"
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
using vyxtest::BusFlood;
using vyxtest::LineTime;

constexpr int kBaud = 19200;
constexpr double kGapPromiseMs = 1500;
constexpr double kShownPromiseMs = 1200;
// One read of the transmit state on the wire: FE FE 70 E0 1C 00 FD and the answer FE FE E0 70 1C 00 nn FD.
constexpr double kReadBytes = 7 + 8;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--seconds S] [--presses N] [--clients C] [--in-flight K] [--compare DIR]\n"
                 "  --seconds S    how long the flood is watched, per polling mode (default 30)\n"
                 "  --presses N    the radio's own PTT pressed and let go N times meanwhile (default 4)\n"
                 "  --clients C    programs flooding the remote control (default 4)\n"
                 "  --in-flight K  calls each of them keeps in flight (default 8)\n"
                 "  --compare DIR  also run the build whose bin folder is DIR, before this one\n",
                 program);
    return 2;
}

struct Options {
    double seconds = 30, presses = 4, clients = 4, inFlight = 8;
    QString bus;
};

struct Mode {
    double longestGapMs = 0, medianGapMs = 0;
    int reads = 0;
    std::vector<qint64> shownMs;      // press or let go to RadioState, machine's clock
    double longestToReadMs = 0;       // press or let go to the read that told it, line's clock
    int notShown = 0;
    double lineBusy = 0;              // share of the watched time the line carried bytes
    BusFlood::MixedCounts counts;
};

struct Result {
    bool ok = false;
    Mode light, full;
};

qint64 percentile(std::vector<qint64> v, int p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, v.size() * std::size_t(p) / 100));
}

QString radioState(QDBusConnection& bus) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                    QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    m << QStringLiteral("RadioState");
    const QDBusMessage reply = bus.call(m, QDBus::Block, 15000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

bool runMode(const Options& o, bool fullPolling, Mode& m) {
    vyxtest::Journey j;
    QString error;
    bool skip = false;
    vyxtest::Journey::Options jo;
    if (fullPolling) jo.moreSettings = "[CurrentSet]\nPolling=1\n";
    if (!j.start(jo, &error, &skip)) {
        std::fprintf(stderr, "the program did not start: %s\n", qPrintable(error));
        return false;
    }
    const QString name = QStringLiteral("bench-radioseen");
    QDBusConnection bus = QDBusConnection::connectToBus(o.bus, name);
    const bool published = j.waitFor([&] {
        return vyxtest::programServicesPublished(bus);
    }, 60000);
    if (!published || !j.waitText(QStringLiteral("CIC7000VYXDlg/1000"), QRegularExpression(QStringLiteral("[1-9]")), 30000)) {
        std::fprintf(stderr, "no services on the bus or no window\n%s\n", qPrintable(j.diagnostics()));
        QDBusConnection::disconnectFromBus(name);
        return false;
    }

    QElapsedTimer clock;
    clock.start();
    BusFlood::Options fo;
    fo.remoteClients = int(o.clients);
    fo.polite = false;
    fo.mixed = true;
    fo.inFlight = int(o.inFlight);
    fo.bus = o.bus;
    BusFlood flood(fo, clock);
    flood.start();
    QThread::msleep(3000);  // the flood fills the line first
    const int from = int(j.line().size());
    const qint64 watchFrom = clock.elapsed();
    const int presses = int(o.presses);
    // The window in equal parts: receive, then each press held and let go for a part each.
    const qint64 partMs = qint64(o.seconds * 1000) / (2 * presses + 1);
    std::vector<int> changedAt;  // the line's length at each press and let-go
    auto waitShown = [&](bool transmitting) {
        const QString want = transmitting ? QStringLiteral("trasmit") : QStringLiteral("receive");
        const qint64 t0 = clock.elapsed();
        changedAt.push_back(int(j.line().size()));
        j.radioPtt(transmitting);
        if (j.waitFor([&] { return radioState(bus) == want; }, 30000))
            m.shownMs.push_back(clock.elapsed() - t0);
        else
            ++m.notShown;
        const qint64 left = partMs - (clock.elapsed() - t0);
        if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
    };
    QThread::msleep(static_cast<unsigned long>(partMs));
    for (int i = 0; i < presses; ++i) {
        waitShown(true);
        waitShown(false);
    }
    const qint64 watchedMs = clock.elapsed() - watchFrom;
    const int to = int(j.line().size());
    m.counts = flood.mixedCounts();
    flood.stop();
    QDBusConnection::disconnectFromBus(name);

    const QStringList line = j.line();
    auto isRead = [](const QString& f) { return f == QLatin1String("> FEFE70E01C00FD"); };
    m.longestGapMs = LineTime::longestGapMs(line, from, to, isRead);
    const std::vector<int> reads = LineTime::matching(line, from, to, isRead);
    m.reads = int(reads.size());
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < reads.size(); ++i) gaps.push_back(qint64(LineTime::wireMs(line, reads[i - 1], reads[i])));
    m.medianGapMs = double(percentile(gaps, 50));
    // From each press (and let-go) to the radio's answer that told the new state.
    for (std::size_t k = 0; k < changedAt.size(); ++k) {
        const QString told = k % 2 == 0 ? QStringLiteral("< FEFEE0701C0001FD") : QStringLiteral("< FEFEE0701C0000FD");
        const std::vector<int> at = LineTime::matching(line, changedAt[k], to, [&](const QString& f) { return f == told; });
        if (!at.empty()) m.longestToReadMs = std::max(m.longestToReadMs, LineTime::wireMs(line, changedAt[k], at.front() + 1));
    }
    m.lineBusy = watchedMs > 0 ? LineTime::wireMs(line, from, to) / double(watchedMs) : 0;
    return j.running();
}

Result runOnce(const QString& built, const Options& o) {
    Result r;
    qputenv("VYX_BIN_DIR", built.toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", o.bus.toLocal8Bit());
    r.ok = runMode(o, false, r.light) && runMode(o, true, r.full);
    return r;
}

void printMode(const char* polling, const Mode& m) {
    const double readMs = kReadBytes * 10 * 1000.0 / kBaud;
    std::printf("  %s polling: the transmit state unread for at most %.0f ms of the line (%.2f x the promise of %.0f ms, "
                "%.0f x one read's exchange), median %.0f ms (%.2f x), %d reads; the line busy %.0f %% of the time\n",
                polling, m.longestGapMs, m.longestGapMs / kGapPromiseMs, kGapPromiseMs, m.longestGapMs / readMs,
                m.medianGapMs, m.medianGapMs / kGapPromiseMs, m.reads, 100 * m.lineBusy);
    const qint64 p50 = percentile(m.shownMs, 50), longest = percentile(m.shownMs, 100);
    std::printf("    the radio's own PTT in RadioState: median %lld ms (%.2f x the promise of %.0f ms), longest %lld ms "
                "(%.2f x), %d never shown; on the line at most %.0f ms from the change to the read that told it "
                "(%.2f x %.0f ms)\n",
                static_cast<long long>(p50), double(p50) / kShownPromiseMs, kShownPromiseMs,
                static_cast<long long>(longest), double(longest) / kShownPromiseMs, m.notShown, m.longestToReadMs,
                m.longestToReadMs / kGapPromiseMs, kGapPromiseMs);
    std::printf("    requests answered %d, refused %d, unanswered %d\n", m.counts.answered, m.counts.refused,
                m.counts.failed);
}

void printResult(const char* build, const Result& r) {
    if (!r.ok) {
        std::printf("%s: failed\n", build);
        return;
    }
    std::printf("%s:\n", build);
    printMode("light", r.light);
    printMode("full", r.full);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    QString compare;
    if (!parseOptions(argc, argv,
                      {{"--seconds", &o.seconds, 5, 3600},
                       {"--presses", &o.presses, 1, 100},
                       {"--clients", &o.clients, 1, 64},
                       {"--in-flight", &o.inFlight, 1, 64}},
                      &compare))
        return usage(argv[0]);
    const QString here = ownProgramFolder();
    const std::initializer_list<const char*> needed{"IC7000VYX", "vyx-simpty", "English.lng"};
    if (!builtIn(here, needed) || (!compare.isEmpty() && !builtIn(compare, needed))) return 1;
    const SessionBus bus;
    if (!bus.available()) return 1;
    o.bus = bus.address();
    printMachineLoad(" at the start");
    std::printf("%d programs ask the remote control for everything mixed, %d calls in flight each, for %d s while the "
                "radio's own PTT is pressed and let go %d times; the radio on a pty at %d baud with echo, the shipped "
                "first-run settings, on Xvfb\n",
                int(o.clients), int(o.inFlight), int(o.seconds), int(o.presses), kBaud);
    std::fflush(stdout);
    return runBeforeAndAfter(
        here, compare, [&](const QString& dir) { return runOnce(dir, o); },
        [&](const char* build, const Result& r) { printResult(build, r); });
}
