// What clients send to the rig service: executed commands (parsed as logging programs write
// them, run after the answer went out), pokes into items, the "System" topic, and the items as
// read-only properties with PropertiesChanged.
#include "integration/MainDialogHost.h"
#include "integration/MyServer.h"
#include "tests/integration/SessionBus.h"
#include "mainwindow/PanelBands.h"
#include "shared/Ini.h"
#include "shared/PumpWait.h"
#include "tests/integration/FakeMainDialog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>

namespace {

// The main window as the service sees it: a recording one in a folder of its own.
QString rigFolder() {
    static QTemporaryDir dir;
    return dir.path();
}
class Rig : public vyxtest::FakeMainDialog {
public:
    Rig() : FakeMainDialog(rigFolder()) {}
    QStringList modeNames() const override { return {}; }
};

// Records what the commands ask of the main window.
class Commands : public vyx::DdeCommandHost {
public:
    bool SetPtt(bool on) override {
        calls << QStringLiteral("ptt %1").arg(on ? 1 : 0);
        // The radio's send queue is full: the frame is refused.
        if (queueFull) ++refused;
        // The program keys nothing now (it ends, or the terminal's stop holds it).
        return !on || !keyingRefused;
    }
    bool AnswerWhenKeyDone(std::function<void(bool)>) override { return false; }
    void OnVfoAEqualsB() override { calls << QStringLiteral("a=b"); }
    bool splitPressed() const override { return split; }
    void OnSplit() override {
        split = !split;
        calls << QStringLiteral("split");
    }
    void OnVfoA() override { calls << QStringLiteral("vfo a"); }
    void OnVfoB() override { calls << QStringLiteral("vfo b"); }
    void SetFilter(int filter) override { calls << QStringLiteral("filter %1").arg(filter); }
    void SetMode(int code) override { calls << QStringLiteral("mode %1").arg(code); }
    void TuneTo(double hz) override { calls << QStringLiteral("tune %1").arg(qint64(hz + 0.5)); }
    std::uint64_t RefusedFrames() const override { return refused; }
    QStringList calls;
    bool split = false;
    bool queueFull = false;
    bool keyingRefused = false;
    std::uint64_t refused = 0;
};

const QString kService = QString::fromLatin1(CMyServer::kServiceName);


QDBusConnection client() {
    static QDBusConnection c =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vyx-command-client"));
    return c;
}

// A call answered while this thread runs the server; the reply's first argument, or the error.
QVariant call(const QString& path, const QString& interface, const QString& method, const QVariantList& args,
              qint64* elapsedMs = nullptr) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, interface, method);
    m.setArguments(args);
    QElapsedTimer t;
    t.start();
    QDBusPendingCallWatcher watcher(client().asyncCall(m));
    QEventLoop loop;
    // When the answer came, also while a command that runs after it still holds this thread.
    qint64 answered = -1;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        answered = t.elapsed();
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!watcher.isFinished()) loop.exec();
    if (elapsedMs) *elapsedMs = answered < 0 ? t.elapsed() : answered;
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ErrorMessage) return QStringLiteral("<error %1>").arg(reply.errorName());
    if (reply.arguments().isEmpty()) return QVariant();
    QVariant v = reply.arguments().first();
    if (v.canConvert<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    return v;
}

const QString kTopic = QStringLiteral("net.ostrel.DdeTopic");

}  // namespace

class PropertiesSink : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void changed(const QString& interface, const QVariantMap& values, const QStringList&) {
        for (auto it = values.begin(); it != values.end(); ++it) seen << interface + ' ' + it.key() + '=' + it.value().toString();
    }

public:
    QStringList seen;
};

