// The rig state as the main window holds it before the radio has said anything, and the rig
// model's consequences.
#include "mainwindow/RigState.h"

#include <gtest/gtest.h>

using namespace vyx;

namespace {

TEST(RigState, NothingKnownBeforeTheRadioAnswers) {
    const RigState s;
    EXPECT_EQ(s.currentVfo, 249);
    EXPECT_EQ(s.modeCode, 255);
    EXPECT_EQ(s.filterNumber, 0);
    EXPECT_EQ(s.currentBand, -1);
    EXPECT_EQ(s.freqLowerLimit, 30000);
    EXPECT_EQ(s.freqUpperLimit, 469999999);
    EXPECT_EQ(s.startingUp, 1);
    EXPECT_EQ(s.rigModel, -1);
    EXPECT_EQ(s.tempMemoryNumber, 99);
    EXPECT_EQ(s.tempMemoryBank, 5);
    EXPECT_EQ(s.linkTestRunning, 1);
    EXPECT_EQ(s.pollingOn, 0);
    EXPECT_EQ(s.otherVfoFilter, -1);
    EXPECT_TRUE(s.mainFrequencyBlank());
    EXPECT_FALSE(s.squelchClosed());
    EXPECT_EQ(s.modeNames.size(), 11);
    EXPECT_EQ(s.modeNames.last(), QString());
}

TEST(RigState, RigModelDecidesOfferedModes) {
    const struct {
        int rtx;
        int modes;
        QStringList removed;
    } cases[] = {
        {0, 9, {"DV"}},
        {1, 10, {}},
        {2, 9, {"DV"}},
        {7, 9, {"DV"}},   // an edited INI: acts as OTHER, the lists keep their modes
        {-3, 9, {"DV"}},
    };
    for (const auto& c : cases) {
        RigState s;
        s.rigModel = c.rtx;
        EXPECT_EQ(s.applyRigModel(), c.removed) << c.rtx;
        EXPECT_EQ(s.modesOfModel, c.modes) << c.rtx;
        // The CI-V codes of the modes offered, and no other code.
        EXPECT_TRUE(s.offersMode(0x00) && s.offersMode(0x08)) << c.rtx;
        EXPECT_EQ(s.offersMode(0x17), c.removed.isEmpty()) << c.rtx;
        for (int code : {-1, 0x09, 0x16, 0x18, 0xFD, 0xFE, 0xFF, 0x100, 0x117})
            EXPECT_FALSE(s.offersMode(code)) << c.rtx << " " << code;
    }
}

TEST(RigState, SMeterDivisorNeverZero) {
    const struct { int stored; int used; } cases[] = {{15, 15}, {20, 20}, {1, 1}, {0, 15}, {-2, 15}};
    for (const auto& c : cases) {
        RigState s;
        s.sMeterDivisor = c.stored;
        EXPECT_EQ(s.effectiveSMeterDivisor(), c.used) << c.stored;
    }
}

}  // namespace
