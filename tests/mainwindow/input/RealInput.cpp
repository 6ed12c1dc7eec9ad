#include "tests/mainwindow/input/RealInput.h"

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

bool clickAt(QPoint global, int button) {
    // One request stream: the server moves the pointer before it presses the button.
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QString::number(button)});
}

bool clickOn(QWidget* w, int button, QPoint local) {
    if (!w || !w->isVisible()) return false;
    if (local.x() < 0) local = w->rect().center();
    return clickAt(w->mapToGlobal(local), button);
}

bool pressKeys(const QStringList& keys) { return xdotool(QStringList{QStringLiteral("key")} + keys); }

bool typeText(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

unsigned long focusedXWindow() {
    QString out;
    if (!xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, &out)) return 0;
    return out.toULong();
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

}  // namespace vyxtest
