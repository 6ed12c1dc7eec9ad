// The remote control of the main window on a real session bus: every request code against the
// simulated transceiver, with the frames the radio received and what the panel shows; listener
// registration and the notifications; the end of the program on request; gdbus as a user runs it.
#include "app/Conversions.h"
#include "integration/RemoteControl.h"
#include "mainwindow/PanelControls.h"
#include "integration/MainDialogHost.h"
#include "mainwindow/PanelFront.h"
#include "memories/BankFile.h"
#include "memories/DlgMem.h"
#include "memories/MemoryHost.h"
#include "memories/MemPage.h"
#include "tests/mainwindow/remote/BusClient.h"
#include "tests/mainwindow/remote/RemoteWindow.h"
#include "tests/memories/SyncWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDBusPendingCallWatcher>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <thread>

using namespace vyx;
using vyxtest::BusClient;
using vyxtest::levelFrame;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

class RemoteControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
        ASSERT_TRUE(w.start());
        ASSERT_NE(w.dlg->remoteControl(), nullptr);
        ASSERT_TRUE(w.dlg->remoteControl()->started) << "the service is on the bus after the start-up";
    }
    RemoteWindow w;
};

class FakeCompactWindow : public RemoteControlListener {
public:
    bool listening() const override { return ready; }
    void OnRemoteControlNotify(int code, int value) override { got << qMakePair(code, value); }
    bool ready = true;
    QList<QPair<int, int>> got;
};

}  // namespace

