// The rig service of the running main window: commands other programs execute on it reach the
// radio as the panel's own buttons would send them, and keying goes through the PTT window.
#include "integration/MyServer.h"
#include "mainwindow/TxRx.h"
#include "tests/mainwindow/remote/RemoteWindow.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>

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

}  // namespace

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
