#pragma once
// Runs code on a modal dialog once its event loop is up. A dialog still open 3 s later is ended
// with -99, so a failing test cannot hang.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace vyxtest {

inline void whenModal(std::function<void(QDialog*)> action) {
    QTimer::singleShot(0, [action] {
        QPointer<QDialog> m = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!m) return;
        QTimer::singleShot(3000, m, [m] {
            if (m && m->isVisible()) m->done(-99);
        });
        action(m);
    });
}

}  // namespace vyxtest
