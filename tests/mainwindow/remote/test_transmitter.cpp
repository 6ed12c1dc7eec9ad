// The transmitter obeys the user first. Whatever releases it (the PTT window, the hot key, the
// clipboard marker, another program through either service, the end of Tune, the tuner's stop)
// sends its frame next, ahead of a full send queue, is never refused, and takes back a key still
// queued: the last word the radio hears is the release, and the program says so. The radio is
// the simulated transceiver on a pty at 19200 baud, as the program's own serial link reaches it.
#include "app/ConnectionSetup.h"
#include "app/IC7000VYXApp.h"
#include "app/GestCommand.h"
#include "integration/MyServer.h"
#include "mainwindow/PanelBandsWindow.h"
#include "mainwindow/TxRx.h"
#include "setup/IC7000VYXSetup.h"
#include "tests/mainwindow/remote/BusClient.h"
#include "tests/support/BusFlood.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace vyx;
using vyxtest::BusClient;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

using e2e::hex;
using e2e::ptyIni;

QStringList wire(const e2e::PtyRadio& radio) {
    QStringList out;
    for (const QByteArray& f : radio.sim.framesForRig()) out << hex(f);
    return out;
}


QString radioState(BusClient& client) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                    QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                                                    QStringLiteral("Request"));
    m << QStringLiteral("RadioState");
    QDBusPendingReply<QString> reply = client.bus.asyncCall(m, 10000);
    pumpUntil([&] { return reply.isFinished(); }, 11000);
    return reply.isValid() ? reply.value() : QStringLiteral("<no answer>");
}

