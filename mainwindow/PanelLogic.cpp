/*
 * Pure conversions behind the front panel: the duplex transmit frequency, frequency stepping,
 * filter width codes and their Hz, passband shift levels, and AGC labels and time-constant codes.
 * Each function takes plain numbers and a mode code and keeps no state, so the calls can come in
 * any order. The width and shift functions come in pairs, and each mode's range or scale bounds
 * both directions.
 */
#include "mainwindow/PanelLogic.h"

#include "mainwindow/RigState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vyx {

int duplexTxFrequency(int mainHz, double offsetKHz, bool dupPlus, bool dupMinus) {
    // Truncates toward zero: 0.6 kHz gives 600 Hz, 0.0015 kHz gives 1 Hz. With both flags set,
    // plus wins.
    const int offset = static_cast<int>(offsetKHz * 1000.0);
    if (dupPlus) return mainHz + offset;
    if (dupMinus) return mainHz - offset;
    return mainHz;
}

}  // namespace vyx

namespace vyx::panel {

int SteppedFrequency(double displayHz, int deltaHz, int lower, int upper) {
    // Adds in long long so that a delta near the int limits cannot overflow before the clamp;
    // 7,074,000.9 Hz plus 10 gives 7,074,010.
    long long v = static_cast<long long>(displayHz) + deltaHz;
    if (v < lower) v = lower;
    if (v > upper) v = upper;
    return static_cast<int>(v);
}

int WheelStepAt(int x, const int leftEdges[9]) {
    // The nearest button whose left edge is at or left of the pointer: with the 1 Hz button on
    // the right this is the first one found from the 1 Hz button on.
    int step = 0, best = 0;
    bool found = false;
    // s grows with i, from 1 for the first edge to 100,000,000 for the ninth, which still fits in
    // an int.
    for (int i = 0, s = 1; i < 9; ++i, s *= 10) {
        if (leftEdges[i] > x) continue;
        if (!found || leftEdges[i] > best) {
            best = leftEdges[i];
            step = s;
            found = true;
        }
    }
    return step;
}

bool IsFmOrWfm(std::uint8_t m) { return m == mode::kFm || m == mode::kWfm; }

int FilterWidthToHz(std::uint8_t m, int index) {
    if (m == mode::kAm) return (index + 1) * 200;
    // Codes 0..9 go in 50 Hz steps (0 is 50 Hz, 9 is 500 Hz), and later codes in 100 Hz steps (10
    // is 600 Hz, 40 is 3600 Hz).
    return index <= 9 ? (index + 1) * 50 : (index - 4) * 100;
}

int HzToFilterWidth(std::uint8_t m, int hz) {
    if (m == mode::kAm) return (hz - 200) / 200;
    // The inverse rounds down between codes: 550 Hz gives 9 (500 Hz), and 650 Hz gives 10 (600
    // Hz).
    return hz <= 500 ? (hz - 50) / 50 : (hz + 400) / 100;
}

WidthRange FilterWidthRange(std::uint8_t m) {
    if (m == mode::kAm) return {200, 10000};
    if (m == mode::kRtty || m == mode::kRttyR) return {50, 2700};
    return {50, 3600};
}

int SteppedWidthIndex(std::uint8_t m, int currentHz, bool up) {
    const WidthRange r = FilterWidthRange(m);
    // For example, RTTY's 50..2700 Hz becomes codes 0..31.
    const int low = HzToFilterWidth(m, r.low), high = HzToFilterWidth(m, r.high);
    // A width between two codes counts as the code below it.
    const int index = std::clamp(HzToFilterWidth(m, currentHz), low, high);
    const int next = index + (up ? 1 : -1);
    if (next < low || next > high) return -1;
    return next;
}

int DefaultFilterWidth(std::uint8_t m, int filter) {
    if (filter < 1 || filter > 3) return 0;
    static const int kSsb[3] = {3000, 2400, 1800}, kAm[3] = {9000, 6000, 3000}, kCw[3] = {1200, 500, 250},
                     kRtty[3] = {2400, 500, 250};
    switch (m) {
    case mode::kLsb:
    case mode::kUsb: return kSsb[filter - 1];
    case mode::kAm: return kAm[filter - 1];
    case mode::kCw: return kCw[filter - 1];
    case mode::kRtty: return kRtty[filter - 1];
    default: return 0;
    }
}

QString FormatFilterWidth(int hz) {
    // 2400 gives "2.4 KHz".
    if (hz < 1000) return QString::asprintf("%d Hz", hz);
    return QString::asprintf("%.1f KHz", hz / 1000.0);
}

PbtScale PbtScaleFor(std::uint8_t m, int widthHz) {
    PbtScale s;
    // Integer math: a 2400 Hz width gives limit 600, step 25 and k 24. A 50 Hz width gives limit
    // 12 and k 0.
    s.limit = widthHz * 25 / 100;
    s.step = m == mode::kAm ? 100 : 25;
    s.k = s.limit / s.step;
    return s;
}

namespace {
int roundHalfUp(float v) { return static_cast<int>(v + 0.5f); }
}  // namespace

int PbtLevelToHz(const PbtScale& s, int level) {
    if (level == 128) return 0;
    if (level <= 0) return -s.limit;
    if (level >= 255) return s.limit;
    // Levels span 0..255 around 128, and the upper side counts from 127. With k 24, level 64 gives
    // round(12) × 25 = -300 Hz, and level 191 gives +300 Hz.
    if (level < 128) return -(roundHalfUp(static_cast<float>(std::abs(level - 128)) * s.k / 128.0f) * s.step);
    return roundHalfUp(static_cast<float>(level - 127) * s.k / 128.0f) * s.step;
}

int HzToPbtLevel(const PbtScale& s, int hz) {
    if (hz == 0) return 128;
    if (hz >= s.limit) return 255;
    if (hz <= -s.limit) return 0;
    if (s.k == 0) {
        // No step fits into the limit: the centre or an end, whichever lies nearer.
        if (2 * std::abs(hz) < s.limit) return 128;
        return hz < 0 ? 0 : 255;
    }
    // n counts levels back from the nearer end. With limit 600 and 300 Hz, 300/24 × 128/25 = 64,
    // so +300 gives 191 and -300 gives 65, which map back to ±300.
    const int n = roundHalfUp(static_cast<float>(s.limit - std::abs(hz)) / s.k * 128.0f / s.step);
    return hz < 0 ? std::clamp(n + 1, 0, 255) : std::clamp(255 - n, 0, 255);
}

QString FormatShift(int hz) {
    // Shifts below 1000 Hz, every negative one included, are written in Hz.
    if (hz < 1000) return QString::asprintf("%+d Hz", hz);
    return QString::asprintf("%+.1f KHz", hz / 1000.0);
}

QString AgcSpeedText(int speed) {
    static const char* const kTexts[4] = {"AGC-X", "AGC-F", "AGC-M", "AGC-S"};
    if (speed < 0 || speed > 3) return {};
    return QString::fromLatin1(kTexts[speed]);
}

namespace {
const char* const kTimeLabels[16] = {"OFF", "0.1", "0.2", "0.3", "0.5", "0.8", "1.2", "1.6",
                                     "2.0", "2.5", "3.0", "4.0", "5.0", "6.0", "7.0", "8.0"};
const double kTimeValues[16] = {0, 0.1, 0.2, 0.3, 0.5, 0.8, 1.2, 1.6, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
}  // namespace

QString AgcTimeConstantLabel(std::uint8_t m, int code) {
    code = std::clamp(code, 0, kAgcTimeConstantMax);
    int entry = code;
    // AM reads two entries further on: code 1 shows "0.3" and code 13 shows "8.0", while other
    // modes end at "6.0".
    if (m == mode::kAm && code > 0) entry = code + 2;
    return QString::fromLatin1(kTimeLabels[std::min(entry, 15)]);
}

int SteppedAgcTimeConstant(int code, bool up) {
    code = std::clamp(code, 0, kAgcTimeConstantMax);
    if (up && code < kAgcTimeConstantMax) return code + 1;
    if (!up && code > 0) return code - 1;
    return code;
}

int AgcTimeConstantForSeconds(std::uint8_t m, int seconds) {
    if (seconds <= 0) return 0;
    int found = -1;
    // Takes the first entry that equals the seconds or lies just below them: 1 s gives entry 5
    // ("0.8"), and 3 s gives entry 10, which becomes 8 in AM.
    for (int i = 1; i <= 14; ++i) {
        if (kTimeValues[i] == seconds || (kTimeValues[i] < seconds && kTimeValues[i + 1] > seconds)) {
            found = i;
            break;
        }
    }
    // Longer than the table: the longest time the mode has (in AM too, where the label table
    // ends two entries earlier).
    if (found < 0) return kAgcTimeConstantMax;
    // Takes off the AM labels' two-entry shift.
    if (m == mode::kAm && found > 2) found -= 2;
    return std::min(found, kAgcTimeConstantMax);
}

// Matches the labels of code 13: "8.0" in AM and "6.0" elsewhere.
int AgcTimeConstantMaxSeconds(std::uint8_t m) { return m == mode::kAm ? 8 : 6; }

}  // namespace vyx::panel
