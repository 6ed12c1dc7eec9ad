// The main window against the simulated transceiver in process, through the real command
// engine, frame parser and poller: the start-up sequence on the wire, the window following the
// radio, the one-second timer, Sync, the re-setup and the shutdown.
#include "app/IC7000VYXApp.h"
#include "controls/ButtonST.h"
#include "controls/NumEdit.h"
#include "controls/SmallDialogs.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/MainLook.h"
#include "tools/AboutBox.h"
#include "app/AboutDlg.h"
#include "platform/WinTypes.h"
#include "app/SerialFrameRing.h"
#include "memories/DlgMem.h"
#include "integration/MainDialogHost.h"
#include "memories/MemPage.h"
#include "memories/QuickSet.h"
#include "audio/AudioRecorder.h"
#include "memories/SplitPage.h"
#include "shared/Ini.h"
#include "shared/Language.h"
#include "shared/Registry.h"
#include "skeds/Skeds.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QLabel>
#include <QAbstractButton>
#include <QAction>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QUrl>
#include <QScreen>
#include <QSet>
#include <QMenu>
#include <QTimer>
#include <QTabWidget>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace vyx;
using vyxtest::SimLink;

namespace {

using vyxtest::pumpUntil;
using vyxtest::wire;

// A main window in a temporary program folder, linked to the simulated transceiver.
class Window : public vyxtest::SimWindow {
public:
    explicit Window(vyxsim::RigModel model = vyxsim::RigModel::IC7000, const QByteArray& ini = QByteArray())
        : SimWindow(options(model, ini)) {
        dlg->traceStep = [this](const QString& step) { steps << step; };
        dlg->processStarter = [this](const QString& program, const QStringList& args, const QString& dir) {
            started << QStringList{program, args.join(QLatin1Char('|')), dir};
            return true;
        };
        dlg->noPortHook = [this](int, bool) { return noPortChoice; };
        dlg->setupDialogHook = [this] { ++setupDialogs; };
    }
    ~Window() override { close(); }
    bool start() { return dlg->StartWindow(); }

    QStringList steps;
    QList<QStringList> started;
    int noPortChoice = NOPORT_EXIT;
    int setupDialogs = 0;

private:
    static vyxtest::SimWindowOptions options(vyxsim::RigModel model, const QByteArray& ini) {
        vyxtest::SimWindowOptions o;
        o.model = model;
        o.ini = ini;
        o.radio = vyxtest::setModeBandEdges;
        return o;
    }
};

// Full polling reads the mode in its rotation: a few seconds, many more on two busy cores.
constexpr int kRotationMs = 60000;

int indexOf(const QStringList& list, const QString& item, int from = 0) { return int(list.indexOf(item, from)); }

}  // namespace

TEST(MainWindowStartup, SequenceOnTheWireAndInTheWindow) {
    Window w;
    // The same line twice: each entry is started. A program in a folder named in other scripts
    // (its line in UTF-8, as the editor writes it) is started from there.
    const QString far = QString::fromUtf8("/opt/Программы Προγράμματα 程序");
    w.folder.write(QStringLiteral("Startup.dat"),
                   "\"Logger\"=\"/bin/true\"=\"-port 7\"\r\n\"Logger\"=\"/bin/true\"=\"-port 7\"\r\n" +
                       QString::fromUtf8("\"Журнал\"=\"%1/logbook\"=\"--band 20m\"\r\n").arg(far).toUtf8());
    ASSERT_TRUE(w.start());

    // The steps in their order.
    const QStringList order = {QStringLiteral("translate"),        QStringLiteral("connection 1"),
                               QStringLiteral("companion windows"), QStringLiteral("floating windows"),
                               QStringLiteral("link test"),
                               QStringLiteral("set-mode 0092"),    QStringLiteral("resync"),
                               QStringLiteral("duplex offsets"),   QStringLiteral("dde server started"),
                               QStringLiteral("start-up programs"), QStringLiteral("polling on")};
    int at = -1;
    for (const QString& step : order) {
        const int i = indexOf(w.steps, step, at + 1);
        ASSERT_GT(i, at) << step.toStdString() << " in " << w.steps.join(", ").toStdString();
        at = i;
    }

    // What the radio received, in order: the link test's frequency read, the set-mode item,
    // mode and frequency, the full read, then the four duplex offsets.
    const QStringList frames = wire(w.sim);
    const int measure = indexOf(frames, QStringLiteral("03 FD"));
    const int item92 = indexOf(frames, QStringLiteral("1A 05 00 92 00 FD"));
    const int modeRead = indexOf(frames, QStringLiteral("04 FD"), item92);
    const int freqRead = indexOf(frames, QStringLiteral("03 FD"), modeRead);
    const int attRead = indexOf(frames, QStringLiteral("11 FD"), freqRead);
    const int agcTime = indexOf(frames, QStringLiteral("1A 04 FD"), attRead);
    const int dup[4] = {indexOf(frames, QStringLiteral("1A 05 00 55 FD")), indexOf(frames, QStringLiteral("1A 05 00 56 FD")),
                        indexOf(frames, QStringLiteral("1A 05 00 57 FD")), indexOf(frames, QStringLiteral("1A 05 00 58 FD"))};
    // (A mode the radio reports makes the panel read what depends on it, in between.)
    const std::string all = frames.join(" / ").toStdString();
    EXPECT_EQ(measure, 0) << all;
    EXPECT_GT(item92, measure) << all;
    EXPECT_GT(modeRead, item92) << all;
    EXPECT_GT(freqRead, modeRead);
    EXPECT_GT(attRead, freqRead);
    EXPECT_GT(agcTime, attRead);
    EXPECT_GT(dup[0], agcTime);
    EXPECT_TRUE(dup[0] < dup[1] && dup[1] < dup[2] && dup[2] < dup[3]);
    // No polling before the start-up ended.
    for (int i = 0; i <= dup[3]; ++i) EXPECT_NE(frames.at(i), QStringLiteral("15 02 FD")) << i;

    // The state read from the radio, and what the window shows.
    EXPECT_EQ(w.dlg->state.mainFrequency(), 14195000.0);
    EXPECT_EQ(w.text(1113), QStringLiteral("USB"));
    EXPECT_EQ(w.text(1028), QStringLiteral("Filter 1"));
    EXPECT_EQ((std::array<int, 4>{100000, 50000, 600000, 7600000}), w.dlg->state.dupOffsetHz);
    EXPECT_TRUE(w.text(1319).endsWith(QStringLiteral(" ms"))) << w.text(1319).toStdString();
    EXPECT_TRUE(w.dlg->windowTitle().endsWith(QStringLiteral("  -  RTX: IC-7000"))) << w.dlg->windowTitle().toStdString();
    EXPECT_EQ(w.dlg->state.pollingOn, 1);
    EXPECT_EQ(w.dlg->timerId, 1);
    EXPECT_EQ(w.dlg->tabCtrl()->count(), 10);
    EXPECT_EQ(w.dlg->tabCtrl()->tabText(w.dlg->tabCtrl()->currentIndex()), QStringLiteral("Info"));

    // The start-up programs: their argument vector and their own folder, once for each line.
    const QStringList logger{QStringLiteral("/bin/true"), QStringLiteral("-port|7"), QStringLiteral("/bin")};
    const QStringList logbook{far + QStringLiteral("/logbook"), QStringLiteral("--band|20m"), far};
    EXPECT_TRUE(pumpUntil([&] { return w.started.size() >= 3; }));
    EXPECT_EQ(w.started, (QList<QStringList>{logger, logger, logbook}));
    vyxtest::screenshot(w.dlg.get(), QStringLiteral("mainwindow-live"));
}

