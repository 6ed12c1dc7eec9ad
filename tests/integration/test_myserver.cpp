// The rig state published on the session bus: item texts, limits, and what a real client on
// the bus (another connection, and gdbus) reads and is told.
#include "integration/MainDialogHost.h"
#include "integration/MyServer.h"
#include "tests/integration/SessionBus.h"
#include "mainwindow/PanelBands.h"
#include "shared/Ini.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A MainDialogHost whose overrides do nothing or return fixed values, so the service can be driven
// without a main window; tests steer it only through the public fields, chiefly transmitting,
// which decides where SetFrequency publishes.
class Rig : public vyx::MainDialogHost {
public:
    void SendCommand(std::uint8_t, std::uint8_t, std::uint8_t*, bool) override {}
    std::uint64_t LastQueuedSequence() const override { return 0; }
    void Resync() override {}
    void NotifyListeners(int, int) override {}
    bool PumpWait(int) override { return true; }
    // Hands out the rig's own CIni member, so anything the service reads or writes there stays
    // within this rig object.
    CIni& ini() override { return ini_; }
    QString dataFolder() const override { return QString(); }
    QStringList modeNames() const override { return {}; }
    bool rigTransmitting() const override { return transmitting; }
    // The lower tuning limit in hertz; the frequency test publishes exactly 30000 as "30,000" and
    // ignores 29999.
    double freqLowerLimit() const override { return 30000.0; }
    // The upper tuning limit in hertz; 199999999 is published as "199999,999" and 200000000 is
    // ignored.
    double freqUpperLimit() const override { return 199999999.0; }
    // What the service does not use.
    int rigModel() const override { return 0; }
    bool driverMode() const override { return false; }
    bool driverHasAudio() const override { return false; }
    int utcOffsetHours() const override { return 127; }
    int currentVfo() const override { return 249; }
    void setCurrentVfo(int) override {}
    bool vfoButtonChecked(int) const override { return false; }
    void setVfoButtonChecked(int, bool) override {}
    void OnVfoA() override {}
    void OnVfoB() override {}
    void setSplitButtonChecked(bool) override {}
    void setMainFrequency(double) override {}
    void copyMainToSecondDisplay() override {}
    bool MainFrequencyToBcd(std::uint8_t*) override { return false; }
    void ShowTxFrequency() override {}
    void enableStoreButton(bool) override {}
    void ShowMemoryBank(bool, int, int) override {}
    void SaveBankEditor(int) override {}
    void setDriverSetupDone(bool) override {}
    void FreeRigDriver() override {}
    bool driverRecording() const override { return false; }
    bool DrvSupportRecording() override { return false; }
    bool DrvSupportMainRecording() override { return false; }
    bool DrvRecording(bool, const QString&, const QString&, bool, bool) override { return false; }
    void DrvAudioPause(int) override {}
    // The service never edits the band table, changes the link or the language.
    vyx::BandEntry& bandRow(int row) override { return bands[std::size_t(row)]; }
    // Records the call in the offline flag instead of touching any link.
    void GoOffline() override { offline = true; }
    bool RunLanguageDialog() override { return false; }
    bool panelButtonChecked(int) const override { return false; }
    int panelSliderPosition(int) const override { return 0; }
    double mainFrequency() const override { return 0; }
    int modeCode() const override { return 0xFF; }
    int filterNumber() const override { return 0; }
    void setFilterNumber(int) override {}
    void SetMode(std::uint8_t) override {}
    void SetFilter(int) override {}
    void OnFrequencyEntered() override {}
    void ReadAll() override {}
    bool AskVfoInUse() override { return false; }
    void setOtherVfoModeAndFilter(const QString&, int) override {}
    void LeaveUsersVfo(int) override {}
    void BackToUsersVfo() override {}
    bool StayOnOtherVfo() override { return true; }
    // Read by rigTransmitting; set true in a test to move SetFrequency's output from RcvFreq to
    // XmitFreq.
    bool transmitting = false;
    bool offline = false;
    std::array<vyx::BandEntry, vyx::kBandRows> bands{};

private:
    CIni ini_;
};

