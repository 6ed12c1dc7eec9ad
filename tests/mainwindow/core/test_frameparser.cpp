// The frame parser: frames from the radio -> rig state, panel texts, listener notifications.
#include "mainwindow/FrameParser.h"
#include "mainwindow/Poller.h"
#include "tests/mainwindow/core/RigRecorders.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using namespace vyx;
using vyxtest::hexFrame;

namespace {

// Gives each test a fresh parser and poller that share one RigState, one recording panel and one
// recording link by reference. Members are built in declaration order, so the state, panel and
// link must stay above the parser and the poller that take them.
struct Fixture {
    RigState state;
    // Turns every panel call into one text line in events, in call order. Its flags settingOpen,
    // cwOpen, pttInitialised and recorderFollows decide whether the parser's dialog, keyer, PTT
    // and recorder calls appear at all.
    vyxtest::RecordingPanel panel;
    // Keeps the commands queued through the link in sent and any nested waits in waits; the table
    // test requires waits to stay empty.
    vyxtest::RecordingLink link;
    // Both objects take the same state, panel and link; setPoller in the constructor connects them
    // afterwards.
    FrameParser parser{state, panel, link};
    Poller poller{state, panel, link};

    Fixture() {
        // A running program: start-up over, link measured, polling on.
        state.startingUp = 0;
        // Cases such as FrequencyIgnoredWhileStartingUp and FrequencyIgnoredDuringLinkTest show
        // frequency frames are dropped while either flag is set, so both start cleared.
        state.linkTestRunning = 0;
        state.pollingOn = 1;
        // Rows send the IC-7000 at address 70 by default; IC-7100 rows change the model in setup
        // and use address 88 in their frames.
        state.rigModel = kRigIc7000;
        // Starting in USB is why a mode frame carrying FM counts as a new mode in
        // NewModeNotifiesAndAppliesMode, while SameModeNewFilterNotifiesFilterOnly first sets FM
        // in setup.
        state.modeCode = mode::kUsb;
        // 7050000 is the value ShortBroadcastNeverReadsPastItsEnd expects to survive, and one of
        // the frequencies the scan-thread test accepts.
        state.setMainFrequency(7050000);
        // Without the poller link, a transmit-state frame could not start the poll step whose
        // reads TransmitStartsPollStep expects in sent.
        parser.setPoller(&poller);
    }
    // Takes a whole frame as hex text, preamble FE FE through the closing FD, and passes the raw
    // bytes with their count.
    void feed(const char* hex) {
        const QByteArray f = hexFrame(hex);
        parser.parseFrame(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()));
    }
};

// One row of the frame table: what to prepare, which frames to feed, and what the panel, the link
// and the state must show afterwards.
struct ParseCase {
    // Used as the gtest instance name at the instantiation below, so it must be unique and contain
    // only letters, digits and underscores.
    const char* name;
    std::function<void(Fixture&)> setup;  // may be empty
    // Fed in order into one fixture, so later frames see what earlier ones left, as in
    // SquelchClosedTwiceReportedOnce.
    std::vector<const char*> frames;
    // Compared for exact equality, so an empty list means the frames must not touch the panel at
    // all.
    QStringList events;                   // everything the panel is told, in order
    std::function<void(const RigState&)> check;  // may be empty
    // Defaults to empty, so rows that stop after check expect nothing queued.
    QStringList sent = {};                // commands queued
};

// gtest uses PrintTo to show a failing parameter; printing only the name avoids dumping the
// std::function members.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParserTable : public ::testing::TestWithParam<ParseCase> {};

