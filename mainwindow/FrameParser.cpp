/*
 * Reads CI-V frames from the radio and turns them into rig state, panel updates and listener
 * notifications. findCivFrame cuts one FE FE … FD frame out of raw bytes; onCivBytes checks that
 * it came from the radio's address and hands it to the link, while onAnswer parses an answer
 * through parseFrame, which dispatches on the command byte to one handler per command. The
 * answer's age is held in age_ only for the length of that parse, so handlers can skip readings
 * that predate the program's own last setting. Most handlers accept only the exact data length of
 * their kind and ignore anything else.
 */
#include "mainwindow/FrameParser.h"

#include "app/Conversions.h"
#include "mainwindow/Poller.h"

#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <array>
#include <cstring>

namespace vyx {

namespace {

// Longest frame accepted, both as input to onCivBytes and as a found frame.
constexpr int kMaxFrame = 256;
// Item number the IC-7100 date answer is mapped to (year, month and day in one item).
constexpr int kItemDate7100 = 10040;

// Frame bytes: 0,1 FE FE; 2 destination; 3 source; 4 command; 5 sub-command; 6.. data; last FD.
int dataBytes(int length) { return length - 7; }  // bytes between the sub-command and FD

QString percentText(int percent) { return QStringLiteral("%1%").arg(percent); }

// A number with '.' between groups of three digits, as the number fields show it.
QString grouped(long long value) {
    // Dots go before each digit that starts a group of three from the right: 14074000 becomes
    // "14.074.000", and -1000 becomes "-1.000".
    QString digits = QString::number(value < 0 ? -value : value);
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char('.');
        out += digits[i];
    }
    return value < 0 ? QLatin1Char('-') + out : out;
}

// One on/off function of command 16: its sub-command, the main window button that shows it and the
// listener code it is reported under.
struct OnOffFunction {
    std::uint8_t sub;
    int button;
    int code;
};
constexpr OnOffFunction kFunctions[] = {
    {0x02, 1034, rc::kPreamp},       {0x22, 1036, rc::kNoiseBlanker}, {0x40, 1044, rc::kNoiseReduction},
    {0x41, 1057, rc::kAutoNotch},    {0x42, 1037, rc::kTone},         {0x43, 1538, rc::kToneSquelch},
    {0x44, 1048, rc::kCompressor},   {0x45, 1541, rc::kMonitor},      {0x46, 1539, rc::kVox},
    {0x48, 1058, rc::kManualNotch1}, {0x4B, 1540, rc::kDtcs},         {0x4C, 1061, rc::kVoiceSquelch},
    {0x4F, 1062, rc::kTwinPeak},     {0x51, 1059, rc::kManualNotch2},
};

}  // namespace

// The frame starts at the first FE FE pair and ends at the first FD after it, the FD included. For
// 00 FE FE 70 E0 03 FD that gives start 1 and length 6. An FD that would make the frame longer
// than kMaxFrame ends the search with nothing found.
FoundFrame findCivFrame(const std::uint8_t* bytes, int length) {
    FoundFrame r;
    if (!bytes || length <= 0) return r;
    int start = -1;
    for (int i = 0; i + 1 < length; ++i) {
        if (bytes[i] == 0xFE && bytes[i + 1] == 0xFE) {
            start = i;
            break;
        }
    }
    if (start < 0) return r;
    for (int i = start + 2; i < length; ++i) {
        if (bytes[i] == 0xFD) {
            const int n = i - start + 1;
            if (n >= 3 && n <= kMaxFrame) {
                r.found = true;
                r.start = start;
                r.length = n;
            }
            return r;
        }
    }
    return r;
}

// Below 10 the plain S unit; from 10 on, decibels over S9 in steps of 10: 10 gives "S 9+10" and 12
// gives "S 9+30".
QString sMeterTextFor(int sMeter) {
    if (sMeter < 10) return QStringLiteral("S %1").arg(sMeter);
    return QStringLiteral("S 9+%1").arg((5 * sMeter - 45) * 2);
}

FrameParser::FrameParser(RigState& state, RigPanel& panel, RigLink& link)
    : state_(state), panel_(panel), link_(link) {}

