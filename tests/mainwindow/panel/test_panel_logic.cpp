// The front panel's logic without a window: the conversions and limits as tables, and what each
// control sends, through the real command sender and engine, to the simulated transceiver.
#include "app/CivFrame.h"
#include "app/GestCommand.h"
#include "mainwindow/PanelControls.h"
#include "mainwindow/PanelLogic.h"
#include "simulator/SimulatedRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <gtest/gtest.h>

// Frame lists print as their frames.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(QStringLiteral(" / ")).toStdString(); }

using namespace vyx;
using namespace vyx::panel;

namespace {

// ---------------------------------------------------------------------------------------------
// Conversions

TEST(PanelLogic, WidthCodesBothWays) {
    // Each row pairs a width code with its width in hertz for one mode, and both directions are
    // checked, so code and width must map onto each other exactly. The rows show USB in 50 Hz
    // steps up to code 9 (500 Hz) and in 100 Hz steps after it (code 10 is 600 Hz, code 40 is 3600
    // Hz), and AM in 200 Hz steps from 200 Hz at code 0 to 10000 Hz at code 49.
    struct Case {
        std::uint8_t mode;
        int index, hz;
    } cases[] = {{mode::kUsb, 0, 50},  {mode::kUsb, 8, 450},   {mode::kUsb, 9, 500},   {mode::kUsb, 10, 600},
                 {mode::kUsb, 40, 3600}, {mode::kCw, 31, 2700}, {mode::kAm, 0, 200},   {mode::kAm, 49, 10000}};
    for (const auto& c : cases) {
        EXPECT_EQ(FilterWidthToHz(c.mode, c.index), c.hz) << c.index;
        EXPECT_EQ(HzToFilterWidth(c.mode, c.hz), c.index) << c.hz;
    }
}

// A result of -1 means the width is already at the end of its mode's range in that direction. The
// RTTY row shows that mode ending at 2700 Hz, below USB's 3600 Hz, and AM ends at 10000 Hz.
TEST(PanelLogic, WidthStepsGoFromCodeToCodeWithinTheModesRange) {
    struct Case {
        std::uint8_t mode;
        int hz;
        bool up;
        int index;  // -1: no step
    } cases[] = {
        {mode::kUsb, 450, true, 9},    // 450 -> 500
        {mode::kUsb, 500, true, 10},   // 500 -> 600: there is no 550 Hz filter
        {mode::kUsb, 500, false, 8},   // 500 -> 450
        {mode::kUsb, 550, true, 10},   // a width between two codes counts as the one below
        {mode::kUsb, 3600, true, -1},  // top of the range
        {mode::kUsb, 50, false, -1},   // bottom
        {mode::kRtty, 2700, true, -1}, {mode::kRttyR, 2600, true, 31},
        {mode::kAm, 10000, true, -1},  {mode::kAm, 9000, false, 43},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SteppedWidthIndex(c.mode, c.hz, c.up), c.index) << int(c.mode) << " " << c.hz << " " << c.up;
}

// The scale for a 2400 Hz USB filter spans ±600 Hz in 25 Hz steps, 24 of them, around level 128.
// Level 200 lies 72 above the centre and is expected at 350 Hz, fourteen steps; level 100 lies 28
// below and gives -125 Hz, five steps. Going back, one 25 Hz step is four levels (124 and 132),
// and 900 Hz, beyond the limit, clamps to 255.
TEST(PanelLogic, PassbandShiftLevels) {
    const PbtScale wide = PbtScaleFor(mode::kUsb, 2400);
    EXPECT_EQ(wide.limit, 600);
    EXPECT_EQ(wide.step, 25);
    EXPECT_EQ(wide.k, 24);
    struct Case {
        int level, hz;
    } toHz[] = {{128, 0}, {255, 600}, {0, -600}, {200, 350}, {100, -125}};
    for (const auto& c : toHz) EXPECT_EQ(PbtLevelToHz(wide, c.level), c.hz) << c.level;
    struct Back {
        int hz, level;
    } toLevel[] = {{0, 128}, {600, 255}, {900, 255}, {-600, 0}, {-25, 124}, {25, 132}};
    for (const auto& c : toLevel) EXPECT_EQ(HzToPbtLevel(wide, c.hz), c.level) << c.hz;

    // 50 Hz wide: L = 12 Hz is less than one step (k = 0); only the centre and the two ends
    // exist, and nothing divides by zero.
    const PbtScale narrow = PbtScaleFor(mode::kCw, 50);
    // On the narrow scale a shift of up to 5 Hz either way rounds back to the centre, 7 Hz or more
    // lands on an end, and any level converts back to 0 Hz.
    EXPECT_EQ(narrow.k, 0);
    struct Narrow {
        int hz, level;
    } narrowCases[] = {{0, 128}, {5, 128}, {-5, 128}, {7, 255}, {-7, 0}, {12, 255}, {-12, 0}};
    for (const auto& c : narrowCases) EXPECT_EQ(HzToPbtLevel(narrow, c.hz), c.level) << c.hz;
    EXPECT_EQ(PbtLevelToHz(narrow, 200), 0);
    // A 6000 Hz AM filter gets 100 Hz steps, four times the 25 Hz of the 2400 Hz USB filter.
    EXPECT_EQ(PbtScaleFor(mode::kAm, 6000).step, 100);
}

// Widths under 1 kHz print in whole hertz and from there in KHz with one decimal. Shifts carry a
// sign: positive ones switch to KHz with one decimal at 1000, while negative ones stay in Hz
// however large, so -1500 prints as "-1500 Hz". An AGC speed without a name, such as 4, gives an
// empty text.
TEST(PanelLogic, TextsOfWidthsShiftsAndAgc) {
    EXPECT_EQ(FormatFilterWidth(500), "500 Hz");
    EXPECT_EQ(FormatFilterWidth(2400), "2.4 KHz");
    struct Shift {
        int hz;
        const char* text;
    } shifts[] = {{0, "+0 Hz"},         {-600, "-600 Hz"},     {999, "+999 Hz"},     {1000, "+1.0 KHz"},
                  {1500, "+1.5 KHz"},   {-999, "-999 Hz"},     {-1000, "-1000 Hz"},  {-1500, "-1500 Hz"},
                  {-2400, "-2400 Hz"}};
    for (const auto& c : shifts) EXPECT_EQ(FormatShift(c.hz), c.text) << c.hz;
    EXPECT_EQ(AgcSpeedText(2), "AGC-M");
    EXPECT_EQ(AgcSpeedText(4), "");
    // Code 13 reads 6.0 in USB but 8.0 in AM; AM code 15 also reads 8.0, and a negative code reads
    // OFF like code 0.
    struct Case {
        std::uint8_t mode;
        int code;
        const char* label;
    } labels[] = {{mode::kUsb, 0, "OFF"}, {mode::kUsb, 13, "6.0"}, {mode::kAm, 1, "0.3"},
                  {mode::kAm, 13, "8.0"}, {mode::kAm, 15, "8.0"}, {mode::kUsb, -3, "OFF"}};
    for (const auto& c : labels) EXPECT_EQ(AgcTimeConstantLabel(c.mode, c.code), c.label) << c.code;
}

// Stepping stops at the ends, so up from 13 and down from 0 return the same code. Typed seconds
// map to the code whose label shows those seconds, so USB 6 s and AM 8 s both give code 13, and
// every result stays within kAgcTimeConstantMax.
TEST(PanelLogic, AgcTimeConstantStepsAndTypedSeconds) {
    EXPECT_EQ(SteppedAgcTimeConstant(13, true), 13);
    EXPECT_EQ(SteppedAgcTimeConstant(0, false), 0);
    EXPECT_EQ(SteppedAgcTimeConstant(5, true), 6);
    struct Case {
        std::uint8_t mode;
        int seconds, code;
    } cases[] = {{mode::kUsb, 0, 0}, {mode::kUsb, 3, 10}, {mode::kUsb, 6, 13}, {mode::kUsb, 1, 5},
                 // AM: 8 s is its longest time, code 13, never the code 15 the radio does not have
                 {mode::kAm, 8, 13}, {mode::kAm, 7, 12}, {mode::kAm, 3, 8}};
    for (const auto& c : cases) {
        const int code = AgcTimeConstantForSeconds(c.mode, c.seconds);
        EXPECT_EQ(code, c.code) << int(c.mode) << " " << c.seconds;
        EXPECT_LE(code, kAgcTimeConstantMax);
    }
    // The AM round trip from 8 s through its code back to a label must give 8.0 again.
    EXPECT_EQ(AgcTimeConstantLabel(mode::kAm, AgcTimeConstantForSeconds(mode::kAm, 8)), "8.0");
}

// SteppedFrequency adds the step and clamps to the given bounds: 400 MHz plus 100 MHz stops at
// 469999999, and 40000.7 minus 100000 stops at 30000. The fraction is dropped before stepping, so
// 14074000.9 plus 1 is 14074001, not 14074002.
TEST(PanelLogic, FrequencyStepsKeysAndWheel) {
    EXPECT_EQ(SteppedFrequency(400000000, 100000000, 30000, 469999999), 469999999);
    EXPECT_EQ(SteppedFrequency(40000.7, -100000, 30000, 469999999), 30000);
    EXPECT_EQ(SteppedFrequency(14074000.9, 1, 30000, 469999999), 14074001);
    // Each key code maps to a signed step, and Shift turns key 120's step from -1 into +1. A key
    // with no step gives 0, as does button id 1111.
    struct Key {
        int vk;
        bool shift;
        int step;
    } keys[] = {{113, false, -10000000}, {120, false, -1}, {120, true, 1}, {116, true, 10000}, {121, false, 0}};
    for (const auto& k : keys) EXPECT_EQ(FrontPanelLogic::StepOfFunctionKey(k.vk, k.shift), k.step) << k.vk;
    EXPECT_EQ(FrontPanelLogic::StepOfButton(1219), 100000000);
    EXPECT_EQ(FrontPanelLogic::StepOfButton(1221), -100);
    EXPECT_EQ(FrontPanelLogic::StepOfButton(1111), 0);
    // "+" buttons laid out from 1 Hz on the right to 100 MHz on the left.
    const int edges[9] = {800, 700, 600, 500, 400, 300, 200, 100, 0};
    EXPECT_EQ(WheelStepAt(550, edges), 1000);  // between the 1 kHz and the 100 Hz button
    EXPECT_EQ(WheelStepAt(900, edges), 1);
    EXPECT_EQ(WheelStepAt(0, edges), 100000000);
    EXPECT_EQ(WheelStepAt(-1, edges), 0);
    // The same with the 1 Hz button on the left.
    const int mirrored[9] = {0, 100, 200, 300, 400, 500, 600, 700, 800};
    EXPECT_EQ(WheelStepAt(350, mirrored), 1000);
    EXPECT_EQ(WheelStepAt(900, mirrored), 100000000);
}

// ---------------------------------------------------------------------------------------------
// Against the simulated transceiver

// A panel of plain values whose sends go through the real sender and engine to the simulator.
class LivePanel : public QObject, public PanelView, public CommandEngineWindow, public CommandSenderHost {
public:
    // The sender and the logic take references to engine and state, which works only because sim,
    // engine, sender, state and logic are declared in that order; reordering the fields would hand
    // them members not yet constructed. The simulator becomes the engine's frame sink before
    // Start, and the startup traffic is settled and cleared so that the first take() sees only
    // what a test sends.
    LivePanel() : sender(*this, engine), logic(state, *this) {
        state.startingUp = 0;
        state.linkTestRunning = 0;
        state.rigModel = kRigIc7000;
        state.rigAddress = sim.address();
        state.replyWaitMs = 20;
        state.filterPrefix = QStringLiteral("FIL");
        sender.SetRigAddress(sim.address());
        sender.SetRigModel(kRigIc7000);
        sender.SetReplyWaitMs(100);
        sim.setFrameSink(&engine);
        engine.Configure(this, this, false, 20, 200, sim.address(), nullptr, true);
        EXPECT_TRUE(engine.Start(&sim));
        settle();
        sim.clearReceived();
    }
    // Queues are cleared and the engine stopped before the sink is reset. Fields are destroyed in
    // reverse order, so the engine goes before sim, and detaching here leaves sim with no pointer
    // to it.
    ~LivePanel() override {
        engine.ClearQueues();
        engine.Stop(true);
        sim.setFrameSink(nullptr);
    }
    // Idle only when the engine reports idle, holds no queued commands and has nothing awaiting a
    // reply.
    bool idle() const { return engine.IsIdle() && engine.GetCommandCount() == 0 && !engine.IsInFlight(); }
    // Pumps events in 5 ms slices with 2 ms sleeps. It waits at least 30 ms even when already
    // idle, so late replies are handled, and it gives up after 5 s without failing, leaving the
    // next check to show what arrived.
    void settle() {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        } while ((!idle() || t.elapsed() < 30) && t.elapsed() < 5000);
    }
    // The frames the radio received since the last call, without preamble and addresses.
    QStringList take() {
        // Settling first ensures every queued command has reached the simulator. mid(4) drops each
        // frame's first four bytes, and the rest is written as upper-case hex pairs separated by
        // spaces, ending in FD, the form the tests compare.
        settle();
        QStringList out;
        for (const QByteArray& f : sim.framesForRig()) out << QString::fromLatin1(f.mid(4).toHex(' ').toUpper());
        sim.clearReceived();
        return out;
    }

