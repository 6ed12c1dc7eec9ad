// Another program's release of the transmitter (remote request 15 0, the rig service's
// "000receive") is never refused and never waits: whatever the window is doing (a sked's
// countdown, Tune's carrier, a bank's synchronisation, a wait that holds as many requests as are
// kept, a wait longer than a caller's patience, the program's end) it is answered 0 / true at once
// and 1C 00 00 reaches the radio then. A key that came before it never goes out after it. The
// radio is the simulated transceiver on a pty at 19200 baud, as the program's serial link
// reaches it; the other programs are connections of their own on the session bus.
#include "mainwindow/TxRx.h"
#include "memories/BankFile.h"
#include "memories/MemoryHost.h"
#include "shared/PumpWait.h"
#include "skeds/Skeds.h"
#include "tests/mainwindow/remote/BusClient.h"
#include "tests/mainwindow/remote/LateCaller.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/mainwindow/shutdown/PtyRadio.h"
#include "tests/memories/SyncWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using vyxtest::BusClient;
using vyxtest::Clock;
using vyxtest::LateCaller;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

QStringList wire(const e2e::PtyRadio& radio) { return vyxtest::wire(radio.sim); }

qint64 msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// When the radio was first seen in receive after `from` (polled on a thread of its own, so that
// it is seen while the test's thread is inside a wait of the window).
class ReceiveWatch {
public:
    explicit ReceiveWatch(const e2e::PtyRadio& radio) : radio_(radio) {
        thread_ = std::thread([this] {
            while (!stop_) {
                const Clock::time_point now = Clock::now();
                if (armed_ && !seen_ && !radio_.sim.state().transmitting) {
                    at_ = now;
                    seen_ = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~ReceiveWatch() {
        stop_ = true;
        thread_.join();
    }
    void arm() { armed_ = true; }
    bool seen() const { return seen_; }
    Clock::time_point at() const { return at_; }

private:
    const e2e::PtyRadio& radio_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> armed_{false};
    std::atomic<bool> seen_{false};
    Clock::time_point at_{};
};

// A bank of 40 memories the radio lacks: its synchronisation writes each of them, for seconds.
void bankTheRadioLacks(RemoteWindow& w, e2e::PtyRadio& radio) {
    QList<vyx::MemoryEntry> rows = vyx::rowsFromContent(vyx::BankFileContent{});
    for (int n = 1; n <= 40; ++n) rows[n - 1] = vyxtest::bankEntry(n, 7000000 + n * 1000, QStringLiteral("M%1").arg(n));
    vyx::writeBankFile(w.folder.file(QStringLiteral("MemA.Dat")), rows);
    for (int n = 1; n <= 99; ++n) radio.sim.clearMemory(1, n);
}

// Calls `act` once, on the UI thread (also inside a wait of the window), as soon as `ready` holds.
class WhenReady : public QObject {
public:
    WhenReady(std::function<bool()> ready, std::function<void()> act) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this, ready, act] {
            if (!ready()) return;
            timer_.stop();
            act();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

}  // namespace

TEST(OutsideRelease, IsAnsweredAndReachesTheRadioAtOnceWhateverTheWindowHolds) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    struct Service {
        const char* name;
        std::function<bool(BusClient&)> key;
        LateCaller::Call release;
        const char* served;
    };
    const Service services[] = {
        {"remote request 15 0", [](BusClient& c) { return c.request(15, 1) == 0; }, vyxtest::kRemoteRelease, "0"},
        {"rig service 000receive",
         [](BusClient& c) {
             QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                             QStringLiteral("/DDEServer"),
                                                             QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Execute"));
             m << QStringLiteral("000transmit");
             QDBusPendingReply<bool> reply = c.bus.asyncCall(m);
             pumpUntil([&] { return reply.isFinished(); }, 11000);
             return reply.isValid() && reply.value();
         },
         vyxtest::kServiceRelease, "true"},
    };
    // What a row's hold is given.
    struct Run {
        RemoteWindow& w;
        e2e::PtyRadio& radio;
        BusClient& client;
        std::function<void()> ask;     // called once the hold lives: the release is asked for
        Clock::time_point ended{};     // set when the hold is over
    };
    struct Hold {
        const char* name;
        bool keyedByTheHold;    // the hold keys the radio itself (else another program keys it first)
        int askAfterMs;         // the release comes this long after the hold lives
        bool endedByTheRelease; // the hold ends when the transmitter is released (Tune's carrier)
        int lastsMs;            // how long the hold would last after the release is asked for, at
                                // least (0: the program ends, and how long does not matter)
        std::function<void(Run&)> run;
    };
    // Long enough that half of it tells a carrier ended by the release from one that ran on, also
    // on two busy cores (where the release's answer has taken three seconds).
    constexpr int kTuneSeconds = 20;
    const Hold holds[] = {
        {"a sked's countdown", false, 800, false, 3000,
         [](Run& r) {
             ASSERT_NE(g_pSkeds, nullptr);
             const QDateTime now(QDate(2014, 2, 3), QTime(14, 5, 0));
             r.w.dlg->clock = [now] { return now; };
             r.w.dlg->utcOffsetHours = 0;
             r.w.dlg->lastTimerMinute = -1;
             g_pSkeds->countdownSeconds = 5;
             g_pSkeds->entryList = {
                 QStringLiteral("201402031405 ~ net ~ 7.050.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ ")};
             WhenReady countingDown(
                 [] {
                     for (QWidget* t : QApplication::topLevelWidgets())
                         if (qobject_cast<CAttivaSkeds*>(t) && t->isVisible()) return true;
                     return false;
                 },
                 r.ask);
             r.w.dlg->OnTimer(r.w.dlg->timerId);  // the countdown, then the sked
             r.ended = Clock::now();
         }},
        {"Tune's carrier", true, 0, true, kTuneSeconds * 1000,
         [](Run& r) {
             r.w.dlg->ptt.tuneSeconds = kTuneSeconds;
             auto* tune = g_pTxRx->DlgItem<QAbstractButton>(CTxRx::kTuneId);
             ASSERT_NE(tune, nullptr);
             WhenReady carrier([&r] { return r.radio.sim.state().transmitting && g_pTxRx->transmitting != 0; }, r.ask);
             tune->click();  // returns when the Tune is over
             r.ended = Clock::now();
             EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kTuneId));
         }},
        {"a bank's synchronisation", false, 300, false, 1000,
         [](Run& r) {
             bankTheRadioLacks(r.w, r.radio);
             r.w.settle();
             vyxtest::whenModal([&r](QWidget* d) {
                 auto* start = d->findChild<QAbstractButton*>(QStringLiteral("1057"));
                 ASSERT_NE(start, nullptr);
                 r.ask();
                 start->click();  // returns when the synchronisation is over
                 r.ended = Clock::now();
             });
             ASSERT_TRUE(r.w.dlg->memoryBankHost()->RunSynchronisation(1, vyx::MemoryHost::SyncMode::Normal));
             int writes = 0;
             for (const QString& f : wire(r.radio))
                 if (f.startsWith(QLatin1String("1A 00 01 ")) && f.size() > 40) ++writes;
             EXPECT_GE(writes, 40) << "the synchronisation wrote the memories";
         }},
        {"as many requests held as are kept", false, 300, false, 1000,
         [](Run& r) {
             // Selections of memory 0, which do nothing and send nothing to the radio (a get is
             // answered at once, never held); the one after those kept is refused.
             std::vector<QDBusPendingCall> reads;
             for (int n = 0; n <= vyx::OutsideRequests::kMaxHeld; ++n) {
                 QDBusMessage m = QDBusMessage::createMethodCall(
                     QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
                     QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
                 m << 99 << 0;
                 reads.push_back(r.client.bus.asyncCall(m));
             }
             QTimer::singleShot(0, r.w.dlg.get(), r.ask);
             // A wait of the window, as the user's actions have, shorter than a caller's patience:
             // the requests held are served after it, with a second to spare before they would
             // expire (serving them comes a turn of the event loop later, on a busy machine late).
             r.w.dlg->PumpWait(vyx::OutsideRequests::kExpiryMs - 1000);
             r.ended = Clock::now();
             ASSERT_TRUE(pumpUntil(
                 [&] {
                     for (const auto& c : reads)
                         if (!c.isFinished()) return false;
                     return true;
                 },
                 10000));
             for (int n = 0; n < vyx::OutsideRequests::kMaxHeld; ++n)
                 EXPECT_EQ(QDBusPendingReply<int>(reads[std::size_t(n)]).value(), 0) << "request " << n;
             EXPECT_EQ(QDBusPendingReply<int>(reads.back()).value(), -1) << "the held requests were not as many as are kept";
         }},
        {"a wait longer than a caller's patience", false, 100, false, vyx::OutsideRequests::kExpiryMs + 2000,
         [](Run& r) {
             QTimer::singleShot(0, r.w.dlg.get(), r.ask);
             r.w.dlg->PumpWait(vyx::OutsideRequests::kExpiryMs + 2500);
             r.ended = Clock::now();
         }},
        {"the program's end", false, 0, false, 0,
         [](Run& r) {
             const auto trace = r.w.dlg->traceStep;
             r.w.dlg->traceStep = [&r, trace](const QString& step) {
                 // The radio is slow to answer the shutdown's unkey: the release comes meanwhile.
                 if (step == QStringLiteral("unkey")) {
                     r.radio.sim.setTurnaroundMs(1000);
                     r.ask();
                 }
                 trace(step);
             };
             r.w.dlg->ShutDown();
             r.ended = Clock::now();
             r.w.dlg->traceStep = trace;
         }},
    };
    // One row; a failed assertion ends the row only.
    auto row = [](const Service& service, const Hold& hold) {
        e2e::PtyRadio radio;
        ASSERT_TRUE(radio.path.startsWith("/dev/"));
        radio.sim.modifyState(vyxtest::setModeBandEdges);
        RemoteWindow w(e2e::ptyIni(radio.path), RemoteWindow::Link::Program);
        ASSERT_TRUE(w.start());
        ASSERT_TRUE(w.dlg->link() && w.dlg->link()->HasLink());
        BusClient client;
        w.settle();
        if (!hold.keyedByTheHold) {
            ASSERT_TRUE(service.key(client)) << "another program keys";
            ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().transmitting; }, 5000));
            w.settle();
        }
        radio.sim.clearReceived();
        LateCaller release(service.release, hold.askAfterMs);
        ReceiveWatch receive(radio);
        Run run{w, radio, client, [&] {
                    if (release.go) return;
                    receive.arm();
                    release.go = true;
                }};
        hold.run(run);
        ASSERT_TRUE(release.go.load()) << "the hold never lived";
        ASSERT_TRUE(pumpUntil([&] { return release.done.load(); }, 15000));
        EXPECT_EQ(release.heard(), service.served);
        ASSERT_TRUE(pumpUntil([&] { return receive.seen(); }, 5000)) << "the radio stays keyed";
        if (hold.endedByTheRelease) {
            // Answered, and the radio in receive, long before the hold's own end.
            EXPECT_LT(msBetween(release.askedAt, release.answeredAt), hold.lastsMs / 2);
            EXPECT_LT(msBetween(release.askedAt, receive.at()), hold.lastsMs / 2);
            EXPECT_LT(msBetween(release.askedAt, run.ended), hold.lastsMs / 2) << "the hold went on";
        } else if (hold.lastsMs > 0) {
            // Inside the hold, which lasted on.
            EXPECT_LT(release.answeredAt, run.ended) << "answered only after the hold";
            EXPECT_LT(receive.at(), run.ended) << "released only after the hold";
            EXPECT_GE(msBetween(release.askedAt, run.ended), hold.lastsMs) << "the hold was too short to tell";
        }
        radio.sim.setTurnaroundMs(0);
        pumpUntil([] { return false; }, 300);
        radio.sim.waitUntilQuiet(3000);
        const QStringList keying = vyxtest::only(wire(radio), {"1C 00"});
        ASSERT_TRUE(keying.contains(QStringLiteral("1C 00 00 FD"))) << keying.join(", ").toStdString();
        EXPECT_EQ(keying.last(), QStringLiteral("1C 00 00 FD")) << keying.join(", ").toStdString();
        EXPECT_FALSE(radio.sim.state().transmitting);
        if (g_pTxRx) EXPECT_EQ(g_pTxRx->transmitting, 0);
    };
    for (const Service& service : services) {
        for (const Hold& hold : holds) {
            SCOPED_TRACE(std::string(service.name) + ", " + hold.name);
            row(service, hold);
        }
    }
}

