/*
 * Turns a stored audio device setting into a device number, with -1 for the system's default.
 */
#include "netdriver/SoundDevices.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace vyx::net {

int chooseDevice(const QString& stored, const QStringList& systemNames) {
    static const QString kDefault = QStringLiteral("  Default");
    if (stored.isEmpty() || stored == kDefault)
        return -1;
    // Limited to ASCII because isDigit also accepts digits of other scripts; "002 Speakers" gives
    // device 2.
    if (stored.size() >= 3 && stored[0].isDigit() && stored[1].isDigit() && stored[2].isDigit() &&
        stored[0].unicode() < 128 && stored[1].unicode() < 128 && stored[2].unicode() < 128)
        return stored.left(3).toInt();
    // The setup dialog's list: "  Default" first, then the names sorted, ignoring case.
    std::vector<int> order(std::size_t(systemNames.size()));
    // order lists device numbers by name; the sort is stable, so equal names keep device-number
    // order, and each returned i is the device's own number.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return systemNames[a].compare(systemNames[b], Qt::CaseInsensitive) < 0;
    });
    // A setting that is a start of the default entry's text also means the default.
    if (kDefault.startsWith(stored, Qt::CaseInsensitive))
        return -1;
    for (int i : order)
        if (!systemNames[i].isEmpty() && systemNames[i].startsWith(stored, Qt::CaseInsensitive))
            return i;
    return -1;
}

}  // namespace vyx::net
