// The one-second timer on a clock the test sets: rig clock at second 0, the minute lines, the
// skeds stamp, the update check and the running time.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "mainwindow/PanelFront.h"
#include "shared/Ini.h"
#include "skeds/Skeds.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vyx;

namespace {

class TimerWindow : public vyxtest::SimWindow {
public:
    TimerWindow() {
        dlg->shutdownPauseMs = 0;
        dlg->traceStep = [this](const QString& s) { steps << s; };
        dlg->processStarter = [this](const QString& p, const QStringList& a, const QString&) {
            started << (QStringList{p} + a);
            return true;
        };
        dlg->clock = [this] { return now; };
        EXPECT_TRUE(dlg->StartWindow());
        dlg->EnablePolling(false);
        dlg->waitFor(2000, [this] { return dlg->engineIdle(); });
        sim.clearReceived();
        steps.clear();
    }
    ~TimerWindow() override { close(); }
    void tick(const QDateTime& at) {
        now = at;
        dlg->OnTimer(1);
        dlg->waitFor(2000, [this] { return dlg->engineIdle(); });
    }

    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(10, 0, 5));
    QStringList steps;
    QList<QStringList> started;
};

QDateTime local(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

}  // namespace

TEST(MainWindowTimer, RigClockIsSetAtTheNextFullMinute) {
    TimerWindow w;
    w.dlg->syncClockAtStart = 1;
    w.tick(local(2026, 3, 14, 10, 15, 30));
    EXPECT_TRUE(w.frames().isEmpty());
    w.tick(local(2026, 3, 14, 10, 16, 0));
    EXPECT_EQ(w.frames(), (QStringList{QStringLiteral("1A 05 00 39 20 26 FD"), QStringLiteral("1A 05 00 40 03 14 FD"),
                                       QStringLiteral("1A 05 00 41 10 16 FD")}));
    EXPECT_EQ(w.dlg->syncClockAtStart, 0);
    w.sim.clearReceived();
    w.tick(local(2026, 3, 14, 10, 17, 0));
    EXPECT_TRUE(w.frames().isEmpty());
}

TEST(MainWindowTimer, MinuteLinesAndSkedsStamp) {
    TimerWindow w;
    w.dlg->utcOffsetHours = -1;
    // Minute 0 is the remembered minute after start: no minute work yet.
    w.tick(local(2026, 1, 1, 0, 0, 10));
    EXPECT_FALSE(w.steps.join(',').contains(QStringLiteral("skeds")));
    w.tick(local(2026, 1, 1, 0, 30, 0));
    EXPECT_TRUE(w.steps.contains(QStringLiteral("skeds 30 202512312330"))) << w.steps.join(',').toStdString();
    EXPECT_TRUE(w.dlg->GetDlgItemText(1143).startsWith(QStringLiteral("Local --> 00:30  -  ")));
    EXPECT_TRUE(w.dlg->GetDlgItemText(1144).startsWith(QStringLiteral("UTC --> 23:30  -  ")));
    EXPECT_EQ(theApp.ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Vita"), 0), 1);
    // The same minute again does nothing more.
    w.steps.clear();
    w.tick(local(2026, 1, 1, 0, 30, 30));
    EXPECT_TRUE(w.steps.isEmpty());
    EXPECT_EQ(theApp.ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("Vita"), 0), 1);
}

TEST(MainWindowTimer, UpdateCheck) {
    const QDateTime now = local(2026, 6, 1, 12, 1, 0);
    struct Case {
        const char* name;
        int days;
        qint64 last;
        bool runs;
    };
    const Case cases[] = {
        {"30 days and 1 hour", 30, now.toSecsSinceEpoch() - 30 * 86400 - 3600, true},
        {"29 days and 23 hours", 30, now.toSecsSinceEpoch() - 29 * 86400 - 23 * 3600, false},
        {"never", 0, 0, false},
        {"never checked", 30, 0, true},
        {"clock set back", 30, now.toSecsSinceEpoch() + 86400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerWindow w;
        w.dlg->updateCheckDays = c.days;
        w.dlg->lastUpdateCheck = c.last;
        w.tick(now);
        ASSERT_EQ(w.started.size(), c.runs ? 1 : 0);
        if (!c.runs) continue;
        const QStringList& args = w.started.first();
        EXPECT_EQ(QFileInfo(args.value(0)).fileName(), QStringLiteral("Zembrak"));
        EXPECT_EQ(args.value(1), QStringLiteral("GetUpdateFromWeb"));
        EXPECT_EQ(QFileInfo(args.value(2)).fileName().toLower(), QStringLiteral("ic7000vyx.ini"));
        EXPECT_EQ(QFileInfo(args.value(2)).absolutePath(), QFileInfo(w.folder.path()).absoluteFilePath());
        EXPECT_EQ(w.dlg->lastUpdateCheck, now.toSecsSinceEpoch());
        std::uint8_t stored[8] = {};
        theApp.ini.GetHex8(QStringLiteral("UltimoCheckUpd"), stored);
        qint64 value = 0;
        for (int i = 0; i < 8; ++i) value |= qint64(stored[i]) << (8 * i);
        EXPECT_EQ(value, now.toSecsSinceEpoch());
    }
}

// A sked fires from the main window's timer at its UTC minute, once, against the simulated
// transceiver; the window is disabled during the countdown and enabled after it.
TEST(MainWindowTimer, SkedFiresAtItsMinuteAndSetsTheRadio) {
    TimerWindow w;
    w.dlg->utcOffsetHours = 0;  // UTC is the wall clock the test sets
    ASSERT_NE(g_pSkeds, nullptr);
    g_pSkeds->countdownSeconds = 1;
    g_pSkeds->entryList = {
        "202603141005 ~ net ~ 14.200.000 ~ USB ~ 2 ~ 14.250.000 ~ USB ~ 2 ~ SPLIT ~ VFO A ~ 0 ~ 0 ~ 2 ~ "};
    w.tick(local(2026, 3, 14, 10, 4, 0));
    EXPECT_TRUE(w.frames().isEmpty());
    w.sim.clearReceived();

    bool disabledDuringCountdown = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!w.dlg->isEnabled()) disabledDuringCountdown = true;
    });
    probe.start(100);
    w.tick(local(2026, 3, 14, 10, 5, 0));
    probe.stop();
    EXPECT_TRUE(disabledDuringCountdown);
    EXPECT_TRUE(w.dlg->isEnabled());
    const QStringList frames = w.frames();
    const QStringList expected = {"07 01 FD",    "05 00 00 25 14 00 FD", "06 01 02 FD", "07 00 FD",
                                  "05 00 00 20 14 00 FD", "06 01 02 FD", "0F 01 FD",    "07 00 FD",
                                  "1A 05 00 44 02 FD"};
    ASSERT_GE(frames.size(), expected.size()) << frames.join(" / ").toStdString();
    EXPECT_EQ(frames.mid(0, expected.size()), expected) << frames.join(" / ").toStdString();
    EXPECT_GT(frames.size(), expected.size());  // the read-back follows
    const vyxsim::RigState s = w.sim.state();
    EXPECT_EQ(s.vfoFrequency[0], 14200000);
    EXPECT_EQ(s.vfoFrequency[1], 14250000);
    EXPECT_TRUE(s.split);
    EXPECT_EQ(s.activeVfo, 0);

    // Later ticks of that minute fire nothing more.
    w.sim.clearReceived();
    w.tick(local(2026, 3, 14, 10, 5, 30));
    EXPECT_TRUE(w.frames().isEmpty());
}