// The link indicator flips for every answer, even one that is then rejected. Byte 3 is the source
// address, so only frames from the radio are parsed.
bool FrameParser::onAnswer(const std::uint8_t* frame, int length, AnswerAge age) {
    state_.indicatorPhase = state_.indicatorPhase == 1 ? 0 : 1;
    panel_.showLinkIndicators(state_.indicatorPhase);
    if (!frame || length < 4 || frame[3] != state_.rigAddress) return false;
    age_ = age;
    parseFrame(frame, length);
    age_ = {};
    return true;
}

FoundFrame FrameParser::onCivBytes(const std::uint8_t* bytes, int length,
                                   const std::function<void(const std::uint8_t*, int)>& passing) {
    // A missing, empty or oversized buffer clears the frequency and shows "Error" in its field.
    if (!bytes || length <= 0 || length > kMaxFrame) {
        state_.setMainFrequency(0);
        panel_.setValue(RigWindow::Main, 1000, 0);
        panel_.setText(RigWindow::Main, 1043, QStringLiteral("Error"));
        return {};
    }
    const FoundFrame found = findCivFrame(bytes, length);
    if (!found.found) return {};
    // The indicator flips only when a frame was found.
    state_.indicatorPhase = state_.indicatorPhase == 1 ? 0 : 1;
    panel_.showLinkIndicators(state_.indicatorPhase);
    const std::uint8_t* frame = bytes + found.start;
    if (found.length < 4 || frame[3] != state_.rigAddress) return {};
    // The passing callback sees the frame before the link receives it, and only when it comes from
    // the radio.
    if (passing) passing(frame, found.length);
    link_.pushReceived(frame, found.length);
    panel_.showLinkIndicators(2);
    return found;
}

void FrameParser::parseFrame(const std::uint8_t* frame, int length) {
    // While offline every frame is ignored.
    if (state_.offline) return;
    if (!frame || length < 6 || length > kMaxFrame) return;
    const std::uint8_t cmd = frame[4];
    // FA and FB are the radio's refusal and acceptance answers and carry no state; commands above
    // 1C have no handler.
    if (cmd == 0xFA || cmd == 0xFB || cmd > 0x1C) return;
    // Frames the IC-7100 filter keeps from the radio carry nothing the program reads.
    if (state_.effectiveRigModel() == kRigIc7100 && cmd == 0x16 && frame[5] == 0x51) return;

    switch (cmd) {
    case 0x00:
    case 0x03: parseFrequency(frame, length); break;
    case 0x01:
    case 0x04: parseMode(frame, length); break;
    case 0x02: parseBandEdges(frame, length); break;
    case 0x0C: parseOffset(frame, length); break;
    case 0x11: parseAttenuator(frame, length); break;
    case 0x14: parseLevel(frame, length); break;
    case 0x15: parseMeter(frame, length); break;
    case 0x16: parseFunction(frame, length); break;
    case 0x1A: parseMemoryAndSettings(frame, length); break;
    case 0x1B: parseTone(frame, length); break;
    case 0x1C: parseTransmit(frame, length); break;
    default: break;
    }
}

void FrameParser::parseFrequency(const std::uint8_t* f, int n) {
    // Frequency readings are ignored during start-up, a link test or tuning.
    if (state_.startingUp || state_.linkTestRunning || state_.tuning) return;
    // A reading the radio gave before the frequency the program set last had reached it: the
    // display already shows the newer frequency and does not go back to this one.
    if (age_.beforeFrequencySet) return;
    long long hz = 0;
    // A 03 answer whose only data byte is FF leaves hz at 0, so the display is blanked.
    if (f[4] == 0x03 && n == 7 && f[5] == 0xFF) {
        state_.setMainFrequency(0);
    } else {
        if (n != 11) return;  // five BCD bytes and FD
        hz = BcdToNumber(f, 11);
        // A reading equal to the held frequency changes nothing, so repeated polls send no
        // notifications.
        if (hz == static_cast<long long>(state_.mainFrequency())) return;  // a blank display holds 0
    }
    if (hz == 0) {
        state_.blankMainFrequency();
        panel_.setText(RigWindow::Main, 1000, QStringLiteral(" "));
        return;
    }
    // The state is set first, then the display, the listeners, DDE and the band tracking, all with
    // the same whole-hertz value.
    state_.setMainFrequency(static_cast<double>(hz));
    panel_.setValue(RigWindow::Main, 1000, static_cast<double>(hz));
    panel_.notifyListeners(rc::kFrequency, static_cast<int>(hz));
    panel_.ddeSetFrequency(static_cast<double>(hz));
    panel_.trackBand();
}

