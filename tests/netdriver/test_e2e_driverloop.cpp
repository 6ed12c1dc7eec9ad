// The built program through the network driver, on a private desktop (Xvfb with openbox), asked
// to end while the driver runs a loop or a dialog of its own on the program's UI thread:
//  * at start-up with AutoConnect=1 and nothing listening: the Wait Connection window, the
//    driver's connection loop retrying every two seconds;
//  * the server gone, Sync clicked: the same loop, now under the main window's own loop, in a
//    driver library loaded anew by Sync;
//  * a server that refuses the password, reached through Sync: the "Wrong Password" box the
//    driver's receive thread shows and waits for.
// Each is ended in every way that reaches it: SIGTERM, SIGHUP, another program's request 12 on
// the session bus, the display lost (the toolkit calls exit(1)), exit(3) and, where the main
// window takes input, a click on its Exit button. Whatever the way, the process is gone within
// the bound with the status the first end asks for, it leaves no core file in its folder (it
// may: its core size limit is the system's), and where the driver's connection is up, the
// driver's PTT off reaches the server before the connection closes.
#include "Journey.h"
#include "LanServerProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using vyxtest::Journey;
using vyxtest::LanServerProcess;

namespace {

enum class State { WaitConnectionAtStart, RetryingAfterSync, WrongPasswordBox };
enum class Cause { Sigterm, Sighup, Request12, DisplayLost, Exit, ExitButton };

struct Row {
    const char* name;
    State state;
    Cause cause;
};

const Row kRows[] = {
    {"WaitConnectionAtStart_SIGTERM", State::WaitConnectionAtStart, Cause::Sigterm},
    {"WaitConnectionAtStart_SIGHUP", State::WaitConnectionAtStart, Cause::Sighup},
    {"WaitConnectionAtStart_DisplayLost", State::WaitConnectionAtStart, Cause::DisplayLost},
    {"WaitConnectionAtStart_Exit", State::WaitConnectionAtStart, Cause::Exit},
    {"RetryingAfterSync_SIGTERM", State::RetryingAfterSync, Cause::Sigterm},
    {"RetryingAfterSync_SIGHUP", State::RetryingAfterSync, Cause::Sighup},
    {"RetryingAfterSync_Request12", State::RetryingAfterSync, Cause::Request12},
    {"RetryingAfterSync_DisplayLost", State::RetryingAfterSync, Cause::DisplayLost},
    {"RetryingAfterSync_Exit", State::RetryingAfterSync, Cause::Exit},
    // The main window still takes input while the loop runs: its Exit button, clicked.
    {"RetryingAfterSync_ExitButton", State::RetryingAfterSync, Cause::ExitButton},
    {"WrongPasswordBox_SIGTERM", State::WrongPasswordBox, Cause::Sigterm},
    {"WrongPasswordBox_SIGHUP", State::WrongPasswordBox, Cause::Sighup},
    {"WrongPasswordBox_Request12", State::WrongPasswordBox, Cause::Request12},
    {"WrongPasswordBox_DisplayLost", State::WrongPasswordBox, Cause::DisplayLost},
    {"WrongPasswordBox_Exit", State::WrongPasswordBox, Cause::Exit},
};

// The status each end asks for: the orderly shutdown's 0, the toolkit's exit(1) when the display
// breaks, the 3 given to exit().
int statusOf(Cause cause) {
    switch (cause) {
    case Cause::DisplayLost: return 1;
    case Cause::Exit: return 3;
    default: return 0;
    }
}

// The program promises to be gone within a few seconds of any end (3 s): ten times that.
constexpr int kEndBoundMs = 30000;
// Each step of a start, on two busy cores under the sanitizers.
constexpr int kStepMs = 180000;
// The driver's connection loop tries again every two seconds: a little more than one round.
constexpr int kOneRetryMs = 2500;

const QString kWaitWindow = QStringLiteral("vyx::net::CDlgWaitConn");

QProcessEnvironment serverEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString builtFolder() { return qEnvironmentVariable("VYX_BIN_DIR", QStringLiteral(VYX_BIN_DIR_BUILT)); }

// A loopback port nobody listens on.
quint16 deadPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray driverSettings(quint16 port) {
    return "[Setup]\nDriver=VYXClient2.dll - Client for lan CAT Control 2.0.0.1\n"
           "[VYXClient2]\nServer=127.0.0.1\nPort=" +
           QByteArray::number(port) + "\nAudioOn=0\nAutoConnect=1\n";
}

int requestShutdown() {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                    QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                    QStringLiteral("Request"));
    m << 12 << 0;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 30000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1000;
}

