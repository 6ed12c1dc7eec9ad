#pragma once
// The band plan of the main window, without windows: the thirteen bands with their limits, the
// last frequency, mode and filter used in each and their mode sub-ranges ([Banda] of the INI),
// the mode a spot frequency gets from the plan, the paging of the tuning slider, the 19 data
// bytes of a band-stacking register and the memory fields the Store button fills.
#include "memories/MemoryContent.h"

#include <QString>

#include <array>
#include <cstdint>

class CIni;

namespace vyx {

struct BandEntry {
    int upperLimit = 0;
    int lowerLimit = 0;
    int frequency = 0;
    int mode = 0;    // CI-V mode code
    int filter = 2;  // 1..3
    int cwUpper = 0, cwLower = 0;
    int lsbUpper = 0, lsbLower = 0;
    int usbUpper = 0, usbLower = 0;
    int fmUpper = 0, fmLower = 0;
    int rttyUpper = 0, rttyLower = 0;
};

constexpr int kBandRows = 13;      // 160 m .. 70 cm, then General
constexpr int kAmateurBands = 12;  // rows 0..11
constexpr int kGeneralBand = 12;

// The built-in plan: the row names ("160" .. "70", "General") and their values.
struct BandDefault {
    const char* name;
    BandEntry entry;
};
const std::array<BandDefault, kBandRows>& bandDefaults();

class BandTable {
public:
    BandTable();  // the built-in plan, filter 2 in every row

    std::array<BandEntry, kBandRows> rows;

    static QString rowName(int row);
    // Every key of every row from [Banda]; a missing or empty value keeps its default.
    void load(const CIni& ini);
    // The frequency, mode, filter and limits of the twelve amateur bands to [Banda].
    void save(CIni& ini) const;
    // The first amateur band (rows 0..11) whose limits hold hz (ends included); -1 for none.
    int findBand(int hz) const;
    // The mode the plan gives a frequency: the first amateur band whose sub-ranges hold it
    // decides (FM, USB, LSB, CW in that order, a later match winning, RTTY at once); outside
    // every sub-range USB above the 40 m band and LSB up to it.
    int spotMode(int hz) const;
};

// The range of the main window's tuning slider, which follows the frequency: a band's limits
// inside an amateur band, pages of 1 MHz outside them.
class TuningScaleRange {
public:
    int low = -1, high = -1;
    int lastHz = -1;
    // False when hz is the frequency of the previous call (nothing to do).
    bool update(int bandLow, int bandHigh, int hz, int freqLowerLimit);
};

// What the panel shows that goes into a band-stacking register or a memory.
struct PanelSetting {
    int frequencyHz = 0;
    int otherVfoFrequencyHz = 0;  // the other VFO's own frequency, 0 while not known
    double duplexOffsetKHz = 0;   // the duplex offset
    int mode = 0;               // CI-V mode code
    int filter = 0;             // 1..3; 0 while unknown
    bool dupPlus = false, dupMinus = false, split = false;
    bool tone = false, tsql = false, dtcs = false;
    QString toneText, tsqlText, dtcsText;
    QString modeText;            // the Mode button
    QString otherVfoModeText;    // mode of the other VFO, when known
    int otherVfoFilter = 0;      // filter of the other VFO, 0 or less when unknown
};

constexpr int kBandStackBytes = 19;
using BandStackData = std::array<std::uint8_t, kBandStackBytes>;

// The band code of a register read or write: band index + 1, 13 outside the bands, as BCD.
std::uint8_t bandStackCode(int band);
// The register for `reg` (1..3) holding the panel's setting. A register holds one duplex
// direction and one tone function: DUP + wins over DUP -, Tone over TSQL over DTCS.
BandStackData buildBandStackRegister(int band, int reg, const PanelSetting& s);
// The frequency of a register's data.
int bandStackFrequency(const BandStackData& data);

// The fields the Store button puts into a bank editor. A filter is always 1..3: an unknown
// filter of the panel counts as 1, and the other VFO's filter is taken only when it is known.
// The transmit frequency is the one the radio transmits on: the main frequency moved by the
// offset with a duplex shift, the other VFO's with split (the main one while that is not
// known), the main frequency otherwise.
MemoryFields memoryFieldsFromPanel(const PanelSetting& s);

}  // namespace vyx