// Each request in turn, as another program sends it: its result, the frames the radio got for
// it (the sets among the frames that begin with `prefix`), and, for a set, the matching read.
TEST_F(RemoteControlTest, EveryRequestCodeActsOnTheRigAndAnswers) {
    BusClient client;
    struct Case {
        int code;
        int value;
        int result;
        const char* prefix;  // null: no frame looked at
        QStringList frames;
    };
    const QString power50 = levelFrame(0x0A, 50);
    const Case cases[] = {
        {1, 14074000, 0, "05", {"05 00 40 07 14 00 FD"}},
        {0, 0, 14074000, nullptr, {}},
        // A negative frequency tunes its absolute value; the lowest value does not overflow and
        // lies outside the radio's limits, so it is refused and nothing is sent.
        {1, -7074000, 0, "05", {"05 00 40 07 07 00 FD"}},
        {0, 0, 7074000, nullptr, {}},
        {1, INT_MIN, -1, "05", {}},
        {3, 4, 0, "06", {"06 03 FD"}},  // CW is mode 03, asked as 03 + 1
        {2, 0, 4, nullptr, {}},
        {7, 1, 0, "0F", {"0F 01 FD"}},
        {6, 0, 1, nullptr, {}},
        {7, 0, 0, "0F", {"0F 00 FD"}},
        {6, 0, 0, nullptr, {}},
        {10, 0, 0, "07", {"07 01 FD"}},
        {75, 0, 2, nullptr, {}},
        {9, 0, 0, "07", {"07 00 FD"}},
        {75, 0, 1, nullptr, {}},
        {11, 0, 0, "07", {"07 A0 FD"}},
        // The attenuator request names the state the caller shows: 1 while it is off keeps it off.
        {23, 1, 0, "11", {"11 00 FD"}},
        {22, 0, 0, nullptr, {}},
        {23, 0, 0, "11", {"11 12 FD"}},
        {22, 0, 1, nullptr, {}},
        {25, 1, 0, "16 02", {"16 02 00 FD"}},
        {24, 0, 0, nullptr, {}},
        {40, 1, 0, "16 42", {"16 42 01 FD"}},
        {39, 0, 1, nullptr, {}},
        {40, 0, 0, "16 42", {"16 42 00 FD"}},
        {39, 0, 0, nullptr, {}},
        {47, 1, 0, "16 46", {"16 46 01 FD"}},
        {46, 0, 1, nullptr, {}},
        {51, 1, 0, "16 44", {"16 44 01 FD"}},
        {50, 0, 1, nullptr, {}},
        {15, 1, 0, "1C 00", {"1C 00 01 FD"}},
        {15, 0, 0, "1C 00", {"1C 00 00 FD"}},
        {68, 50, 0, "14 0A", {power50}},
        {67, 0, 50, nullptr, {}},
        {70, 30, 0, "14 01", {levelFrame(0x01, 30)}},
        {69, 0, 30, nullptr, {}},
        {72, 10, 0, "14 03", {levelFrame(0x03, 10)}},
        {71, 0, 10, nullptr, {}},
        {74, 80, 0, "14 02", {levelFrame(0x02, 80)}},
        {73, 0, 80, nullptr, {}},
        {27, 2, 0, "16 12", {"16 12 02 FD"}},
        {26, 0, 2, nullptr, {}},
        {5, 2, 0, "06", {"06 03 02 FD"}},  // CW, filter 2
        {4, 0, 2, nullptr, {}},
        // NB and NR as the attenuator: 0 (shown off) switches on.
        {29, 0, 0, "16 22", {"16 22 01 FD"}},
        {28, 0, 1, nullptr, {}},
        {31, 0, 0, "16 40", {"16 40 01 FD"}},
        {30, 0, 1, nullptr, {}},
        {45, 1, 0, "16 43", {"16 43 01 FD"}},
        {41, 0, 1, nullptr, {}},
        {57, 600, 0, "0D", {"0D 00 60 00 FD"}},
        {56, 0, 600, nullptr, {}},
        // Every offset of four digits goes to the radio, 0 kHz too; one the command cannot carry
        // is refused, and the field keeps the offset the radio has.
        {57, 0, 0, "0D", {"0D 00 00 00 FD"}},
        {56, 0, 0, nullptr, {}},
        {57, 9999, 0, "0D", {"0D 90 99 09 FD"}},
        {56, 0, 9999, nullptr, {}},
        {57, -1, -1, "0D", {}},
        {56, 0, 9999, nullptr, {}},
        {57, 10000, -1, "0D", {}},
        {57, INT_MIN, -1, "0D", {}},
        {56, 0, 9999, nullptr, {}},
        {57, 600, 0, "0D", {"0D 00 60 00 FD"}},
        {98, 0, 0, nullptr, {}},  // no memory chosen
        {97, 0, 0, nullptr, {}},
        {13, 0, 1, nullptr, {}},
        {19, 0, 1, nullptr, {}},
        {94, 0, 1, nullptr, {}},
        {59, 0, 0, nullptr, {}},
        {93, 0, 99, nullptr, {}},
        {95, 0, 99, nullptr, {}},
        {96, 0, 5, nullptr, {}},
        {58, 0, 0, nullptr, {}},
        {64, 0, VersionNumber(w.dlg->VersionText()), nullptr, {}},
        // The recorder is off.
        {14, 0, 0, nullptr, {}},
        {16, 1, -1, nullptr, {}},
        {17, 1, -1, nullptr, {}},
        {18, 1, -1, nullptr, {}},
        // Bank E, then the memory numbers outside 1..99 and the banks outside 1..5 do nothing.
        {101, 5, 0, nullptr, {}},
        {100, 0, 5, nullptr, {}},
        {99, 0, 0, "08", {}},
        {99, 100, 0, "08", {}},
        {101, 6, 0, nullptr, {}},
        {100, 0, 5, nullptr, {}},
    };
    // A negative frequency as a whole frame on the wire.
    w.sim.clearReceived();
    ASSERT_EQ(client.request(1, -14074000), 0);
    w.settle();
    ASSERT_FALSE(w.sim.framesForRig().isEmpty());
    EXPECT_EQ(w.sim.framesForRig().last().toHex(' ').toUpper(), QByteArray("FE FE 70 E0 05 00 40 07 14 00 FD"));

    for (const Case& c : cases) {
        w.settle();
        w.sim.clearReceived();
        const int result = client.request(c.code, c.value);
        w.settle();
        EXPECT_EQ(result, c.result) << "code " << c.code << " value " << c.value << " "
                                    << client.lastError.toStdString();
        if (c.prefix) {
            EXPECT_EQ(w.frames({QString::fromLatin1(c.prefix)}), c.frames) << "code " << c.code << " value " << c.value;
        }
    }
    // The panel and the pages show what the requests set.
    EXPECT_EQ(w.dlg->GetDlgItemText(pid::kMode), QStringLiteral("CW"));
    EXPECT_TRUE(w.dlg->memoryPageSelection().memoryMode) << "the memory-mode box is ticked";
    auto* banks = g_pMem->DlgItem<QComboBox>(CMem::kBankListId);
    ASSERT_NE(banks, nullptr);
    EXPECT_EQ(banks->currentIndex(), 4);
}