// The PTT window, the recorder and the quick set are on the screen before the link test, which
// follows a pause of half a second in which nothing is handled.
TEST(MainWindowStartup, FloatingWindowsShownBeforeTheLinkTestAfterAPause) {
    Window w;
    QElapsedTimer clock;
    clock.start();
    qint64 shownAt = -1, linkTestAt = -1;
    bool handledInThePause = false;
    QStringList visibleAtLinkTest;
    QWidget* const floating[] = {g_pTxRx, g_pAudioRecorder, g_pQuickSet};
    const auto trace = w.dlg->traceStep;
    // The window outlives this test's locals: its shutdown traces with the window's own hook.
    const auto restoreTrace = qScopeGuard([&] { w.dlg->traceStep = trace; });
    w.dlg->traceStep = [&](const QString& step) {
        trace(step);
        if (step == QLatin1String("floating windows")) {
            shownAt = clock.elapsed();
            QTimer::singleShot(0, [&] { handledInThePause = linkTestAt < 0; });
        } else if (step == QLatin1String("link test")) {
            linkTestAt = clock.elapsed();
            for (QWidget* f : floating)
                if (f && f->isVisible()) visibleAtLinkTest << QString::fromLatin1(f->metaObject()->className());
        }
    };
    ASSERT_TRUE(w.start());
    ASSERT_GE(shownAt, 0) << w.steps.join(", ").toStdString();
    ASSERT_GT(linkTestAt, shownAt);
    EXPECT_GE(linkTestAt - shownAt, 500);
    EXPECT_FALSE(handledInThePause) << "an event was handled before the link test";
    // (The simulated link runs without the recorder; the program with it: test_link_e2e.)
    EXPECT_EQ(visibleAtLinkTest, (QStringList{"CTxRx", "CQuickSet"}));
}

TEST(MainWindowStartup, FollowsTheRadioWhilePolling) {
    Window w;
    ASSERT_TRUE(w.start());
    w.sim.panelSetFrequency(7100000);
    w.sim.panelSetMode(0x03, 2);
    w.sim.modifyState([](vyxsim::RigState& s) { s.meters[0x02] = 120; });
    w.dlg->state.fullPolling = true;
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.mainFrequency() == 7100000.0; }, kRotationMs));
    ASSERT_TRUE(pumpUntil([&] { return w.text(1113) == QStringLiteral("CW"); }, kRotationMs));
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->MeterValue(0) > 0; }, kRotationMs));
    EXPECT_EQ(w.text(1028), QStringLiteral("Filter 2"));
    EXPECT_EQ(w.dlg->DlgItem<CNumEdit>(1000)->GetValue(), 7100000.0);
    EXPECT_FALSE(w.text(1007).isEmpty());
}

TEST(MainWindowStartup, ConnectionResults) {
    struct Case {
        QList<int> results;
        bool started;
        int loads;
        int boxes;
        int setupDialogs;
    };
    const Case cases[] = {
        {{CONNECTION_END_PROGRAM}, false, 1, 0, 0},
        {{CONNECTION_NOT_VALID}, false, 1, 1, 0},
        {{CONNECTION_SETUP_FIRST, CONNECTION_TRY_AGAIN, CONNECTION_SETUP_FIRST}, true, 4, 0, 2},
    };
    for (const Case& c : cases) {
        Window w;
        w.link->results = c.results;
        EXPECT_EQ(w.start(), c.started);
        EXPECT_EQ(w.link->loadCount, c.loads);
        EXPECT_EQ(w.setupDialogs, c.setupDialogs);
        EXPECT_EQ(w.boxes.boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(w.boxes.boxes.first().text, QStringLiteral("Configuration not valid."));
        }
    }
}

TEST(MainWindowStartup, SilentRadioOffersWorkOffLine) {
    Window w;
    w.sim.setFault(vyxsim::Fault::Silence);
    w.noPortChoice = NOPORT_OFFLINE;
    ASSERT_TRUE(w.start());
    EXPECT_EQ(w.dlg->state.offline, 1);
    EXPECT_EQ(w.text(1000), QStringLiteral("OFF LINE"));
    // Off line nothing more goes to the radio.
    const int before = int(w.sim.receivedFrames().size());
    w.dlg->Resync();
    EXPECT_EQ(int(w.sim.receivedFrames().size()), before);
}