// Each command as a logging program sends it, and what reaches the main window.
TEST(MyServerCommands, CommandsActThroughTheMainWindow) {
    struct Case {
        const char* command;
        bool splitBefore;
        QStringList calls;
    };
    const Case cases[] = {
        {"000transmit", false, {"ptt 1"}},
        {"000receive", false, {"ptt 0"}},
        {"transmit", false, {}},
        {"000TRANSMIT", false, {}},
        {"000setvboequal", false, {"a=b"}},
        {"000setsplit on", false, {}},
        {"000setspliton", false, {"split"}},
        {"000setspliton", true, {}},
        {"000setsplitoff", true, {"split"}},
        {"000setsplitoff", false, {}},
        {"000setvfoa", false, {"vfo a"}},
        {"000setvfo b", false, {"vfo b"}},
        {"000setvfoA", false, {}},
        {"000setvfo anything b", false, {"vfo b"}},
        {"000setfilterwide", false, {"filter 1"}},
        {"000setfilternormal", false, {"filter 2"}},
        {"000setfilternarrow", false, {"filter 3"}},
        {"000setfilterNARROW", false, {}},
        {"000anythingxwide", false, {"filter 1"}},
        {"000setfilter", false, {}},
        // Frequency (kHz, ',' the decimal mark, '.' grouping) and mode.
        {"000xcvrfreqmode<xcvrfreq:9>14200,000 <xcvrmode:3>USB", false, {"tune 14200000", "mode 1"}},
        {"000xcvrfreqmode<f:10>14.200,500 <m:3>LSB", false, {"tune 14200500", "mode 0"}},
        {"000xcvrfreqmode<f:7>14200,5 <m:2>CW", false, {"tune 14200500", "mode 3"}},
        // No blank between the fields: the second loses its '<' and is still read.
        {"000xcvrfreqmode<f:8>7074,000<m:3>USB", false, {"tune 7074000", "mode 1"}},
        {"000xcvrfreqmode<f:0>14200,000 <m:3>USB", false, {}},
        {"000xcvrfreqmode<f:8>14200.00", false, {"tune 1420000000"}},
        {"000xcvrfreqmode<f:9>14200,000", false, {"tune 14200000"}},
        // A mode name nobody knows: the frequency still tunes, the mode is left alone.
        {"000xcvrfreqmode<f:9>14200,000 <m:3>XYZ", false, {"tune 14200000"}},
        {"000xcvrfreqmode<f:9>14200,000 <m:0>USB", false, {"tune 14200000"}},
        {"000xcvrfreqmod<f:9>14200,000 <m:3>USB", false, {}},
        {"000xcvrfreqmode>f:9<14200,000", false, {}},
    };
    for (const Case& c : cases) {
        Rig rig;
        Commands commands;
        commands.split = c.splitBefore;
        CMyServer server(QDBusConnection(QStringLiteral("none")), nullptr);
        server.mainDialog = &rig;
        server.commands = &commands;
        server.RunCommand(QString::fromLatin1(c.command));
        EXPECT_EQ(commands.calls, c.calls) << c.command;
    }
}

TEST(MyServerCommands, ExecuteAnswersOnceTheCommandRanFalseWhenTheRadioCouldNotBeTold) {
    VYX_REQUIRE_SESSION_BUS();
    Rig rig;
    Commands commands;
    CMyServer server;
    server.mainDialog = &rig;
    server.commands = &commands;
    ASSERT_TRUE(server.Start());
    // Another program, in a thread of its own, waits for the answer; this thread serves.
    std::atomic<qint64> ms{-1};
    std::atomic<bool> answer{false};
    QThread* caller = QThread::create([&] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vyx-caller"));
        QDBusMessage m = QDBusMessage::createMethodCall(kService, QStringLiteral("/DDEServer"), kTopic,
                                                        QStringLiteral("Execute"));
        m << QStringLiteral("000transmit");
        QElapsedTimer t;
        t.start();
        const QDBusReply<bool> reply = bus.call(m, QDBus::Block, 10000);
        answer = reply.isValid() && reply.value();
        ms = t.elapsed();
    });
    caller->start();
    QTRY_VERIFY_WITH_TIMEOUT(ms >= 0, 10000);
    caller->wait();
    delete caller;
    QDBusConnection::disconnectFromBus(QStringLiteral("vyx-caller"));
    EXPECT_TRUE(answer);
    EXPECT_EQ(commands.calls, QStringList{"ptt 1"}) << "answered once it ran";
    // A command whose frame the send queue refused is answered false: it was not carried out.
    commands.queueFull = true;
    EXPECT_EQ(call("/DDEServer", kTopic, "Execute", {"000transmit"}), QVariant(false));
    commands.queueFull = false;
    // So is a key the main window refuses (the program keys nothing now); a release never is.
    commands.keyingRefused = true;
    EXPECT_EQ(call("/DDEServer", kTopic, "Execute", {"000transmit"}), QVariant(false));
    EXPECT_EQ(call("/DDEServer", kTopic, "Execute", {"000receive"}), QVariant(true));
    commands.keyingRefused = false;
    // Both rig topics run commands; what is not a command is acknowledged all the same.
    EXPECT_EQ(call("/ZID_OzizizaroUI", kTopic, "Execute", {"000setvfob"}), QVariant(true));
    EXPECT_EQ(call("/DDEServer", kTopic, "Execute", {"hello"}), QVariant(true));
    const QStringList ran{"ptt 1", "ptt 1", "ptt 1", "ptt 0", "vfo b"};
    QTRY_COMPARE_WITH_TIMEOUT(commands.calls, ran, 5000);
    // The System topic runs nothing.
    EXPECT_EQ(call("/System", kTopic, "Execute", {"000receive"}), QVariant(false));
    QTest::qWait(50);
    EXPECT_EQ(commands.calls, ran);
}

