#pragma once
// The signals that ask the program to end (SIGTERM from a logout or a service manager, SIGINT
// from Ctrl-C in a terminal, SIGHUP when the terminal goes away, and every other asynchronous
// signal whose default action ends the process but SIGQUIT and SIGABRT: SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT and the real-time ones)
// reach the Qt event loop here. The program's signal thread (EndSignals.h) takes them and writes
// each one's number into a socket pair; a QSocketNotifier on the other end reads it on the thread
// that created this object and calls `onSignal` there, so the program ends through its ordinary
// shutdown. Every signal that arrives is reported, also while an earlier one is being handled;
// what a second one means is the caller's business.
//
// One object at a time. While none is there, such a signal ends the process without the event
// loop (EndSignals.h).
#include <QObject>

#include <functional>

class QSocketNotifier;
class QWidget;

namespace vyx {

// The program was asked to end (by a signal): set once and never cleared. From then on every
// dialog and message box that opens ends at once with its cancel answer, and the start-up goes
// no further than the step it is in.
void requestProgramEnd();
bool programEndRequested();
// A pause of `ms` milliseconds in which no event is handled; it ends early when a signal that
// asks the program to end arrives (or has arrived and waits for the event loop, which reports it
// afterwards as always).
void pauseUnlessEndSignalled(int ms);
// Ends every open modal dialog and message box but `keep` as their Cancel (or close box) does.
// Returns how many were open.
int endModalDialogs(QWidget* keep);
// Closes every open popup (a menu, a context menu, a combo box's list) as Escape does, the
// innermost first, so the code that opened it goes on. Returns how many were open.
int closePopups();
// How many modal dialogs and message boxes but `keep` are open.
int openModalDialogs(const QWidget* keep);

class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the signals could not be taken (no signal thread), or another object takes them.
    bool installed() const { return installed_; }

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace vyx