void FrameParser::parseMode(const std::uint8_t* f, int n) {
    if (n != 8) return;  // mode and filter before FD
    // Likewise a mode the radio had before the one the program set last: a Get Mode right after
    // a Set Mode answers the mode set, not this one.
    if (age_.beforeModeSet) return;
    // Mode and filter are the two data bytes (f[5] and f[6]). Listeners get the mode code plus
    // one, so code 0 is reported as 1, and modeChanged receives the previous code.
    const std::uint8_t modeCode = f[n - 3];
    const std::uint8_t filter = f[n - 2];
    if (modeCode != state_.modeCode) {
        const std::uint8_t previous = state_.modeCode;
        state_.modeCode = modeCode;
        panel_.notifyListeners(rc::kMode, modeCode + 1);
        panel_.modeChanged(previous);
    }
    // Only filters 1 to 3 are taken, and each such answer is reported even when the filter has not
    // changed.
    if (filter >= 1 && filter <= 3) {
        state_.filterNumber = filter;
        panel_.notifyListeners(rc::kFilter, filter);
        panel_.showFilter(filter);
    }
    panel_.updateSubDisplayLabel();
}

void FrameParser::parseBandEdges(const std::uint8_t* f, int n) {
    // The band edges are stored in the settings only outside a link test. The held limits are
    // written even when showBandEdges leaves them unchanged.
    if (n != 17 || state_.linkTestRunning) return;
    showBandEdges(f, n);
    panel_.writeSetting(QStringLiteral("Setup"), QStringLiteral("LimiteInferiore"), state_.freqLowerLimit);
    panel_.writeSetting(QStringLiteral("Setup"), QStringLiteral("LimiteSuperiore"), state_.freqUpperLimit);
}

void FrameParser::showBandEdges(const std::uint8_t* f, int n) {
    if (n < 17 || f[10] != 0x2D) return;
    // The lower edge is read from bytes 5 to 9 and the upper edge from bytes 11 to 15.
    state_.freqUpperLimit = BcdToNumber(f + 11, 5);
    state_.freqLowerLimit = BcdToNumber(f + 5, 5);
    panel_.setText(RigWindow::Main, 1050,
                   QStringLiteral("Range:") + grouped(state_.freqLowerLimit) + QStringLiteral(" Hz\n") +
                       grouped(state_.freqUpperLimit) + QStringLiteral(" Hz"));
}

void FrameParser::parseOffset(const std::uint8_t* f, int n) {
    if (n != 9) return;
    const int kHz = BcdToNumber(f, 9) / 10;
    // A zero offset is ignored, so the previous offset stays shown.
    if (kHz == 0) return;
    state_.duplexOffsetKHz = kHz;
    panel_.setValue(RigWindow::Main, 1009, kHz);
    panel_.notifyListeners(rc::kDuplexOffset, kHz);
}

void FrameParser::parseAttenuator(const std::uint8_t* f, int n) {
    if (n != 7) return;
    // Only the values 00 (off) and 12 (on) act; any other attenuator value changes nothing.
    if (f[5] == 0x00) {
        panel_.setChecked(RigWindow::Main, 1030, false);
        panel_.notifyListeners(rc::kAttenuator, 0);
    } else if (f[5] == 0x12) {
        panel_.setChecked(RigWindow::Main, 1030, true);
        panel_.notifyListeners(rc::kAttenuator, 1);
    }
}