// A key another program asked for while the window waits is held; its release, asked right after
// it, is served at once, and the key held from before it is answered as refused and never reaches
// the radio: the last word the radio hears from that program is its release. Through either
// service, from one connection in the order the program sent them.
TEST(OutsideRelease, TakesBackTheKeyHeldBeforeIt) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    struct Service {
        const char* name;
        QDBusMessage key, release;
        const char* keyRefused;
        const char* released;
    };
    auto request = [](int code, int value) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
            QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
        m << code << value;
        return m;
    };
    auto execute = [](const char* command) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                        QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                                                        QStringLiteral("Execute"));
        m << QString::fromLatin1(command);
        return m;
    };
    const Service services[] = {{"remote request", request(15, 1), request(15, 0), "-1", "0"},
                                {"rig service", execute("000transmit"), execute("000receive"), "false", "true"}};
    for (const Service& service : services) {
        SCOPED_TRACE(service.name);
        e2e::PtyRadio radio;
        ASSERT_TRUE(radio.path.startsWith("/dev/"));
        RemoteWindow w(e2e::ptyIni(radio.path), RemoteWindow::Link::Program);
        ASSERT_TRUE(w.start());
        BusClient client;
        w.settle();
        radio.sim.clearReceived();
        QDBusPendingCall key = client.bus.asyncCall(service.key);
        QDBusPendingCall release = client.bus.asyncCall(service.release);
        auto heard = [](const QDBusPendingCall& c) {
            const QDBusMessage reply = c.reply();
            return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                              : QStringLiteral("<no answer>");
        };
        bool releaseAnsweredInside = false, keyAnsweredInside = false;
        WhenReady inside([&] { return release.isFinished() && key.isFinished(); },
                         [&] { releaseAnsweredInside = keyAnsweredInside = true; });
        w.dlg->PumpWait(2000);  // a wait of the window, as the user's actions have
        ASSERT_TRUE(pumpUntil([&] { return key.isFinished() && release.isFinished(); }, 10000));
        EXPECT_TRUE(releaseAnsweredInside && keyAnsweredInside) << "answered only after the wait";
        EXPECT_EQ(heard(key), service.keyRefused);
        EXPECT_EQ(heard(release), service.released);
        pumpUntil([] { return false; }, 500);
        w.settle();
        const QStringList keying = vyxtest::only(wire(radio), {"1C 00"});
        EXPECT_FALSE(keying.contains(QStringLiteral("1C 00 01 FD"))) << keying.join(", ").toStdString();
        EXPECT_TRUE(keying.contains(QStringLiteral("1C 00 00 FD"))) << keying.join(", ").toStdString();
        EXPECT_FALSE(radio.sim.state().transmitting);
        EXPECT_EQ(g_pTxRx->transmitting, 0);
        w.dlg->ShutDown();
    }
}