    // Counts leaveMemoryMode calls.
    int memoryModeLeft = 0;
    // PanelView
    bool checked(int id) const override { return checks.value(id); }
    void setChecked(int id, bool on) override { checks[id] = on; }
    QString text(int id) const override { return texts.value(id); }
    void setText(int id, const QString& t) override { texts[id] = t; }
    void setEnabled(int id, bool on) override { enabled[id] = on; }
    int sliderPosition(int id) const override { return sliders.value(id); }
    void setSliderPosition(int id, int v) override { sliders[id] = v; }
    // The display keeps a frequency as whole-hertz text, dropping any fraction, and displayValue
    // parses it back.
    void setDisplay(int id, double hz) override { texts[id] = QString::number(qint64(hz)); }
    double displayValue(int id) const override { return texts.value(id).toDouble(); }
    // Every send from the logic goes straight into the real sender, so the simulator receives the
    // wire form that the tests check.
    void send(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) override {
        sender.SendCommand(cmd, sub, data, false);
    }
    void notifyListeners(int code, int value) override { notices << QStringLiteral("%1=%2").arg(code).arg(value); }
    // A pause settles the engine instead of sleeping for the time asked, so a step that follows a
    // pause sees the earlier commands answered; pauseThen then runs its continuation at once.
    void pause(int) override { settle(); }
    // The other VFO is visited synchronously, before this call returns.
    void visitOtherVfo(std::function<void()> visit) override { visit(); }
    void pauseThen(int ms, std::function<void()> next) override {
        pause(ms);
        next();
    }
    // Only the balance of leaves and returns is kept; the callback and the put-back commands are
    // dropped.
    void leaveUsersChoice(std::function<void()>, std::vector<vyx::PutBackCommand>) override { ++away; }
    void backToUsersChoice() override { --away; }
    void resync() override { ++resyncs; }
    void readAll() override { ++readAlls; }
    void readAgcTimeConstant() override {}
    // Only a real change of mode applies the mode change in the logic; ModeFilterAndWidth relies
    // on this to find the shape control enabled.
    void modeChanged(std::uint8_t previous) override {
        if (previous != state.modeCode) logic.ApplyModeChange();
    }
    void leaveMemoryMode() override { ++memoryModeLeft; }
    void trackBand() override {}
    void enableReverseButton() override {}
    void showTxFrequency() override {}
    void publishVfo(bool) override {}
    void publishSplit(bool) override {}
    void publishAltFrequency(double) override {}
    // No VFO is ever chosen. The tone, DTCS and number prompts return whatever the test put in
    // tone, dtcs and typed, and an empty optional stands for a cancelled prompt.
    std::optional<int> askVfo() override { return std::nullopt; }
    std::optional<double> askTone(double) override { return tone; }
    std::optional<QString> askDtcs(const QString&) override { return dtcs; }
    // The bounds offered are recorded as low|high, so tests can check the range the user was
    // shown.
    std::optional<double> askNumber(double, const QString& low, const QString& high) override {
        asked << low + QLatin1Char('|') + high;
        return typed;
    }