// Get Filter answers the number the Filter button shows, which changes with the radio's answer,
// not with the filter asked for: while the radio has not answered Set Filter (it is silent), or
// when it refuses it, the filter it has; once it has taken it, the new one.
TEST_F(RemoteControlTest, GetFilterAnswersTheFilterButtonsNumber) {
    BusClient client;
    auto isModeSet = [](const QByteArray& f) { return f.size() > 5 && std::uint8_t(f[4]) == 0x06; };
    auto isModeFrame = [](const QByteArray& f) { return f.size() > 5 && (std::uint8_t(f[4]) == 0x06 || std::uint8_t(f[4]) == 0x04); };
    struct Case {
        const char* name;
        vyxsim::Fault fault;
        std::function<bool(const QByteArray&)> on;
        int shown;  // the filter request 4 answers after Set Filter 2, and the button shows
    };
    const Case cases[] = {
        {"the radio silent to the mode's set and read", vyxsim::Fault::Silence, isModeFrame, 1},
        {"the radio refuses it", vyxsim::Fault::Refuse, isModeSet, 1},
        {"the radio takes it", vyxsim::Fault::None, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.sim.clearFault();
        ASSERT_EQ(client.request(5, 1), 0);
        w.settle();
        ASSERT_EQ(client.request(4, 0), 1);
        if (c.fault != vyxsim::Fault::None) w.sim.setFault(c.fault, -1, c.on);
        w.sim.clearReceived();
        ASSERT_EQ(client.request(5, 2), 0);
        if (c.fault != vyxsim::Fault::None) EXPECT_EQ(client.request(4, 0), 1) << "right after Set Filter";
        ASSERT_TRUE(pumpUntil([&] { return w.dlg->engineIdle(); }, 30000));
        w.settle();
        EXPECT_TRUE(w.frames({"06"}).contains("06 01 02 FD")) << "Set Filter went to the radio";
        EXPECT_EQ(client.request(4, 0), c.shown);
        EXPECT_TRUE(w.dlg->GetDlgItemText(pid::kFilter).endsWith(QString::number(c.shown)))
            << w.dlg->GetDlgItemText(pid::kFilter).toStdString();
    }
    w.sim.clearFault();
}

// The memory codes name memories by their numbers, as the radio and the notifications do, also
// in a bank whose file skips numbers: bank C holds memories 5, 7 and 40 only. What request 98
// answers is what the last notification 98 told.
TEST_F(RemoteControlTest, MemoryCodesNameMemoriesByNumber) {
    QList<MemoryEntry> rows;
    for (int n : {40, 5, 7}) {
        MemoryEntry e = emptyMemory(n);
        e[ColDescription] = QStringLiteral("M%1").arg(n);
        rows << e;
    }
    ASSERT_NE(g_pMem, nullptr);
    ASSERT_TRUE(writeBankFile(g_pMem->mainDialog->bankFilePath(3), rows));
    BusClient client;
    ASSERT_EQ(client.request(66, 0), 0);
    struct Case {
        int code;
        int value;
        int result;
        QStringList frames;  // the memory selections the radio got (08 with data)
    };
    const Case cases[] = {
        {101, 3, 0, {}},  // bank C listed; memory mode is off, so nothing is selected on the radio
        {100, 0, 3, {}},
        {98, 0, 0, {}},   // no memory chosen yet
        {99, 40, 0, {}},  // the third entry
        {98, 0, 40, {}},
        {99, 3, 0, {}},   // bank C holds no memory 3: the choice stays
        {98, 0, 40, {}},
        {99, 0, 0, {}},
        {99, 100, 0, {}},
        {98, 0, 40, {}},
        {97, 0, 0, {"08 A0 03 FD", "08 00 40 FD"}},
        {75, 0, 4, {}},
        {98, 0, 40, {}},
        {99, 5, 0, {"08 A0 03 FD", "08 00 05 FD"}},
        {98, 0, 5, {}},
        {99, 7, 0, {"08 A0 03 FD", "08 00 07 FD"}},
        {98, 0, 7, {}},
        // VFO A ends memory mode: no memory is chosen any more, and memory mode asked again
        // selects none on the radio until one is chosen.
        {9, 0, 0, {}},
        {98, 0, 0, {}},
        {97, 0, 0, {}},
        {98, 0, 0, {}},
        {99, 7, 0, {"08 A0 03 FD", "08 00 07 FD"}},
        {98, 0, 7, {}},
    };
    bool told = false;  // a memory was selected on the radio and notified
    for (const Case& c : cases) {
        w.settle();
        w.sim.clearReceived();
        EXPECT_EQ(client.request(c.code, c.value), c.result) << "code " << c.code << " value " << c.value;
        w.settle();
        EXPECT_EQ(w.frames({"08"}), c.frames) << "code " << c.code << " value " << c.value;
        told = (told && c.code != 9) || !c.frames.isEmpty();  // VFO A: notification 75 tells it
        if (c.code == 98 && told) {
            ASSERT_TRUE(pumpUntil([&] { return !client.notesWith({98}).isEmpty(); }));
            EXPECT_EQ(client.notesWith({98}).last(), qMakePair(98, c.result)) << "the answer and the last notification";
        }
    }
    auto* memories = g_pMem->DlgItem<QComboBox>(CMem::kMemoryListId);
    ASSERT_NE(memories, nullptr);
    EXPECT_EQ(memories->currentText(), QStringLiteral("07 -> M7"));
    // The listeners hear the memory selected on the radio by its number.
    EXPECT_EQ(client.notesWith({98}), (QList<QPair<int, int>>{{98, 40}, {98, 5}, {98, 7}, {98, 7}}));
}

// The time another program waits for an answer: a blocking call from a thread of its own, while
// the window's thread serves the request.
int timedRequest(int code, int value, qint64* ms) {
    std::atomic<bool> done{false};
    int result = INT_MIN;
    std::thread caller([&] {
        const QString name = QStringLiteral("vyx-timed-caller");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
                QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
            call << code << value;
            QElapsedTimer t;
            t.start();
            const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
            *ms = t.elapsed();
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                result = reply.arguments().first().toInt();
        }
        QDBusConnection::disconnectFromBus(name);
        done = true;
    });
    pumpUntil([&] { return done.load(); }, 15000);
    caller.join();
    return result;
}

