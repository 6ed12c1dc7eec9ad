/*
 * Cuts Skeds.Dat lines into their fields, builds lines back from fields, and plans changes to a
 * sorted list of skeds: inserting, finding by stamp or description, deleting a time range and
 * adding recurring copies. Each field ends at a "~" together with the character on each side of
 * it, measured by unitsOfCharBefore and unitsOfCharAfter. RecurringLines makes the copies,
 * CountRecurringCopies counts them arithmetically, and PlanRecurrence runs the copies against the
 * list without changing it, so a caller can refuse a run before anything is touched.
 */
#include "skeds/SkedEntry.h"

#include "shared/TextCodec.h"

namespace vyx {

// Only text before a "~" becomes a field; whatever follows the last "~" is dropped, and a line
// without "~" gives an empty list. For example "202401011200 ~ Net ~ " gives "202401011200" and
// "Net".
QStringList SkedFields(const QString& line)
{
    QStringList fields;
    int start = 0;
    for (;;) {
        const int sep = line.indexOf(QLatin1Char('~'), start);
        if (sep < 0)
            break;
        // The character on either side of a "~" is its blank.
        fields.append(line.mid(start, std::max(0, sep - unitsOfCharBefore(line, sep) - start)));
        // The next field starts past the "~" and the character after it.
        start = sep + 1 + unitsOfCharAfter(line, sep);
    }
    return fields;
}

QString SkedStamp(const QString& line)
{
    const int sep = line.indexOf(QLatin1Char('~'));
    return sep < 0 ? QString() : line.left(std::max(0, sep - unitsOfCharBefore(line, sep)));
}

bool ParseSked(const QString& line, SkedEntry* e)
{
    const QStringList f = SkedFields(line);
    if (f.size() < 10)
        return false;
    // Dots are thousands separators: "7.074.000" reads as 7074000, and text that is not a number
    // reads as 0.
    auto freq = [](QString text) { return text.remove(QLatin1Char('.')).trimmed().toLongLong(); };
    e->stamp = f[0];
    e->description = f[1];
    e->freqA = freq(f[2]);
    e->modeA = f[3];
    e->filterA = f[4].toInt();
    e->freqB = freq(f[5]);
    e->modeB = f[6];
    e->filterB = f[7].toInt();
    // Any text but exactly "SPLIT" reads as no split, and any text but "VFO A" as VFO B.
    e->split = f[8] == QLatin1String("SPLIT");
    e->vfoAActive = f[9] == QLatin1String("VFO A");
    e->record = f.size() > 10 ? f[10].toInt() : 0;
    e->recMinutes = f.size() > 11 ? f[11].toInt() : 0;
    e->powerOff = f.size() > 12 ? f[12].toInt() : 0;
    return true;
}

}  // namespace vyx

#include "shared/UtcClock.h"

#include <QHash>

#include <algorithm>

