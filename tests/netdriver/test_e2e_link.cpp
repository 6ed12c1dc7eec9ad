// End to end in one process: the program's own connection set-up and command engine bind
// Drivers/VYXClient2.dll from Setup\Driver of a temporary program folder, the driver connects
// through the LAN test server to the simulated transceiver, and the link carries frequency reads
// and sets and PTT until the server drops it; a new set-up connects again.
#include "TestSupport.h"
#include "app/ConnectionSetup.h"
#include "app/DebugLog.h"
#include "app/GestCommand.h"
#include "platform/WinTypes.h"
#include "resources/StringTable.h"
#include "shared/Ini.h"
#include "simulator/lanserver/LanRigBridge.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

using namespace vyx;

namespace {

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// The main window, as far as the connection set-up needs it.
class Window : public ConnectionHost {
public:
    QStringList boxes;
    ConnectionSetup* setup = nullptr;
    CGestCommand* engine = nullptr;
    bool polling = false;
    int offlineShown = 0;

    QString Text(int id) override { return loadString(id); }
    int MessageBox(const QString& text, unsigned) override {
        boxes << text;
        return IDNO;
    }
    void RunSetupDialog() override {}
    int ShowNoPort(int, bool) override { return NOPORT_EXIT; }
    void ShowOffline() override { ++offlineShown; }
    void EnablePolling(bool on) override { polling = on; }
    bool PollingEnabled() const override { return polling; }
    void PlaceWindows() override { ++placements; }
    int placements = 0;
    void SendFrequencyRead() override {
        const std::uint8_t frame[] = {0xFE, 0xFE, std::uint8_t(setup->settings().rigAddress), 0xE0, 0x03, 0xFD};
        engine->QueueCommand(frame, sizeof frame, 0);
    }
    void PumpWait(int ms) override {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }
    bool Closing() const override { return false; }
    void ApplyFirstSettings(const ConnectionSettings&) override {}
    void ApplyPanelSettings(const ConnectionSettings&) override {}
    void ShowDelay(const QString&) override {}
    QString VersionText() override { return QStringLiteral("1.25.0"); }
    void OpenProgress(int, int, const QString&, vyx::ProgressLook) override {}
    void SetProgress(int) override {}
    bool ProgressCancelled() override { return false; }
    void CloseProgress() override {}
    void OnCivFrame(const std::uint8_t*, int) override {}
    void OnSerialMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
    void OnDriverReceiveError() override { ++receiveErrors; }
    void OnDriverHelp(int) override {}
    int receiveErrors = 0;
    // The network driver carries no audio to the program; local audio stays off in these runs.
    void RunAudioSettings() override { boxes << QStringLiteral("audio settings"); }
    int InitWaveEngine() override { return ++waveInits, 0; }
    void LoadRecordingFormat() override { ++formatLoads; }
    void SetUpRecorder(int mode, bool) override { recorderMode = mode; }
    void OnDriverAudioData(const std::uint8_t*, int length) override { audioBytes += length; }
    void OnDriverAudioFormat(const std::uint8_t*, int) override { ++audioFormats; }
    int recorderMode = -1;
    int waveInits = 0;
    int formatLoads = 0;
    int audioBytes = 0;
    int audioFormats = 0;
};

class Answers : public CommandEngineWindow {
public:
    explicit Answers(CGestCommand& engine) : engine_(engine) {}
    void OnAnswersReady() override {
        std::uint8_t buffer[256];
        int length = sizeof buffer;
        if (engine_.PopAnswer(buffer, length))
            frames.append(QByteArray(reinterpret_cast<const char*>(buffer), length));
    }
    void OnAheadOfReadsSent(std::uint64_t) override {}
    void OnCommandIdle() override {}
    bool has(const QByteArray& frame) const { return frames.contains(frame); }
    QList<QByteArray> frames;

private:
    CGestCommand& engine_;
};

}  // namespace