// Off line another program's key reaches no radio: it is answered 0 at once (no wait for it to go
// out), and nothing goes on the line; its release the same.
TEST(MainWindowStartup, SilentRadioOffLineAnswersAnotherProgramsKeyAtOnceWithNothingSent) {
    Window w;
    w.sim.setFault(vyxsim::Fault::Silence);
    w.noPortChoice = NOPORT_OFFLINE;
    ASSERT_TRUE(w.start());
    ASSERT_EQ(w.dlg->state.offline, 1);
    const int before = int(w.sim.receivedFrames().size());
    EXPECT_EQ(w.dlg->OnRemoteControl(15, 1), 0);
    bool answeredLater = false;
    EXPECT_FALSE(w.dlg->AnswerWhenKeyDone([&](bool) { answeredLater = true; })) << "the key waits to go out";
    EXPECT_EQ(w.dlg->OnRemoteControl(15, 0), 0);
    EXPECT_EQ(int(w.sim.receivedFrames().size()), before);
    EXPECT_FALSE(answeredLater);
}

TEST(MainWindowStartup, SilentRadioAndExitEndsTheStartUp) {
    Window w;
    w.sim.setFault(vyxsim::Fault::Silence);
    w.noPortChoice = NOPORT_EXIT;
    EXPECT_FALSE(w.start());
    EXPECT_EQ(w.dlg->state.shuttingDown, 1);
}

TEST(MainWindowStartup, ScannerRecordingsAreKeptWithoutTheLog) {
    Window w;
    w.folder.write(QStringLiteral("ScanLog/20260101-1200.wav"), "RIFF");
    ASSERT_TRUE(w.start());
    EXPECT_TRUE(QFile::exists(w.folder.file(QStringLiteral("ScanLog/20260101-1200.wav"))));
}

TEST(MainWindowStartup, UnansweredDuplexOffsetLeavesTheOffsetsAlone) {
    Window w;
    ASSERT_TRUE(w.start());
    int rewrites = 0;
    w.dlg->rewriteMemoryTxFrequencies = [&] { ++rewrites; };
    w.dlg->EnablePolling(false);
    w.dlg->ReadDuplexOffsets();
    EXPECT_EQ(rewrites, 1);
    // The radio stops answering item 0057: no -1000 Hz, no rewrite, and it does not take long.
    w.sim.modifyState([](vyxsim::RigState& s) { s.setModeItems[0x0057] = QByteArray(); });
    w.sim.setFault(vyxsim::Fault::Silence);
    w.sim.clearReceived();
    const int readWaitMs = w.dlg->poller().duplexReadWaitMs();
    QElapsedTimer t;
    t.start();
    w.dlg->ReadDuplexOffsets();
    const qint64 took = t.elapsed();
    // The first unanswered item ends the reading: the others are never asked for, so it lasts
    // one read's wait, not one for each of the four items.
    for (const QString& frame : wire(w.sim))
        EXPECT_EQ(frame, QStringLiteral("1A 05 00 55 FD")) << wire(w.sim).join(" / ").toStdString();
    EXPECT_LT(took, 2 * readWaitMs) << "one read waits " << readWaitMs << " ms";
    EXPECT_EQ(rewrites, 1);
    EXPECT_EQ((std::array<int, 4>{100000, 50000, 600000, 7600000}), w.dlg->state.dupOffsetHz);
}

TEST(MainWindowShutdown, UnkeysFirstThenStopsInOrder) {
    Window w;
    ASSERT_TRUE(w.start());
    w.sim.modifyState([](vyxsim::RigState& s) { s.transmitting = true; });
    // The radio's own key shows within 1.2 s; ten times that on a loaded machine.
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.rigTransmitting == 1; }, 12000));
    w.sim.clearReceived();
    w.steps.clear();
    w.dlg->OnExit();
    EXPECT_FALSE(w.sim.state().transmitting);
    EXPECT_TRUE(wire(w.sim).contains(QStringLiteral("1C 00 00 FD"))) << wire(w.sim).join(" / ").toStdString();
    const QStringList order = {QStringLiteral("unkey"), QStringLiteral("engine stopped"), QStringLiteral("dde server ended"),
                               QStringLiteral("ports closed"), QStringLiteral("settings saved"),
                               QStringLiteral("driver released")};
    int at = -1;
    for (const QString& step : order) {
        const int i = indexOf(w.steps, step, at + 1);
        ASSERT_GT(i, at) << step.toStdString() << " in " << w.steps.join(", ").toStdString();
        at = i;
    }
    EXPECT_FALSE(w.dlg->commandThread.IsRunning());
    EXPECT_EQ(w.dlg->timerId, 0);
    EXPECT_FALSE(w.dlg->GetDlgItem(1094)->isEnabled());
    // The tab page shown is kept for the next start.
    EXPECT_EQ(theApp.ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Child"), -1), 9);

    // A second Exit finds the button disabled and does nothing.
    w.steps.clear();
    w.dlg->OnExit();
    EXPECT_TRUE(w.steps.isEmpty());
}

TEST(MainWindowShutdown, ListenersGetTheLastNotification) {
    Window w;
    ASSERT_TRUE(w.start());
    QList<QPair<int, int>> got;
    w.dlg->listeners << [&](int code, int value) { got << qMakePair(code, value); };
    w.dlg->ShutDown();
    ASSERT_FALSE(got.isEmpty());
    EXPECT_EQ(got.last(), qMakePair(12, 0));
    EXPECT_TRUE(w.dlg->listeners.isEmpty());
}

TEST(MainWindowLink, DriverThatDropsStaysOffLineUntilSync) {
    Window w;
    ASSERT_TRUE(w.start());
    w.link->driverMode = true;
    w.link->linkUp = false;
    w.dlg->OnTimer(1);
    EXPECT_EQ(w.dlg->state.offline, 1);
    EXPECT_EQ(w.text(1000), QStringLiteral("OFF LINE"));
    ASSERT_TRUE(pumpUntil([&] { return !w.dlg->commandThread.IsRunning(); }));

    // The driver is connected again: nothing runs yet, so the window stays off line.
    w.link->linkUp = true;
    w.dlg->OnTimer(1);
    EXPECT_EQ(w.dlg->state.offline, 1);
    EXPECT_EQ(w.text(1000), QStringLiteral("OFF LINE"));

    // Sync connects again, measures and reads the rig.
    const int loads = w.link->loadCount;
    w.dlg->OnSync();
    EXPECT_EQ(w.link->loadCount, loads + 1);
    EXPECT_EQ(w.dlg->state.offline, 0);
    EXPECT_TRUE(w.dlg->commandThread.IsRunning());
    EXPECT_EQ(w.dlg->state.mainFrequency(), 14195000.0);
}

