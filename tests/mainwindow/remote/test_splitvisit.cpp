// Split on sends the radio to the other VFO for a moment, to read its frequency into the second
// display. Other programs that ask for something meanwhile, through the remote control or the rig
// service, must not act on that VFO: each setting reaches the VFO the program had selected when
// it was asked for, and the radio ends where the last request put it, also when the program is
// ended during the visit. The radio is the simulated transceiver on a pty at 19200 baud. Likewise
// the full read's store of the VFO into the temporary memory: no memory another program selects
// comes between the selection of the temporary memory and the write into it.
#include "integration/MyServer.h"
#include "mainwindow/PanelControls.h"
#include "mainwindow/PanelFront.h"
#include "tests/mainwindow/remote/BusClient.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/mainwindow/shutdown/PtyRadio.h"
#include "shared/PumpWait.h"
#include "tests/memories/SyncWindow.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

using namespace vyx;
using vyxtest::BusClient;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

using e2e::hex;
using e2e::ptyIni;

constexpr int kFreqA = 14195000;
constexpr int kFreqB = 7050000;
constexpr int kSetHz = 14200000;
constexpr std::uint8_t kModeA = 0x01;  // USB
constexpr std::uint8_t kModeB = 0x00;  // LSB
constexpr std::uint8_t kSetMode = 0x03;  // CW

// The program's own connection to the simulated transceiver on a pty, as a user sets it up.
// What another program asks for, through either service.
enum class Ask { SplitOn, SplitOff, SetFrequencyAndMode, SelectA, SelectB };
enum class Via { RemoteRequest, RigService, SplitButton };

const char* name(Via via) {
    switch (via) {
    case Via::RemoteRequest: return "remote request";
    case Via::RigService: return "rig service";
    case Via::SplitButton: return "Split button";
    }
    return "";
}

// Asks and waits for the answer while the window serves; true when it was served.
bool ask(Via via, BusClient& client, Ask what) {
    if (via == Via::RemoteRequest) {
        switch (what) {
        case Ask::SplitOn: return client.request(7, 1) == 0;
        case Ask::SplitOff: return client.request(7, 0) == 0;
        case Ask::SetFrequencyAndMode: return client.request(1, kSetHz) == 0 && client.request(3, kSetMode + 1) == 0;
        case Ask::SelectA: return client.request(9, 0) == 0;
        case Ask::SelectB: return client.request(10, 0) == 0;
        }
        return false;
    }
    QString command;
    switch (what) {
    case Ask::SplitOn: command = QStringLiteral("000setspliton"); break;
    case Ask::SplitOff: command = QStringLiteral("000setsplitoff"); break;
    case Ask::SetFrequencyAndMode: command = QStringLiteral("000xcvrfreqmode<xcvrfreq:9>14200,000 <xcvrmode:2>CW"); break;
    case Ask::SelectA: command = QStringLiteral("000setvfoa"); break;
    case Ask::SelectB: command = QStringLiteral("000setvfob"); break;
    }
    return client.execute(command);
}

// The frames the radio received, each with the VFO it was on when the frame reached it.
struct OnVfo {
    QString frame;
    int vfo;
};
QList<OnVfo> replay(const QList<QByteArray>& frames, int vfo) {
    QList<OnVfo> out;
    for (const QByteArray& f : frames) {
        const QString h = hex(f);
        out.append({h, vfo});
        if (h == QLatin1String("07 00 FD")) vfo = 0;
        if (h == QLatin1String("07 01 FD")) vfo = 1;
    }
    return out;
}

QString joined(const QList<QByteArray>& frames) {
    QStringList out;
    for (const QByteArray& f : frames) out << hex(f);
    return out.join(QStringLiteral(", "));
}

// The 07 01 of a visit has reached the radio (the visit has begun) since `before` frames.
bool visitBegun(const e2e::PtyRadio& radio, int before) {
    const QList<QByteArray> frames = radio.sim.framesForRig();
    for (int i = before; i < frames.size(); ++i)
        if (hex(frames[i]) == QLatin1String("07 01 FD")) return true;
    return false;
}

}  // namespace

