// The user first, while other programs flood the line: four programs on the session bus set
// frequencies through the remote control and a fifth through the rig service, as fast as they are
// answered, while a polite one sets a frequency once a second, the user clicks a step button and
// picks modes from the mode menu, and another program keys and releases the transmitter. The radio is on a serial line at 19200 baud.
#include "BusFlood.h"
#include "Journey.h"
#include "ProgramServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

using vyxtest::Asker;
using vyxtest::BusFlood;
using vyxtest::Journey;
using vyxtest::LineTime;
using vyxtest::WireWatch;

namespace {

const QString kMain = QStringLiteral("CIC7000VYXDlg");

// A value the rig service publishes (its Request), as another program reads it.
QString rigServiceValue(QDBusConnection& bus, const QString& item) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                    QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    m << item;
    const QDBusMessage reply = bus.call(m, QDBus::Block, 15000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QStringLiteral("<no answer>");
}

qint64 percentile(std::vector<qint64> v, int p) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, v.size() * std::size_t(p) / 100));
}

// Starts the program (the radio on a pty) and waits until its two services are on the session
// bus: empty, or what went wrong (`skip`: a tool is missing and the run may skip).
QString startOnTheBus(Journey& j, bool* skip, const Journey::Options& options = {}) {
    QString error;
    if (!j.start(options, &error, skip)) return error;
    if (!QDBusConnection::sessionBus().isConnected()) return QStringLiteral("no session bus (run under scripts/test-services.sh)");
    const bool onTheBus = j.waitFor([] {
        return vyxtest::programServicesPublished(QDBusConnection::sessionBus());
    }, 30000);
    return onTheBus ? QString() : QStringLiteral("the program's services are not on the bus");
}

// The same, and then until the main window shows the radio's frequency.
QString startShowingTheRadio(Journey& j, bool* skip, const Journey::Options& options = {}) {
    const QString error = startOnTheBus(j, skip, options);
    if (!error.isEmpty()) return error;
    return j.waitText(kMain + QStringLiteral("/1000"), QRegularExpression(QStringLiteral("[1-9]")), 20000)
               ? QString()
               : QStringLiteral("the main window never showed the radio's frequency");
}

// Six programs asking for everything mixed, two calls in flight each.
BusFlood::Options sixMixed() {
    BusFlood::Options options;
    options.remoteClients = 6;
    options.polite = false;
    options.mixed = true;
    options.inFlight = 2;
    return options;
}

// A remote-control request asked again until it is taken, for at most 30 s: the flood refills
// the other programs' share as soon as a frame leaves it, and a busy machine answers slowly.
int requestUntilTaken(QDBusConnection& bus, int code, int value) {
    int result = -1;
    QElapsedTimer asking;
    asking.start();
    while (result != 0 && asking.elapsed() < 30000) {
        result = BusFlood::request(bus, code, value);
        if (result != 0) QThread::msleep(50);
    }
    return result;
}

// The user's clicks under a flood, in turn: the 10 Hz "-" step button, then a mode from the mode
// menu, and so on (`modes`: the menu entries and the frame each sends, "0603"). For each, when its
// frame reached the radio on the machine's clock (from the click), and on the line's own clock:
// what the line carried from the click until that frame (the bytes at 19200 baud, and the
// radio's `turnaroundMs` before each of its answers), which a loaded machine does not lengthen.
struct Click {
    QString what;
    qint64 ms = -1;        // the machine's clock; -1: not on the wire within the wait
    double lineMs = -1;    // the line's clock
    int framesAhead = -1;  // frames the radio heard between the click and the click's own
    int releasesAhead = -1;  // the releases of the transmitter (1C 00 00) among them
    QString ahead;         // those frames by command, for a failure's message
};
// A step from any frequency the other programs set ends in neither 00 nor 50.
bool isStep(const QString& f) {
    const qint64 hz = vyxtest::frequencyOfFrame(f);
    return hz > 0 && vyxtest::askerOf(hz) == Asker::Other;
}

