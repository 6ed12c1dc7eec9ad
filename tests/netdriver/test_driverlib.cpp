// Drivers/VYXClient2.dll loaded as the program loads it (by name from Setup\Driver through the
// program's binding) from a temporary program folder, talking to the LAN test server with the
// simulated transceiver behind it.
#include "TestSupport.h"
#include "app/RigDriver.h"
#include "platform/TerminationSignals.h"
#include "simulator/lanserver/LanRigBridge.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QSettings>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <unistd.h>

using namespace vyx;
using vyxsim::LanServer;

namespace {

// Everything written to standard error (where the driver prints its message boxes in test mode)
// while the object lives.
class StderrCapture {
public:
    StderrCapture() {
        file_.open();
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(file_.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    QByteArray text() {
        std::fflush(stderr);
        QFile f(file_.fileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// Once a visible top-level window named `name` exists, sets its line edits from `edits` (control
// id -> text) and clicks the button `button`. The watch ends with `owner`.
void answerDialog(QObject* owner, const QString& name, const QMap<QString, QString>& edits, const QString& button) {
    auto* timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, name, edits, button] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != name || !w->isVisible())
                continue;
            timer->stop();
            for (auto it = edits.begin(); it != edits.end(); ++it)
                if (auto* e = w->findChild<QLineEdit*>(it.key()))
                    e->setText(it.value());
            if (auto* b = w->findChild<QPushButton*>(button))
                b->click();
            return;
        }
    });
    timer->start();
}

class DriverLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("VYX_TEST_MESSAGE_BOXES", "1");
        ASSERT_TRUE(server.start());
        QSettings host(QStringLiteral("OSTREL"), QStringLiteral("IC7000VYX"));
        host.setValue(QStringLiteral("Setup/LastPath"), folder.path() + QStringLiteral("/"));
        host.sync();
        writeIni("[Setup]\r\nLanguage=Test.lng\r\nIndirizzo=112\r\n"
                 "[VYXClient2]\r\nServer=127.0.0.1\r\nPort=" + QByteArray::number(server.port()) +
                 "\r\nAudioOn=0\r\nAutoConnect=1\r\n");
        folder.write(QStringLiteral("Drivers/VYXClient2Test.lng"),
                     "#IC7000VYX-LANGUAGE# Test\r\n\"Wrong Password\"=\"Falsches Kennwort\"\r\n");
        QString error;
        ASSERT_TRUE(LoadDriverFromSetting(QStringLiteral("VYXClient2.dll - Client for lan CAT Control 2.0.0.1"),
                                          &dummy, &error))
            << error.toStdString();
        window = std::make_unique<QObject>();
        RigDriverHostWindow::Handlers h;
        h.pushReceived = [this](const std::uint8_t* b, int n) { received.append(reinterpret_cast<const char*>(b), n); };
        h.receiveError = [this] { ++receiveErrors; };
        hostWindow = std::make_unique<RigDriverHostWindow>(window.get(), h);
    }
    void TearDown() override {
        if (hostWindow)
            hostWindow->StopDriver();
        hostWindow.reset();
        FreeRigDriver();
        server.stop();
    }
    void writeIni(const QByteArray& text) { folder.write(QStringLiteral("IC7000VYX.ini"), text); }
    int init() { return g_rigDriver.DrvInit(hostWindow->handle(), WM_DRIVER_DATA, WM_DRIVER_AUDIO, WM_DRIVER_HELP); }
    int send(const char* hex) {
        const QByteArray f = QByteArray::fromHex(hex);
        return g_rigDriver.DrvSendCommand(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()));
    }

    vyxtest::TempProgramFolder folder;
    vyxsim::SimulatedRig rig;
    LanServer server;
    vyxsim::LanRigBridge bridge{server, rig};
    bool dummy = true;
    std::unique_ptr<QObject> window;
    std::unique_ptr<RigDriverHostWindow> hostWindow;
    QByteArray received;
    int receiveErrors = 0;
    QObject watchers;
};

}  // namespace

