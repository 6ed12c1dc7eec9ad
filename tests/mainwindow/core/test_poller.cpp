// Polling order, the full read and the re-synchronisation, against a link that records what
// is queued.
#include "mainwindow/FrameParser.h"
#include "mainwindow/Poller.h"
#include "tests/mainwindow/core/RigRecorders.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vyx;
using vyxtest::hexFrame;

namespace {

const QStringList kGroupA = {"11 FF",    "16 02 FF", "16 12 FF", "16 22 FF", "16 40 FF", "16 42 FF", "16 43 FF",
                             "16 4B FF", "16 4C FF", "16 4F FF", "16 41 FF", "16 46 FF", "16 44 FF"};
const QStringList kGroupBNoMode = {"1B 00 FF", "1B 01 FF", "1B 02 FF"};
const QStringList kGroupC = {"14 0A FF", "14 01 FF", "14 0E FF", "14 16 FF", "14 17 FF", "14 0B FF", "16 45 FF",
                             "14 15 FF", "14 07 FF", "14 08 FF", "0C 00",    "14 03 FF", "14 02 FF"};
const QStringList kGroupD = {"1A 05 01 17 FF", "1A 05 01 14 FF", "1A 05 00 65 FF", "1A 04 FF"};
// What a polling step reads ahead of the queue: squelch, S-meter, the transmit meters, the
// tuner, the frequency and the transmit state.
const QStringList kAhead = {"15 01 FF", "15 02 FF", "15 11 FF", "15 12 FF", "15 13 FF",
                            "15 14 FF", "1C 01 FF", "03 00",    "1C 00 FF"};

struct Fixture {
    RigState state;
    vyxtest::RecordingPanel panel;
    vyxtest::RecordingLink link;
    Poller poller{state, panel, link};
    FrameParser parser{state, panel, link};

    Fixture() {
        state.startingUp = 0;
        state.linkTestRunning = 0;
        state.pollingOn = 1;
        state.rigModel = kRigIc7000;
        state.modeCode = mode::kUsb;
        parser.setPoller(&poller);
    }
    QStringList step(bool lineBusy = false) {
        link.sent.clear();
        link.polled.clear();
        poller.pollStep(lineBusy);
        // The step's reads of the meters, the frequency and the transmit state go ahead of what
        // waits to be sent; a group waits its turn.
        QStringList watch;
        for (const QString& r : link.sent)
            if (kAhead.contains(r)) watch << r;
        EXPECT_EQ(link.polled, watch);
        return link.sent;
    }
    void answer(const QByteArray& f) {
        parser.parseFrame(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()));
    }
};