// Split on from VFO A, then at once (or once the radio is on VFO B for the visit): a new
// frequency and mode; VFO B; Split off and VFO A. The settings reach VFO A (the one selected
// when they were asked for) and leave VFO B as it was; the radio ends on the last choice.
TEST(SplitVisit, EachSettingReachesTheVfoSelectedWhenAskedAndTheRadioEndsOnTheLastChoice) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    struct Sequence {
        const char* name;
        QList<Ask> after;  // what comes after Split on
        int vfo;           // where the radio ends
        bool split;
        bool setsA;        // VFO A has the new frequency and mode
    };
    const Sequence sequences[] = {
        {"then a frequency and a mode", {Ask::SetFrequencyAndMode}, 0, true, true},
        {"then VFO B", {Ask::SelectB}, 1, true, false},
        {"then Split off and VFO A", {Ask::SplitOff, Ask::SelectA}, 0, false, false},
    };
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(w.dlg->link() && w.dlg->link()->HasLink());
    BusClient client;
    for (const Via via : {Via::RemoteRequest, Via::RigService}) {
        for (const bool inTheVisit : {false, true}) {
            for (const Sequence& s : sequences) {
                const std::string row = std::string(name(via)) + ", Split on " + s.name +
                                        (inTheVisit ? ", once the visit has begun" : ", at once");
                // From split off on VFO A, the two VFOs as the radio has them (read by the panel).
                radio.sim.modifyState([](vyxsim::RigState& st) {
                    st.vfoFrequency[0] = kFreqA;
                    st.vfoFrequency[1] = kFreqB;
                    st.vfoMode[0] = kModeA;
                    st.vfoMode[1] = kModeB;
                });
                ASSERT_EQ(client.request(7, 0), 0) << row;
                ASSERT_EQ(client.request(9, 0), 0) << row;
                ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 60000)) << row;
                radio.sim.waitUntilQuiet(3000);
                radio.sim.clearReceived();

                ASSERT_TRUE(ask(via, client, Ask::SplitOn)) << row;
                if (inTheVisit) {
                    ASSERT_TRUE(pumpUntil([&] { return visitBegun(radio, 0); }, 10000)) << row;
                }
                for (const Ask a : s.after) EXPECT_TRUE(ask(via, client, a)) << row << ": refused";
                // Whatever the visit and the requests started is over.
                ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 60000)) << row;
                radio.sim.waitUntilQuiet(3000);

                const QList<QByteArray> frames = radio.sim.framesForRig();
                EXPECT_TRUE(visitBegun(radio, 0) || !s.after.contains(Ask::SetFrequencyAndMode))
                    << row << ": no visit " << joined(frames).toStdString();
                for (const OnVfo& f : replay(frames, 0)) {
                    if (f.frame.startsWith(QLatin1String("05 ")) || f.frame == QLatin1String("06 03 FD")) {
                        EXPECT_EQ(f.vfo, 0) << row << ": " << f.frame.toStdString() << " reached VFO B in "
                                            << joined(frames).toStdString();
                    }
                }
                const vyxsim::RigState st = radio.sim.state();
                EXPECT_EQ(st.activeVfo, s.vfo) << row << ": " << joined(frames).toStdString();
                EXPECT_EQ(st.split, s.split) << row;
                EXPECT_EQ(st.vfoFrequency[0], s.setsA ? kSetHz : kFreqA) << row;
                EXPECT_EQ(st.vfoMode[0], s.setsA ? kSetMode : kModeA) << row;
                EXPECT_EQ(st.vfoFrequency[1], kFreqB) << row << ": VFO B changed";
                EXPECT_EQ(st.vfoMode[1], kModeB) << row << ": VFO B changed";
                // The panel says what the radio does.
                EXPECT_EQ(w.dlg->frontPanel()->checked(pid::kVfoB), s.vfo == 1) << row;
                EXPECT_EQ(w.dlg->frontPanel()->checked(pid::kSplit), s.split) << row;
                EXPECT_EQ(client.request(0, 0), s.vfo == 0 ? (s.setsA ? kSetHz : kFreqA) : kFreqB) << row;
            }
        }
    }
}