// When the click's frame `heard` takes reached the radio, after the click at `actionAt` (the
// frames from `from` on, the line from `lineAt` on), into `c`.
void timeClick(Journey& j, const WireWatch& wire, Click& c, const std::function<bool(const QString&)>& heard, int from,
               int lineAt, qint64 actionAt, int turnaroundMs, int waitMs) {
    // The click itself comes 0.1 s after the pointer moved there (Journey::click).
    const int at = wire.waitFor(heard, from, waitMs);
    if (at < 0) return;
    const QString hex = wire.at(at).hex;
    c.ms = wire.at(at).seenMs - actionAt - 100;
    const QStringList line = j.line();
    const QString sent = QStringLiteral("> ") + hex;
    int on = -1;
    for (int i = lineAt; i < int(line.size()) && on < 0; ++i)
        if (line.at(i) == sent) on = i;
    if (on < 0) return;
    c.lineMs = LineTime::wireMs(line, lineAt, on, 19200, turnaroundMs);
    const std::vector<int> ahead =
        LineTime::matching(line, lineAt, on, [](const QString& f) { return f.startsWith(QLatin1Char('>')); });
    c.framesAhead = int(ahead.size());
    c.releasesAhead = 0;
    std::map<QString, int> byCommand;
    for (int i : ahead) {
        ++byCommand[line.at(i).mid(10, 2)];
        if (line.at(i).mid(2) == QLatin1String("FEFE70E01C0000FD")) ++c.releasesAhead;
    }
    QStringList parts;
    for (const auto& [command, n] : byCommand) parts << QStringLiteral("%1 x%2").arg(command).arg(n);
    c.ahead = parts.join(QLatin1Char(' '));
}

// One click of the 10 Hz "-" step button (drawn at `step`), timed to the wire.
Click clickStep(Journey& j, const WireWatch& wire, const QElapsedTimer& clock, QRect step, int turnaroundMs, int waitMs) {
    Click c;
    c.what = QStringLiteral("step");
    const int from = wire.count();
    const int lineAt = int(j.line().size());
    const qint64 actionAt = clock.elapsed();
    j.click(step.center());
    timeClick(j, wire, c, isStep, from, lineAt, actionAt, turnaroundMs, waitMs);
    return c;
}

std::vector<Click> clickRounds(Journey& j, const WireWatch& wire, const QElapsedTimer& clock, int rounds,
                               const std::vector<std::pair<QString, QString>>& modes, int turnaroundMs, int waitMs) {
    std::vector<Click> clicks;
    const QRect step = j.where(kMain + QStringLiteral("/1220"));
    EXPECT_FALSE(step.isEmpty()) << j.diagnostics().toStdString();
    if (step.isEmpty()) return clicks;
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0 || modes.empty()) {
            clicks.push_back(clickStep(j, wire, clock, step, turnaroundMs, waitMs));
        } else {
            Click c;
            const auto& [entryName, code] = modes.at(std::size_t(round / 2) % modes.size());
            c.what = QStringLiteral("mode ") + entryName;
            j.clickOn(kMain + QStringLiteral("/1113"));
            const QRect entry = j.where(QStringLiteral("QMenu/@") + entryName);
            EXPECT_FALSE(entry.isEmpty()) << j.diagnostics().toStdString();
            if (entry.isEmpty()) return clicks;
            const int from = wire.count();
            const int lineAt = int(j.line().size());
            const qint64 actionAt = clock.elapsed();
            j.click(entry.center());
            const QString frame = QStringLiteral("FEFE70E0") + code;
            timeClick(j, wire, c, [frame](const QString& f) { return f.startsWith(frame); }, from, lineAt, actionAt,
                      turnaroundMs, waitMs);
            clicks.push_back(c);
        }
        QThread::msleep(700);
    }
    return clicks;
}

// "Within about a second": bench/userflood prints the figures against it. A journey holds each
// click to ten times that on the machine's clock, so that a busy two-core machine under ASan
// passes, while a frame that waited behind the whole send queue (a thousand frames, some fifteen
// seconds at 19200 baud) still fails; and on the line's own clock, which a loaded machine does not
// lengthen, what went ahead of a click to twice the promise.
constexpr int kClickPromiseMs = 1000;
constexpr int kClickBoundMs = 10 * kClickPromiseMs;
constexpr double kClickLineBoundMs = 2.0 * kClickPromiseMs;

// The clicks' times on the machine's clock (one not on the wire counts twice the bound), and the
// clicks beyond either bound.
struct Judged {
    std::vector<qint64> ms;
    QStringList late;
};
Judged judge(const std::vector<Click>& clicks) {
    Judged j;
    for (const Click& c : clicks) {
        j.ms.push_back(c.ms < 0 ? 2 * kClickBoundMs : c.ms);
        if (c.ms < 0 || c.ms > kClickBoundMs || c.lineMs > kClickLineBoundMs) j.late << c.what;
    }
    return j;
}

