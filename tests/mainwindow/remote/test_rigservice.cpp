// The rig service of the running main window: commands other programs execute on it reach the
// radio as the panel's own buttons would send them, and keying goes through the PTT window.
#include "integration/MyServer.h"
#include "mainwindow/PanelBandsWindow.h"
#include "mainwindow/TxRx.h"
#include "scanner/Scan.h"
#include "skeds/Skeds.h"
#include "shared/PumpWait.h"
#include "tests/mainwindow/remote/LateCaller.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

#include <QThread>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>
#include <climits>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

bool execute(const QDBusConnection& bus, const QString& command) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                    QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                                                    QStringLiteral("Execute"));
    m << command;
    QDBusPendingReply<bool> reply = bus.asyncCall(m);
    pumpUntil([&] { return reply.isFinished(); });
    return reply.isValid() && reply.value();
}

QString radioState(const QDBusConnection& bus) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                    QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                                                    QStringLiteral("Request"));
    m << QStringLiteral("RadioState");
    QDBusPendingReply<QString> reply = bus.asyncCall(m);
    pumpUntil([&] { return reply.isFinished(); });
    return reply.isValid() ? reply.value() : QStringLiteral("<no answer>");
}

int remoteRequest(const QDBusConnection& bus, int code, int value) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                    QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                    QStringLiteral("Request"));
    m << code << value;
    QDBusPendingReply<int> reply = bus.asyncCall(m);
    pumpUntil([&] { return reply.isFinished(); });
    return reply.isValid() ? reply.value() : INT_MIN;
}

}  // namespace