// While the program waits (a hold lives), executed commands are held in the order they came,
// their callers answered only when they run, after the wait; the commands still held when the
// service stops never run, and their callers hear false.
TEST(MyServerCommands, CommandsDuringAWaitAreHeldInOrderAndRefusedWhenTheServiceStops) {
    VYX_REQUIRE_SESSION_BUS();
    Rig rig;
    Commands commands;
    CMyServer server;
    server.mainDialog = &rig;
    server.commands = &commands;
    ASSERT_TRUE(server.Start());
    auto execute = [](const QString& path, const QString& command) {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, path, kTopic, QStringLiteral("Execute"));
        m << command;
        return QDBusPendingReply<bool>(client().asyncCall(m));
    };
    auto wait = std::make_unique<vyx::HoldScope>();
    QDBusPendingReply<bool> first = execute("/DDEServer", "000setvfob");
    QDBusPendingReply<bool> second = execute("/ZID_OzizizaroUI", "000setvboequal");
    // Answered in its turn, after the server took the calls before it on this connection.
    EXPECT_TRUE(call("/DDEServer", kTopic, "Items", {}).toStringList().contains("RadioState"));
    QTest::qWait(50);
    EXPECT_TRUE(commands.calls.isEmpty()) << "run inside the wait";
    EXPECT_FALSE(first.isFinished()) << "answered before it ran";
    wait.reset();
    QTRY_VERIFY_WITH_TIMEOUT(first.isFinished() && second.isFinished(), 5000);
    EXPECT_TRUE(first.isValid() && first.value());
    EXPECT_TRUE(second.isValid() && second.value());
    EXPECT_EQ(commands.calls, (QStringList{"vfo b", "a=b"}));

    commands.calls.clear();
    wait = std::make_unique<vyx::HoldScope>();
    QDBusPendingReply<bool> transmit = execute("/DDEServer", "000transmit");
    EXPECT_TRUE(call("/DDEServer", kTopic, "Items", {}).toStringList().contains("RadioState"));
    server.Shutdown();
    wait.reset();
    QTRY_VERIFY_WITH_TIMEOUT(transmit.isFinished(), 5000);
    EXPECT_TRUE(transmit.isValid());
    EXPECT_FALSE(transmit.value()) << "refused";
    QTest::qWait(50);
    EXPECT_TRUE(commands.calls.isEmpty()) << commands.calls.join(", ").toStdString();
}

TEST(MyServerCommands, PokeStoresAndAdvisesOnly) {
    VYX_REQUIRE_SESSION_BUS();
    Rig rig;
    Commands commands;
    CMyServer server;
    server.mainDialog = &rig;
    server.commands = &commands;
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(call("/DDEServer", kTopic, "Poke", {"RcvFreq", "7050,500"}), QVariant());
    EXPECT_EQ(call("/DDEServer", kTopic, "Request", {"RcvFreq"}), QVariant("7050,500"));
    EXPECT_EQ(call("/DDEServer", kTopic, "Poke", {"DDECommand", "000transmit"}), QVariant());
    EXPECT_EQ(call("/DDEServer", kTopic, "Request", {"DDECommand"}), QVariant("000transmit"));
    EXPECT_EQ(call("/DDEServer", kTopic, "Poke", {"NoSuchItem", "x"}),
              QVariant("<error org.freedesktop.DBus.Error.InvalidArgs>"));
    QTest::qWait(50);
    EXPECT_TRUE(commands.calls.isEmpty()) << "poking a command runs nothing";
}