QStringList coreFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("core"), QStringLiteral("core.*"), QStringLiteral("vgcore.*")},
                                  QDir::Files);
}

class DriverLoopEnd : public ::testing::TestWithParam<Row> {};

}  // namespace

TEST_P(DriverLoopEnd, EndsWithinTheBoundAsTheFirstEndAsks) {
    const Row row = GetParam();
    if (row.cause == Cause::Request12) {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    }

    // The server the program logs in to first; for the box, the one that refuses it afterwards.
    std::unique_ptr<LanServerProcess> server;
    std::unique_ptr<LanServerProcess> refusing;
    quint16 port = 0;
    if (row.state == State::WaitConnectionAtStart) {
        port = deadPort();
    } else {
        server = std::make_unique<LanServerProcess>(builtFolder(), serverEnvironment());
        port = server->port;
    }
    ASSERT_NE(port, 0);

    Journey j;
    Journey::Options options;
    options.radio = false;
    options.moreSettings = driverSettings(port);
    options.waitReady = row.state != State::WaitConnectionAtStart;
    options.coreDumps = true;
    QString error;
    bool skip = false;
    if (!j.start(options, &error, &skip)) {
        if (skip)
            GTEST_SKIP() << error.toStdString();
        FAIL() << error.toStdString();
    }

    switch (row.state) {
    case State::WaitConnectionAtStart:
        ASSERT_TRUE(j.waitWindow(kWaitWindow, kStepMs)) << "no Wait Connection window\n" << j.diagnostics().toStdString();
        break;
    case State::RetryingAfterSync:
    case State::WrongPasswordBox: {
        // The start-up is over once the polling runs through the server.
        ASSERT_TRUE(server->waitFor(QStringLiteral("frame 5 fefe70e01416fd"), kStepMs))
            << "no polling\n" << j.diagnostics().toStdString();
        server->kill();
        // The program finds the link gone: off line at once, or, when the polling found it first,
        // through the link-failure dialog's "Work off line" and its question.
        const bool offline = j.waitFor(
            [&] {
                bool dialogOpen = false;
                for (const Journey::Window& w : j.windows()) {
                    if (!w.modal)
                        continue;
                    dialogOpen = true;
                    if (w.cls == QLatin1String("QMessageBox")) {
                        if (j.text(QStringLiteral("QMessageBox")).contains(QLatin1String("OFF-LINE")))
                            j.clickOn(QStringLiteral("QMessageBox/@Yes"));
                        return false;  // the dialog under it waits for it
                    }
                }
                for (const Journey::Window& w : j.windows())
                    if (w.cls == QLatin1String("CNoPort") && j.shown(QStringLiteral("CNoPort/1298")))
                        j.clickOn(QStringLiteral("CNoPort/1298"));
                return !dialogOpen &&
                       j.text(QStringLiteral("CIC7000VYXDlg/1000")).contains(QLatin1String("OFF LINE"));
            },
            kStepMs);
        ASSERT_TRUE(offline) << "the program did not go off line\n" << j.diagnostics().toStdString();
        if (row.state == State::WrongPasswordBox) {
            refusing = std::make_unique<LanServerProcess>(builtFolder(), serverEnvironment(),
                                                          QStringList{"--port", QString::number(port), "--refuse"});
            ASSERT_EQ(refusing->port, port) << refusing->log.join('\n').toStdString();
        }
        // Sync, once the window takes input again.
        ASSERT_TRUE(j.waitState(QStringLiteral("CIC7000VYXDlg/1111"), QRegularExpression(QStringLiteral(" enabled$")), kStepMs))
            << j.diagnostics().toStdString();
        j.clickOn(QStringLiteral("CIC7000VYXDlg/1111"));
        if (row.state == State::RetryingAfterSync) {
            ASSERT_TRUE(j.waitWindow(kWaitWindow, kStepMs)) << "no Wait Connection window\n" << j.diagnostics().toStdString();
        } else {
            ASSERT_TRUE(j.waitText(QStringLiteral("QMessageBox"), QRegularExpression(QStringLiteral("^Wrong Password$")), kStepMs))
                << "no \"Wrong Password\" box\n" << j.diagnostics().toStdString();
            ASSERT_TRUE(refusing->waitFor(QStringLiteral("frame 12 ")));
        }
        break;
    }
    }
    // The loop retries (or the box waits) a while.
    QThread::msleep(kOneRetryMs);
    const int heardBefore = refusing ? (refusing->read(), int(refusing->log.size())) : 0;

    QElapsedTimer ending;
    ending.start();
    switch (row.cause) {
    case Cause::Sigterm: ASSERT_TRUE(j.sendSignal(SIGTERM)); break;
    case Cause::Sighup: ASSERT_TRUE(j.sendSignal(SIGHUP)); break;
    case Cause::Request12: ASSERT_EQ(requestShutdown(), 0) << j.diagnostics().toStdString(); break;
    case Cause::DisplayLost: ASSERT_TRUE(j.killDisplay()); break;
    case Cause::Exit: j.tell(QStringLiteral("exit 3")); break;
    case Cause::ExitButton: j.clickOn(QStringLiteral("CIC7000VYXDlg/1094")); break;
    }
    int status = -2;
    const bool ended = j.waitExit(kEndBoundMs, &status);
    const qint64 endMs = ending.elapsed();
    EXPECT_TRUE(ended) << "still running " << kEndBoundMs << " ms after the end began\n" << j.diagnostics().toStdString();
    if (ended) {
        EXPECT_EQ(j.exitSignal(), 0) << j.errors().toStdString();
        EXPECT_EQ(status, statusOf(row.cause)) << j.errors().toStdString();
        std::printf("[ %s ] gone %lld ms after the end began\n", row.name, static_cast<long long>(endMs));
    }
    EXPECT_EQ(coreFiles(j.folder().path()), QStringList()) << j.errors().toStdString();

    if (refusing) {
        // The driver's connection was up (the program still off line: its link test had not
        // passed): the driver's PTT off reached the server, then the connection closed, and
        // nothing keyed the radio.
        QElapsedTimer closing;
        closing.start();
        while (refusing->count(QStringLiteral("client gone")) < refusing->count(QStringLiteral("client connected")) &&
               closing.elapsed() < 5000)
            refusing->read();
        const QStringList tail = refusing->log.mid(heardBefore);
        const int gone = int(tail.indexOf(QStringLiteral("client gone")));
        EXPECT_GE(gone, 0) << "the driver's connection stayed open\n" << tail.join('\n').toStdString();
        const int pttOff = int(tail.indexOf(QStringLiteral("frame 4 00")));
        EXPECT_GE(pttOff, 0) << "no PTT off of the driver\n" << tail.join('\n').toStdString();
        EXPECT_LT(pttOff, gone == -1 ? int(tail.size()) : gone);
        EXPECT_FALSE(tail.contains(QStringLiteral("frame 5 fefe70e01c0001fd")) || tail.contains(QStringLiteral("frame 4 01")))
            << "keyed after the end began\n" << tail.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, DriverLoopEnd, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