// The rig service's RadioState is the radio's word, whatever keys the transmitter: it changes
// with the radio's answer to the read of its transmit state (1C 00), given after the key reached
// it, never with the program's own key. A radio that transmits reads "trasmit" soon after the
// key; one that refuses the key (FA, as one keyed out of band or with transmit inhibited) stays
// "receive" while the program reads it, 3 s and 6 s after the key; a radio that never answers the
// read stays "receive" too. After the release the radio's "receive" is published again.
TEST(RigService, RadioStateIsTheRadiosWordWhateverKeysIt) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    ASSERT_NE(g_pTxRx, nullptr) << "the PTT window's handler keys";
    w.dlg->ptt.key = 123;  // F12
    qApp->installEventFilter(&theApp.keys);
    w.dlg->show();
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vyx-logger"));
    ASSERT_TRUE(bus.isConnected());
    struct Way {
        const char* name;
        std::function<void(bool)> key;
    };
    const Way clipboard{"clipboard marker", [&](bool on) {
                            w.dlg->bandPanel()->HandleClipboardText(on ? QStringLiteral("@[on]@") : QStringLiteral("@[off]@"));
                        }};
    const Way hotKey{"hot key", [&](bool on) {
                         QKeyEvent e(on ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
                         QCoreApplication::sendEvent(w.dlg->windowHandle(), &e);
                     }};
    const Way pttWindow{"PTT window button", [&](bool on) { g_pTxRx->SetPtt(on ? 1 : 0); }};
    // Another program's key is answered as the radio answered it: refused when the radio refused it.
    bool radioTakesKey = true;
    const Way rigService{"rig service command", [&](bool on) {
                             EXPECT_EQ(execute(bus, on ? QStringLiteral("000transmit") : QStringLiteral("000receive")),
                                       !on || radioTakesKey);
                         }};
    const Way remote{"remote request",
                     [&](bool on) { EXPECT_EQ(remoteRequest(bus, 15, on ? 1 : 0), on && !radioTakesKey ? -1 : 0); }};
    enum class Radio { Transmits, RefusesTheKey, NeverAnswersTheRead };
    struct Row {
        Way way;
        Radio radio;
    };
    const Row rows[] = {
        {clipboard, Radio::Transmits},        {hotKey, Radio::Transmits},
        {pttWindow, Radio::Transmits},        {rigService, Radio::Transmits},
        {remote, Radio::Transmits},           {remote, Radio::RefusesTheKey},
        {rigService, Radio::RefusesTheKey},   {remote, Radio::NeverAnswersTheRead},
    };
    auto isKey = [](const QByteArray& f) {
        return f.size() == 8 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[5]) == 0x00 && std::uint8_t(f[6]) == 0x01;
    };
    auto isTransmitRead = [](const QByteArray& f) {
        return f.size() == 7 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[5]) == 0x00;
    };
    // A key reaches the radio within about a second, and the transmit state is never unread for
    // more than 1.5 s: ten times those.
    constexpr int kReachesTheRadioMs = 10000;
    constexpr int kReadMs = 15000;
    EXPECT_EQ(radioState(bus), "receive");
    for (const Row& row : rows) {
        const char* radio = row.radio == Radio::Transmits ? "transmits" : row.radio == Radio::RefusesTheKey ? "refuses the key" : "never answers the read";
        SCOPED_TRACE(std::string(row.way.name) + ", the radio " + radio);
        w.sim.clearFault();
        if (row.radio == Radio::RefusesTheKey) w.sim.setFault(vyxsim::Fault::Refuse, -1, isKey);
        if (row.radio == Radio::NeverAnswersTheRead) w.sim.setFault(vyxsim::Fault::Silence, -1, isTransmitRead);
        w.sim.clearReceived();
        radioTakesKey = row.radio != Radio::RefusesTheKey;
        row.way.key(true);
        ASSERT_TRUE(pumpUntil([&] { return w.frames({"1C 00"}).contains("1C 00 01 FD"); }, kReachesTheRadioMs));
        if (row.radio == Radio::Transmits) {
            EXPECT_TRUE(pumpUntil([&] { return radioState(bus) == "trasmit"; }, kReadMs));
        } else {
            // 3 s and 6 s after the key, and once the radio was read after it (and, but for the silent
            // radio, answered): the radio's word is receive.
            QElapsedTimer since;
            since.start();
            for (const int atMs : {3000, 6000}) {
                pumpUntil([&] { return since.elapsed() >= atMs; }, atMs + 1000);
                EXPECT_EQ(radioState(bus), "receive") << atMs << " ms after the key";
            }
            // The radio was read after the key: at once as a rule, later on a busy machine, where the
            // read of the rig that a refused key starts takes longer.
            QStringList after;
            const bool read = pumpUntil(
                [&] {
                    const QList<QByteArray> heard = w.sim.framesForRig();
                    const auto key = std::find_if(heard.begin(), heard.end(), isKey);
                    after.clear();
                    for (auto f = key; f != heard.end(); ++f) after << QString::fromLatin1(f->mid(4).toHex(' ')).toUpper();
                    return std::any_of(key, heard.end(), isTransmitRead);
                },
                kReadMs);
            EXPECT_TRUE(read) << "the transmit state was not read after the key: " << after.join(QStringLiteral(", ")).toStdString();
            pumpUntil([] { return false; }, 500);
            EXPECT_EQ(radioState(bus), "receive") << "once the radio was read after the key";
            EXPECT_EQ(w.sim.state().transmitting, row.radio == Radio::NeverAnswersTheRead);
        }
        row.way.key(false);
        EXPECT_TRUE(pumpUntil([&] { return w.frames({"1C 00"}).contains("1C 00 00 FD"); }, kReachesTheRadioMs));
        EXPECT_TRUE(pumpUntil([&] { return radioState(bus) == "receive"; }, kReadMs));
        w.settle();
    }
    w.sim.clearFault();
    qApp->removeEventFilter(&theApp.keys);
    QDBusConnection::disconnectFromBus(QStringLiteral("vyx-logger"));
}