// A request timed while the radio takes `kSlowAnswerMs` for each answer, then answers again
// after `turnaroundMs`: a caller held until the request's own frame was answered, or until the
// read-back it starts, waits at least that long; one answered at once has its answer long before,
// also on a busy machine (a bus round trip takes milliseconds there, at worst a second or two).
// The link's delay (slowLink) covers the slow answers, so that the program waits for each
// instead of sending its frame again.
constexpr int kSlowAnswerMs = 5000;
bool slowLink(RemoteWindow& w) { return w.syncWithDelay(kSlowAnswerMs + 1000); }
int requestWhileTheRadioIsSlow(RemoteWindow& w, int code, int value, qint64* ms, int turnaroundMs) {
    w.sim.setTurnaroundMs(kSlowAnswerMs);
    const int result = timedRequest(code, value, ms);
    w.sim.setTurnaroundMs(turnaroundMs);
    return result;
}

// A request that starts a read-back of the rig (VFO A, VFO B, A=B, a new duplex offset) answers
// at once; the read-back follows, here against a radio that takes a while for each answer.
TEST_F(RemoteControlTest, VfoAndOffsetRequestsAnswerBeforeTheirReadBack) {
    struct Case {
        int code;
        int value;
        const char* sent;      // the request's own frame
        const char* readBack;  // a read that follows it
    };
    const Case cases[] = {
        {10, 0, "07 01 FD", "03 FD"},
        {9, 0, "07 00 FD", "03 FD"},
        {11, 0, "07 A0 FD", "03 FD"},
        {57, 600, "0D 00 60 00 FD", "1A 05 00 55 FD"},
    };
    ASSERT_TRUE(slowLink(w));
    w.sim.setTurnaroundMs(40);
    for (const Case& c : cases) {
        w.settle();
        w.sim.clearReceived();
        qint64 ms = -1;
        EXPECT_EQ(requestWhileTheRadioIsSlow(w, c.code, c.value, &ms, 40), 0) << c.code;
        EXPECT_LT(ms, kSlowAnswerMs) << "code " << c.code << " held its caller";
        EXPECT_TRUE(pumpUntil([&] {
            const QStringList frames = vyxtest::wire(w.sim);
            const int sent = frames.indexOf(QString::fromLatin1(c.sent));
            return sent >= 0 && frames.indexOf(QString::fromLatin1(c.readBack), sent + 1) > sent;
        }, 30000)) << "code " << c.code << ": " << vyxtest::wire(w.sim).join(QLatin1Char('|')).toStdString();
    }
    w.sim.setTurnaroundMs(0);
}