// The bus name every client call is addressed to, and the name whose registration is checked after
// Shutdown.
const QString kService = QString::fromLatin1(CMyServer::kServiceName);


// A client of the service on a connection of its own, so every call crosses the bus daemon.
QDBusConnection clientConnection() {
    // Created once, under its own connection name, and reused by every later call, so client
    // traffic never shares the server's connection and always passes through the bus daemon.
    static QDBusConnection c = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vyx-client"));
    return c;
}

// Sends Request for one item on the net.ostrel.DdeTopic interface at the given object path, and
// returns the text, or "<error NAME>" so tests can match failures with startsWith.
QString request(const QString& path, const QString& item) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, QStringLiteral("net.ostrel.DdeTopic"),
                                                      QStringLiteral("Request"));
    call << item;
    // An asynchronous call answered while this thread runs the server's event loop.
    QDBusPendingCallWatcher watcher(clientConnection().asyncCall(call));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // Caps the wait at five seconds, so a server that never answers cannot hang the test.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    // Runs this thread's event loop, which is also where the server is served, so the answer can
    // be produced while the loop waits for it.
    loop.exec();
    QDBusPendingReply<QString> reply = watcher;
    return reply.isError() ? QStringLiteral("<error %1>").arg(reply.error().name()) : reply.value();
}

}  // namespace

// A client's hot link: every Advise of the topic.
class AdviseSink : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // Re-emits each Advise pair as a Qt signal so a QSignalSpy can record item and value in order;
    // the string-based connect below needs this to be a slot.
    void advise(const QString& item, const QString& value) { emit advised(item, value); }
Q_SIGNALS:
    void advised(const QString& item, const QString& value);
};

TEST(MyServerTexts, FrequencyAndModeFamily) {
    // Hertz are shown as kilohertz with ',' as the decimal mark and three decimals: 7050500 Hz is
    // 7050.5 kHz, giving "7050,500".
    EXPECT_EQ(CMyServer::FrequencyText(14200000.0), "14200,000");
    EXPECT_EQ(CMyServer::FrequencyText(7050500.0), "7050,500");
    EXPECT_EQ(CMyServer::FrequencyText(14074000.0), "14074,000");
    // Reverse variants fold into their base mode (CW-R into CW, RTTY-R into RTTY), LSB and USB
    // into SSB, and WFM into FM.
    const struct { const char* mode; const char* family; } cases[] = {
        {"LSB", "SSB"}, {"USB", "SSB"}, {"CW", "CW"}, {"CW-R", "CW"}, {"RTTY", "RTTY"},
        {"RTTY-R", "RTTY"}, {"FM", "FM"}, {"WFM", "FM"}, {"AM", "AM"}, {"DV", "DV"}};
    for (const auto& c : cases)
        EXPECT_EQ(CMyServer::ModeFamily(QString::fromLatin1(c.mode)), QString::fromLatin1(c.family)) << c.mode;
}

