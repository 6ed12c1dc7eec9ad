// The connection set-up against real things: the simulated transceiver on a pseudo-terminal
// behind both serial engines, the dummy driver and a scripted driver loaded from Drivers/ of a
// temporary program folder, the real command engine, the real INI file and debug log.
#include "PtyPair.h"
#include "TestSupport.h"
#include "app/ConnectionSetup.h"
#include "app/DebugLog.h"
#include "app/GestCommand.h"
#include "platform/WinTypes.h"
#include "resources/StringTable.h"
#include "shared/Ini.h"
#include "simulator/SimulatedRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>
#include <dlfcn.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace vyx;

namespace {

// Keeps the Qt event loop turning for at least ms milliseconds. Queued signals and messages aimed
// at the UI thread are delivered while the test waits, and the 1 ms sleep keeps the loop from
// spinning.
void pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    } while (t.elapsed() < ms);
}

// Pumps events until done() holds or the timeout runs out. done() is asked once more at the end,
// so a condition met during the last pump still counts.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return done();
}

// The main window as the set-up sees it.
class FakeHost : public ConnectionHost {
public:
    // One shown message box with its text and style flags, kept in the order shown.
    struct Box { QString text; unsigned style; };
    std::vector<Box> boxes;
    std::deque<int> answers;  // answers to the boxes in turn; IDNO when none is left
    int setupRuns = 0;
    // Each ShowNoPort call as (port, withSetup). Every one of them is answered with noPortChoice.
    std::vector<std::pair<int, bool>> noPorts;
    int noPortChoice = NOPORT_EXIT;
    int offlineShown = 0;
    QString delayText = QStringLiteral("unset");
    bool polling = false;
    int progressOpened = 0, progressClosed = 0;
    // The look passed to the last OpenProgress; it keeps this default when none was opened.
    ProgressLook progressLook{true, ProgressAbort::Hidden};
    std::vector<int> progressPositions;
    bool cancel = false;
    bool closing = false;
    int audioSettingsRuns = 0;
    int waveInitResult = 0;
    int waveInits = 0;
    int formatLoads = 0;
    std::vector<std::pair<int, bool>> recorderSetUps;
    std::vector<std::string> driverAudio, driverFormats;
    // With sendReads off, SendFrequencyRead only counts. With answerReads on, it also fakes the
    // radio's reply.
    bool sendReads = true;
    bool answerReads = false;
    int readsSent = 0;
    std::vector<int> helpContexts;
    bool helpOnUiThread = true;
    // Record what the set-up forwards to the window from the serial side.
    std::vector<QByteArray> civFrames;
    std::vector<unsigned> serialMessages;
    int receiveErrors = 0;
    // Set by start() once the set-up exists. SendFrequencyRead dereferences both, so it must not
    // run before start().
    ConnectionSetup* setup = nullptr;
    CGestCommand* engine = nullptr;

