#include "platform/TerminationSignals.h"

#include "platform/EndSignals.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace vyx {

namespace {

// The channel from the signal thread (EndSignals.h), while an object reads it.
int g_readEnd = -1;
std::atomic<bool> g_active{false};
std::atomic<bool> g_endRequested{false};

}  // namespace

void requestProgramEnd() { g_endRequested = true; }
bool programEndRequested() { return g_endRequested.load(); }

namespace {

QList<QPointer<QDialog>> modalDialogs(const QWidget* keep) {
    QList<QPointer<QDialog>> open;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || dialog == keep || !dialog->isVisible() || dialog->windowModality() == Qt::NonModal) continue;
        open.append(dialog);
    }
    return open;
}

}  // namespace

int openModalDialogs(const QWidget* keep) { return int(modalDialogs(keep).size()); }

int closePopups() {
    int closed = 0;
    // Closing a submenu hands the input back to the menu it came from: the next one is closed
    // then. A popup that refuses to close is hidden; the count only bounds the loop.
    for (QWidget* popup; closed < 64 && (popup = QApplication::activePopupWidget()) != nullptr; ++closed) {
        if (!popup->close() && popup->isVisible()) popup->hide();
    }
    return closed;
}

int endModalDialogs(QWidget* keep) {
    // The dialogs are collected first: ending one hands control back to the code that opened
    // it only after this returns, but a dialog may delete itself when it ends.
    const QList<QPointer<QDialog>> open = modalDialogs(keep);
    for (const QPointer<QDialog>& dialog : open) {
        if (!dialog) continue;
        // A message box counts an unknown result as its close box; a dialog of the program
        // takes IDCANCEL (2) as its Cancel.
        if (qobject_cast<QMessageBox*>(dialog.data()))
            dialog->done(QMessageBox::Cancel);
        else
            dialog->done(2);
    }
    return int(open.size());
}

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (g_active.exchange(true)) return;  // one object at a time
    // The signals are taken on the program's signal thread, which main() sets up first (a process
    // whose main() did not has it set up here).
    const int fd = takeEndSignals() ? beginTakingOrderlyEnds() : -1;
    if (fd < 0) {
        g_active = false;
        return;
    }
    g_readEnd = fd;
    notifier_ = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });
    installed_ = true;
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    delete notifier_;
    notifier_ = nullptr;
    // From here on such a signal ends the process without the event loop (EndSignals.h).
    endTakingOrderlyEnds();
    g_readEnd = -1;
    g_active = false;
}

void TerminationSignals::readSignals() {
    // Everything that is there is taken first: the callback may run a shutdown that handles
    // events, and a signal arriving meanwhile comes through a nested notification.
    unsigned char numbers[64];
    int count = 0;
    while (count < int(sizeof numbers)) {
        const ssize_t n = ::read(g_readEnd, numbers + count, sizeof numbers - std::size_t(count));
        if (n <= 0) break;
        count += int(n);
    }
    // A 0 is the signal thread asking, during an end, whether this thread still runs.
    for (int i = 0; i < count; ++i)
        if (numbers[i] == 0) noteWindowAlive();
    for (int i = 0; i < count; ++i)
        if (numbers[i] != 0 && onSignal_) onSignal_(numbers[i]);
}

void pauseUnlessEndSignalled(int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Rounded up: the pause is never shorter than asked.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        const int fd = orderlyEndDescriptor();
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            continue;
        }
        // The signal stays where it is: the event loop reads it and reports it as always.
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0) return;
        if (n < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            return;
        }
    }
}

}  // namespace vyx
