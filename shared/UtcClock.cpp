/*
 * Turns local time into the program's UTC and converts UTC to and from "yyyyMMddHHmm" stamps.
 * programUtcClock gives the clock set by setProgramUtcClock, or the lazily built SystemUtcClock
 * when none is set.
 */
#include "shared/UtcClock.h"

#include <QTimeZone>

namespace vyx {

QDateTime UtcFromLocal(const QDateTime& now, int offsetHours)
{
    if (!now.isValid())
        return QDateTime();
    // Offset 127 is AUTO, so the conversion is left to Qt's own time zone data.
    if (offsetHours == 127)
        return now.toUTC();
    // The local wall clock read as UTC, then the offset.
    const QDateTime wall(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()),
                         QTimeZone::utc());
    // Local 14:30:45 with offset -5 gives 09:30:45 UTC; milliseconds were dropped above.
    return wall.addSecs(qint64(offsetHours) * 3600);
}

QDateTime SystemUtcClock::utcNow() const { return UtcFromLocal(QDateTime::currentDateTime(), offsetHours); }

namespace {
// Not owned: whoever sets it must keep it alive or set nullptr again.
UtcClock* g_clock = nullptr;
}

SystemUtcClock& systemUtcClock()
{
    static SystemUtcClock clock;
    return clock;
}

UtcClock& programUtcClock() { return g_clock ? *g_clock : systemUtcClock(); }

void setProgramUtcClock(UtcClock* clock) { g_clock = clock; }

QDateTime StampToUtc(const QString& stamp)
{
    if (stamp.size() != 12)
        return QDateTime();
    for (QChar c : stamp)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QDateTime();
    const QDate date(stamp.mid(0, 4).toInt(), stamp.mid(4, 2).toInt(), stamp.mid(6, 2).toInt());
    const QTime time(stamp.mid(8, 2).toInt(), stamp.mid(10, 2).toInt());
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, QTimeZone::utc());
}

QString UtcToStamp(const QDateTime& utc)
{
    // Converted to UTC first, so a local-time input gives its UTC stamp; seconds are dropped.
    return utc.isValid() ? utc.toUTC().toString(QStringLiteral("yyyyMMddHHmm")) : QString();
}

}  // namespace vyx
