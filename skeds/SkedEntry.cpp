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
