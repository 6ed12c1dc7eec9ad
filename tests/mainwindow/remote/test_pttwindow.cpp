// The PTT window against the simulated transceiver: the one way the program keys the rig (its
// button, the hot key, the clipboard markers and the shutdown all go through it), Tune with its
// mode and power and their restore, the antenna tuner, the transmit times and their saving.
#include "app/Conversions.h"
#include "app/IC7000VYXApp.h"
#include "audio/AudioRecorder.h"
#include "controls/ButtonST.h"
#include "mainwindow/PanelBandsWindow.h"
#include "mainwindow/TxRx.h"
#include "setup/PTTSet.h"
#include "platform/WinTypes.h"
#include "shared/ToolTipLoc.h"
#include "tests/mainwindow/remote/RemoteWindow.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMediaDevices>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace vyx;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

// A click on one of the window's two-state buttons: the check state flips, then the handler runs.
void click(int id) {
    auto* b = g_pTxRx->DlgItem<QAbstractButton>(id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

bool rigTransmitting(const RemoteWindow& w) { return w.sim.state().transmitting; }

}  // namespace

TEST(PttWindow, IsBuiltHiddenWithItsControlsAndShownBesideTheMainWindow) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    ASSERT_NE(g_pTxRx, nullptr);
    EXPECT_TRUE(g_pTxRx->initialised);
    EXPECT_EQ(g_pTxRx->windowTitle(), QStringLiteral("IC7000VYX - PTT"));
    for (int id : {CTxRx::kPttId, CTxRx::kToneId, CTxRx::kTuneId, CTxRx::kAutoTuneId, CTxRx::kResetId,
                   CTxRx::kSetupId, CTxRx::kPartialId, CTxRx::kTotalId, CTxRx::kKeyLabelId})
        EXPECT_NE(g_pTxRx->GetDlgItem(id), nullptr) << id;
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kPartialId), QStringLiteral("0:00:00"));
    // The PTT button carries its own tip; the others are the window's, by the switch.
    EXPECT_EQ(g_pTxRx->GetDlgItem(CTxRx::kPttId)->toolTip(), QStringLiteral("Transmit <-> Receive"));
    EXPECT_EQ(g_pTxRx->ToolTip().ToolText(g_pTxRx->GetDlgItem(CTxRx::kPttId)), QString());
    EXPECT_EQ(g_pTxRx->ToolTip().ToolText(g_pTxRx->GetDlgItem(CTxRx::kTuneId)),
              QStringLiteral("Select Mode and Power set in configuration and put TX ON"));
    // Shown by the start-up (Setup\PTT defaults to 1), nothing stored: left of the main window
    // or, where that is off the screen, at its right edge.
    EXPECT_TRUE(g_pTxRx->isVisible());
}

// Transmit on and off from the window's button, with and without a driver that keys the rig.
TEST(PttWindow, SetPttSendsTheKeyFrameAndCallsTheDriversKeyWhenItHasOne) {
    struct Case {
        bool driverPtt;
        QStringList driverCalls;
    };
    const Case cases[] = {{false, {}}, {true, {QStringLiteral("driver ptt 1"), QStringLiteral("driver ptt 0")}}};
    for (const Case& c : cases) {
        RemoteWindow w;
        ASSERT_TRUE(w.start());
        w.link->driverMode = c.driverPtt;
        w.link->driverPtt = c.driverPtt;
        w.link->events.clear();

        click(CTxRx::kPttId);
        ASSERT_TRUE(pumpUntil([&] { return rigTransmitting(w); })) << c.driverPtt;
        EXPECT_EQ(g_pTxRx->transmitting, 1);
        EXPECT_TRUE(g_pTxRx->isChecked(CTxRx::kPttId));
        click(CTxRx::kPttId);
        ASSERT_TRUE(pumpUntil([&] { return !rigTransmitting(w); }));
        w.settle();
        EXPECT_EQ(g_pTxRx->transmitting, 0);
        EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kPttId));

        EXPECT_EQ(w.frames({"1C 00"}), (QStringList{"1C 00 01 FD", "1C 00 00 FD"})) << c.driverPtt;
        // Each switch is followed by a re-read of the rig (mode and frequency first).
        EXPECT_TRUE(vyxtest::wire(w.sim).contains(QStringLiteral("04 FD")));
        EXPECT_EQ(w.link->events.filter(QStringLiteral("driver ptt")), c.driverCalls) << c.driverPtt;
    }
}