TEST(MyServerCommands, SystemTopicListsTopicsItemsAndFormats) {
    VYX_REQUIRE_SESSION_BUS();
    Rig rig;
    CMyServer server;
    server.mainDialog = &rig;
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(call("/System", kTopic, "Request", {"Topics"}), QVariant("System\tDDEServer\tZID_OzizizaroUI"));
    EXPECT_EQ(call("/System", kTopic, "Request", {"SysItems"}), QVariant("Topics\tSysItems\tTopicItemList\tFormats"));
    EXPECT_EQ(call("/System", kTopic, "Request", {"TopicItemList"}),
              QVariant("Topics\tSysItems\tTopicItemList\tFormats"));
    EXPECT_EQ(call("/System", kTopic, "Request", {"Formats"}), QVariant("TEXT"));
    EXPECT_EQ(call("/System", kTopic, "Items", {}), QVariant(QStringList{"Topics", "SysItems", "TopicItemList", "Formats"}));
    EXPECT_EQ(call("/System", kTopic, "Poke", {"Formats", "x"}), QVariant("<error org.freedesktop.DBus.Error.NotSupported>"));
    EXPECT_EQ(call("/System", kTopic, "Request", {"Formats"}), QVariant("TEXT"));
    server.Shutdown();
    EXPECT_TRUE(call("/System", kTopic, "Request", {"Topics"}).toString().startsWith("<error"));
}

TEST(MyServerCommands, ItemsAreReadOnlyPropertiesThatTellTheirChanges) {
    VYX_REQUIRE_SESSION_BUS();
    Rig rig;
    CMyServer server;
    server.mainDialog = &rig;
    ASSERT_TRUE(server.Start());
    const QString props = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString items = QString::fromLatin1(CMyTopic::kItemsInterface);
    EXPECT_EQ(call("/DDEServer", props, "Get", {items, "RadioModel"}), QVariant("IC-7000"));
    EXPECT_EQ(call("/System", props, "Get", {items, "Formats"}), QVariant("TEXT"));
    const QVariant all = call("/ZID_OzizizaroUI", props, "GetAll", {items});
    EXPECT_EQ(all.userType(), qMetaTypeId<QDBusArgument>()) << all.toString().toStdString();
    // Read-only: a client cannot set one.
    EXPECT_TRUE(call("/DDEServer", props, "Set", {items, "RadioModel", QVariant::fromValue(QDBusVariant("X"))})
                    .toString()
                    .startsWith("<error"));
    EXPECT_EQ(server.itemValue("DDEServer", "RadioModel"), "IC-7000");

    PropertiesSink sink;
    ASSERT_TRUE(client().connect(kService, QStringLiteral("/ZID_OzizizaroUI"), props, QStringLiteral("PropertiesChanged"),
                                 &sink, SLOT(changed(QString, QVariantMap, QStringList))));
    server.SetSMeter("S 5");
    QTRY_COMPARE_WITH_TIMEOUT(sink.seen, QStringList{items + " SMeterValue=S 5"}, 5000);
    EXPECT_EQ(call("/ZID_OzizizaroUI", props, "Get", {items, "SMeterValue"}), QVariant("S 5"));
    // Readings that repeat the shown value change no property: only the next new value is heard.
    server.SetSMeter("S 5");
    server.SetSMeter("S 5");
    server.SetSMeter("S 7");
    const QStringList expected{items + " SMeterValue=S 5", items + " SMeterValue=S 7"};
    QTRY_COMPARE_WITH_TIMEOUT(sink.seen, expected, 5000);
    // A round trip to the bus after the last setting: a repeat sent before it would be here now.
    EXPECT_EQ(call("/ZID_OzizizaroUI", props, "Get", {items, "SMeterValue"}), QVariant("S 7"));
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.seen, expected);
}

#include "test_myserver_commands.moc"