QString describe(const std::vector<Click>& clicks) {
    QStringList out;
    for (const Click& c : clicks)
        out << QStringLiteral("%1: %2 ms, %3 ms of the line, %4 frames ahead (%5; %6 releases)")
                   .arg(c.what)
                   .arg(c.ms)
                   .arg(c.lineMs, 0, 'f', 0)
                   .arg(c.framesAhead)
                   .arg(c.ahead)
                   .arg(c.releasesAhead);
    return out.join(QStringLiteral("; "));
}

}  // namespace

// Each of the user's clicks reaches the radio within about a second, whatever the flood: the
// other programs' requests hold only about a second of the line. Beyond that share they are
// answered as refused (-1, false), and no frame of a refused request reaches the radio; every
// request answered as served does, within about a second too. Another program's release of the
// transmitter is never refused and goes ahead of the flood.
TEST(Journey, a_user_first_under_a_flood) {
    Journey j;
    bool skip = false;
    const QString error = startShowingTheRadio(j, &skip);
    if (skip) GTEST_SKIP() << error.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QElapsedTimer clock;
    clock.start();
    WireWatch wire(j.folder().file(QStringLiteral("frames.log")), clock);
    // What the radio heard before the flood (the start-up set the radio's own frequency, which
    // a flood client asks for too once it has come that far) is no answer to it.
    const int beforeFlood = j.frameCount();
    BusFlood::Options options;
    options.remoteClients = 4;
    options.serviceClients = 1;
    BusFlood flood(options, clock);
    flood.start();
    // The flood fills the line first.
    QThread::msleep(3000);

    // The user's clicks: the 10 Hz "-" step button and a mode from the mode menu, in turn. The
    // other programs' share of the line shows in its own effects (requests answered -1, none of
    // their frames on the wire).
    constexpr int kBoundMs = kClickBoundMs;
    const std::vector<Click> clicks =
        clickRounds(j, wire, clock, 6, {{"CW", "0603"}, {"USB", "0601"}, {"FM", "0605"}}, 0, 2 * kBoundMs);
    const Judged judged = judge(clicks);
    std::printf("the user's clicks to the wire under the flood: median %lld ms, longest %lld ms (%s)\n",
                static_cast<long long>(percentile(judged.ms, 50)), static_cast<long long>(percentile(judged.ms, 100)),
                qPrintable(describe(clicks)));
    EXPECT_EQ(clicks.size(), 6u);
    EXPECT_TRUE(judged.late.isEmpty()) << "clicks not on the wire within " << kBoundMs << " ms, or behind more than "
                                       << kClickLineBoundMs << " ms of the line: " << describe(clicks).toStdString();

    // Another program keys the radio during the flood (its key takes its turn among the other
    // programs' requests, and may be refused), then releases it: the release is never refused
    // and reaches the radio ahead of the flood, and the rig service says so.
    {
        const QString name = QStringLiteral("vyx-journey-ptt");
        QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        const QRegularExpression keyFrame(QStringLiteral("^FEFE70E01C0001FD$")),
            releaseFrame(QStringLiteral("^FEFE70E01C0000FD$"));
        auto isKey = [&](const QString& f) { return keyFrame.match(f).hasMatch(); };
        auto isRelease = [&](const QString& f) { return releaseFrame.match(f).hasMatch(); };
        const int beforeKey = wire.count();
        ASSERT_EQ(requestUntilTaken(own, 15, 1), 0) << "the key was never taken";
        // The key waits its turn behind the other programs' frames already queued.
        ASSERT_GE(wire.waitFor(isKey, beforeKey, 30000), 0) << "the key never reached the radio";
        EXPECT_TRUE(j.waitFor([&] { return rigServiceValue(own, QStringLiteral("RadioState")) == QLatin1String("trasmit"); },
                              10000));
        const int beforeRelease = wire.count();
        const qint64 releasedAt = clock.elapsed();
        EXPECT_EQ(BusFlood::request(own, 15, 0), 0) << "the release was refused";
        const int at = wire.waitFor(isRelease, beforeRelease, 2 * kBoundMs);
        ASSERT_GE(at, 0) << "the release never reached the radio";
        EXPECT_LE(wire.at(at).seenMs - releasedAt, kBoundMs) << "the release waited behind the flood";
        // Nothing keys the radio after its release, and the rig service tells receive.
        QThread::msleep(1500);
        EXPECT_LT(wire.waitFor(isKey, at + 1, 0), 0) << "keyed again after the release";
        EXPECT_EQ(rigServiceValue(own, QStringLiteral("RadioState")), QStringLiteral("receive"));
        QDBusConnection::disconnectFromBus(name);
    }

    flood.stop();

    // Everything queued has gone out (the line is back to the polling) before the answers are
    // held against what the radio heard.
    const std::vector<BusFlood::Asked> asked = flood.asked();
    std::map<qint64, qint64> onWire;  // frequency -> when first heard
    auto settle = [&] {
        const std::vector<WireWatch::Frame> heard = wire.frames();
        for (auto f = heard.begin() + std::min<std::size_t>(heard.size(), std::size_t(beforeFlood)); f != heard.end(); ++f) {
            const qint64 hz = vyxtest::frequencyOfFrame(f->hex);
            if (hz > 0) onWire.emplace(hz, f->seenMs);
        }
    };
    ASSERT_TRUE(j.waitFor([&] {
        settle();
        return std::all_of(asked.begin(), asked.end(), [&](const BusFlood::Asked& a) { return !a.served || onWire.count(a.hz); });
    }, 30000)) << "requests answered as served did not all reach the radio";
    QThread::msleep(1000);
    settle();

    int refused = 0, served = 0, failed = 0;
    QStringList untrue;
    std::vector<qint64> polite;
    int politeRefused = 0;
    for (const BusFlood::Asked& a : asked) {
        if (!a.answered) {
            ++failed;
            continue;
        }
        (a.served ? served : refused) += 1;
        const bool heard = onWire.count(a.hz) > 0;
        if (heard != a.served)
            untrue << QStringLiteral("%1 Hz answered %2").arg(a.hz).arg(a.served ? QStringLiteral("served") : QStringLiteral("refused"));
        if (a.who == Asker::Polite) {
            if (!a.served) ++politeRefused;
            else if (heard) polite.push_back(onWire.at(a.hz) - a.sentMs);
        }
    }
    std::printf("other programs: %d requests served, %d refused, %d failed; the polite program's to the wire: "
                "median %lld ms, longest %lld ms (%zu served, %d refused)\n",
                served, refused, failed, static_cast<long long>(percentile(polite, 50)),
                static_cast<long long>(percentile(polite, 100)), polite.size(), politeRefused);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(refused, 0) << "the flood never went beyond its share";
    EXPECT_TRUE(untrue.isEmpty()) << untrue.size() << " answers the radio contradicts, such as "
                                  << untrue.mid(0, 5).join(QStringLiteral(", ")).toStdString();
    // A request another program was answered 0 for waits behind the other programs' share and
    // the read-backs of the user's mode changes, never behind the whole queue.
    EXPECT_LE(percentile(polite, 100), kBoundMs) << "a polite request waited on the line";
}