// Every other way of keying ends in the same window state and the same frames.
TEST(PttWindow, HotKeyClipboardMarkersAndMainWindowAllKeyThroughIt) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->ptt.key = 123;  // F12
    qApp->installEventFilter(&theApp.keys);
    struct Way {
        const char* name;
        std::function<void(bool)> key;
    };
    const Way ways[] = {
        {"hot key F12",
         [&](bool on) {
             // The key goes down to transmit and comes up to receive.
             QKeyEvent e(on ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_F12, Qt::NoModifier);
             QCoreApplication::sendEvent(w.dlg->windowHandle(), &e);
         }},
        {"clipboard markers",
         [&](bool on) { w.dlg->bandPanel()->HandleClipboardText(on ? QStringLiteral("@[on]@") : QStringLiteral("@[off]@")); }},
        {"main window", [&](bool on) { w.dlg->SetPtt(on); }},
    };
    w.dlg->show();
    ASSERT_NE(w.dlg->windowHandle(), nullptr);
    for (const Way& way : ways) {
        w.sim.clearReceived();
        way.key(true);
        ASSERT_TRUE(pumpUntil([&] { return rigTransmitting(w); })) << way.name;
        EXPECT_EQ(g_pTxRx->transmitting, 1) << way.name;
        EXPECT_TRUE(g_pTxRx->isChecked(CTxRx::kPttId)) << way.name;
        way.key(false);
        ASSERT_TRUE(pumpUntil([&] { return !rigTransmitting(w); })) << way.name;
        w.settle();
        EXPECT_EQ(g_pTxRx->transmitting, 0) << way.name;
        EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kPttId)) << way.name;
        EXPECT_EQ(w.frames({"1C 00"}), (QStringList{"1C 00 01 FD", "1C 00 00 FD"})) << way.name;
    }
    qApp->removeEventFilter(&theApp.keys);
}

TEST(PttWindow, ShutdownUnkeysThroughItAndWaitsForTheRadio) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->SetPtt(true);
    ASSERT_TRUE(pumpUntil([&] { return rigTransmitting(w); }));
    w.settle();
    w.sim.clearReceived();
    w.dlg->ShutDown();
    EXPECT_FALSE(rigTransmitting(w)) << "the radio answered the unkey before the link closed";
    EXPECT_EQ(w.frames({"1C 00"}), QStringList{"1C 00 00 FD"});
    EXPECT_LT(w.steps.indexOf("unkey"), w.steps.indexOf("engine stopped"));
}