    // CommandEngineWindow
    void OnAnswersReady() override {
        // Each ready answer is popped and dropped, since the tests read what the simulator
        // received rather than the replies; length goes in as the buffer's size.
        std::uint8_t buffer[1024];
        int length = sizeof buffer;
        engine.PopAnswer(buffer, length);
    }
    // Forwarded so that the sender learns which of its commands went out ahead of reads.
    void OnAheadOfReadsSent(std::uint64_t sequence) override { sender.OnAheadOfReadsSent(sequence); }
    void OnCommandIdle() override {}
    // CommandSenderHost
    int GetFilterNumber() override { return state.filterNumber; }
    double MainFrequencyValue() override { return state.mainFrequency(); }
    double DuplexOffsetValue() override { return 0; }
    int LevelPercent(std::uint8_t) override { return 0; }
    bool HasLink() override { return true; }
    bool IsOffline() override { return false; }
    bool IsClosing() override { return false; }
    void NotifyListeners(int, int) override {}
    void SetDdeFrequency(int) override {}

    vyxsim::SimulatedRig sim;
    CGestCommand engine;
    CommandSender sender;
    RigState state;
    FrontPanelLogic logic;
    QHash<int, bool> checks, enabled;
    QHash<int, QString> texts;
    QHash<int, int> sliders;
    QStringList notices, asked;
    std::optional<double> typed, tone;
    std::optional<QString> dtcs;
    int resyncs = 0, readAlls = 0;
    int away = 0;  // reads that have the radio away from the user's choice
};