// Sync while off line sets the link up again; when that leaves it off line (the driver is still
// not connected, or the port did not open and the user chose to work off line), the measurement
// fails and the link window asks, without its Setup button, whether to end or to go on off line.
TEST(MainWindowLink, SyncThatStaysOffLineAsksExitOrWorkOffLine) {
    const struct { const char* name; int choice; bool shutDown; } cases[] = {
        {"work off line", NOPORT_OFFLINE, false},
        {"exit", NOPORT_EXIT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        ASSERT_TRUE(w.start());
        w.link->driverMode = true;
        w.link->linkUp = false;
        w.dlg->OnTimer(1);
        ASSERT_EQ(w.dlg->state.offline, 1);
        ASSERT_TRUE(pumpUntil([&] { return !w.dlg->commandThread.IsRunning(); }));

        QList<bool> asked;  // with the Setup button?
        w.dlg->noPortHook = [&](int, bool withSetup) {
            asked << withSetup;
            return c.choice;
        };
        w.link->offlineAfterLoad = true;
        const int loads = w.link->loadCount;
        w.dlg->OnSync();
        EXPECT_EQ(w.link->loadCount, loads + 1);
        EXPECT_EQ(asked, QList<bool>({false}));
        EXPECT_EQ(w.dlg->state.shuttingDown, c.shutDown ? 1 : 0);
        if (!c.shutDown) {
            EXPECT_EQ(w.dlg->state.offline, 1);
            EXPECT_EQ(w.text(1000), QStringLiteral("OFF LINE"));
        }
    }
}

// The main display's size: the start-up gives it 3.2 times the window's point size at weight
// 900; a later set-up (Sync while off line) gives it Setup\FontSize, bold.
TEST(MainWindowLink, ALaterSetupGivesTheMainDisplayItsSetSizeInBold) {
    vyxtest::SimWindowOptions o;
    o.ini = "[Setup]\r\nDriver=VyxDummy.dll - Simulated transceiver\r\nIndirizzo=112\r\nFontSize=30\r\n"
            "[AudioRecorder]\r\nAbilitato=0\r\n";
    o.copyBuiltFolder = true;
    o.simulatedLink = false;
    vyxtest::SimWindow w(o);
    ASSERT_TRUE(w.dlg->StartWindow());
    auto* display = w.dlg->DlgItem<CNumEdit>(1000);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->font().weight(), QFont::Black);
    EXPECT_EQ(display->font().pointSize(), int(w.dlg->GetDialogFontSize() * 3.2));
    const QString face = display->font().family();
    ASSERT_EQ(w.dlg->link()->LoadSettings(0), CONNECTION_LINK_UP);
    EXPECT_EQ(display->font().pointSize(), 30);
    EXPECT_EQ(display->font().weight(), QFont::Bold);
    EXPECT_EQ(display->font().family(), face);
}

TEST(MainWindowLink, ReSetup) {
    struct Case {
        const char* name;
        bool confirm;
        QList<int> results;
        bool running;    // the engine runs afterwards
        bool offline;
        bool shutDown;
        QString box;
        int noPortChoice = NOPORT_EXIT;  // Sync's link-failure window, when it comes
        int noPortOffers = 0;            // how often it came (never with its Setup button)
    };
    // A driver that fails during the re-setup is taken like a success: Sync runs without a link,
    // and its failed measurement offers Exit or Work off line.
    const Case cases[] = {
        {"cancelled", false, {}, true, false, false, QString()},
        {"confirmed", true, {}, false, true, true,
         QStringLiteral("For enable the new configuration, the program will automatically be close, please restart.")},
        {"not valid", false, {CONNECTION_NOT_VALID}, false, true, true, QStringLiteral("Configuration not valid.")},
        {"driver failed, Exit", false, {CONNECTION_END_PROGRAM}, false, false, true, QString(), NOPORT_EXIT, 1},
        {"driver failed, Work off line", false, {CONNECTION_END_PROGRAM}, false, true, false, QString(), NOPORT_OFFLINE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        ASSERT_TRUE(w.start());
        w.dlg->setupDialogHook = [&] { if (c.confirm) w.dlg->driverSetupDone = 1; };
        int offers = 0;
        w.dlg->noPortHook = [&](int, bool withSetup) {
            ++offers;
            EXPECT_FALSE(withSetup);
            return c.noPortChoice;
        };
        w.link->results = c.results;
        w.dlg->RunSetup();
        EXPECT_EQ(offers, c.noPortOffers);
        EXPECT_EQ(w.dlg->commandThread.IsRunning(), c.running);
        EXPECT_EQ(w.dlg->state.offline != 0, c.offline);
        EXPECT_EQ(w.dlg->state.shuttingDown != 0, c.shutDown);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(w.boxes.boxes.isEmpty());
        } else {
            ASSERT_EQ(w.boxes.boxes.size(), 1);
            EXPECT_EQ(w.boxes.boxes.first().text, c.box);
        }
        if (!c.shutDown) {
            EXPECT_EQ(w.dlg->timerId, 1);
            if (c.offline) {
                EXPECT_EQ(w.text(1000), QStringLiteral("OFF LINE"));
            } else {
                EXPECT_EQ(w.dlg->state.pollingOn, 1);
            }
        }
    }
}

TEST(MainWindowLink, ReSetupCaptionNamesTheVersion) {
    const struct {
        int beta;  // Setup\Beta
        const char* end;
    } cases[] = {{0, ""}, {3, " BETA 3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beta);
        Window w;
        ASSERT_TRUE(w.start());
        w.dlg->ini().WriteInt(QStringLiteral("Setup"), QStringLiteral("Beta"), c.beta);
        const QString version = w.dlg->VersionText();
        ASSERT_FALSE(version.isEmpty());
        w.dlg->RunSetup();  // cancelled: the link again with the settings it had
        EXPECT_EQ(w.dlg->windowTitle(), QStringLiteral("IC7000VYX - Ver. ") + version + QLatin1String(c.end));
    }
}

TEST(MainWindowStartup, MemoryBankEditorsShownAtStartAndRememberedAtExit) {
    struct Case {
        vyxsim::RigModel model;
        bool shown;        // bank B's editor is shown (the IC-7100 has none: it is told so)
        int storedAtExit;  // CurrentSet\OnMemGrid2
    };
    const Case cases[] = {{vyxsim::RigModel::IC7000, true, 1}, {vyxsim::RigModel::IC7100, false, 0}};
    for (const Case& c : cases) {
        Window w(c.model, "[CurrentSet]\r\nOnMemGrid2=1\r\n");
        ASSERT_TRUE(w.start());
        EXPECT_EQ(g_pDlgMem[1]->isVisible(), c.shown);
        EXPECT_FALSE(reinterpret_cast<QWidget*>(g_pDlgMem7100[1])->isVisible());
        EXPECT_EQ(w.boxes.boxes.size(), c.shown ? 0 : 1);
        EXPECT_FALSE(g_pDlgMem[0]->isVisible());
        w.dlg->ShutDown();
        EXPECT_EQ(theApp.ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("OnMemGrid2"), -1), c.storedAtExit);
        EXPECT_EQ(theApp.ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("OnMemGrid1"), -1), 0);
    }
}