// Set Mode and Set Split answer at once with the radio at 19200 baud, also right after a VFO
// switch whose read-back is still running; their own read-backs follow: the full read after the
// mode, and the visit of the other VFO (and back) after Split on.
TEST_F(RemoteControlTest, ModeAndSplitRequestsAnswerBeforeTheirReadBack) {
    // As a new user has it: the VFO goes through memory E99, whose answer tells the split state.
    w.dlg->state.tempMemoryBank = 5;
    w.dlg->state.tempMemoryNumber = 99;
    w.sim.setBaudRate(19200);
    ASSERT_TRUE(slowLink(w));
    w.settle();
    w.sim.clearReceived();
    qint64 ms = -1;
    ASSERT_EQ(requestWhileTheRadioIsSlow(w, 10, 0, &ms, 0), 0);
    EXPECT_LT(ms, kSlowAnswerMs) << "VFO B";
    // The VFO switch's read-back has begun.
    ASSERT_TRUE(pumpUntil([&] { return vyxtest::wire(w.sim).contains(QStringLiteral("03 FD")); }, 15000));
    EXPECT_EQ(requestWhileTheRadioIsSlow(w, 3, 3, &ms, 0), 0);  // AM
    EXPECT_LT(ms, kSlowAnswerMs) << "Set Mode held its caller";
    EXPECT_TRUE(pumpUntil([&] {
        const QStringList frames = vyxtest::wire(w.sim);
        const int mode = frames.indexOf(QStringLiteral("06 02 FD"));
        return mode >= 0 && frames.indexOf(QStringLiteral("04 FD"), mode) > mode &&
               frames.indexOf(QStringLiteral("11 FD"), mode) > mode;
    }, 30000)) << vyxtest::wire(w.sim).join(QLatin1Char('|')).toStdString();

    EXPECT_EQ(requestWhileTheRadioIsSlow(w, 7, 1, &ms, 0), 0);
    EXPECT_LT(ms, kSlowAnswerMs) << "Set Split held its caller";
    // From VFO B the visit goes to VFO A and back.
    EXPECT_TRUE(pumpUntil([&] {
        const QStringList frames = vyxtest::wire(w.sim);
        const int split = frames.indexOf(QStringLiteral("0F 01 FD"));
        const int visit = frames.indexOf(QStringLiteral("07 00 FD"), split);
        return split >= 0 && visit > split && frames.indexOf(QStringLiteral("07 01 FD"), visit) > visit;
    }, 30000)) << vyxtest::wire(w.sim).join(QLatin1Char('|')).toStdString();
    w.settle();
    EXPECT_FALSE(w.dlg->ReadBacksPending());
    EXPECT_TRUE(w.dlg->frontPanel()->checked(pid::kVfoB));
    EXPECT_TRUE(w.dlg->frontPanel()->checked(pid::kSplit));
    EXPECT_EQ(w.dlg->GetDlgItemText(pid::kMode), QStringLiteral("AM"));
    w.sim.setBaudRate(0);
}

// Split on asked for while a read of the radio has stored the VFO in memory E99 and not yet
// read it back: the memory's picture of the radio (split off) is older than the request, and the
// panel keeps split on, as the radio has it. Also when another full read is queued behind that
// one and the memory answers so late that its query is sent again: the radio's answers to the
// repeated query come while the next read runs, which does not take them for its own.
TEST_F(RemoteControlTest, SplitAskedForDuringAReadOfTheRadioStaysOn) {
    struct Case {
        const char* name;
        bool readBehind;   // another full read queued behind the one the request comes in
        int memoryLateMs;  // how late the radio answers from the memory's query on
    };
    const Case cases[] = {
        {"the read alone", false, 200},
        {"a read queued behind it, the memory's query sent again", true, 300},
    };
    w.dlg->state.tempMemoryBank = 5;
    w.dlg->state.tempMemoryNumber = 99;
    qint64 ms = -1;
    ASSERT_EQ(timedRequest(9, 0, &ms), 0);  // VFO A: the program knows the VFO in use
    ASSERT_TRUE(pumpUntil([&] { return !w.dlg->ReadBacksPending() && w.dlg->state.readingAll == 0; }, 15000));
    // The radio below answers each frame 60 ms late: Sync finds a link delay that covers it, as
    // on a slow link, so that the read's frames go out once each and its waits cover its steps.
    ASSERT_TRUE(w.syncWithDelay(120));
    ASSERT_TRUE(pumpUntil([&] { return !w.dlg->ReadBacksPending() && w.dlg->state.readingAll == 0; }, 15000));
    const QString query = QStringLiteral("1A 00 05 00 99 FD");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A loaded machine may serve the request only once the read is over: then the round is
        // tried again, with split off once more.
        bool landed = false;
        for (int round = 0; round < 12 && !landed; ++round) {
            w.settle();
            ASSERT_FALSE(w.sim.state().split);
            w.sim.setTurnaroundMs(60);
            w.sim.clearReceived();
            // Whether `frame` went to the radio after the mode.
            auto afterMode = [&](const QString& frame) {
                const QStringList frames = vyxtest::wire(w.sim);
                int set = -1;
                for (int k = 0; k < frames.size() && set < 0; ++k)
                    if (frames[k].startsWith(QStringLiteral("06 "))) set = k;
                return set >= 0 && frames.indexOf(frame, set) > set;
            };
            const int mode = round % 2 == 0 ? 3 : 1;  // AM, then LSB: each change is followed by a full read
            EXPECT_EQ(timedRequest(3, mode, &ms), 0);
            if (c.readBehind) {
                ASSERT_TRUE(pumpUntil([&] { return afterMode(QStringLiteral("11 FD")); }, 15000))
                    << vyxtest::wire(w.sim).join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(timedRequest(3, 4, &ms), 0);  // CW: its full read waits for this one
            }
            ASSERT_TRUE(pumpUntil([&] { return afterMode(QStringLiteral("09 FD")); }, 15000))
                << vyxtest::wire(w.sim).join(QLatin1Char('|')).toStdString();
            // The memory's answer now comes late (within the read's wait for it).
            w.sim.setTurnaroundMs(c.memoryLateMs);
            EXPECT_EQ(timedRequest(7, 1, &ms), 0);  // Split on, before the memory is read back
            // Alone: the read still waits for the memory. With a read behind: that read has not
            // stored its own picture yet, so its picture has split on.
            landed = c.readBehind ? vyxtest::wire(w.sim).count(QStringLiteral("09 FD")) == 1
                                  : w.dlg->state.readingAll == 1;
            if (c.readBehind) {
                // The query went out again before its answer came; the next read at full pace.
                ASSERT_TRUE(pumpUntil([&] { return vyxtest::wire(w.sim).count(query) >= 2; }, 15000))
                    << vyxtest::wire(w.sim).join(QLatin1Char('|')).toStdString();
            } else {
                ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.readingAll == 0; }, 15000));
            }
            // Split's visit to the other VFO follows at the radio's full pace.
            w.sim.setTurnaroundMs(0);
            ASSERT_TRUE(pumpUntil([&] { return !w.dlg->ReadBacksPending() && w.dlg->state.readingAll == 0; }, 15000));
            w.settle();
            if (!landed) {
                EXPECT_EQ(timedRequest(7, 0, &ms), 0);
                ASSERT_TRUE(pumpUntil([&] { return !w.dlg->ReadBacksPending() && !w.sim.state().split; }, 15000));
            }
        }
        ASSERT_TRUE(landed) << "no request came during the read";
        EXPECT_TRUE(w.sim.state().split);
        EXPECT_TRUE(w.dlg->frontPanel()->checked(pid::kSplit)) << "the panel took split off from the older picture";
        // Split off for the next case.
        EXPECT_EQ(timedRequest(7, 0, &ms), 0);
        ASSERT_TRUE(pumpUntil([&] { return !w.dlg->ReadBacksPending() && !w.sim.state().split; }, 15000));
    }
}

