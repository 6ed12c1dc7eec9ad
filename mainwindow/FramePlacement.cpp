#include "mainwindow/FramePlacement.h"

#include "mainwindow/WindowPlacement.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>
#include <QWidget>

namespace vyx {

namespace {

constexpr char kWantedAt[] = "_vyxFrameAt";
constexpr char kWantedOuter[] = "_vyxFrameOuter";
constexpr char kWatching[] = "_vyxFrameWatch";
constexpr char kPlacedAt[] = "_vyxPlacedAt";
// How long a window shown may take to be framed (a loaded desktop takes its time).
constexpr int kFramingBoundMs = 10000;

bool frameless(const QWidget* w) { return w->windowFlags().testFlag(Qt::FramelessWindowHint); }

bool framed(const QWidget* w) { return w->frameGeometry() != w->geometry(); }

QMargins ownMargins(const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

// Sizes and moves the window so that its frame, as `m` gives it, has the outer size `outer` and
// lies at `at`, kept whole on the screens.
void apply(QWidget* w, QPoint at, QSize outer, const QMargins& m) {
    if (!outer.isEmpty()) {
        const QSize inner = outer.shrunkBy(m).expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
        if (inner != w->size()) w->resize(inner);
    }
    const QPoint place = ClampToScreens(QRect(at, w->size().grownBy(m)), AvailableScreens());
    // A window Qt has not framed yet is moved by its client area, unless its native window does
    // not exist yet: then Qt takes the place as the frame's.
    const bool byFrame = framed(w) || frameless(w) || !w->testAttribute(Qt::WA_WState_Created);
    const QPoint to = byFrame ? place : place + QPoint(m.left(), m.top());
    // A hidden window is shown with the place asked for: one never moved would get a place the
    // window manager chooses, also where it stood before.
    if (w->pos() == to && !w->isVisible()) w->move(to + QPoint(1, 0));
    if (w->pos() != to) w->move(to);
    w->setProperty(kPlacedAt, to);
}

// Once the window manager has framed the window, it is placed once more with its own frame.
void placeWhenFramed(QWidget* w) {
    if (w->property(kWatching).toBool()) return;
    w->setProperty(kWatching, true);
    auto* timer = new QTimer(w);
    timer->setInterval(25);
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, w, [w, timer, since] {
        const bool done = framed(w) && w->isVisible();
        if (!done && since.elapsed() < kFramingBoundMs) return;
        timer->stop();
        timer->deleteLater();
        w->setProperty(kWatching, false);
        if (done)
            apply(w, w->property(kWantedAt).toPoint(), w->property(kWantedOuter).toSize(), ownMargins(w));
    });
    timer->start();
}

}  // namespace

QMargins FrameMargins(const QWidget* w, const QWidget* like) {
    if (frameless(w)) return {};
    if (framed(w)) return ownMargins(w);
    if (like && framed(like)) return ownMargins(like);
    return {};
}

bool Framed(const QWidget* w) { return w && !frameless(w) && framed(w); }

bool StandsWherePlaced(const QWidget* w) {
    const QVariant at = w ? w->property(kPlacedAt) : QVariant();
    return at.isValid() && w->pos() == at.toPoint();
}

void WhenFramed(QObject* context, const QList<QWidget*>& windows, std::function<void()> then) {
    if (!context) return;
    QList<QPointer<QWidget>> watched;
    for (QWidget* w : windows) watched << QPointer<QWidget>(w);
    auto* timer = new QTimer(context);
    timer->setInterval(25);
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, context, [watched, timer, since, then] {
        // Each one framed and its own placement with that frame done; one hidden meanwhile, or
        // gone, is no longer waited for.
        bool done = true;
        for (const QPointer<QWidget>& w : watched)
            if (w && w->isVisible() && !frameless(w) && (!framed(w) || w->property(kWatching).toBool())) done = false;
        if (!done && since.elapsed() < kFramingBoundMs) return;
        timer->stop();
        timer->deleteLater();
        if (done) then();
    });
    timer->start();
}

void PlaceFrame(QWidget* w, QPoint frameTopLeft, QSize outer, const QWidget* like) {
    if (!w) return;
    apply(w, frameTopLeft, outer, FrameMargins(w, like));
    if (framed(w) || frameless(w)) return;
    w->setProperty(kWantedAt, frameTopLeft);
    w->setProperty(kWantedOuter, outer);
    placeWhenFramed(w);
}

}  // namespace vyx