TEST(MainWindowStartup, RigModelOutsideTheListActsAsOther) {
    struct Case {
        int rtx;
        const char* captionEnd;  // "" for the version text
        bool dvOffered;
    };
    // RTX 0 is the start-up test's; 2 ends like 7.
    const Case cases[] = {{1, "  -  RTX: IC-7100", true}, {7, "", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtx);
        Window w(c.rtx == 1 ? vyxsim::RigModel::IC7100 : vyxsim::RigModel::IC7000);
        w.link->settings_.rigModel = c.rtx;
        ASSERT_TRUE(w.start());
        const QString end = *c.captionEnd ? QString::fromLatin1(c.captionEnd) : QStringLiteral(" - ") + theApp.GetVersionText();
        EXPECT_TRUE(w.dlg->windowTitle().endsWith(end)) << w.dlg->windowTitle().toStdString();
        // The split page's mode list keeps every mode the model offers, and DV only on the IC-7100.
        auto* modes = g_pSplit->DlgItem<QComboBox>(1027);
        ASSERT_NE(modes, nullptr);
        EXPECT_GE(modes->count(), 9);
        EXPECT_EQ(modes->findText(QStringLiteral("DV")) >= 0, c.dvOffered);
        EXPECT_GE(modes->findText(QStringLiteral("RTTY-R")), 0);
    }
}

// The memory page's bank buttons open their bank's editor where the user left it, and the
// main window opens an editor at the memory it is asked for.
TEST(MainWindowHosts, BankButtonOpensItsEditorAtItsStoredPlace) {
    Window w;
    ASSERT_TRUE(w.start());
    writeProfileInt(QStringLiteral("MemorieB"), QStringLiteral("Top"), 120);
    writeProfileInt(QStringLiteral("MemorieB"), QStringLiteral("Left"), 140);
    // A place that lies whole on the offscreen screen (placed windows are kept on the screens).
    writeProfileInt(QStringLiteral("MemorieB"), QStringLiteral("Bottom"), 440);
    writeProfileInt(QStringLiteral("MemorieB"), QStringLiteral("Right"), 560);
    auto* button = g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId + 1);
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(g_pDlgMem[1]->isVisible());
    button->click();
    ASSERT_TRUE(button->isChecked());
    EXPECT_TRUE(g_pDlgMem[1]->isVisible());
    EXPECT_EQ(g_pDlgMem[1]->frameGeometry().topLeft(), QPoint(140, 120));
    EXPECT_FALSE(g_pDlgMem[0]->isVisible());
    button->click();
    EXPECT_FALSE(g_pDlgMem[1]->isVisible());

    g_pMem->mainDialog->ShowMemoryBank(true, 3, 7);
    EXPECT_TRUE(g_pDlgMem[2]->isVisible());
    EXPECT_EQ(g_pDlgMem[2]->currentMemory, 7);
    for (const char* key : {"Top", "Left", "Bottom", "Right"})
        deleteProfileValue(QStringLiteral("MemorieB"), QString::fromLatin1(key));
}

// A bank editor that is open is saved to its file before the memory page lists that bank.
TEST(MainWindowHosts, MemoryPageSavesTheOpenEditorBeforeListingItsBank) {
    Window w;
    ASSERT_TRUE(w.start());
    const QString bankFile = w.folder.file(QStringLiteral("MemA.Dat"));
    QFile::remove(bankFile);
    g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId)->click();
    ASSERT_TRUE(g_pDlgMem[0]->isVisible());
    g_pMem->FillMemoryCombo(0);
    EXPECT_TRUE(QFile::exists(bankFile));
    EXPECT_EQ(g_pMem->DlgItem<QComboBox>(CMem::kMemoryListId)->count(), 99);
}

// A firing sked puts both VFOs on the radio through the main window: the frequency of each,
// its mode, split and the VFO in use, and the panel's buttons follow.
TEST(MainWindowHosts, SkedSendsItsFrequenciesThroughTheMainWindow) {
    Window w;
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(false);
    ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
    w.sim.clearReceived();
    SkedEntry sked;
    sked.freqA = 14195000;
    sked.modeA = QStringLiteral("USB");
    sked.filterA = 2;
    sked.freqB = 7050000;
    sked.modeB = QStringLiteral("CW");
    sked.split = true;
    sked.vfoAActive = true;
    g_pSkeds->ActivateSked(sked);
    ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
    const QStringList frames = wire(w.sim);
    const int b = indexOf(frames, QStringLiteral("07 01 FD"));
    const int freqB = indexOf(frames, QStringLiteral("05 00 00 05 07 00 FD"), b);
    const int a = indexOf(frames, QStringLiteral("07 00 FD"), freqB);
    const int freqA = indexOf(frames, QStringLiteral("05 00 50 19 14 00 FD"), a);
    const std::string all = frames.join(" / ").toStdString();
    EXPECT_GE(b, 0) << all;
    EXPECT_GT(freqB, b) << all;
    EXPECT_GT(a, freqB) << all;
    EXPECT_GT(freqA, a) << all;
    EXPECT_GT(indexOf(frames, QStringLiteral("0F 01 FD"), freqA), freqA) << all;
    EXPECT_EQ(w.sim.state().vfoFrequency[0], 14195000);
    EXPECT_EQ(w.sim.state().vfoFrequency[1], 7050000);
    auto checked = [&](int id) { return w.dlg->DlgItem<CMyBtnST>(id)->IsChecked(); };
    EXPECT_TRUE(checked(1031));
    EXPECT_FALSE(checked(1032));
    EXPECT_TRUE(checked(1040));
}