    QString Text(int id) override { return loadString(id); }
    int MessageBox(const QString& text, unsigned style) override {
        boxes.push_back({text, style});
        if (answers.empty()) return IDNO;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void RunSetupDialog() override {
        ++setupRuns;
        if (setupStores) setupStores();
    }
    std::function<void()> setupStores;  // what the setup dialog stores (nothing: cancelled)
    int ShowNoPort(int port, bool withSetup) override {
        noPorts.emplace_back(port, withSetup);
        return noPortChoice;
    }
    void ShowOffline() override { ++offlineShown; }
    void ShowDelay(const QString& text) override { delayText = text; }
    QString VersionText() override { return QStringLiteral("1.25.0"); }
    void RunAudioSettings() override { ++audioSettingsRuns; }
    int InitWaveEngine() override {
        ++waveInits;
        return waveInitResult;
    }
    void LoadRecordingFormat() override { ++formatLoads; }
    void SetUpRecorder(int mode, bool inFront) override { recorderSetUps.emplace_back(mode, inFront); }
    void OnDriverAudioData(const std::uint8_t* bytes, int length) override {
        driverAudio.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
    void OnDriverAudioFormat(const std::uint8_t* block, int length) override {
        driverFormats.emplace_back(reinterpret_cast<const char*>(block), length);
    }
    void EnablePolling(bool on) override { polling = on; }
    bool PollingEnabled() const override { return polling; }
    void PlaceWindows() override { ++placements; }
    int placements = 0;
    void SendFrequencyRead() override {
        ++readsSent;
        if (!sendReads) return;
        // Only the low byte of the stored address is used. With Indirizzo=112 the frame is FE FE
        // 70 E0 03 FD, the TX line the log checks look for.
        const std::uint8_t address = std::uint8_t(setup->settings().rigAddress);
        const std::uint8_t frame[] = {0xFE, 0xFE, address, 0xE0, 0x03, 0xFD};
        engine->QueueCommand(frame, sizeof frame, 0);
        if (!answerReads) return;
        // The radio answers as soon as the read is on the wire.
        QElapsedTimer t;
        t.start();
        while (!engine->IsInFlight() && t.elapsed() < 2000) QThread::yieldCurrentThread();
        // The reply goes from address to E0 with command 03 and five data bytes. These are the
        // bytes the tests compare window.answers against.
        const std::uint8_t answer[] = {0xFE, 0xFE, 0xE0, address, 0x03, 0x00, 0x50, 0x19, 0x14, 0x00, 0xFD};
        // Pushed straight into the engine, as if the serial or driver side had received it.
        engine->PushReceived(answer, sizeof answer);
    }
    // The link test's one-second pause, shortened: the pause is not what these tests look at.
    void PumpWait(int ms) override { pump(std::min(ms, 20)); }
    bool Closing() const override { return closing; }
    void OpenProgress(int, int, const QString&, ProgressLook look) override {
        ++progressOpened;
        progressLook = look;
    }
    void SetProgress(int pos) override { progressPositions.push_back(pos); }
    bool ProgressCancelled() override { return cancel; }
    void CloseProgress() override { ++progressClosed; }
    void OnCivFrame(const std::uint8_t* bytes, int length) override {
        civFrames.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }
    void OnSerialMessage(unsigned message, std::uintptr_t, std::intptr_t) override { serialMessages.push_back(message); }
    void OnDriverReceiveError() override { ++receiveErrors; }
    void ApplyFirstSettings(const ConnectionSettings&) override {}
    void ApplyPanelSettings(const ConnectionSettings&) override {}
    void OnDriverHelp(int context) override {
        helpContexts.push_back(context);
        // Stays true only if every help call came on the application's main thread. One call from
        // another thread turns it false for good.
        helpOnUiThread = helpOnUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

// The engine's calls into the main window: answers are taken and kept.
class AnswerWindow : public CommandEngineWindow {
public:
    explicit AnswerWindow(CGestCommand& engine) : engine_(engine) {}
    // Pops one answer per notification. length goes in holding the buffer size, and the answer is
    // kept with the length it holds afterwards.
    void OnAnswersReady() override {
        std::uint8_t buffer[256];
        int length = sizeof buffer;
        if (engine_.PopAnswer(buffer, length)) answers.emplace_back(reinterpret_cast<const char*>(buffer), length);
    }
    void OnAheadOfReadsSent(std::uint64_t) override {}
    void OnCommandIdle() override { ++idles; }
    std::vector<QByteArray> answers;
    int idles = 0;

private:
    CGestCommand& engine_;
};

// The simulated transceiver on the far end of a pseudo-terminal.
class RigOnPty {
public:
    // An IC7000 model at address 0x70, the same as Indirizzo=112 in the tests' settings, at 19200
    // baud.
    RigOnPty() : rig(vyxsim::RigModel::IC7000, 0x70) {
        rig.setBaudRate(19200);
        // What the simulated rig sends is written to the master, where the engine reads it from
        // the slave.
        rig.setOutputHandler([this](const std::uint8_t* data, int length) {
            pty.write(QByteArray(reinterpret_cast<const char*>(data), length));
        });
        // The reader thread feeds the rig whatever the engine writes to the slave. The 20 ms poll
        // lets it notice stop promptly. pty and rig are fully constructed before this thread
        // starts.
        reader = std::thread([this] {
            while (!stop) {
                pollfd p{pty.master(), POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
                std::uint8_t buf[256];
                const ssize_t n = ::read(pty.master(), buf, sizeof buf);
                if (n > 0) rig.feed(buf, int(n));
            }
        });
    }
    // The thread is joined before the output handler is cleared and before the members are
    // destroyed, so no feed or write runs against a destroyed rig or pty.
    ~RigOnPty() {
        stop = true;
        reader.join();
        rig.setOutputHandler(nullptr);
    }
    linktest::PtyPair pty;
    vyxsim::SimulatedRig rig;

private:
    std::atomic<bool> stop{false};
    std::thread reader;
};

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

}  // namespace

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No pause between driver reloads, so tests that reload a driver for each case stay fast;
        // TearDown puts back 500 ms.
        SetRigDriverReloadPauseMs(0);
        // Clears the scripted driver's environment so each test starts from its defaults.
        for (const char* v : {"VYX_SCRIPTED_INIT", "VYX_SCRIPTED_AUDIO", "VYX_SCRIPTED_DISABLE", "VYX_SCRIPTED_CONNECTED"})
            qunsetenv(v);
        // Puts the scripted driver library into the temporary Drivers folder under the name the
        // settings use.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VYX_SCRIPTED_DRIVER), folder.file(QStringLiteral("Drivers/Scripted.dll"))));
    }
    void TearDown() override {
        // The set-up holds references to the engine and the host, so it is destroyed before the
        // engine stops and the driver is freed.
        setup.reset();
        engine.Stop(true);
        FreeRigDriver();
        SetRigDriverReloadPauseMs(500);
        // Clears the global frame sink that the serial tests expect to point at the engine.
        SetCivFrameSink(nullptr);
    }
    // Settings with the recorder off unless a test says otherwise.
    void start(const QByteArray& settings) {
        QByteArray text = settings;
        // Appends Abilitato=0 only when the text has no such key, so the recorder stays off. A
        // test that writes the key keeps its own value.
        if (!text.contains("Abilitato")) text += "[AudioRecorder]\r\nAbilitato=0\r\n";
        folder.write(QStringLiteral("IC7000VYX.ini"), text);
        ini.SetPathName(folder.file(QStringLiteral("IC7000VYX.ini")));
        // A new set-up for each call. The host gets pointers to it and to the engine for
        // SendFrequencyRead.
        setup = std::make_unique<ConnectionSetup>(host, ini, engine, log, &window, &ui);
        host.setup = setup.get();
        host.engine = &engine;
    }
    int scripted(int which) {
        // Looks up the counter export in whichever library the set-up loaded. -100 signals that no
        // ScriptedCount was found.
        auto count = reinterpret_cast<int (*)(int)>(::dlsym(g_rigDriver.module, "ScriptedCount"));
        return count ? count(which) : -100;
    }
    // The log's own thread writes each line a moment after it was made: the file is read once it
    // has held still for a while (bounded).
    QByteArray logText() {
        // Stops at the first 100 ms interval without change, or after 50 tries, about five
        // seconds.
        QByteArray seen = folder.read(QStringLiteral("link.log"));
        for (int i = 0; i < 50; ++i) {
            QThread::msleep(100);
            const QByteArray now = folder.read(QStringLiteral("link.log"));
            if (now == seen) break;
            seen = now;
        }
        return seen;
    }
    // A Log= line pointing the debug log at link.log in the temporary folder.
    QByteArray logSetting() { return "Log=" + folder.file(QStringLiteral("link.log")).toLocal8Bit() + "\r\n"; }

    // Declaration order matters. folder, ini and engine are built before window, log and host,
    // which use them. setup comes last, so it is destroyed first.
    vyxtest::TempProgramFolder folder;
    CIni ini;
    QObject ui;
    CGestCommand engine;
    AnswerWindow window{engine};
    DebugLog log;
    FakeHost host;
    std::unique_ptr<ConnectionSetup> setup;
};

TEST_F(ConnectionTest, ConfigurationThatIsNotValidAsksToSetItNow) {
    // Yes runs the setup dialog and the set-up is tried again, whatever the dialog did (a
    // cancelled one brings the question back then); No ends the program.
    QByteArray binary;
    // 256 bytes running from 0xFF down to 0x00, a file that is not text.
    for (int i = 0; i < 256; ++i) binary += char(255 - i);
    const struct { const char* name; QByteArray ini; int answer; bool setupStores; int result; int setupRuns; } cases[] = {
        {"no port, no driver, Yes, stored", "[Setup]\r\nIndirizzo=112\r\n", IDYES, true, CONNECTION_TRY_AGAIN, 1},
        {"no port, no driver, Yes, cancelled", "[Setup]\r\nIndirizzo=112\r\n", IDYES, false, CONNECTION_TRY_AGAIN, 1},
        {"empty file, Yes, cancelled", "", IDYES, false, CONNECTION_TRY_AGAIN, 1},
        {"binary file, Yes, cancelled", binary, IDYES, false, CONNECTION_TRY_AGAIN, 1},
        {"carriage returns only, Yes, stored", QByteArray(64, '\r'), IDYES, true, CONNECTION_TRY_AGAIN, 1},
        {"no port, no driver, No", "[Setup]\r\nIndirizzo=112\r\n", IDNO, false, CONNECTION_NOT_VALID, 0},
        {"address 0", "[Setup]\r\nPorta=3\r\nIndirizzo=0\r\n", IDNO, false, CONNECTION_NOT_VALID, 0},
        {"address 256 is 0 in its low byte", "[Setup]\r\nPorta=3\r\nIndirizzo=256\r\n", IDNO, false,
         CONNECTION_NOT_VALID, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each case, so boxes and counters start empty; start() points it at the
        // new set-up again.
        host = FakeHost{};
        host.answers = {c.answer};
        if (c.setupStores)
            host.setupStores = [this] { ini.WriteBatch({{"Setup", "Porta", "3", false}, {"Setup", "Indirizzo", "112", false}}); };
        start(c.ini);
        EXPECT_EQ(setup->LoadSettings(0), c.result);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, QStringLiteral("Configuration not valid.\n\nSet now ?"));
        EXPECT_EQ(host.boxes[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(host.setupRuns, c.setupRuns);
        // driverSetupDone follows whether the dialog ran, not whether it stored anything.
        EXPECT_EQ(setup->driverSetupDone(), c.setupRuns == 1);
        EXPECT_FALSE(engine.IsRunning());
        // Released before the next case so it lets go of the ini and engine.
        setup.reset();
    }
}

TEST_F(ConnectionTest, SetupFirstRunsTheDialogAndTouchesNoLink) {
    start("[Setup]\r\nIndirizzo=112\r\nDriver=VyxDummy.dll - Dummy\r\n");
    // Argument 1 runs the setup dialog at once. No driver is loaded and no box is shown, even
    // though a valid driver is named.
    EXPECT_EQ(setup->LoadSettings(1), CONNECTION_TRY_AGAIN);
    EXPECT_EQ(host.setupRuns, 1);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_FALSE(RigDriverLoaded());
    EXPECT_FALSE(engine.IsRunning());
}

TEST_F(ConnectionTest, DummyDriverCarriesTheLinkWhenNoPortIsStored) {
    // Porta is missing: the driver is used, never COM1.
    start("[Setup]\r\nIndirizzo=112\r\nDriver=vyxdummy.dll - Dummy driver 1.0\r\n" + logSetting());
    // The driver file is named in lower case with another description than elsewhere, and the
    // dummy is still bound.
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    EXPECT_EQ(setup->comPort(), 0);
    EXPECT_TRUE(setup->driverMode());
    EXPECT_TRUE(setup->dummyDriver());
    EXPECT_TRUE(setup->driverHasPtt());
    EXPECT_FALSE(setup->driverHasAudio());
    EXPECT_FALSE(setup->offline());
    EXPECT_EQ(setup->catSerialEx(), nullptr);
    EXPECT_TRUE(host.noPorts.empty());
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_TRUE(engine.IsDriverMode());
    EXPECT_TRUE(host.polling);
    EXPECT_TRUE(setup->IsLinkUp());

    // Dummy mode: 100 ms, nothing measured.
    EXPECT_TRUE(setup->linkTestRunning()) << "answers are not parsed before the link test";
    // The dummy gives 100 ms without a link test, so no progress window opens.
    EXPECT_EQ(setup->MeasureLinkDelay(), 100);
    EXPECT_FALSE(setup->linkTestRunning());
    EXPECT_EQ(host.progressOpened, 0);
    EXPECT_TRUE(setup->ApplyLinkDelay(100));
    // Applying 100 ms stores it as CurrentSet Delay and sets the S-meter refresh to 200.
    EXPECT_EQ(ini.GetInt(QStringLiteral("S-Meter"), QStringLiteral("Refresh"), 0), 200);
    EXPECT_EQ(ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Delay"), 0), 100);

    // A frequency read goes out through DrvSendCommand; the answer comes back on the UI thread.
    host.SendFrequencyRead();
    // Pumped because the answer reaches the window through the UI thread's event loop.
    ASSERT_TRUE(pumpUntil([&] { return !window.answers.empty(); }));
    // answerReads is off here, so this reply comes from the dummy driver itself.
    EXPECT_EQ(window.answers[0], hex("fefee070030050191400fd"));

    const QByteArray text = logText();
    // The header shows COM0 because no port is stored, with the line defaults and 1000 ms before
    // any measurement.
    EXPECT_TRUE(text.startsWith("RTX : 0\r\nVersion : 1.25.0\r\nCOM Port : COM0,19200,8,N,1 RTS=1 DTR=1\r\nDelay : 1000ms\r\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("TX:FEFE70E003FD")) << text.constData();

    // A new set-up stops the driver before anything else.
    ini.WriteInt(QStringLiteral("Setup"), QStringLiteral("Porta"), 9);
    host.noPortChoice = NOPORT_EXIT;
    EXPECT_EQ(setup->LoadSettings(0), CONNECTION_NOT_VALID);
    EXPECT_FALSE(setup->driverMode());
    EXPECT_FALSE(setup->dummyDriver()) << "a serial link is measured, not taken as the dummy's";
    ASSERT_EQ(host.noPorts.size(), 1u);
    EXPECT_EQ(host.noPorts[0], std::make_pair(9, true));
}

TEST_F(ConnectionTest, DriverStartResults) {
    const struct {
        int init;
        int disable;
        int result;
        bool driverMode, recording, offline, asked;
        int recorderMode;
    } cases[] = {
        {3, 0, CONNECTION_LINK_UP, true, false, false, false, 1},
        {4, 0, CONNECTION_LINK_UP, true, false, true, false, 1},
        {13, 0, CONNECTION_LINK_UP, true, true, false, false, 1},
        {13, 1, CONNECTION_LINK_UP, true, true, false, false, 0},
        {14, 1, CONNECTION_LINK_UP, true, true, true, false, 0},
        {10, 0, CONNECTION_NOT_VALID, false, true, false, true, 1},
        {0, 0, CONNECTION_NOT_VALID, false, false, false, true, 1},
        {-2, 0, CONNECTION_LINK_UP, true, false, false, false, 1},  // a start like any other
        {-12, 0, CONNECTION_LINK_UP, true, false, false, false, 1},
        {-1, 0, CONNECTION_END_PROGRAM, false, false, false, false, 1},
        {-11, 0, CONNECTION_END_PROGRAM, false, true, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.init);
        // The scripted driver reads these at DrvInit, so they must be set before LoadSettings
        // loads it.
        qputenv("VYX_SCRIPTED_INIT", QByteArray::number(c.init));
        qputenv("VYX_SCRIPTED_DISABLE", QByteArray::number(c.disable));
        host = FakeHost{};
        // Abilitato=1 turns the recorder on, so the resulting mode and the wave engine start can
        // be checked.
        start("[Setup]\r\nIndirizzo=112\r\nPorta=0\r\nDriver=Scripted.dll - scripted\r\n[AudioRecorder]\r\nAbilitato=1\r\n");
        EXPECT_EQ(setup->LoadSettings(0), c.result);
        EXPECT_EQ(setup->driverMode(), c.driverMode);
        EXPECT_EQ(setup->driverRecording(), c.recording);
        EXPECT_EQ(setup->offline(), c.offline);
        EXPECT_EQ(host.boxes.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(host.boxes[0].text, QStringLiteral("Error in external driver.\n\nSet now ?"));
        }
        if (c.result == CONNECTION_LINK_UP) {
            EXPECT_EQ(setup->audioRecorderMode(), c.recorderMode);
            // The wave engine is started once unless the recorder mode came out 0.
            EXPECT_EQ(host.waveInits, c.recorderMode == 0 ? 0 : 1);
        }
        EXPECT_TRUE(host.noPorts.empty()) << "a driver set-up never opens a COM port";
        setup.reset();
        // Stopped for each case so the next LoadSettings starts from an idle engine.
        engine.Stop(true);
    }
}

TEST_F(ConnectionTest, UtcOffsetIsAutoOrTheNumberTheTextBeginsWith) {
    const struct { const char* text; int hours; } cases[] = {
        {"AUTO", 127}, {"auto", 0}, {"+2", 2}, {"-5", -5}, {" 3", 3}, {"5.5", 5}, {"2h", 2}, {"x", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host = FakeHost{};
        start("[Setup]\r\nIndirizzo=112\r\nDriver=VyxDummy.dll - Dummy\r\nUTCOffset=" + QByteArray(c.text) + "\r\n");
        ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
        EXPECT_EQ(setup->settings().utcOffsetHours, c.hours);
        setup.reset();
        engine.Stop(true);
    }
}

TEST_F(ConnectionTest, DriverThatCannotBeBoundAsksToSetIt) {
    // Missing file, a name that is not a bare file name, a library without all entry points.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VYX_PARTIAL_DRIVER), folder.file(QStringLiteral("Drivers/Partial.dll"))));
    const struct { const char* driver; int answer; int result; } cases[] = {
        {"Missing.dll - x", IDYES, CONNECTION_SETUP_FIRST},
        {"Missing.dll - x", IDNO, CONNECTION_NOT_VALID},
        {"../Drivers/VyxDummy.dll - x", IDNO, CONNECTION_NOT_VALID},
        {"Partial.dll - x", IDYES, CONNECTION_SETUP_FIRST},
        {"COM3", IDNO, CONNECTION_NOT_VALID},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        host = FakeHost{};
        host.answers = {c.answer};
        start("[Setup]\r\nIndirizzo=112\r\nPorta=0\r\nDriver=" + QByteArray(c.driver) + "\r\n");
        // Yes maps to SETUP_FIRST and No to NOT_VALID. Either way the driver stays unloaded.
        EXPECT_EQ(setup->LoadSettings(0), c.result);
        ASSERT_EQ(host.boxes.size(), 1u);
        EXPECT_EQ(host.boxes[0].text, QStringLiteral("Error in external driver.\n\nSet now ?"));
        EXPECT_FALSE(RigDriverLoaded());
        EXPECT_FALSE(setup->driverMode());
        setup.reset();
    }
}

TEST_F(ConnectionTest, LocalAudioQuestionsAndTheDriverThatCarriesAudio) {
    struct Case {
        const char* name;
        QByteArray ini;
        const char* audio;
        std::deque<int> answers;
        int waveInit;
        // Boxes shown, audio settings runs, wave engine starts and the recorder mode that results.
        int boxes, audioSettingsRuns, waveInits, recorderMode;
    };
    const QByteArray driver = "[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\n";
    // In the fail-then-Yes row the wave engine fails twice. The second box is answered No, which
    // leaves the recorder off, mode 0.
    const std::vector<Case> cases = {
        {"mode 2 asks each time, Yes opens the settings and asks again", driver + "[AudioRecorder]\r\nAbilitato=2\r\n", "0",
         {IDYES, IDNO}, 0, 2, 1, 1, 2},
        {"mode 1 starts the wave engine without asking", driver + "[AudioRecorder]\r\nAbilitato=1\r\n", "0", {}, 0, 0, 0, 1, 1},
        {"wave engine fails, No: recorder off", driver + "[AudioRecorder]\r\nAbilitato=1\r\n", "0", {IDNO}, 1, 1, 0, 1, 0},
        {"wave engine fails, Yes: settings, then tried again", driver + "[AudioRecorder]\r\nAbilitato=1\r\n", "0",
         {IDYES, IDNO}, 1, 2, 1, 2, 0},
        {"a driver with audio: nothing asked", driver + "[AudioRecorder]\r\nAbilitato=2\r\n", "1", {}, 0, 0, 0, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Whether the scripted driver claims audio. With 1, the local recorder questions are
        // skipped.
        qputenv("VYX_SCRIPTED_AUDIO", c.audio);
        host = FakeHost{};
        host.answers = c.answers;
        host.waveInitResult = c.waveInit;
        start(c.ini);
        EXPECT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
        EXPECT_EQ(int(host.boxes.size()), c.boxes);
        EXPECT_EQ(host.audioSettingsRuns, c.audioSettingsRuns);
        EXPECT_EQ(host.waveInits, c.waveInits);
        EXPECT_EQ(setup->audioRecorderMode(), c.recorderMode);
        // Only when the wave engine fails is the first box the audio error.
        if (c.waveInit != 0) {
            EXPECT_EQ(host.boxes[0].text, QStringLiteral("Error in the initialization of the audio support.\nChange the audio parameters ?"));
        }
        setup.reset();
        engine.Stop(true);
    }
}

TEST_F(ConnectionTest, PortThatDoesNotOpenOffersSetupExitOrOffline) {
    const struct { int choice; int result; bool offline; } cases[] = {
        {NOPORT_SETUP, CONNECTION_SETUP_FIRST, false},
        {NOPORT_EXIT, CONNECTION_NOT_VALID, false},
        {NOPORT_OFFLINE, CONNECTION_LINK_UP, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        host = FakeHost{};
        host.noPortChoice = c.choice;
        // COM41 is mapped to a path that does not exist, so opening fails and ShowNoPort is asked
        // with setup offered.
        start("[Setup]\r\nIndirizzo=112\r\nPorta=41\r\n[SerialDevices]\r\nCOM41=" +
              folder.file(QStringLiteral("no-such-tty")).toLocal8Bit() + "\r\n");
        EXPECT_EQ(setup->LoadSettings(0), c.result);
        ASSERT_EQ(host.noPorts.size(), 1u);
        EXPECT_EQ(host.noPorts[0], std::make_pair(41, true));
        EXPECT_EQ(setup->offline(), c.offline);
        EXPECT_EQ(host.offlineShown, c.offline ? 1 : 0);
        EXPECT_EQ(setup->catSerialEx(), nullptr);
        if (c.offline) {
            // Off line the engine runs without a port and the link test ends at once.
            EXPECT_TRUE(engine.IsRunning());
            EXPECT_EQ(setup->MeasureLinkDelay(), -1);
        }
        setup.reset();
        engine.Stop(true);
    }
}

// Runs each serial test with PortaModo 0 and 1; the instances are named SerialEx and SerialPort.
class ConnectionOnPty : public ConnectionTest, public ::testing::WithParamInterface<int> {};

TEST_P(ConnectionOnPty, SerialEngineTalksToTheRadioAndTheLinkIsMeasured) {
    // The radio is created before start(), so its slave path exists when it is written into
    // SerialDevices.
    RigOnPty radio;
    start("[Setup]\r\nIndirizzo=112\r\nPorta=7\r\nBaud=19200\r\nRTS=0\r\nDTR=1\r\nPortaModo=" +
          QByteArray::number(GetParam()) + "\r\n" + logSetting() + "[SerialDevices]\r\nCOM7=" +
          radio.pty.slavePath().toLocal8Bit() + "\r\n");
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    EXPECT_TRUE(host.noPorts.empty());
    EXPECT_FALSE(setup->driverMode());
    const TtyDevice* tty = nullptr;
    // PortaModo selects which engine owns the CAT port; the other accessor must stay null.
    if (GetParam()) {
        ASSERT_NE(setup->catSerialPort(), nullptr);
        EXPECT_EQ(setup->catSerialEx(), nullptr);
        tty = &setup->catSerialPort()->device();
    } else {
        ASSERT_NE(setup->catSerialEx(), nullptr);
        EXPECT_EQ(setup->catSerialPort(), nullptr);
        tty = &setup->catSerialEx()->device();
    }
    EXPECT_EQ(tty->path(), radio.pty.slavePath());
    // The stored Baud, RTS=0 and DTR=1 reach the device.
    EXPECT_EQ(tty->line().baud, 19200);
    EXPECT_TRUE(tty->dtrRaised());
    EXPECT_FALSE(tty->rtsRaised());
    // Frames received by the serial engine are routed to the command engine through the global
    // sink.
    EXPECT_EQ(GetCivFrameSink(), &engine);

    const int delay = setup->MeasureLinkDelay();
    // The delay comes from real round trips to the simulated rig, so only a range is checked.
    EXPECT_GE(delay, 5);
    EXPECT_LT(delay, 3000);
    EXPECT_EQ(host.progressOpened, 1);
    EXPECT_EQ(host.progressClosed, 1);
    EXPECT_EQ(host.progressPositions, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // Its text without the position, and Abort there to end it.
    EXPECT_FALSE(host.progressLook.showPosition);
    EXPECT_EQ(host.progressLook.abort, ProgressAbort::Offered);
    EXPECT_EQ(host.delayText, QStringLiteral("%1 ms").arg(delay));
    EXPECT_FALSE(setup->linkTestRunning());
    EXPECT_FALSE(setup->readingAll());
    // Counts the link test's reads that reached the rig.
    EXPECT_GE(radio.rig.counters().framesForRig, 5);
    ASSERT_TRUE(setup->ApplyLinkDelay(delay));
    // The measured delay becomes the reply wait, and twice that becomes the idle period.
    EXPECT_EQ(setup->replyWaitMs(), delay);
    EXPECT_EQ(setup->idlePeriodMs(), 2 * delay);
    EXPECT_EQ(ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Delay"), 0), delay);

    const QByteArray text = logText();
    EXPECT_TRUE(text.startsWith("RTX : 0\r\nVersion : 1.25.0\r\nCOM Port : COM7,19200,8,N,1 RTS=0 DTR=1\r\nDelay : 1000ms\r\n"))
        << text.constData();
    EXPECT_TRUE(text.contains("TX:FEFE70E003FD")) << text.constData();
    // The computed time-out line carries the same number of ms as the returned delay.
    EXPECT_TRUE(text.contains("\r\nTimeout calcolato:" + QByteArray::number(delay) + "ms\r\n")) << text.constData();

    // A second set-up closes the port and opens it again.
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    window.answers.clear();
    host.SendFrequencyRead();
    ASSERT_TRUE(pumpUntil([&] { return !window.answers.empty(); }));
    EXPECT_EQ(window.answers[0], hex("fefee070030050191400fd"));
    // The window heard of nothing it would not act on: no notice for each chunk of the line.
    QCoreApplication::processEvents();
    // Any message that reached the host must be a serial error, so ordinary receive notices are
    // not forwarded.
    for (unsigned m : host.serialMessages) EXPECT_EQ(m, unsigned(WM_SERIAL_ERROR)) << std::hex << m;
}

TEST_P(ConnectionOnPty, AuxiliaryPortSwitchesItsLines) {
    RigOnPty radio;
    linktest::PtyPair aux;
    start("[Setup]\r\nIndirizzo=112\r\nPorta=7\r\nPortaModo=" + QByteArray::number(GetParam()) +
          "\r\n[SerialDevices]\r\nCOM7=" + radio.pty.slavePath().toLocal8Bit() + "\r\nCOM8=" +
          aux.slavePath().toLocal8Bit() + "\r\n");
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    // Return codes as pinned here: 1 for port 0, 2 for the CAT port's own number, 4 for a number
    // with no mapped device. 0 means opened, and 3 comes while an aux port is already open.
    EXPECT_EQ(setup->OpenAuxPort(0), 1);
    EXPECT_EQ(setup->OpenAuxPort(7), 2);
    EXPECT_EQ(setup->OpenAuxPort(250), 4) << "COM250 maps to no device";
    ASSERT_EQ(setup->OpenAuxPort(8), 0);
    EXPECT_EQ(setup->auxPortNumber(), 8);
    EXPECT_EQ(setup->OpenAuxPort(9), 3);
    const TtyDevice& tty = GetParam() ? setup->auxSerialPort()->device() : setup->auxSerialEx()->device();
    EXPECT_EQ(tty.path(), aux.slavePath());
    // The aux port opens with both lines low.
    EXPECT_FALSE(tty.dtrRaised());
    EXPECT_FALSE(tty.rtsRaised());

    // Each row gives DTR or RTS, a selector, a value and the expected result. RTS with selector 0
    // and selector 2 are rejected with -1.
    const struct { bool dtr; int selector; int value; int result; } cases[] = {
        {true, 0, 1, 0}, {false, 0, 1, -1}, {true, 1, 0, 0}, {false, 1, 0, 0}, {true, 2, 1, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(setup->SetLine(c.dtr, c.selector, c.value), c.result) << c.dtr << c.selector;
    // The aux DTR is raised after the rows, while the CAT port's lines stay low.
    EXPECT_TRUE(tty.dtrRaised());
    EXPECT_FALSE(tty.rtsRaised());
    const TtyDevice& cat = GetParam() ? setup->catSerialPort()->device() : setup->catSerialEx()->device();
    EXPECT_FALSE(cat.dtrRaised());
    EXPECT_FALSE(cat.rtsRaised());

    setup->CloseAuxPort();
    EXPECT_EQ(setup->auxPortNumber(), 0);
    // With no aux port open, SetLine fails.
    EXPECT_EQ(setup->SetLine(true, 0, 1), -1);
    // Closing released COM8, so it opens again with result 0.
    EXPECT_EQ(setup->OpenAuxPort(8), 0) << "the port was given back";
}

INSTANTIATE_TEST_SUITE_P(BothEngines, ConnectionOnPty, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("SerialPort") : std::string("SerialEx"); });

TEST_F(ConnectionTest, LatencySettingReplacesTheMeasurement) {
    // Latency=250 replaces the measurement: no progress opens, no read is sent, and the delay text
    // shows 250 ms.
    start("[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\nLatency=250\r\n");
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    EXPECT_EQ(setup->MeasureLinkDelay(), 250);
    EXPECT_EQ(host.progressOpened, 0);
    EXPECT_EQ(host.readsSent, 0);
    EXPECT_EQ(host.delayText, QStringLiteral("250 ms"));
}

// The driver's audio stops for the link test. A test that times out starts it again; one that
// is aborted (Cancel, the program closing, the driver without its connection) leaves it stopped,
// as the link it would carry is being given up.
TEST_F(ConnectionTest, LinkTestStopsTheDriversAudioAndOnlyATimeOutStartsItAgain) {
    const struct { const char* name; bool cancel; bool closing; const char* connected; bool aborted; } cases[] = {
        {"Cancel", true, false, "1", true},
        {"closing", false, true, "1", true},
        {"driver reports no connection", false, false, "0", true},
        {"test read unanswered", false, false, "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("VYX_SCRIPTED_AUDIO", "1");
        qputenv("VYX_SCRIPTED_CONNECTED", c.connected);
        host = FakeHost{};
        host.cancel = c.cancel;
        host.closing = c.closing;
        // Polling is on before the test, so the check below shows it is on again afterwards.
        host.polling = true;
        start("[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\n" + logSetting());
        ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
        // Every case ends in -1: three aborts and one unanswered read, since the scripted driver
        // never answers on the link.
        EXPECT_EQ(setup->MeasureLinkDelay(), -1);
        // ScriptedCount 2 and 3 count DrvAudioStop and DrvAudioStart calls.
        EXPECT_EQ(scripted(2), 1) << "audio stopped for the test";
        EXPECT_EQ(scripted(3), c.aborted ? 0 : 1) << "started again only after a time-out";
        EXPECT_EQ(host.progressOpened, host.progressClosed);
        EXPECT_TRUE(host.polling);
        EXPECT_FALSE(setup->linkTestRunning());
        EXPECT_FALSE(setup->readingAll());
        // Only the time-out writes a Timeout line to the log.
        EXPECT_EQ(logText().contains("Timeout"), !c.aborted) << "an abort writes no log line";
        setup.reset();
        engine.Stop(true);
    }
}

TEST_F(ConnectionTest, ImplausiblyFastLinkFallsBackAfterBoundedRetries) {
    start("[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\n");
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    host.answerReads = true;
    // Every answered measurement is too fast to believe.
    setup->setMinBelievableDelayMs(600000);
    // With the minimum set to ten minutes, every answered measurement is rejected. The set-up
    // gives up after kMaxMeasureRuns runs and returns kFallbackDelayMs, shown as 100 ms.
    EXPECT_EQ(setup->MeasureLinkDelay(), ConnectionSetup::kFallbackDelayMs);
    EXPECT_EQ(host.progressOpened, ConnectionSetup::kMaxMeasureRuns);
    EXPECT_EQ(host.progressClosed, ConnectionSetup::kMaxMeasureRuns);
    // Each run sends five reads.
    EXPECT_EQ(host.readsSent, 5 * ConnectionSetup::kMaxMeasureRuns);
    EXPECT_EQ(host.delayText, QStringLiteral("100 ms"));
}

// A read the radio never answers leaves the engine idle once it is given up; it is still the
// test read's time-out, not a measured delay.
TEST_F(ConnectionTest, UnansweredTestReadTimesOut) {
    start("[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\n" + logSetting());
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    host.polling = true;
    EXPECT_EQ(setup->MeasureLinkDelay(), -1);
    EXPECT_EQ(host.readsSent, 1) << "the first unanswered read ends the test";
    // The engine drops the unanswered read when it gives up on it.
    EXPECT_GE(engine.DroppedCount(), 1);
    EXPECT_TRUE(logText().endsWith("Timeout invio comando nel test di velocit\xE0\r\n")) << logText().constData();
    EXPECT_FALSE(logText().contains("Timeout calcolato"));
    EXPECT_TRUE(host.polling);
    EXPECT_FALSE(setup->linkTestRunning());
    EXPECT_EQ(host.progressOpened, host.progressClosed);
    // A failed test stores no delay.
    EXPECT_FALSE(ini.KeyExists(QStringLiteral("CurrentSet"), QStringLiteral("Delay")));
}

TEST_F(ConnectionTest, FailedMeasurementOffersExitOrOffline) {
    start("[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\n");
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    host.noPortChoice = NOPORT_EXIT;
    // A failed measurement offers the no-port choice for port 0 without setup. Exit returns false;
    // Offline returns true and sets the set-up offline.
    EXPECT_FALSE(setup->ApplyLinkDelay(-1));
    EXPECT_EQ(host.noPorts.back(), std::make_pair(0, false));
    EXPECT_FALSE(setup->offline());
    host.noPortChoice = NOPORT_OFFLINE;
    EXPECT_TRUE(setup->ApplyLinkDelay(-1));
    EXPECT_TRUE(setup->offline());
    EXPECT_EQ(host.offlineShown, 1);
    EXPECT_FALSE(ini.KeyExists(QStringLiteral("CurrentSet"), QStringLiteral("Delay")));
}

TEST_F(ConnectionTest, DriverMessagesReachTheWindowOnItsThread) {
    start("[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\n" + logSetting());
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    // ScriptedSend calls the host's sendMessage from the caller's thread, standing in for a driver
    // thread.
    auto send = reinterpret_cast<std::intptr_t (*)(unsigned, std::uintptr_t, std::intptr_t)>(
        ::dlsym(g_rigDriver.module, "ScriptedSend"));
    ASSERT_NE(send, nullptr);
    // Rx slot 3 of the scripted driver's 32 buffers. lParam 3 in WM_DRIVER_DATA names it and
    // wParam carries the byte count.
    auto* slot = reinterpret_cast<std::uint8_t*>(g_rigDriver.DrvGetBuffRx(3));
    const QByteArray frame = hex("fefee07003fd");
    std::memcpy(slot, frame.constData(), std::size_t(frame.size()));
    std::atomic<bool> done{false};
    // The driver's own thread sends and waits until the window copied the slot.
    std::thread driverThread([&] {
        // Help context 4711 must reach OnDriverHelp on the UI thread, though it is sent from this
        // one.
        send(WM_DRIVER_HELP, 4711, 0);
        // Byte counts outside 1..256: the debug log's receive error and the window's.
        send(WM_DRIVER_DATA, 0, 3);
        send(WM_DRIVER_DATA, 257, 3);
        // Only this block, with a count inside the allowed range, reaches the engine.
        send(WM_DRIVER_DATA, std::uintptr_t(frame.size()), 3);
        std::memset(slot, 0, 256);  // the slot may be reused once the message returned
        done = true;
    });
    // The UI thread pumps so the messages blocked in send can be handled.
    ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
    driverThread.join();
    EXPECT_EQ(host.helpContexts, std::vector<int>{4711});
    EXPECT_TRUE(host.helpOnUiThread);
    // Counts 0 and 257 each produce one window receive error and one RX:Error log line.
    EXPECT_EQ(host.receiveErrors, 2);
    EXPECT_EQ(logText().count("RX:Error "), 2) << logText().constData();
    // The block went to the engine, which hands the radio's frame to the window.
    ASSERT_TRUE(pumpUntil([&] { return !window.answers.empty(); }));
    EXPECT_EQ(window.answers[0], frame);
}

// A block the driver sends goes to the engine through the window's thread: the driver's thread
// waits until the window has taken it.
TEST_F(ConnectionTest, DriverDataReachesTheEngineThroughTheWindowsThread) {
    start("[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\n" + logSetting());
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    auto send = reinterpret_cast<std::intptr_t (*)(unsigned, std::uintptr_t, std::intptr_t)>(
        ::dlsym(g_rigDriver.module, "ScriptedSend"));
    ASSERT_NE(send, nullptr);
    // Slot 5 this time; lParam 5 tells the host which buffer to copy.
    auto* slot = reinterpret_cast<std::uint8_t*>(g_rigDriver.DrvGetBuffRx(5));
    const QByteArray frame = hex("fefee07003fd");
    std::memcpy(slot, frame.constData(), std::size_t(frame.size()));
    std::atomic<bool> done{false};
    std::thread driverThread([&] {
        send(WM_DRIVER_DATA, std::uintptr_t(frame.size()), 5);
        std::memset(slot, 0, 256);
        done = true;
    });
    // This (the window's) thread does not pump meanwhile: the driver waits for it.
    for (int i = 0; i < 300 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool returnedWithoutTheWindow = done.load();
    // The window handles the message: the block is copied before the driver goes on.
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    driverThread.join();
    EXPECT_FALSE(returnedWithoutTheWindow) << "the block went past the window's thread";
    ASSERT_TRUE(pumpUntil([&] { return !window.answers.empty(); }));
    EXPECT_EQ(window.answers[0], frame);
}

TEST_F(ConnectionTest, DriverStopsWithTheNextSetupAndAuxRequestsGoToIt) {
    start("[Setup]\r\nIndirizzo=112\r\nDriver=Scripted.dll - s\r\n");
    ASSERT_EQ(setup->LoadSettings(0), CONNECTION_LINK_UP);
    // In driver mode the aux request goes to DrvOpenCom with port 5. The DTR and RTS values 1 and
    // 2 reach the driver as given.
    EXPECT_EQ(setup->OpenAuxPort(5), 0);
    EXPECT_EQ(scripted(5), 5);
    EXPECT_EQ(setup->SetLine(true, 0, 1), 0);
    EXPECT_EQ(setup->SetLine(false, 1, 2), 0);
    EXPECT_EQ(scripted(7), 1);
    EXPECT_EQ(scripted(8), 2);
    // Closing the aux port calls DrvCloseCom once but does not stop the driver.
    setup->CloseAuxPort();
    EXPECT_EQ(scripted(6), 1);
    EXPECT_EQ(scripted(1), 0);
    // ClosePorts stops the driver and the engine.
    setup->ClosePorts();
    EXPECT_EQ(scripted(1), 1) << "DrvStop";
    EXPECT_FALSE(setup->driverMode());
    EXPECT_FALSE(engine.IsRunning()) << "the engine no longer calls into the stopped driver";
}