void click(int id) {
    auto* b = g_pTxRx->DlgItem<QAbstractButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

void hotKey(RemoteWindow& w, bool down) {
    QKeyEvent e(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
    QCoreApplication::sendEvent(w.dlg->windowHandle(), &e);
}

// A setting the radio answers at once, which nothing else sends: the CW pitch (14 09) at 50 %.
constexpr const char* kFloodSetting = "14 09 01 28 FD";

// Queues the program's own reads (or settings) until the send queue holds `upTo` frames or
// refuses one (it holds 1000); returns how many were queued.
int fillTheQueue(RemoteWindow& w, int upTo = 2000, bool settings = false) {
    int queued = 0;
    while (w.dlg->commandThread.GetCommandCount() < upTo) {
        std::array<std::uint8_t, 255> buffer{};
        if (settings) vyx::NumberToBcd2(buffer.data(), vyx::PercentToLevel(50));
        if (w.dlg->SendCommand(settings ? 0x14 : 0x19, settings ? 0x09 : 0x00, buffer.data(), false) == SendResult::Refused)
            break;
        ++queued;
    }
    return queued;
}

}  // namespace

TEST(Transmitter, EveryReleaseGoesAheadOfAFullQueueIsNeverRefusedAndTakesBackAQueuedKey) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    struct Way {
        const char* name;
        std::function<void(RemoteWindow&, BusClient&)> key;
        // Releases; false when the release was answered as refused.
        std::function<bool(RemoteWindow&, BusClient&)> release;
        const char* keyFrame;
        const char* releaseFrame;
        bool takesBackQueuedKey;  // a second key waits in the queue when the release comes
    };
    const Way ways[] = {
        {"remote request", [](RemoteWindow&, BusClient& c) { EXPECT_EQ(c.request(15, 1), 0); },
         [](RemoteWindow&, BusClient& c) { return c.request(15, 0) == 0; }, "1C 00 01 FD", "1C 00 00 FD", true},
        {"rig service", [](RemoteWindow&, BusClient& c) { EXPECT_TRUE(c.execute(QStringLiteral("000transmit"))); },
         [](RemoteWindow&, BusClient& c) { return c.execute(QStringLiteral("000receive")); }, "1C 00 01 FD",
         "1C 00 00 FD", true},
        {"PTT window button", [](RemoteWindow&, BusClient&) { click(CTxRx::kPttId); },
         [](RemoteWindow&, BusClient&) {
             click(CTxRx::kPttId);
             return true;
         },
         "1C 00 01 FD", "1C 00 00 FD", true},
        {"hot key", [](RemoteWindow& w, BusClient&) { hotKey(w, true); },
         [](RemoteWindow& w, BusClient&) {
             hotKey(w, false);
             return true;
         },
         "1C 00 01 FD", "1C 00 00 FD", true},
        {"clipboard marker",
         [](RemoteWindow& w, BusClient&) { w.dlg->bandPanel()->HandleClipboardText(QStringLiteral("@[on]@")); },
         [](RemoteWindow& w, BusClient&) {
             w.dlg->bandPanel()->HandleClipboardText(QStringLiteral("@[off]@"));
             return true;
         },
         "1C 00 01 FD", "1C 00 00 FD", true},
        {"end of Tune", [](RemoteWindow&, BusClient&) { click(CTxRx::kTuneId); },
         [](RemoteWindow&, BusClient&) {
             click(CTxRx::kTuneId);
             return true;
         },
         "1C 00 01 FD", "1C 00 00 FD", true},
        {"stop of the tuner", [](RemoteWindow&, BusClient&) { click(CTxRx::kAutoTuneId); },
         [](RemoteWindow&, BusClient&) {
             click(CTxRx::kAutoTuneId);
             return true;
         },
         "1C 01 02 FD", "1C 01 00 FD", false},
    };
    qApp->installEventFilter(&theApp.keys);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        e2e::PtyRadio radio;
        ASSERT_TRUE(radio.path.startsWith("/dev/"));
        RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
        ASSERT_TRUE(w.start());
        ASSERT_TRUE(w.dlg->link() && w.dlg->link()->HasLink());
        w.dlg->ptt.key = 123;  // F12
        w.dlg->ptt.tuneSeconds = 60;
        w.dlg->show();
        BusClient client;
        w.settle();
        EXPECT_EQ(radioState(client), "receive");

        // Keyed; some paths (Tune) wait in their own loop while the carrier is on: the rest of the
        // row runs from a timer, inside that loop.
        bool done = false;
        auto rest = [&] {
            // The program's own settings fill the send queue; a key waits among its last ones (a
            // key passes reads, never a setting).
            ASSERT_GT(fillTheQueue(w, 990, true), 0);
            if (way.takesBackQueuedKey) {
                EXPECT_TRUE(w.dlg->SetPtt(true));
            }
            fillTheQueue(w, 2000, true);
            ASSERT_GE(w.dlg->commandThread.GetCommandCount(), 990) << "the queue is not full";

            // The release, while the queue holds about ten seconds of frames.
            const int floodSentBefore = int(wire(radio).count(QLatin1String(kFloodSetting)));
            EXPECT_TRUE(way.release(w, client)) << "the release was answered as refused";
            ASSERT_TRUE(pumpUntil([&] { return wire(radio).contains(QLatin1String(way.releaseFrame)); }, 5000))
                << "the release waits behind the queue";
            const QStringList sent = wire(radio);
            const int releaseAt = int(sent.indexOf(QLatin1String(way.releaseFrame)));
            const int floodBeforeRelease = int(sent.mid(0, releaseAt).count(QLatin1String(kFloodSetting)));
            // The frame on the line when the release reached the window finishes first; the
            // request's own way there takes a moment on a loaded machine (a frame goes in 10 ms),
            // but nothing near the queue's thousand frames.
            EXPECT_LE(floodBeforeRelease - floodSentBefore, 100) << "queued frames went before the release";

            // The rest of the queue goes out at full speed; nothing keys the radio after the release.
            radio.sim.setByteTimeUs(0);
            ASSERT_TRUE(pumpUntil([&] { return w.dlg->commandThread.GetCommandCount() == 0; }, 30000));
            const QStringList after = wire(radio).mid(releaseAt + 1);
            EXPECT_FALSE(after.contains(QLatin1String(way.keyFrame))) << "keyed again after the release";
        };
        QTimer step;
        QObject::connect(&step, &QTimer::timeout, [&] {
            if (!wire(radio).contains(QLatin1String(way.keyFrame)) || !w.dlg->commandThread.IsIdle()) return;
            step.stop();
            rest();
            done = true;
        });
        step.start(5);
        QTimer::singleShot(0, w.dlg.get(), [&] { way.key(w, client); });
        ASSERT_TRUE(pumpUntil([&] { return done; }, 90000)) << "never keyed";
        w.settle();
        EXPECT_FALSE(radio.sim.state().transmitting);
        // What the program shows and publishes is what the radio was last told.
        EXPECT_EQ(g_pTxRx->transmitting, 0);
        EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kPttId));
        EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kTuneId));
        EXPECT_EQ(radioState(client), "receive");
        w.dlg->ShutDown();
    }
    qApp->removeEventFilter(&theApp.keys);
}

// A key the full send queue refuses is not taken for sent: the request is answered -1, and the
// PTT window, the published state and the radio stay in receive.
TEST(Transmitter, AKeyTheFullQueueRefusesLeavesEverythingInReceive) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    BusClient client;
    w.settle();
    // The radio does not answer the reads: the engine keeps sending the first one again, and the
    // queue stays full.
    radio.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) {
        return f.size() == 7 && std::uint8_t(f[4]) == 0x19 && std::uint8_t(f[5]) == 0x00;
    });
    w.dlg->commandThread.SetMaxTransmissions(1000);
    ASSERT_GT(fillTheQueue(w), 0);
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->commandThread.IsInFlight(); }, 5000));
    fillTheQueue(w);
    // The PTT window's key, and another program's, as the window serves it.
    EXPECT_FALSE(w.dlg->SetPtt(true));
    EXPECT_EQ(w.dlg->OnRemoteControl(15, 1), -1);
    EXPECT_EQ(g_pTxRx->transmitting, 0);
    EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kPttId));
    EXPECT_EQ(radioState(client), "receive");
    radio.sim.clearFault();
    w.dlg->commandThread.SetMaxTransmissions(CGestCommand::kDefaultMaxTransmissions);
    radio.sim.setByteTimeUs(0);
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->commandThread.GetCommandCount() == 0; }, 30000));
    w.settle();
    EXPECT_FALSE(wire(radio).contains(QStringLiteral("1C 00 01 FD")));
    EXPECT_FALSE(radio.sim.state().transmitting);
    w.dlg->ShutDown();
}