TEST(RigService, ExecutedCommandsSendWhatThePanelSends) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vyx-logger"));
    ASSERT_TRUE(bus.isConnected());
    const QStringList prefixes = {"1C 00", "0F", "07", "06", "05"};
    struct Case {
        const char* command;
        QStringList frames;
    };
    const Case cases[] = {
        {"000transmit", {"1C 00 01 FD"}},
        {"000receive", {"1C 00 00 FD"}},
        {"transmit", {}},
        {"000TRANSMIT", {}},
        {"000setsplit on", {}},
        {"000setspliton", {"0F 01 FD"}},
        {"000setspliton", {}},
        {"000setsplitoff", {"0F 00 FD"}},
        {"000setvfoA", {}},
        {"000setvfob", {"07 01 FD"}},
        {"000setvfo a", {"07 00 FD"}},
        {"000setvboequal", {"07 A0 FD"}},
        {"000xcvrfreqmode<f:8>7074,000<m:3>USB", {"05 00 40 07 07 00 FD", "06 01 FD"}},
        {"000xcvrfreqmode<f:0>14200,000 <m:3>LSB", {}},
        {"000xcvrfreqmode<f:9>14200,000 <m:3>XYZ", {"05 00 00 20 14 00 FD"}},
        {"000setfilterNARROW", {}},
        {"000setfilternarrow", {"06 01 03 FD"}},  // USB, filter 3
    };
    for (const Case& c : cases) {
        w.settle();
        w.sim.clearReceived();
        EXPECT_TRUE(execute(bus, QString::fromLatin1(c.command))) << c.command;
        // The command runs right after the answer.
        QCoreApplication::processEvents();
        w.settle();
        EXPECT_EQ(w.frames(prefixes), c.frames) << c.command;
        if (QByteArray(c.command) == "000transmit") {
            EXPECT_EQ(g_pTxRx->transmitting, 1) << "keyed through the PTT window";
        }
    }
    EXPECT_EQ(g_pTxRx->transmitting, 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("vyx-logger"));
}

using vyxtest::blockingExecute;
using vyxtest::blockingRequest;
using vyxtest::Clock;
using vyxtest::kRemoteTransmit;
using vyxtest::kServiceTransmit;
using vyxtest::LateCaller;

// What other programs ask for while the window waits for the radio (a user's action) is not
// served inside that wait, but right after it, in the order it came whichever service it came
// through: here the rig service's VFO B first, then a remote request for VFO A.
TEST(RigService, RequestsOfBothServicesDuringAWaitOfTheWindowRunAfterItInTheirOrder) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    w.settle();
    w.sim.clearReceived();
    LateCaller command([](const QDBusConnection& bus, int ms) { return blockingExecute(bus, QStringLiteral("000setvfob"), ms); },
                       100);
    LateCaller request([](const QDBusConnection& bus, int ms) { return blockingRequest(bus, 9, 0, ms); }, 400);
    QStringList insideTheWait;
    QTimer::singleShot(900, [&] { insideTheWait = w.frames({"07"}); });
    command.go = true;
    request.go = true;
    w.dlg->PumpWait(1000);
    EXPECT_TRUE(insideTheWait.isEmpty()) << "run inside the wait: " << insideTheWait.join(", ").toStdString();
    EXPECT_TRUE(pumpUntil([&] { return command.done.load() && request.done.load(); }, 15000));
    EXPECT_EQ(command.heard(), "true");
    EXPECT_EQ(request.heard(), "0");
    EXPECT_TRUE(pumpUntil([&] { return w.frames({"07"}).size() >= 2; })) << "run after the wait";
    w.settle();
    EXPECT_EQ(w.frames({"07"}), (QStringList{"07 01 FD", "07 00 FD"}));
}

