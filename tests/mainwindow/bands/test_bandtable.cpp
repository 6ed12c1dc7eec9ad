// The band plan: built-in rows, the [Banda] keys it reads and writes, band lookup, the mode a
// spot gets, the paging of the tuning slider, band-stacking registers and the Store fields.
#include "mainwindow/PanelBands.h"
#include "shared/Ini.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vyx;

namespace {

struct IniFile {
    IniFile(const QByteArray& text = QByteArray()) : folder(false) {
        folder.write(QStringLiteral("t.ini"), text);
        ini.SetPathName(folder.file(QStringLiteral("t.ini")));
    }
    vyxtest::TempProgramFolder folder;
    CIni ini;
};

}  // namespace

TEST(BandTable, DefaultsAndIniValues) {
    // "20_freq" overrides, an empty "40_modo" and a non-number keep the default; "_filtro" defaults to 2.
    IniFile f("[Banda]\r\n20_freq=14074000\r\n40_modo=\r\n80_limite_up=abc\r\n70_limite_downFM=431000000\r\n"
              "General_filtro=3\r\n");
    BandTable t;
    t.load(f.ini);
    struct Case {
        int row;
        int BandEntry::*field;
        int expected;
    };
    const Case cases[] = {
        {4, &BandEntry::frequency, 14074000}, {4, &BandEntry::mode, 1},         {4, &BandEntry::filter, 2},
        {2, &BandEntry::mode, 0},              {1, &BandEntry::upperLimit, 4000000}, {11, &BandEntry::fmLower, 431000000},
        {12, &BandEntry::filter, 3},           {12, &BandEntry::lowerLimit, 30000},  {0, &BandEntry::rttyUpper, 1834000},
        {8, &BandEntry::fmLower, 29510001},    {10, &BandEntry::usbUpper, 145000000}, {11, &BandEntry::mode, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(t.rows[c.row].*c.field, c.expected) << "row " << c.row;
    EXPECT_EQ(BandTable::rowName(4), QStringLiteral("20"));
    EXPECT_EQ(BandTable::rowName(12), QStringLiteral("General"));
}

TEST(BandTable, SaveWritesTheTwelveBandsOnly) {
    IniFile f;
    BandTable t;
    t.rows[4].frequency = 14074000;
    t.rows[4].mode = 3;
    t.rows[4].filter = 1;
    t.rows[12].frequency = 470000000;
    t.save(f.ini);
    EXPECT_EQ(f.ini.GetInt(QStringLiteral("Banda"), QStringLiteral("20_freq"), 0), 14074000);
    EXPECT_EQ(f.ini.GetInt(QStringLiteral("Banda"), QStringLiteral("20_modo"), -1), 3);
    EXPECT_EQ(f.ini.GetInt(QStringLiteral("Banda"), QStringLiteral("20_filtro"), -1), 1);
    EXPECT_EQ(f.ini.GetInt(QStringLiteral("Banda"), QStringLiteral("70_limite_down"), -1), 430000000);
    EXPECT_TRUE(f.ini.GetString(QStringLiteral("Banda"), QStringLiteral("General_freq")).isEmpty());
    EXPECT_TRUE(f.ini.GetString(QStringLiteral("Banda"), QStringLiteral("20_limite_upCW")).isEmpty());
    BandTable back;
    back.load(f.ini);
    EXPECT_EQ(back.rows[4].frequency, 14074000);
    EXPECT_EQ(back.rows[4].mode, 3);
}

TEST(BandTable, FindBandAndSpotMode) {
    BandTable t;
    struct Case {
        int hz;
        int band;
        int mode;
    };
    const Case cases[] = {
        {14074000, 4, 3},    // 20 m CW range
        {14095000, 4, 4},    // 20 m RTTY
        {14200000, 4, 1},    // 20 m USB
        {7010000, 2, 3},     // 40 m CW
        {7100000, 2, 0},     // 40 m LSB
        {1800000, 0, 3},     // lower limit is in the band
        {2000000, 0, 0},     // upper limit too
        {5000000, -1, 0},    // no band, below 40 m's upper limit: LSB
        {7300001, -1, 1},    // just above it: USB
        {29600000, 8, 5},    // 10 m FM
        {145500000, 10, 5},  // 2 m FM
        {432000000, 11, 5},
        {470000000, -1, 1},  // General is never found
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t.findBand(c.hz), c.band) << c.hz;
        EXPECT_EQ(t.spotMode(c.hz), c.mode) << c.hz;
    }
}

TEST(TuningScale, BandRangeAndOneMegahertzPages) {
    TuningScaleRange r;
    struct Step {
        int low, high, hz;
        bool changed;
        int expectLow, expectHigh;
    };
    const Step steps[] = {
        {14000000, 14350000, 14074000, true, 14000000, 14350000},
        {14000000, 14350000, 14074000, false, 14000000, 14350000},  // same frequency: nothing
        {-1, -1, 470000000, true, 469500000, 470500000},             // first page: f - 500 kHz
        {-1, -1, 470400000, true, 469500000, 470500000},             // inside: stays
        {-1, -1, 470600000, true, 470500000, 471500000},             // above: old top is the new bottom
        {-1, -1, 470400000, true, 469500000, 470500000},             // below: one page down
        {-1, -1, 465000000, true, 464500000, 465500000},             // far below: centred
        {-1, -1, 100000, true, 30000, 1030000},                      // never below the radio's lower limit
    };
    for (const Step& s : steps) {
        EXPECT_EQ(r.update(s.low, s.high, s.hz, 30000), s.changed) << s.hz;
        EXPECT_EQ(r.low, s.expectLow) << s.hz;
        EXPECT_EQ(r.high, s.expectHigh) << s.hz;
    }
}

TEST(BandStack, RegisterBytes) {
    PanelSetting s;
    s.frequencyHz = 14074000;
    s.mode = 1;
    s.filter = 2;
    s.toneText = QStringLiteral("88.5");
    s.tsqlText = QStringLiteral("100.0");
    s.dtcsText = QStringLiteral("754-NR");
    const BandStackData d = buildBandStackRegister(4, 2, s);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(d.data()), kBandStackBytes).toHex(' '),
              QByteArray("05 02 00 40 07 14 00 01 02 00 00 08 85 00 10 00 01 07 54"));
    EXPECT_EQ(bandStackFrequency(d), 14074000);

    // One duplex direction and one tone function, whatever the panel shows together.
    struct Case {
        bool plus, minus, tone, tsql, dtcs;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {false, false, false, false, false, 0x00}, {true, false, false, false, false, 0x20},
        {false, true, false, false, false, 0x10},  {true, true, false, false, false, 0x20},
        {false, false, true, false, true, 0x01},   {false, true, false, true, true, 0x12},
        {false, false, false, false, true, 0x03},
    };
    for (const Case& c : cases) {
        s.dupPlus = c.plus;
        s.dupMinus = c.minus;
        s.tone = c.tone;
        s.tsql = c.tsql;
        s.dtcs = c.dtcs;
        EXPECT_EQ(buildBandStackRegister(4, 1, s)[9], c.flags);
    }
    // Band codes: index + 1 in BCD, 13 outside the bands.
    EXPECT_EQ(bandStackCode(0), 0x01);
    EXPECT_EQ(bandStackCode(9), 0x10);
    EXPECT_EQ(bandStackCode(11), 0x12);
    EXPECT_EQ(bandStackCode(-1), 0x13);
}