// Another program keys and releases the transmitter over and over, each request P ms after the
// one before, through the remote control and through the rig service: every release starts a
// read of the whole rig, and the next key comes while it runs. Every key answered as done reaches
// the radio before its release (the 1C 00 frames on the wire alternate, a key for each request
// answered 0), and nothing the program shows or publishes says transmit before the radio has
// heard the key: the PTT window's button, the rig service's RadioState and the listeners'
// Notify(15, 1) are each looked at the moment they change (RadioState every millisecond), against
// the keys the radio has heard so far. A key passes the reads queued before it: in the last row
// many wait there (a group of a dozen reads before each key, beside the full polling's groups, the
// radio answering each frame 40 ms late), and still the radio hears hardly a frame between the
// request and its key.
TEST(Transmitter, KeysAnsweredAsDoneReachTheRadioAndNothingSaysTransmitBeforeIt) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    struct Row {
        const char* name;
        bool rigService;  // Execute 000transmit / 000receive; otherwise Request(15, 1) / (15, 0)
        int periodMs;
        int cycles;
        int turnaroundMs;   // the radio answers each frame this late
        bool fullPolling;   // the Polling button on: groups of reads queue up behind the polling's
        int readsBefore;    // reads of the program's own queued right before each key
    };
    // A key goes out within one frame's exchange (some 20 ms at 19200 baud) and a turn of the
    // window's thread: the shortest period is ten times that, for two busy cores.
    const Row rows[] = {
        {"remote control, 250 ms", false, 250, 30, 0, false, 0},
        {"rig service, 250 ms", true, 250, 30, 0, false, 0},
        {"remote control, 200 ms", false, 200, 40, 0, false, 0},
        {"rig service, 200 ms", true, 200, 40, 0, false, 0},
        {"remote control, 250 ms, reads waiting, a slow radio", false, 250, 30, 40, true, 12},
    };
    // The frames the radio may hear between the request and its key: the one on the line, and
    // those that begin while the request travels the bus (a frame takes some 60 ms on the slow
    // radio) on a busy machine. The full polling keeps a dozen reads queued there.
    constexpr int kFramesBeforeTheKey = 4;
    std::unique_ptr<e2e::PtyRadio> radio;
    std::unique_ptr<RemoteWindow> w;
    std::unique_ptr<BusClient> client;
    int windowTurnaround = -1;
    bool windowPolling = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!w || row.turnaroundMs != windowTurnaround || row.fullPolling != windowPolling) {
            // The radio answers late from the start, so that the program's measure of the link
            // knows it.
            client.reset();
            if (w) w->dlg->ShutDown();
            w.reset();
            radio = std::make_unique<e2e::PtyRadio>();
            ASSERT_TRUE(radio->path.startsWith("/dev/"));
            radio->sim.setTurnaroundMs(row.turnaroundMs);
            QByteArray ini = ptyIni(radio->path);
            if (row.fullPolling) ini += "[CurrentSet]\r\nPolling=1\r\n";
            w = std::make_unique<RemoteWindow>(ini, RemoteWindow::Link::Program);
            ASSERT_TRUE(w->start());
            ASSERT_NE(g_pTxRx, nullptr);
            ASSERT_EQ(w->dlg->state.fullPolling != 0, row.fullPolling);
            client = std::make_unique<BusClient>();
            ASSERT_EQ(client->request(66, 0), 0) << "registered as a listener";
            windowTurnaround = row.turnaroundMs;
            windowPolling = row.fullPolling;
        }
        auto* ptt = g_pTxRx->DlgItem<QAbstractButton>(CTxRx::kPttId);
        ASSERT_NE(ptt, nullptr);
        CMyServer* server = w->dlg->findChild<CMyServer*>();
        ASSERT_NE(server, nullptr);
        w->settle();
        radio->sim.clearReceived();
        auto keysHeard = [&] {
            int n = 0;
            for (const QByteArray& f : radio->frames(0x1C, 0x00)) n += f.size() == 8 && std::uint8_t(f[6]) == 0x01 ? 1 : 0;
            return n;
        };
        int keysAsked = 0;
        // What said transmit before the radio had heard the key of its cycle.
        QStringList early;
        int buttonPressed = 0, notified = 0, published = 0;
        auto saysTransmit = [&](const char* who, int& count) {
            ++count;
            if (keysHeard() < keysAsked) early << QStringLiteral("%1 in cycle %2").arg(QLatin1String(who)).arg(keysAsked);
        };
        const QMetaObject::Connection button = QObject::connect(ptt, &QAbstractButton::toggled, [&](bool on) {
            if (on) saysTransmit("the PTT window", buttonPressed);
        });
        w->dlg->listeners.append([&](int code, int value) {
            if (code == 15 && value == 1) saysTransmit("Notify", notified);
        });
        QString lastState = server->itemValue(QString::fromLatin1(CMyServer::kRigTopic), QStringLiteral("RadioState"));
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QString state = server->itemValue(QString::fromLatin1(CMyServer::kRigTopic), QStringLiteral("RadioState"));
            if (state == QLatin1String("trasmit") && lastState != state) saysTransmit("RadioState", published);
            lastState = state;
        });
        watch.start(1);

        int answeredDone = 0, refused = 0;
        // Cycles whose key was answered as done while the radio was not transmitting when its
        // release was asked for.
        QStringList notOnTheAir;
        bool lastKeyDone = false;
        // Where the radio's frames stood when each key was asked for.
        std::vector<qsizetype> askedAt;
        QElapsedTimer clock;
        clock.start();
        qint64 next = 0;
        auto ask = [&](bool on) {
            pumpUntil([&] { return clock.elapsed() >= next; }, row.periodMs + 1000);
            next = clock.elapsed() + row.periodMs;
            if (!on && lastKeyDone && !radio->sim.state().transmitting) notOnTheAir << QString::number(keysAsked);
            if (on) {
                ++keysAsked;
                askedAt.push_back(radio->sim.framesForRig().size());
                for (int i = 0; i < row.readsBefore; ++i) {
                    std::array<std::uint8_t, 255> buffer{};
                    ASSERT_EQ(w->dlg->SendCommand(0x19, 0x00, buffer.data(), false), SendResult::Queued);
                }
            }
            const bool done = row.rigService ? client->execute(on ? QStringLiteral("000transmit") : QStringLiteral("000receive"))
                                             : client->request(15, on ? 1 : 0) == 0;
            if (on) {
                (done ? answeredDone : refused) += 1;
                lastKeyDone = done;
            }
        };
        for (int cycle = 0; cycle < row.cycles; ++cycle) {
            ask(true);
            ask(false);
        }
        w->settle();
        watch.stop();
        QObject::disconnect(button);
        w->dlg->listeners.removeLast();

        // The key and the release of each cycle, in turn (a frame the radio answered late goes
        // again, right after itself): none was taken back after it was answered as done.
        QString turns;
        for (const QByteArray& f : radio->frames(0x1C, 0x00)) {
            if (f.size() != 8) continue;
            const QChar turn = std::uint8_t(f[6]) == 0x01 ? QLatin1Char('K') : QLatin1Char('r');
            if (turns.isEmpty() || turns.back() != turn) turns += turn;
        }
        // How many frames the radio heard between each request and its key.
        const QList<QByteArray> heard = radio->sim.framesForRig();
        auto isKey = [](const QByteArray& f) {
            return f.size() == 8 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[5]) == 0x00 && std::uint8_t(f[6]) == 0x01;
        };
        std::vector<int> beforeKey;
        for (const qsizetype at : askedAt) {
            const auto key = std::find_if(heard.begin() + std::min(at, heard.size()), heard.end(), isKey);
            if (key != heard.end()) beforeKey.push_back(int(key - heard.begin() - at));
        }
        const int most = beforeKey.empty() ? -1 : *std::max_element(beforeKey.begin(), beforeKey.end());
        std::printf("%s: %d keys answered as done, %d refused; the radio heard %d keys, at most %d frames before one: %s\n",
                    row.name, answeredDone, refused, keysHeard(), most, qPrintable(turns));
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(turns, QString(QStringLiteral("Kr")).repeated(answeredDone))
            << "keys answered as done never reached the radio";
        EXPECT_LE(most, kFramesBeforeTheKey) << "a key waited behind the reads queued before it";
        EXPECT_TRUE(notOnTheAir.isEmpty()) << "the radio did not transmit when the release came, in cycles "
                                           << notOnTheAir.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(early.isEmpty()) << "transmit said before the radio heard the key: "
                                     << early.mid(0, 10).join(QStringLiteral(", ")).toStdString();
        // Each key was shown and told once it had gone out; the rig service said transmit only as
        // the radio did.
        EXPECT_EQ(buttonPressed, answeredDone);
        EXPECT_EQ(notified, answeredDone);
        EXPECT_LE(published, answeredDone);
        EXPECT_FALSE(radio->sim.state().transmitting);
        EXPECT_FALSE(ptt->isChecked());
        EXPECT_TRUE(pumpUntil(
            [&] { return server->itemValue(QString::fromLatin1(CMyServer::kRigTopic), QStringLiteral("RadioState")) == "receive"; },
            15000));
    }
    client.reset();
    if (w) w->dlg->ShutDown();
}