// 14074000 entered goes out as one frame. The 400 MHz step is clamped, and the clamped value is
// both sent and kept in state.
TEST(PanelLive, FrequencyEntryAndSteps) {
    LivePanel p;
    p.state.setMainFrequency(14074000);
    p.logic.OnFrequencyEntered();
    EXPECT_EQ(p.take(), QStringList{"05 00 40 07 14 00 FD"});

    p.state.setMainFrequency(400000000);
    p.logic.StepFrequency(100000000);
    EXPECT_EQ(p.take(), QStringList{"05 99 99 99 69 04 FD"});
    EXPECT_EQ(p.state.mainFrequency(), 469999999);

    // Outside the radio's limits nothing is sent, but the display keeps the value.
    p.state.setMainFrequency(500000000);
    p.logic.OnFrequencyEntered();
    EXPECT_TRUE(p.take().isEmpty());

    // The wheel: a sideways turn does not tune; any vertical turn steps once.
    p.state.setMainFrequency(7000000);
    // The two expected frames are for 7001000 and then 7000990: a turn of -15 steps down by 10
    // just as a turn of 240 steps up by 1000. The wheel leaves pollHoldOff at 10.
    p.logic.Wheel(0, 1000);
    EXPECT_TRUE(p.take().isEmpty());
    p.logic.Wheel(240, 1000);
    p.logic.Wheel(-15, 10);
    EXPECT_EQ(p.take(), (QStringList{"05 00 10 00 07 00 FD", "05 90 09 00 07 00 FD"}));
    EXPECT_EQ(p.state.pollHoldOff, 10);

    // Nothing while the window starts up.
    p.state.startingUp = 1;
    p.logic.StepFrequency(1);
    EXPECT_TRUE(p.take().isEmpty());
}

