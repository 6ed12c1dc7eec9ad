/*
 * Converts one radio memory between three forms: the 47-byte block of the memory-contents command,
 * the MemoryFields struct of the edit fields, and the grid's text row (MemoryEntry).
 * buildMemoryContent7000 checks the bank, the number and both sides before it hands out any block,
 * and parseMemoryContent7000 reads a block back into fields. entryFromFields and fieldsFromEntry
 * translate between fields and grid texts; the latter puts a default in place of any cell it
 * cannot read. The receive and transmit sides share one byte layout, with the transmit side 17
 * bytes further on (4→21, 9→26, 11→28 and so on).
 */
#include "memories/MemoryContent.h"

#include "app/Conversions.h"

#include <QStringList>

#include <cstring>

namespace vyx {

const QStringList& memoryModeNames() {
    // The order matters: sideFromEntry falls back to the first name, and its prefix search takes
    // the earliest match, so "CW" is found before "CW-R".
    static const QStringList names = {"LSB", "USB", "AM", "CW", "RTTY", "FM", "WFM", "CW-R", "RTTY-R"};
    return names;
}

// None, like any value outside the enum, gives a single blank, the same blank duplexText uses.
QString toneFunctionText(ToneFunction f) {
    switch (f) {
    case ToneFunction::Tone: return QStringLiteral("Tone");
    case ToneFunction::TSql: return QStringLiteral("TSql");
    case ToneFunction::Dtcs: return QStringLiteral("Dtcs");
    case ToneFunction::None: break;
    }
    return QStringLiteral(" ");
}

// Any text other than the three names, the single blank included, reads as None, so
// toneFunctionText's output reads back unchanged.
ToneFunction toneFunctionFromText(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare("Tone", Qt::CaseInsensitive) == 0) return ToneFunction::Tone;
    if (t.compare("TSql", Qt::CaseInsensitive) == 0) return ToneFunction::TSql;
    if (t.compare("Dtcs", Qt::CaseInsensitive) == 0) return ToneFunction::Dtcs;
    return ToneFunction::None;
}

// Split takes precedence, so a split memory shows "SPLIT" whatever its duplex direction is.
QString duplexText(bool split, Duplex d) {
    if (split) return QStringLiteral("SPLIT");
    if (d == Duplex::Plus) return QStringLiteral("DUP+");
    if (d == Duplex::Minus) return QStringLiteral("DUP-");
    return QStringLiteral(" ");
}

namespace {

bool isMemoryMode(const QString& mode) { return memoryModeNames().contains(mode); }

// The checks run in order and the first failure is returned. The range and 0x7fffffff checks come
// before the int casts for FrequencyToBcd. The frequency bytes may already have been written when
// a later step fails, so the caller builds into a scratch block. A zero return from FrequencyToBcd
// is accepted only for 0 Hz.
BlockError putSide(const MemorySide& side, long long lower, long long upper, std::uint8_t* freq,
                   std::uint8_t* mode, std::uint8_t* filter, std::uint8_t* tone, std::uint8_t* tsql,
                   std::uint8_t* dtcs) {
    if (side.frequencyHz < lower || side.frequencyHz > upper || side.frequencyHz > 0x7fffffff)
        return BlockError::Frequency;
    if (!isMemoryMode(side.mode)) return BlockError::Mode;
    if (side.filter < 1 || side.filter > 3) return BlockError::Filter;
    if (FrequencyToBcd(int(side.frequencyHz), freq, int(lower), int(upper)) == 0 && side.frequencyHz != 0)
        return BlockError::Frequency;
    *mode = std::uint8_t(ModeNameToCode(side.mode));
    NumberToBcd1(filter, side.filter);
    ToneTextToBcd(NormalizeToneText(side.tone), tone);
    ToneTextToBcd(NormalizeToneText(side.tsql), tsql);
    DtcsTextToBcd(NormalizeDtcsText(side.dtcs), dtcs);
    return BlockError::None;
}

// The duplex direction sits in the high nibble; the low nibble is left free for the tone function
// (0..3) that build adds to it.
std::uint8_t duplexBits(Duplex d) {
    return d == Duplex::Plus ? 0x20 : d == Duplex::Minus ? 0x10 : 0x00;
}

}  // namespace

