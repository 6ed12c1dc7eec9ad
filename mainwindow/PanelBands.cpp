/*
 * Keeps the band table: each band's limits, last frequency, mode and filter, plus sub-band ranges
 * per mode. It is seeded from built-in defaults and read from and written to the profile section
 * "Banda". Lookups find the band of a frequency and the mode its sub-band suggests, and
 * TuningScaleRange picks the span a tuning scale shows. The rest packs a panel setting into
 * band-stack register bytes and into a memory's receive and transmit fields.
 */
#include "mainwindow/PanelBands.h"

#include "app/Conversions.h"
#include "mainwindow/PanelLogic.h"
#include "shared/Ini.h"

namespace vyx {

namespace {

const QString kSection = QStringLiteral("Banda");

// Every default starts with filter 2; the parameters end with the FM pair before the RTTY pair,
// while kKeys lists RTTY first.
BandEntry row(int upper, int lower, int freq, int mode, int cwU, int cwD, int lsbU, int lsbD, int usbU, int usbD,
              int fmU, int fmD, int rttyU, int rttyD) {
    BandEntry e;
    e.upperLimit = upper;
    e.lowerLimit = lower;
    e.frequency = freq;
    e.mode = mode;
    e.filter = 2;
    e.cwUpper = cwU;
    e.cwLower = cwD;
    e.lsbUpper = lsbU;
    e.lsbLower = lsbD;
    e.usbUpper = usbU;
    e.usbLower = usbD;
    e.fmUpper = fmU;
    e.fmLower = fmD;
    e.rttyUpper = rttyU;
    e.rttyLower = rttyD;
    return e;
}

// The INI key suffix of each field, in the order of the fields.
struct KeyField {
    const char* suffix;
    int BandEntry::*field;
};
// Keys are the row name plus a suffix, e.g. "40_limite_upCW"; only the first five entries are
// written by save.
const KeyField kKeys[] = {
    {"_freq", &BandEntry::frequency},          {"_modo", &BandEntry::mode},
    {"_filtro", &BandEntry::filter},           {"_limite_up", &BandEntry::upperLimit},
    {"_limite_down", &BandEntry::lowerLimit},  {"_limite_upCW", &BandEntry::cwUpper},
    {"_limite_downCW", &BandEntry::cwLower},   {"_limite_upLSB", &BandEntry::lsbUpper},
    {"_limite_downLSB", &BandEntry::lsbLower}, {"_limite_upUSB", &BandEntry::usbUpper},
    {"_limite_downUSB", &BandEntry::usbLower}, {"_limite_upRTTY", &BandEntry::rttyUpper},
    {"_limite_downRTTY", &BandEntry::rttyLower}, {"_limite_upFM", &BandEntry::fmUpper},
    {"_limite_downFM", &BandEntry::fmLower},
};

// Inclusive at both ends; 0 and 0 marks a band without that sub-band and matches nothing, not even
// 0.
bool within(int hz, int lower, int upper) { return lower <= hz && hz <= upper && !(lower == 0 && upper == 0); }

std::uint8_t bcd1(int v) {
    std::uint8_t b = 0;
    NumberToBcd1(&b, v);
    return b;
}

}  // namespace

const std::array<BandDefault, kBandRows>& bandDefaults() {
    static const std::array<BandDefault, kBandRows> table = {{
        {"160", row(2000000, 1800000, 1830000, 3, 1838000, 1800000, 2000000, 1838001, 0, 0, 0, 0, 1834000, 1830000)},
        {"80", row(4000000, 3500000, 3650000, 0, 3580000, 3500000, 4000000, 3580001, 0, 0, 0, 0, 3610000, 3590000)},
        {"40", row(7300000, 7000000, 7050000, 0, 7035000, 7000000, 7300000, 7040001, 0, 0, 0, 0, 7040000, 7035001)},
        {"30", row(10150000, 10100000, 10125000, 3, 10140000, 10100000, 0, 0, 0, 0, 0, 0, 10150000, 10140001)},
        {"20", row(14350000, 14000000, 14175000, 1, 14090000, 14000000, 0, 0, 14350000, 14100001, 0, 0, 14100000,
                   14090001)},
        {"17", row(18168000, 18068000, 18118000, 1, 18100000, 18068000, 0, 0, 18168000, 18109001, 0, 0, 18109000,
                   18100001)},
        {"15", row(21450000, 21000000, 21225000, 1, 21100000, 21000000, 0, 0, 21450000, 21120001, 0, 0, 21120000,
                   21100001)},
        {"12", row(24990000, 24890000, 24940000, 1, 24920000, 24890000, 0, 0, 24990000, 24930001, 0, 0, 24930000,
                   24920001)},
        {"10", row(29700000, 28000000, 28500000, 1, 28075000, 28000000, 0, 0, 29510000, 28125001, 29700000, 29510001,
                   28125000, 28075001)},
        {"6", row(54000000, 50000000, 50500000, 1, 50100000, 50000000, 0, 0, 54000000, 50100001, 0, 0, 0, 0)},
        {"2", row(148000000, 144000000, 144300000, 1, 144100000, 144000000, 0, 0, 145000000, 144100001, 148000000,
                  145000001, 0, 0)},
        {"70", row(440000000, 430000000, 435500000, 5, 0, 0, 0, 0, 0, 0, 440000000, 430000000, 0, 0)},
        {"General", row(470000000, 30000, 15100000, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)},
    }};
    return table;
}

BandTable::BandTable() {
    for (int i = 0; i < kBandRows; ++i) rows[i] = bandDefaults()[i].entry;
}

QString BandTable::rowName(int r) {
    return r >= 0 && r < kBandRows ? QString::fromLatin1(bandDefaults()[r].name) : QString();
}

void BandTable::load(const CIni& ini) {
    for (int r = 0; r < kBandRows; ++r) {
        const BandEntry& def = bandDefaults()[r].entry;
        for (const KeyField& k : kKeys) {
            const QString key = rowName(r) + QLatin1String(k.suffix);
            // Trimmed before parsing, so " 7050000 " reads; a missing or non-numeric value falls
            // back to that field's default alone.
            const QString text = ini.GetString(kSection, key).trimmed();
            bool ok = false;
            const int value = text.toInt(&ok);
            rows[r].*k.field = ok ? value : def.*k.field;
        }
    }
}

void BandTable::save(CIni& ini) const {
    // Only frequency, mode, filter and band limits are written; sub-band limits stay as read or as
    // defaults.
    for (int r = 0; r < kAmateurBands; ++r) {
        for (int i = 0; i < 5; ++i)
            ini.WriteInt(kSection, rowName(r) + QLatin1String(kKeys[i].suffix), rows[r].*kKeys[i].field);
    }
}

// The first row whose inclusive limits hold the frequency, or -1; with defaults 7050000 gives 2.
int BandTable::findBand(int hz) const {
    for (int r = 0; r < kAmateurBands; ++r)
        if (rows[r].lowerLimit <= hz && hz <= rows[r].upperLimit) return r;
    return -1;
}

int BandTable::spotMode(int hz) const {
    for (int r = 0; r < kAmateurBands; ++r) {
        const BandEntry& e = rows[r];
        // An RTTY sub-band wins at once; otherwise later checks overwrite earlier ones, so CW
        // beats LSB, LSB beats USB, USB beats FM. With defaults 7035000 gives CW (3) and 7040000
        // RTTY (4).
        if (within(hz, e.rttyLower, e.rttyUpper)) return 4;
        int mode = -1;
        if (within(hz, e.fmLower, e.fmUpper)) mode = 5;
        if (within(hz, e.usbLower, e.usbUpper)) mode = 1;
        if (within(hz, e.lsbLower, e.lsbUpper)) mode = 0;
        if (within(hz, e.cwLower, e.cwUpper)) mode = 3;
        if (mode >= 0) return mode;
    }
    // Outside every sub-band, row 2's upper limit decides: with defaults 5000000 gives 0 and
    // 10000000 gives 1.
    return hz > rows[2].upperLimit ? 1 : 0;
}

bool TuningScaleRange::update(int bandLow, int bandHigh, int hz, int freqLowerLimit) {
    // An unchanged frequency changes nothing and returns false.
    if (hz == lastHz) return false;
    lastHz = hz;
    // Only a negative start is raised to the lower limit.
    auto raise = [freqLowerLimit](int v) { return v < 0 ? freqLowerLimit : v; };
    // A band's limits are used when bandLow is not -1; otherwise a 1 MHz window starts around the
    // first frequency and steps a whole window down or up when the frequency leaves it.
    if (bandLow != -1) {
        low = bandLow;
        high = bandHigh;
    } else {
        if (low == -1) {
            low = raise(hz - 500000);
            high = low + 1000000;
        } else if (hz < low) {
            low = raise(low - 1000000);
            high = low + 1000000;
        } else if (hz > high) {
            low = high;
            high = low + 1000000;
        }
    }
    // A frequency still outside is recentered: from 14000000..15000000 a jump to 20000000 steps to
    // 15000000..16000000, then becomes 19500000..20500000.
    if (hz < low || hz > high) {
        low = raise(hz - 500000);
        high = low + 1000000;
    }
    return true;
}

// Band index plus one for amateur rows, 13 for anything else.
std::uint8_t bandStackCode(int band) { return bcd1(band >= 0 && band < kAmateurBands ? band + 1 : 13); }

BandStackData buildBandStackRegister(int band, int reg, const PanelSetting& s) {
    // Zero-filled, so bytes no call writes stay 0.
    BandStackData d{};
    d[0] = bandStackCode(band);
    d[1] = bcd1(reg);
    // bandStackFrequency reads this back as five bytes from byte 2; the mode byte after it is raw,
    // not BCD.
    FrequencyToBcd(s.frequencyHz, d.data() + 2, 0, 999999999);
    d[7] = static_cast<std::uint8_t>(s.mode);
    d[8] = bcd1(s.filter);
    std::uint8_t flags = 0;
    // Byte 9 holds duplex in the high nibble (plus 0x20 taking priority, else minus 0x10) and one
    // tone function in the low bits (tone 1, TSQL 2, DTCS 3): minus with TSQL gives 0x12.
    if (s.dupPlus)
        flags = 0x20;
    else if (s.dupMinus)
        flags = 0x10;
    if (s.tone)
        flags |= 1;
    else if (s.tsql)
        flags |= 2;
    else if (s.dtcs)
        flags |= 3;
    d[9] = flags;
    ToneTextToBcd(s.toneText, d.data() + 10);
    ToneTextToBcd(s.tsqlText, d.data() + 13);
    DtcsTextToBcd(s.dtcsText, d.data() + 16);
    return d;
}

int bandStackFrequency(const BandStackData& data) { return BcdToNumber(data.data() + 2, 5); }

MemoryFields memoryFieldsFromPanel(const PanelSetting& s) {
    MemoryFields f;
    // A filter outside 1..3 becomes 1, which is also the transmit filter's fallback.
    const int filter = s.filter >= 1 && s.filter <= 3 ? s.filter : 1;
    f.rx.frequencyHz = s.frequencyHz;
    // Transmit frequency uses the duplex offset first, else the other VFO in split when it is
    // nonzero, else the receive frequency.
    if (s.dupPlus || s.dupMinus)
        f.tx.frequencyHz = duplexTxFrequency(s.frequencyHz, s.duplexOffsetKHz, s.dupPlus, s.dupMinus);
    else if (s.split && s.otherVfoFrequencyHz != 0)
        f.tx.frequencyHz = s.otherVfoFrequencyHz;
    else
        f.tx.frequencyHz = s.frequencyHz;
    f.rx.mode = s.modeText;
    // The other VFO's mode text counts only when longer than one character.
    f.tx.mode = s.otherVfoModeText.size() > 1 ? s.otherVfoModeText : s.modeText;
    f.rx.filter = filter;
    f.tx.filter = s.otherVfoFilter >= 1 && s.otherVfoFilter <= 3 ? s.otherVfoFilter : filter;
    f.rx.tone = f.tx.tone = s.toneText;
    f.rx.tsql = f.tx.tsql = s.tsqlText;
    f.rx.dtcs = f.tx.dtcs = s.dtcsText;
    ToneFunction fn = ToneFunction::None;
    if (s.tone)
        fn = ToneFunction::Tone;
    else if (s.tsql)
        fn = ToneFunction::TSql;
    else if (s.dtcs)
        fn = ToneFunction::Dtcs;
    f.rx.toneFunction = f.tx.toneFunction = fn;
    f.split = s.split;
    f.duplex = s.dupPlus ? Duplex::Plus : s.dupMinus ? Duplex::Minus : Duplex::None;
    return f;
}

}  // namespace vyx
