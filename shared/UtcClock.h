#pragma once
// The program's one UTC now: the PC's UTC clock, or, when [Setup] UTCOffset is a number of hours
// rather than AUTO, the PC's local time plus that many hours. The main window's timer, the skeds
// page and its dialogs all read it here, so they agree on the minute; tests put a clock of their
// own in its place.
#include <QDateTime>

namespace vyx {

class UtcClock {
public:
    virtual ~UtcClock() = default;
    // UTC now, to the second, as a QDateTime in UTC.
    virtual QDateTime utcNow() const = 0;
};

// The PC's clock with the program's UTC offset (127: AUTO, the PC's own UTC).
class SystemUtcClock : public UtcClock {
public:
    int offsetHours = 127;
    QDateTime utcNow() const override;
};

// UTC from a local time: its own UTC for offset 127 (AUTO), otherwise the local wall clock plus
// `offsetHours` hours.
QDateTime UtcFromLocal(const QDateTime& local, int offsetHours);

// The clock in use: the system clock, unless the main window or a test set another.
UtcClock& programUtcClock();
// Sets the clock in use; nullptr goes back to the system clock.
void setProgramUtcClock(UtcClock* clock);
// The system clock, whose offset the main window sets from the settings.
SystemUtcClock& systemUtcClock();

// A UTC stamp "yyyyMMddHHmm" as a UTC date-time (seconds 0); invalid when it is not twelve
// digits naming a real date and time.
QDateTime StampToUtc(const QString& stamp);
// The stamp of a UTC date-time.
QString UtcToStamp(const QDateTime& utc);

}  // namespace vyx