// Layout: byte 0 bank, 1-2 BCD number, 3 flags, 4-20 receive side, 21-37 transmit side, 38-46
// name. The block is assembled in the zeroed local b and copied to out only on success, so out is
// untouched after any error.
BlockError buildMemoryContent7000(const MemoryFields& f, long long lower, long long upper, MemoryContent7000& out) {
    MemoryContent7000 b{};
    if (f.bank < 1 || f.bank > kBankCount) return BlockError::Bank;
    if (f.number < 1 || f.number > kMemoriesPerBank) return BlockError::Number;
    b[0] = std::uint8_t(f.bank);
    NumberToBcd2(&b[1], f.number);
    if (BlockError e = putSide(f.rx, lower, upper, &b[4], &b[9], &b[10], &b[12], &b[15], &b[18]); e != BlockError::None)
        return e;
    if (BlockError e = putSide(f.tx, lower, upper, &b[21], &b[26], &b[27], &b[29], &b[32], &b[35]); e != BlockError::None)
        return e;
    const Duplex duplex = f.split ? Duplex::None : f.duplex;
    // Split is 0x10 and selected is 0x01; a memory that is both gives 0x11.
    b[3] = std::uint8_t((f.split ? 0x10 : 0x00) + (f.selected ? 0x01 : 0x00));
    // Duplex bits plus tone function: DUP+ with TSql gives 0x20 + 2 = 0x22. A split memory has its
    // duplex forced to None here, so only the tone function remains.
    b[11] = std::uint8_t(duplexBits(duplex) + int(f.rx.toneFunction));
    b[28] = std::uint8_t(duplexBits(duplex) + int(f.tx.toneFunction));
    // Name bytes beyond the text stay zero from the zeroed block, and parse stops reading at the
    // first zero.
    const QString name = f.description.left(kDescriptionLength);
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        b[38 + i] = (c >= 0x20 && c <= 0x7e) ? std::uint8_t(c) : std::uint8_t(' ');
    }
    out = b;
    return BlockError::None;
}

namespace {

// A tone nibble above 3 becomes None, so an unknown code never yields an enum value outside the
// four names. Tones are formatted with one decimal before they are normalised.
void readSide(const std::uint8_t* freq, std::uint8_t mode, std::uint8_t filter, const std::uint8_t* tone,
              const std::uint8_t* tsql, const std::uint8_t* dtcs, std::uint8_t toneNibble, MemorySide& s) {
    std::uint8_t f[5];
    std::memcpy(f, freq, 5);
    s.frequencyHz = BcdToNumber(f, 5);
    s.mode = ModeCodeToName(mode);
    s.filter = Bcd1ToNumber(filter);
    s.tone = NormalizeToneText(QString::number(ToneBcdToHz(tone), 'f', 1));
    s.tsql = NormalizeToneText(QString::number(ToneBcdToHz(tsql), 'f', 1));
    s.dtcs = DtcsBcdToText(dtcs);
    s.toneFunction = toneNibble <= 3 ? ToneFunction(toneNibble) : ToneFunction::None;
}

}  // namespace

// The empty-memory answer returns false and leaves out untouched. The bank byte is taken as it is,
// without a range check.
bool parseMemoryContent7000(const MemoryContent7000& b, MemoryFields& out) {
    if (b[3] == 0xFF) return false;
    MemoryFields f;
    f.bank = b[0];
    f.number = Bcd2ToNumber(&b[1]);
    f.split = (b[3] & 0x10) != 0;
    f.selected = (b[3] & 0x01) != 0;
    // Only the receive side's byte 11 supplies the duplex direction; the duplex bits in byte 28
    // are not read.
    f.duplex = (b[11] & 0x20) ? Duplex::Plus : (b[11] & 0x10) ? Duplex::Minus : Duplex::None;
    readSide(&b[4], b[9], b[10], &b[12], &b[15], &b[18], b[11] & 0x0F, f.rx);
    readSide(&b[21], b[26], b[27], &b[29], &b[32], &b[35], b[28] & 0x0F, f.tx);
    QByteArray name;
    // At most the nine bytes 38..46 are read, ending early at a zero byte, and they are decoded as
    // Latin-1.
    for (int i = 38; i < 47 && b[i] != 0; ++i) name.append(char(b[i]));
    f.description = QString::fromLatin1(name);
    out = f;
    return true;
}

