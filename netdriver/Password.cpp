/*
 * Scrambles a password by XORing each byte with a six-byte table, always cutting the text at its
 * first zero byte, and turns scrambled bytes and tables to and from hex. ScramblePassword both
 * scrambles and unscrambles, and PasswordSurvivesScrambling uses it to test a password before it
 * is sent.
 */
#include "netdriver/Password.h"

#include <QString>

namespace vyx::net {

ScrambleTable defaultScrambleTable() { return {0x5A, 0x3C, 0x71, 0x0F, 0x66, 0x29}; }

QByteArray defaultPassword() { return QByteArrayLiteral("OSTREL"); }

namespace {
QByteArray upToZero(const QByteArray& text) {
    // With no zero byte the whole text is returned.
    const qsizetype zero = text.indexOf('\0');
    return zero < 0 ? text : text.left(zero);
}
}  // namespace

QByteArray ScramblePassword(const QByteArray& text, const ScrambleTable& table) {
    QByteArray out = upToZero(text);
    for (qsizetype i = 0; i < out.size(); ++i) {
        out[i] = char(std::uint8_t(out[i]) ^ table[std::size_t(i % 6)]);
        // A byte equal to its table byte XORs to zero, so the result stops there and stays
        // zero-free.
        if (out[i] == '\0') {
            out.truncate(i);
            break;
        }
    }
    return out;
}

bool PasswordSurvivesScrambling(const QByteArray& text, const ScrambleTable& table) {
    const QByteArray plain = upToZero(text);
    // The result is shorter exactly when some byte turned into zero.
    return ScramblePassword(plain, table).size() == plain.size();
}

QByteArray PasswordToHex(const QByteArray& scrambled) { return upToZero(scrambled).toHex().toUpper(); }

namespace {
// Hex digit pairs only; false for anything else.
bool decodeHex(const QString& hex, QByteArray* out) {
    const QString t = hex.trimmed();
    if (t.size() % 2 != 0)
        return false;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    *out = QByteArray::fromHex(t.toLatin1());
    return true;
}
}  // namespace

QByteArray PasswordFromHex(const QString& hex) {
    QByteArray bytes;
    if (!decodeHex(hex, &bytes))
        return {};
    // The 256-byte limit applies after the cut at the first zero.
    return upToZero(bytes).left(256);
}

ScrambleTable ScrambleTableFromHex(const QString& hex, const ScrambleTable& fallback) {
    QByteArray bytes;
    // Six bytes means exactly 12 hex digits once the text is trimmed.
    if (!decodeHex(hex, &bytes) || bytes.size() != 6)
        return fallback;
    ScrambleTable t{};
    for (int i = 0; i < 6; ++i)
        t[std::size_t(i)] = std::uint8_t(bytes[i]);
    return t;
}

}  // namespace vyx::net