class LinkThroughVYXClient2 : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("VYX_TEST_MESSAGE_BOXES", "1");
        SetRigDriverReloadPauseMs(0);
        ASSERT_TRUE(server.start());
        QSettings host(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
        host.setValue(QStringLiteral("Setup/LastPath"), folder.path() + QStringLiteral("/"));
        host.sync();
        folder.write(QStringLiteral("IC7000VYX.ini"),
                     "[Setup]\r\nIndirizzo=112\r\nDriver=VYXClient2.dll - Client for lan CAT Control 2.0.0.1\r\n"
                     "[AudioRecorder]\r\nAbilitato=0\r\n"
                     "[VYXClient2]\r\nServer=127.0.0.1\r\nPort=" + QByteArray::number(server.port()) +
                     "\r\nAudioOn=0\r\nAutoConnect=1\r\n");
        ini.SetPathName(folder.file(QStringLiteral("IC7000VYX.ini")));
        setup = std::make_unique<ConnectionSetup>(window, ini, engine, log, &answers, &ui);
        window.setup = setup.get();
        window.engine = &engine;
    }
    void TearDown() override {
        engine.Stop(true);
        if (setup)
            setup->ClosePorts();
        setup.reset();
        FreeRigDriver();
        SetRigDriverReloadPauseMs(500);
        server.stop();
    }
    void queue(const char* hex) {
        const QByteArray f = QByteArray::fromHex(hex);
        engine.QueueCommand(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()), 0);
    }

    vyxtest::TempProgramFolder folder;
    vyxsim::SimulatedRig rig{vyxsim::RigModel::IC7000, 0x70};
    vyxsim::LanServer server;
    vyxsim::LanRigBridge bridge{server, rig};
    CIni ini;
    QObject ui;
    CGestCommand engine;
    Answers answers{engine};
    DebugLog log;
    Window window;
    std::unique_ptr<ConnectionSetup> setup;
};

TEST_F(LinkThroughVYXClient2, ReadsAndSetsTheFrequencyKeysPttAndNoticesTheDrop) {
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP) << window.boxes.join('|').toStdString();
    EXPECT_TRUE(setup->driverMode());
    EXPECT_FALSE(setup->dummyDriver());
    EXPECT_TRUE(setup->driverHasPtt());
    EXPECT_FALSE(setup->driverHasAudio());
    EXPECT_FALSE(setup->offline());
    ASSERT_TRUE(pumpUntil([&] { return setup->IsLinkUp(); }));

    // The link test measures the round trip through the server.
    const int delay = setup->MeasureLinkDelay();
    EXPECT_GE(delay, 0);
    EXPECT_TRUE(setup->ApplyLinkDelay(delay));

    // Frequency read: 03 answered with the radio's frequency in BCD (7.050.000 Hz here).
    rig.modifyState([](vyxsim::RigState& s) { s.vfoFrequency[s.activeVfo] = 7050000; });
    answers.frames.clear();
    queue("fefe70e003fd");
    ASSERT_TRUE(pumpUntil([&] { return answers.has(QByteArray::fromHex("fefee070030000050700fd")); }))
        << answers.frames.size();

    // Frequency set 14.195.000 Hz: the radio takes it and says FB.
    queue("fefe70e0050050191400fd");
    ASSERT_TRUE(pumpUntil([&] { return rig.state().frequency() == 14195000; }));
    EXPECT_TRUE(pumpUntil([&] { return answers.has(QByteArray::fromHex("fefee070fbfd")); }));

    // PTT as the PTT window switches it: the driver's PTT, then CI-V 1C 00 01.
    g_rigDriver.DrvPTT(1);
    queue("fefe70e01c0001fd");
    ASSERT_TRUE(pumpUntil([&] { return rig.state().transmitting && server.pttOn(); }));
    g_rigDriver.DrvPTT(0);
    queue("fefe70e01c0000fd");
    ASSERT_TRUE(pumpUntil([&] { return !rig.state().transmitting && !server.pttOn(); }));

    // The server goes away: the driver reports no connection, which the window takes as OFF LINE.
    server.dropClient();
    EXPECT_TRUE(pumpUntil([&] { return !setup->IsLinkUp(); }));
    EXPECT_TRUE(window.boxes.isEmpty()) << window.boxes.join('|').toStdString();

    // Sync: a new set-up stops the driver and connects again.
    engine.Stop(true);
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    ASSERT_TRUE(pumpUntil([&] { return setup->IsLinkUp(); }));
    EXPECT_EQ(server.connections(), 2);
    answers.frames.clear();
    queue("fefe70e003fd");
    EXPECT_TRUE(pumpUntil([&] { return answers.has(QByteArray::fromHex("fefee070030050191400fd")); }));
}
