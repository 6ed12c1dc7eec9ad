#pragma once
// The front panel's conversions and limits, needing no window: frequency steps, filter width
// codes, passband shift levels, AGC speeds and time constants.
#include <QString>

#include <cstdint>

namespace vyx {

// The frequency the radio transmits on: main + offset with DUP +, main - offset with DUP -.
// The offset is given in kHz and counted in whole Hz.
int duplexTxFrequency(int mainHz, double offsetKHz, bool dupPlus, bool dupMinus);

}  // namespace vyx

namespace vyx::panel {

// The display's value truncated to whole Hz, plus delta, kept within [lower, upper].
int SteppedFrequency(double displayHz, int deltaHz, int lower, int upper);

// The step (1 .. 100,000,000 Hz) of a wheel turn at pointer x, given the left edges of the nine
// "+" buttons from the 1 Hz one to the 100 MHz one: the button nearest to the pointer among
// those whose left edge is at or left of x. 0 when x lies left of every button.
int WheelStepAt(int x, const int leftEdges[9]);

bool IsFmOrWfm(std::uint8_t mode);

// Filter width codes of 1A 03.
int FilterWidthToHz(std::uint8_t mode, int index);
int HzToFilterWidth(std::uint8_t mode, int hz);
struct WidthRange {
    int low = 0, high = 0;
};
WidthRange FilterWidthRange(std::uint8_t mode);
// The next width index up or down from the width shown, within the mode's range; -1 at the
// ends. The radio only has the widths of its index table, so steps go from index to index.
int SteppedWidthIndex(std::uint8_t mode, int currentHz, bool up);
// The default width of a filter (1..3) in LSB, USB, AM, CW and RTTY; 0 in other modes.
int DefaultFilterWidth(std::uint8_t mode, int filter);
// "%d Hz" below 1000 Hz, else "%.1f KHz".
QString FormatFilterWidth(int hz);

// Passband tuning: the shift limit L (25 % of the width), the step s (100 Hz in AM, 25 Hz
// otherwise) and k = L / s.
struct PbtScale {
    int limit = 0, step = 25, k = 0;
};
PbtScale PbtScaleFor(std::uint8_t mode, int widthHz);
int PbtLevelToHz(const PbtScale& s, int level);
// With k = 0 (a width too narrow for one step) only 0, -L and +L exist: a shift goes to the
// nearest of them.
int HzToPbtLevel(const PbtScale& s, int hz);
// "%+d Hz" below 1000 Hz (negative ones included), "%+.1f KHz" from 1000 Hz on.
QString FormatShift(int hz);

// AGC speeds 0..3: "AGC-X", "AGC-F", "AGC-M", "AGC-S"; empty for other values.
QString AgcSpeedText(int speed);
constexpr int kAgcTimeConstantMax = 13;
// The label of a time-constant code ("OFF", "0.1" .. "8.0"); in AM a code above 0 shows the
// entry two further on. Codes outside 0..13 are held at the nearest end.
QString AgcTimeConstantLabel(std::uint8_t mode, int code);
// The code one step up or down, held within 0..13.
int SteppedAgcTimeConstant(int code, bool up);
// The code for a time typed in whole seconds (0 is OFF).
int AgcTimeConstantForSeconds(std::uint8_t mode, int seconds);
// The highest time (s) a person may type: 6, in AM 8.
int AgcTimeConstantMaxSeconds(std::uint8_t mode);

}  // namespace vyx::panel
