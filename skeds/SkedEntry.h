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

#include "shared/DataLimits.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <limits>

namespace vyx {

// A line from its fields: each field followed by " ~ ".
QString JoinSkedFields(const QStringList& fields);
// The bytes of a line as Skeds.Dat holds it: one line, whatever the text holds (encodeLine).
QByteArray SkedLineBytes(const QString& line);

// The room of a description in a line of limits::kLineBytes: the other twelve fields with their
// separators take at most 114 bytes (the stamp 12, two frequencies "9.999.999.999" of 13, two
// modes of up to 8, two filters, "NOSPLIT", "VFO A", the recording and power-off choices, the
// minutes "9.999", thirteen " ~ "), and a recurring copy adds " r->" and up to ten digits.
inline constexpr int kSkedOtherFieldsBytes = 12 + 2 * (13 + 8 + 1) + 7 + 5 + 1 + 5 + 1 + 13 * 3;
inline constexpr int kRecurrenceSuffixBytes = 14;
inline constexpr int kSkedDescriptionBytes = int(limits::kLineBytes) - kSkedOtherFieldsBytes - kRecurrenceSuffixBytes;
// The description of a line (its second field), empty when it has none.
QString SkedDescription(const QString& line);

// The check of a sked's frequencies against the radio's limits: 0 when they pass, else the
// message to show: 118 both outside the limits; with split 116 (VFO A) or 117 (VFO B) when one
// of them is outside (a split sked transmits on VFO B, so both must lie within the limits).
int SkedLimitMessage(long long freqA, long long freqB, bool split, long long lower, long long upper);

// Inserts `line` into the sorted list and returns its index. Lists of skeds sort by their text,
// letters without regard to case: by UTC stamp, then description.
int InsertSkedLine(QStringList& list, const QString& line);
// The index of the first line with this stamp / description (any case), or -1.
int FindSkedByStamp(const QStringList& list, const QString& stamp);
int FindSkedByDescription(const QStringList& list, const QString& description);

// Recurring copies of one sked.
struct RecurrenceRequest {
    QString description;      // without suffix, "~" already replaced
    QStringList otherFields;  // fields 3..13 as the page writes them
    QDateTime first;          // the sked's UTC date and minute
    QDateTime end;            // the last moment a copy may have (UTC)
    int intervalDays = 1;
    bool weekday[7] = {true, true, true, true, true, true, true};  // Sunday = 0 .. Saturday = 6
};
// 0, or the message that refuses the request: 1337 (end less than a day after the sked),
// 1338 (interval below 1).
int CheckRecurrence(const RecurrenceRequest& r);
// The copies, in order: "stamp ~ description r->N ~ fields...". N counts every round, also
// those on days not ticked. Dates step in UTC, so the copies keep the UTC hour and minute
// across a daylight-saving change of the local zone. At most `maxCopies` of them.
QStringList RecurringLines(const RecurrenceRequest& r, qint64 maxCopies = std::numeric_limits<qint64>::max());
// How many copies RecurringLines makes, counted without making them.
qint64 CountRecurringCopies(const RecurrenceRequest& r);

// What a recurrence run does to a list of skeds. Each copy goes into the list as the page puts a
// sked there, without asking: a sked of the same stamp and one of the same description (any case)
// go first.
struct RecurrencePlan {
    qint64 copies = 0;     // the copies the run makes
    bool fits = false;     // the list holds at most `maxSkeds` afterwards
    int fitting = 0;       // how many of the first copies fit (an earlier end date makes those)
    int longestLine = 0;   // the bytes of the longest copy's line (SkedLineBytes)
    QStringList list;      // the list after the run, sorted, when it fits
    QList<int> from;       // for each line of `list`, its index in the list planned from; -1 for a copy
};
// Time and memory grow with the list and `maxSkeds`, not with the copies asked for.
RecurrencePlan PlanRecurrence(const QStringList& list, const RecurrenceRequest& r, int maxSkeds);

// Removes from the list every sked stamped within [from, to] (UTC, both ends included). `step`
// is called before each look at index i of the current count; returning false stops there,
// keeping the skeds not reached. Returns how many were removed. `alongside`, when given, holds
// one entry for each sked and loses those of the skeds removed.
int DeleteSkedsInRange(QStringList& list, const QDateTime& from, const QDateTime& to,
                       const std::function<bool(int position, int count)>& step = {},
                       QList<int>* alongside = nullptr);

}  // namespace vyx