// Another program keys the transmitter, holds it 250 ms and releases it, over and over, while six
// others ask for everything mixed (gets and sets of the frequency, the mode, the VFOs, Split, the
// functions, levels and memories, two calls in flight each), through the remote control and
// through the rig service. A key waits behind the other programs' settings queued before it: its
// request is answered once the key has gone out to the radio (0, true), or as refused (-1, false)
// when it will not go. So every key answered as done is on the wire before its release, and none
// answered as refused ever reaches it.
TEST(Transmitter, KeysUnderAMixedFloodAreAnsweredAsTheWireHasThem) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    constexpr int kCycles = 15;
    constexpr int kAttempts = 50;
    constexpr int kHoldMs = 250;
    // A release goes ahead of everything queued: on the wire within about a second.
    constexpr int kReleaseMs = 10000;
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    BusClient client;
    w.settle();
    QElapsedTimer clock;
    clock.start();
    vyxtest::BusFlood::Options options;
    options.remoteClients = 6;
    options.polite = false;
    options.mixed = true;
    options.inFlight = 2;
    vyxtest::BusFlood flood(options, clock);
    flood.start();
    // The window serves the flood on this thread: it stops it while serving, since the clients
    // wait for their answers.
    const auto stopFlood = qScopeGuard([&] {
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            flood.stop();
            stopped = true;
        });
        pumpUntil([&] { return stopped.load(); }, 60000);
        stopper.join();
    });
    // The flood fills the line first.
    pumpUntil([&] { return clock.elapsed() >= 3000; }, 4000);

    auto isKey = [](const QByteArray& f) {
        return f.size() == 8 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[5]) == 0x00 && std::uint8_t(f[6]) == 0x01;
    };
    auto isRelease = [](const QByteArray& f) {
        return f.size() == 8 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[5]) == 0x00 && std::uint8_t(f[6]) == 0x00;
    };
    struct Row {
        const char* name;
        bool rigService;
    };
    for (const Row row : {Row{"remote control", false}, Row{"rig service", true}}) {
        SCOPED_TRACE(row.name);
        int done = 0, refused = 0, unanswered = 0;
        QStringList missing, untrue;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const qsizetype before = radio.sim.framesForRig().size();
            // The flood refills the other programs' share as soon as a frame leaves it: the key is
            // asked for again until it is taken, as a keyer would (a refused one sends nothing).
            bool keyDone = false;
            for (int attempt = 0; attempt < kAttempts && !keyDone; ++attempt) {
                if (attempt > 0) {
                    ++refused;
                    const qint64 from = clock.elapsed();
                    pumpUntil([&] { return clock.elapsed() >= from + 20; }, 1000);
                }
                if (row.rigService) {
                    keyDone = client.execute(QStringLiteral("000transmit"));
                } else {
                    const int result = client.request(15, 1);
                    if (result == INT_MIN) ++unanswered;
                    keyDone = result == 0;
                }
            }
            if (keyDone) ++done;
            else ++refused;
            const qint64 heldFrom = clock.elapsed();
            pumpUntil([&] { return clock.elapsed() >= heldFrom + kHoldMs; }, kHoldMs + 1000);
            // The release of the cycle before may go again meanwhile (its answer came late): this
            // cycle's is the first one heard after it was asked for.
            const qsizetype releaseAsked = radio.sim.framesForRig().size();
            EXPECT_TRUE(row.rigService ? client.execute(QStringLiteral("000receive")) : client.request(15, 0) == 0)
                << "the release was refused";
            // The cycle's frames up to its release: its key is among them, or nowhere.
            qsizetype releasedAt = -1;
            pumpUntil([&] {
                const QList<QByteArray> heard = radio.sim.framesForRig();
                const auto release = std::find_if(heard.begin() + std::min(releaseAsked, heard.size()), heard.end(), isRelease);
                releasedAt = release == heard.end() ? -1 : qsizetype(release - heard.begin());
                return releasedAt >= 0;
            }, kReleaseMs);
            ASSERT_GE(releasedAt, 0) << "the release never reached the radio, cycle " << cycle;
            // The keys the radio heard in the cycle (a key the radio answered late goes again, right
            // after itself): one when the last attempt was answered as done, none otherwise.
            const QList<QByteArray> heard = radio.sim.framesForRig();
            int keysHeard = 0;
            for (qsizetype i = before; i < releasedAt; ++i)
                keysHeard += isKey(heard.at(i)) && !(i > before && isKey(heard.at(i - 1))) ? 1 : 0;
            if (keyDone && keysHeard == 0) missing << QString::number(cycle);
            if (keysHeard > (keyDone ? 1 : 0)) untrue << QString::number(cycle);
        }
        const vyxtest::BusFlood::MixedCounts counts = flood.mixedCounts();
        std::printf("%s under the flood: %d keys answered as done, %d as refused; the flood's requests: %d answered, "
                    "%d refused, %d unanswered\n",
                    row.name, done, refused, counts.answered, counts.refused, counts.failed);
        EXPECT_EQ(unanswered, 0);
        EXPECT_GE(done, kCycles / 3) << "the keys were seldom taken";
        EXPECT_TRUE(missing.isEmpty()) << "keys answered as done never reached the radio, in cycles "
                                       << missing.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(untrue.isEmpty()) << "keys answered as refused reached the radio, in cycles "
                                      << untrue.join(QStringLiteral(", ")).toStdString();
    }
    // Nothing keys the radio after the last release.
    w.settle();
    EXPECT_FALSE(radio.sim.state().transmitting);
}

