// The built program, run from a copy of its program folder with the dummy rig driver, driven by
// other programs on the session bus: gdbus tunes and keys it, a client of the test registers and
// hears the changes, the rig service follows, and a shutdown request ends the program.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kService = QStringLiteral("net.ostrel.IC7000VYX");
const QString kPath = QStringLiteral("/RemoteControl");
const QString kInterface = QStringLiteral("net.ostrel.IC7000VYX.RemoteControl");

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

int request(int code, int value) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Request"));
    m << code << value;
    const QDBusReply<int> reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    return reply.isValid() ? reply.value() : INT_MIN;
}

QString item(const QString& name) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                    QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
    m << name;
    const QDBusReply<QString> reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 10000);
    return reply.isValid() ? reply.value() : QStringLiteral("<error>");
}

QString gdbus(const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("gdbus")), QStringList{"call", "--session"} + args);
    p.waitForFinished(15000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

}  // namespace

class Listener : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void notify(int code, int value) { notes << qMakePair(code, value); }

public:
    QList<QPair<int, int>> notes;
};

TEST(RemoteControlProgram, OtherProgramsTuneKeyReadAndEndIt) {
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    }
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gdbus")).isEmpty()) << "gdbus (libglib2.0-bin)";
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\n"
                                  "Driver=VyxDummy.dll - Dummy driver\r\n[AudioRecorder]\r\nAbilitato=0\r\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    env.remove("VYX_TEST_CLOSE_MAIN");
    program.setProcessEnvironment(env);
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(kService).value(); }, 60000))
        << program.readAllStandardError().toStdString();

    Listener listener;
    ASSERT_TRUE(QDBusConnection::sessionBus().connect(kService, kPath, kInterface, QStringLiteral("Notify"), &listener,
                                                      SLOT(notify(int, int))));
    EXPECT_EQ(request(66, 0), 0);

    // gdbus as a user types it.
    const QStringList to = {"--dest", kService, "--object-path", kPath, "--method", kInterface + ".Request"};
    EXPECT_EQ(gdbus(to + QStringList{"1", "14074000"}), QStringLiteral("(0,)"));
    EXPECT_EQ(gdbus(to + QStringList{"0", "0"}), QStringLiteral("(14074000,)"));
    EXPECT_EQ(gdbus(to + QStringList{"64", "0"}), QStringLiteral("(1250,)")) << "version 1.25.0";
    EXPECT_TRUE(waitFor([&] { return item("RcvFreq") == QStringLiteral("14074,000"); }, 10000)) << item("RcvFreq").toStdString();
    EXPECT_TRUE(waitFor([&] { return listener.notes.contains(qMakePair(0, 14074000)); }, 10000));

    // Keyed through the PTT window: the radio reports that it transmits.
    EXPECT_EQ(request(15, 1), 0);
    EXPECT_TRUE(waitFor([&] { return item("RadioState") == QStringLiteral("trasmit"); }, 10000));
    EXPECT_EQ(request(15, 0), 0);
    EXPECT_TRUE(waitFor([&] { return item("RadioState") == QStringLiteral("receive"); }, 10000));
    EXPECT_TRUE(waitFor([&] { return listener.notes.contains(qMakePair(15, 0)); }, 10000));

    // A logging program's command.
    EXPECT_EQ(gdbus({"--dest", "net.ostrel.ZID_Ozizizaro", "--object-path", "/DDEServer", "--method",
                     "net.ostrel.DdeTopic.Execute", "000setvfob"}),
              QStringLiteral("(true,)"));
    EXPECT_TRUE(waitFor([&] { return item("RadioVFO") == QStringLiteral("1"); }, 10000)) << item("RadioVFO").toStdString();

    // The end on request: answered first, the listeners told last, the program gone.
    EXPECT_EQ(request(12, 0), 0);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(waitFor([&] { return !listener.notes.isEmpty() && listener.notes.last() == qMakePair(12, 0); }, 5000));
    EXPECT_FALSE(QString::fromLocal8Bit(program.readAllStandardError()).contains("message box:"));
}

#include "test_remote_e2e.moc"