// A request that comes while the window waits for the radio in a nested event loop (here one
// second of it, as a user's action waits) is not served inside it: it is answered after the
// wait, in order with the request that came after it.
TEST_F(RemoteControlTest, ARequestDuringAWaitOfTheWindowIsServedAfterIt) {
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    Clock::time_point answered[2];
    int results[2] = {INT_MIN, INT_MIN};
    std::thread caller([&] {
        const QString name = QStringLiteral("vyx-waiting-caller");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
            while (!go) QThread::msleep(1);
            QThread::msleep(100);
            const std::pair<int, int> calls[2] = {{1, 7074000}, {0, 0}};
            for (int i = 0; i < 2; ++i) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
                    QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
                call << calls[i].first << calls[i].second;
                const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
                answered[i] = Clock::now();
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                    results[i] = reply.arguments().first().toInt();
            }
        }
        QDBusConnection::disconnectFromBus(name);
        done = true;
    });
    w.sim.clearReceived();
    go = true;
    w.dlg->PumpWait(1000);
    const Clock::time_point waitEnded = Clock::now();
    EXPECT_TRUE(vyxtest::wire(w.sim).isEmpty()) << "served inside the wait";
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 15000));
    caller.join();
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 7074000) << "the second request is served after the first";
    EXPECT_GE(answered[0], waitEnded);
    EXPECT_TRUE(w.received(QStringLiteral("05 00 40 07 07 00 FD")));
}

namespace {

// A request another program sends now and whose answer comes later, while this thread goes on;
// `inside` tells whether it came while `busy` was true.
struct AnsweredLater {
    AnsweredLater(BusClient& client, int code, int value, const bool& busy) : watcher(call(client, code, value)) {
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [this, &busy] { inside = busy; });
    }
    static QDBusPendingCall call(BusClient& client, int code, int value) {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QString::fromLatin1(CRemoteControl::kServiceName), QString::fromLatin1(CRemoteControl::kObjectPath),
            QString::fromLatin1(CRemoteControl::kInterface), QStringLiteral("Request"));
        m << code << value;
        return client.bus.asyncCall(m);
    }
    int result() const {
        const QDBusPendingReply<int> reply = watcher;
        return reply.isFinished() && reply.isValid() ? reply.value() : INT_MIN;
    }
    QDBusPendingCallWatcher watcher;
    bool inside = false;
};

}  // namespace