namespace vyx {

QString JoinSkedFields(const QStringList& fields)
{
    QString line;
    for (const QString& f : fields)
        line += f + QStringLiteral(" ~ ");
    return line;
}

QByteArray SkedLineBytes(const QString& line)
{
    return encodeLine(line);
}

QString SkedDescription(const QString& line)
{
    // The second of SkedFields, without cutting the others: lists of thousands of skeds are
    // searched by it.
    const int first = line.indexOf(QLatin1Char('~'));
    if (first < 0)
        return QString();
    const int start = first + 1 + unitsOfCharAfter(line, first);
    const int second = line.indexOf(QLatin1Char('~'), start);
    // Empty when the line has no second "~".
    return second < 0 ? QString() : line.mid(start, std::max(0, second - unitsOfCharBefore(line, second) - start));
}

int SkedLimitMessage(long long a, long long b, bool split, long long lower, long long upper)
{
    const auto outside = [&](long long f) { return f < lower || f > upper; };
    // Without split a sked passes while either frequency lies within the limits: with limits
    // 30000..60000000, a = 100 and b = 7000000 give 0.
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
    // upper_bound puts the line after every line equal to it ignoring case, so equal lines keep
    // the order they went in; the list must already be sorted by lessNoCase.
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
    // Whole days by integer division: an end 23 hours after the first moment gives 1337.
    if (!r.first.isValid() || !r.end.isValid() || r.first.secsTo(r.end) / 86400 < 1)
        return 1337;
    if (r.intervalDays <= 0)
        return 1338;
    return 0;
}

QStringList RecurringLines(const RecurrenceRequest& r, qint64 maxCopies)
{
    QStringList lines;
    if (CheckRecurrence(r) != 0)
        return lines;
    const QDateTime first = r.first.toUTC();
    const QDateTime end = r.end.toUTC();
    // n counts every round, ticked weekday or not, so the numbers in the suffixes can have gaps.
    for (int n = 1; lines.size() < maxCopies; ++n) {
        const QDateTime moment = first.addDays(qint64(n - 1) * r.intervalDays);
        if (moment > end)
            break;
        // dayOfWeek gives Monday 1 to Sunday 7, so % 7 maps Sunday to 0 as the weekday array
        // expects.
        if (!r.weekday[moment.date().dayOfWeek() % 7])
            continue;
        QStringList fields{UtcToStamp(moment), r.description + QStringLiteral(" r->%1").arg(n)};
        fields += r.otherFields;
        lines.append(JoinSkedFields(fields));
    }
    return lines;
}

qint64 CountRecurringCopies(const RecurrenceRequest& r)
{
    if (CheckRecurrence(r) != 0)
        return 0;
    const QDateTime first = r.first.toUTC();
    // Rounds n = 1..rounds; round n falls on the weekday of the first plus (n - 1) * interval days.
    const qint64 rounds = first.secsTo(r.end.toUTC()) / (qint64(r.intervalDays) * 86400) + 1;
    const int firstDay = first.date().dayOfWeek() % 7;
    qint64 copies = 0;
    // Seven rounds span a whole number of weeks, so round k and rounds k + 7, k + 14 and so on
    // share one weekday; there are (rounds - 1 - k) / 7 + 1 of them.
    for (int k = 0; k < 7 && k < rounds; ++k)
        if (r.weekday[(firstDay + qint64(k) * r.intervalDays) % 7])
            copies += (rounds - 1 - k) / 7 + 1;
    return copies;
}

RecurrencePlan PlanRecurrence(const QStringList& list, const RecurrenceRequest& r, int maxSkeds)
{
    RecurrencePlan plan;
    plan.copies = CountRecurringCopies(r);
    // Past maxSkeds copies the list holds more than maxSkeds whatever they replace.
    const QStringList copies = RecurringLines(r, qint64(maxSkeds) + 1);

    // The skeds a copy replaces, found as the page finds them: the first of that stamp, then the
    // first of that description, in list order.
    QHash<QString, QList<int>> byStamp, byDescription;
    // Built once, so each copy looks up its replaced skeds without scanning the list; descriptions
    // are case-folded to match any case.
    for (int i = 0; i < list.size(); ++i) {
        byStamp[SkedStamp(list[i])].append(i);
        byDescription[SkedDescription(list[i]).toCaseFolded()].append(i);
    }
    QList<bool> removed(list.size(), false);
    // Removes the first sked of `indices` still in the list; 1 when there was one.
    const auto takeFirst = [&removed](QList<int>* indices) {
        // Indices already taken through the other map are skipped.
        while (indices && !indices->isEmpty()) {
            const int i = indices->takeFirst();
            if (!removed[i]) {
                removed[i] = true;
                return 1;
            }
        }
        return 0;
    };
    qint64 count = list.size();
    for (int m = 0; m < copies.size(); ++m) {
        const QString& line = copies[m];
        plan.longestLine = std::max(plan.longestLine, int(SkedLineBytes(line).size()));
        auto stamp = byStamp.find(SkedStamp(line));
        count -= takeFirst(stamp == byStamp.end() ? nullptr : &stamp.value());
        auto description = byDescription.find(SkedDescription(line).toCaseFolded());
        count -= takeFirst(description == byDescription.end() ? nullptr : &description.value());
        count += 1;
        // Ends as the largest number of leading copies after which the list is within maxSkeds.
        if (count <= maxSkeds)
            plan.fitting = m + 1;
    }
    // A run that made fewer copies than it counts was cut at maxSkeds + 1, so it cannot fit.
    plan.fits = plan.copies == copies.size() && count <= maxSkeds;
    if (!plan.fits)
        return plan;
    // The skeds kept, then the copies, sorted as one by one insertion would have left them; each
    // line knows where it came from.
    QList<std::pair<QString, int>> lines;
    for (int i = 0; i < list.size(); ++i)
        if (!removed[i])
            lines.append({list[i], i});
    for (const QString& copy : copies)
        lines.append({copy, -1});
    // stable_sort leaves a kept sked ahead of a copy that compares equal, as upper_bound would.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return lessNoCase(a.first, b.first); });
    for (const auto& [line, from] : lines) {
        plan.list.append(line);
        plan.from.append(from);
    }
    return plan;
}

int DeleteSkedsInRange(QStringList& list, const QDateTime& from, const QDateTime& to,
                       const std::function<bool(int position, int count)>& step, QList<int>* alongside)
{
    int removed = 0;
    int i = 0;
    while (i < list.size()) {
        if (step && !step(i, int(list.size())))
            break;
        const QDateTime moment = StampToUtc(SkedStamp(list[i]));
        // A line whose stamp does not parse is never removed.
        if (moment.isValid() && moment >= from && moment <= to) {
            list.removeAt(i);
            if (alongside && i < alongside->size())
                alongside->removeAt(i);
            ++removed;
            // The next line has moved to index i, so i stays.
            continue;
        }
        ++i;
    }
    return removed;
}

}  // namespace vyx