// A sked with split fired after VFO B was last seen in FM filter 2: the panel is on the VFO the
// sked makes active, and the second display tells the other one with the frequency, the mode and
// the filter the sked set there.
TEST(MainWindowTimer, ASkedWithSplitShowsTheOtherVfoAsItSetIt) {
    const struct {
        const char* active;
        int vfo;
        double main;
        const char* label;
        const char* activeFrame;
    } cases[] = {
        {"VFO A", 0, 14074000, "VFO B:14.080.000  LSB F1", "07 00 FD"},
        {"VFO B", 1, 14080000, "VFO A:14.074.000  USB F2", "07 01 FD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        TimerWindow w;
        w.dlg->utcOffsetHours = 0;  // UTC is the wall clock the test sets
        // A mode set reads the radio again, a few seconds on two busy cores, and turns the polling
        // back on at its end.
        auto settle = [&w] {
            ASSERT_TRUE(w.dlg->waitFor(30000, [&w] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }))
                << "the radio's read did not end";
        };
        // VFO B in FM filter 2, then back on VFO A.
        CFrontPanel* panel = w.dlg->frontPanel();
        ASSERT_NE(panel, nullptr);
        panel->OnVfoB();
        settle();
        panel->SetMode(0x05);
        settle();
        panel->SetFilter(2);
        settle();
        panel->OnVfoA();
        settle();
        ASSERT_TRUE(w.text(1043).endsWith(QStringLiteral("  FM F2"))) << w.text(1043).toStdString();

        ASSERT_NE(g_pSkeds, nullptr);
        g_pSkeds->countdownSeconds = 1;
        g_pSkeds->entryList = {QStringLiteral("202603141005 ~ net ~ 14.074.000 ~ USB ~ 2 ~ 14.080.000 ~ LSB ~ 1 ~ SPLIT ~ %1 ~ 0 ~ 0 ~ 2 ~ ")
                                   .arg(QLatin1String(c.active))};
        w.tick(local(2026, 3, 14, 10, 4, 0));
        w.sim.clearReceived();
        w.tick(local(2026, 3, 14, 10, 5, 0));
        settle();
        const QStringList expected = {"07 01 FD",    "05 00 00 08 14 00 FD", "06 00 01 FD", "07 00 FD",
                                      "05 00 40 07 14 00 FD", "06 01 02 FD", "0F 01 FD",    c.activeFrame};
        // The polling's reads go ahead of queued frames: one may go first, and on a busy machine
        // between the sked's frames too. They set nothing; the sked's own frames keep their order.
        static const QRegularExpression pollingRead(
            QStringLiteral("^(03|04|0C|11|1A 0[34]|1A 05 0[01] [0-9A-F]{2}|1C 0[01]|(14|15|16|1B) [0-9A-F]{2}) FD$"));
        const QStringList heard = w.frames();
        QStringList frames = heard;
        frames.removeIf([](const QString& f) { return pollingRead.match(f).hasMatch(); });
        EXPECT_EQ(frames.mid(frames.indexOf(expected.first()), expected.size()), expected) << heard.join(" / ").toStdString();
        EXPECT_EQ(w.dlg->state.currentVfo, c.vfo);
        EXPECT_EQ(w.dlg->state.mainFrequency(), c.main);
        EXPECT_EQ(w.text(1043), QLatin1String(c.label));
        EXPECT_EQ(w.dlg->ddeItem(QStringLiteral("AltFreqDisplay")),
                  c.vfo == 0 ? QStringLiteral("14080,000") : QStringLiteral("14074,000"));
    }
}
