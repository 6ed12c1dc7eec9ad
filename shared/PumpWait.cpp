#include "shared/PumpWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <chrono>

std::atomic<unsigned char> g_pumpWaitAbort{0};

namespace vyx {

namespace {

std::atomic<bool> g_closing{false};

}  // namespace

bool takeProgramClosing() { return g_closing.exchange(false); }

namespace {

// Notices a quit request (the Quit event that QCoreApplication::quit() and closing the last
// window send) without consuming it.
class QuitWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) g_closing = true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void setProgramClosing(bool closing) { g_closing = closing; }
bool programClosing() { return g_closing; }

void watchProgramClosing() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->property("vyxQuitWatcher").toBool()) return;
    app->setProperty("vyxQuitWatcher", true);
    auto* watcher = new QuitWatcher;
    watcher->setParent(app);
    app->installEventFilter(watcher);
    QObject::connect(app, &QCoreApplication::aboutToQuit, watcher, [] { g_closing = true; });
}

}  // namespace vyx

void PumpWait(std::uint32_t milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    g_pumpWaitAbort = 0;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        // Not the UI thread: nothing to pump, just wait (in steps, so the flags still count).
        while (!g_pumpWaitAbort && !vyx::programClosing() && Clock::now() < end)
            QThread::msleep(std::min<std::int64_t>(10, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count() + 1));
        return;
    }
    vyx::watchProgramClosing();
    QTimer wake;  // makes the blocking pump step return at the end of the wait
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // A close or quit request ends this wait and, through the abort flag, the waits further out;
    // it is taken once, as a message in the queue is: the waits that come after it run their time.
    auto closing = [] {
        if (!vyx::takeProgramClosing()) return false;
        g_pumpWaitAbort = 1;
        return true;
    };
    for (;;) {
        if (closing()) return;
        if (g_pumpWaitAbort) return;
        // Everything that is already waiting is handled first, also for a wait of 0 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (closing()) return;
        if (g_pumpWaitAbort) return;
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (remaining <= 0) return;
        wake.start(static_cast<int>(remaining));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}
