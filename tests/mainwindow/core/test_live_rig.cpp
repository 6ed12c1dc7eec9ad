// The parser and the poller against the simulated transceiver, through the real command
// sender and command engine: what goes on the wire, and how the rig state follows the radio.
#include "app/CivFrame.h"
#include "app/GestCommand.h"
#include "mainwindow/FrameParser.h"
#include "mainwindow/Poller.h"
#include "simulator/SimulatedRig.h"
#include "tests/mainwindow/core/RigRecorders.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <array>

using namespace vyx;

namespace {

// The main window's part, as far as the rig logic needs it.
class LiveRig : public QObject, public CommandEngineWindow, public CommandSenderHost, public RigLink {
public:
    explicit LiveRig(vyxsim::RigModel model = vyxsim::RigModel::IC7000) : sim(model), sender(*this, engine) {
        state.startingUp = 0;
        state.linkTestRunning = 0;
        state.rigModel = model == vyxsim::RigModel::IC7100 ? kRigIc7100 : kRigIc7000;
        state.rigAddress = sim.address();
        state.replyWaitMs = 100;
        sender.SetRigAddress(sim.address());
        sender.SetRigModel(state.rigModel);
        sender.SetReplyWaitMs(state.replyWaitMs);
        parser.setPoller(&poller);
        sim.setFrameSink(&engine);
        engine.Configure(this, this, false, /*idle*/ 20, /*answer wait*/ 200, sim.address(), nullptr, true);
    }
    ~LiveRig() override {
        engine.ClearQueues();
        engine.Stop(true);
        sim.setFrameSink(nullptr);
    }
    // Starts the engine and waits for its first idle notice: the engine empties its queues as
    // it starts, so nothing is queued before it runs.
    void start() {
        ASSERT_TRUE(engine.Start(&sim));
        ASSERT_TRUE(pumpUntil([this] { return idleNotices > 0; }));
    }

    // Frames the radio received, as hex text without the preamble and addresses.
    QStringList wire() const {
        QStringList out;
        for (const QByteArray& f : sim.framesForRig()) out << f.mid(4).toHex(' ').toUpper();
        return out;
    }

    // CommandEngineWindow
    void OnAnswersReady() override {
        std::uint8_t buffer[1024];
        int length = sizeof buffer;
        AnswerAge age;
        if (engine.PopAnswer(buffer, length, &age.settledBefore))
            parser.onAnswer(buffer, length, age);
        else
            parser.onAnswer(nullptr, 0);
    }
    void OnAheadOfReadsSent(std::uint64_t sequence) override { sender.OnAheadOfReadsSent(sequence); }
    void OnCommandIdle() override {
        ++idleNotices;
        poller.onCommandIdle();
    }

    // CommandSenderHost
    int GetFilterNumber() override { return state.filterNumber; }
    double MainFrequencyValue() override { return state.mainFrequency(); }
    double DuplexOffsetValue() override { return state.duplexOffsetKHz; }
    int LevelPercent(std::uint8_t) override { return 0; }
    bool HasLink() override { return true; }
    bool IsOffline() override { return state.offline; }
    bool IsClosing() override { return state.closing; }
    void NotifyListeners(int, int) override {}
    void SetDdeFrequency(int) override {}

    // RigLink
    void sendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) override {
        sender.SendCommand(cmd, sub, data, wait);
    }
    void sendPolling(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) override { sender.SendPolling(cmd, sub, data); }
    void pushReceived(const std::uint8_t* frame, int length) override { engine.PushReceived(frame, length); }
    bool engineIdle() const override { return engine.IsIdle() && engine.GetCommandCount() == 0 && !engine.IsInFlight(); }
    std::uint64_t splitDuplexSets() const override { return sender.LastSplitDuplexSet(); }
    std::uint64_t lastQueuedSequence() const override { return engine.LastQueuedSequence(); }
    bool readsWaitApart() const override { return sender.ReadsWaitApart(); }
    bool hasGoneOut(std::uint64_t sequence) const override { return engine.HasSettled(sequence); }
    bool waitFor(int ms, const std::function<bool()>& done) override {
        QElapsedTimer t;
        t.start();
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (state.closing) return false;
            if ((done && done()) || t.elapsed() >= ms) return true;
            QThread::msleep(1);
        }
    }

    // Pumps events until `done` or the time-out; true when done. The polling shows what the radio
    // does within 1.2 s; the wait is ten times that, for a loaded machine.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 12000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > timeoutMs) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        return true;
    }

    int idleNotices = 0;
    vyxsim::SimulatedRig sim;
    CGestCommand engine;
    CommandSender sender;
    RigState state;
    vyxtest::RecordingPanel panel;
    FrameParser parser{state, panel, *this};
    Poller poller{state, panel, *this};
};