// Over the three VFO presses the notices record 75=1 for each A press and 75=2 for B, and each
// press asks for one resync.
TEST(PanelLive, VfosAndSplit) {
    LivePanel p;
    p.state.setMainFrequency(7050000);
    p.logic.OnVfoA();
    EXPECT_EQ(p.take(), QStringList{"07 00 FD"});
    EXPECT_EQ(p.state.subFrequency, 0) << "nothing copied from an unknown VFO";
    p.logic.OnVfoA();  // again: sent again, still nothing copied
    EXPECT_EQ(p.take(), QStringList{"07 00 FD"});
    EXPECT_EQ(p.state.subFrequency, 0);
    EXPECT_TRUE(p.checks[pid::kVfoA]);

    p.texts[pid::kMode] = QStringLiteral("USB");
    p.state.filterNumber = 2;
    // Only the switch from A to B copies the main frequency into subFrequency.
    p.logic.OnVfoB();
    EXPECT_EQ(p.take(), QStringList{"07 01 FD"});
    EXPECT_EQ(p.state.subFrequency, 7050000);
    EXPECT_TRUE(p.checks[pid::kVfoB]);
    EXPECT_FALSE(p.checks[pid::kVfoA]);
    EXPECT_EQ(p.notices, (QStringList{"75=1", "75=1", "75=2"}));
    EXPECT_EQ(p.resyncs, 3);
    // The label joins VFO A's frequency, the mode control's text and the filter number.
    p.logic.UpdateSubDisplayLabel();
    EXPECT_EQ(p.texts[pid::kSubLabel], "VFO A:7050000  USB F2");

    p.logic.OnVfoAEqualsB();
    EXPECT_EQ(p.take(), QStringList{"07 A0 FD"});

    // Split on from VFO B visits VFO A and comes back; off shows the stored duplex again in FM,
    // and none in a mode without duplex.
    p.state.modeCode = mode::kFm;
    // Split on from VFO B clears DUP+ and visits VFO A before returning to B; with state.dupPlus
    // set, split off in FM checks DUP+ again.
    p.checks[pid::kDupPlus] = true;
    p.logic.OnSplit();
    EXPECT_EQ(p.take(), (QStringList{"0F 01 FD", "07 00 FD", "07 01 FD"}));
    EXPECT_TRUE(p.checks[pid::kSplit]);
    EXPECT_FALSE(p.checks[pid::kDupPlus]);
    p.state.dupPlus = 1;
    p.logic.OnSplit();
    EXPECT_EQ(p.take(), QStringList{"0F 00 FD"});
    EXPECT_TRUE(p.checks[pid::kDupPlus]);
    // In USB an on-and-off pair of splits clears both duplex buttons, even DUP- set in between,
    // and leaves the sub label without its TX form, yet state.dupPlus stays 1.
    p.state.modeCode = mode::kUsb;
    p.logic.OnSplit();
    p.checks[pid::kDupMinus] = true;  // as a memory mirrored in USB leaves it
    p.logic.OnSplit();
    EXPECT_EQ(p.take(), (QStringList{"0F 01 FD", "07 00 FD", "07 01 FD", "0F 00 FD"}));
    EXPECT_FALSE(p.checks[pid::kDupPlus] || p.checks[pid::kDupMinus]);
    EXPECT_FALSE(p.texts[pid::kSubLabel].startsWith(QLatin1String("TX")));
    EXPECT_EQ(p.state.dupPlus, 1) << "the stored direction is kept for FM";

    // Split with neither VFO button checked visits no VFO.
    LivePanel q;
    // q is a fresh panel, so no VFO button is checked.
    q.logic.OnSplit();
    EXPECT_EQ(q.take(), QStringList{"0F 01 FD"});
}