// Frames a serial engine hands the window before the command engine is its receiver: checked,
// logged and passed on; an invalid frame message shows the error. A line error re-reads the
// frequency.
TEST(MainWindowHosts, FallbackReceivePathAndLineErrors) {
    Window w;
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(false);
    ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
    ASSERT_TRUE(w.dlg->logFile.Open(w.folder.file(QStringLiteral("link.log"))));
    w.link->logOn = true;

    const struct {
        const char* name;
        const char* bytes;       // the ring slot
        const char* logged;      // what the debug log gets: the frame message's line ends with a
                                 // blank, the answer line the engine's hand-over gives completes it
        int frequency;           // the main display afterwards
    } cases[] = {
        {"a frequency broadcast after noise", "00 11 FE FE 00 70 00 00 50 19 14 00 FD",
         "RX:FEFE0070000050191400FD RX:FEFE0070000050191400FD\r\n", 14195000},
        {"another station's frame", "FE FE 00 66 00 00 00 00 07 00 FD", "", 14195000},
        {"no frame end", "FE FE 00 70 00 00 00", "", 14195000},
        {"a slot discarded for its length", "", "RX:Error ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = w.folder.read(QStringLiteral("link.log"));
        const QByteArray bytes = QByteArray::fromHex(QByteArray(c.bytes).replace(' ', ""));
        w.dlg->OnCivFrame(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
        auto added = [&] { return w.folder.read(QStringLiteral("link.log")).mid(before.size()); };
        w.dlg->waitFor(3000, [&] { return added() == c.logged && w.dlg->engineIdle(); });
        EXPECT_EQ(added().toStdString(), std::string(c.logged));
        EXPECT_EQ(int(w.dlg->state.mainFrequency()), c.frequency);
    }
    EXPECT_EQ(w.text(1043), QStringLiteral("Error"));
    // A driver's byte count outside 1..256 shows the same.
    w.dlg->state.setMainFrequency(7000000);
    w.dlg->setText(RigWindow::Main, 1043, QString());
    w.dlg->OnDriverReceiveError();
    EXPECT_EQ(int(w.dlg->state.mainFrequency()), 0);
    EXPECT_EQ(w.text(1043), QStringLiteral("Error"));

    w.sim.clearReceived();
    w.dlg->OnSerialMessage(WM_SERIAL_ERROR, 5, 7);
    ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
    EXPECT_EQ(wire(w.sim), QStringList{QStringLiteral("03 FD")});
    EXPECT_EQ(int(w.dlg->state.mainFrequency()), w.sim.state().frequency()) << "the read's answer is shown";
    w.dlg->state.shuttingDown = 1;
    w.sim.clearReceived();
    w.dlg->OnSerialMessage(WM_SERIAL_ERROR, 5, 7);
    w.dlg->waitFor(100);
    EXPECT_TRUE(wire(w.sim).isEmpty());
    w.dlg->state.shuttingDown = 0;
}

// The programs on the bus read the mode the radio reports: its family in Mode, the panel's name
// in RadioMode.
TEST(MainWindowHosts, BusItemsFollowTheRadiosMode) {
    Window w;
    ASSERT_TRUE(w.start());
    w.dlg->state.fullPolling = true;
    const struct { std::uint8_t code; const char* mode; const char* radioMode; } cases[] = {
        {0x07, "CW", "CW-R"}, {0x00, "SSB", "LSB"}, {0x08, "RTTY", "RTTY-R"}, {0x06, "FM", "WFM"}, {0x02, "AM", "AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radioMode);
        w.sim.panelSetMode(c.code, 1);
        // Read in the polling's rotation (the radio sends no transceive broadcast here).
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->ddeItem(QStringLiteral("RadioMode")) == QLatin1String(c.radioMode); }, kRotationMs))
            << w.dlg->ddeItem(QStringLiteral("RadioMode")).toStdString();
        EXPECT_EQ(w.dlg->ddeItem(QStringLiteral("Mode")), QLatin1String(c.mode));
    }
}

// The system menu's About entry opens the About box with the program's version and running time.
TEST(MainWindowHosts, SystemMenuAboutShowsVersionAndRunningTime) {
    Window w(vyxsim::RigModel::IC7000, "[CurrentSet]\r\nVita=1500\r\n");
    theApp.SetProductTexts();
    ASSERT_TRUE(w.start());
    QMenu* menu = w.dlg->systemMenu();
    ASSERT_NE(menu, nullptr);
    QAction* about = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("About IC7000VYX...")) about = a;
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->data().toInt(), CIC7000VYXDlg::kIdmAboutBox);
    QString product, runTime;
    QStringList links;  // where the mail, web and forum links lead
    QImage icon;        // the box's icon (1095) and the about page's
    QImage pageIcon;
    int colours = -1;  // colours of the box as the X server shows it (-1: not on an X server)
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        seen = true;
        product = box->GetDlgItemText(1096);
        runTime = box->GetDlgItemText(1101);
        for (int id : {1098, 1100, 1102})
            if (auto* link = box->DlgItem<QLabel>(id)) links << link->toolTip();
        if (auto* l = box->DlgItem<QLabel>(1095)) icon = l->pixmap().toImage();
        if (g_pAboutBox)
            if (auto* l = qobject_cast<QLabel*>(g_pAboutBox->GetDlgItem(1095))) pageIcon = l->pixmap().toImage();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            // On an X server: the box as the server drew it, not one colour.
            QCoreApplication::processEvents();
            const QImage shot = box->screen()->grabWindow(box->winId()).toImage();
            colours = 0;
            QSet<QRgb> seenColours;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2) seenColours.insert(shot.pixel(x, y));
            colours = int(seenColours.size());
        }
        box->EndDialog(vyx::IDOK);
    });
    poll.start(10);
    about->trigger();  // returns once the box was closed
    poll.stop();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(product.endsWith(QStringLiteral(" - ") + theApp.GetVersionText())) << product.toStdString();
    // 1500 minutes stored; a minute of running that ends while the test runs counts too.
    EXPECT_TRUE(runTime.endsWith(QStringLiteral("1 - 01:00")) || runTime.endsWith(QStringLiteral("1 - 01:01")))
        << runTime.toStdString();
    // The links are a mail address and two web addresses, not sentences.
    ASSERT_EQ(links.size(), 3);
    const QUrl mail(links[0], QUrl::StrictMode);
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto")) << links[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^mailto:[^@\\s]+@[^@\\s]+\\.[a-z]+$")).match(links[0]).hasMatch())
        << links[0].toStdString();
    for (const QString& web : {links[1], links[2]}) {
        const QUrl url(web, QUrl::StrictMode);
        EXPECT_TRUE(url.isValid() && url.scheme().startsWith(QStringLiteral("http")) && url.host().contains('.') &&
                    !web.contains(' '))
            << web.toStdString();
    }
    if (colours >= 0) {
        EXPECT_GT(colours, 2) << "the About box was not drawn";
    }
    // Both show the program's own icon, the one on the main window's caption.
    const QImage programs = programIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(icon.convertToFormat(QImage::Format_ARGB32), programs) << "the About box shows another icon";
    EXPECT_EQ(pageIcon.convertToFormat(QImage::Format_ARGB32), programs) << "the about page shows another icon";
    EXPECT_FALSE(w.dlg->state.shuttingDown) << "the About box leaves the program running";
}

