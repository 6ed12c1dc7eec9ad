// What a copied text asks of the radio: the PTT markers at its start, otherwise the number it
// begins with as a frequency in the radio's limits, with the configured decimal mark.
#include "mainwindow/PanelClipboard.h"

#include <gtest/gtest.h>

using namespace vyx;

TEST(ClipboardText, Requests) {
    using K = ClipboardRequest;
    struct Case {
        const char* text;
        char mark;
        int multiplier;
        K::Kind kind;
        int hz;
    };
    const Case cases[] = {
        {"14074.0", '.', 1000, K::Tune, 14074000},
        {"7010", '.', 1000, K::Tune, 7010000},
        // Rounded to the hertz: neither number is exact in binary, and its product with the
        // multiplier lies just below the whole hertz.
        {"  2048.2\r\n", '.', 1000, K::Tune, 2048200},   // not 2048199
        {"2.002", '.', 1000000, K::Tune, 2002000},       // not 2001999
        {"14074.0 JA1XYZ FT8 -12dB", '.', 1000, K::Tune, 14074000},
        {"14074kHz", '.', 1000, K::Tune, 14074000},      // the number the text begins with
        {"14.074MHz", '.', 1000000, K::Tune, 14074000},
        {"14074.0.1", '.', 1000, K::Tune, 14074000},
        {"7.01e3", '.', 1000, K::Tune, 7010000},
        {"1e999", '.', 1000, K::Nothing, 0},             // too large for a number
        {"DX de K1ABC:     14074.0  JA1XYZ       FT8", '.', 1000, K::Nothing, 0},
        {"K1ABC 14074.0", '.', 1000, K::Nothing, 0},
        {"W1AW", '.', 1000, K::Nothing, 0},
        {"", '.', 1000, K::Nothing, 0},
        {"20", '.', 1000, K::Nothing, 0},                // 20 kHz: below the radio
        {"470000", '.', 1000, K::Nothing, 0},            // above it
        {"30", '.', 1000, K::Tune, 30000},               // the limits are included
        {"14074000", '.', 1, K::Tune, 14074000},
        // Another decimal mark: dots group the thousands.
        {"14.074,5", ',', 1000, K::Tune, 14074500},
        {"14074,5kHz", ',', 1000, K::Tune, 14074500},
        {"14074,0,1", ',', 1000, K::Tune, 14074000},
        // Only the number at the start: no digits of a call sign before or after it.
        {"K1ABC 14074,0", ',', 1000, K::Nothing, 0},
        {"14074,5 DL1ABC", ',', 1000, K::Tune, 14074500},
        // The markers at the start of the text, over their own length.
        {"@[on]@", '.', 1000, K::PttOn, 0},
        {"@[off]@\n", '.', 1000, K::PttOff, 0},
        {"@[on]@ 14074", '.', 1000, K::PttOn, 0},
        {"@[off]@14074", ',', 1000, K::PttOff, 0},
        {"@[on]", '.', 1000, K::Nothing, 0},
        {"  @[off]@", '.', 1000, K::Nothing, 0},
        {"see @[on]@", '.', 1000, K::Nothing, 0},
    };
    for (const Case& c : cases) {
        ClipboardSettings s;
        s.decimalMark = c.mark;
        s.multiplier = c.multiplier;
        const ClipboardRequest r = readClipboardText(QString::fromLatin1(c.text), s);
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.hz, c.hz) << c.text;
    }
}

TEST(ClipboardText, MarkersFromTheSettings) {
    ClipboardSettings s;
    s.pttOn = QStringLiteral("TX!");
    s.pttOff = QStringLiteral("RX!");
    EXPECT_EQ(readClipboardText(QStringLiteral("TX!"), s).kind, ClipboardRequest::PttOn);
    EXPECT_EQ(readClipboardText(QStringLiteral("RX!"), s).kind, ClipboardRequest::PttOff);
    EXPECT_EQ(readClipboardText(QStringLiteral("@[on]@"), s).kind, ClipboardRequest::Nothing);
    EXPECT_EQ(readClipboardText(QStringLiteral("tx!"), s).kind, ClipboardRequest::Nothing);

    // A marker left empty matches no text: copying would otherwise key the transmitter.
    s.pttOn.clear();
    s.pttOff.clear();
    EXPECT_EQ(readClipboardText(QStringLiteral("7010"), s).kind, ClipboardRequest::Tune);
    EXPECT_EQ(readClipboardText(QStringLiteral("hello"), s).kind, ClipboardRequest::Nothing);
}