TEST_F(DriverLibrary, AnswersTheQueriesBeforeAnySession) {
    EXPECT_FALSE(dummy);
    EXPECT_EQ(g_rigDriver.DrvIsConnected(), 0);
    EXPECT_EQ(g_rigDriver.DrvIsSupportPTT(), 1);
    EXPECT_EQ(g_rigDriver.DrvSupportMainRecording(), 0);
    EXPECT_EQ(g_rigDriver.DrvSupportRecording(), 0);
    char a[8] = {}, b[8] = {};
    EXPECT_EQ(g_rigDriver.DrvRecording(1, a, b, 0, 0), 0);
    EXPECT_EQ(g_rigDriver.DrvSendWav("x.wav"), 0);
    EXPECT_EQ(g_rigDriver.DrvDisableLocalRecorder(), 1);
    // Nothing can go out without a session.
    EXPECT_EQ(send("fefe70e003fd"), 0);
    EXPECT_EQ(g_rigDriver.DrvOpenCom(1), 0);
    EXPECT_EQ(g_rigDriver.DrvCloseCom(), 0);
    EXPECT_EQ(g_rigDriver.DrvSetDTR(0, 1), 0);
    EXPECT_EQ(g_rigDriver.DrvSetRTS(0, 1), 0);
    g_rigDriver.DrvPTT(1);
    g_rigDriver.DrvAudioPause(1);
    g_rigDriver.DrvAudioStop();
    g_rigDriver.DrvAudioStart();
    g_rigDriver.DrvRecMessage(0, 10);
    g_rigDriver.DrvStop();  // no session: nothing to do
    // Full pointers into this process's ring and audio area; slots 256 bytes apart.
    const std::intptr_t slot0 = g_rigDriver.DrvGetBuffRx(0);
    ASSERT_NE(slot0, 0);
    EXPECT_EQ(g_rigDriver.DrvGetBuffRx(5) - slot0, 1280);
    EXPECT_EQ(g_rigDriver.DrvGetBuffRx(32), 0);
    EXPECT_NE(g_rigDriver.DrvGetBuffAudio(0), 0);
    EXPECT_EQ(g_rigDriver.DrvGetBuffAudio(100) - g_rigDriver.DrvGetBuffAudio(0), 100);
    reinterpret_cast<std::uint8_t*>(slot0)[255] = 0x5A;  // the whole slot is ours
    EXPECT_EQ(server.connections(), 0);
    // The driver keeps its own folder in its profile.
    EXPECT_EQ(QSettings("OSTREL", "VYXClient2").value("Setup/LastPath").toString(), folder.file("Drivers") + "/");
}