TEST(PanelLive, ModeFilterAndWidth) {
    LivePanel p;
    // From LSB to USB, the mode frame goes first and a read goes last, one read-all is asked for,
    // and the mode change enables the shape control.
    p.state.modeCode = mode::kLsb;
    p.state.filterNumber = 2;
    p.logic.SetMode(mode::kUsb);
    const QStringList modeWire = p.take();
    ASSERT_FALSE(modeWire.isEmpty());
    EXPECT_EQ(modeWire.first(), "06 01 FD") << "no filter byte";
    EXPECT_EQ(modeWire.last(), "04 FD");
    EXPECT_EQ(p.readAlls, 1);
    EXPECT_EQ(p.enabled[pid::kShape], true);

    // Only filter 3 is sent, as a mode frame with a filter byte followed by the same read, while
    // filter 2 (the current one) and filter 4 send nothing. In WFM, asking for filter 2 sends a
    // mode frame whose filter byte is 01.
    p.logic.SetFilter(2);  // the current filter
    EXPECT_TRUE(p.take().isEmpty());
    p.logic.SetFilter(4);
    EXPECT_TRUE(p.take().isEmpty());
    p.logic.SetFilter(3);
    EXPECT_EQ(p.take(), (QStringList{"06 01 03 FD", "04 FD"}));
    p.state.modeCode = mode::kWfm;
    p.logic.SetFilter(2);
    EXPECT_EQ(p.take(), (QStringList{"06 06 01 FD", "04 FD"}));

    // Width steps from code to code, and show the width the radio has.
    p.state.modeCode = mode::kUsb;
    // A width step sends the new code, then the same two passband frames that OnFilterWidthDefault
    // sends, and shows the width of the new code. The second step goes from 500 Hz to code 10, 600
    // Hz, and no level send is left running.
    p.state.filterWidthHz = 450;
    p.logic.StepFilterWidth(true);
    EXPECT_EQ(p.take(), (QStringList{"1A 03 09 FD", "14 07 01 28 FD", "14 08 01 28 FD"}));
    EXPECT_EQ(p.texts[pid::kWidthLabel], "500 Hz");
    p.logic.StepFilterWidth(true);
    EXPECT_EQ(p.take().value(0), "1A 03 10 FD");
    EXPECT_EQ(p.texts[pid::kWidthLabel], "600 Hz");
    EXPECT_EQ(p.state.levelSending, 0);

    // FM has no width steps and WFM has no default width, while CW's default sends the passband
    // frames first and the width code last.
    p.state.modeCode = mode::kFm;
    p.logic.StepFilterWidth(true);
    EXPECT_TRUE(p.take().isEmpty());

    p.state.modeCode = mode::kCw;
    p.state.filterNumber = 2;
    p.logic.OnFilterWidthDefault();
    EXPECT_EQ(p.take(), (QStringList{"14 07 01 28 FD", "14 08 01 28 FD", "1A 03 09 FD"}));
    p.state.modeCode = mode::kWfm;
    p.logic.OnFilterWidthDefault();
    EXPECT_TRUE(p.take().isEmpty());
}

TEST(PanelLive, PassbandAndAgc) {
    LivePanel p;
    p.state.modeCode = mode::kUsb;
    p.state.filterWidthHz = 2400;
    // The inner knob is put at the centre first, so the step starts from 0 Hz and one step on the
    // 2400 Hz scale shows +25 Hz. With the outer knob at level 0 (-600 Hz) the total is 25 - 600 =
    // -575 Hz.
    p.logic.ShowPbt(1, 128);
    p.logic.StepPbtInner(true);
    EXPECT_EQ(p.take(), QStringList{"14 07 01 32 FD"});
    EXPECT_EQ(p.texts[pid::kPbtInnerLabel], "+25 Hz");
    p.logic.ShowPbt(2, 0);
    EXPECT_EQ(p.texts[pid::kPbtOuterLabel], "-600 Hz");
    EXPECT_EQ(p.texts[pid::kPbtTotalLabel], "-575 Hz");
    // Both knobs at an end: a total of 1200 Hz, written in KHz upwards and in Hz downwards.
    p.logic.ShowPbt(1, 255);
    p.logic.ShowPbt(2, 255);
    EXPECT_EQ(p.texts[pid::kPbtTotalLabel], "+1.2 KHz");
    p.logic.ShowPbt(1, 0);
    p.logic.ShowPbt(2, 0);
    EXPECT_EQ(p.texts[pid::kPbtInnerLabel], "-600 Hz");
    EXPECT_EQ(p.texts[pid::kPbtTotalLabel], "-1200 Hz");

    // A filter too narrow for one step: no division by zero, the centre stays.
    p.state.filterWidthHz = 50;
    p.logic.CenterPbt();
    // take() discards the frames that centring sent, so only the step's single frame is compared.
    p.take();
    p.logic.StepPbtOuter(false);
    EXPECT_EQ(p.take(), QStringList{"14 08 00 00 FD"});

    // AGC speed 2 goes out as one frame and shows as AGC-M.
    p.logic.SetAgc(2);
    EXPECT_EQ(p.take(), QStringList{"16 12 02 FD"});
    EXPECT_EQ(p.texts[pid::kAgc], "AGC-M");

    // AM: 8 s typed is the longest time constant, code 13, shown as 8.0 s.
    p.state.modeCode = mode::kAm;
    // typed answers the number prompt: AM offers 0 to 8 s, and 8 s is sent as code 13. A step up
    // from 13 stays at 13 but still sends it. Back in USB, time constant 0 shows AGC-X in the AGC
    // control.
    p.typed = 8;
    p.logic.SetAgcTimeConstantByHand();
    EXPECT_EQ(p.asked.last(), "0 s|8 s");
    EXPECT_EQ(p.take(), QStringList{"1A 04 13 FD"});
    EXPECT_EQ(p.texts[pid::kAgcTimeLabel], "8.0 s");
    p.logic.StepAgcTimeConstant(true);
    EXPECT_EQ(p.take(), QStringList{"1A 04 13 FD"});
    p.state.modeCode = mode::kUsb;
    p.logic.ShowAgcTimeConstant(0);
    EXPECT_EQ(p.texts[pid::kAgc], "AGC-X");
}