const QStringList kReadAllWire = {
    // attenuator and the on/off functions
    "11 FD", "16 02 FD", "16 12 FD", "16 22 FD", "16 40 FD", "16 42 FD", "16 43 FD", "16 4B FD", "16 4C FD",
    "16 4F FD", "16 41 FD", "16 46 FD", "16 44 FD",
    // tones
    "1B 00 FD", "1B 01 FD", "1B 02 FD",
    // levels, monitor, offset
    "14 0A FD", "14 01 FD", "14 0E FD", "14 16 FD", "14 17 FD", "14 0B FD", "16 45 FD", "14 15 FD", "14 07 FD",
    "14 08 FD", "0C FD", "14 03 FD", "14 02 FD",
    // VOX delay, NR level, speech level, AGC time constant
    "1A 05 01 17 FD", "1A 05 01 14 FD", "1A 05 00 65 FD", "1A 04 FD"};

TEST(LiveRig, ResyncReadsTheRadioAndTakesDuplexFromTemporaryMemory) {
    LiveRig rig;
    rig.sim.modifyState([](vyxsim::RigState& s) {
        s.vfoFrequency[0] = 14195000;
        s.vfoMode[0] = 0x05;  // FM
        s.vfoFilter[0] = 2;
        s.duplex = 0x11;  // DUP-
        s.split = true;
        s.levels[0x01] = 128;  // AF gain 50 %
        s.offsetHundredHz = 6000;
        s.toneData[0][1] = 0x08;
        s.toneData[0][2] = 0x85;
    });
    rig.state.currentVfo = 0;
    rig.start();
    rig.poller.resync();

    const QStringList expected = QStringList{"04 FD", "03 FD"} + kReadAllWire +
                                 QStringList{"08 A0 05 FD", "08 00 99 FD", "09 FD", "1A 00 05 00 99 FD"};
    // The FM time constant is fixed: no 1A 04 read in FM.
    QStringList withoutAgc = expected;
    withoutAgc.removeAll("1A 04 FD");
    // The polling is off while the full read runs; its turns only watch the squelch, the S-meter
    // and the radio's own key meanwhile.
    QStringList read = rig.wire();
    for (const char* watch : {"15 01 FD", "15 02 FD", "1C 00 FD"}) read.removeAll(QString::fromLatin1(watch));
    EXPECT_EQ(read, withoutAgc);

    EXPECT_EQ(rig.state.modeCode, mode::kFm);
    EXPECT_EQ(rig.state.filterNumber, 2);
    EXPECT_EQ(rig.state.mainFrequency(), 14195000.0);
    EXPECT_EQ(rig.state.afGainLevel, 50);
    EXPECT_EQ(rig.state.duplexOffsetKHz, 600.0);
    EXPECT_TRUE(rig.panel.events.contains("value Main 1011 88.5"));
    EXPECT_TRUE(rig.panel.events.contains("check Main 1051 1")) << "DUP- from the stored VFO";
    EXPECT_TRUE(rig.panel.events.contains("check Main 1040 1")) << "split from the stored VFO";
    EXPECT_EQ(rig.state.pollingOn, 1);
}

TEST(LiveRig, PollingFollowsTheRadio) {
    LiveRig rig;
    rig.sim.modifyState([](vyxsim::RigState& s) {
        s.vfoMode[0] = 0x02;  // AM: the squelch is read too
        s.meters[0x01] = 0;   // squelch closed
        s.meters[0x02] = 120; // S 8
    });
    rig.state.modeCode = mode::kAm;
    rig.state.pollingOn = 1;
    rig.start();

    ASSERT_TRUE(rig.pumpUntil([&] { return rig.state.sMeterText() == QLatin1String("S 8"); }));
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.state.mainFrequency() == 14195000.0; }));
    EXPECT_TRUE(rig.state.squelchClosed());

    // The operator turns the dial and the squelch opens: the next steps bring both in.
    rig.sim.panelSetFrequency(7100000);
    rig.sim.modifyState([](vyxsim::RigState& s) {
        s.meters[0x01] = 1;
        s.meters[0x02] = 241;
    });
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.state.mainFrequency() == 7100000.0; }));
    ASSERT_TRUE(rig.pumpUntil([&] { return !rig.state.squelchClosed(); }));
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.state.sMeterText() == QLatin1String("S 9+70"); }));

    // Each receiving step begins with squelch and S-meter, then frequency and transmit state.
    const QStringList wire = rig.wire();
    ASSERT_GE(wire.size(), 4);
    EXPECT_EQ(wire.mid(0, 4), (QStringList{"15 01 FD", "15 02 FD", "03 FD", "1C 00 FD"}));

    // The radio keys up: the steps read the transmit meters and no S-meter.
    rig.sim.modifyState([](vyxsim::RigState& s) { s.transmitting = true; });
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.state.rigTransmitting == 1; }));
    rig.sim.clearReceived();
    // A whole transmit step, wherever in the polling rotation it begins.
    QStringList after;
    int first = -1;
    ASSERT_TRUE(rig.pumpUntil([&] {
        after = rig.wire();
        first = int(after.indexOf("15 12 FD"));
        return first >= 0 && after.size() >= first + 6;
    }, 10000)) << after.join(" / ").toStdString();
    EXPECT_EQ(after.mid(first, 6), (QStringList{"15 12 FD", "15 11 FD", "15 13 FD", "15 14 FD", "1C 01 FD", "1C 00 FD"}));
    EXPECT_FALSE(after.mid(first).contains("15 02 FD"));
}