// Once the shutdown has begun the program's own ways of keying refuse too, however the user is
// quick: here each acts while the shutdown waits for the radio's answer to the unkey. Nothing
// but the unkey reaches the transmitter, and the PTT window does not show transmit.
TEST(PttWindow, NoWayOfKeyingKeysOnceTheShutdownHasBegun) {
    struct Way {
        const char* name;
        std::function<void(RemoteWindow&)> key;
    };
    const Way ways[] = {
        {"PTT button", [](RemoteWindow&) { click(CTxRx::kPttId); }},
        {"hot key F12",
         [](RemoteWindow& w) {
             QKeyEvent e(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
             QCoreApplication::sendEvent(w.dlg->windowHandle(), &e);
         }},
        {"Tune", [](RemoteWindow&) { click(CTxRx::kTuneId); }},
        {"1750Hz", [](RemoteWindow&) { click(CTxRx::kToneId); }},
        {"AutoTune", [](RemoteWindow&) { click(CTxRx::kAutoTuneId); }},
        {"clipboard marker", [](RemoteWindow& w) { w.dlg->bandPanel()->HandleClipboardText(QStringLiteral("@[on]@")); }},
        {"remote request", [](RemoteWindow& w) { EXPECT_EQ(w.dlg->OnRemoteControl(15, 1), -1); }},
    };
    qApp->installEventFilter(&theApp.keys);
    for (const Way& way : ways) {
        RemoteWindow w;
        ASSERT_TRUE(w.start()) << way.name;
        w.dlg->ptt.key = 123;  // F12
        w.dlg->show();
        w.settle();
        w.sim.clearReceived();
        // The radio is slow to answer the unkey: the user acts meanwhile.
        w.sim.setTurnaroundMs(300);
        bool acted = false;
        const auto trace = w.dlg->traceStep;
        w.dlg->traceStep = [&](const QString& step) {
            if (step == QStringLiteral("unkey"))
                QTimer::singleShot(20, w.dlg.get(), [&] {
                    way.key(w);
                    acted = true;
                });
            trace(step);
        };
        w.dlg->ShutDown();
        EXPECT_TRUE(acted) << way.name;
        const QStringList sent = w.frames({"1C 00", "1C 01", "14 0A", "06"});
        EXPECT_FALSE(sent.isEmpty()) << way.name;
        EXPECT_EQ(sent.count(QStringLiteral("1C 00 00 FD")), sent.size()) << way.name << ": " << sent.join(", ").toStdString();
        EXPECT_EQ(g_pTxRx->transmitting, 0) << way.name;
        for (int id : {CTxRx::kPttId, CTxRx::kTuneId, CTxRx::kToneId, CTxRx::kAutoTuneId})
            EXPECT_FALSE(g_pTxRx->isChecked(id)) << way.name << " " << id;
        w.dlg->traceStep = trace;
    }
    qApp->removeEventFilter(&theApp.keys);
}

// Tune: power and mode of the settings, the carrier for TuneSec, then mode and power restored.
TEST(PttWindow, TuneSendsPowerModeCarrierAndRestores) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->ptt.tuneSeconds = 1;
    w.settle();
    const int savedPower = w.dlg->state.rfPowerLevel;
    const int savedMode = ModeNameToCode(w.dlg->GetDlgItemText(1113));
    ASSERT_GE(savedMode, 0);
    std::uint8_t level[2];
    NumberToBcd2(level, PercentToLevel(savedPower));

    QElapsedTimer t;
    t.start();
    click(CTxRx::kTuneId);
    w.settle();
    EXPECT_GE(t.elapsed(), 1000) << "the carrier lasts TuneSec";
    EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kTuneId));
    EXPECT_FALSE(rigTransmitting(w));
    const QStringList expected = {
        "14 0A 00 51 FD",  // 20 %
        "06 04 FD",        // RTTY without a filter byte
        "1C 00 01 FD",
        "1C 00 00 FD",
        QStringLiteral("06 %1 FD").arg(savedMode, 2, 16, QLatin1Char('0')).toUpper(),
        QStringLiteral("14 0A %1 %2 FD")
            .arg(level[0], 2, 16, QLatin1Char('0'))
            .arg(level[1], 2, 16, QLatin1Char('0'))
            .toUpper(),
    };
    EXPECT_EQ(w.frames({"1C 00", "14 0A", "06"}), expected);
}