// Starting from emptyMemory means any column not set below keeps the empty row's text.
MemoryEntry entryFromFields(const MemoryFields& f) {
    MemoryEntry e = emptyMemory(f.number);
    e[ColDescription] = f.description.left(kDescriptionLength);
    auto side = [&e](const MemorySide& s, int freq, int mode, int filter, int tone, int tsql, int dtcs, int fn) {
        e[freq] = groupedFrequencyText(s.frequencyHz);
        e[mode] = s.mode;
        e[filter] = QString::number(s.filter);
        e[tone] = NormalizeToneText(s.tone);
        e[tsql] = NormalizeToneText(s.tsql);
        e[dtcs] = NormalizeDtcsText(s.dtcs);
        e[fn] = toneFunctionText(s.toneFunction);
    };
    side(f.rx, ColRxFreq, ColRxMode, ColRxFilter, ColRxTone, ColRxTsql, ColRxDtcs, ColRxToneFunction);
    side(f.tx, ColTxFreq, ColTxMode, ColTxFilter, ColTxTone, ColTxTsql, ColTxDtcs, ColTxToneFunction);
    e[ColOffset] = duplexText(f.split, f.duplex);
    e[ColSelected] = f.selected ? QStringLiteral("1") : QStringLiteral("0");
    return e;
}

namespace {

// A value outside 67.0..254.1 falls back to 88.5; one inside is rewritten with one decimal and a
// point.
QString fieldTone(const QString& text) {
    const double v = toneFromText(text);
    if (v < 67.0 || v > 254.1) return QStringLiteral("88.5");
    return QString::number(v, 'f', 1);
}

void sideFromEntry(const MemoryEntry& e, int freq, int mode, int filter, int tone, int tsql, int dtcs, int fn,
                   MemorySide& s) {
    s.frequencyHz = frequencyFromText(e[freq]);
    // The first listed mode (LSB) is the default for an empty or unmatched text.
    s.mode = memoryModeNames().first();
    // The list's prefix search, as the drop-down list finds an entry by its text.
    const QString m = e[mode];
    if (!m.isEmpty()) {
        for (const QString& name : memoryModeNames()) {
            // Prefix search examples: "u" gives USB, "cw-" gives CW-R, and "XYZ" matches nothing
            // and keeps LSB.
            if (name.startsWith(m, Qt::CaseInsensitive)) {
                s.mode = name;
                break;
            }
        }
        for (const QString& name : memoryModeNames())  // an exact name wins over a longer one
            if (name.compare(m, Qt::CaseInsensitive) == 0) s.mode = name;
    }
    // Any filter text whose leading number is not 1, 2 or 3 gives filter 1.
    const long long fil = leadingInteger(e[filter]);
    s.filter = fil >= 1 && fil <= 3 ? int(fil) : 1;
    s.tone = fieldTone(e[tone]);
    s.tsql = fieldTone(e[tsql]);
    // DTCS is only trimmed here; the empty text alone is replaced by the default code.
    const QString d = e[dtcs].trimmed();
    s.dtcs = d.isEmpty() ? QStringLiteral("023-NN") : d;
    s.toneFunction = toneFunctionFromText(e[fn]);
}

}  // namespace

// Neither the number nor the description length is checked here; buildMemoryContent7000 rejects a
// number outside 1..kMemoriesPerBank and cuts the description.
MemoryFields fieldsFromEntry(const MemoryEntry& e, int bank) {
    MemoryFields f;
    f.bank = bank;
    f.number = int(leadingInteger(e[ColNumber]));
    f.description = e[ColDescription];
    sideFromEntry(e, ColRxFreq, ColRxMode, ColRxFilter, ColRxTone, ColRxTsql, ColRxDtcs, ColRxToneFunction, f.rx);
    sideFromEntry(e, ColTxFreq, ColTxMode, ColTxFilter, ColTxTone, ColTxTsql, ColTxDtcs, ColTxToneFunction, f.tx);
    const QString off = e[ColOffset].trimmed();
    // "SPLIT" leaves the duplex as None, because the split text cannot also be DUP+ or DUP-.
    f.split = off.compare("SPLIT", Qt::CaseInsensitive) == 0;
    f.duplex = off.compare("DUP+", Qt::CaseInsensitive) == 0   ? Duplex::Plus
               : off.compare("DUP-", Qt::CaseInsensitive) == 0 ? Duplex::Minus
                                                                : Duplex::None;
    f.selected = checkedFromText(e[ColSelected]);
    return f;
}

}  // namespace vyx