TEST(PanelLive, FunctionButtons) {
    LivePanel p;
    struct Case {
        const char* name;
        int id;
        std::uint8_t mode;
        QHash<int, bool> before;
        QStringList wire;
        QHash<int, bool> after;
    } cases[] = {
        {"Att on releases Pre", pid::kAtt, mode::kUsb, {{pid::kPre, true}}, {"11 12 FD"},
         {{pid::kAtt, true}, {pid::kPre, false}}},
        {"Att off reads Pre", pid::kAtt, mode::kUsb, {{pid::kAtt, true}}, {"11 00 FD", "16 02 FD"},
         {{pid::kAtt, false}}},
        {"Pre on releases Att", pid::kPre, mode::kUsb, {{pid::kAtt, true}}, {"16 02 01 FD"},
         {{pid::kPre, true}, {pid::kAtt, false}}},
        {"Tone on releases TSQL and DTCS", pid::kTone, mode::kFm, {{pid::kTsql, true}, {pid::kDtcs, true}},
         {"16 42 01 FD"}, {{pid::kTone, true}, {pid::kTsql, false}, {pid::kDtcs, false}}},
        {"DTCS off", pid::kDtcs, mode::kFm, {{pid::kDtcs, true}}, {"16 4B 00 FD"}, {{pid::kDtcs, false}}},
        {"MNF2 on", pid::kMnf2, mode::kUsb, {}, {"16 51 01 FD"}, {{pid::kMnf2, true}}},
        {"DUP+ in USB stays off", pid::kDupPlus, mode::kUsb, {}, {}, {{pid::kDupPlus, false}}},
        {"DUP+ in FM", pid::kDupPlus, mode::kFm, {{pid::kSplit, true}, {pid::kDupMinus, true}}, {"0F 12 FD"},
         {{pid::kDupPlus, true}, {pid::kSplit, false}, {pid::kDupMinus, false}}},
        {"DUP- off", pid::kDupMinus, mode::kFm, {{pid::kDupMinus, true}}, {"0F 10 FD"}, {{pid::kDupMinus, false}}},
    };
    // Each row replaces the whole checks hash, so no button state carries over between rows, and
    // only the buttons named in after are compared. Att and Pre release each other without a frame
    // for the one released; turning Att off reads Pre back, and DUP+ in USB sends nothing.
    for (const auto& c : cases) {
        p.checks = c.before;
        p.state.modeCode = c.mode;
        ASSERT_TRUE(p.logic.ToggleFunction(c.id)) << c.name;
        EXPECT_EQ(p.take(), c.wire) << c.name;
        for (auto it = c.after.begin(); it != c.after.end(); ++it) EXPECT_EQ(p.checks[it.key()], it.value()) << c.name;
    }
    // The DUP- off row left state.dupMinus at 0.
    EXPECT_EQ(p.state.dupMinus, 0);
    p.state.dupPlus = 1;
    p.state.dupMinus = 1;
    p.logic.ShowDuplexButtons();
    // Both flags set: DUP+ wins and DUP- is cleared, so the panel never shows both.
    EXPECT_TRUE(p.checks[pid::kDupPlus]);
    EXPECT_FALSE(p.checks[pid::kDupMinus]);
    EXPECT_EQ(p.state.dupMinus, 0);

    // Speech sends one frame; the NB default writes two levels and reads both back.
    p.logic.OnSpeech();
    EXPECT_EQ(p.take(), QStringList{"13 00 FD"});
    p.logic.OnNbDefault();
    EXPECT_EQ(p.take(), (QStringList{"1A 05 01 12 01 28 FD", "1A 05 01 13 01 28 FD", "1A 05 01 12 FD",
                                     "1A 05 01 13 FD"}));
    // Tone 88.5 is sent and its field shows 88, the fraction dropped. SetTone with field 1 puts
    // 254 in the TSQL field, and the three expected frames come from the tone, TSQL and DTCS
    // settings, in that order.
    p.tone = 88.5;
    p.logic.OnToneField(0);
    p.tone.reset();
    p.logic.OnToneField(1);  // cancelled: nothing
    p.logic.SetTone(QStringLiteral("254,1"), 1);
    p.dtcs = QStringLiteral("025-RN");
    p.logic.OnDtcsField();
    EXPECT_EQ(p.take(), (QStringList{"1B 00 00 08 85 FD", "1B 01 00 25 41 FD", "1B 02 10 00 25 FD"}));
    EXPECT_EQ(p.texts[pid::kToneField], "88");
    EXPECT_EQ(p.texts[pid::kTsqlField], "254");
    EXPECT_EQ(p.texts[pid::kDtcsField], "025-RN");
    // The notch default writes two levels, then sends three reads with the 16 command and reads
    // back the two levels it wrote.
    p.logic.OnNotchDefault();
    EXPECT_EQ(p.take(), (QStringList{"14 0D 01 28 FD", "14 1A 01 28 FD", "16 41 FD", "16 48 FD", "16 51 FD",
                                     "14 0D FD", "14 1A FD"}));
}