// The user's clicks while six programs ask for everything mixed (gets and sets of the frequency,
// the mode, the VFOs, Split, the functions, levels and memories, two calls in flight each), whose
// requests start reads of their own (the full read after a mode, the rig read again after a VFO,
// Split's visit of the other VFO), and the radio answers each frame 50 ms late, as a radio behind
// a slow interface does. What other programs' requests start waits behind the user's own action:
// each click is on the wire within about a second. On the line's own clock (its bytes and the
// radio's 50 ms before each answer) what went ahead of a click is held to twice the promise; on
// the machine's clock to ten times it. With `releases` the programs also release the transmitter
// (one request in sixteen, nothing keyed): such a release takes nothing off the air, never goes
// ahead of the user's frames and covers the next while it waits, so at most two go between a
// click and its frame: the one waiting when the click came, and one that came while the click's
// own action waited for the radio before it queued its frame (a new mode does).
void userFirstUnderAMixedFlood(bool releases) {
    constexpr int kTurnaroundMs = 50;
    Journey j;
    bool skip = false;
    Journey::Options o;
    o.turnaroundMs = kTurnaroundMs;
    const QString error = startShowingTheRadio(j, &skip, o);
    if (skip) GTEST_SKIP() << error.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    QElapsedTimer clock;
    clock.start();
    WireWatch wire(j.folder().file(QStringLiteral("frames.log")), clock);
    BusFlood::Options options = sixMixed();
    options.spareMode = 0x04;  // RTTY: only the user picks it
    options.releases = releases;
    BusFlood flood(options, clock);
    flood.start();
    // The flood fills the line first.
    QThread::msleep(3000);

    const std::vector<Click> clicks =
        clickRounds(j, wire, clock, 6, {{"RTTY", "0604FD"}}, kTurnaroundMs, 2 * kClickBoundMs);
    const BusFlood::MixedCounts counts = flood.mixedCounts();
    flood.stop();
    const Judged judged = judge(clicks);
    std::printf("the user's clicks to the wire under the mixed flood, the radio answering %d ms late: median %lld ms, "
                "longest %lld ms (%s); requests answered %d, refused %d, unanswered %d\n",
                kTurnaroundMs, static_cast<long long>(percentile(judged.ms, 50)),
                static_cast<long long>(percentile(judged.ms, 100)), qPrintable(describe(clicks)), counts.answered,
                counts.refused, counts.failed);
    EXPECT_EQ(clicks.size(), 6u);
    EXPECT_GT(counts.refused, 0) << "the flood never went beyond its share";
    EXPECT_TRUE(judged.late.isEmpty()) << "clicks not on the wire within " << kClickBoundMs << " ms, or behind more than "
                                       << kClickLineBoundMs << " ms of the line: " << describe(clicks).toStdString();
    for (const Click& c : clicks)
        EXPECT_LE(c.releasesAhead, 2) << "releases went ahead of the user's click: " << describe({c}).toStdString();
}

