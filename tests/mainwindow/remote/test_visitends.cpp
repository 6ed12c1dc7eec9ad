// A split preset's Active and a sked that sets both VFOs queue their frames at once: the VFO the
// user does not have, its frequency and mode, then the VFO in use again. The radio on a pty at
// 19200 baud answers 200 ms late, so that visit lasts; the program is ended while the radio hears
// it, as an asked end (a signal, another program's request 12) or a last word (the display lost,
// SIGQUIT, a fatal error) ends it, the user being on VFO A or on VFO B. The release goes first;
// then the radio is put back on the user's VFO, which keeps its own frequency and mode, and
// nothing else goes on the line. An end once the frame that brought the radio back has gone out
// puts nothing back.
#include "app/Conversions.h"
#include "controls/NumEdit.h"
#include "memories/SplitPage.h"
#include "platform/EndLedger.h"
#include "platform/LastWord.h"
#include "skeds/Skeds.h"
#include "tests/mainwindow/remote/BusClient.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

using vyxtest::BusClient;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

using e2e::hex;
using e2e::ptyIni;

constexpr int kFreqA = 14195000;
constexpr int kFreqB = 7050000;
constexpr std::uint8_t kModeA = 0x01;  // USB
constexpr std::uint8_t kModeB = 0x00;  // LSB
// How late the radio answers, and the reply wait a Sync measures on that link.
constexpr int kTurnaroundMs = 200;
constexpr int kMeasuredDelayMs = 240;

QStringList wire(const e2e::PtyRadio& radio) { return vyxtest::wire(radio.sim); }

enum class Operation { Preset, Sked };
// When the end comes: the radio has heard the operation's first frame; the mode set on the other
// VFO, the last frame before the one that brings the radio back; or the frame after that one (the
// visit is over).
enum class Point { FirstFrame, OtherVfosMode, AfterTheVisit };
// The orderly end every asked end takes (a signal, request 12), or the last word of an end that
// skips it, said on a thread of its own.
enum class End { Asked, LastWord };

struct Row {
    Point point;
    End end;
};
const Row kRows[] = {
    {Point::FirstFrame, End::Asked},
    {Point::OtherVfosMode, End::Asked},
    {Point::OtherVfosMode, End::LastWord},
    {Point::AfterTheVisit, End::LastWord},
};

std::string rowName(Operation op, int usersVfo, const Row& row) {
    std::string s = op == Operation::Preset ? "split preset" : "sked";
    s += usersVfo == 0 ? ", user on VFO A" : ", user on VFO B";
    s += row.point == Point::FirstFrame      ? ", at its first frame"
         : row.point == Point::OtherVfosMode ? ", at the other VFO's mode"
                                             : ", after the visit";
    s += row.end == End::Asked ? ", asked end" : ", last word";
    return s;
}

// The frame of the operation at which the end comes: the n-th frame that begins so.
struct Trigger {
    QString prefix;
    int n;
};
Trigger triggerOf(Operation op, int usersVfo, Point point) {
    switch (point) {
    case Point::FirstFrame: return {op == Operation::Preset ? QStringLiteral("07 FD") : QStringLiteral("07 01 FD"), 1};
    case Point::OtherVfosMode:
        // The sked sets VFO B first: for a user on VFO B the visit is its setting of VFO A.
        return {QStringLiteral("06 "), op == Operation::Sked && usersVfo == 1 ? 2 : 1};
    case Point::AfterTheVisit:
        // The preset is back with its 07 before Split on; the sked with its active VFO's 07,
        // before the power-off time.
        return {op == Operation::Preset ? QStringLiteral("0F 01 FD") : QStringLiteral("1A 05 00 44 "), 1};
    }
    return {};
}

// Its index among what the radio heard; -1 while it has not heard it.
int indexOf(const QStringList& heard, const Trigger& t) {
    int n = t.n;
    for (int i = 0; i < heard.size(); ++i)
        if (heard[i].startsWith(t.prefix) && --n == 0) return i;
    return -1;
}

enum class Outcome { Done, Late };