TEST(PttWindow, SecondClickDuringTheCarrierStopsItAtOnceAndRestores) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    constexpr int kTuneSeconds = 60;
    w.dlg->ptt.tuneSeconds = kTuneSeconds;
    w.settle();
    // The second click comes as soon as the radio transmits; the carrier's end is timed from it
    // (the start's mode and power may take seconds on a busy machine).
    QTimer poll;
    bool clicked = false;
    QElapsedTimer t;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!clicked && rigTransmitting(w)) {
            clicked = true;
            t.start();
            click(CTxRx::kTuneId);
        }
    });
    poll.start(5);
    click(CTxRx::kTuneId);
    w.settle();
    poll.stop();
    ASSERT_TRUE(clicked);
    EXPECT_LT(t.elapsed(), kTuneSeconds * 1000 / 2) << "the carrier ran on after the second click";
    EXPECT_FALSE(rigTransmitting(w));
    EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kTuneId));
    EXPECT_EQ(g_pTxRx->savedMode, -1);
    EXPECT_EQ(g_pTxRx->savedPower, -1);
    const QStringList sent = w.frames({"1C 00", "14 0A", "06"});
    // Key on, then off at once; mode and power go back exactly once.
    const int on = int(sent.indexOf("1C 00 01 FD"));
    ASSERT_GE(on, 0) << sent.join(", ").toStdString();
    EXPECT_EQ(sent.value(on + 1), QStringLiteral("1C 00 00 FD")) << sent.join(", ").toStdString();
    EXPECT_EQ(sent.filter(QRegularExpression("^06 ")).size(), 2) << sent.join(", ").toStdString();
    EXPECT_EQ(sent.filter(QRegularExpression("^14 0A ")).size(), 2) << sent.join(", ").toStdString();
}

TEST(PttWindow, TuneWithoutSecondsWaitsForTheNextClickWhichOnlyUnkeys) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->ptt.tuneSeconds = 0;
    click(CTxRx::kTuneId);
    w.settle();
    EXPECT_TRUE(g_pTxRx->isChecked(CTxRx::kTuneId)) << "stays pressed";
    EXPECT_TRUE(w.frames({"1C 00", "14 0A", "06"}).isEmpty());
    click(CTxRx::kTuneId);
    w.settle();
    EXPECT_FALSE(g_pTxRx->isChecked(CTxRx::kTuneId));
    EXPECT_EQ(w.frames({"1C 00", "14 0A", "06"}), QStringList{"1C 00 00 FD"});
}

TEST(PttWindow, AutoTuneStartsAndStopsTheTuner) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    click(CTxRx::kAutoTuneId);
    ASSERT_TRUE(pumpUntil([&] { return w.frames({"1C 01"}).contains("1C 01 02 FD"); }));
    click(CTxRx::kAutoTuneId);
    w.settle();
    EXPECT_EQ(w.frames({"1C 01"}), (QStringList{"1C 01 02 FD", "1C 01 00 FD"}));

    // Stopped before the start reached the radio: the stop takes the start back.
    w.sim.clearReceived();
    w.sim.setTurnaroundMs(200);
    std::array<std::uint8_t, 255> read{};
    read[0] = 0xFF;
    w.dlg->SendCommand(0x1C, 0x00, read.data(), false);  // keeps the line busy a moment
    click(CTxRx::kAutoTuneId);
    click(CTxRx::kAutoTuneId);
    w.settle();
    // The slow radio may make the engine send the stop again; the start never goes out.
    QStringList tuner = w.frames({"1C 01"});
    tuner.removeDuplicates();
    EXPECT_EQ(tuner, QStringList{"1C 01 00 FD"});
}

TEST(PttWindow, TransmitTimeCarriesSecondsIntoMinutesAndHours) {
    struct Case {
        TxTime before;
        QString after;
    };
    const Case cases[] = {
        {{0, 0, 59}, "0:01:00"},
        {{0, 59, 59}, "1:00:00"},
        {{99, 59, 59}, "100:00:00"},
        {{0, 0, 0}, "0:00:01"},
    };
    for (const Case& c : cases) {
        TxTime t = c.before;
        t.addSecond();
        EXPECT_EQ(t.text(), c.after) << c.before.text().toStdString();
    }
}