// Once the shutdown has begun nothing keys the transmitter: not another program's transmit,
// held or new, nor the clipboard marker, whether the shutdown has a running scan to stop or
// not. The radio is on a pty and answers late from the unkey on, so each ask certainly comes
// inside the shutdown's waits: one as the unkey goes out, one once it was answered (during the
// scan's stop, when a scan runs). The last transmit frame the radio hears is the unkey.
TEST(RigService, NothingKeysTheRadioOnceTheShutdownHasBegun) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    enum class Way { RemoteRequest, RigServiceCommand, ClipboardMarker };
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"remote request 15 1", Way::RemoteRequest},
                {"rig service 000transmit", Way::RigServiceCommand},
                {"clipboard marker", Way::ClipboardMarker}};
    for (const bool scanning : {false, true}) {
        for (const auto& way : ways) {
            const std::string row = std::string(way.name) + (scanning ? ", scan running" : ", no scan");
            e2e::PtyRadio radio;
            ASSERT_TRUE(radio.path.startsWith("/dev/")) << row;
            RemoteWindow w("[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\nPorta=5\r\nBaud=19200\r\n"
                           "PortaModo=0\r\n[AudioRecorder]\r\nAbilitato=0\r\n[CurrentSet]\r\nCluster=1\r\n"
                           "[Scanner]\r\nFrStart=145000000\r\nFrStop=145500000\r\nModo=FM\r\nMemorie=0\r\n"
                           "[SerialDevices]\r\nCOM5=" +
                               radio.path.toLocal8Bit() + "\r\n",
                           RemoteWindow::Link::Program);
            ASSERT_TRUE(w.start()) << row;
            ASSERT_TRUE(w.dlg->link() && w.dlg->link()->HasLink()) << row;
            if (scanning) {
                ASSERT_NE(g_pScan, nullptr);
                g_pScan->OnStart();
                ASSERT_TRUE(pumpUntil([] { return g_pScan->scanThread.HasThread(); }, 10000)) << row;
                ASSERT_TRUE(pumpUntil([&] { return radio.sim.scanning(); }, 10000)) << row;
            }
            std::vector<std::unique_ptr<LateCaller>> callers;
            int clipboardAsks = 0;
            auto ask = [&] {
                switch (way.way) {
                case Way::RemoteRequest: callers.push_back(std::make_unique<LateCaller>(kRemoteTransmit, 0)); break;
                case Way::RigServiceCommand: callers.push_back(std::make_unique<LateCaller>(kServiceTransmit, 0)); break;
                case Way::ClipboardMarker: {
                    // A logging program copies the marker a moment later, while the window waits.
                    const QString text = QStringLiteral("@[on]@ %1").arg(++clipboardAsks);
                    QTimer::singleShot(20, w.dlg.get(), [text] { QGuiApplication::clipboard()->setText(text); });
                    return;
                }
                }
                callers.back()->go = true;
            };
            const auto trace = w.dlg->traceStep;
            w.dlg->traceStep = [&](const QString& step) {
                if (step == QStringLiteral("unkey")) {
                    // From now on the radio is slow to answer.
                    radio.sim.setTurnaroundMs(400);
                    ask();
                } else if (step.startsWith(QStringLiteral("unkey "))) {
                    ask();
                }
                trace(step);
            };
            // The window's close box, as the user ends the program.
            w.dlg->close();
            ASSERT_TRUE(w.dlg->state.shuttingDown) << row;
            for (const auto& caller : callers) {
                EXPECT_TRUE(pumpUntil([&] { return caller->done.load(); }, 15000)) << row;
                EXPECT_NE(caller->heard(), way.way == Way::RemoteRequest ? "0" : "true") << row << ": served";
            }
            QCoreApplication::processEvents();
            radio.sim.waitUntilQuiet(3000);
            QStringList keying;
            for (const QByteArray& f : radio.frames(0x1C, 0x00))
                if (f.size() == 8) keying << QString::fromLatin1(f.mid(4).toHex(' ').toUpper());
            ASSERT_FALSE(keying.isEmpty()) << row;
            EXPECT_EQ(keying.last(), "1C 00 00 FD") << row << ": " << keying.join(", ").toStdString();
            EXPECT_FALSE(keying.contains("1C 00 01 FD")) << row << ": " << keying.join(", ").toStdString();
            EXPECT_FALSE(g_pTxRx && g_pTxRx->transmitting) << row << ": the program believes it transmits";
            w.dlg->traceStep = trace;
        }
    }
}

