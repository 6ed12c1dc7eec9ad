#pragma once
// What a text copied to the clipboard asks of the radio while clipboard tuning is on: key or
// unkey the transmitter (the text begins with one of the two marker texts), or tune to the
// number the text begins with ("14074.0 JA1XYZ FT8", "14074kHz"). A text that does not begin
// with a number, a call sign before the number among them, asks nothing.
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