TEST(PanelLive, LevelSliders) {
    LivePanel p;
    struct Case {
        const char* name;
        int id;
        int position;
        QStringList dragWire, releaseWire;
        int label;
        const char* labelText;
    } cases[] = {
        {"NB level 50%", 1275, 50, {"1A 05 01 12 01 28 FD"}, {"1A 05 01 12 01 28 FD"}, pid::kNbLevelLabel, "50%"},
        {"AF 100%", 1271, 100, {"14 01 02 55 FD"}, {"14 01 02 55 FD"}, 0, nullptr},
        {"NR 7", 1280, 7, {"1A 05 01 14 07 FD"}, {"1A 05 01 14 07 FD"}, pid::kNrLabel, "7"},
        {"power: no drag, release only when changed", 1012, 40, {}, {"14 0A 01 02 FD"}, pid::kPowerLabel, "40%"},
        {"VOX delay", 1021, 12, {}, {"1A 05 01 17 12 FD"}, 0, nullptr},
        {"speech volume", 1024, 10, {"1A 05 00 65 00 26 FD"}, {}, 0, nullptr},
        {"notch 1 drag keeps MNF1 off", 1281, 200, {"14 0D 02 00 FD"}, {"14 0D 02 00 FD", "16 48 01 FD"}, 0, nullptr},
    };
    // For each slider the position is set, then the drag and the release are checked separately.
    // The label is checked after the drag only when the drag sent something, and always after the
    // release; power sends nothing on drag, speech volume nothing on release, and releasing notch
    // 1 also turns MNF1 on.
    for (const auto& c : cases) {
        p.sliders[c.id] = c.position;
        p.logic.SliderScrolled(c.id);
        EXPECT_EQ(p.take(), c.dragWire) << c.name;
        if (c.label && !c.dragWire.isEmpty()) {
            EXPECT_EQ(p.texts[c.label], c.labelText) << c.name;
        }
        p.logic.SliderReleased(c.id);
        EXPECT_EQ(p.take(), c.releaseWire) << c.name;
        if (c.label) {
            EXPECT_EQ(p.texts[c.label], c.labelText) << c.name;
        }
    }
    // MNF1 was turned on by the notch release, and no level send or read-all is left running.
    EXPECT_TRUE(p.checks[pid::kMnf1]);
    EXPECT_EQ(p.state.levelSending, 0);
    EXPECT_EQ(p.state.readingAll, 0);

    // Typed by hand: outside the range dropped, inside sent, shown and the slider moved.
    p.typed = 101;
    // A typed 101 lies outside the 0% to 100% range offered and sends nothing, while 30 is sent,
    // labelled and moves the slider. Slider 1293 offers 0 to 255, and its value also sends the 16
    // 51 01 frame that the MNF2 on row expects.
    p.logic.SliderByHand(1012);
    EXPECT_TRUE(p.take().isEmpty());
    EXPECT_EQ(p.asked.last(), "0%|100%");
    p.typed = 30;
    p.logic.SliderByHand(1012);
    EXPECT_EQ(p.take(), QStringList{"14 0A 00 77 FD"});
    EXPECT_EQ(p.texts[pid::kPowerLabel], "30%");
    EXPECT_EQ(p.sliders[1012], 30);
    p.typed = 255;
    p.logic.SliderByHand(1293);
    EXPECT_EQ(p.asked.last(), "0|255");
    EXPECT_EQ(p.take(), (QStringList{"14 1A 02 55 FD", "16 51 01 FD"}));
}

}  // namespace

int main(int argc, char** argv) {
    // QCoreApplication must exist before any test runs, since LivePanel pumps its event loop and
    // is a QObject; InitGoogleTest then takes its own flags out of the arguments.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