// The user keys while Split's visit has the radio on the other VFO: the key waits until the radio
// is back on the VFO in use. Another program's release served in that wait came after the key:
// the key is not sent after it, and the PTT window shows receive.
TEST(OutsideRelease, AKeyWaitingForTheVfoInUseIsNotSentAfterARelease) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    RemoteWindow w(e2e::ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    BusClient client;
    radio.sim.modifyState([](vyxsim::RigState& s) {
        s.activeVfo = 0;
        s.split = false;
        s.vfoFrequency[0] = 14195000;
        s.vfoFrequency[1] = 7050000;
    });
    ASSERT_EQ(client.request(9, 0), 0);
    w.settle();
    radio.sim.clearReceived();
    LateCaller release(vyxtest::kRemoteRelease, 0);
    const auto trace = w.dlg->traceStep;
    w.dlg->traceStep = [&](const QString& step) {
        // The key waits for the radio to come back; the radio answers slowly meanwhile.
        if (step == QStringLiteral("return to the user's choice") && g_pTxRx->isChecked(CTxRx::kPttId)) {
            radio.sim.setTurnaroundMs(500);
            release.go = true;
        }
        trace(step);
    };
    // Split on: its visit reads the other VFO; once the radio is there the user presses PTT.
    radio.sim.setTurnaroundMs(150);
    bool pressed = false;
    WhenReady onTheOtherVfo([&] { return radio.sim.state().activeVfo == 1; },
                            [&] {
                                pressed = true;
                                g_pTxRx->DlgItem<QAbstractButton>(CTxRx::kPttId)->click();
                            });
    EXPECT_EQ(client.request(7, 1), 0);
    ASSERT_TRUE(pumpUntil([&] { return pressed; }, 20000)) << "the visit never had the radio on VFO B";
    ASSERT_TRUE(release.go.load()) << "the key did not wait for the VFO in use";
    ASSERT_TRUE(pumpUntil([&] { return release.done.load(); }, 15000));
    EXPECT_EQ(release.heard(), "0");
    radio.sim.setTurnaroundMs(0);
    w.settle();
    pumpUntil([] { return false; }, 500);
    w.settle();
    w.dlg->traceStep = trace;
    const QStringList sent = wire(radio);
    const int releaseAt = int(sent.indexOf(QStringLiteral("1C 00 00 FD")));
    ASSERT_GE(releaseAt, 0) << sent.join(", ").toStdString();
    EXPECT_FALSE(sent.mid(releaseAt).contains(QStringLiteral("1C 00 01 FD"))) << sent.join(", ").toStdString();
    EXPECT_FALSE(radio.sim.state().transmitting);
    EXPECT_EQ(g_pTxRx->transmitting, 0);
    EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kPttId));
    EXPECT_EQ(radio.sim.state().activeVfo, 0);
    w.dlg->ShutDown();
}