// For each row: build a fixture, run the optional setup, feed every frame, then compare panel
// events, queued commands, nested waits and the final state.
TEST_P(ParserTable, FramesGiveStateAndPanel) {
    const ParseCase& c = GetParam();
    Fixture fx;
    if (c.setup) c.setup(fx);
    for (const char* f : c.frames) fx.feed(f);
    // The panel is checked before pumping events, so only calls made during parseFrame itself
    // count here.
    EXPECT_EQ(fx.panel.events, c.events);
    // A read the parser leaves to the event loop (the frequency after the transmitter went off).
    QElapsedTimer waited;
    // The wait is bounded at 5 s; rows that expect no commands never enter the loop because the
    // size test already fails.
    waited.start();
    // Runs the event loop in slices of up to 20 ms only until as many commands are queued as the
    // row expects. A read posted to the loop, such as the frequency read after transmit ends, can
    // then arrive.
    while (fx.link.sent.size() < c.sent.size() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Checked after the wait, so extra commands also fail, as well as missing ones or commands in
    // the wrong order.
    EXPECT_EQ(fx.link.sent, c.sent);
    // Nothing the radio says makes the parser wait in a nested event loop.
    EXPECT_TRUE(fx.link.waits.isEmpty());
    // Runs last, so state changed by reads that went out through the event loop is included.
    if (c.check) c.check(fx.state);
}

// In every frame the fourth byte is the radio's address, 70 here and 88 for IC-7100 rows, and the
// fifth is the command byte the section headings group by. Frames with 00 as the third byte are
// the unsolicited kind the names call transceive or broadcast.
const ParseCase kCases[] = {
    // ---- frequency ----
    {"FrequencyEqualToDisplayChangesNothing", [](Fixture& f) { f.state.setMainFrequency(14195000); },
     {"FE FE E0 70 03 00 50 19 14 00 FD"}, {}, nullptr},
    {"FrequencyAnswerTunesDisplay", nullptr, {"FE FE E0 70 03 00 50 19 14 00 FD"},
     {"value Main 1000 14195000", "notify 0 14195000", "dde freq 14195000", "trackBand"},
     [](const RigState& s) { EXPECT_EQ(s.mainFrequency(), 14195000.0); }},
    {"TransceiveFrequencyTunesDisplay", nullptr, {"FE FE 00 70 00 00 00 50 45 01 FD"},
     {"value Main 1000 145500000", "notify 0 145500000", "dde freq 145500000", "trackBand"}, nullptr},
    {"FrequencyFFBlanksDisplay", nullptr, {"FE FE E0 70 03 FF FD"}, {"text Main 1000 ' '"},
     [](const RigState& s) {
         // An FF in place of the frequency digits sets the blank flag and reads the frequency as
         // zero, while the panel shows a single space.
         EXPECT_TRUE(s.mainFrequencyBlank());
         EXPECT_EQ(s.mainFrequency(), 0.0);
     }},
    {"ZeroFrequencyBlanksDisplay", nullptr, {"FE FE E0 70 03 00 00 00 00 00 FD"}, {"text Main 1000 ' '"}, nullptr},
    {"SixByteBroadcastIgnored", nullptr, {"FE FE 00 70 00 FD"}, {}, nullptr},
    {"ShortBroadcastNeverReadsPastItsEnd", nullptr, {"FE FE 00 70 00 00 50 FD"}, {},
     [](const RigState& s) { EXPECT_EQ(s.mainFrequency(), 7050000.0); }},
    {"FrequencyIgnoredWhileStartingUp", [](Fixture& f) { f.state.startingUp = 1; },
     {"FE FE E0 70 03 00 50 19 14 00 FD"}, {}, nullptr},
    {"FrequencyIgnoredWhileTuning", [](Fixture& f) { f.state.tuning = 1; }, {"FE FE E0 70 03 00 50 19 14 00 FD"},
     {}, nullptr},
    {"FrequencyIgnoredDuringLinkTest", [](Fixture& f) { f.state.linkTestRunning = 1; },
     {"FE FE E0 70 03 00 50 19 14 00 FD"}, {}, nullptr},

    // ---- mode and filter ----
    {"SameModeNewFilterNotifiesFilterOnly", [](Fixture& f) { f.state.modeCode = mode::kFm; },
     {"FE FE E0 70 04 05 02 FD"}, {"notify 4 2", "showFilter 2", "updateSubDisplayLabel"},
     [](const RigState& s) { EXPECT_EQ(s.filterNumber, 2); }},
    {"NewModeNotifiesAndAppliesMode", nullptr, {"FE FE E0 70 04 05 03 FD"},
     {"notify 2 6", "modeChanged 1", "notify 4 3", "showFilter 3", "updateSubDisplayLabel"},
     [](const RigState& s) {
         // Mode byte 05 with filter 03 leaves FM with filter 3. The mode notify and modeChanged
         // come before the filter notify, and the filter is shown before the sub-display label is
         // updated.
         EXPECT_EQ(s.modeCode, mode::kFm);
         EXPECT_EQ(s.filterNumber, 3);
     }},
    {"ModeWithFilterOutOfRangeKeepsFilter", [](Fixture& f) { f.state.filterNumber = 1; },
     {"FE FE 00 70 01 03 07 FD"}, {"notify 2 4", "modeChanged 1", "updateSubDisplayLabel"},
     [](const RigState& s) { EXPECT_EQ(s.filterNumber, 1); }},
    {"ModeFrameWithoutFilterByteIgnored", nullptr, {"FE FE E0 70 04 05 FD"}, {}, nullptr},

    // ---- band edges and offset ----
    {"BandEdgesSetLimitsAndSettings", nullptr, {"FE FE E0 70 02 00 00 03 00 00 2D 00 00 00 70 04 FD"},
     {"text Main 1050 'Range:30.000 Hz\n470.000.000 Hz'", "setting Setup\\LimiteInferiore 30000",
      "setting Setup\\LimiteSuperiore 470000000"},
     [](const RigState& s) {
         // The lower-edge digits give 30000 and, after the 2D byte, the upper-edge digits give
         // 470000000. Without the 2D byte the next row keeps the previous upper limit of
         // 469999999, which the settings still record.
         EXPECT_EQ(s.freqLowerLimit, 30000);
         EXPECT_EQ(s.freqUpperLimit, 470000000);
     }},
    {"BandEdgesWithoutDashKeepLimits", nullptr, {"FE FE E0 70 02 00 00 03 00 00 00 00 00 00 70 04 FD"},
     {"setting Setup\\LimiteInferiore 30000", "setting Setup\\LimiteSuperiore 469999999"},
     [](const RigState& s) { EXPECT_EQ(s.freqUpperLimit, 469999999); }},
    {"DuplexOffsetShownInKHz", nullptr, {"FE FE E0 70 0C 00 60 00 FD"}, {"value Main 1009 600", "notify 56 600"},
     [](const RigState& s) { EXPECT_EQ(s.duplexOffsetKHz, 600.0); }},
    {"ZeroDuplexOffsetIgnored", nullptr, {"FE FE E0 70 0C 00 00 00 FD"}, {}, nullptr},

    // ---- attenuator and levels ----
    {"AttenuatorOn", nullptr, {"FE FE E0 70 11 12 FD"}, {"check Main 1030 1", "notify 22 1"}, nullptr},
    {"AttenuatorOff", nullptr, {"FE FE E0 70 11 00 FD"}, {"check Main 1030 0", "notify 22 0"}, nullptr},
    {"AttenuatorOtherValueIgnored", nullptr, {"FE FE E0 70 11 06 FD"}, {}, nullptr},
    {"AfGainLevel", nullptr, {"FE FE E0 70 14 01 01 28 FD"}, {"slider Main 1271 50", "notify 69 50"},
     [](const RigState& s) { EXPECT_EQ(s.afGainLevel, 50); }},
    {"RfGainLevel", nullptr, {"FE FE E0 70 14 02 02 55 FD"}, {"slider Main 1025 100", "notify 73 100"},
     [](const RigState& s) { EXPECT_EQ(s.rfGainLevel, 100); }},
    {"SquelchLevel", nullptr, {"FE FE E0 70 14 03 00 00 FD"}, {"slider Main 1008 0", "notify 71 0"}, nullptr},
    {"RfPowerLevel", nullptr, {"FE FE E0 70 14 0A 01 28 FD"},
     {"text Main 1010 '50%'", "slider Main 1012 50", "notify 67 50"},
     [](const RigState& s) { EXPECT_EQ(s.rfPowerLevel, 50); }},
    {"LevelWhileSendingOnlyStored", [](Fixture& f) { f.state.levelSending = 1; }, {"FE FE E0 70 14 01 01 28 FD"},
     {}, [](const RigState& s) { EXPECT_EQ(s.afGainLevel, 50); }},
    {"PbtInnerAndOuterRaw", nullptr, {"FE FE E0 70 14 07 00 64 FD", "FE FE E0 70 14 08 02 00 FD"},
     {"showPbt 1 64", "showPbt 2 200"},
     [](const RigState& s) {
         // PBT answers are stored as the decimal value of their digits with no percent scaling: 00
         // 64 gives 64 and 02 00 gives 200.
         EXPECT_EQ(s.pbtInnerLevel, 64);
         EXPECT_EQ(s.pbtOuterLevel, 200);
     }},
    {"PanelOnlyLevels", nullptr,
     {"FE FE E0 70 14 0B 01 28 FD", "FE FE E0 70 14 0E 01 28 FD", "FE FE E0 70 14 15 01 28 FD",
      "FE FE E0 70 14 16 01 28 FD", "FE FE E0 70 14 17 01 28 FD"},
     {"slider Main 1022 50", "slider Main 1018 50", "slider Main 1023 50", "slider Main 1019 50",
      "slider Main 1020 50"},
     nullptr},
    {"NotchPositionsRaw", nullptr, {"FE FE E0 70 14 0D 01 00 FD", "FE FE E0 70 14 1A 00 99 FD"},
     {"slider Main 1281 100", "slider Main 1293 99"},
     [](const RigState& s) {
         // Notch positions are also kept raw: 01 00 gives 100 and 00 99 gives 99, the same numbers
         // the sliders receive.
         EXPECT_EQ(s.notch1Position, 100);
         EXPECT_EQ(s.notch2Position, 99);
     }},
    {"LevelWithOneDataByteIgnored", nullptr, {"FE FE E0 70 14 01 01 FD"}, {},
     [](const RigState& s) { EXPECT_EQ(s.afGainLevel, 0); }},

    // ---- meters and squelch ----
    {"SMeterS8", nullptr, {"FE FE E0 70 15 02 01 20 FD"},
     {"notify 20 8", "text Main 1007 'S 8'", "dde smeter 'S 8'", "meter 0 8"},
     [](const RigState& s) {
         // The digits 01 20 read as 120, and 120 / 15 = 8 gives S 8. The following rows show 241 /
         // 15 = 16 for S 9+70, an offset of 30 giving (120 - 30) / 15 = 6, and a divisor of zero
         // or below acting as 15.
         EXPECT_EQ(s.sMeter, 8);
         EXPECT_EQ(s.sMeterText(), QStringLiteral("S 8"));
     }},
    {"SMeterS9Plus70", nullptr, {"FE FE E0 70 15 02 02 41 FD"},
     {"notify 20 16", "text Main 1007 'S 9+70'", "dde smeter 'S 9+70'", "meter 0 16"}, nullptr},
    {"SMeterCalibrationOffset", [](Fixture& f) { f.state.sMeterOffset = 30; }, {"FE FE E0 70 15 02 01 20 FD"},
     {"notify 20 6", "text Main 1007 'S 6'", "dde smeter 'S 6'", "meter 0 6"}, nullptr},
    {"SMeterZeroDivisorActsAs15", [](Fixture& f) { f.state.sMeterDivisor = 0; }, {"FE FE E0 70 15 02 01 20 FD"},
     {"notify 20 8", "text Main 1007 'S 8'", "dde smeter 'S 8'", "meter 0 8"}, nullptr},
    {"SMeterNegativeDivisorActsAs15", [](Fixture& f) { f.state.sMeterDivisor = -4; },
     {"FE FE E0 70 15 02 01 20 FD"}, {"notify 20 8", "text Main 1007 'S 8'", "dde smeter 'S 8'", "meter 0 8"},
     nullptr},
    {"SMeterOutOfRangeIgnored", nullptr, {"FE FE E0 70 15 02 03 00 FD"}, {}, nullptr},
    {"SwrMeter", nullptr, {"FE FE E0 70 15 12 00 45 FD"}, {"meter 1 4", "text Main 1015 '2'"}, nullptr},
    {"PowerMeterWhileTransmitting", [](Fixture& f) { f.state.rigTransmitting = 1; },
     {"FE FE E0 70 15 11 01 28 FD"}, {"meter 2 8", "text Main 1010 '50%'"}, nullptr},
    {"PowerMeterWhileReceivingLeavesLabel", nullptr, {"FE FE E0 70 15 11 01 28 FD"}, {"meter 2 8"}, nullptr},
    {"AlcMeter", nullptr, {"FE FE E0 70 15 13 00 45 FD"}, {"meter 4 3", "text Main 1017 '3'"}, nullptr},
    {"CompressionMeterCutsFraction", nullptr, {"FE FE E0 70 15 14 00 45 FD"}, {"meter 3 3", "text Main 1016 '7'"},
     nullptr},
    {"SquelchClosedTwiceReportedOnce", [](Fixture& f) { f.panel.recorderFollows = true; },
     {"FE FE E0 70 15 01 00 FD", "FE FE E0 70 15 01 00 FD"},
     {"visible Main 1270 1", "recorder open=0", "notify 21 1"},
     [](const RigState& s) { EXPECT_TRUE(s.squelchClosed()); }},
    {"SquelchOpensAgain", [](Fixture& f) { f.panel.recorderFollows = true; },
     {"FE FE E0 70 15 01 00 FD", "FE FE E0 70 15 01 01 FD"},
     {"visible Main 1270 1", "recorder open=0", "notify 21 1", "visible Main 1270 0", "recorder open=1",
      "notify 21 0"},
     [](const RigState& s) { EXPECT_FALSE(s.squelchClosed()); }},
    {"SquelchNotToRecorderUnlessItFollows", nullptr, {"FE FE E0 70 15 01 00 FD"},
     {"visible Main 1270 1", "notify 21 1"}, nullptr},

    // ---- functions ----
    {"PreampOnAndOff", nullptr, {"FE FE E0 70 16 02 01 FD", "FE FE E0 70 16 02 00 FD"},
     {"check Main 1034 1", "notify 24 1", "check Main 1034 0", "notify 24 0"}, nullptr},
    {"FunctionValueTwoIgnored", nullptr, {"FE FE E0 70 16 02 02 FD"}, {}, nullptr},
    {"AgcAnyValue", nullptr, {"FE FE E0 70 16 12 03 FD"}, {"showAgc 3", "notify 26 3"}, nullptr},
    {"EveryOnOffFunction", nullptr,
     {"FE FE E0 70 16 22 01 FD", "FE FE E0 70 16 40 01 FD", "FE FE E0 70 16 41 01 FD", "FE FE E0 70 16 42 01 FD",
      "FE FE E0 70 16 43 01 FD", "FE FE E0 70 16 44 01 FD", "FE FE E0 70 16 45 01 FD", "FE FE E0 70 16 46 01 FD",
      "FE FE E0 70 16 48 01 FD", "FE FE E0 70 16 4B 01 FD", "FE FE E0 70 16 4C 01 FD", "FE FE E0 70 16 4F 01 FD",
      "FE FE E0 70 16 51 01 FD", "FE FE E0 70 16 47 01 FD"},
     {"check Main 1036 1", "notify 28 1", "check Main 1044 1", "notify 30 1", "check Main 1057 1", "notify 32 1",
      "check Main 1037 1", "notify 39 1", "check Main 1538 1", "notify 41 1", "check Main 1048 1", "notify 50 1",
      "check Main 1541 1", "notify 37 1", "check Main 1539 1", "notify 46 1", "check Main 1058 1", "notify 34 1",
      "check Main 1540 1", "notify 42 1", "check Main 1061 1", "notify 43 1", "check Main 1062 1", "notify 44 1",
      "check Main 1059 1", "notify 36 1"},
     nullptr},
    {"Ic7100NeverReadsManualNotch2", [](Fixture& f) { f.state.rigModel = kRigIc7100; },
     {"FE FE E0 88 16 51 01 FD"}, {}, nullptr},

    // ---- 1A ----
    {"FilterWidth", nullptr, {"FE FE E0 70 1A 03 15 FD"}, {"showFilterWidth 1500"},
     [](const RigState& s) { EXPECT_EQ(s.filterWidthHz, 1500); }},
    {"AgcTimeConstant", nullptr, {"FE FE E0 70 1A 04 12 FD"}, {"showAgcTimeConstant 12"},
     [](const RigState& s) { EXPECT_EQ(s.agcTimeConstant, 12); }},
    {"AgcTimeConstantNotWhileSending", [](Fixture& f) { f.state.levelSending = 1; }, {"FE FE E0 70 1A 04 12 FD"},
     {}, nullptr},
    {"FilterShape", nullptr, {"FE FE E0 70 1A 07 01 FD"}, {"showFilterShape 1"}, nullptr},
    {"TxBandwidthOnlyWhileSettingOpen", nullptr, {"FE FE E0 70 1A 06 02 FD"}, {}, nullptr},
    {"TxBandwidthInSettingDialog", [](Fixture& f) { f.panel.settingOpen = true; }, {"FE FE E0 70 1A 06 02 FD"},
     {"entry Setting 1288 2"}, nullptr},
    {"BandStackRegister", nullptr,
     {"FE FE E0 70 1A 01 00 50 19 14 00 01 01 10 00 08 85 00 08 85 00 00 23 00 00 FD"}, {},
     [](const RigState& s) {
         // The slot holds the data bytes after 1A 01 by position: index 0 is 00, index 3 is 14,
         // index 16 is 23 and index 18 is the final 00.
         EXPECT_EQ(s.bandStackSlot[0], 0x00);
         EXPECT_EQ(s.bandStackSlot[3], 0x14);
         EXPECT_EQ(s.bandStackSlot[18], 0x00);
         EXPECT_EQ(s.bandStackSlot[16], 0x23);
     }},
    {"ShortBandStackLeavesSlot", nullptr, {"FE FE E0 70 1A 01 00 50 19 14 FD"}, {},
     [](const RigState& s) { EXPECT_EQ(s.bandStackSlot[1], 0x00); }},
    {"EmptyMemoryMarked", nullptr, {"FE FE E0 70 1A 00 05 00 99 FF FD"}, {},
     [](const RigState& s) {
         // The empty-channel answer puts its first three data bytes at indices 0 to 2 and sets
         // index 28 to FF as the empty mark.
         EXPECT_EQ(s.memoryReplySlot[0], 0x05);
         EXPECT_EQ(s.memoryReplySlot[2], 0x99);
         EXPECT_EQ(s.memoryReplySlot[28], 0xFF);
     }},
    {"ShortMemoryAnswerLeavesSlot", nullptr, {"FE FE E0 70 1A 00 05 00 99 10 00 50 FD"}, {},
     [](const RigState& s) { EXPECT_EQ(s.memoryReplySlot[2], 0x00); }},
    {"KeyerMemoryOnlyWhileCwOpen", nullptr, {"FE FE E0 70 1A 02 01 43 51 FD"}, {}, nullptr},
    {"KeyerMemoryTrailingBlanksCut", [](Fixture& f) { f.panel.cwOpen = true; },
     {"FE FE E0 70 1A 02 02 43 51 20 54 45 53 54 20 20 20 FD"}, {"cwMemory 2 'CQ TEST'"},
     [](const RigState& s) {
         // Index 0 holds memory number 2 and the text follows. Building a QByteArray from a char
         // pointer reads up to a zero byte, so this check also requires the text to end right
         // after the trailing blanks are cut.
         EXPECT_EQ(s.keyerReplySlot[0], 2);
         EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.keyerReplySlot.data() + 1)), QByteArray("CQ TEST"));
     }},

    // ---- set-mode items ----
    {"ItemRfPower", nullptr, {"FE FE E0 70 1A 05 00 01 01 28 FD"}, {"text Main 1010 '50%'"},
     [](const RigState& s) { EXPECT_EQ(s.rfPowerLevel, 50); }},
    {"ItemSpeechLevel", nullptr, {"FE FE E0 70 1A 05 00 65 01 28 FD"}, {"slider Main 1024 50"},
     [](const RigState& s) { EXPECT_EQ(s.speechLevel, 50); }},
    {"ItemNbLevelAndWidth", nullptr, {"FE FE E0 70 1A 05 01 12 01 28 FD", "FE FE E0 70 1A 05 01 13 02 55 FD"},
     {"text Main 1286 '50%'", "slider Main 1275 50", "text Main 1288 '100%'", "slider Main 1277 100"}, nullptr},
    {"ItemNbLevelWhileSendingKeepsSlider", [](Fixture& f) { f.state.levelSending = 1; },
     {"FE FE E0 70 1A 05 01 12 01 28 FD"}, {"text Main 1286 '50%'"}, nullptr},
    {"ItemNrLevelIsBcd", nullptr, {"FE FE E0 70 1A 05 01 14 12 FD"}, {"text Main 1290 '12'", "slider Main 1280 12"},
     [](const RigState& s) { EXPECT_EQ(s.nrLevel, 12); }},
    {"ItemVoxDelay", nullptr, {"FE FE E0 70 1A 05 01 17 15 FD"}, {"slider Main 1021 15"}, nullptr},
    {"ItemsOfSetModePage", nullptr,
     {"FE FE E0 70 1A 05 00 10 02 FD", "FE FE E0 70 1A 05 00 11 01 FD", "FE FE E0 70 1A 05 00 12 01 FD",
      "FE FE E0 70 1A 05 00 36 01 FD", "FE FE E0 70 1A 05 00 44 03 FD"},
     {"entry SetMode 1288 2", "entry SetMode 1289 1", "entry SetMode 1291 1", "check SetMode 1313 1",
      "entry SetMode 1300 3"},
     nullptr},
    {"ClockYearThenDate", nullptr, {"FE FE E0 70 1A 05 00 39 20 24 FD", "FE FE E0 70 1A 05 00 40 03 15 FD"},
     {"clockDate 2024 3 15"}, [](const RigState& s) { EXPECT_EQ(s.clockYear, 2024); }},
    {"ClockTimeAndSecondClock", nullptr,
     {"FE FE E0 70 1A 05 00 41 13 45 FD", "FE FE E0 70 1A 05 00 42 01 FD", "FE FE E0 70 1A 05 00 43 05 30 01 FD"},
     {"clockTime 13 45", "clock2Enabled 1", "clock2Offset 5 30 1"}, nullptr},
    {"SecondClockOffsetWithoutSignByteIgnored", nullptr, {"FE FE E0 70 1A 05 00 43 05 30 FD"}, {}, nullptr},
    {"DuplexOffsetItem", nullptr, {"FE FE E0 70 1A 05 00 57 00 60 00 FD"}, {},
     [](const RigState& s) { EXPECT_EQ(s.settingReply, 600); }},
    {"DuplexOffsetItemShortIgnored", [](Fixture& f) { f.state.settingReply = -7; },
     {"FE FE E0 70 1A 05 00 55 00 60 FD"}, {}, [](const RigState& s) { EXPECT_EQ(s.settingReply, -7); }},
    {"SettingDialogItemsOnlyWhileOpen", nullptr, {"FE FE E0 70 1A 05 00 03 02 FD"}, {}, nullptr},
    {"SettingDialogItems", [](Fixture& f) { f.panel.settingOpen = true; },
     {"FE FE E0 70 1A 05 00 03 02 FD", "FE FE E0 70 1A 05 00 08 01 FD", "FE FE E0 70 1A 05 00 51 01 FD"},
     {"entry Setting 1336 2", "entry Setting 1343 1", "entry Setting 1335 1"}, nullptr},
    {"CwItems", [](Fixture& f) { f.panel.cwOpen = true; },
     {"FE FE E0 70 1A 05 00 13 01 28 FD", "FE FE E0 70 1A 05 00 14 00 40 FD", "FE FE E0 70 1A 05 00 16 01 FD",
      "FE FE E0 70 1A 05 01 00 25 FD", "FE FE E0 70 1A 05 01 04 02 FD"},
     {"cw 13 128", "cw 14 40", "cw 16 1", "cw 100 25", "cw 104 2"}, nullptr},
    {"CwItemsIgnoredWhileClosed", nullptr, {"FE FE E0 70 1A 05 00 13 01 28 FD"}, {}, nullptr},
    {"ItemWithoutValueIgnored", [](Fixture& f) { f.state.rfPowerLevel = 33; }, {"FE FE E0 70 1A 05 00 01 FD"}, {},
     [](const RigState& s) { EXPECT_EQ(s.rfPowerLevel, 33); }},

    // ---- IC-7100 item numbers ----
    {"Ic7100ItemDroppedByFilter", [](Fixture& f) { f.state.rigModel = kRigIc7100; },
     {"FE FE E0 88 1A 05 00 92 01 FD"}, {}, nullptr},
    {"Ic7100RenumberedItemsMappedBack", [](Fixture& f) { f.state.rigModel = kRigIc7100; },
     {"FE FE E0 88 1A 05 01 41 02 FD", "FE FE E0 88 1A 05 01 16 01 FD", "FE FE E0 88 1A 05 01 25 02 FD",
      "FE FE E0 88 1A 05 01 21 08 30 FD"},
     {"entry SetMode 1288 2", "check SetMode 1313 1", "entry SetMode 1300 2", "clockTime 8 30"}, nullptr},
    {"Ic7100OwnNumbersOfOurItemsIgnored", [](Fixture& f) { f.state.rigModel = kRigIc7100; },
     {"FE FE E0 88 1A 05 00 10 02 FD", "FE FE E0 88 1A 05 00 44 01 FD"}, {}, nullptr},
    {"Ic7100DateInOneItem", [](Fixture& f) { f.state.rigModel = kRigIc7100; },
     {"FE FE E0 88 1A 05 01 20 20 25 12 31 FD"}, {"clockDate 2025 12 31"},
     [](const RigState& s) { EXPECT_EQ(s.clockYear, 2025); }},
    {"Ic7000ReadsItem0141AsNothing", nullptr, {"FE FE E0 70 1A 05 01 41 02 FD"}, {}, nullptr},
    {"RigModelOutOfRangeActsAsOther", [](Fixture& f) { f.state.rigModel = 7; }, {"FE FE E0 70 1A 05 00 10 02 FD"},
     {"entry SetMode 1288 2"}, nullptr},

    // ---- tones ----
    {"Tones", nullptr,
     {"FE FE E0 70 1B 00 00 08 85 FD", "FE FE E0 70 1B 01 00 25 41 FD", "FE FE E0 70 1B 02 01 07 54 FD"},
     {"value Main 1011 88.5", "value Main 1013 254.1", "text Main 1014 '754-NR'"}, nullptr},
    {"ShortToneIgnored", nullptr, {"FE FE E0 70 1B 00 00 08 FD"}, {}, nullptr},
    // Any answer longer or shorter than its kind is no answer of that kind: none of its bytes
    // reaches the state or the panel.
    {"AnswersOfAnotherLengthThanTheirKindIgnored",
     [](Fixture& f) {
         // Every field starts with a known non-default value, so any byte from a frame of the
         // wrong length reaching the state shows as a change.
         f.state.settingReply = -7;
         f.state.afGainLevel = 11;
         f.state.modeCode = mode::kUsb;
         f.state.filterNumber = 1;
         f.state.agcTimeConstant = 3;
         f.state.bandStackSlot.fill(0xEE);
     },
     {"FE FE E0 70 03 00 50 19 14 00 00 FD", "FE FE E0 70 04 05 02 01 FD", "FE FE E0 70 0C 00 60 00 00 FD",
      "FE FE E0 70 11 00 00 FD", "FE FE E0 70 14 01 01 28 00 FD", "FE FE E0 70 15 01 00 01 FD",
      "FE FE E0 70 15 02 01 20 00 FD", "FE FE E0 70 16 02 01 00 FD", "FE FE E0 70 1B 00 00 08 85 00 FD",
      "FE FE E0 70 1C 00 01 00 FD", "FE FE E0 70 1A 04 05 00 FD",
      "FE FE E0 70 1A 01 05 01 00 50 19 14 00 01 01 00 00 08 85 00 08 85 00 00 23 00 FD",
      "FE FE E0 70 1A 05 00 65 01 28 00 FD", "FE FE E0 70 1A 05 00 55 00 60 FD",
      "FE FE E0 70 1A 05 00 36 01 00 FD"},
     {},
     [](const RigState& s) {
         // speechLevel and rigTransmitting are left at the fixture's zero defaults; the over-long
         // 1A 05 00 65 and 1C 00 frames must not move them.
         EXPECT_EQ(s.settingReply, -7);
         EXPECT_EQ(s.afGainLevel, 11);
         EXPECT_EQ(s.modeCode, mode::kUsb);
         EXPECT_EQ(s.filterNumber, 1);
         EXPECT_EQ(s.agcTimeConstant, 3);
         EXPECT_EQ(s.bandStackSlot[0], 0xEE);
         EXPECT_EQ(s.speechLevel, 0);
         EXPECT_EQ(s.rigTransmitting, 0);
     }},

    // ---- transmit ----
    {"TransmitStartsPollStep", [](Fixture& f) { f.panel.pttInitialised = true; }, {"FE FE E0 70 1C 00 01 FD"},
     {"dde tx 1", "meter 0 0", "ptt 1"}, [](const RigState& s) { EXPECT_EQ(s.rigTransmitting, 1); },
     {"15 12 FF", "15 11 FF", "15 13 FF", "15 14 FF", "1C 01 FF", "1C 00 FF"}},
    // The parser does not wait for the frequency read: it goes out from the event loop.
    {"ReceiveAgainReadsFrequency",
     [](Fixture& f) {
         // Transmitting with power 40 at the start means the power label returns to 40% when
         // receive is reported, and a frequency read 03 00 is then queued through the event loop.
         f.panel.pttInitialised = true;
         f.state.rigTransmitting = 1;
         f.state.rfPowerLevel = 40;
     },
     {"FE FE E0 70 1C 00 00 FD"}, {"dde tx 0", "text Main 1010 '40%'", "ptt 0"},
     [](const RigState& s) { EXPECT_EQ(s.rigTransmitting, 0); }, {"03 00"}},
    {"RepeatedReceiveStateDoesNothing", [](Fixture& f) { f.panel.pttInitialised = true; },
     {"FE FE E0 70 1C 00 00 FD"}, {}, nullptr},
    {"TransmitWithoutPttWindow", nullptr, {"FE FE E0 70 1C 00 01 FD"}, {"dde tx 1"}, nullptr},
    {"TunerState", [](Fixture& f) { f.panel.pttInitialised = true; },
     {"FE FE E0 70 1C 01 02 FD", "FE FE E0 70 1C 01 01 FD"}, {"check Ptt 1029 1", "check Ptt 1029 0"}, nullptr},

    // ---- frames that carry nothing to parse ----
    {"RefusedOkAndUnknownCommandsIgnored", nullptr,
     {"FE FE E0 70 FA FD", "FE FE E0 70 FB FD", "FE FE E0 70 1D 00 01 FD", "FE FE E0 70 05 00 50 19 14 00 FD",
      "FE FE E0 70 13 00 FD"},
     {}, nullptr},
    {"NothingParsedOffLine", [](Fixture& f) { f.state.offline = 1; },
     {"FE FE 00 70 00 00 50 19 14 00 FD", "FE FE E0 70 04 05 02 FD", "FE FE E0 70 15 02 01 20 FD"}, {}, nullptr},
};

