#pragma once
// What the radio heard at an end of the program, for the tests that end it while keyed: the
// key and release frames, the wait for the release on the line, and the last 1C 00 frame.
#include "Journey.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace vyxtest {

inline QRegularExpression toRadio(const QString& body) {
    return QRegularExpression(QStringLiteral("^FEFE70E0") + body + QStringLiteral("FD$"));
}
inline const QRegularExpression kKey = toRadio(QStringLiteral("1C0001"));
inline const QRegularExpression kUnkey = toRadio(QStringLiteral("1C0000"));
inline const QRegularExpression kAnyPtt = toRadio(QStringLiteral("1C00.."));

// Waits (at most `timeoutMs`) for 1C 00 00 after the frame at `keyedAt`: the time since `ending`
// began when it was there, -1 when it did not come.
inline qint64 waitRelease(Journey& j, int keyedAt, const QElapsedTimer& ending, int timeoutMs) {
    qint64 ms = -1;
    j.waitFor(
        [&] {
            if (j.frames().indexOf(kUnkey, keyedAt + 1) < 0) return false;
            ms = ending.elapsed();
            return true;
        },
        timeoutMs);
    return ms;
}

// How long the program takes now to take up a line the test writes to its standard input and
// answer it, the longest of three: some tens of milliseconds on a quiet machine, seconds on a
// busy one, where an end asked for waits as long before the program's threads run, and the test
// as long before it sees the release.
inline qint64 takeUpMs(Journey& j) {
    qint64 longest = 0;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        j.shown(QStringLiteral("CIC7000VYXDlg"));
        longest = std::max(longest, t.elapsed());
    }
    return longest;
}

// The bound from an end's beginning to the release on the line: ten times the 0.3 s the release
// promises (bench/end prints its time), and twice the take-up measured just before the end.
inline qint64 releaseBoundMs(qint64 takeUp) { return 3000 + 2 * takeUp; }

// The last 1C 00 frame the radio heard releases it, and came after the key at `keyedAt`.
inline void expectLastPttReleases(const QStringList& heard, int keyedAt, const QString& more = QString()) {
    const QString tail = heard.mid(keyedAt).join(QLatin1Char('\n'));
    const int lastPtt = int(heard.lastIndexOf(kAnyPtt));
    ASSERT_GE(lastPtt, 0);
    EXPECT_TRUE(kUnkey.match(heard.at(lastPtt)).hasMatch())
        << "the last 1C 00 frame the radio heard keys it: " << heard.at(lastPtt).toStdString() << "\nsince the key:\n"
        << tail.toStdString() << "\n" << more.toStdString();
    EXPECT_GT(lastPtt, keyedAt) << "no release after the key\n" << tail.toStdString();
}

}  // namespace vyxtest