namespace {

constexpr int kFreqA = 14195000;
constexpr int kFreqB = 7050000;
// What the Split tests wait for may take long on a busy machine (reads retransmitted when the
// program's reply wait runs out there): a minute at most.
constexpr int kRadioWaitMs = 60000;

// The radio on VFO A at kFreqA, VFO B at kFreqB, split off; the window has read it.
void vfosApart(e2e::PtyRadio& radio, RemoteWindow& w, BusClient& client) {
    radio.sim.modifyState([](vyxsim::RigState& s) {
        s.activeVfo = 0;
        s.split = false;
        s.vfoFrequency[0] = kFreqA;
        s.vfoFrequency[1] = kFreqB;
    });
    ASSERT_EQ(client.request(9, 0), 0);
    w.settle();
    radio.sim.clearReceived();
}

// The 07 01 of a visit has reached the radio.
bool visitBegun(const e2e::PtyRadio& radio) { return wire(radio).contains(QStringLiteral("07 01 FD")); }

QAbstractButton* splitButton(RemoteWindow& w) { return qobject_cast<QAbstractButton*>(w.dlg->GetDlgItem(1040)); }

// The radio on a pty, answering `turnaroundMs` late from the start when given, so that the
// program's measurement of the link knows it (a reply wait shorter than the radio's answers piles
// up retransmissions the radio answers one after another, for seconds); the window linked to it
// through the program's own set-up, the VFOs apart; another program on the bus.
struct RadioWindow {
    explicit RadioWindow(int turnaroundMs = 0) { radio.sim.setTurnaroundMs(turnaroundMs); }
    void start() {
        ASSERT_TRUE(radio.path.startsWith("/dev/"));
        ASSERT_TRUE(w.start());
        vfosApart(radio, w, client);
    }
    e2e::PtyRadio radio;
    RemoteWindow w{ptyIni(radio.path), RemoteWindow::Link::Program};
    BusClient client;
};

}  // namespace