// Names each instance after its row, so a failure points straight to the case.
INSTANTIATE_TEST_SUITE_P(Frames, ParserTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase>& i) { return std::string(i.param.name); });

// A full-length memory answer, one byte more than the short rows send, fills the whole slot with
// bytes 1 through kMemoryReplySize, index i holding i + 1.
TEST(FrameParser, FullMemoryAnswerFillsSlot) {
    Fixture fx;
    QByteArray frame = hexFrame("FE FE E0 70 1A 00");
    for (int i = 0; i < kMemoryReplySize; ++i) frame.append(char(i + 1));
    frame.append(char(0xFD));
    fx.parser.parseFrame(reinterpret_cast<const std::uint8_t*>(frame.constData()), int(frame.size()));
    // Streams the index, so a failure names the first wrong position.
    for (int i = 0; i < kMemoryReplySize; ++i) EXPECT_EQ(fx.state.memoryReplySlot[i], i + 1) << i;
}

// onAnswer returns true only for a frame from the radio's own address and only then parses it.
// Each call still updates the indicators: 1 for data from any address and 0 for a null,
// zero-length answer.
TEST(FrameParser, AnswerFromOtherAddressOnlySwapsIndicators) {
    Fixture fx;
    const QByteArray mine = hexFrame("FE FE E0 70 14 01 01 28 FD");
    const QByteArray other = hexFrame("FE FE E0 5C 14 01 01 28 FD");
    EXPECT_FALSE(fx.parser.onAnswer(reinterpret_cast<const std::uint8_t*>(other.constData()), int(other.size())));
    // A null pointer with length 0 is accepted, returns false and touches only the indicators.
    EXPECT_FALSE(fx.parser.onAnswer(nullptr, 0));
    EXPECT_TRUE(fx.parser.onAnswer(reinterpret_cast<const std::uint8_t*>(mine.constData()), int(mine.size())));
    // The slider and notify events appear only after the third call, proving the frame from
    // address 5C set no level.
    EXPECT_EQ(fx.panel.events, (QStringList{"indicators 1", "indicators 0", "indicators 1", "slider Main 1271 50",
                                            "notify 69 50"}));
}