TEST(Journey, a_user_first_under_a_mixed_flood_slow_radio) { userFirstUnderAMixedFlood(false); }

TEST(Journey, a_user_first_under_a_mixed_flood_with_releases_slow_radio) { userFirstUnderAMixedFlood(true); }

// What a flood leaves once it is over. Six programs ask for everything mixed, releases of the
// transmitter among them (nothing keyed), two calls in flight each, for 15 s, the radio answering
// each frame 50 ms late; then another program asks for the frequency every half second, and the
// user clicks the step button 2 s and 8 s after the flood's end. Every Get is answered at once
// with the frequency (none -1), whatever the flood left running (reads of the rig, Split's
// visits), and the click 8 s after is on the wire within about a second.
TEST(Journey, a_get_and_a_click_after_a_flood_with_releases) {
    constexpr int kTurnaroundMs = 50;
    constexpr int kFloodMs = 15000;
    constexpr int kAfterMs = 10000;
    constexpr int kGetEveryMs = 500;
    // A Get is answered at once: on the machine's clock ten times a second, for a loaded
    // two-core machine under ASan.
    constexpr int kGetBoundMs = 10 * 1000;
    Journey j;
    bool skip = false;
    Journey::Options o;
    o.turnaroundMs = kTurnaroundMs;
    const QString error = startShowingTheRadio(j, &skip, o);
    if (skip) GTEST_SKIP() << error.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QRect step = j.where(kMain + QStringLiteral("/1220"));
    ASSERT_FALSE(step.isEmpty()) << j.diagnostics().toStdString();

    QElapsedTimer clock;
    clock.start();
    WireWatch wire(j.folder().file(QStringLiteral("frames.log")), clock);
    BusFlood::Options options = sixMixed();
    options.releases = true;
    BusFlood flood(options, clock);
    flood.start();
    QThread::msleep(kFloodMs);
    const BusFlood::MixedCounts counts = flood.mixedCounts();
    flood.stop();
    const qint64 floodEnded = clock.elapsed();

    // Another program's Get, every half second from the flood's end on.
    struct Get {
        qint64 askedMs, tookMs;
        int result;
    };
    std::vector<Get> gets;
    std::thread getter([&] {
        const QString name = QStringLiteral("vyx-journey-getter");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            for (qint64 next = floodEnded; next < floodEnded + kAfterMs; next += kGetEveryMs) {
                while (clock.elapsed() < next) QThread::msleep(5);
                const qint64 asked = clock.elapsed();
                const int result = BusFlood::request(bus, 0, 0);
                gets.push_back({asked - floodEnded, clock.elapsed() - asked, result});
            }
        }
        QDBusConnection::disconnectFromBus(name);
    });
    std::vector<Click> clicks;
    for (const qint64 after : {2000, 8000}) {
        while (clock.elapsed() < floodEnded + after) QThread::msleep(5);
        clicks.push_back(clickStep(j, wire, clock, step, kTurnaroundMs, 2 * kClickBoundMs));
        clicks.back().what = QStringLiteral("step at +%1 s").arg(after / 1000);
    }
    getter.join();

    QStringList late;
    qint64 longest = 0;
    for (const Get& g : gets) {
        longest = std::max(longest, g.tookMs);
        if (g.result <= 0 || g.tookMs > kGetBoundMs)
            late << QStringLiteral("+%1 ms: %2 after %3 ms").arg(g.askedMs).arg(g.result).arg(g.tookMs);
    }
    std::printf("after a mixed flood with releases (answered %d, refused %d, unanswered %d), the radio answering %d ms "
                "late: %zu Gets, the longest answered after %lld ms; the clicks: %s\n",
                counts.answered, counts.refused, counts.failed, kTurnaroundMs, gets.size(), static_cast<long long>(longest),
                qPrintable(describe(clicks)));
    EXPECT_GT(counts.refused, 0) << "the flood never went beyond its share";
    EXPECT_EQ(gets.size(), std::size_t(kAfterMs / kGetEveryMs));
    EXPECT_TRUE(late.isEmpty()) << "Gets answered -1 or late: " << late.join(QStringLiteral("; ")).toStdString();
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_TRUE(judge({clicks.back()}).late.isEmpty())
        << "the click 8 s after the flood not on the wire within " << kClickBoundMs << " ms, or behind more than "
        << kClickLineBoundMs << " ms of the line: " << describe(clicks).toStdString();
}

