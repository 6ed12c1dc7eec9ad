#pragma once
// Number and code conversions between panel values and CI-V data bytes.
//
// Packed BCD holds two decimal digits per byte, the high nibble the more significant one.
// Frequencies travel as five BCD bytes, least significant byte first; two-byte values
// (levels 0000-0255, set-mode values, memory numbers, tones in tenths of Hz, DTCS codes)
// most significant byte first.
#include <QString>

#include <cstdint>

namespace vyx {

// hz as five BCD bytes, least significant first. Outside [lowerLimit, upperLimit] (inclusive)
// the five bytes are zero and the result is 0; otherwise the result is hz.
int FrequencyToBcd(int hz, std::uint8_t out[5], int lowerLimit, int upperLimit);

// The BCD value of a radio answer, read from its highest byte down:
//   length 11: bytes 9..5 (frequency answer FE FE E0 addr cmd b0..b4 FD)
//   length 9:  bytes 7..5 (offset answer of 0C)
//   length 5:  bytes 4..0 (a bare five-byte frequency)
// Reading stops at the first nibble that is not a decimal digit. Other lengths give 0.
int BcdToNumber(const std::uint8_t* frame, int length);

// value (0-9999) as two BCD bytes, most significant first: 128 -> 01 28.
void NumberToBcd2(std::uint8_t out[2], int value);
// value (0-99) as one BCD byte.
void NumberToBcd1(std::uint8_t out[1], int value);
// Two BCD bytes (most significant first) back to a number; a non-digit nibble counts as 0.
int Bcd2ToNumber(const std::uint8_t in[2]);
// One BCD byte back to a number; a non-digit nibble counts as 0.
int Bcd1ToNumber(std::uint8_t in);

// CI-V mode codes: 00 LSB, 01 USB, 02 AM, 03 CW, 04 RTTY, 05 FM, 06 WFM, 07 CW-R, 08 RTTY-R, 17h DV.
// Exact, case-sensitive names; -1 / "" when unknown.
int ModeNameToCode(const QString& name);
QString ModeCodeToName(int code);

// Level byte 0-255 <-> percent on the 256-per-100 scale, rounded half up.
int LevelToPercent(int level);
int PercentToLevel(int percent);

// The filter number shown on the Filter button: the value of the last character of its text
// (for example "FIL2" -> 2); 0 when that character is no digit.
int FilterNumberFromText(const QString& buttonText);

// CTCSS tones (50 entries, 67.0 .. 254.1 Hz) and DTCS codes (104 entries, 023 .. 754).
constexpr int kToneCount = 50;
constexpr int kDtcsCount = 104;
extern const double kToneTable[kToneCount];
extern const int kDtcsTable[kDtcsCount];  // octal digits held as a decimal number (23 = "023")

// Tone data bytes 00 hh ll (tenths of Hz in BCD) -> Hz: 00 08 85 -> 88.5.
double ToneBcdToHz(const std::uint8_t bytes[3]);
// A table tone written "%.1f": the exact entry, or the entry below the first one above the
// value; ',' counts as '.'; anything outside the table or not a number gives "67.0".
QString NormalizeToneText(const QString& text);
// The normalised tone as 00 hh ll.
void ToneTextToBcd(const QString& text, std::uint8_t out[3]);

// DTCS data bytes (polarity: high nibble transmit, low nibble receive, 1 = reversed; then the
// code as two BCD bytes) -> "ccc-TR", for example 01 07 54 -> "754-NR".
QString DtcsBcdToText(const std::uint8_t bytes[3]);
// A table code in the form "ccc-TR"; texts shorter than six characters give "023-NN".
QString NormalizeDtcsText(const QString& text);
// The normalised DTCS text as data bytes: "025-RN" -> 10 00 25.
void DtcsTextToBcd(const QString& text, std::uint8_t out[3]);

// Duplex offset in kHz (0-9999) as the sub-command and two data bytes of CI-V 0D:
// 600 -> 00 | 60 00, 1234 -> 40 | 23 01.
void DuplexOffsetToBcd(int kHz, std::uint8_t& sub, std::uint8_t data[2]);

}  // namespace vyx