// A request that comes while a memory is cleared on the radio (its selection sent frame by
// frame, each waited for) is answered after the clear, and its frame follows the clear's, none
// between them. One that comes while a bank is synchronised (a long wait: a bank's 99
// memories) is refused at once and sends nothing.
TEST(RemoteControlHold, NoRequestComesBetweenTheFramesOfAMemoryClearOrASynchronisation) {
    if (vyxtest::sessionBusMissing()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    vyxtest::SyncWindow w;
    ASSERT_TRUE(w.start());
    ASSERT_NE(g_pDlgMem[0], nullptr);
    BusClient client;
    bool busy = false;

    // The clear of memory A 05; the radio misses its first frame, which the engine sends again
    // after its reply wait: the request comes while the window waits for that frame's answer.
    w.settle();
    w.sim.setFault(vyxsim::Fault::Silence, 1, [](const QByteArray& f) {
        return f.size() == 6 && std::uint8_t(f[4]) == 0x08 && std::uint8_t(f[5]) == 0xFD;
    });
    w.sim.clearReceived();
    {
        AnsweredLater vfoB(client, 10, 0, busy);
        busy = true;
        g_pDlgMem[0]->DeleteMemory(5);
        busy = false;
        ASSERT_TRUE(pumpUntil([&] { return vfoB.watcher.isFinished(); }, 10000));
        EXPECT_FALSE(vfoB.inside) << "answered during the clear";
        EXPECT_EQ(vfoB.result(), 0);
        w.settle();
        const QStringList wire = vyxtest::wire(w.sim);
        const QStringList clear = {"08 FD", "08 FD", "08 A0 01 FD", "08 00 05 FD", "0B FD"};
        int at = -1;
        for (const QString& f : clear) {
            const int next = wire.indexOf(f, at + 1);
            EXPECT_GT(next, at) << f.toStdString() << " in " << wire.join(", ").toStdString();
            at = std::max(at, next);
        }
        const int request = wire.indexOf("07 01 FD");
        EXPECT_GT(request, at) << wire.join(", ").toStdString();
    }
    w.sim.clearFault();

    // The synchronisation of bank A: the file holds 40 memories the radio lacks, each written.
    QList<MemoryEntry> rows = rowsFromContent(BankFileContent{});
    for (int n = 1; n <= 40; ++n) rows[n - 1] = vyxtest::bankEntry(n, 7000000 + n * 1000, QStringLiteral("M%1").arg(n));
    w.writeBank(1, rows);
    for (int n = 1; n <= 99; ++n) w.sim.clearMemory(1, n);
    w.settle();
    w.sim.clearReceived();
    std::unique_ptr<AnsweredLater> vfoA;
    vyxtest::whenModal([&](QWidget* d) {
        auto* start = d->findChild<QAbstractButton*>(QStringLiteral("1057"));
        ASSERT_NE(start, nullptr);
        vfoA = std::make_unique<AnsweredLater>(client, 9, 0, busy);
        busy = true;
        start->click();
        busy = false;
    });
    ASSERT_TRUE(w.dlg->memoryBankHost()->RunSynchronisation(1, MemoryHost::SyncMode::Normal));
    ASSERT_NE(vfoA, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return vfoA->watcher.isFinished(); }, 10000));
    EXPECT_TRUE(vfoA->inside) << "not refused at once";
    EXPECT_EQ(vfoA->result(), -1);
    w.settle();
    const QStringList wire = vyxtest::wire(w.sim);
    int writes = 0;
    for (const QString& f : wire)
        if (f.startsWith("1A 00 01 ") && f.size() > 40) ++writes;
    EXPECT_EQ(writes, 80) << "each memory written twice";
    EXPECT_FALSE(wire.contains("07 00 FD")) << wire.join(", ").toStdString();
}

TEST_F(RemoteControlTest, CodesWithoutARequestMeaningAnswerMinusOne) {
    BusClient client;
    QList<int> codes = {8, 32, 33, 34, 35, 36, 37, 38, 42, 43, 44, 48, 49, 52, 54, 65, 102, 1000, -1};
    for (int code = 76; code <= 92; ++code) codes << code;
    w.sim.clearReceived();
    for (int code : codes) EXPECT_EQ(client.request(code, 1), -1) << code;
    w.settle();
    EXPECT_TRUE(vyxtest::wire(w.sim).isEmpty()) << vyxtest::wire(w.sim).join(", ").toStdString();
}