// A signal that ends the program while a sked counts down runs the shutdown inside the
// countdown's wait (the main window is disabled then, so neither Exit nor the close box can).
// The sked is not applied, nothing keys the radio once the shutdown has begun (a remote
// transmit and a clipboard marker while it waits for the unkey's answer), and the timer tick
// that started the countdown does nothing more: no update check starts at the program's end.
TEST(RigService, TheShutdownDuringASkedsCountdownAppliesNothingAndKeysNothing) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    // The clipboard markers are read (the band page's hook is on).
    RemoteWindow w("[CurrentSet]\r\nCluster=1\r\n");
    ASSERT_TRUE(w.start());
    ASSERT_NE(g_pSkeds, nullptr);
    // The window's own one-second timer runs while the test waits: the clock and the sked are set
    // once the window has settled, with no wait between them and the test's own tick, or that timer
    // would fire the sked inside the settle and leave the test's tick nothing to do.
    w.settle();
    w.sim.clearReceived();
    const QDateTime now(QDate(2014, 2, 3), QTime(14, 5, 0));
    w.dlg->clock = [now] { return now; };
    w.dlg->utcOffsetHours = 0;
    w.dlg->lastTimerMinute = -1;
    // The update check is due at this minute.
    w.dlg->updateCheckDays = 1;
    w.dlg->lastUpdateCheck = 0;
    QStringList started;
    w.dlg->processStarter = [&started](const QString& program, const QStringList&, const QString&) {
        started << program;
        return true;
    };
    g_pSkeds->countdownSeconds = 3;
    g_pSkeds->entryList = {QStringLiteral("201402031405 ~ net ~ 7.050.000 ~ LSB ~ 1 ~ 0 ~ LSB ~ 1 ~ NOSPLIT ~ VFO A ~ ")};

    std::unique_ptr<LateCaller> caller;
    const auto trace = w.dlg->traceStep;
    w.dlg->traceStep = [&](const QString& step) {
        if (step == QStringLiteral("unkey")) {
            // The radio is slow to answer the unkey: another program and a logging program ask
            // for transmit meanwhile.
            w.sim.setTurnaroundMs(400);
            caller = std::make_unique<LateCaller>(kRemoteTransmit, 0);
            caller->go = true;
            QTimer::singleShot(20, w.dlg.get(), [] { QGuiApplication::clipboard()->setText(QStringLiteral("@[on]@")); });
        }
        trace(step);
    };
    // The window outlives this test's locals: it ends without them.
    const auto restoreTrace = qScopeGuard([&] { w.dlg->traceStep = trace; });
    bool countingDown = false;
    // What the signal's handler does once the program is asked to end: during the countdown
    // (looked for every 20 ms; a busy machine shows it late).
    QTimer look;
    look.setInterval(20);
    QElapsedTimer looking;
    looking.start();
    QObject::connect(&look, &QTimer::timeout, w.dlg.get(), [&] {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (qobject_cast<CAttivaSkeds*>(t) && t->isVisible()) countingDown = true;
        if (!countingDown && looking.elapsed() < 20000) return;
        look.stop();
        w.dlg->ShutDown();
    });
    look.start();
    w.dlg->OnTimer(w.dlg->timerId);
    look.stop();
    EXPECT_TRUE(countingDown) << "the shutdown came after the countdown";
    ASSERT_TRUE(w.dlg->state.shuttingDown);
    ASSERT_NE(caller, nullptr);
    EXPECT_TRUE(pumpUntil([&] { return caller->done.load(); }, 15000));
    EXPECT_EQ(caller->heard(), "-1");
    pumpUntil([] { return false; }, 500);
    const QStringList sent = w.frames({"1C 00", "07", "05", "06", "0F", "1A 05"});
    // The unkey alone, as often as the slow radio made the engine send it.
    EXPECT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.count(QStringLiteral("1C 00 00 FD")), sent.size()) << sent.join(", ").toStdString();
    EXPECT_EQ(g_pTxRx->transmitting, 0);
    EXPECT_TRUE(started.isEmpty()) << started.join(", ").toStdString();
    w.dlg->traceStep = trace;
}