// The program ended 50 ms after Split on, or once the visit has the radio on VFO B, releases the
// transmitter and puts the radio back on VFO A before it ends: split on, VFO A. Split is asked
// for by another program, or pressed by the user, whose close box then ends the program while the
// window waits for the radio in the visit.
TEST(SplitVisit, AProgramEndedDuringTheVisitLeavesTheRadioOnTheVfoInUse) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    for (const Via via : {Via::RemoteRequest, Via::RigService, Via::SplitButton}) {
        for (const bool inTheVisit : {false, true}) {
            const std::string row = std::string(name(via)) + (inTheVisit ? ", ended in the visit" : ", ended after 50 ms");
            e2e::PtyRadio radio;
            ASSERT_TRUE(radio.path.startsWith("/dev/")) << row;
            RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
            ASSERT_TRUE(w.start()) << row;
            BusClient client;
            ASSERT_EQ(client.request(9, 0), 0) << row;
            w.settle();
            radio.sim.clearReceived();
            if (via == Via::SplitButton) {
                // The click returns once the visit is over: the close box comes while it runs.
                auto* split = qobject_cast<QAbstractButton*>(w.dlg->GetDlgItem(pid::kSplit));
                ASSERT_NE(split, nullptr) << row;
                QElapsedTimer sinceClick;
                QTimer closeBox;
                QObject::connect(&closeBox, &QTimer::timeout, [&] {
                    if (inTheVisit ? !visitBegun(radio, 0) : sinceClick.elapsed() < 50) return;
                    closeBox.stop();
                    w.dlg->close();
                });
                closeBox.start(5);
                sinceClick.start();
                split->click();
                EXPECT_FALSE(closeBox.isActive()) << row << ": the visit was over before the program was ended";
            } else {
                ASSERT_TRUE(ask(via, client, Ask::SplitOn)) << row;
                if (inTheVisit) {
                    ASSERT_TRUE(pumpUntil([&] { return visitBegun(radio, 0); }, 10000)) << row;
                } else {
                    pumpUntil([] { return false; }, 50);
                }
                // The remote control's shutdown request, or the user's close box.
                if (via == Via::RemoteRequest)
                    EXPECT_EQ(client.request(12, 0), 0) << row;
                else
                    w.dlg->close();
            }
            ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.shuttingDown != 0; }, 20000)) << row;
            radio.sim.waitUntilQuiet(3000);
            const QList<QByteArray> frames = radio.sim.framesForRig();
            const vyxsim::RigState st = radio.sim.state();
            EXPECT_EQ(st.activeVfo, 0) << row << ": " << joined(frames).toStdString();
            EXPECT_TRUE(st.split) << row;
            // The transmitter is released first; nothing visits the other VFO after it, and the
            // visit's return comes once the radio is in receive.
            QStringList wire;
            for (const QByteArray& f : frames) wire << hex(f);
            const int unkey = wire.lastIndexOf(QStringLiteral("1C 00 00 FD"));
            ASSERT_GE(unkey, 0) << row << ": " << wire.join(", ").toStdString();
            EXPECT_LT(wire.lastIndexOf(QStringLiteral("07 01 FD")), unkey) << row;
            // Another program's end is held until the visit is over; the user's close box may end
            // the program inside it: then the return follows the release.
            const QStringList beforeUnkey = wire.mid(0, unkey);
            if (beforeUnkey.lastIndexOf(QStringLiteral("07 01 FD")) > beforeUnkey.lastIndexOf(QStringLiteral("07 00 FD"))) {
                EXPECT_GT(wire.lastIndexOf(QStringLiteral("07 00 FD")), unkey) << row;
            }
            if (inTheVisit) {
                EXPECT_GT(wire.lastIndexOf(QStringLiteral("07 00 FD")), wire.lastIndexOf(QStringLiteral("07 01 FD"))) << row;
            }
        }
    }
}

namespace {

// Get Frequency, Get VFO State and Get Mode asked at once, answered later.
struct Gets {
    explicit Gets(BusClient& client) {
        for (const int code : {0, 75, 2}) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
                QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
            m << code << 0;
            calls.push_back(client.bus.asyncCall(m));
        }
    }
    bool finished() const {
        return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
    }
    QList<int> results() const {
        QList<int> out;
        for (const QDBusPendingCall& c : calls) {
            const QDBusPendingReply<int> reply = c;
            out << (reply.isFinished() && reply.isValid() ? reply.value() : INT_MIN);
        }
        return out;
    }
    std::vector<QDBusPendingCall> calls;
};

}  // namespace

// Another program's gets (the frequency, the VFO in use, the mode) are answered at once from what
// the program holds, whatever the window does: inside a wait of the window (as a user's action
// waits), inside a long operation (which refuses every other request), and while Split's visit
// has the radio, and the panel, on the other VFO, when they tell the user's choice: VFO A, its
// frequency and its mode.
TEST(SplitVisit, AGetIsAnsweredAtOnceWithTheUsersChoiceWhateverTheWindowDoes) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    enum class Hold { Wait, LongOperation, SplitsVisit };
    const struct {
        const char* name;
        Hold hold;
    } rows[] = {{"a wait of the window", Hold::Wait}, {"a long operation", Hold::LongOperation}, {"Split's visit", Hold::SplitsVisit}};
    e2e::PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    RemoteWindow w(ptyIni(radio.path), RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    BusClient client;
    radio.sim.modifyState([](vyxsim::RigState& st) {
        st.vfoFrequency[0] = kFreqA;
        st.vfoFrequency[1] = kFreqB;
        st.vfoMode[0] = kModeA;
        st.vfoMode[1] = kModeB;
    });
    // The visit stays on VFO B a few seconds, as on a radio that answers late.
    w.dlg->state.visitStayMs = 3000;
    const QList<int> usersChoice{kFreqA, 1, kModeA + 1};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(client.request(7, 0), 0);
        ASSERT_EQ(client.request(9, 0), 0);
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 60000));
        std::unique_ptr<Gets> gets;
        bool answeredInside = false;
        if (row.hold == Hold::SplitsVisit) {
            ASSERT_EQ(client.request(7, 1), 0);
            ASSERT_TRUE(pumpUntil([&] { return radio.sim.state().activeVfo == 1 && w.dlg->state.mainFrequency() == kFreqB; },
                                  20000))
                << "the panel never showed VFO B";
            gets = std::make_unique<Gets>(client);
            ASSERT_TRUE(pumpUntil([&] { return gets->finished(); }, 15000));
            answeredInside = radio.sim.state().activeVfo == 1;
        } else {
            QTimer ask, watch;
            ask.setSingleShot(true);
            QObject::connect(&ask, &QTimer::timeout, [&] { gets = std::make_unique<Gets>(client); });
            QObject::connect(&watch, &QTimer::timeout, [&] { answeredInside = answeredInside || (gets && gets->finished()); });
            ask.start(200);
            watch.start(5);
            std::unique_ptr<vyx::HoldScope> longHold;
            if (row.hold == Hold::LongOperation) longHold = std::make_unique<vyx::HoldScope>(vyx::HoldScope::Length::Long);
            w.dlg->PumpWait(2000);
            watch.stop();
            longHold.reset();
            ASSERT_NE(gets, nullptr);
            ASSERT_TRUE(pumpUntil([&] { return gets->finished(); }, 15000));
        }
        EXPECT_TRUE(answeredInside) << "answered only after the hold";
        EXPECT_EQ(gets->results(), usersChoice);
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 60000));
    }
    ASSERT_EQ(client.request(7, 0), 0);
    w.dlg->ShutDown();
}