TEST(PttWindow, TimerCountsWhileTransmittingAndEveryEndSavesTheTotal) {
    RemoteWindow w("[TxRx]\r\nTotalTimeS=58\r\nTotalTimeM=59\r\nTotalTimeO=2\r\n");
    ASSERT_TRUE(w.start());
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kTotalId), QStringLiteral("2:59:58"));
    g_pTxRx->hide();  // counted while hidden, saved all the same
    // The main window's one-second timer counts while transmitting, and the button blinks.
    QSet<int> images;
    w.dlg->SetPtt(true);
    ASSERT_TRUE(pumpUntil(
        [&] {
            images.insert(g_pTxRx->pttBlinkImage());
            return g_pTxRx->partial.seconds >= 3;
        },
        15000));
    w.dlg->SetPtt(false);
    w.settle();
    const TxTime partial = g_pTxRx->partial;
    TxTime total{2, 59, 58};
    for (int i = 0; i < partial.seconds; ++i) total.addSecond();
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kTotalId), total.text());
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kPartialId), partial.text());
    EXPECT_TRUE(images.contains(253) && images.contains(254)) << "the pressed image alternates";
    // Receiving does not count.
    QTest::qWait(1500);
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kPartialId), partial.text());
    w.dlg->ShutDown();
    CIni ini;
    ini.SetPathName(w.folder.file(QStringLiteral("IC7000VYX.ini")));
    EXPECT_EQ(ini.GetInt(QStringLiteral("TxRx"), QStringLiteral("TotalTimeO"), -1), total.hours);
    EXPECT_EQ(ini.GetInt(QStringLiteral("TxRx"), QStringLiteral("TotalTimeM"), -1), total.minutes);
    EXPECT_EQ(ini.GetInt(QStringLiteral("TxRx"), QStringLiteral("TotalTimeS"), -1), total.seconds);
}

// Transmit periods one after the other, as a program that keys for a digital mode every 15 s has
// them (some 5 000 a day), whoever keys: the PTT button shows each period pressed, blinking at the
// main window's one-second timer, and let go, and the heap stays where the first periods left it.
TEST(TransmitPeriods, OneAfterTheOtherKeepTheHeapWhereTheFirstLeftIt) {
    struct Case {
        const char* who;
        std::function<void(RemoteWindow&, bool)> key;
    };
    const Case cases[] = {
        {"another program",
         [](RemoteWindow& w, bool on) { EXPECT_EQ(w.dlg->OnRemoteControl(15, on ? 1 : 0), 0) << on; }},
        {"the radio's own PTT",
         [](RemoteWindow& w, bool on) { w.sim.modifyState([on](vyxsim::RigState& s) { s.transmitting = on; }); }},
    };
    // The first periods fill what the window keeps for good (what the style draws of the button,
    // the glyphs of the times); the heap is measured after them and after three times as many more.
    constexpr int kFirst = 4;
    constexpr int kMore = 3 * kFirst;
    // Each period blinks twice: the button's pictures drawn anew at each blink added some 20 KB a
    // period (240 KB in the later periods). What may still grow without a fault is the simulated
    // radio's buffers, to the size of a busier moment's backlog (40 KB at most seen).
    constexpr int kBlinks = 2;
    constexpr qint64 kBoundBytes = 96 * 1024;
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        RemoteWindow w;
        ASSERT_TRUE(w.start());
        // The polling as the program runs it: it reads the radio's own key.
        w.dlg->EnablePolling(true);
        auto* ptt = g_pTxRx->DlgItem<CButtonST>(CTxRx::kPttId);
        ASSERT_NE(ptt, nullptr);
        ASSERT_TRUE(g_pTxRx->isVisible());
        Paints paints;
        ptt->installEventFilter(&paints);
        // The radio's key shows within 1.2 s and the timer blinks once a second; these waits only
        // let the periods go on, and hold on a machine far busier than that.
        constexpr int kWaitMs = 30000;
        // One period; what did not happen, if anything.
        auto period = [&]() -> QString {
            c.key(w, true);
            if (!pumpUntil([&] { return g_pTxRx->isChecked(CTxRx::kPttId); }, kWaitMs)) return "not shown keyed";
            for (int blink = 0; blink < kBlinks; ++blink) {
                const int image = g_pTxRx->pttBlinkImage();
                const int painted = paints.count;
                // Drawn while the button still shows the transmitter keyed.
                if (!pumpUntil([&] { return g_pTxRx->pttBlinkImage() != image && paints.count > painted; }, kWaitMs))
                    return QStringLiteral("blink %1 not drawn (%2 paints, transmitting %3)")
                        .arg(blink)
                        .arg(paints.count - painted)
                        .arg(g_pTxRx->transmitting);
            }
            const int keyed = paints.count;
            c.key(w, false);
            if (!pumpUntil([&] { return !g_pTxRx->isChecked(CTxRx::kPttId) && paints.count > keyed; }, kWaitMs))
                return "not shown let go";
            // What the test itself keeps (the frames the radio heard, the window's steps) goes
            // after each period: it never holds more than one period's worth.
            w.sim.clearReceived();
            w.steps.clear();
            return {};
        };
        const std::size_t atStart = vyxtest::heapInUse();
        for (int i = 0; i < kFirst; ++i) ASSERT_EQ(period(), QString()) << "period " << i;
        const std::size_t afterFirst = vyxtest::heapInUse();
        for (int i = 0; i < kMore; ++i) ASSERT_EQ(period(), QString()) << "period " << kFirst + i;
        const std::size_t afterMore = vyxtest::heapInUse();
        const qint64 first = qint64(afterFirst) - qint64(atStart), more = qint64(afterMore) - qint64(afterFirst);
        EXPECT_LT(more, kBoundBytes) << "the heap grew by " << more << " bytes in " << kMore << " periods after the first "
                                     << kFirst << " (which added " << first << ")";
        w.dlg->ShutDown();
    }
}