void FrameParser::parseLevel(const std::uint8_t* f, int n) {
    if (dataBytes(n) != 2) return;
    const int raw = Bcd2ToNumber(f + 6);
    const int percent = LevelToPercent(raw);
    // While the program is sending a level, the stored value still follows the radio, but the
    // sliders and listeners are left alone.
    const bool show = !state_.levelSending;
    switch (f[5]) {
    case 0x01:
        state_.afGainLevel = percent;
        if (show) {
            panel_.setSlider(RigWindow::Main, 1271, percent);
            panel_.notifyListeners(rc::kAfGain, percent);
        }
        break;
    case 0x02:
        state_.rfGainLevel = percent;
        if (show) {
            panel_.setSlider(RigWindow::Main, 1025, percent);
            panel_.notifyListeners(rc::kRfGain, percent);
        }
        break;
    case 0x03:
        state_.squelchLevel = percent;
        if (show) {
            panel_.setSlider(RigWindow::Main, 1008, percent);
            panel_.notifyListeners(rc::kSquelchLevel, percent);
        }
        break;
    case 0x07:
        if (show) {
            // The PBT and notch fields keep the raw two-byte value, not a percentage. PBT is
            // stored only when shown, while the notch positions are stored in either case.
            state_.pbtInnerLevel = raw;
            panel_.showPbt(1, raw);
        }
        break;
    case 0x08:
        if (show) {
            state_.pbtOuterLevel = raw;
            panel_.showPbt(2, raw);
        }
        break;
    case 0x0A:
        state_.rfPowerLevel = percent;
        if (show) {
            panel_.setText(RigWindow::Main, 1010, percentText(percent));
            panel_.setSlider(RigWindow::Main, 1012, percent);
            panel_.notifyListeners(rc::kRfPower, percent);
        }
        break;
    // These levels only move their sliders, whether or not a level is being sent.
    case 0x0B: panel_.setSlider(RigWindow::Main, 1022, percent); break;
    case 0x0D:
        state_.notch1Position = raw;
        if (show) panel_.setSlider(RigWindow::Main, 1281, raw);
        break;
    case 0x0E: panel_.setSlider(RigWindow::Main, 1018, percent); break;
    case 0x15: panel_.setSlider(RigWindow::Main, 1023, percent); break;
    case 0x16: panel_.setSlider(RigWindow::Main, 1019, percent); break;
    case 0x17: panel_.setSlider(RigWindow::Main, 1020, percent); break;
    case 0x1A:
        state_.notch2Position = raw;
        if (show) panel_.setSlider(RigWindow::Main, 1293, raw);
        break;
    default: break;
    }
}

void FrameParser::parseMeter(const std::uint8_t* f, int n) {
    const std::uint8_t sub = f[5];
    if (sub == 0x01) {
        if (dataBytes(n) != 1) return;
        // Squelch acts only on a change of state: 00 closes it and 01 opens it. When the recorder
        // follows the squelch it is told whether the squelch is open, and listeners get 1 for
        // closed.
        if (f[6] == 0x00 && !state_.squelchClosed()) {
            state_.setSquelchClosed(true);
            panel_.setVisible(RigWindow::Main, 1270, true);
            if (panel_.recorderFollowsSquelch()) panel_.recorderSquelch(false);
            panel_.notifyListeners(rc::kSquelch, 1);
        } else if (f[6] == 0x01 && state_.squelchClosed()) {
            state_.setSquelchClosed(false);
            panel_.setVisible(RigWindow::Main, 1270, false);
            if (panel_.recorderFollowsSquelch()) panel_.recorderSquelch(true);
            panel_.notifyListeners(rc::kSquelch, 0);
        }
        return;
    }
    // The other meters need two data bytes, with the first no higher than 02. Their value is the
    // raw reading less the offset, divided by the divisor, with integer division.
    if (dataBytes(n) != 2 || f[6] > 0x02) return;
    const int raw = Bcd2ToNumber(f + 6);
    const int v = (raw - state_.sMeterOffset) / state_.effectiveSMeterDivisor();
    switch (sub) {
    case 0x02: {
        state_.sMeter = v;
        panel_.notifyListeners(rc::kSMeter, v);
        const QString text = sMeterTextFor(v);
        panel_.setText(RigWindow::Main, 1007, text);
        panel_.ddeSetSMeter(text);
        state_.setSMeterText(text);
        panel_.showMeter(0, v);
        break;
    }
    case 0x11:
        panel_.showMeter(2, v);
        // While transmitting, this meter also replaces the power text with its own percentage;
        // setTransmitState puts the set power back on release.
        if (state_.rigTransmitting) panel_.setText(RigWindow::Main, 1010, percentText(LevelToPercent(raw)));
        break;
    case 0x12:
        panel_.showMeter(1, v + 1);
        // A value of 4 draws meter level 5 and shows "3".
        panel_.setText(RigWindow::Main, 1015, QString::number(v / 2 + 1));
        break;
    case 0x13:
        panel_.showMeter(4, v);
        panel_.setText(RigWindow::Main, 1017, QString::number(v));
        break;
    case 0x14:
        panel_.showMeter(3, v);
        // The shown number is v*2.5 truncated: 3 gives 7.
        panel_.setText(RigWindow::Main, 1016, QString::number(static_cast<int>(v * 2.5)));
        break;
    default: break;
    }
}