// The radio's own state while other programs flood the line: four programs set frequencies
// through the remote control and a fifth through the rig service, as fast as they are answered.
// The polling keeps its turn: the S-meter is read in every second of the line. The radio's
// operator presses its own PTT: the PTT window and the rig service show it within about a second,
// Split turned on meanwhile by another program does not visit the other VFO while the radio
// transmits, and once the operator lets go the panel shows receive and the visit comes.
TEST(Journey, a_radio_seen_under_a_flood) {
    Journey j;
    bool skip = false;
    const QString error = startOnTheBus(j, &skip);
    if (skip) GTEST_SKIP() << error.toStdString();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString ptt = QStringLiteral("CTxRx/1038");
    ASSERT_TRUE(j.waitState(ptt, QRegularExpression(QStringLiteral("^unchecked"))))
        << "no PTT window\n" << j.diagnostics().toStdString();
    // The user puts the radio on VFO A: Split then visits VFO B.
    const int beforeVfo = j.frameCount();
    j.clickOn(kMain + QStringLiteral("/1031"));
    ASSERT_TRUE(j.waitFrame(QRegularExpression(QStringLiteral("^FEFE70E00700FD$")), beforeVfo)) << j.diagnostics().toStdString();
    const QString name = QStringLiteral("vyx-journey-own");
    QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    auto cleanup = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });

    QElapsedTimer clock;
    clock.start();
    WireWatch wire(j.folder().file(QStringLiteral("frames.log")), clock);
    BusFlood::Options options;
    options.remoteClients = 4;
    options.serviceClients = 1;
    options.polite = false;
    BusFlood flood(options, clock);
    flood.start();
    // The flood fills the line first.
    QThread::msleep(3000);
    // The promises: the S-meter read every second of the line's own clock (the bytes the radio
    // heard and said, at 19200 baud), the radio's own key shown within about a second. What the
    // test waits for on the machine's clock: ten times that, for a loaded two-core machine.
    constexpr double kSMeterGapMs = 1000;
    constexpr int kShownMs = 1200;
    constexpr int kBoundMs = 10 * kShownMs;

    // The S-meter on the line in every second of six.
    const int from = int(j.line().size());
    QThread::msleep(6000);
    const QStringList line = j.line();
    const int to = int(line.size());
    auto isSMeterRead = [](const QString& f) { return f == QLatin1String("> FEFE70E01502FD"); };
    int gapEnd = -1;
    const double longest = LineTime::longestGapMs(line, from, to, isSMeterRead, &gapEnd);
    const double lineMs = LineTime::wireMs(line, from, to);
    const std::size_t reads = LineTime::matching(line, from, to, isSMeterRead).size();
    std::printf("S-meter reads under the flood: %zu in %.0f ms of the line, the longest gap %.0f ms (promise %.0f ms)\n", reads,
                lineMs, longest, kSMeterGapMs);
    EXPECT_LE(longest, kSMeterGapMs) << "no S-meter read for " << longest << " ms of the line, up to\n"
                                     << line.mid(std::max(from, gapEnd - 40), 41).join(QLatin1Char('\n')).toStdString();

    // The operator keys the radio itself: the PTT window and the rig service say so.
    auto shows = [&](bool transmitting) {
        return j.state(ptt).startsWith(transmitting ? QLatin1String("checked") : QLatin1String("unchecked")) &&
               rigServiceValue(own, QStringLiteral("RadioState")) ==
                   (transmitting ? QLatin1String("trasmit") : QLatin1String("receive"));
    };
    const int keyedAt = wire.count();
    qint64 pressed = clock.elapsed();
    ASSERT_TRUE(j.radioPtt(true));
    const bool keyShown = j.waitFor([&] { return shows(true); }, 4 * kBoundMs);
    const qint64 keySeenMs = clock.elapsed() - pressed;
    std::printf("the radio's own key shown %lld ms after it was pressed\n", static_cast<long long>(keySeenMs));
    EXPECT_TRUE(keyShown) << "the radio's own key is not shown: PTT window " << j.state(ptt).toStdString();
    EXPECT_LE(keySeenMs, kBoundMs) << "the radio's own key was shown late";

    // Another program turns Split on while the radio transmits: the visit of the other VFO waits
    // for receive.
    ASSERT_EQ(requestUntilTaken(own, 7, 1), 0) << "Split was never taken";
    const QRegularExpression splitOn(QStringLiteral("^FEFE70E00F01FD$")), visit(QStringLiteral("^FEFE70E00701FD$"));
    ASSERT_GE(wire.waitFor([&](const QString& f) { return splitOn.match(f).hasMatch(); }, keyedAt, 4 * kBoundMs), 0)
        << "Split never reached the radio";
    QThread::msleep(kBoundMs);
    EXPECT_LT(wire.waitFor([&](const QString& f) { return visit.match(f).hasMatch(); }, keyedAt, 0), 0)
        << "the other VFO was visited while the radio transmitted";

    // The operator lets go: receive is shown, and the visit comes.
    const int releasedAt = wire.count();
    pressed = clock.elapsed();
    ASSERT_TRUE(j.radioPtt(false));
    const bool receiveShown = j.waitFor([&] { return shows(false); }, 4 * kBoundMs);
    const qint64 receiveSeenMs = clock.elapsed() - pressed;
    ASSERT_TRUE(receiveShown) << "receive is not shown: PTT window " << j.state(ptt).toStdString();
    EXPECT_LE(receiveSeenMs, kBoundMs) << "the radio's return to receive was shown late";
    const bool visited = wire.waitFor([&](const QString& f) { return visit.match(f).hasMatch(); }, releasedAt, 10 * kBoundMs) >= 0;
    QStringList heard;
    for (const WireWatch::Frame& f : wire.frames())
        if (!f.hex.startsWith(QLatin1String("FEFE70E005"))) heard << QStringLiteral("%1 %2").arg(f.seenMs).arg(f.hex);
    EXPECT_TRUE(visited) << "the other VFO was never visited after the transmission\n"
                         << heard.mid(std::max<qsizetype>(0, heard.size() - 150)).join(QLatin1Char('\n')).toStdString();
    flood.stop();
}

