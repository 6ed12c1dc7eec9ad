#pragma once
// The main window's own loop as the program runs it (DoModal), with the steps of a test run one
// after the other from inside that loop, each once the previous one has returned to the loop.
#include "mainwindow/IC7000VYXDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <functional>
#include <vector>

namespace vyxtest {

struct MainLoopRun {
    int result = 0;
    // Steps run while the loop ran: fewer than given when the loop ended early.
    int stepsRun = 0;
};

// Runs `then` from inside the loop of the next modal window (a dialog, a message box) once it is
// shown, so that the test acts on it while the code that opened it waits; gives up after a bound.
inline void whenModalOpens(std::function<void(QWidget*)> then, int timeoutMs = 10000) {
    auto* timer = new QTimer;
    auto* since = new QElapsedTimer;
    since->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, since, then = std::move(then), timeoutMs] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool open = modal && modal->isVisible();
        if (!open && since->elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        delete since;
        if (open) then(modal);
    });
    timer->start();
}

// The watchdog ends a loop that the test failed to end; a test of real input on two busy cores
// has taken over two minutes in its loop, so it leaves five, well inside the test's own time-out.
inline MainLoopRun runMainLoop(CIC7000VYXDlg& dlg, std::vector<std::function<void()>> steps, int watchdogMs = 300000) {
    MainLoopRun run;
    bool looping = true;
    QObject context;
    std::function<void(std::size_t)> next = [&](std::size_t i) {
        if (i >= steps.size()) return;
        QTimer::singleShot(0, &context, [&, i] {
            if (!looping) return;
            steps[i]();
            ++run.stepsRun;
            next(i + 1);
        });
    };
    // The first step once the window is shown and its loop (not a wait of the start-up) runs.
    QTimer start;
    start.setInterval(20);
    QObject::connect(&start, &QTimer::timeout, &context, [&] {
        if (QThread::currentThread()->loopLevel() < 1 || !dlg.isVisible()) return;
        start.stop();
        next(0);
    });
    start.start();
    // A test that fails to end the window does not hang the run.
    QTimer::singleShot(watchdogMs, &context, [&] {
        for (int i = 0; i < 5; ++i)
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
        if (!dlg.state.shuttingDown) dlg.ShutDown();
    });
    // As the application starts it.
    run.result = dlg.DoModalWithFont(QString(), 0);
    looping = false;
    return run;
}

}  // namespace vyxtest
