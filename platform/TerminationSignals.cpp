#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace vyx {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

// The write end, read by the handler: async-signal-safe access only.
std::atomic<int> g_writeEnd{-1};
int g_readEnd = -1;
struct sigaction g_previous[kSignalCount];
std::atomic<bool> g_active{false};
std::atomic<bool> g_endRequested{false};

extern "C" void onTerminationSignal(int signal) {
    const int saved = errno;
    const int fd = g_writeEnd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full socket (a flood of signals) loses the extra ones; the first is already there.
        [[maybe_unused]] const ssize_t n = ::write(fd, &number, 1);
    }
    errno = saved;
}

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
    int fds[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        g_active = false;
        return;
    }
    g_readEnd = fds[0];
    g_writeEnd = fds[1];
    notifier_ = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readSignals(); });

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    installed_ = true;
    for (int i = 0; i < kSignalCount; ++i)
        if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) installed_ = false;
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete notifier_;
    notifier_ = nullptr;
    const int writeEnd = g_writeEnd.exchange(-1);
    ::close(writeEnd);
    ::close(g_readEnd);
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
    for (int i = 0; i < count; ++i)
        if (onSignal_) onSignal_(numbers[i]);
}

void pauseUnlessEndSignalled(int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        // Rounded up: the pause is never shorter than asked.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return;
        if (g_readEnd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            continue;
        }
        // The signal stays where it is: the event loop reads it and reports it as always.
        pollfd p{g_readEnd, POLLIN, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n > 0) return;
        if (n < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
            return;
        }
    }
}

}  // namespace vyx
