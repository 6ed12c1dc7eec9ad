#pragma once
// One line of Skeds.Dat: thirteen fields, each followed by " ~ ": the UTC stamp "%Y%m%d%H%M",
// the description, VFO A frequency, mode and filter, VFO B frequency, mode and filter, SPLIT or
// NOSPLIT, "VFO A" or "VFO B", the recording choice, its minutes and the power-off choice (the
// last three may be missing and read as 0).
#include <QString>
#include <QStringList>

namespace vyx {

struct SkedEntry {
    QString stamp;
    QString description;
    long long freqA = 0;
    QString modeA;
    int filterA = 1;
    long long freqB = 0;
    QString modeB;
    int filterB = 1;
    bool split = false;
    bool vfoAActive = true;
    int record = 0;       // 0 No Record, 1 Record, 2 Record SQL
    int recMinutes = 0;   // 0: no limit
    int powerOff = 0;     // 0 OFF, 1..4: 30..120 minutes
};

// The fields of a line cut at its " ~ " separators.
QStringList SkedFields(const QString& line);
// False when one of the first ten fields is missing.
bool ParseSked(const QString& line, SkedEntry* entry);
// The stamp of a line: the text before its first " ~".
QString SkedStamp(const QString& line);

}  // namespace vyx
