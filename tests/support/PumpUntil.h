#pragma once
// A bounded wait of a test on the UI thread: serves events until a condition holds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace vyxtest {

// How often a wait looks at its condition when no event came: what another thread or process
// changes wakes no event loop here.
constexpr int kPumpTickMs = 5;

// Serves events until `done` holds; false when the bound passed first. The condition is looked at
// after every batch of events and at least every kPumpTickMs; between them the thread sleeps in
// the event loop instead of spinning (a test's waits, some of them minutes long, took as much
// processor time as the program it tests).
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(kPumpTickMs);
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace vyxtest