void FrameParser::parseFunction(const std::uint8_t* f, int n) {
    if (dataBytes(n) != 1) return;
    const std::uint8_t sub = f[5];
    const std::uint8_t value = f[6];
    // AGC takes any value. The other functions take only 0 or 1, and only the sub-commands listed
    // in kFunctions; any other sub-command is ignored.
    if (sub == 0x12) {
        panel_.showAgc(value);
        panel_.notifyListeners(rc::kAgc, value);
        return;
    }
    if (value > 1) return;
    for (const auto& fn : kFunctions) {
        if (fn.sub != sub) continue;
        panel_.setChecked(RigWindow::Main, fn.button, value == 1);
        panel_.notifyListeners(fn.code, value);
        return;
    }
}

void FrameParser::parseMemoryAndSettings(const std::uint8_t* f, int n) {
    const int data = dataBytes(n);
    switch (f[5]) {
    case 0x00: {
        // Either the whole 47-byte block, or bank, number and FF for an empty memory.
        if (data == 4 && f[9] == 0xFF) {
            state_.memoryReplySlot.fill(0);
            std::memcpy(state_.memoryReplySlot.data(), f + 6, 3);
            state_.memoryReplySlot[28] = 0xFF;
            state_.memoryReplySettled = age_.settledBefore;
        } else if (data == kMemoryReplySize) {
            std::memcpy(state_.memoryReplySlot.data(), f + 6, kMemoryReplySize);
            state_.memoryReplySettled = age_.settledBefore;
        }
        break;
    }
    case 0x01:
        if (data == kBandStackSize) std::memcpy(state_.bandStackSlot.data(), f + 6, kBandStackSize);
        break;
    case 0x02: {
        // Keyer texts are read only while the CW settings are open. The first data byte is the
        // memory number and the rest, cut to kKeyerTextSize with trailing white space trimmed,
        // follows it in the slot; only memories 1 to 4 are shown.
        if (!panel_.cwSettingsOpen() || data < 1) return;
        const int number = f[6];
        const int count = std::min(data - 1, kKeyerTextSize);
        QByteArray text(reinterpret_cast<const char*>(f + 7), count);
        while (!text.isEmpty() && std::isspace(static_cast<unsigned char>(text.back()))) text.chop(1);
        state_.keyerReplySlot.fill(0);
        state_.keyerReplySlot[0] = static_cast<std::uint8_t>(number);
        std::memcpy(state_.keyerReplySlot.data() + 1, text.constData(), static_cast<std::size_t>(text.size()));
        if (number >= 1 && number <= 4) panel_.cwKeyerMemory(number, QString::fromLatin1(text));
        break;
    }
    case 0x03:
        if (data != 1) return;
        state_.filterWidthHz = panel_.filterWidthToHz(Bcd1ToNumber(f[6]));
        panel_.showFilterWidth(state_.filterWidthHz);
        break;
    case 0x04:
        // The AGC time constant is ignored while a level is being sent.
        if (data != 1 || state_.levelSending) return;
        state_.agcTimeConstant = Bcd1ToNumber(f[6]);
        panel_.showAgcTimeConstant(state_.agcTimeConstant);
        break;
    case 0x05: parseSetModeItem(f, n); break;
    case 0x06:
        if (data == 1 && panel_.isOpen(RigWindow::SettingDialog))
            panel_.selectEntry(RigWindow::SettingDialog, 1288, f[6]);
        break;
    case 0x07:
        if (data == 1) panel_.showFilterShape(f[6]);
        break;
    default: break;
    }
}