TEST(PttWindow, ResetAnsweredNoThenYesClearsOnlyTheTotal) {
    RemoteWindow w("[TxRx]\r\nTotalTimeS=5\r\nTotalTimeM=4\r\nTotalTimeO=3\r\n");
    ASSERT_TRUE(w.start());
    g_pTxRx->partial = TxTime{0, 1, 2};
    QStringList asked;
    QList<int> answers = {IDNO, IDYES};
    setMessageBoxHook([&](const QString& text, const QString&, unsigned) {
        asked << text;
        return answers.isEmpty() ? IDNO : answers.takeFirst();
    });
    g_pTxRx->OnReset();
    setMessageBoxHook({});
    EXPECT_EQ(asked, (QStringList{"Reset partial transmission time ?", "Reset total trasmission time ?"}));
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kPartialId), QStringLiteral("0:01:02"));
    EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kTotalId), QStringLiteral("0:00:00"));
}

TEST(PttWindow, HotKeyLabelNamesTheKnownKeysOnly) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    const std::pair<int, QString> cases[] = {{17, "PTT Key : CTRL"}, {18, "PTT Key : ALT GR"}, {122, "PTT Key : F11"},
                                             {123, "PTT Key : F12"}, {16, " "},               {0, " "}};
    for (const auto& [code, text] : cases) {
        w.dlg->ptt.key = code;
        g_pTxRx->ShowPttKey();
        EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kKeyLabelId), text) << code;
    }
}

namespace {

// Real sound: the private PulseAudio server with its null sink. Only a run by hand may go
// without it.
bool soundServerMissing() {
    const bool there = qEnvironmentVariableIsSet("VYX_PULSE_READY") && !QMediaDevices::audioOutputs().isEmpty();
    return !there && !qEnvironmentVariableIsSet("VYX_IN_SESSION");
}

}  // namespace