TEST(MyServerItems, FrequencyGoesToReceiveOrTransmitWithinTheLimits) {
    Rig rig;
    // A connection named "none" gives the server no bus; itemValue still reads the stored items
    // directly.
    CMyServer server(QDBusConnection(QStringLiteral("none")), nullptr);
    server.mainDialog = &rig;
    // Not transmitting, so the frequency fills FreqDisplay and RcvFreq and leaves XmitFreq empty.
    server.SetFrequency(14074000.0);
    EXPECT_EQ(server.itemValue("ZID_OzizizaroUI", "FreqDisplay"), "14074,000");
    EXPECT_EQ(server.itemValue("DDEServer", "RcvFreq"), "14074,000");
    EXPECT_EQ(server.itemValue("DDEServer", "XmitFreq"), "");

    // Once transmitting, the new frequency goes to XmitFreq while RcvFreq keeps the earlier
    // 14074,000.
    rig.transmitting = true;
    server.SetFrequency(14075000.0);
    EXPECT_EQ(server.itemValue("DDEServer", "XmitFreq"), "14075,000");
    EXPECT_EQ(server.itemValue("DDEServer", "RcvFreq"), "14074,000");

    // Both limits are published, one hertz outside is not.
    server.SetFrequency(30000.0);
    EXPECT_EQ(server.itemValue("ZID_OzizizaroUI", "FreqDisplay"), "30,000");
    server.SetFrequency(199999999.0);
    EXPECT_EQ(server.itemValue("ZID_OzizizaroUI", "FreqDisplay"), "199999,999");
    // Each value is one hertz outside a limit, so FreqDisplay keeps the last accepted 199999,999.
    server.SetFrequency(29999.0);
    server.SetFrequency(200000000.0);
    // An out-of-range second frequency leaves AltFreqDisplay empty instead of storing it.
    server.SetAltFrequency(200000000.0);
    EXPECT_EQ(server.itemValue("ZID_OzizizaroUI", "FreqDisplay"), "199999,999");
    EXPECT_EQ(server.itemValue("ZID_OzizizaroUI", "AltFreqDisplay"), "");
    server.SetAltFrequency(7050500.0);
    EXPECT_EQ(server.itemValue("ZID_OzizizaroUI", "AltFreqDisplay"), "7050,500");
    // The second display holding nothing, or a frequency the radio cannot tune, empties it: it
    // never keeps one the display no longer shows.
    for (double none : {0.0, 200000000.0}) {
        server.SetAltFrequency(7050500.0);
        server.SetAltFrequency(none);
        EXPECT_EQ(server.itemValue("ZID_OzizizaroUI", "AltFreqDisplay"), "") << none;
    }
}

TEST(MyServerItems, OtherSetters) {
    CMyServer server(QDBusConnection(QStringLiteral("none")), nullptr);
    // Mode receives the family and RadioMode the name as given: "CW-R" gives "CW" and "CW-R".
    server.SetMode("CW-R");
    EXPECT_EQ(server.itemValue("DDEServer", "Mode"), "CW");
    EXPECT_EQ(server.itemValue("DDEServer", "RadioMode"), "CW-R");
    // The flag maps to text inversely: true publishes "0" and false publishes "1".
    server.SetVfo(true);
    EXPECT_EQ(server.itemValue("DDEServer", "RadioVFO"), "0");
    server.SetVfo(false);
    EXPECT_EQ(server.itemValue("DDEServer", "RadioVFO"), "1");
    server.SetSplit(true);
    EXPECT_EQ(server.itemValue("DDEServer", "RadioSplit"), "1");
    server.SetRadioState(true);
    EXPECT_EQ(server.itemValue("DDEServer", "RadioState"), "trasmit");
    server.SetSMeter("S 9+20");
    EXPECT_EQ(server.itemValue("ZID_OzizizaroUI", "SMeterValue"), "S 9+20");
    // Without a bus the service does not start and the program goes on without it.
    EXPECT_FALSE(server.Start());
    EXPECT_FALSE(server.started);
}

