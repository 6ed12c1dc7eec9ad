#pragma once
// The password as it travels to the server and as it is stored: XORed with a six-byte table.
// The same operation unscrambles. The table and the default password are settings (with the
// values below as defaults), because the server must use the same table.
#include <QByteArray>

#include <array>
#include <cstdint>

namespace vyx::net {

using ScrambleTable = std::array<std::uint8_t, 6>;

ScrambleTable defaultScrambleTable();
QByteArray defaultPassword();  // "OSTREL"

// XOR byte i with table[i % 6]; the text ends at its first zero byte, before and after.
QByteArray ScramblePassword(const QByteArray& text, const ScrambleTable& table);

// False when a character equals the table byte of its position: scrambling would turn it into
// a zero byte and cut the password short, so it cannot be sent.
bool PasswordSurvivesScrambling(const QByteArray& text, const ScrambleTable& table);

// "0A1B..." (two upper-case hex digits per byte) and back. A text holding anything but hex
// digit pairs reads as empty; reading stops at the first zero byte and after 256 bytes.
QByteArray PasswordToHex(const QByteArray& scrambled);
QByteArray PasswordFromHex(const QString& hex);

// A table from 12 hex digits; `fallback` when the text is not exactly that.
ScrambleTable ScrambleTableFromHex(const QString& hex, const ScrambleTable& fallback);

}  // namespace vyx::net