namespace {

// The radio heard `frame` (without preamble and addresses) since `from` frames.
bool heardSince(const e2e::PtyRadio& radio, int from, const QString& frame) {
    return wire(radio).mid(from).contains(frame);
}

}  // namespace

// Another program's release while the program holds no key (none queued or sent since the last
// release, and the radio last said it receives) takes nothing off the air: it does not cut short
// the exchange on the line, whose answer would then come while the next frame waits for its own;
// it takes its turn in the send queue (nothing else waits here: it goes once that exchange is
// over). After another program's key
// went out, or while the radio says its own PTT keys it, the release cuts the exchange short at
// once, as ever. The frame on the line is a read the radio never answers, with a reply wait of
// seconds: a release that cuts it short is on the wire long before that wait is over, one that
// does not only after it.
TEST(OutsideRelease, OnlyAReleaseOfWhatMayBeOnTheAirCutsTheExchangeOnTheLineShort) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    enum class Keyed { Nothing, ByAnotherProgram, ByTheRadiosOwnPtt };
    const struct {
        const char* name;
        Keyed keyed;
        bool cutShort;
    } rows[] = {
        {"nothing keyed", Keyed::Nothing, false},
        {"another program's key went out", Keyed::ByAnotherProgram, true},
        {"the radio said its own PTT keys it", Keyed::ByTheRadiosOwnPtt, true},
    };
    constexpr int kReplyWaitMs = 4000;
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    RemoteWindow w(e2e::ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    BusClient client;
    vyx::CGestCommand& engine = w.dlg->commandThread;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        w.settle();
        std::array<std::uint8_t, 255> read{};
        read[0] = 0xFF;
        switch (row.keyed) {
        case Keyed::Nothing: break;
        case Keyed::ByAnotherProgram:
            ASSERT_EQ(client.request(15, 1), 0);
            ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().transmitting; }, 10000));
            break;
        case Keyed::ByTheRadiosOwnPtt:
            radio.sim.panelPtt(true);
            w.dlg->SendCommand(0x1C, 0x00, read.data(), false);
            ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.rigTransmitting != 0; }, 10000));
            break;
        }
        w.settle();
        // The read on the line goes unanswered: it holds the line for the whole reply wait.
        radio.sim.setFault(vyxsim::Fault::Silence, -1,
                           [](const QByteArray& f) { return f.mid(4) == QByteArray::fromHex("1502fd"); });
        engine.SetRetryCount(kReplyWaitMs);
        engine.SetMaxTransmissions(1);
        const int from = int(wire(radio).size());
        w.dlg->SendCommand(0x15, 0x02, read.data(), false);
        ASSERT_TRUE(pumpUntil([&] { return heardSince(radio, from, QStringLiteral("15 02 FD")); }, 10000));
        const Clock::time_point asked = Clock::now();
        EXPECT_EQ(client.request(15, 0), 0);
        ASSERT_TRUE(pumpUntil([&] { return heardSince(radio, from, QStringLiteral("1C 00 00 FD")); }, 3 * kReplyWaitMs));
        const qint64 releasedMs = msBetween(asked, Clock::now());
        if (row.cutShort)
            EXPECT_LT(releasedMs, kReplyWaitMs / 2) << "the release waited for the exchange on the line";
        else
            EXPECT_GT(releasedMs, kReplyWaitMs / 2) << "the release cut the exchange on the line short";
        radio.sim.clearFault();
        radio.sim.panelPtt(false);
        engine.SetRetryCount(w.dlg->state.replyWaitMs);
        engine.SetMaxTransmissions(vyx::CGestCommand::kDefaultMaxTransmissions);
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 30000));
        EXPECT_FALSE(radio.sim.state().transmitting);
    }
    w.dlg->ShutDown();
}