TEST_F(RemoteControlTest, ARegisteredClientHearsEachChangeOnceInOrder) {
    BusClient client;
    ASSERT_EQ(client.request(66, 0), 0);
    ASSERT_EQ(client.request(66, 12345), 0);  // a second registration changes nothing
    EXPECT_EQ(w.dlg->remoteControl()->listeners(), QStringList{client.uniqueName()});
    BusClient other;  // not registered: hears nothing

    client.request(1, 14200000);
    client.request(3, 2);  // USB
    client.request(15, 1);
    w.settle();
    // An S-meter reading.
    w.dlg->paramBuffer.fill(0);
    w.dlg->SendCommand(0x15, 0x02, w.dlg->paramBuffer.data(), false);
    w.settle();
    client.request(15, 0);
    ASSERT_TRUE(pumpUntil([&] { return client.notesWith({15}).size() >= 2; }));
    pumpUntil([&] { return !client.notesWith({20}).isEmpty(); }, 2000);

    const auto notes = client.notesWith({0, 2, 15, 20});
    ASSERT_GE(notes.size(), 5) << notes.size();
    EXPECT_EQ(notes.value(0), qMakePair(0, 14200000));
    EXPECT_EQ(notes.value(1), qMakePair(2, 2));
    EXPECT_EQ(client.notesWith({15}), (QList<QPair<int, int>>{{15, 1}, {15, 0}})) << "each once";
    const auto smeter = client.notesWith({20});
    ASSERT_FALSE(smeter.isEmpty());
    EXPECT_EQ(smeter.first().second, w.dlg->state.sMeter);
    EXPECT_LT(notes.indexOf(qMakePair(15, 1)), notes.indexOf(smeter.first()));
    EXPECT_TRUE(other.notes.isEmpty());
}

TEST_F(RemoteControlTest, TheCompactWindowHearsFirstAndAloneGivesMinusOne) {
    FakeCompactWindow compact;
    w.dlg->compactWindow = &compact;
    EXPECT_EQ(w.dlg->SendNotification(15, 1), -1) << "no listener registered";
    EXPECT_EQ(compact.got, (QList<QPair<int, int>>{{15, 1}}));
    compact.ready = false;
    w.dlg->SendNotification(15, 0);
    EXPECT_EQ(compact.got.size(), 1) << "not before the window is ready";
    BusClient client;
    client.request(66, 0);
    EXPECT_EQ(w.dlg->SendNotification(20, 7), 0);
    ASSERT_TRUE(pumpUntil([&] { return !client.notes.isEmpty(); }));
    EXPECT_EQ(client.notes.first(), qMakePair(20, 7));
    w.dlg->compactWindow = nullptr;
}

TEST_F(RemoteControlTest, AClientLeavingTheBusIsDropped) {
    {
        BusClient client;
        ASSERT_EQ(client.request(66, 0), 0);
        EXPECT_EQ(w.dlg->remoteControl()->listenerCount(), 1);
    }
    EXPECT_TRUE(pumpUntil([&] { return w.dlg->remoteControl()->listenerCount() == 0; }));
}

TEST_F(RemoteControlTest, ShutdownAnswersFirstThenTellsTheListenersAndEnds) {
    BusClient client;
    ASSERT_EQ(client.request(66, 0), 0);
    EXPECT_EQ(client.request(12, 0), 0) << client.lastError.toStdString();
    ASSERT_TRUE(pumpUntil([&] { return w.dlg->state.shuttingDown != 0; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return client.notesWith({12}).size() == 1; }));
    EXPECT_EQ(client.notes.last(), qMakePair(12, 0)) << "the last notification";
    EXPECT_FALSE(w.dlg->remoteControl()->started);
    EXPECT_EQ(w.dlg->remoteControl()->listenerCount(), 0);
}

TEST_F(RemoteControlTest, GdbusTunesKeysAndReads) {
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    ASSERT_FALSE(gdbus.isEmpty()) << "gdbus (libglib2.0-bin) is needed";
    auto call = [&](int code, int value) {
        QProcess p;
        p.start(gdbus, {"call", "--session", "--dest", CRemoteControl::kServiceName, "--object-path",
                        CRemoteControl::kObjectPath, "--method",
                        QStringLiteral("%1.Request").arg(CRemoteControl::kInterface), QString::number(code),
                        QString::number(value)});
        pumpUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    };
    w.sim.clearReceived();
    EXPECT_EQ(call(1, 14074000), QStringLiteral("(0,)"));
    EXPECT_EQ(call(15, 1), QStringLiteral("(0,)"));
    EXPECT_EQ(call(15, 0), QStringLiteral("(0,)"));
    EXPECT_EQ(call(0, 0), QStringLiteral("(14074000,)"));
    w.settle();
    EXPECT_EQ(w.frames({"05", "1C 00"}), (QStringList{"05 00 40 07 14 00 FD", "1C 00 01 FD", "1C 00 00 FD"}));
}

TEST(RemoteControlValues, FrequencyAndVersionNumbers) {
    const std::pair<double, long long> frequencies[] = {
        {14074000.7, 14074000}, {-14074000.0, 14074000}, {-2147483648.0, 2147483648LL}, {0.4, 0}};
    for (const auto& [in, out] : frequencies) EXPECT_EQ(TruncateFrequency(in), out) << in;
    const std::pair<const char*, int> versions[] = {{"2.0.13", 2013}, {"1.25.0", 1250}, {"Beta.10", 0}, {"", 0}};
    for (const auto& [in, out] : versions) EXPECT_EQ(VersionNumber(QString::fromLatin1(in)), out) << in;
}