// For the IC-7100 only: 141 is read as 10, and 120 as the combined date item, while our own 10 is
// dropped as -1. Other models keep every number as it is.
int FrameParser::setModeItemFor(int item) const {
    if (state_.effectiveRigModel() != kRigIc7100) return item;
    // The IC-7100 numbers these items differently; its own numbers are read as ours, and
    // ours mean something else on it.
    switch (item) {
    case 10: case 11: case 12: case 36: case 39: case 40: case 41: case 42: case 43: case 44: case 92:
        return -1;
    case 141: return 10;
    case 142: return 11;
    case 143: return 12;
    case 116: return 36;
    case 120: return kItemDate7100;
    case 121: return 41;
    case 124: return 42;
    case 123: return 43;
    case 125: return 44;
    default: return item;
    }
}

void FrameParser::parseSetModeItem(const std::uint8_t* f, int n) {
    if (dataBytes(n) < 2) return;
    // The item number is the two BCD bytes at f[6] and f[7]. have counts the bytes after them: 6
    // header bytes, 2 item bytes and FD make n-9.
    const int item = setModeItemFor(Bcd2ToNumber(f + 6));
    if (item < 0) return;
    const std::uint8_t* v = f + 8;
    const int have = n - 9;  // value bytes before FD
    // Each item's answer carries exactly the value bytes of its kind; any other length is not
    // that item's answer and changes nothing.
    auto need = [have](int count) { return have == count; };
    // d is the first value byte as it stands, b1 that byte read as BCD and raw the first two read
    // as BCD; each is 0 when the value is too short.
    const int d = have >= 1 ? v[0] : 0;
    const int b1 = have >= 1 ? Bcd1ToNumber(v[0]) : 0;
    const int raw = have >= 2 ? Bcd2ToNumber(v) : 0;
    const bool sending = state_.levelSending;
    const bool setting = panel_.isOpen(RigWindow::SettingDialog);
    const bool cw = panel_.cwSettingsOpen();

    switch (item) {
    case 1:
        if (!need(2)) return;
        state_.rfPowerLevel = LevelToPercent(raw);
        panel_.setText(RigWindow::Main, 1010, percentText(state_.rfPowerLevel));
        break;
    case 3: case 4: case 5: case 6: case 7: case 8: {
        static constexpr int kCombos[] = {1336, 1337, 1340, 1341, 1342, 1343};
        // Item 3 selects the first combo and item 8 the last.
        if (setting && need(1)) panel_.selectEntry(RigWindow::SettingDialog, kCombos[item - 3], d);
        break;
    }
    case 10: case 11: case 12: {
        static constexpr int kCombos[] = {1288, 1289, 1291};
        if (need(1)) panel_.selectEntry(RigWindow::SetModePage, kCombos[item - 10], d);
        break;
    }
    case 13: case 14: case 15:
        if (cw && need(2)) panel_.cwSettingReply(item, raw);
        break;
    case 16: case 78: case 79: case 102: case 103: case 104: case 105:
        if (cw && need(1)) panel_.cwSettingReply(item, d);
        break;
    case 100: case 101:
        if (cw && need(1)) panel_.cwSettingReply(item, b1);
        break;
    case 36:
        if (need(1)) panel_.setChecked(RigWindow::SetModePage, 1313, d != 0);
        break;
    case 39:
        // The year kept here is the one item 40 shows with its month and day, so item 39 must be
        // read before item 40 or the date carries an older year.
        if (need(2)) state_.clockYear = raw;
        break;
    case 40:
        if (need(2)) panel_.showClockDate(state_.clockYear, b1, Bcd1ToNumber(v[1]));
        break;
    case kItemDate7100:
        // The IC-7100 date holds the year in two bytes, then the month and the day.
        if (!need(4)) return;
        state_.clockYear = raw;
        panel_.showClockDate(state_.clockYear, Bcd1ToNumber(v[2]), Bcd1ToNumber(v[3]));
        break;
    case 41:
        if (need(2)) panel_.showClockTime(b1, Bcd1ToNumber(v[1]));
        break;
    case 42:
        if (need(1)) panel_.showClock2Enabled(d != 0);
        break;
    case 43:
        if (need(3)) panel_.showClock2Offset(b1, Bcd1ToNumber(v[1]), v[2] != 0);
        break;
    case 44:
        if (need(1)) panel_.selectEntry(RigWindow::SetModePage, 1300, d);
        break;
    case 51:
        if (setting && need(1)) panel_.selectEntry(RigWindow::SettingDialog, 1335, d);
        break;
    case 55: case 56: case 57: case 58:
        if (need(3)) {
            // Three BCD bytes, lowest first, divided by 10: bytes 50 34 12 give 123450, stored as
            // 12345 together with the item number.
            state_.settingReply =
                (Bcd1ToNumber(v[2]) * 10000 + Bcd1ToNumber(v[1]) * 100 + Bcd1ToNumber(v[0])) / 10;
            state_.settingReplyItem = item;
        }
        break;
    case 65:
        if (!need(2)) return;
        state_.speechLevel = LevelToPercent(raw);
        // These items store the value and update their text even while a level is being sent; only
        // the slider waits.
        if (!sending) panel_.setSlider(RigWindow::Main, 1024, state_.speechLevel);
        break;
    case 112:
        if (!need(2)) return;
        state_.nbLevel = LevelToPercent(raw);
        panel_.setText(RigWindow::Main, 1286, percentText(state_.nbLevel));
        if (!sending) panel_.setSlider(RigWindow::Main, 1275, state_.nbLevel);
        break;
    case 113:
        if (!need(2)) return;
        state_.nbWidth = LevelToPercent(raw);
        panel_.setText(RigWindow::Main, 1288, percentText(state_.nbWidth));
        if (!sending) panel_.setSlider(RigWindow::Main, 1277, state_.nbWidth);
        break;
    case 114:
        if (!need(1)) return;
        state_.nrLevel = b1;
        panel_.setText(RigWindow::Main, 1290, QString::number(b1));
        if (!sending) panel_.setSlider(RigWindow::Main, 1280, b1);
        break;
    case 117:
        if (need(1)) panel_.setSlider(RigWindow::Main, 1021, b1);
        break;
    default: break;
    }
}

