// The built program as a shell's job on a private desktop, the radio on a pty answering 200 ms
// late, keyed by a click on the PTT window's button; Ctrl+Z (SIGTSTP) as soon as the key is on
// the line, in the middle of the resynchronisation the click runs, three seconds stopped, then
// fg (SIGCONT):
//  * eight times over, the program reads the radio again within 5 s of each continue, and a
//    click keys it again once the continue's work has run (a click before is refused and not
//    shown pressed);
//  * the operator presses the radio's own PTT while the program is stopped: the continue sends
//    no release (the program's own key was let go at the stop), and the transmission the program
//    did not key is read and shown (the rig service says "trasmit"), until the operator lets go.
#include "ProgramServices.h"
#include "ReleaseCheck.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

using vyxtest::Journey;
using vyxtest::kKey;
using vyxtest::kUnkey;

namespace {

const QRegularExpression kRead(QStringLiteral("^FEFE70E00[34]FD$"));

bool stopped(const Journey& j) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(j.pid()));
    const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
}

// What the rig service says of the transmitter ("trasmit" or "receive").
QString radioState() {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                    QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    m << QStringLiteral("RadioState");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
}

bool start(Journey& j) {
    QString error;
    bool skip = false;
    Journey::Options o;
    o.turnaroundMs = 200;
    o.ownGroup = true;
    const bool started = j.start(o, &error, &skip);
    EXPECT_TRUE(started) << error.toStdString();
    return started;
}

// Keys by a click and stops the program (Ctrl+Z) as soon as the key is on the line; the index of
// the key among the frames the radio heard (-1: not keyed or not stopped). After a continue the
// program goes on with the resynchronisation the stop interrupted, and keying stays paused until
// the continue's own work runs, after it: a click meanwhile is refused, and the PTT window does not
// show it pressed; the user clicks again.
int keyAndStop(Journey& j) {
    const int before = j.frameCount();
    QElapsedTimer clicking;
    clicking.start();
    bool keyed = false;
    while (!keyed && clicking.elapsed() < 60000) {
        j.clickOn(QStringLiteral("CTxRx/1038"));
        keyed = j.waitFrame(kKey, before, 8000);
        if (!keyed && !j.waitState(QStringLiteral("CTxRx/1038"), QRegularExpression(QStringLiteral("^unchecked")), 5000)) {
            ADD_FAILURE() << "a key that did not go is shown pressed";
            return -1;
        }
    }
    if (!keyed) {
        ADD_FAILURE() << "not keyed\n" << j.diagnostics().toStdString();
        return -1;
    }
    const int keyedAt = int(j.frames().lastIndexOf(kKey));
    if (!j.sendSignal(SIGTSTP) || !j.waitFor([&] { return stopped(j); }, 10000)) {
        ADD_FAILURE() << "not stopped";
        return -1;
    }
    return keyedAt;
}

void endWithSigterm(Journey& j) {
    ASSERT_TRUE(j.sendSignal(SIGTERM));
    int status = -2;
    ASSERT_TRUE(j.waitExit(30000, &status)) << j.diagnostics().toStdString();
    EXPECT_EQ(status, 0) << j.errors().toStdString();
}

}  // namespace

TEST(TerminalStop, EachContinueReadsTheRadioSoonAfter) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    Journey j;
    ASSERT_TRUE(start(j));
    for (int cycle = 0; cycle < 8; ++cycle) {
        SCOPED_TRACE(cycle);
        const int keyedAt = keyAndStop(j);
        ASSERT_GE(keyedAt, 0);
        EXPECT_GT(j.frames().indexOf(kUnkey, keyedAt + 1), keyedAt) << "stopped without the release";
        QThread::msleep(3000);
        const int heardStopped = j.frameCount();
        QElapsedTimer continued;
        continued.start();
        ASSERT_TRUE(j.sendSignal(SIGCONT));
        ASSERT_TRUE(j.waitFrame(kRead, heardStopped, 30000))
            << "the radio was not read again\n" << j.frames().mid(heardStopped).join(QLatin1Char('\n')).toStdString();
        const qint64 readMs = continued.elapsed();
        EXPECT_LE(readMs, 5000) << "the radio was read " << readMs << " ms after the continue";
        std::printf("[ cycle %d ] the radio read %lld ms after the continue\n", cycle, static_cast<long long>(readMs));
        // The program's key was let go and the PTT window shows it so.
        ASSERT_TRUE(j.waitState(QStringLiteral("CTxRx/1038"), QRegularExpression(QStringLiteral("^unchecked")), 30000));
        EXPECT_TRUE(j.waitFor([&] { return radioState() == QStringLiteral("receive"); }, 15000)) << radioState().toStdString();
        vyxtest::expectLastPttReleases(j.frames(), keyedAt);
    }
    endWithSigterm(j);
}