// Memory mode on the memory page: the main window's VFO buttons are released and Store is
// disabled while the radio works from a memory; leaving it returns to the VFO it was on.
TEST(MainWindowHosts, MemoryModeReleasesTheVfoButtonsAndStore) {
    Window w;
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(false);
    ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
    auto checked = [&](int id) { return w.dlg->DlgItem<CMyBtnST>(id)->IsChecked(); };
    QWidget* store = w.dlg->GetDlgItem(5);
    ASSERT_NE(store, nullptr);
    w.dlg->state.currentVfo = 0;
    w.dlg->setChecked(RigWindow::Main, 1031, true);
    w.sim.clearReceived();
    auto* mode = g_pMem->DlgItem<QAbstractButton>(CMem::kMemoryModeId);
    ASSERT_NE(mode, nullptr);
    mode->click();
    ASSERT_TRUE(mode->isChecked());
    EXPECT_FALSE(checked(1031));
    EXPECT_FALSE(checked(1032));
    EXPECT_FALSE(store->isEnabled());
    mode->click();
    ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
    EXPECT_TRUE(store->isEnabled());
    EXPECT_TRUE(wire(w.sim).contains(QStringLiteral("07 00 FD"))) << wire(w.sim).join(" / ").toStdString();
    EXPECT_TRUE(checked(1031));
}