Outcome runRow(Operation op, int usersVfo, const Row& row) {
    e2e::PtyRadio radio;
    EXPECT_TRUE(radio.path.startsWith("/dev/"));
    radio.sim.modifyState([](vyxsim::RigState& s) {
        s.activeVfo = 0;
        s.split = false;
        s.vfoFrequency[0] = kFreqA;
        s.vfoFrequency[1] = kFreqB;
        s.vfoMode[0] = kModeA;
        s.vfoMode[1] = kModeB;
    });
    RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
    QDateTime now(QDate(2026, 3, 14), QTime(10, 4, 30));
    w.dlg->clock = [&now] { return now; };
    if (!w.start()) {
        ADD_FAILURE() << "the window did not start";
        return Outcome::Done;
    }
    w.dlg->syncClockAtStart = 0;
    w.dlg->updateCheckDays = 0;
    w.dlg->utcOffsetHours = 0;
    auto idle = [&] {
        return pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 30000);
    };
    BusClient client;
    // The user's VFO, chosen by another program as the user would click it.
    EXPECT_EQ(client.request(usersVfo == 0 ? 9 : 10, 0), 0);
    EXPECT_TRUE(idle());
    if (radio.sim.state().activeVfo != usersVfo) {
        ADD_FAILURE() << "the user's VFO was not selected";
        return Outcome::Done;
    }
    if (op == Operation::Sked) {
        // The minute before the sked's: the timer knows the time.
        w.dlg->OnTimer(1);
        EXPECT_TRUE(idle());
    }
    // From here on the radio answers late, as a Sync measured it.
    EXPECT_TRUE(w.dlg->ApplyMeasuredDelay(kMeasuredDelayMs));
    radio.sim.setTurnaroundMs(kTurnaroundMs);
    radio.sim.waitUntilQuiet(3000);
    radio.sim.clearReceived();
    const vyxsim::RigState before = radio.sim.state();
    // The radio misses that frame the first time (the program sends it again after its reply
    // wait): the test has that long, and the radio's answer, to see it and end the program.
    const Trigger at = triggerOf(op, usersVfo, row.point);
    auto seen = std::make_shared<int>(0);
    radio.sim.setFault(vyxsim::Fault::Silence, 1,
                       [at, seen](const QByteArray& f) { return hex(f).startsWith(at.prefix) && ++*seen == at.n; });

    // The end, the moment the radio hears the frame of the row.
    bool ended = false;
    bool listedAtTrigger = false;
    int trigger = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ended) return;
        trigger = indexOf(wire(radio), at);
        if (trigger < 0) return;
        ended = true;
        const std::vector<std::string> listed = vyx::endledger::listed();
        listedAtTrigger = std::find(listed.begin(), listed.end(), "the VFO in use") != listed.end();
        if (row.end == End::Asked) {
            w.dlg->EndOnRequest();
        } else {
            std::thread lastWord([] { vyx::sayLastWord(); });
            lastWord.join();
        }
    });
    watch.start(1);

    if (op == Operation::Preset) {
        CSplit* page = g_pSplit;
        if (!page) {
            ADD_FAILURE() << "no split page";
            return Outcome::Done;
        }
        page->DlgItem<CNumEdit>(CSplit::kSplitFieldId)->SetValue(10000);
        auto* modes = page->DlgItem<QComboBox>(CSplit::kModeListId);
        modes->setCurrentIndex(modes->findText(QStringLiteral("CW")));
        page->DlgItem<QComboBox>(CSplit::kFilterListId)->setCurrentIndex(0);
        page->DlgItem<QAbstractButton>(CSplit::kActiveId)->click();
    } else {
        if (!g_pSkeds) {
            ADD_FAILURE() << "no skeds page";
            return Outcome::Done;
        }
        g_pSkeds->countdownSeconds = 0;
        // Its active VFO is the user's: once it is over the radio is back there.
        g_pSkeds->entryList = {QStringLiteral("202603141005 ~ net ~ 14.250.000 ~ USB ~ 2 ~ 14.260.000 ~ CW ~ 1 ~ SPLIT ~ "
                                              "VFO %1 ~ 0 ~ 0 ~ 2 ~ ")
                                   .arg(usersVfo == 0 ? QLatin1Char('A') : QLatin1Char('B'))};
        now = QDateTime(QDate(2026, 3, 14), QTime(10, 5, 0));
        w.dlg->OnTimer(1);
    }
    EXPECT_TRUE(pumpUntil([&] { return ended; }, 30000)) << "the radio never heard the frame of the row: "
                                                         << wire(radio).join(", ").toStdString();
    watch.stop();
    if (row.end == End::Asked)
        EXPECT_TRUE(pumpUntil([&] { return w.dlg->state.shuttingDown != 0; }, 30000)) << "no shutdown";
    radio.sim.waitUntilQuiet(5000);
    const QStringList heard = wire(radio);
    const std::string all = heard.join(", ").toStdString();
    if (trigger < 0 || heard.size() <= trigger + 1) {
        ADD_FAILURE() << "no end: " << all;
        return Outcome::Done;
    }
    // The release goes first, at once: the radio hears nothing between the frame the end came at
    // (sent again, it may be) and the release. Another frame between says the end came too late
    // to tell (a busy machine held the test's look at the radio for longer than the radio took):
    // the row runs again.
    int release = trigger + 1;
    while (release < heard.size() && heard[release] == heard[trigger]) ++release;
    if (release >= heard.size() || heard[release] != QStringLiteral("1C 00 00 FD")) {
        std::printf("the end came late: %s\n", heard.mid(trigger).join(", ").toStdString().c_str());
        if (heard.indexOf(QStringLiteral("1C 00 00 FD"), release) > release) return Outcome::Late;
        ADD_FAILURE() << "no release: " << all;
        return Outcome::Done;
    }

    // The put-back was listed from the first frame on.
    if (row.point != Point::AfterTheVisit) EXPECT_TRUE(listedAtTrigger) << "the visit is not in the end ledger";
    // Then the radio goes back on the user's VFO, unless the visit was over; nothing else.
    QStringList after = heard.mid(release);
    after.removeAll(QStringLiteral("1C 00 00 FD"));
    // A frame the radio answered after the reply wait (a busy machine delays the answer or its
    // reading) goes again, the put-back as any other: the same frame twice in a row is one.
    after.erase(std::unique(after.begin(), after.end()), after.end());
    const QStringList expected = row.point == Point::AfterTheVisit
                                     ? QStringList()
                                     : QStringList{usersVfo == 0 ? QStringLiteral("07 00 FD") : QStringLiteral("07 01 FD")};
    EXPECT_EQ(after, expected) << all;
    const vyxsim::RigState st = radio.sim.state();
    EXPECT_FALSE(st.transmitting);
    EXPECT_EQ(st.activeVfo, usersVfo) << all;
    // The user's VFO keeps its own frequency and mode: the preset sets only the other one, and
    // the sked sets the user's VFO A only after its visit of VFO B. (For a user on VFO B the sked
    // sets that VFO first.)
    if (op == Operation::Preset || (usersVfo == 0 && row.point != Point::AfterTheVisit)) {
        EXPECT_EQ(st.vfoFrequency[usersVfo], before.vfoFrequency[usersVfo]) << all;
        EXPECT_EQ(st.vfoMode[usersVfo], before.vfoMode[usersVfo]) << all;
    }
    return Outcome::Done;
}

// A row is run again when the end came too late to tell, at most this often.
constexpr int kAttempts = 3;

void run(Operation op) {
    for (const int usersVfo : {0, 1})
        for (const Row& row : kRows) {
            SCOPED_TRACE(rowName(op, usersVfo, row));
            Outcome outcome = Outcome::Late;
            for (int attempt = 0; outcome == Outcome::Late && attempt < kAttempts; ++attempt)
                outcome = runRow(op, usersVfo, row);
            EXPECT_EQ(outcome, Outcome::Done) << "the end never came in time (" << kAttempts << " attempts)";
        }
}

}  // namespace

TEST(VisitEnds, APresetsVisitEndedAnyWayLeavesTheRadioOnTheUsersVfo) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    run(Operation::Preset);
}

TEST(VisitEnds, ASkedsVisitEndedAnyWayLeavesTheRadioOnTheUsersVfo) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    run(Operation::Sked);
}