TEST(TerminalStop, TheContinueLeavesTheRadiosOwnTransmissionOnTheAir) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    Journey j;
    ASSERT_TRUE(start(j));
    const int keyedAt = keyAndStop(j);
    ASSERT_GE(keyedAt, 0);
    const int releasedAt = int(j.frames().indexOf(kUnkey, keyedAt + 1));
    ASSERT_GT(releasedAt, keyedAt) << "stopped without the release";
    // The operator keys the radio with its own PTT while the program is stopped.
    ASSERT_TRUE(j.radioPtt(true));
    QThread::msleep(1000);
    const int heardStopped = j.frameCount();
    ASSERT_TRUE(j.sendSignal(SIGCONT));
    ASSERT_TRUE(j.waitFrame(kRead, heardStopped, 30000)) << "the radio was not read again";
    // The transmission is read and shown as the radio has it, and nothing takes it off the air.
    EXPECT_TRUE(j.waitFor([&] { return radioState() == QStringLiteral("trasmit"); }, 15000)) << radioState().toStdString();
    QThread::msleep(2000);
    EXPECT_LT(j.frames().indexOf(kUnkey, heardStopped), 0)
        << "the continue released the operator's transmission\n"
        << j.frames().mid(heardStopped).join(QLatin1Char('\n')).toStdString();
    // The operator lets go: the program follows the radio.
    ASSERT_TRUE(j.radioPtt(false));
    EXPECT_TRUE(j.waitFor([&] { return radioState() == QStringLiteral("receive"); }, 15000)) << radioState().toStdString();
    endWithSigterm(j);
}

// Another program's key while the terminal's stop holds keying, asked right after Ctrl+Z while
// the stop's release waits for the radio's answer (the window's thread free to serve it): the rig
// service answers it false, as the remote control answers -1, and nothing keys the radio.
TEST(TerminalStop, AKeyWhileTheStopHoldsKeyingIsAnsweredAsRefused) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus (run under scripts/test-services.sh)";
    Journey j;
    ASSERT_TRUE(start(j));
    auto execute = [](const QString& command) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                        QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Execute"));
        m << command;
        return QDBusConnection::sessionBus().asyncCall(m, 30000);
    };
    auto request = [](int code, int value) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                        QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"), QStringLiteral("Request"));
        m << code << value;
        return QDBusConnection::sessionBus().asyncCall(m, 30000);
    };
    // Keyed by another program; the window's thread then waits for nothing.
    const int before = j.frameCount();
    ASSERT_EQ(vyxtest::remoteRequest(15, 1), 0);
    ASSERT_TRUE(j.waitFrame(kKey, before, 20000)) << "not keyed\n" << j.diagnostics().toStdString();
    const int keyedAt = int(j.frames().lastIndexOf(kKey));
    QThread::msleep(3000);
    ASSERT_TRUE(j.sendSignal(SIGTSTP));
    QDBusPendingCall executed = execute(QStringLiteral("000transmit"));
    QDBusPendingCall requested = request(15, 1);
    ASSERT_TRUE(j.waitFor([&] { return stopped(j); }, 10000)) << "not stopped";
    QThread::msleep(2000);
    ASSERT_TRUE(j.sendSignal(SIGCONT));
    executed.waitForFinished();
    requested.waitForFinished();
    const QDBusMessage executeReply = executed.reply();
    const QDBusMessage requestReply = requested.reply();
    ASSERT_EQ(executeReply.type(), QDBusMessage::ReplyMessage) << executeReply.errorMessage().toStdString();
    ASSERT_EQ(requestReply.type(), QDBusMessage::ReplyMessage) << requestReply.errorMessage().toStdString();
    EXPECT_FALSE(executeReply.arguments().value(0).toBool()) << "the rig service told a refused key as done";
    EXPECT_EQ(requestReply.arguments().value(0).toInt(), -1);
    QThread::msleep(2000);
    const QStringList heard = j.frames();
    EXPECT_EQ(heard.lastIndexOf(kKey), keyedAt) << "keyed after the stop\n"
                                                 << heard.mid(keyedAt).join(QLatin1Char('\n')).toStdString();
    vyxtest::expectLastPttReleases(heard, keyedAt);
    endWithSigterm(j);
}

int main(int argc, char** argv) { return vyxtest::runJourneys(argc, argv); }