// Split on while the radio transmits: the visit to the other VFO waits until the radio is back
// in receive (the carrier would jump to the other VFO's frequency), then reads it. Keyed and
// released by another program, by the PTT window, or by the radio's own microphone.
TEST(Transmitter, SplitsVisitWaitsUntilTheRadioIsBackInReceive) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    enum class Key { RemoteRequest, PttWindow, RadiosOwn };
    const struct {
        const char* name;
        Key key;
    } rows[] = {{"remote request", Key::RemoteRequest}, {"PTT window", Key::PttWindow}, {"the radio's own", Key::RadiosOwn}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RadioWindow s;
        ASSERT_NO_FATAL_FAILURE(s.start());
        e2e::PtyRadio& radio = s.radio;
        RemoteWindow& w = s.w;
        BusClient& client = s.client;
        auto key = [&](bool on) {
            switch (row.key) {
            case Key::RemoteRequest: EXPECT_EQ(client.request(15, on ? 1 : 0), 0); break;
            case Key::PttWindow: click(CTxRx::kPttId); break;
            case Key::RadiosOwn: radio.sim.modifyState([on](vyxsim::RigState& s) { s.transmitting = on; }); break;
            }
        };
        key(true);
        ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().transmitting; }, 5000));
        // The program knows the radio transmits (the radio's own key: from its polling).
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.rigTransmitting != 0 || g_pTxRx->transmitting != 0; }, 10000));
        if (row.key == Key::RemoteRequest)
            EXPECT_EQ(client.request(7, 1), 0);
        else
            splitButton(w)->click();
        ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().split; }, 5000));
        // Several reply waits and poll steps while the radio transmits: no visit.
        pumpUntil([] { return false; }, 1500);
        EXPECT_FALSE(visitBegun(radio)) << wire(radio).join(", ").toStdString();
        EXPECT_EQ(radio.sim.state().activeVfo, 0);
        key(false);
        ASSERT_TRUE(pumpUntil([&] { return visitBegun(radio); }, 10000)) << "no visit after the transmission";
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.subFrequency == kFreqB; }, 10000));
        w.settle();
        const vyxsim::RigState st = radio.sim.state();
        EXPECT_EQ(st.activeVfo, 0);
        EXPECT_FALSE(st.transmitting);
        // On the wire: nothing changes the VFO before the transmitter is released.
        const QStringList sent = wire(radio);
        const int visit = int(sent.indexOf(QStringLiteral("07 01 FD")));
        if (row.key != Key::RadiosOwn) {
            const int release = int(sent.indexOf(QStringLiteral("1C 00 00 FD")));
            ASSERT_GE(release, 0);
            EXPECT_LT(release, visit) << sent.join(", ").toStdString();
        }
        w.dlg->ShutDown();
    }
}