namespace {

// The radio's own key while four other programs ask for everything mixed (gets and sets of the
// frequency, mode, filter, split, VFOs, functions, levels, the duplex offset and the memories),
// eight calls in flight each: their requests fill the line and start read-backs of their own
// (the full read after a mode, the rig read again after a VFO, the other VFO's visit after Split).
// The polling keeps its turn all the same: on the line's own clock (the bytes the radio heard
// and said, at 19200 baud) the transmit state is never unread for more than 1.5 s, also while
// the radio transmits; and the radio's operator pressing and letting go of its own PTT shows in
// the PTT window and the rig service's RadioState.
void radioSeenUnderAMixedFlood(const QByteArray& settings) {
    Journey j;
    bool skip = false;
    Journey::Options o;
    o.moreSettings = settings;
    QString error;
    if (!j.start(o, &error, &skip)) {
        if (skip) GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    ASSERT_TRUE(j.waitFor([] {
        return vyxtest::programServicesPublished(QDBusConnection::sessionBus());
    }, 30000)) << "the program's services are not on the bus";
    const QString ptt = QStringLiteral("CTxRx/1038");
    ASSERT_TRUE(j.waitState(ptt, QRegularExpression(QStringLiteral("^unchecked"))))
        << "no PTT window\n" << j.diagnostics().toStdString();
    const QString name = QStringLiteral("vyx-journey-own");
    QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    auto cleanup = qScopeGuard([&] { QDBusConnection::disconnectFromBus(name); });

    QElapsedTimer clock;
    clock.start();
    BusFlood::Options options;
    options.remoteClients = 4;
    options.polite = false;
    options.mixed = true;
    options.inFlight = 8;
    BusFlood flood(options, clock);
    flood.start();
    // The flood fills the line first.
    QThread::msleep(3000);
    // The promises on the line's clock; what a test waits for on the machine's clock: ten times
    // the promise, for a loaded two-core machine under ASan.
    constexpr double kTransmitStateGapMs = 1500;
    constexpr int kShownMs = 1200;
    constexpr int kBoundMs = 10 * kShownMs;
    const int from = int(j.line().size());

    QThread::msleep(8000);
    auto shows = [&](bool transmitting) {
        return j.state(ptt).startsWith(transmitting ? QLatin1String("checked") : QLatin1String("unchecked")) &&
               rigServiceValue(own, QStringLiteral("RadioState")) ==
                   (transmitting ? QLatin1String("trasmit") : QLatin1String("receive"));
    };
    // The operator keys the radio, talks a while and lets go; twice.
    QStringList notShown;
    std::vector<qint64> shownMs;
    std::vector<std::pair<int, bool>> changes;  // where on the line the operator pressed or let go
    for (int round = 0; round < 2; ++round) {
        for (const bool transmitting : {true, false}) {
            const qint64 changed = clock.elapsed();
            changes.emplace_back(int(j.line().size()), transmitting);
            ASSERT_TRUE(j.radioPtt(transmitting));
            if (j.waitFor([&] { return shows(transmitting); }, kBoundMs))
                shownMs.push_back(clock.elapsed() - changed);
            else
                notShown << QStringLiteral("%1 %2: PTT window %3")
                                .arg(transmitting ? QStringLiteral("key") : QStringLiteral("receive"))
                                .arg(round + 1)
                                .arg(j.state(ptt));
            QThread::msleep(5000);
        }
    }
    const int to = int(j.line().size());
    const BusFlood::MixedCounts counts = flood.mixedCounts();
    flood.stop();

    const QStringList line = j.line();
    auto isTransmitRead = [](const QString& f) { return f == QLatin1String("> FEFE70E01C00FD"); };
    auto isSMeterRead = [](const QString& f) { return f == QLatin1String("> FEFE70E01502FD"); };
    int gapEnd = -1;
    const double longest = LineTime::longestGapMs(line, from, to, isTransmitRead, &gapEnd);
    const double lineMs = LineTime::wireMs(line, from, to);
    const std::size_t reads = LineTime::matching(line, from, to, isTransmitRead).size();
    std::printf("under the mixed flood: %.0f ms of the line, %zu transmit-state reads, the longest gap %.0f ms of the "
                "line (promise %.0f ms), the longest without an S-meter read (none while the radio transmits) %.0f ms; the radio's own PTT shown after "
                "at most %lld ms (promise %d ms); requests answered %d, refused %d, unanswered %d\n",
                lineMs, reads, longest, kTransmitStateGapMs, LineTime::longestGapMs(line, from, to, isSMeterRead),
                static_cast<long long>(shownMs.empty() ? -1 : *std::max_element(shownMs.begin(), shownMs.end())),
                kShownMs, counts.answered, counts.refused, counts.failed);
    // The flood kept the line busy: more was asked than the other programs' share of it holds.
    EXPECT_GT(counts.refused, 0) << "the flood never went beyond its share";
    QStringList around;
    for (int i = std::max(from, gapEnd - 120); i >= 0 && i < std::min<int>(gapEnd + 2, int(line.size())); ++i)
        around << line.at(i);
    EXPECT_LE(longest, kTransmitStateGapMs) << "the transmit state went unread for " << longest
                                            << " ms of the line; the line before the gap's end:\n"
                                            << around.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notShown.isEmpty()) << "the radio's own PTT not shown within " << kBoundMs << " ms: "
                                    << notShown.join(QStringLiteral(", ")).toStdString();
    // Shown within 1.2 s means told within 1.2 s: the radio's answer with the new state was on the
    // line within 1.2 s of the line's time after the change.
    for (const auto& [at, transmitting] : changes) {
        const QString told = transmitting ? QStringLiteral("< FEFEE0701C0001FD") : QStringLiteral("< FEFEE0701C0000FD");
        const std::vector<int> answers = LineTime::matching(line, at, to, [&](const QString& f) { return f == told; });
        ASSERT_FALSE(answers.empty()) << "the radio never told the program it " << (transmitting ? "transmits" : "receives");
        const double toldMs = LineTime::wireMs(line, at, answers.front() + 1);
        std::printf("the radio's own PTT %s told after %.0f ms of the line\n", transmitting ? "pressed" : "let go", toldMs);
        EXPECT_LE(toldMs, kShownMs) << "the radio's own PTT " << (transmitting ? "pressed" : "let go") << " was told after "
                                    << toldMs << " ms of the line";
    }
}

}  // namespace

// With the Polling button off (as shipped) and on.
TEST(Journey, a_radio_seen_under_a_mixed_flood) { radioSeenUnderAMixedFlood({}); }
TEST(Journey, a_radio_seen_under_a_mixed_flood_full_polling) {
    radioSeenUnderAMixedFlood(QByteArrayLiteral("[CurrentSet]\nPolling=1\n"));
}