TEST(StoreFields, FiltersAreAlwaysOneToThree) {
    PanelSetting s;
    s.frequencyHz = 145600000;
    s.modeText = QStringLiteral("FM");
    s.filter = 2;
    s.otherVfoFilter = -1;  // not known
    s.dupMinus = true;
    s.tsql = true;
    s.toneText = QStringLiteral("88.5");
    s.tsqlText = QStringLiteral("123.0");
    MemoryFields f = memoryFieldsFromPanel(s);
    EXPECT_EQ(f.rx.filter, 2);
    EXPECT_EQ(f.tx.filter, 2);
    EXPECT_EQ(f.tx.mode, QStringLiteral("FM"));
    EXPECT_EQ(f.duplex, Duplex::Minus);
    EXPECT_EQ(f.rx.toneFunction, ToneFunction::TSql);
    EXPECT_EQ(f.tx.tsql, QStringLiteral("123.0"));

    s.filter = 0;
    s.otherVfoFilter = 3;
    s.otherVfoModeText = QStringLiteral("USB");
    f = memoryFieldsFromPanel(s);
    EXPECT_EQ(f.rx.filter, 1);
    EXPECT_EQ(f.tx.filter, 3);
    EXPECT_EQ(f.tx.mode, QStringLiteral("USB"));
}

// A memory stored keeps the frequency the radio transmits on: the main frequency moved by the
// offset with a shift, the other VFO's with split, the main frequency otherwise (the other VFO
// shown beside it is not where the radio sends).
TEST(StoreFields, TheTransmitFrequencyIsTheOneTheRadioTransmitsOn) {
    struct Case {
        const char* what;
        bool dupPlus, dupMinus, split;
        int otherVfoHz;
        int tx;
    };
    const Case cases[] = {
        {"DUP +", true, false, false, 145000000, 146300000},
        {"DUP -", false, true, false, 145000000, 145100000},
        {"split", false, false, true, 145000000, 145000000},
        {"split, the other VFO not known", false, false, true, 0, 145700000},
        {"neither", false, false, false, 145000000, 145700000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelSetting s;
        s.frequencyHz = 145700000;
        s.duplexOffsetKHz = 600;
        s.dupPlus = c.dupPlus;
        s.dupMinus = c.dupMinus;
        s.split = c.split;
        s.otherVfoFrequencyHz = c.otherVfoHz;
        const MemoryFields f = memoryFieldsFromPanel(s);
        EXPECT_EQ(f.rx.frequencyHz, 145700000);
        EXPECT_EQ(f.tx.frequencyHz, c.tx);
        EXPECT_EQ(f.split, c.split);
    }
}
