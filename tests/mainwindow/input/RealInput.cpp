#include "tests/mainwindow/input/RealInput.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/XServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace vyxtest {

namespace {

bool xdotool(const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    // The program sees the events once its own loop reads them.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

bool realInputAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(); }

bool settled(QWidget* w, int timeoutMs) {
    QWidget* top = w->window();
    QElapsedTimer t, still;
    t.start();
    still.start();
    QRect last = top->frameGeometry();
    while (t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
        const QRect now = top->frameGeometry();
        if (now != last) {
            last = now;
            still.restart();
        } else if (top->isVisible() && still.elapsed() > 300) {
            return true;
        }
    }
    return false;
}

bool clickAt(QPoint global, int button) {
    // One request stream: the server moves the pointer before it presses the button.
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QString::number(button)});
}

// Where `local` of `w` (its centre when null) lies on the screen once its window has settled.
static bool screenPoint(QWidget* w, QPoint local, QPoint* global) {
    if (!w || !w->isVisible() || !settled(w)) return false;
    *global = w->mapToGlobal(local.x() < 0 ? w->rect().center() : local);
    return true;
}

bool clickOn(QWidget* w, int button, QPoint local) {
    QPoint global;
    if (!screenPoint(w, local, &global)) return false;
    // A hand waits until nothing covers the place: a window the program has just hidden (a
    // closed dialog) or shown reaches the X server a moment later, later on a busy machine.
    // (Bounded: a place that stays covered is clicked all the same.)
    const unsigned long window = w->window()->winId();
    pumpUntil([&] { return clickReaches(window, global); }, 3000);
    return clickAt(global, button);
}

bool pointAt(QWidget* w, QPoint local) {
    QPoint global;
    return screenPoint(w, local, &global) &&
           xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())});
}

bool dragAcross(QPoint from, QPoint to) {
    const QPoint mid = (from + to) / 2;
    return xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                    QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                    QString::number(mid.x()), QString::number(mid.y()), QStringLiteral("mousemove"),
                    QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool dragSlowly(QPoint from, QPoint to) {
    auto at = [](QPoint p) { return QStringList{QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}; };
    const QStringList pause{QStringLiteral("sleep"), QStringLiteral("0.1")};
    return xdotool(at(from) + pause + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} + pause +
                   at(from + (to - from) / 8) + pause + at((from + to) / 2) + pause + at(to) + pause +
                   QStringList{QStringLiteral("mouseup"), QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.4")});
}

bool pressKeys(const QStringList& keys) { return xdotool(QStringList{QStringLiteral("key")} + keys); }

bool pressKeysInABurst(const QStringList& keys) {
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} + keys);
}

bool keyDown(const QString& key) { return xdotool({QStringLiteral("keydown"), key}); }

bool keyUp(const QString& key) { return xdotool({QStringLiteral("keyup"), key}); }

bool typeText(const QString& text) {
    // "--" ends the options: a text that begins with '-' ("-500") is typed, not taken for one.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("--"), text});
}

unsigned long focusedXWindow() {
    QString out;
    if (!xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &out)) return 0;
    return out.toULong();
}

QList<unsigned long> stackingOrder() {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<unsigned long> out;
    if (!p.waitForFinished(5000)) return out;
    const QString text = QString::fromLatin1(p.readAllStandardOutput());
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0) return out;
    for (const QString& id : text.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << id.trimmed().toULong(nullptr, 16);
    return out;
}

bool stackedAbove(QWidget* upper, QWidget* lower, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QList<unsigned long> order = stackingOrder();
        const qsizetype u = order.indexOf(static_cast<unsigned long>(upper->window()->winId()));
        const qsizetype l = order.indexOf(static_cast<unsigned long>(lower->window()->winId()));
        if (u >= 0 && l >= 0 && u > l) return true;
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

bool hasXFocus(QWidget* w, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        const unsigned long focused = focusedXWindow();
        if (focused != 0 && w) {
            if (focused == static_cast<unsigned long>(w->window()->winId())) return true;
            // The focus may sit on a native child of the window.
            for (const QWidget* c = QWidget::find(WId(focused)); c; c = c->parentWidget())
                if (c == w->window()) return true;
        }
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
}

QString windowProperty(QWidget* w, const QString& property) {
    if (!w) return QString();
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->window()->winId()), property});
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(1000);
        return QString();
    }
    const QString text = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    // "NAME(TYPE) = value" or "NAME: ..."; "not found." and "no such atom" when there is none.
    if (text.contains(QLatin1String("not found")) || text.contains(QLatin1String("no such atom"))) return QString();
    const qsizetype at = text.indexOf(QLatin1Char('='));
    return at < 0 ? QString() : text.mid(at + 1).trimmed();
}

bool asksForCaptionOnly(QWidget* w, QString* found) {
    const QString text = windowProperty(w, QStringLiteral("_MOTIF_WM_HINTS"));
    if (found) *found = text;
    const QStringList hints = text.split(QLatin1Char(','));
    if (hints.size() != 5) return false;
    const auto hint = [&](int i) { return hints.at(i).trimmed().toUInt(nullptr, 16); };
    // Functions and decorations given; functions: move (4) only; decorations: a caption (8), no
    // menu (16), minimise (32) or maximise (64) button.
    return (hint(0) & 3u) == 3u && hint(1) == 4u && (hint(2) & (8u | 16u | 32u | 64u)) == 8u;
}

}  // namespace vyxtest