TEST_F(DriverLibrary, SessionCarriesCivAndPttToTheRadioAndReportsTheDrop) {
    ASSERT_EQ(init(), 13);  // AutoConnect: the Access Control dialog connects at once
    ASSERT_TRUE(QTest::qWaitFor([] { return g_rigDriver.DrvIsConnected() != 0; }, 3000));
    EXPECT_EQ(g_rigDriver.DrvIsSupportAudio(), 0);  // AudioOn=0

    // The server asks for the version: the library answers with its own, 2.0.0.1 as 2.0.1.
    server.sendFrame(vyx::net::LAN_VERSION_REQUEST);
    ASSERT_TRUE(server.waitForType(vyx::net::LAN_VERSION, 2000));
    for (const auto& f : server.frames()) {
        if (f.type == vyx::net::LAN_VERSION) {
            EXPECT_EQ(f.payload, "2.0.1");
        }
    }

    // Read the frequency: the radio's answer comes back through the ring to the host.
    EXPECT_EQ(send("fefe70e003fd"), 1);
    const int hz = rig.state().frequency();
    ASSERT_GT(hz, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains(QByteArray::fromHex("fefee07003")); }, 3000))
        << received.toHex().constData();
    // Set 14.195.000 Hz: five BCD bytes, least significant first; the radio says FB.
    received.clear();
    EXPECT_EQ(send("fefe70e0050050191400fd"), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains(QByteArray::fromHex("fefee070fbfd")); }, 3000));
    EXPECT_EQ(rig.state().frequency(), 14195000);
    EXPECT_EQ(receiveErrors, 0);

    g_rigDriver.DrvPTT(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.state().transmitting; }, 2000));
    g_rigDriver.DrvPTT(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.state().transmitting; }, 2000));
    EXPECT_EQ(g_rigDriver.DrvOpenCom(2), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openComPort() == 2; }, 2000));
    EXPECT_EQ(g_rigDriver.DrvCloseCom(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openComPort() == -1; }, 2000));

    // The Access Control dialog stored what it connected with, in the driver's own section.
    const QByteArray ini = folder.read(QStringLiteral("IC7000VYX.ini"));
    EXPECT_TRUE(ini.startsWith("[Setup]\r\nLanguage=Test.lng\r\nIndirizzo=112\r\n[VYXClient2]\r\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("AutoConnect=1")) << ini.constData();
    EXPECT_TRUE(ini.contains("Password=")) << ini.constData();
    EXPECT_FALSE(ini.contains("OSTREL")) << ini.constData();  // only ever scrambled

    server.dropClient();
    EXPECT_TRUE(QTest::qWaitFor([] { return g_rigDriver.DrvIsConnected() == 0; }, 3000));
    hostWindow->StopDriver();
    EXPECT_EQ(send("fefe70e003fd"), 0);
}

TEST_F(DriverLibrary, RefusedLoginSpeaksTheHostsLanguageAndEndsTheSession) {
    server.setPassword("another");
    StderrCapture err;
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([&] { return err.text().contains("message box"); }, 3000));
    EXPECT_TRUE(err.text().contains("message box: VYXClient2: Falsches Kennwort")) << err.text().constData();
    err.restore();
    EXPECT_TRUE(server.waitForDisconnect(3000));
    EXPECT_EQ(g_rigDriver.DrvIsConnected(), 0);
    EXPECT_TRUE(server.types().contains(vyx::net::LAN_PTT));
}

TEST_F(DriverLibrary, TheDialogsDecideWhatTheStartReturns) {
    const QByteArray port = QByteArray::number(server.port());
    // No server: the setup dialog opens; Cancel gives 10.
    writeIni("[Setup]\r\nLanguage=English.lng\r\n");
    answerDialog(&watchers, "2001", {}, "2");
    EXPECT_EQ(init(), 10);
    // Off-Line: 14 and nothing on the network; Exit: -11.
    writeIni("[VYXClient2]\r\nServer=127.0.0.1\r\nPort=" + port + "\r\nAudioOn=0\r\n");
    answerDialog(&watchers, "2007", {}, "2011");
    EXPECT_EQ(init(), 14);
    EXPECT_EQ(g_rigDriver.DrvIsSupportAudio(), 0);
    answerDialog(&watchers, "2007", {}, "2");
    EXPECT_EQ(init(), -11);
    EXPECT_EQ(server.connections(), 0);
    // Connect by hand; the driver setup then closes the session and reports the changed server.
    answerDialog(&watchers, "2007", {}, "1");
    ASSERT_EQ(init(), 13);
    ASSERT_TRUE(QTest::qWaitFor([] { return g_rigDriver.DrvIsConnected() != 0; }, 3000));
    EXPECT_EQ(g_rigDriver.DrvSetDTR(1, 1), 1);
    answerDialog(&watchers, "2001", {{"2000", "radio.example"}}, "1");
    EXPECT_EQ(g_rigDriver.DrvSetup(hostWindow->handle(), WM_DRIVER_HELP), 1);
    EXPECT_EQ(g_rigDriver.DrvIsConnected(), 0);
    EXPECT_TRUE(server.waitForDisconnect(3000));
    EXPECT_TRUE(folder.read("IC7000VYX.ini").contains("Server=radio.example"));
    answerDialog(&watchers, "2001", {}, "1");  // OK without a change
    EXPECT_EQ(g_rigDriver.DrvSetup(hostWindow->handle(), WM_DRIVER_HELP), 0);
}

