// What a copied text asks of the radio: the PTT markers only as the whole text, a frequency only
// from a number or a spot line, in the radio's limits, with the configured decimal mark.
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
        {"  7010.1\r\n", '.', 1000, K::Tune, 7010100},
        {"14074.0 JA1XYZ FT8 -12dB", '.', 1000, K::Tune, 14074000},
        {"DX de K1ABC:     14074.0  JA1XYZ       FT8 CQ            1234Z", '.', 1000, K::Tune, 14074000},
        {"DX de K1ABC :  7010.5  W1AW", '.', 1000, K::Tune, 7010500},
        {"14.074,5", ',', 1000, K::Tune, 14074500},
        {"14074,5 DL1ABC", ',', 1000, K::Tune, 14074500},
        {"14074000", '.', 1, K::Tune, 14074000},
        {"K1ABC 14074,0", ',', 1000, K::Nothing, 0},   // a call sign's digits are no frequency
        {"K1ABC 14074.0", '.', 1000, K::Nothing, 0},
        {"W1AW", '.', 1000, K::Nothing, 0},
        {"14074.0.1", '.', 1000, K::Nothing, 0},
        {"14074,0,1", ',', 1000, K::Nothing, 0},
        {"", '.', 1000, K::Nothing, 0},
        {"20", '.', 1000, K::Nothing, 0},              // 20 kHz: below the radio
        {"470000", '.', 1000, K::Nothing, 0},          // above it
        {"30", '.', 1000, K::Tune, 30000},             // the limits are included
        {"@[on]@", '.', 1000, K::PttOn, 0},
        {"  @[off]@\n", '.', 1000, K::PttOff, 0},
        {"@[on]@ and more text", '.', 1000, K::Nothing, 0},  // a marker keys only as the whole text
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
}
