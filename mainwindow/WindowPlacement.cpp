#include "mainwindow/WindowPlacement.h"

#include "shared/Registry.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <climits>

namespace vyx {

StoredRect ReadStoredRect(const QString& section) {
    StoredRect r;
    r.top = profileInt(section, QStringLiteral("Top"), 0);
    r.bottom = profileInt(section, QStringLiteral("Bottom"), 0);
    r.left = profileInt(section, QStringLiteral("Left"), 0);
    r.right = profileInt(section, QStringLiteral("Right"), 0);
    r.present = r.top != 0 || r.bottom != 0;
    return r;
}

QPoint CompanionPosition(Companion which, const QRect& main, const QSize& own, const StoredRect& stored) {
    const QRect m = main.normalized();
    // QRect's right() and bottom() are the last pixel inside; the window's edges lie one further.
    const int mRight = m.left() + m.width();
    const int mBottom = m.top() + m.height();
    QPoint at;
    if (stored.present) {
        at = QPoint(stored.left, stored.top);
    } else {
        switch (which) {
        case Companion::Ptt: at = QPoint(m.left() - own.width(), mBottom - own.height()); break;
        case Companion::Recorder: at = QPoint(m.left(), mBottom); break;
        case Companion::QuickSet: at = QPoint(mRight + 1, mBottom - own.height()); break;
        }
    }
    if (which != Companion::Recorder) {
        if (at.x() < 0) at.setX(mRight);
        if (at.y() < 0) at.setY(m.top());
    }
    return at;
}

namespace {

long long overlapArea(const QRect& a, const QRect& b) {
    const QRect i = a.intersected(b);
    return i.isEmpty() ? 0 : (long long)i.width() * i.height();
}

// The distance between two rectangles (0 when they touch or overlap), squared.
long long gapSquared(const QRect& a, const QRect& b) {
    auto gap = [](int aLow, int aHigh, int bLow, int bHigh) -> long long {
        if (aHigh < bLow) return (long long)bLow - aHigh;
        if (bHigh < aLow) return (long long)aLow - bHigh;
        return 0;
    };
    const long long dx = gap(a.left(), a.right(), b.left(), b.right());
    const long long dy = gap(a.top(), a.bottom(), b.top(), b.bottom());
    return dx * dx + dy * dy;
}

int clampAxis(int pos, int size, int low, int span) {
    if (size >= span) return low;
    return std::clamp(pos, low, low + span - size);
}

}  // namespace

QPoint ClampToScreens(const QRect& frame, const QList<QRect>& screens) {
    QList<QRect> valid;
    for (const QRect& s : screens)
        if (!s.isEmpty()) valid << s;
    if (valid.isEmpty() || frame.isEmpty()) return frame.topLeft();
    QRegion desk;
    for (const QRect& s : valid) desk += s;
    if (desk.intersected(frame) == QRegion(frame)) return frame.topLeft();

    const QRect* best = nullptr;
    long long bestOverlap = 0;
    for (const QRect& s : valid) {
        const long long a = overlapArea(frame, s);
        if (a > bestOverlap) {
            bestOverlap = a;
            best = &s;
        }
    }
    if (!best) {
        long long nearest = LLONG_MAX;
        for (const QRect& s : valid) {
            const long long d = gapSquared(frame, s);
            if (d < nearest) {
                nearest = d;
                best = &s;
            }
        }
    }
    return QPoint(clampAxis(frame.left(), frame.width(), best->left(), best->width()),
                  clampAxis(frame.top(), frame.height(), best->top(), best->height()));
}

QList<QRect> AvailableScreens() {
    QList<QRect> out;
    for (const QScreen* s : QGuiApplication::screens()) out << s->availableGeometry();
    return out;
}

QString PreferredPlatform(const QString& qpaPlatform, const QString& waylandDisplay, const QString& x11Display) {
    if (!qpaPlatform.isEmpty()) return QString();
    if (!waylandDisplay.isEmpty() && !x11Display.isEmpty()) return QStringLiteral("xcb");
    return QString();
}

}  // namespace vyx