// A burst of other programs' releases while the program holds no key, on a line its own reads
// keep busy and a radio that answers each frame 100 ms late: no exchange is cut short, and the
// rig is read again once for the whole burst (its mode read, 04, once).
TEST(OutsideRelease, ABurstWithNothingKeyedCutsNothingShortAndReadsTheRigOnce) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    // The program measures the radio's delay at its start.
    radio.sim.setTurnaroundMs(100);
    RemoteWindow w(e2e::ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    BusClient client;
    vyx::CGestCommand& engine = w.dlg->commandThread;
    w.settle();
    radio.sim.clearReceived();
    const int unansweredBefore = engine.UnansweredCount();
    std::array<std::uint8_t, 255> read{};
    for (int i = 0; i < 8; ++i) {
        read.fill(0);
        read[0] = 0xFF;
        w.dlg->SendCommand(0x15, 0x02, read.data(), false);
    }
    ASSERT_TRUE(pumpUntil([&] { return heardSince(radio, 0, QStringLiteral("15 02 FD")); }, 10000));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(client.request(15, 0), 0) << "release " << i;
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 60000));
    const QStringList sent = wire(radio);
    EXPECT_EQ(engine.UnansweredCount() - unansweredBefore, 0) << sent.join(", ").toStdString();
    EXPECT_GE(sent.count(QStringLiteral("1C 00 00 FD")), 1) << sent.join(", ").toStdString();
    EXPECT_EQ(sent.count(QStringLiteral("04 FD")), 1) << sent.join(", ").toStdString();
    w.dlg->ShutDown();
}