// A transmit asked for while the user's Tune carrier is on is refused at once, by either
// service: its caller does not wait for it longer than it would, and the radio is not keyed
// again after the Tune, when the caller has long given up.
TEST(RigService, ATransmitAskedDuringTuneIsRefusedAndNeverKeysAfterIt) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    const struct {
        const char* name;
        LateCaller::Call call;
        const char* refused;
    } ways[] = {{"remote request 15 1", kRemoteTransmit, "-1"}, {"rig service 000transmit", kServiceTransmit, "false"}};
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->ptt.tuneSeconds = 2;
    for (const auto& way : ways) {
        w.settle();
        w.sim.clearReceived();
        // A caller that waits one second for its answer, asking half a second into the Tune.
        LateCaller caller(way.call, 500, 1000);
        caller.go = true;
        auto* tune = g_pTxRx->DlgItem<QAbstractButton>(CTxRx::kTuneId);
        ASSERT_NE(tune, nullptr);
        tune->click();  // returns when the Tune is over
        const QStringList duringTune = w.frames({"1C 00"});
        EXPECT_TRUE(pumpUntil([&] { return caller.done.load(); }, 15000)) << way.name;
        EXPECT_EQ(caller.heard(), way.refused) << way.name;
        // Whatever was left of it has had its turn.
        pumpUntil([] { return false; }, 500);
        w.settle();
        const QStringList keying = w.frames({"1C 00"});
        EXPECT_EQ(duringTune, (QStringList{"1C 00 01 FD", "1C 00 00 FD"})) << way.name;
        EXPECT_EQ(keying, duringTune) << way.name << ": keyed after the Tune";
        EXPECT_EQ(g_pTxRx->transmitting, 0) << way.name;
    }
}

// A caller's time-out is not sent with its call: a request held longer than a caller may wait
// is answered as refused, while the wait still runs, and never served after it.
TEST(RigService, ARequestHeldLongerThanACallerWaitsIsRefusedAndNeverServed) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    const struct {
        const char* name;
        LateCaller::Call call;
        const char* refused;
    } ways[] = {{"remote request 10", [](const QDBusConnection& bus, int ms) { return blockingRequest(bus, 10, 0, ms); }, "-1"},
                {"rig service 000setvfob",
                 [](const QDBusConnection& bus, int ms) { return blockingExecute(bus, QStringLiteral("000setvfob"), ms); },
                 "false"}};
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    for (const auto& way : ways) {
        w.settle();
        w.sim.clearReceived();
        LateCaller caller(way.call, 100);
        caller.go = true;
        const int waitMs = vyx::OutsideRequests::kExpiryMs + 1500;
        w.dlg->PumpWait(waitMs);
        const Clock::time_point waitEnded = Clock::now();
        EXPECT_TRUE(pumpUntil([&] { return caller.done.load(); }, 15000)) << way.name;
        EXPECT_EQ(caller.heard(), way.refused) << way.name;
        EXPECT_LT(caller.answeredAt, waitEnded) << way.name << ": answered only after the wait";
        pumpUntil([] { return false; }, 300);
        w.settle();
        EXPECT_TRUE(w.frames({"07"}).isEmpty()) << way.name << ": " << w.frames({"07"}).join(", ").toStdString();
    }
}