// Split on while the line is busy and the radio has just keyed itself (its own microphone): the
// program does not know yet when Split is asked for, the polling's turn on the busy line reads
// the transmit state (ahead of the queue) before the visit's turn comes, and the visit then waits
// for receive.
TEST(Transmitter, SplitsVisitQueuedOnABusyLineWaitsWhenTheRadioKeysItself) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    // The radio answers slowly: twenty reads keep the line busy for some two seconds.
    RadioWindow s(100);
    ASSERT_NO_FATAL_FAILURE(s.start());
    e2e::PtyRadio& radio = s.radio;
    RemoteWindow& w = s.w;
    std::array<std::uint8_t, 255> read{};
    for (int i = 0; i < 20; ++i) {
        read.fill(0);
        read[0] = 0xFF;
        w.dlg->SendCommand(0x14, 0x01, read.data(), false);
    }
    // Everything queued before the reads has gone out when the operator keys the radio.
    ASSERT_TRUE(pumpUntil([&] { return wire(radio).contains(QStringLiteral("14 01 FD")); }, kRadioWaitMs));
    radio.sim.modifyState([](vyxsim::RigState& s) { s.transmitting = true; });
    // Asked for at once: the polling reads the key within half a second on the busy line.
    ASSERT_EQ(w.dlg->state.rigTransmitting, 0) << "the program knew of the key before Split was asked for";
    ASSERT_GT(w.dlg->commandThread.GetCommandCount(), 0) << "the line is no longer busy";
    EXPECT_EQ(s.client.request(7, 1), 0);
    ASSERT_TRUE(pumpUntil([&] { return wire(radio).contains(QStringLiteral("0F 01 FD")); }, kRadioWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.rigTransmitting != 0; }, kRadioWaitMs)) << "the key was never read";
    pumpUntil([] { return false; }, 1500);
    EXPECT_FALSE(visitBegun(radio)) << wire(radio).join(", ").toStdString();
    radio.sim.modifyState([](vyxsim::RigState& s) { s.transmitting = false; });
    ASSERT_TRUE(pumpUntil([&] { return visitBegun(radio); }, kRadioWaitMs)) << "no visit after the transmission";
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.subFrequency == kFreqB; }, kRadioWaitMs))
        << "the second display holds " << w.dlg->state.subFrequency << "; " << wire(radio).join(", ").toStdString();
    w.settle();
    EXPECT_EQ(radio.sim.state().activeVfo, 0);
    w.dlg->ShutDown();
}

// Split on right after the radio keyed itself (its own microphone) while nothing else reads it (the
// polling stopped): the visit reads the transmit state itself before it changes the VFO, and
// waits for receive. The visit through the request and through the Split button.
TEST(Transmitter, SplitsVisitReadsTheTransmitStateBeforeItChangesTheVfo) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "Split button" : "request 7 1");
        RadioWindow s;
        ASSERT_NO_FATAL_FAILURE(s.start());
        e2e::PtyRadio& radio = s.radio;
        RemoteWindow& w = s.w;
        BusClient& client = s.client;
        w.dlg->EnablePolling(false);
        w.settle();
        radio.sim.modifyState([](vyxsim::RigState& s) { s.transmitting = true; });
        ASSERT_EQ(w.dlg->state.rigTransmitting, 0);
        if (button)
            splitButton(w)->click();
        else
            EXPECT_EQ(client.request(7, 1), 0);
        ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().split; }, kRadioWaitMs));
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.rigTransmitting != 0; }, kRadioWaitMs)) << "the key was never read";
        pumpUntil([] { return false; }, 1500);
        EXPECT_FALSE(visitBegun(radio)) << wire(radio).join(", ").toStdString();
        EXPECT_EQ(radio.sim.state().activeVfo, 0);
        // Back in receive: the polling reads it and the visit follows.
        radio.sim.modifyState([](vyxsim::RigState& s) { s.transmitting = false; });
        w.dlg->EnablePolling(true);
        ASSERT_TRUE(pumpUntil([&] { return visitBegun(radio); }, kRadioWaitMs)) << "no visit after the transmission";
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.subFrequency == kFreqB; }, kRadioWaitMs));
        w.settle();
        EXPECT_EQ(radio.sim.state().activeVfo, 0);
        w.dlg->ShutDown();
    }
}