struct PollCase {
    const char* name;
    std::uint8_t mode;
    bool fullPolling;
    std::vector<QStringList> steps;  // what each consecutive step queues
    bool lineBusy = false;           // the polling's turns on a line kept busy
    int holdOff = 0;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class PollTable : public ::testing::TestWithParam<PollCase> {};

TEST_P(PollTable, StepsQueueReadsInTurn) {
    const PollCase& c = GetParam();
    Fixture fx;
    fx.state.modeCode = c.mode;
    fx.state.fullPolling = c.fullPolling;
    fx.state.pollHoldOff = c.holdOff;
    for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(fx.step(c.lineBusy), c.steps[i]) << "step " << i;
}

const QStringList kUsbFixed = {"15 02 FF", "03 00", "1C 00 FF"};
const QStringList kFmMeters = {"15 01 FF", "15 02 FF"};

const PollCase kPollCases[] = {
    {"FullPollingCycleOfFourSteps",
     mode::kUsb,
     true,
     {kUsbFixed + kGroupA, kUsbFixed + QStringList{"04 00"} + kGroupBNoMode + kGroupC, kUsbFixed + kGroupD,
      kUsbFixed, kUsbFixed + kGroupA}},
    // After the first step, a cycle of three: 1C 00, nothing, the frequency.
    {"LightPollingReadsNothingThenTxNothingFrequencyInTurn",
     mode::kFm,
     false,
     {kFmMeters, kFmMeters + QStringList{"1C 00 FF"}, kFmMeters, kFmMeters + QStringList{"03 00"},
      kFmMeters + QStringList{"1C 00 FF"}, kFmMeters, kFmMeters + QStringList{"03 00"},
      kFmMeters + QStringList{"1C 00 FF"}}},
    {"SquelchReadInAm", mode::kAm, false, {kFmMeters}},
    {"SquelchReadInWfm", mode::kWfm, false, {kFmMeters}},
    {"NoSquelchReadInUsb", mode::kUsb, false, {{"15 02 FF"}}},
    {"NoSquelchReadInCw", mode::kCw, false, {{"15 02 FF"}}},
    // The turns on a busy line come seldom: each reads the transmit state (the radio's own key),
    // once, also while the sliders hold the other reads off.
    {"LightPollingOnABusyLineReadsTheTransmitStateEveryTurn",
     mode::kFm,
     false,
     {kFmMeters + QStringList{"1C 00 FF"}, kFmMeters + QStringList{"1C 00 FF"}, kFmMeters + QStringList{"1C 00 FF"},
      kFmMeters + QStringList{"1C 00 FF", "03 00"}, kFmMeters + QStringList{"1C 00 FF"}},
     true},
    {"FullPollingOnABusyLineReadsTheTransmitStateOnce",
     mode::kUsb,
     true,
     {QStringList{"15 02 FF", "1C 00 FF", "03 00"} + kGroupA},
     true},
    {"HoldOffOnABusyLineStillReadsTheTransmitState", mode::kUsb, true, {{"15 02 FF", "1C 00 FF"}}, true, 10},
};

INSTANTIATE_TEST_SUITE_P(Order, PollTable, ::testing::ValuesIn(kPollCases),
                         [](const ::testing::TestParamInfo<PollCase>& i) { return std::string(i.param.name); });

TEST(Poller, FullPollingInFmReadsAgcTimeConstantNot) {
    Fixture fx;
    fx.state.modeCode = mode::kFm;
    fx.step();
    fx.step();
    fx.panel.events.clear();
    const QStringList d = fx.step();
    EXPECT_EQ(d, (QStringList{"15 01 FF", "15 02 FF", "03 00", "1C 00 FF", "1A 05 01 17 FF", "1A 05 01 14 FF",
                              "1A 05 00 65 FF"}));
    EXPECT_TRUE(fx.panel.events.contains("showAgcTimeConstant 1"));
}

TEST(Poller, HoldOffReadsOnlySquelchAndSMeter) {
    Fixture fx;
    fx.state.modeCode = mode::kAm;
    fx.state.pollHoldOff = 10;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fx.step(), kFmMeters) << i;
    EXPECT_EQ(fx.state.pollHoldOff, 0);
    EXPECT_EQ(fx.step(), (kFmMeters + QStringList{"03 00", "1C 00 FF"} + kGroupA));
}

TEST(Poller, TransmittingReadsTransmitMetersOnly) {
    Fixture fx;
    fx.state.modeCode = mode::kFm;
    fx.state.rigTransmitting = 1;
    const QStringList tx = {"15 12 FF", "15 11 FF", "15 13 FF", "15 14 FF", "1C 01 FF", "1C 00 FF"};
    EXPECT_EQ(fx.step(), tx);
    EXPECT_EQ(fx.panel.events, QStringList{"meter 0 0"});
    fx.panel.events.clear();
    EXPECT_EQ(fx.step(), tx);
    EXPECT_TRUE(fx.panel.events.isEmpty()) << "SIG is zeroed only on the first transmitting step";

    // Back on receive, the transmit meters and labels are cleared and the tuner button released.
    fx.state.rigTransmitting = 0;
    fx.step();
    EXPECT_EQ(fx.panel.events, (QStringList{"meter 1 0", "meter 2 0", "meter 3 0", "meter 4 0", "text Main 1015 ''",
                                            "text Main 1016 ''", "text Main 1017 ''", "check Ptt 1029 0"}));
    fx.state.rigTransmitting = 1;
    fx.panel.events.clear();
    fx.step();
    EXPECT_EQ(fx.panel.events, QStringList{"meter 0 0"});
}

TEST(Poller, TuningSkipsFrequencyAndFullReadSkipsGroups) {
    Fixture fx;
    fx.state.tuning = 1;
    fx.state.readingAll = 1;
    EXPECT_EQ(fx.step(), (QStringList{"15 02 FF", "1C 00 FF"}));
    EXPECT_EQ(fx.poller.pollCounter(), 0);
}