// The full read stores the VFO into the temporary memory (E99) to learn the split and duplex
// state: 08 A0 05, 08 00 99, 09. A request that selects the user's memory A05 (memory mode on)
// while the radio has still to answer the temporary memory's selection (here it misses it and the
// engine sends it again) does not come between the selection and the write: the VFO goes into
// E99, and A05 keeps what it holds. The watch on the radio's own key and its meters goes on
// during the full read; its reads may come between.
TEST(AwayFromTheUsersChoice, NoMemorySelectedByARequestComesBetweenTheTemporaryMemoryAndItsWrite) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    vyxtest::SyncWindow w;
    ASSERT_TRUE(w.start());
    w.dlg->EnablePolling(false);
    w.dlg->state.tempMemoryBank = 5;
    w.dlg->state.tempMemoryNumber = 99;
    const QByteArray user = vyxtest::radioBlock(1, 5, 145500000, QStringLiteral("USER"));
    w.sim.setMemory(1, 5, user);
    w.writeBank(1, {vyxtest::bankEntry(5, 145500000, QStringLiteral("USER"), QStringLiteral("FM"))});
    BusClient client;
    // VFO A in use; bank A and its memory 5 chosen on the memory page, memory mode still off.
    ASSERT_EQ(client.request(9, 0), 0);
    ASSERT_EQ(client.request(101, 1), 0);
    ASSERT_EQ(client.request(99, 5), 0);
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 30000));
    ASSERT_EQ(client.request(98, 0), 5);
    w.sim.clearReceived();
    w.sim.setFault(vyxsim::Fault::Silence, 1, [](const QByteArray& f) {
        return f.size() == 8 && std::uint8_t(f[4]) == 0x08 && std::uint8_t(f[5]) == 0x00 && std::uint8_t(f[6]) == 0x99;
    });
    // A new mode: its full read follows the answer.
    ASSERT_EQ(client.request(3, 2), 0);
    ASSERT_TRUE(w.received(QStringLiteral("08 00 99 FD"), 30000));
    EXPECT_EQ(client.request(97, 0), 0);
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle() && !w.dlg->ReadBacksPending(); }, 30000));
    w.sim.clearFault();
    const QStringList wire = w.frames();
    const int temporary = wire.indexOf(QStringLiteral("08 00 99 FD"));
    const int write = wire.indexOf(QStringLiteral("09 FD"), temporary);
    const int users = wire.indexOf(QStringLiteral("08 00 05 FD"));
    ASSERT_GE(users, 0) << "the memory was not selected: " << wire.join(", ").toStdString();
    EXPECT_LT(write, users) << wire.join(", ").toStdString();
    // Only the selection sent again and the watch's reads of the meters and the transmit state
    // (they change nothing on the radio) may come between.
    static const QRegularExpression watchRead(QStringLiteral("^(15 [0-9A-F]{2}|1C 0[01]) FD$"));
    for (int i = temporary + 1; i < write; ++i)
        EXPECT_TRUE(wire[i] == QStringLiteral("08 00 99 FD") || watchRead.match(wire[i]).hasMatch())
            << wire[i].toStdString() << " between the selection and the write: " << wire.join(", ").toStdString();
    EXPECT_EQ(w.sim.memory(1, 5), user) << "the VFO was written into the user's memory";
}