// At start-up with AutoConnect and nobody listening, the driver's connection loop tries again
// every two seconds on the host's UI thread. The program, asked to end, ends every dialog it has
// open as cancelled, the wait window among them: the loop ends at its next step and the start
// returns as after Exit (-11), at once and without the connection error's box.
TEST_F(DriverLibrary, TheProgramEndingItsDialogsEndsTheConnectionLoop) {
    const QByteArray deadPort = QByteArray::number(server.port());
    server.stop();
    writeIni("[Setup]\r\nLanguage=English.lng\r\n[VYXClient2]\r\nServer=127.0.0.1\r\nPort=" + deadPort +
             "\r\nAudioOn=0\r\nAutoConnect=1\r\n");
    StderrCapture err;
    QElapsedTimer shown, sinceEnd;
    auto* ender = new QTimer(&watchers);
    ender->setInterval(20);
    QObject::connect(ender, &QTimer::timeout, [&] {
        QWidget* wait = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("2004") && w->isVisible())
                wait = w;
        if (!sinceEnd.isValid()) {
            if (wait && !shown.isValid())
                shown.start();
            // After a try again, as the program ends its dialogs when a signal comes.
            if (shown.isValid() && shown.elapsed() > 2500) {
                sinceEnd.start();
                vyx::endModalDialogs(nullptr);
            }
            return;
        }
        // A loop that goes on regardless is ended by hand (Abort, then Exit), so the test ends
        // to tell.
        if (sinceEnd.elapsed() > 10000)
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("2004"))
                    if (auto* abort = w->findChild<QPushButton*>(QStringLiteral("2007")))
                        abort->click();
                if (w->objectName() == QLatin1String("2007") && w->isVisible())
                    if (auto* exit = w->findChild<QPushButton*>(QStringLiteral("2"), Qt::FindDirectChildrenOnly))
                        exit->click();
            }
    });
    ender->start();
    const int result = init();
    ender->stop();
    ASSERT_TRUE(sinceEnd.isValid()) << "the wait window never showed";
    EXPECT_EQ(result, -11);
    EXPECT_LT(sinceEnd.elapsed(), 2000) << "the loop went on after its dialogs were ended";
    err.restore();
    EXPECT_FALSE(err.text().contains("message box")) << err.text().constData();
}

// A refused login: the driver's receive thread has the "Wrong Password" box shown on the UI
// thread and waits for it. Then the process ends in an event the box's loop handles (the
// display lost: exit() there), so the UI thread handles nothing more, and the host stops the
// driver on a thread of its own: that stop comes back, bounded, with the box still open; the
// driver's PTT off reaches the server and the connection closes.
using DriverLibraryDeathTest = DriverLibrary;