// The program ended while Split's visit has the radio on the other VFO and the radio transmits
// (its own microphone; the radio refuses a change of VFO while it transmits, as real radios do):
// the transmitter is released first, then the radio is brought back to the VFO in use.
TEST(Transmitter, AnEndDuringSplitsVisitReleasesTheTransmitterBeforeBringingTheRadioBack) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    radio.sim.setRefuseVfoChangeWhileTransmitting(true);
    RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    BusClient client;
    vfosApart(radio, w, client);
    // The radio answers slowly, so the visit lasts; once it has the radio on VFO B the operator
    // presses the microphone's key and the program is ended.
    radio.sim.setTurnaroundMs(150);
    QTimer watch;
    bool ended = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ended || radio.sim.state().activeVfo != 1) return;
        ended = true;
        radio.sim.modifyState([](vyxsim::RigState& s) { s.transmitting = true; });
        w.dlg->close();
    });
    watch.start(2);
    EXPECT_EQ(client.request(7, 1), 0);
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.shuttingDown != 0; }, 20000));
    watch.stop();
    ASSERT_TRUE(ended) << "the visit never had the radio on VFO B";
    radio.sim.waitUntilQuiet(3000);
    const vyxsim::RigState st = radio.sim.state();
    const QStringList sent = wire(radio);
    EXPECT_FALSE(st.transmitting) << sent.join(", ").toStdString();
    EXPECT_EQ(st.activeVfo, 0) << sent.join(", ").toStdString();
    EXPECT_LT(sent.lastIndexOf(QStringLiteral("1C 00 00 FD")), sent.lastIndexOf(QStringLiteral("07 00 FD")))
        << sent.join(", ").toStdString();
}

// A re-setup asked for during Split's visit (at once, or once the radio is on the other VFO),
// confirmed or cancelled: the radio is on the VFO in use before the link goes down, and after a
// cancelled setup the next frequency lands there.
TEST(Transmitter, AReSetupDuringSplitsVisitLeavesTheRadioOnTheVfoInUse) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    for (const bool inTheVisit : {false, true}) {
        for (const bool confirmed : {false, true}) {
            SCOPED_TRACE(std::string(inTheVisit ? "in the visit, " : "at once, ") + (confirmed ? "OK" : "Cancel"));
            // The radio answers slowly, so the visit lasts.
            RadioWindow s(100);
            ASSERT_NO_FATAL_FAILURE(s.start());
            e2e::PtyRadio& radio = s.radio;
            RemoteWindow& w = s.w;
            BusClient& client = s.client;
            w.dlg->setupDialogHook = [&] {
                if (confirmed) w.dlg->driverSetupDone = 1;
            };
            EXPECT_EQ(client.request(7, 1), 0);
            if (inTheVisit) {
                ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().activeVfo == 1; }, 10000));
            }
            w.dlg->RunSetup();
            radio.sim.setTurnaroundMs(0);
            radio.sim.waitUntilQuiet(3000);
            EXPECT_EQ(radio.sim.state().activeVfo, 0) << wire(radio).join(", ").toStdString();
            EXPECT_EQ(w.dlg->state.shuttingDown != 0, confirmed);
            if (!confirmed) {
                w.settle();
                EXPECT_EQ(w.dlg->state.currentVfo, 0);
                EXPECT_EQ(client.request(1, 14074000), 0);
                ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().vfoFrequency[0] == 14074000; }, 10000))
                    << wire(radio).join(", ").toStdString();
                EXPECT_EQ(radio.sim.state().vfoFrequency[1], kFreqB);
                w.dlg->ShutDown();
            }
        }
    }
}

// Another program's Shutdown asked while the re-setup's setup dialog is open: the dialog ends as
// cancelled and the program ends, as on a signal; the link is not set up again, the radio is not
// read after the shutdown's release, and no link-failure window comes up.
TEST(Transmitter, AShutdownAskedInsideTheSetupDialogEndsTheProgramOnceTheDialogIsClosed) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    BusClient client;
    w.settle();
    w.dlg->setupDialogHook = {};  // the real setup dialog
    int linkFailures = 0;
    w.dlg->noPortHook = [&](int, bool) {
        ++linkFailures;
        return NOPORT_EXIT;
    };
    // The user cancels a dialog left open for 3 s.
    QElapsedTimer openFor;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            openFor.invalidate();
            return;
        }
        if (!openFor.isValid()) openFor.start();
        if (openFor.elapsed() > 3000) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        }
    });
    user.start(20);
    // Once the setup dialog is up (its own loop runs), another program asks for the end.
    bool asked = false;
    int answer = INT_MIN;
    QTimer program;
    QObject::connect(&program, &QTimer::timeout, [&] {
        if (asked || !qobject_cast<CIC7000VYXSetup*>(QApplication::activeModalWidget())) return;
        asked = true;
        radio.sim.clearReceived();
        answer = client.request(12, 0);
    });
    program.start(20);
    bool setupReturned = false;
    QTimer::singleShot(0, w.dlg.get(), [&] {
        w.dlg->RunSetup();
        setupReturned = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return setupReturned; }, 30000));
    program.stop();
    ASSERT_TRUE(asked) << "no setup dialog";
    EXPECT_EQ(answer, 0);
    EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.shuttingDown != 0; }, 5000)) << "the program did not end";
    EXPECT_LT(openFor.isValid() ? openFor.elapsed() : 0, 3000) << "the dialog stayed open";
    EXPECT_EQ(linkFailures, 0);
    radio.sim.waitUntilQuiet(3000);
    // Nothing read from the radio after the release.
    const QStringList sent = wire(radio);
    const int release = int(sent.lastIndexOf(QStringLiteral("1C 00 00 FD")));
    EXPECT_TRUE(sent.mid(release + 1).isEmpty()) << sent.join(", ").toStdString();
    user.stop();
}