TEST(MyServerBus, ClientsReadTheItemsAndAreToldOfChanges) {
    VYX_REQUIRE_SESSION_BUS();
    Rig rig;
    CMyServer server;
    server.mainDialog = &rig;
    ASSERT_TRUE(server.Start());
    // A second Start on a running server reports success again.
    EXPECT_TRUE(server.Start());  // once only
    EXPECT_EQ(request("/DDEServer", "RadioModel"), "IC-7000");
    EXPECT_EQ(request("/DDEServer", "RadioName"), "Icom");
    // The DDECommand item holds its own name until a client pokes it.
    EXPECT_EQ(request("/DDEServer", "DDECommand"), "DDECommand");
    EXPECT_EQ(request("/DDEServer", "RadioState"), "receive");
    // RcvFreq is empty until a frequency is set.
    EXPECT_EQ(request("/DDEServer", "RcvFreq"), "");
    // An unknown item is answered with a bus error, which request turns into "<error ...>" text.
    EXPECT_TRUE(request("/DDEServer", "NoSuchItem").startsWith("<error"));

    // A client linked to the topic gets every change, also one that repeats the old text.
    QDBusConnection client = clientConnection();
    AdviseSink sink;
    // The SLOT signature string must match advise exactly, or connect returns false and no Advise
    // is delivered.
    ASSERT_TRUE(client.connect(kService, QStringLiteral("/DDEServer"), QStringLiteral("net.ostrel.DdeTopic"),
                               QStringLiteral("Advise"), &sink, SLOT(advise(QString, QString))));
    QSignalSpy spy(&sink, &AdviseSink::advised);
    // Two identical calls still give four signals, Mode and RadioMode each time, because repeated
    // texts are advised too.
    server.SetMode("USB");
    server.SetMode("USB");
    // Keeps processing events for up to five seconds, so the signals can cross the bus into the
    // spy.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 4, 5000);
    // Mode is advised before RadioMode: first the family SSB, then the name USB.
    EXPECT_EQ(spy.at(0).at(0).toString(), "Mode");
    EXPECT_EQ(spy.at(0).at(1).toString(), "SSB");
    EXPECT_EQ(spy.at(1).at(0).toString(), "RadioMode");
    EXPECT_EQ(spy.at(1).at(1).toString(), "USB");

    server.SetFrequency(14074000.0);
    EXPECT_EQ(request("/DDEServer", "RcvFreq"), "14074,000");
    EXPECT_EQ(request("/ZID_OzizizaroUI", "FreqDisplay"), "14074,000");

    server.Shutdown();
    // Asked from the client's own connection, so it shows that Shutdown released the name on the
    // bus.
    EXPECT_FALSE(client.interface()->isServiceRegistered(kService).value());
}

TEST(MyServerBus, ReadableWithGdbus) {
    VYX_REQUIRE_SESSION_BUS();
    ASSERT_FALSE(QStandardPaths::findExecutable("gdbus").isEmpty()) << "gdbus (libglib2.0-bin) is missing";
    Rig rig;
    CMyServer server;
    server.mainDialog = &rig;
    ASSERT_TRUE(server.Start());
    server.SetSMeter("S 9+70");
    QProcess gdbus;
    // The method is named in gdbus form, interface and method joined by a dot, with the item as
    // the single string argument.
    gdbus.start("gdbus", {"call", "--session", "--dest", kService, "--object-path", "/ZID_OzizizaroUI",
                          "--method", "net.ostrel.DdeTopic.Request", "SMeterValue"});
    // The server answers from this thread's event loop while gdbus waits.
    QEventLoop loop;
    QObject::connect(&gdbus, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    // Keeps serving for up to ten seconds while gdbus blocks on its call.
    loop.exec();
    EXPECT_EQ(gdbus.exitCode(), 0) << gdbus.readAllStandardError().toStdString();
    // gdbus prints the reply as a tuple of its single argument, hence the trailing comma.
    EXPECT_EQ(QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed(), "('S 9+70',)");
}

TEST(MyServerBus, ASecondCopyRunsWithoutTheService) {
    VYX_REQUIRE_SESSION_BUS();
    CMyServer first;
    ASSERT_TRUE(first.Start());
    // Another program on the bus (its own connection) cannot take the name over.
    CMyServer second(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("vyx-second")), nullptr);
    // The first server owns the name, so the second cannot start and stays unstarted.
    EXPECT_FALSE(second.Start());
    EXPECT_FALSE(second.started);
    first.Shutdown();
    // After the first releases the name, the same second server can now start.
    EXPECT_TRUE(second.Start());
    // Releases the name so later tests on this bus can take it.
    second.Shutdown();
}

#include "test_myserver.moc"