TEST_F(DriverLibraryDeathTest, AStopFromAnotherThreadLetsGoOfTheBoxTheUiThreadNoLongerServes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto stopWhileTheBoxIsOpen = [this] {
        qputenv("VYX_TEST_MESSAGE_BOXES", "0");  // a box that waits for its user
        server.setPassword("another");
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                watch.stop();
                std::atomic<bool> stopped{false};
                std::thread([&] {
                    g_rigDriver.DrvStop();
                    stopped = true;
                }).detach();
                QElapsedTimer t;
                t.start();
                while (!stopped && t.elapsed() < 10 * RigDriverHostWindow::kStopAtEndWaitMs)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const qint64 ms = t.elapsed();
                const bool closed = server.waitForDisconnect(5000);
                std::fprintf(stderr, "box \"%s\": stop came back %d in %lld ms; PTT off %d, connection closed %d\n",
                             qPrintable(box->text()), int(stopped.load()), static_cast<long long>(ms),
                             int(server.types().contains(vyx::net::LAN_PTT)), int(closed));
                std::fflush(stderr);
                std::_Exit(0);
            }
        });
        watch.start();
        if (init() != 13)
            std::_Exit(2);
        QTest::qWait(60000);
        std::_Exit(3);
    };
    EXPECT_EXIT(stopWhileTheBoxIsOpen(), ::testing::ExitedWithCode(0),
                "box \"Falsches Kennwort\": stop came back 1 in [0-9]+ ms; PTT off 1, connection closed 1");
}

// The driver's setup dialog writes its settings, defaults among them; then the library is
// unloaded and loaded again in the same process (as Sync sets the link up anew after it went off
// line): the new start reads and writes the same settings, and the library starts.
TEST_F(DriverLibraryDeathTest, LoadedAgainAfterItsSetupDialogTheLibraryStarts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto setupThenReload = [this] {
        answerDialog(&watchers, "2001", {{"2000", "radio.example"}}, "1");
        if (g_rigDriver.DrvSetup(hostWindow->handle(), WM_DRIVER_HELP) != 1)
            std::_Exit(2);
        hostWindow->StopDriver();
        FreeRigDriver();
        bool isDummy = true;
        if (!LoadDriverFromSetting(QStringLiteral("VYXClient2.dll - Client for lan CAT Control 2.0.0.1"), &isDummy))
            std::_Exit(3);
        std::fprintf(stderr, "loaded again: connected %d\n", g_rigDriver.DrvIsConnected());
        std::fflush(stderr);
        std::_Exit(0);
    };
    EXPECT_EXIT(setupThenReload(), ::testing::ExitedWithCode(0), "loaded again: connected 0");
}

// A stop the host gave up waiting for (here the host never takes the radio's bytes that the
// driver's receive thread hands it, and the stop waits for that thread): when the process then
// ends through exit(), the library's end leaves the driver to the stop that still uses it, and the
// process ends.
namespace {
std::atomic<bool> g_hostEntered{false};
std::intptr_t neverAnswers(void*, unsigned, std::uintptr_t, std::intptr_t) {
    g_hostEntered = true;
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
std::intptr_t notQueued(void*, unsigned, std::uintptr_t, std::intptr_t) { return 0; }
}  // namespace

TEST_F(DriverLibraryDeathTest, TheLibrarysEndLeavesTheDriverToAStopThatStillRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto exitWhileTheStopRuns = [this] {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::seconds(30));
            std::fprintf(stderr, "still there half a minute later\n");
            std::fflush(stderr);
            std::_Exit(7);
        }).detach();
        static RigDriverHost host{nullptr, &neverAnswers, &notQueued};
        if (g_rigDriver.DrvInit(&host, WM_DRIVER_DATA, WM_DRIVER_AUDIO, WM_DRIVER_HELP) != 13)
            std::_Exit(2);
        if (!QTest::qWaitFor([] { return g_rigDriver.DrvIsConnected() != 0; }, 5000))
            std::_Exit(3);
        server.sendCiv(QByteArray::fromHex("fefee07003fd"));
        if (!QTest::qWaitFor([] { return g_hostEntered.load(); }, 5000))
            std::_Exit(4);
        // The host's stop at the end of the process, on a thread of its own, and its bound.
        std::thread([] { g_rigDriver.DrvStop(); }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(RigDriverHostWindow::kStopAtEndWaitMs + 500));
        std::fprintf(stderr, "exit\n");
        std::fflush(stderr);
        std::exit(0);
    };
    EXPECT_EXIT(exitWhileTheStopRuns(), ::testing::ExitedWithCode(0), "exit");
}