TEST(LiveRig, Ic7100RenumberedItemAnswerReachesItsControl) {
    LiveRig rig(vyxsim::RigModel::IC7100);
    rig.sim.modifyState([](vyxsim::RigState& s) {
        s.setModeItems[0x0141] = QByteArray(1, char(0x02));  // RTTY mark, the IC-7100's number
        s.setModeItems[0x0092] = QByteArray(1, char(0x01));
    });
    rig.start();
    std::uint8_t data[kParamBufferSize] = {0x00, 0x10, 0xFF};
    rig.sendCommand(0x1A, 0x05, data, false);
    std::uint8_t dropped[kParamBufferSize] = {0x00, 0x92, 0xFF};
    rig.sendCommand(0x1A, 0x05, dropped, false);
    ASSERT_TRUE(rig.pumpUntil([&] { return rig.panel.events.contains("entry SetMode 1288 2"); }));
    EXPECT_EQ(rig.wire(), QStringList{"1A 05 01 41 FD"});
}

TEST(LiveRig, DuplexOffsetsStoreOnlyWhatTheRadioAnswered) {
    LiveRig rig;
    rig.sim.modifyState([](vyxsim::RigState& s) {
        s.setModeItems[0x0055] = QByteArray::fromHex("001000");  // 100 kHz
        s.setModeItems[0x0056] = QByteArray::fromHex("005000");  // 500 kHz
        s.setModeItems[0x0057] = QByteArray::fromHex("006000");  // 600 kHz
        s.setModeItems[0x0058] = QByteArray::fromHex("006007");  // 7.6 MHz
    });
    rig.start();

    rig.state.offline = 1;
    EXPECT_FALSE(rig.poller.readDuplexOffsets().answered[0]);
    EXPECT_TRUE(rig.sim.framesForRig().isEmpty());
    rig.state.offline = 0;

    DuplexOffsetsRead read = rig.poller.readDuplexOffsets();
    EXPECT_TRUE(read.all());
    EXPECT_EQ(rig.state.dupOffsetHz, (std::array<int, 4>{100000, 500000, 600000, 7600000}));
    EXPECT_EQ(rig.wire(), QStringList({"1A 05 00 55 FD", "1A 05 00 56 FD", "1A 05 00 57 FD", "1A 05 00 58 FD"}));

    // The radio stays silent to every transmission of the 144 MHz read: that row keeps its
    // value, the others are read, and the wait is bounded.
    rig.state.dupOffsetHz = {-7, -7, -7, -7};
    rig.sim.clearReceived();
    rig.engine.SetMaxTransmissions(3);
    rig.sim.setFault(vyxsim::Fault::Silence, 3, [](const QByteArray& f) { return f.mid(4) == QByteArray::fromHex("1a050057fd"); });
    QElapsedTimer t;
    t.start();
    read = rig.poller.readDuplexOffsets();
    EXPECT_LT(t.elapsed(), rig.poller.duplexReadWaitMs() + 1000);
    EXPECT_FALSE(read.all());
    EXPECT_EQ(read.answered, (std::array<bool, 4>{true, true, false, true}));
    EXPECT_EQ(rig.state.dupOffsetHz, (std::array<int, 4>{100000, 500000, -7, 7600000}));
    EXPECT_EQ(rig.wire(), QStringList({"1A 05 00 55 FD", "1A 05 00 56 FD", "1A 05 00 57 FD", "1A 05 00 57 FD",
                                       "1A 05 00 57 FD", "1A 05 00 58 FD"}));
}

}  // namespace