TEST(PttWindowTone, KeysWhileTheFilePlaysAndReleasesAtItsEnd) {
    if (soundServerMissing()) GTEST_SKIP() << "no sound server (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(QFile::exists(w.folder.file("1750.wav")));
    ASSERT_EQ(g_pAudioRecorder->engine.Init(), 0);

    QElapsedTimer t;
    t.start();
    click(CTxRx::kToneId);
    EXPECT_TRUE(g_pAudioRecorder->isChecked(CAudioRecorder::kPlayId)) << "playing";
    ASSERT_TRUE(pumpUntil([&] { return rigTransmitting(w); }));
    // The end of the file releases the button and the key.
    ASSERT_TRUE(pumpUntil([&] { return !g_pTxRx->isChecked(CTxRx::kToneId); }, 10000));
    EXPECT_GE(t.elapsed(), 700) << "the tone file lasts a second";
    ASSERT_TRUE(pumpUntil([&] { return !rigTransmitting(w); }));
    w.settle();
    EXPECT_EQ(w.frames({"1C 00"}), (QStringList{"1C 00 01 FD", "1C 00 00 FD"}));
    EXPECT_TRUE(w.boxes.boxes.isEmpty());

    // Already transmitting (the hot key, say): the tone ends and the rig stays keyed.
    w.dlg->SetPtt(true);
    w.settle();
    w.sim.clearReceived();
    click(CTxRx::kToneId);
    ASSERT_TRUE(pumpUntil([&] { return !g_pTxRx->isChecked(CTxRx::kToneId); }, 10000));
    w.settle();
    EXPECT_TRUE(rigTransmitting(w));
    EXPECT_TRUE(w.frames({"1C 00"}).isEmpty());
    w.dlg->SetPtt(false);
    w.settle();
}

TEST(PttWindowTone, AMissingFileIsReportedAndUnkeys) {
    if (soundServerMissing()) GTEST_SKIP() << "no sound server (run under scripts/test-services.sh)";
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    QFile::remove(w.folder.file("1750.wav"));
    g_pAudioRecorder->engine.Init();
    click(CTxRx::kToneId);
    w.settle();
    ASSERT_EQ(w.boxes.boxes.size(), 1);
    EXPECT_EQ(w.boxes.boxes[0].text, QStringLiteral("Sample not present"));
    EXPECT_FALSE(rigTransmitting(w));
    EXPECT_EQ(w.frames({"1C 00"}), (QStringList{"1C 00 01 FD", "1C 00 00 FD"}));
}

TEST(PttWindow, SetupTakesTheDialogsValuesOnOkOnly) {
    RemoteWindow w;
    ASSERT_TRUE(w.start());
    const PttSettings before = w.dlg->ptt;
    struct Run {
        int answer;
        bool changes;
    };
    for (const Run run : {Run{IDCANCEL, false}, Run{IDOK, true}}) {
        g_pTxRx->setupDialogHook = [&](CPTTSet& d) {
            EXPECT_TRUE(d.fromPttWindow) << "its keep-in-front box is disabled";
            EXPECT_EQ(d.setupDialog, nullptr);
            d.tunePower = 35;
            d.tuneMode = QStringLiteral("AM");
            d.pttCopyOn = QStringLiteral("TX!");
            d.pttCopyOff = QStringLiteral("RX!");
            d.pttFront = 1;
            d.keyName = QStringLiteral("F11");
            d.tuneSeconds = 3;
            return run.answer;
        };
        click(CTxRx::kSetupId);
        const PttSettings& s = w.dlg->ptt;
        if (!run.changes) {
            EXPECT_EQ(s.power, before.power);
            EXPECT_EQ(s.key, before.key);
            continue;
        }
        EXPECT_EQ(s.power, 35);
        EXPECT_EQ(s.modeText, QStringLiteral("AM"));
        EXPECT_EQ(s.copyOn, QStringLiteral("TX!"));
        EXPECT_EQ(s.copyOff, QStringLiteral("RX!"));
        EXPECT_EQ(s.front, 1);
        EXPECT_EQ(s.key, 122);
        EXPECT_EQ(s.tuneSeconds, 3);
        EXPECT_EQ(g_pTxRx->GetDlgItemText(CTxRx::kKeyLabelId), QStringLiteral("PTT Key : F11"));
    }
    g_pTxRx->setupDialogHook = {};
    // The clipboard markers the dialog set key the rig.
    w.dlg->bandPanel()->HandleClipboardText(QStringLiteral("TX!"));
    EXPECT_TRUE(pumpUntil([&] { return rigTransmitting(w); }));
    w.dlg->bandPanel()->HandleClipboardText(QStringLiteral("RX!"));
    EXPECT_TRUE(pumpUntil([&] { return !rigTransmitting(w); }));
}