TEST(Poller, IdleNoticePollsOnlyWhenRunning) {
    const struct {
        const char* name;
        int startingUp, closing, pollingOn;
        bool polls;
    } cases[] = {
        {"running", 0, 0, 1, true},
        {"starting up", 1, 0, 1, false},
        {"closing", 0, 1, 1, false},
        {"polling off", 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        Fixture fx;
        fx.state.startingUp = c.startingUp;
        fx.state.closing = std::uint8_t(c.closing);
        fx.state.pollingOn = std::uint8_t(c.pollingOn);
        fx.poller.onCommandIdle();
        EXPECT_EQ(!fx.link.sent.isEmpty(), c.polls) << c.name;
    }
}

// While the full read runs (its memory answer may wait behind a long queue) the polling is off,
// but its turns still read what the full read does not: the radio's own key, the S-meter and
// squelch, and while it transmits the transmit meters. Polling off for anything else reads
// nothing.
TEST(Poller, FullReadHoldsThePollingOffButNotTheWatchOnTheTransmitter) {
    const struct {
        const char* name;
        std::uint8_t mode;
        int transmitting;
        bool lineBusy;
        QStringList reads;
    } cases[] = {
        {"USB", mode::kUsb, 0, true, {"15 02 FF", "1C 00 FF"}},
        {"FM, line free", mode::kFm, 0, false, {"15 01 FF", "15 02 FF", "1C 00 FF"}},
        {"transmitting", mode::kUsb, 1, true, {"15 12 FF", "15 11 FF", "15 13 FF", "15 14 FF", "1C 01 FF", "1C 00 FF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        fx.state.fullPolling = 1;
        fx.state.modeCode = c.mode;
        fx.state.rigTransmitting = std::uint8_t(c.transmitting);
        ReadSteps steps = fx.poller.readAllSteps();
        steps.front().action();
        ASSERT_EQ(fx.state.pollingOn, 0);
        fx.link.sent.clear();
        fx.poller.onCommandIdle(c.lineBusy);
        EXPECT_EQ(fx.link.sent, c.reads);
        EXPECT_EQ(fx.link.polled, c.reads);
        EXPECT_EQ(fx.poller.pollCounter(), 0) << "the rotation waits for the polling";
        steps.back().action();
        EXPECT_EQ(fx.state.pollingOn, 1);
        // Polling off for another reason (a memory synchronisation): nothing.
        fx.poller.enablePolling(false);
        fx.link.sent.clear();
        fx.poller.onCommandIdle(c.lineBusy);
        EXPECT_TRUE(fx.link.sent.isEmpty()) << fx.link.sent.join(", ").toStdString();
    }
}

// On a busy line the group of other settings waits its turn in the queue, one group at a time: a
// turn queues the next group only once the last one has gone out, and the rotation waits for it.
TEST(Poller, OnABusyLineTheNextGroupWaitsUntilTheLastHasGoneOut) {
    Fixture fx;
    fx.state.fullPolling = 1;
    fx.link.numbered = true;
    const QStringList fixed = {"15 02 FF", "1C 00 FF", "03 00"};
    EXPECT_EQ(fx.step(true), fixed + kGroupA);
    fx.link.goneOutUpTo = fx.link.queuedCount - 1;  // the group's last read still waits
    EXPECT_EQ(fx.step(true), fixed);
    EXPECT_EQ(fx.step(true), fixed);
    EXPECT_EQ(fx.poller.pollCounter(), 1) << "the rotation waits";
    fx.link.goneOutUpTo = fx.link.queuedCount;
    EXPECT_EQ(fx.step(true), fixed + QStringList{"04 00"} + kGroupBNoMode + kGroupC);
    // A free line has nothing waiting: the next group comes at once.
    fx.link.goneOutUpTo = 0;
    EXPECT_EQ(fx.step(false), (QStringList{"15 02 FF", "03 00", "1C 00 FF"} + kGroupD));
}

// The turns on a busy line come every half second and each reads the transmit state; so does the
// first turn once the line is free, which came as late. Then the rotation of a free line.
TEST(Poller, FirstTurnOnAFreeLineReadsTheTransmitStateAsABusyOne) {
    Fixture fx;
    fx.state.modeCode = mode::kUsb;
    fx.state.fullPolling = 0;
    auto turn = [&](bool lineBusy) {
        fx.link.sent.clear();
        fx.poller.onCommandIdle(lineBusy);
        return fx.link.sent;
    };
    const QStringList withKey = {"15 02 FF", "1C 00 FF"};
    EXPECT_EQ(turn(true), withKey);
    EXPECT_EQ(turn(true), withKey);
    EXPECT_EQ(turn(false), withKey) << "the first turn on the free line";
    // The rotation of a free line goes on: the frequency, the transmit state, nothing.
    EXPECT_EQ(turn(false), (QStringList{"15 02 FF", "03 00"}));
    EXPECT_EQ(turn(false), withKey);
    EXPECT_EQ(turn(false), QStringList{"15 02 FF"});
}

TEST(Poller, SerialErrorRereadsFrequencyUnlessShuttingDown) {
    Fixture fx;
    fx.poller.onSerialError();
    EXPECT_EQ(fx.link.sent, QStringList{"03 00"});
    fx.link.sent.clear();
    fx.state.shuttingDown = 1;
    fx.poller.onSerialError();
    EXPECT_TRUE(fx.link.sent.isEmpty());
}

const QStringList kReadAllGroups = kGroupA + kGroupBNoMode + kGroupC + kGroupD;

TEST(Poller, ReadAllWithoutTemporaryMemoryReadsNoMemory) {
    const struct {
        const char* name;
        int tempNumber;
        int vfo;
    } cases[] = {{"temporary memory off", -1, 0}, {"VFO unknown", 99, kVfoUnknown}};
    for (const auto& c : cases) {
        Fixture fx;
        fx.state.pollingOn = 0;
        fx.state.tempMemoryNumber = c.tempNumber;
        fx.state.currentVfo = c.vfo;
        bool quietDuringRead = true;  // polling off and the reading flag up for every read
        fx.link.onSend = [&](std::uint8_t, std::uint8_t, const std::uint8_t*) {
            quietDuringRead = quietDuringRead && !fx.state.pollingOn && fx.state.readingAll;
        };
        fx.poller.readAll();
        EXPECT_EQ(fx.link.sent, kReadAllGroups) << c.name;
        EXPECT_TRUE(fx.link.polled.isEmpty()) << "the full read takes its turn in the queue";
        EXPECT_TRUE(quietDuringRead) << c.name;
        EXPECT_EQ(fx.state.pollingOn, 1) << c.name;
        EXPECT_EQ(fx.state.readingAll, 0) << c.name;
    }
}

// The full read queues its reads two at a time: each step queues one and goes on once the read
// before the last one has gone out, so that a frame queued meanwhile waits behind two of them at
// most; the reads and their order are those of the whole read.
TEST(Poller, TheFullReadQueuesItsReadsTwoAtATime) {
    Fixture fx;
    fx.state.pollingOn = 0;
    fx.state.tempMemoryNumber = -1;
    fx.link.numbered = true;
    fx.link.goneOutUpTo = 0;
    ReadSteps steps = fx.poller.readAllSteps();
    int waited = 0;  // steps that had to wait for a read to go out
    for (const ReadStep& step : steps) {
        if (step.action) step.action();
        // Of the full read's reads, those queued and not gone out yet.
        const std::uint64_t waiting = fx.link.queuedCount - std::min(fx.link.queuedCount, fx.link.goneOutUpTo);
        EXPECT_LE(waiting, 2u) << fx.link.sent.join(", ").toStdString();
        if (step.waitMs > 0 && step.done && !step.done()) {
            ++waited;
            // The one before the last goes out: the step goes on.
            fx.link.goneOutUpTo = fx.link.queuedCount - 1;
            EXPECT_TRUE(step.done());
        }
    }
    EXPECT_EQ(fx.link.sent, kReadAllGroups);
    EXPECT_EQ(waited, kReadAllGroups.size() - 2);
    EXPECT_EQ(fx.state.readingAll, 0);
    EXPECT_EQ(fx.state.pollingOn, 1);
}

// A full read another program started queues its reads at once: they wait apart and enter the
// send queue two at a time by themselves. Were they fed one at a time too, each would wait for
// the one before it behind a flood's frames, and what waits for the read (Split's visit) with it.
TEST(Poller, AFullReadWhoseReadsWaitApartQueuesThemAtOnce) {
    Fixture fx;
    fx.state.pollingOn = 0;
    fx.state.tempMemoryNumber = -1;
    fx.link.numbered = true;
    fx.link.goneOutUpTo = 0;  // nothing goes out meanwhile
    fx.link.apart = true;
    ReadSteps steps = fx.poller.readAllSteps();
    ASSERT_FALSE(steps.empty());
    steps.front().action();
    EXPECT_EQ(fx.link.sent, kReadAllGroups);
    for (const ReadStep& step : steps) {
        if (&step != &steps.front() && step.action) step.action();
        EXPECT_TRUE(!step.done || step.done()) << "a step waited for a read to go out";
    }
    EXPECT_EQ(fx.link.sent, kReadAllGroups);
    EXPECT_EQ(fx.state.readingAll, 0);
}

// A memory the user chose while the full read's reads went out in turn is not passed over by the
// temporary memory: nothing is stored there and no memory is read.
TEST(Poller, TheTemporaryMemoryLeavesAMemoryTheUserChoseDuringTheFullRead) {
    Fixture fx;
    fx.state.currentVfo = 0;
    fx.state.tempMemoryNumber = 99;
    ReadSteps steps = fx.poller.readAllSteps();
    for (const ReadStep& step : steps) {
        if (step.action) step.action();
        // The user picks a memory once the first reads are on their way.
        if (fx.link.sent.size() == 3) fx.panel.page.memoryMode = true;
        if (step.waitMs > 0 && step.done) step.done();
    }
    EXPECT_EQ(fx.link.sent, kReadAllGroups);
    EXPECT_EQ(fx.state.readingAll, 0);
}

// A 1A 00 answer for the memory asked for; byte 11 holds the duplex (high nibble 1 DUP-,
// 2 DUP+), byte 3 the split (high nibble 1).
QByteArray memoryAnswer(std::uint8_t bank, std::uint8_t hi, std::uint8_t lo, std::uint8_t b3, std::uint8_t b11) {
    QByteArray f = hexFrame("FE FE E0 70 1A 00");
    QByteArray data(kMemoryReplySize, char(0));
    data[0] = char(bank);
    data[1] = char(hi);
    data[2] = char(lo);
    data[3] = char(b3);
    data[11] = char(b11);
    f += data;
    f.append(char(0xFD));
    return f;
}

// The radio keeps its duplex direction in a mode without duplex: the panel shows it only in FM
// and DV.
TEST(Poller, ReadAllStoresVfoInTemporaryMemoryAndTakesDuplexFromIt) {
    const struct {
        std::uint8_t mode;
        bool direction;
    } cases[] = {{mode::kFm, true}, {mode::kDv, true}, {mode::kUsb, false}, {mode::kWfm, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Fixture fx;
        fx.state.currentVfo = 0;
        fx.state.modeCode = c.mode;
        fx.link.onSend = [&](std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* d) {
            if (cmd == 0x1A && sub == 0x00) fx.answer(memoryAnswer(d[0], d[1], d[2], 0x10, 0x10));
        };
        fx.poller.readAll();
        const QStringList memory{"08 A0 05", "08 F9 00 99", "09 00", "1A 00 05 00 99 FF"};
        if (c.mode == mode::kUsb) EXPECT_EQ(fx.link.sent, kReadAllGroups + memory);
        EXPECT_EQ(fx.link.sent.mid(fx.link.sent.indexOf(memory.first())), memory);
        QStringList shown{"check Main 1049 0", "check Main 1051 0", "check Main 1040 0"};
        if (c.direction) shown << "check Main 1051 1";
        shown << "check Main 1040 1" << "updateSubDisplayLabel" << "busy 0";
        EXPECT_EQ(fx.panel.events.mid(fx.panel.events.indexOf("check Main 1049 0")), shown);
    }
}

// A split or duplex setting queued after the memory took its picture of the radio (the user's
// button, another program's request) is newer than what the memory tells: the panel keeps it.
// One queued before the picture is in the memory, which the panel then shows.
TEST(Poller, ASplitOrDuplexSetAfterTheMemorysPictureIsKept) {
    const struct {
        const char* name;
        bool memoryMode;
        std::uint8_t setSub;  // 0F sub sent; 0xFF: none
        bool beforePicture;   // sent before the store into the memory (or the memory mode's read)
        bool applied;         // the panel takes split and duplex from the memory
    } cases[] = {
        {"nothing set meanwhile", false, 0xFF, false, true},
        {"split on after the store", false, 0x01, false, false},
        {"split off after the store", false, 0x00, false, false},
        {"DUP+ after the store", false, 0x12, false, false},
        {"split on before the store", false, 0x01, true, true},
        {"memory mode, split on after the read began", true, 0x01, false, false},
    };
    for (const auto& c : cases) {
        Fixture fx;
        fx.state.currentVfo = 0;
        fx.state.modeCode = mode::kFm;
        if (c.memoryMode) fx.panel.page = {true, 2, 12};
        bool setSent = false;
        fx.link.onSend = [&](std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* d) {
            const bool before = c.memoryMode ? false : (cmd == 0x08 && sub == 0xA0);
            const bool after = cmd == 0x1A && sub == 0x00;
            if (c.setSub != 0xFF && !setSent && (c.beforePicture ? before : after)) {
                setSent = true;
                std::uint8_t none[255] = {};
                fx.link.sendCommand(0x0F, c.setSub, none, false);
            }
            if (cmd == 0x1A && sub == 0x00) fx.answer(memoryAnswer(d[0], d[1], d[2], 0x10, 0x10));
        };
        fx.poller.readAll();
        EXPECT_EQ(setSent, c.setSub != 0xFF) << c.name;
        EXPECT_EQ(fx.panel.events.contains("check Main 1040 1"), c.applied) << c.name;
        EXPECT_EQ(fx.panel.events.contains("check Main 1040 0"), c.applied) << c.name;
        EXPECT_EQ(fx.panel.events.contains("check Main 1051 1"), c.applied) << c.name;
        EXPECT_EQ(fx.state.readingAll, 0) << c.name;
    }
}

TEST(Poller, ReadAllInMemoryModeReadsChosenMemoryDupPlus) {
    Fixture fx;
    fx.state.modeCode = mode::kFm;
    fx.panel.page = {true, 2, 12};
    fx.link.onSend = [&](std::uint8_t cmd, std::uint8_t sub, const std::uint8_t* d) {
        if (cmd == 0x1A && sub == 0x00) fx.answer(memoryAnswer(d[0], d[1], d[2], 0x00, 0x20));
    };
    fx.poller.readAll();
    // The groups as FM reads them, then the chosen memory's query alone: nothing is stored.
    EXPECT_EQ(fx.link.sent.last(), QStringLiteral("1A 00 02 00 12 FF"));
    EXPECT_TRUE(fx.link.sent.filter(QRegularExpression(QStringLiteral("^0[89] "))).isEmpty()) << fx.link.sent.join(" / ").toStdString();
    EXPECT_TRUE(fx.panel.events.contains("check Main 1049 1"));
    EXPECT_FALSE(fx.panel.events.contains("check Main 1040 1"));
}

TEST(Poller, ReadAllLeavesButtonsWhenMemoryAnswerMissingOrEmpty) {
    const struct {
        const char* name;
        const char* answer;  // null: the radio does not answer
    } cases[] = {
        {"no answer", nullptr},
        {"empty memory", "FE FE E0 70 1A 00 05 00 99 FF FD"},
        {"answer for another memory", "FE FE E0 70 1A 00 05 00 98 FF FD"},
    };
    for (const auto& c : cases) {
        Fixture fx;
        fx.state.currentVfo = 1;
        fx.state.replyWaitMs = 50;
        fx.link.onSend = [&](std::uint8_t cmd, std::uint8_t sub, const std::uint8_t*) {
            if (cmd == 0x1A && sub == 0x00 && c.answer) fx.answer(hexFrame(c.answer));
        };
        fx.poller.readAll();
        for (const QString& e : fx.panel.events) EXPECT_FALSE(e.startsWith("check Main")) << c.name << " " << e.toStdString();
        // Every wait is bounded (the temporary memory's selection and write, queued together, are
        // waited for at once); the memory wait grows with the reply wait of a slow link. Before
        // them the reads go out in turn, each waited for a few seconds at most.
        ASSERT_GE(fx.link.waits.size(), 2) << c.name;
        EXPECT_EQ(fx.link.waits.mid(fx.link.waits.size() - 2), (QList<int>{1000, 2000})) << c.name;
        for (int wait : fx.link.waits.mid(0, fx.link.waits.size() - 2)) EXPECT_EQ(wait, 5000) << c.name;
        EXPECT_EQ(fx.state.pollingOn, 1) << c.name;
    }
}

TEST(Poller, ResyncReadsModeAndFrequencyThenEverything) {
    Fixture fx;
    fx.state.tempMemoryNumber = -1;
    fx.poller.resync();
    EXPECT_EQ(fx.link.sent, (QStringList{"04 00", "03 00"} + kReadAllGroups));
    EXPECT_EQ(fx.panel.events, (QStringList{"busy 1", "busy 1", "busy 0", "updateSubDisplayLabel",
                                            "enableReverseButton", "busy 0"}));
}

TEST(Poller, ResyncStopsWhenProgramCloses) {
    Fixture fx;
    fx.link.closing = true;
    fx.poller.resync();
    EXPECT_EQ(fx.link.sent, QStringList{"04 00"});
    EXPECT_EQ(fx.panel.events, (QStringList{"busy 1", "busy 0"}));
}

TEST(Poller, PollingButtonAndLinkDelayAreStored) {
    Fixture fx;
    fx.poller.togglePollingButton();
    EXPECT_FALSE(fx.state.fullPolling);
    fx.poller.togglePollingButton();
    EXPECT_TRUE(fx.state.fullPolling);
    fx.state.offline = 1;
    fx.poller.applyLinkDelay(35);
    EXPECT_EQ(fx.state.replyWaitMs, 35);
    EXPECT_EQ(fx.state.idlePeriodMs, 70);
    EXPECT_EQ(fx.state.offline, 0);
    EXPECT_EQ(fx.panel.events, (QStringList{"check Main 1053 0", "setting CurrentSet\\Polling 0", "check Main 1053 1",
                                            "setting CurrentSet\\Polling 1", "setting S-Meter\\Refresh 70",
                                            "setting CurrentSet\\Delay 35"}));
}

}  // namespace

// The reads of the rig that requests start are done once for all asked while one waits to run:
// a full read (or the mode and frequency read with the full read after it) waiting covers a full
// read asked for, and a full read waiting becomes the mode and frequency read with the full read
// after it when that is asked for, in its place. Other kinds are not merged with them.
TEST(ReadBacks, OneWaitingToRunCoversTheSameAskedForAgain) {
    using Kind = ReadBackQueue::Kind;
    const struct {
        const char* name;
        std::vector<Kind> asked;  // in turn, while the first waits to run
        QStringList ran;
    } rows[] = {
        {"a full read, then a full read", {Kind::ReadAll, Kind::ReadAll}, {"full read"}},
        {"a read again, then a full read", {Kind::Resync, Kind::ReadAll}, {"read again"}},
        {"a full read, then a read again", {Kind::ReadAll, Kind::Resync}, {"read again"}},
        {"a full read, the duplex offsets, a read again, a full read",
         {Kind::ReadAll, Kind::DuplexOffsets, Kind::Resync, Kind::ReadAll},
         {"read again", "duplex offsets"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ReadBackQueue queue([] { return false; }, [] { return false; });
        QStringList ran;
        for (const Kind kind : row.asked) {
            const QString name = kind == Kind::ReadAll  ? QStringLiteral("full read")
                                 : kind == Kind::Resync ? QStringLiteral("read again")
                                                        : QStringLiteral("duplex offsets");
            queue.add(kind, [&ran, name] {
                ran << name;
                return ReadSteps{};
            });
        }
        // What waits to run, by kind.
        EXPECT_EQ(queue.has(Kind::Resync), row.ran.contains(QStringLiteral("read again")));
        EXPECT_EQ(queue.has(Kind::ReadAll), row.ran.contains(QStringLiteral("full read")));
        for (int turn = 0; turn < 100 && queue.busy(); ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(queue.busy());
        EXPECT_EQ(ran.join(QStringLiteral(", ")).toStdString(), row.ran.join(QStringLiteral(", ")).toStdString());
    }
}