void FrameParser::parseTone(const std::uint8_t* f, int n) {
    // Each tone answer needs three data bytes: 00 and 01 fill the two tone frequency fields, and
    // 02 the DTCS code text.
    if (dataBytes(n) != 3) return;
    switch (f[5]) {
    case 0x00: panel_.setValue(RigWindow::Main, 1011, ToneBcdToHz(f + 6)); break;
    case 0x01: panel_.setValue(RigWindow::Main, 1013, ToneBcdToHz(f + 6)); break;
    case 0x02: panel_.setText(RigWindow::Main, 1014, DtcsBcdToText(f + 6)); break;
    default: break;
    }
}

bool FrameParser::setTransmitState(bool transmitting) {
    // Returns false when the state is unchanged; on a release the power text goes back to the set
    // power level.
    if ((transmitting ? 1 : 0) == state_.rigTransmitting) return false;
    state_.rigTransmitting = transmitting ? 1 : 0;
    panel_.ddeSetRadioState(transmitting);
    if (!transmitting) panel_.setText(RigWindow::Main, 1010, percentText(state_.rfPowerLevel));
    return true;
}

void FrameParser::parseTransmit(const std::uint8_t* f, int n) {
    if (dataBytes(n) != 1) return;
    if (f[5] == 0x00) {
        // What the radio said before the program's last key or release reached it: the state
        // the program told it stands.
        if (age_.beforeTransmitSet) return;
        const bool transmitting = f[6] == 0x01;
        // Only a change of state acts: every poll step reads 1C 00, and a step started for
        // each answer would keep the link busy with polling.
        if (!setTransmitState(transmitting)) return;
        // Without an initialised PTT window the new state is still recorded, but no poll step or
        // frequency read follows.
        if (!panel_.pttWindowInitialised()) return;
        if (transmitting) {
            // A key starts one poll step at once.
            if (poller_) poller_->pollStep();
            panel_.pttWindowTransmitting(true);
        } else {
            panel_.pttWindowTransmitting(false);
            // The frequency 100 ms later, read from the event loop: the parser does not wait in a
            // nested one, where the next answer or a remote request would be handled inside it.
            QTimer::singleShot(100, &later_, [this] {
                if (state_.closing) return;
                std::array<std::uint8_t, 255> buffer{};
                link_.sendCommand(0x03, 0x00, buffer.data(), false);
            });
        }
    } else if (f[5] == 0x01) {
        // Sub-command 01 checks the PTT window's box when the value is 02.
        if (panel_.pttWindowInitialised()) panel_.setChecked(RigWindow::PttWindow, 1029, f[6] == 0x02);
    }
}

}  // namespace vyx