// At 9 and below the text is "S n". Above 9 it is "S 9+" followed by (s - 9) * 10, so 10 gives +10
// and 16 gives +70, and a negative value is printed as it is.
TEST(FrameParser, SMeterTextsAroundS9) {
    const struct { int s; const char* text; } cases[] = {
        {0, "S 0"}, {9, "S 9"}, {10, "S 9+10"}, {16, "S 9+70"}, {-1, "S -1"}};
    for (const auto& c : cases) EXPECT_EQ(sMeterTextFor(c.s), QString::fromLatin1(c.text)) << c.s;
}

// Start is the offset of the first FE of the FE FE pair, and length counts through the FD. In the
// second case the lone FE at offset 0 is skipped and the pair at 2 gives a frame of 6 bytes.
TEST(FrameParser, FindsFrameInReceivedBytes) {
    const struct {
        const char* bytes;
        bool found;
        int start;
        int length;
    } cases[] = {
        {"00 FE FE E0 70 03 FD 11", true, 1, 6},
        {"FE 12 FE FE E0 70 FB FD", true, 2, 6},
        {"FE FE E0 70 03", false, 0, 0},
        {"12 34 FD", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        const QByteArray b = hexFrame(c.bytes);
        const FoundFrame f = findCivFrame(reinterpret_cast<const std::uint8_t*>(b.constData()), int(b.size()));
        EXPECT_EQ(f.found, c.found) << c.bytes;
        // Start and length are checked only when a frame is found; their values are otherwise
        // unspecified.
        if (c.found) {
            EXPECT_EQ(f.start, c.start) << c.bytes;
            EXPECT_EQ(f.length, c.length) << c.bytes;
        }
    }
    // A frame longer than 256 bytes is no frame.
    QByteArray longRun = hexFrame("FE FE");
    // 2 + 300 + 1 = 303 bytes from the preamble to FD, beyond the 256-byte limit, so no frame is
    // reported even though both ends are present.
    longRun.append(QByteArray(300, char(0x11)));
    longRun.append(char(0xFD));
    EXPECT_FALSE(findCivFrame(reinterpret_cast<const std::uint8_t*>(longRun.constData()), int(longRun.size())).found);
}

// Bytes a serial port delivered before the engine took over its frames.
TEST(FrameParser, FallbackPathHandsRadioFramesToTheEngine) {
    // onCivBytes cases: a frame from the radio, a frame from another address, bytes without a
    // frame, and a zero-length slot.
    const struct {
        const char* name;
        // A null entry becomes an empty QByteArray, so the call gets a length of 0.
        const char* bytes;  // null: a slot of length 0
        QStringList events;
        QStringList sent;
    } cases[] = {
        {"frame from the radio", "00 FE FE E0 70 03 00 50 19 14 00 FD 00", {"indicators 1", "indicators 2"},
         {"push FE FE E0 70 03 00 50 19 14 00 FD"}},
        {"frame from another address", "FE FE E0 5C 03 FD", {"indicators 1"}, {}},
        {"no frame in the bytes", "12 FE 34 FD", {}, {}},
        {"empty slot", nullptr, {"value Main 1000 0", "text Main 1043 'Error'"}, {}},
    };
    // A fresh fixture per case keeps events and sent from carrying over between cases.
    for (const auto& c : cases) {
        Fixture fx;
        const QByteArray b = c.bytes ? hexFrame(c.bytes) : QByteArray();
        const FoundFrame f = fx.parser.onCivBytes(reinterpret_cast<const std::uint8_t*>(b.constData()), int(b.size()));
        // The empty slot shows the main frequency as 0 and an Error text. A radio frame sets the
        // indicators to 1 and then 2; a frame from another address sets only 1.
        EXPECT_EQ(fx.panel.events, c.events) << c.name;
        EXPECT_EQ(fx.link.sent, c.sent) << c.name;
        // found is true exactly when a frame was pushed to the engine; a well-formed frame from
        // another address still reports false.
        EXPECT_EQ(f.found, !c.sent.isEmpty()) << c.name;
    }
}

// The scan thread reads the squelch flag, the S-meter text and the main frequency while the
// UI thread parses; the values must come through whole.
TEST(FrameParser, ScanThreadReadsPublishedValues) {
    // The reader thread runs while the main thread feeds frames, checking each value it reads
    // against the values the frames can produce.
    Fixture fx;
    // Atomic, so the reader's loop sees the store made after the feeding ends.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const QString t = fx.state.sMeterText();
            EXPECT_TRUE(t.isEmpty() || t.startsWith(QLatin1String("S "))) << t.toStdString();
            (void)fx.state.squelchClosed();
            const double hz = fx.state.mainFrequency();
            // The frames only ever give 14195000, or 7050000 from the digits 00 00 05 07 00, which
            // matches the fixture's start. Any other value would come from a read that mixed two
            // writes.
            EXPECT_TRUE(hz == 0 || hz == 7050000 || hz == 14195000);
        }
    });
    // 2000 rounds alternating S 8 with S 9+70, squelch closed with open, and 14195000 with
    // 7050000, so every published value keeps changing under the reader.
    for (int i = 0; i < 2000; ++i) {
        fx.feed(i % 2 ? "FE FE E0 70 15 02 01 20 FD" : "FE FE E0 70 15 02 02 41 FD");
        fx.feed(i % 2 ? "FE FE E0 70 15 01 00 FD" : "FE FE E0 70 15 01 01 FD");
        fx.feed(i % 2 ? "FE FE E0 70 03 00 50 19 14 00 FD" : "FE FE E0 70 03 00 00 05 07 00 FD");
    }
    // Set only after all frames are fed, then joined, so the reader's checks cover the whole run
    // and the thread ends before the fixture is destroyed.
    stop = true;
    reader.join();
}

}  // namespace
