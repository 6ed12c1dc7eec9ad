#include "skeds/SkedEntry.h"

namespace vyx {

QStringList SkedFields(const QString& line)
{
    QStringList fields;
    int start = 0;
    for (;;) {
        const int sep = line.indexOf(QLatin1Char('~'), start);
        if (sep < 0)
            break;
        fields.append(line.mid(start, std::max(0, sep - 1 - start)));
        start = sep + 2;
    }
    return fields;
}

QString SkedStamp(const QString& line)
{
    const int sep = line.indexOf(QLatin1Char('~'));
    return sep < 0 ? QString() : line.left(std::max(0, sep - 1));
}

bool ParseSked(const QString& line, SkedEntry* e)
{
    const QStringList f = SkedFields(line);
    if (f.size() < 10)
        return false;
    auto freq = [](QString text) { return text.remove(QLatin1Char('.')).trimmed().toLongLong(); };
    e->stamp = f[0];
    e->description = f[1];
    e->freqA = freq(f[2]);
    e->modeA = f[3];
    e->filterA = f[4].toInt();
    e->freqB = freq(f[5]);
    e->modeB = f[6];
    e->filterB = f[7].toInt();
    e->split = f[8] == QLatin1String("SPLIT");
    e->vfoAActive = f[9] == QLatin1String("VFO A");
    e->record = f.size() > 10 ? f[10].toInt() : 0;
    e->recMinutes = f.size() > 11 ? f[11].toInt() : 0;
    e->powerOff = f.size() > 12 ? f[12].toInt() : 0;
    return true;
}

}  // namespace vyx

#include "shared/UtcClock.h"

#include <algorithm>

namespace vyx {

QString JoinSkedFields(const QStringList& fields)
{
    QString line;
    for (const QString& f : fields)
        line += f + QStringLiteral(" ~ ");
    return line;
}

QString SkedDescription(const QString& line)
{
    const QStringList f = SkedFields(line);
    return f.size() >= 2 ? f[1] : QString();
}

int SkedLimitMessage(long long a, long long b, bool split, long long lower, long long upper)
{
    const auto outside = [&](long long f) { return f < lower || f > upper; };
    if (outside(a) && outside(b))
        return 118;
    if (split && outside(a))
        return 116;
    if (split && outside(b))
        return 117;
    return 0;
}

namespace {
bool lessNoCase(const QString& x, const QString& y) { return QString::compare(x, y, Qt::CaseInsensitive) < 0; }
}  // namespace

int InsertSkedLine(QStringList& list, const QString& line)
{
    const auto at = std::upper_bound(list.begin(), list.end(), line, lessNoCase);
    const int index = int(at - list.begin());
    list.insert(index, line);
    return index;
}

int FindSkedByStamp(const QStringList& list, const QString& stamp)
{
    for (int i = 0; i < list.size(); ++i)
        if (SkedStamp(list[i]) == stamp)
            return i;
    return -1;
}

int FindSkedByDescription(const QStringList& list, const QString& description)
{
    for (int i = 0; i < list.size(); ++i)
        if (SkedDescription(list[i]).compare(description, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CheckRecurrence(const RecurrenceRequest& r)
{
    if (!r.first.isValid() || !r.end.isValid() || r.first.secsTo(r.end) / 86400 < 1)
        return 1337;
    if (r.intervalDays <= 0)
        return 1338;
    return 0;
}

QStringList RecurringLines(const RecurrenceRequest& r)
{
    QStringList lines;
    if (CheckRecurrence(r) != 0)
        return lines;
    const QDateTime first = r.first.toUTC();
    const QDateTime end = r.end.toUTC();
    for (int n = 1;; ++n) {
        const QDateTime moment = first.addDays(qint64(n - 1) * r.intervalDays);
        if (moment > end)
            break;
        if (!r.weekday[moment.date().dayOfWeek() % 7])
            continue;
        QStringList fields{UtcToStamp(moment), r.description + QStringLiteral(" r->%1").arg(n)};
        fields += r.otherFields;
        lines.append(JoinSkedFields(fields));
    }
    return lines;
}

int PutRecurringCopy(QStringList& list, const QString& line)
{
    const int sameStamp = FindSkedByStamp(list, SkedStamp(line));
    if (sameStamp >= 0)
        list.removeAt(sameStamp);
    const int sameDescription = FindSkedByDescription(list, SkedDescription(line));
    if (sameDescription >= 0)
        list.removeAt(sameDescription);
    return InsertSkedLine(list, line);
}

int DeleteSkedsInRange(QStringList& list, const QDateTime& from, const QDateTime& to,
                       const std::function<bool(int position, int count)>& step)
{
    int removed = 0;
    int i = 0;
    while (i < list.size()) {
        if (step && !step(i, int(list.size())))
            break;
        const QDateTime moment = StampToUtc(SkedStamp(list[i]));
        if (moment.isValid() && moment >= from && moment <= to) {
            list.removeAt(i);
            ++removed;
            continue;
        }
        ++i;
    }
    return removed;
}

}  // namespace vyx
