/*
 * Works out where the floating windows around the main window open, using screen rectangles passed
 * in rather than live windows. ReadStoredRect reads a profile section, and CompanionPosition turns
 * that or the main window's geometry into a wanted corner. ClampToScreens moves a corner so the
 * window shows on the screens. CompanionPlaces runs these for several windows, placing those with
 * stored positions first and then searching with freePlace when a default place falls off the
 * screens or under an earlier window. PreferredPlatform chooses the Qt platform plug-in from three
 * strings.
 */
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
    // Only Top and Bottom decide presence, so a section whose Top and Bottom are both 0 counts as
    // absent whatever Left and Right hold.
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
        // Example: main window at x 100, width 400, and a PTT window 120 wide gives x = -20, which
        // becomes 500, so the window opens right of the main window instead.
        if (at.x() < 0) at.setX(mRight);
        if (at.y() < 0) at.setY(m.top());
    }
    return at;
}

namespace {

long long overlapArea(const QRect& a, const QRect& b) {
    const QRect i = a.intersected(b);
    // The area is taken as long long so that two large rectangles cannot overflow int; disjoint
    // rectangles give an empty intersection and so 0.
    return i.isEmpty() ? 0 : (long long)i.width() * i.height();
}

// The distance between two rectangles (0 when they touch or overlap), squared.
long long gapSquared(const QRect& a, const QRect& b) {
    auto gap = [](int aLow, int aHigh, int bLow, int bHigh) -> long long {
        // The gap runs between the last pixels inside each rectangle; rectangles that share any
        // column (or row) give 0 on that axis.
        if (aHigh < bLow) return (long long)bLow - aHigh;
        if (bHigh < aLow) return (long long)aLow - bHigh;
        return 0;
    };
    const long long dx = gap(a.left(), a.right(), b.left(), b.right());
    const long long dy = gap(a.top(), a.bottom(), b.top(), b.bottom());
    return dx * dx + dy * dy;
}

int clampAxis(int pos, int size, int low, int span) {
    // Example: pos 1900, size 300, low 0, span 1920 clamps to 1620, the last position that shows
    // the window whole.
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
    // The union of all screens lets a frame spanning two adjacent screens keep its place.
    if (desk.intersected(frame) == QRegion(frame)) return frame.topLeft();

    const QRect* best = nullptr;
    long long bestOverlap = 0;
    for (const QRect& s : valid) {
        const long long a = overlapArea(frame, s);
        // The strict comparison keeps the first screen on a tie; with no overlap at all, best
        // stays null because bestOverlap starts at 0.
        if (a > bestOverlap) {
            bestOverlap = a;
            best = &s;
        }
    }
    // valid is non-empty here, so this loop always sets best before it is dereferenced below.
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

namespace {

// The screen a window of rectangle `frame` is kept on (the one ClampToScreens moves it onto).
QRect screenFor(const QRect& frame, const QList<QRect>& screens) {
    const QPoint at = ClampToScreens(frame, screens);
    const QRect moved(at, frame.size());
    QRect best;
    // Starting below 0 lets a non-empty screen win even with zero overlap; with no non-empty
    // screen the result is an empty QRect, which CompanionPlaces checks.
    long long bestOverlap = -1;
    for (const QRect& s : screens) {
        if (s.isEmpty()) continue;
        const long long a = overlapArea(moved, s);
        if (a > bestOverlap) {
            bestOverlap = a;
            best = s;
        }
    }
    return best;
}

bool clearOf(const QRect& r, const QList<QRect>& taken) {
    for (const QRect& t : taken)
        if (r.intersects(t)) return false;
    return true;
}

// The free place for a window of `size` on `screen`, clear of `taken`: the least of `main`
// covered, then the nearest to `wanted`. False when there is none.
bool freePlace(const QSize& size, const QRect& screen, const QList<QRect>& taken, const QRect& main,
               const QPoint& wanted, QPoint* out) {
    // A window larger than the screen on either axis has no free place.
    if (size.width() > screen.width() || size.height() > screen.height()) return false;
    const int maxX = screen.left() + screen.width() - size.width();
    const int maxY = screen.top() + screen.height() - size.height();
    // The places beside the edges of the other windows, of the main window and of the screen,
    // and a grid in between.
    QList<int> xs{screen.left(), maxX, wanted.x()}, ys{screen.top(), maxY, wanted.y()};
    QList<QRect> edges = taken;
    edges << main;
    for (const QRect& t : std::as_const(edges)) {
        // Per rectangle: just left of it, just right of it, and aligned with its left edge
        // (likewise for y).
        xs << t.left() - size.width() << t.left() + t.width() << t.left();
        ys << t.top() - size.height() << t.top() + t.height() << t.top();
    }
    constexpr int kStep = 8;
    // An 8-pixel grid covers the space the edge candidates miss.
    for (int x = screen.left(); x <= maxX; x += kStep) xs << x;
    for (int y = screen.top(); y <= maxY; y += kStep) ys << y;
    bool found = false;
    long long bestCover = 0, bestDistance = 0;
    for (int x : std::as_const(xs)) {
        if (x < screen.left() || x > maxX) continue;
        for (int y : std::as_const(ys)) {
            if (y < screen.top() || y > maxY) continue;
            const QRect r(QPoint(x, y), size);
            if (!clearOf(r, taken)) continue;
            const long long cover = overlapArea(r, main);
            const long long dx = x - wanted.x(), dy = y - wanted.y();
            const long long distance = dx * dx + dy * dy;
            // Less main-window coverage wins first, then the smaller squared distance; on a full
            // tie the earlier candidate stays.
            if (!found || cover < bestCover || (cover == bestCover && distance < bestDistance)) {
                found = true;
                bestCover = cover;
                bestDistance = distance;
                *out = QPoint(x, y);
            }
        }
    }
    return found;
}

}  // namespace

QList<QPoint> CompanionPlaces(const QRect& main, const QList<CompanionSlot>& companions, const QList<QRect>& screens) {
    // Every entry is written by one of the two passes below, in the order of companions.
    QList<QPoint> out(companions.size());
    QList<QRect> taken;
    for (int i = 0; i < companions.size(); ++i) {
        const CompanionSlot& c = companions.at(i);
        // First pass: stored positions are only kept on the screens, not moved apart from each
        // other, and they become taken before any default is placed.
        if (!c.stored.present) continue;
        out[i] = ClampToScreens(QRect(CompanionPosition(c.which, main, c.size, c.stored), c.size), screens);
        taken << QRect(out[i], c.size);
    }
    for (int i = 0; i < companions.size(); ++i) {
        const CompanionSlot& c = companions.at(i);
        if (c.stored.present) continue;
        const QRect wanted(CompanionPosition(c.which, main, c.size, c.stored), c.size);
        const QPoint onScreen = ClampToScreens(wanted, screens);
        QPoint at = onScreen;
        // The default place is kept only when it lies wholly on the screens and overlaps no window
        // already placed.
        if (onScreen != wanted.topLeft() || !clearOf(wanted, taken)) {
            const QRect screen = screenFor(wanted, screens);
            // Without a free place the window keeps the clamped default, even if it then covers
            // another window.
            if (screen.isEmpty() || !freePlace(c.size, screen, taken, main.normalized(), onScreen, &at)) at = onScreen;
        }
        out[i] = at;
        // Each window placed becomes an obstacle for the windows after it.
        taken << QRect(at, c.size);
    }
    return out;
}

QList<QRect> AvailableScreens() {
    QList<QRect> out;
    // availableGeometry leaves out the areas the desktop reserves for its panels.
    for (const QScreen* s : QGuiApplication::screens()) out << s->availableGeometry();
    return out;
}

QString PreferredPlatform(const QString& qpaPlatform, const QString& waylandDisplay, const QString& x11Display) {
    // A platform already chosen gives an empty result, leaving the choice as it stands.
    if (!qpaPlatform.isEmpty()) return QString();
    if (!waylandDisplay.isEmpty() && !x11Display.isEmpty()) return QStringLiteral("xcb");
    return QString();
}

}  // namespace vyx
