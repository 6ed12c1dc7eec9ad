#pragma once
// What a text copied to the clipboard asks of the radio while clipboard tuning is on: key or
// unkey the transmitter (the whole text is one of the two marker texts), or tune to a frequency
// (the text is a number, or a spot line that begins with one: "14074.0 JA1XYZ FT8" or
// "DX de K1ABC:  14074.0  JA1XYZ ..."). Anything else, a call sign run into a number among
// them, asks nothing.
#include <QString>

namespace vyx {

struct ClipboardSettings {
    QString pttOn = QStringLiteral("@[on]@");
    QString pttOff = QStringLiteral("@[off]@");
    char decimalMark = '.';  // [Cluster] Decimale
    int multiplier = 1000;   // [Cluster] Moltiplicatore: from the copied number to Hz
    int lowerLimit = 30000;  // the radio's limits, Hz
    int upperLimit = 469999999;
};

struct ClipboardRequest {
    enum Kind { Nothing, PttOn, PttOff, Tune };
    Kind kind = Nothing;
    int hz = 0;
};

ClipboardRequest readClipboardText(const QString& text, const ClipboardSettings& settings);

}  // namespace vyx
