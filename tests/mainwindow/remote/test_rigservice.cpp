// The rig service of the running main window: commands other programs execute on it reach the
// radio as the panel's own buttons would send them, and keying goes through the PTT window.
#include "integration/MyServer.h"
#include "mainwindow/PanelBandsWindow.h"
#include "mainwindow/TxRx.h"
#include "tests/mainwindow/remote/RemoteWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QKeyEvent>
#include <QWindow>

#include <QThread>
#include <QTimer>

#include <atomic>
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

// Whatever keys the transmitter, the programs on the bus read the new state at once, not when
// the radio next reports it: here the radio never answers a read of its transmit state.
TEST(RigService, RadioStateFollowsEveryWayOfKeying) {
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
    w.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) {
        return f.size() == 7 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[5]) == 0x00;
    });
    struct Way {
        const char* name;
        std::function<void(bool)> key;
    };
    const Way ways[] = {
        {"clipboard marker",
         [&](bool on) { w.dlg->bandPanel()->HandleClipboardText(on ? QStringLiteral("@[on]@") : QStringLiteral("@[off]@")); }},
        {"hot key",
         [&](bool on) {
             QKeyEvent e(on ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
             QCoreApplication::sendEvent(w.dlg->windowHandle(), &e);
         }},
        {"PTT window button", [&](bool on) { g_pTxRx->SetPtt(on ? 1 : 0); }},
        {"rig service command", [&](bool on) { execute(bus, on ? QStringLiteral("000transmit") : QStringLiteral("000receive")); }},
        {"remote request", [&](bool on) { EXPECT_EQ(remoteRequest(bus, 15, on ? 1 : 0), 0); }},
    };
    EXPECT_EQ(radioState(bus), "receive");
    for (const Way& way : ways) {
        w.sim.clearReceived();
        way.key(true);
        EXPECT_TRUE(pumpUntil([&] { return w.frames({"1C 00"}).contains("1C 00 01 FD"); })) << way.name;
        EXPECT_EQ(radioState(bus), "trasmit") << way.name;
        way.key(false);
        EXPECT_TRUE(pumpUntil([&] { return w.frames({"1C 00"}).contains("1C 00 00 FD"); })) << way.name;
        EXPECT_EQ(radioState(bus), "receive") << way.name;
    }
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

namespace {

// Another program on a connection of its own, in a thread of its own: one blocking call after
// `delayMs` once `go` is set.
class LateCaller {
public:
    LateCaller(std::function<void(const QDBusConnection&)> call, int delayMs) {
        thread_ = std::thread([this, call, delayMs] {
            const QString name = QStringLiteral("vyx-late-caller");
            {
                QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                while (!go) QThread::msleep(1);
                QThread::msleep(delayMs);
                call(bus);
            }
            QDBusConnection::disconnectFromBus(name);
            done = true;
        });
    }
    ~LateCaller() {
        go = true;
        thread_.join();
    }
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};

private:
    std::thread thread_;
};

void blockingExecute(const QDBusConnection& bus, const QString& command) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(CMyServer::kServiceName),
                                                    QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                                                    QStringLiteral("Execute"));
    m << command;
    bus.call(m, QDBus::Block, 10000);
}

void blockingRequest(const QDBusConnection& bus, int code, int value) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                    QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                    QStringLiteral("Request"));
    m << code << value;
    bus.call(m, QDBus::Block, 10000);
}

}  // namespace

// A command executed while the window waits for the radio (a user's action) is not run inside
// that wait, but right after it.
TEST(RigService, ACommandDuringAWaitOfTheWindowRunsAfterIt) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    w.settle();
    w.sim.clearReceived();
    LateCaller caller([](const QDBusConnection& bus) { blockingExecute(bus, QStringLiteral("000setvfob")); }, 100);
    QStringList insideTheWait;
    QTimer::singleShot(900, [&] { insideTheWait = w.frames({"07"}); });
    caller.go = true;
    w.dlg->PumpWait(1000);
    EXPECT_TRUE(insideTheWait.isEmpty()) << "run inside the wait: " << insideTheWait.join(", ").toStdString();
    EXPECT_TRUE(pumpUntil([&] { return caller.done.load(); }, 15000));
    EXPECT_TRUE(pumpUntil([&] { return w.frames({"07"}).contains("07 01 FD"); })) << "run after the wait";
}

// What another program asked for while the shutdown waits for the radio's answer to the unkey
// is never served: a "transmit" held over that wait would key the radio again.
TEST(RigService, NothingHeldOverTheUnkeyKeysTheRadioAgain) {
    if (!QDBusConnection::sessionBus().isConnected() && !qEnvironmentVariableIsSet("VYX_IN_SESSION"))
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    struct Way {
        const char* name;
        std::function<void(const QDBusConnection&)> call;
    };
    const Way ways[] = {
        {"rig service command", [](const QDBusConnection& bus) { blockingExecute(bus, QStringLiteral("000transmit")); }},
        {"remote request", [](const QDBusConnection& bus) { blockingRequest(bus, 15, 1); }},
    };
    for (const Way& way : ways) {
        RemoteWindow w;
        ASSERT_TRUE(w.start()) << way.name;
        w.settle();
        w.sim.clearReceived();
        // The radio hears the unkey but does not answer it: the caller's request comes while the
        // shutdown waits for that answer.
        w.sim.setFault(vyxsim::Fault::Silence, -1, [](const QByteArray& f) {
            return f.size() == 8 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[5]) == 0x00 && std::uint8_t(f[6]) == 0x00;
        });
        // Where the program stands once its engine has stopped: keyed or not.
        bool keyedAtTheEnd = false;
        const auto trace = w.dlg->traceStep;
        w.dlg->traceStep = [&](const QString& step) {
            if (step == QStringLiteral("engine stopped")) keyedAtTheEnd = g_pTxRx && g_pTxRx->transmitting;
            trace(step);
        };
        LateCaller caller(way.call, 100);
        caller.go = true;
        w.dlg->ShutDown();
        EXPECT_TRUE(pumpUntil([&] { return caller.done.load(); }, 15000)) << way.name;
        const QStringList keying = w.frames({"1C 00"});
        EXPECT_FALSE(keying.isEmpty()) << way.name;
        EXPECT_FALSE(keying.contains("1C 00 01 FD")) << way.name << ": " << keying.join(", ").toStdString();
        EXPECT_FALSE(keyedAtTheEnd) << way.name << ": the program keyed again after the unkey";
        // Nor later, once the ended program's events have run.
        QCoreApplication::processEvents();
        EXPECT_FALSE(g_pTxRx && g_pTxRx->transmitting) << way.name << ": keyed after the shutdown";
        EXPECT_LT(w.steps.indexOf("unkey"), w.steps.indexOf("unkey unanswered")) << way.name;
    }
}