// The window's debug log speaks the loaded language: a waiting command the silent radio never
// answers leaves its time-out line, translated, and the connection header's lines go through the
// same table.
TEST(MainWindowHosts, DebugLogLinesGoThroughTheLanguageTable) {
    Window w;
    w.folder.write(QStringLiteral("Test.lng"),
                   CLanguage::Marker().toLatin1() + " Test\r\n"
                   "\"Timeout invio comando\\r\\n\"=\"Tempo scaduto\\r\\n\"\r\n"
                   "\"Delay : %dms\\r\\n\"=\"Ritardo: %d ms\\r\\n\"\r\n");
    ASSERT_EQ(theLanguage().Load(w.folder.file(QStringLiteral("Test.lng")), false), 0);
    struct Unload {
        ~Unload() { theLanguage().Load(QString(), false); }
    } unload;
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(false);
    ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
    const QString log = w.folder.file(QStringLiteral("link.log"));
    ASSERT_TRUE(w.dlg->logFile.Open(log));

    w.sim.setFault(vyxsim::Fault::Silence);
    std::uint8_t data[255] = {};
    EXPECT_EQ(w.dlg->SendCommand(0x03, 0x00, data, true), SendResult::TimedOut);
    w.sim.clearFault();
    ASSERT_TRUE(w.dlg->waitFor(5000, [&] { return w.dlg->engineIdle(); }));
    w.dlg->logFile.WriteHeader(0, QStringLiteral("1.0"), 1, 9600, 8, 'N', 1, 0, 0, 40);
    w.dlg->logFile.Close();
    const QByteArray text = w.folder.read(QStringLiteral("link.log"));
    EXPECT_TRUE(text.contains("Tempo scaduto\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("Timeout invio comando")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("Ritardo: 40 ms\r\n")) << text.toStdString();
}

// The work-in-progress page belongs to the main window with its other pages but never shows
// among the tabs.
TEST(MainWindowHosts, WorkInProgressPageStaysOutOfTheTabs) {
    Window w;
    ASSERT_TRUE(w.start());
    ASSERT_NE(g_pInProgress, nullptr);
    EXPECT_EQ(g_pInProgress->parentWidget(), w.dlg.get());
    EXPECT_FALSE(g_pInProgress->isVisible());
    bool text = false;
    for (QLabel* l : g_pInProgress->findChildren<QLabel*>()) text = text || l->text() == "Work in progress ...";
    EXPECT_TRUE(text);
    auto* tabs = w.dlg->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->indexOf(g_pInProgress), -1);
    w.dlg->ShutDown();
    w.dlg.reset();
    EXPECT_EQ(g_pInProgress, nullptr) << "it lives as long as the main window";
}

// Memory mode ends by the page's button, the main window's VFO buttons or a bank editor's
// Transfer to VFO: each way gives the Store button back. Memory Mode pressed in an editor on a
// first start (the page has listed no bank) lists the bank on the page before it picks the
// memory from it.
TEST(MainWindowHosts, StoreComesBackHoweverMemoryModeEnds) {
    struct Case {
        const char* name;
        int mainButton;                // a button of the main window clicked to leave, or 0
        std::function<void()> leave;   // otherwise this
    };
    const Case cases[] = {
        {"Memory Mode released", 0, [] { g_pMem->DlgItem<QAbstractButton>(CMem::kMemoryModeId)->click(); }},
        {"VFO A", 1031, nullptr},
        {"VFO B", 1032, nullptr},
        {"Transfer to VFO", 0, [] { g_pDlgMem[0]->DlgItem<QAbstractButton>(1043)->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        ASSERT_TRUE(w.start());
        w.dlg->EnablePolling(false);
        ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
        // A first start: the page has listed no bank yet.
        ASSERT_EQ(g_pMem->DlgItem<QComboBox>(CMem::kMemoryListId)->count(), 0);
        QWidget* store = w.dlg->GetDlgItem(5);
        ASSERT_NE(store, nullptr);
        g_pMem->DlgItem<QAbstractButton>(CMem::kFirstBankButtonId)->click();
        CDlgMem* editor = g_pDlgMem[0];
        ASSERT_TRUE(editor->isVisible());
        auto* number = editor->DlgItem<QComboBox>(1287);
        number->setCurrentIndex(2);
        emit number->activated(2);
        w.sim.clearReceived();
        editor->DlgItem<QAbstractButton>(1291)->click();  // the editor's Memory Mode
        ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
        EXPECT_FALSE(store->isEnabled());
        EXPECT_EQ(g_pMem->selectedMemoryNumber(), 3);
        const QStringList sent = wire(w.sim);
        EXPECT_TRUE(sent.contains(QStringLiteral("08 A0 01 FD")) && sent.contains(QStringLiteral("08 00 03 FD")))
            << sent.join(" / ").toStdString();
        if (c.mainButton)
            QTest::mouseClick(w.dlg->GetDlgItem(c.mainButton), Qt::LeftButton);
        else
            c.leave();
        ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
        EXPECT_FALSE(g_pMem->DlgItem<QAbstractButton>(CMem::kMemoryModeId)->isChecked());
        EXPECT_TRUE(store->isEnabled());
    }
}

// The re-setup puts the floating windows away while the setup dialog is open, and the memory
// page's names and choices are in the settings file before the configuration can change.
TEST(MainWindowLink, ReSetupHidesTheFloatingWindowsAndSavesTheMemoryPage) {
    Window w;
    ASSERT_TRUE(w.start());
    ASSERT_NE(g_pTxRx, nullptr);
    ASSERT_NE(g_pQuickSet, nullptr);
    ASSERT_NE(g_pAudioRecorder, nullptr);
    g_pMem->DlgItem<QLineEdit>(CMem::kFirstBankNameId + 1)->setText(QStringLiteral("Satellites"));
    auto* banks = g_pMem->DlgItem<QComboBox>(CMem::kBankListId);
    banks->setCurrentIndex(1);
    emit banks->activated(1);
    const QList<QPair<const char*, QWidget*>> windows = {
        {"PTT", g_pTxRx}, {"quick set", g_pQuickSet}, {"recorder", g_pAudioRecorder}};
    for (const auto& [name, window] : windows) window->show();
    w.dlg->audioRecorderMode = 1;  // the recorder is on
    QStringList shown;
    QString storedName;
    int storedBank = -1;
    w.dlg->setupDialogHook = [&] {
        // The main window comes to the front meanwhile (the setup dialog's owner gets the input
        // back): the floating windows stay away all the same.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        EXPECT_TRUE(w.dlg->waitFor(3000, [&] { return elsewhere.isActiveWindow(); }));
        elsewhere.hide();
        w.dlg->activateWindow();
        EXPECT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->isActiveWindow(); }));
        for (const auto& [name, window] : windows)
            if (window->isVisible()) shown << QString::fromLatin1(name);
        storedName = theApp.ini.GetString(QStringLiteral("Memorie"), QStringLiteral("NomeBanco2"), QString());
        storedBank = theApp.ini.GetInt(QStringLiteral("Memorie"), QStringLiteral("SelBanco"), -1);
    };
    w.dlg->RunSetup();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(", ").toStdString();
    EXPECT_EQ(storedName, QStringLiteral("Satellites"));
    EXPECT_EQ(storedBank, 1);
}

namespace {
// A small tmpfs mounted over a folder for as long as it lives.
struct SmallTmpfs {
    explicit SmallTmpfs(const QString& at) : path(QFile::encodeName(at)) {
        mounted = ::mount("tmpfs", path.constData(), "tmpfs", 0, "size=1m") == 0;
        if (!mounted) error = std::strerror(errno);
    }
    ~SmallTmpfs() {
        if (mounted) ::umount2(path.constData(), MNT_DETACH);
    }
    QByteArray path;
    bool mounted = false;
    QString error;
};
}  // namespace

// The program folder on a disk that fills while the program runs: what it saves at exit cannot
// be written; the user is told once (a message and a line on standard error) and the old
// settings file stays whole.
TEST(MainWindowShutdown, FullDiskAtExitIsToldOnceAndTheOldSettingsStay) {
    Window w;
    SmallTmpfs disk(w.folder.path());
    if (!disk.mounted) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no tmpfs: " << disk.error.toStdString();
        GTEST_SKIP() << "no tmpfs: " << disk.error.toStdString();
    }
    w.folder.write(QStringLiteral("IC7000VYX.ini"), "[Setup]\r\nLanguage=English.lng\r\n[CurrentSet]\r\nChild=0\r\n");
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(false);
    ASSERT_TRUE(w.dlg->waitFor(3000, [&] { return w.dlg->engineIdle(); }));
    const QByteArray before = w.folder.read(QStringLiteral("IC7000VYX.ini"));
    ASSERT_TRUE(before.contains("Child=0"));
    {
        QFile filler(w.folder.file(QStringLiteral("filler")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(16384, 'x');
        for (int i = 0; i < 1000 && filler.write(block) == block.size() && filler.flush(); ++i) {
        }
    }
    // What the exit saves has changed: another tab page.
    if (QTabWidget* tabs = w.dlg->findChild<QTabWidget*>()) tabs->setCurrentIndex(2);
    testing::internal::CaptureStderr();
    w.dlg->ShutDown();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    int told = 0;
    for (const auto& b : w.boxes.boxes)
        if (b.text.startsWith(QStringLiteral("The settings could not be saved"))) ++told;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(err.count(QStringLiteral("IC7000VYX: The settings could not be saved: ")), 1) << err.toStdString();
    EXPECT_EQ(w.folder.read(QStringLiteral("IC7000VYX.ini")), before);
    QFile::remove(w.folder.file(QStringLiteral("filler")));
}
