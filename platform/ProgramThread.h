#pragma once
// Every thread the program (and the rig drivers it ships) starts is born here: named, and with
// the signals that end the program blocked. main() blocks them before anything else runs
// (platform/EndSignals.h), so every thread inherits that; a thread started here has them blocked
// all the same, whichever thread starts it. Only the program's signal thread takes them: a
// handler run on the command engine's thread, or on a thread that waits for the UI thread or
// holds a lock the end needs, would hold the very thread that must send the release.
//
// The signals are blocked in the starting thread around the start, so the new thread inherits
// the mask from its first instruction on: no signal can come in between. abort() unblocks
// SIGABRT for the thread that calls it, so a thread's own abort still ends the process.
//
// The programs the program starts (the companion, start-up programs, plug-ins, a browser for the
// help) start with no signal blocked: see startWithFreshSignals and freshSignalsInChild.
//
// Header only: the rig driver libraries use it without linking the program's libraries.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vyx {

// The signals only the program's signal thread takes: every asynchronous signal whose default
// action ends the process, SIGQUIT and SIGABRT (the last word) and the ones that ask for the
// orderly end (SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals); and the terminal's stops (SIGTSTP,
// SIGTTIN, SIGTTOU), which release the transmitter before the process stops, with SIGCONT, after
// which the radio is read again. Not in it: SIGPIPE, which the program ignores (a write reports
// EPIPE), and the signals of a fault of the program's own code (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGTRAP, SIGSYS): the kernel kills a process whose faulting thread blocks them, without the
// sanitizers' report. The C library's own signals below SIGRTMIN are left alone.
inline sigset_t endSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                  SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT})
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
    return set;
}

// In a new process between fork and exec (a QProcess's child process modifier): the program it
// runs starts with no signal blocked and SIGPIPE as the default has it, as a program started
// from a shell does. Async-signal-safe.
inline void freshSignalsInChild() {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGPIPE, &byDefault, nullptr);
}

// Runs `start` with the end signals blocked (SIG_BLOCK) or unblocked (SIG_UNBLOCK) on the calling
// thread; its mask is as before afterwards.
inline void withEndSignals(int how, const std::function<void()>& start) {
    const sigset_t ends = endSignalSet();
    sigset_t previous;
    pthread_sigmask(how, &ends, &previous);
    try {
        start();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Runs `start`, which starts another program where the child inherits the calling thread's mask
// and no child process modifier can be given (QProcess::startDetached, QDesktopServices::openUrl),
// with the end signals unblocked on the calling thread, so the program starts with none of them
// blocked. A signal for the process that comes meanwhile is taken here by the program's handler,
// which hands it to the signal thread.
inline void startWithFreshSignals(const std::function<void()>& start) { withEndSignals(SIG_UNBLOCK, start); }

// Runs `start`, which starts a thread (std::thread, QThread::start), so that the thread it
// starts never takes the end signals.
inline void startWithoutEndSignals(const std::function<void()>& start) { withEndSignals(SIG_BLOCK, start); }

// A std::thread that runs `body` under `name` (at most 15 characters, as /proc/<pid>/task/*/comm
// shows it) and never takes the end signals. Throws std::system_error as std::thread does.
template <class Body>
std::thread startProgramThread(const char* name, Body&& body) {
    std::thread thread;
    startWithoutEndSignals([&] {
        thread = std::thread([name, body = std::forward<Body>(body)]() mutable {
            pthread_setname_np(pthread_self(), name);
            body();
        });
    });
    return thread;
}

// Runs `body` on a thread of its own and waits at most `timeoutMs` for it to return: for a call
// that may never return (into a rig driver that the ending thread holds). True when it returned
// in time; otherwise it runs on, left alone. False too when no thread could be started.
inline bool runOnOwnThreadFor(const char* name, std::function<void()> body, int timeoutMs) {
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto state = std::make_shared<State>();
    try {
        startProgramThread(name, [state, body = std::move(body)] {
            body();
            {
                std::lock_guard<std::mutex> l(state->mutex);
                state->done = true;
            }
            state->cv.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> l(state->mutex);
    return state->cv.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return state->done; });
}

}  // namespace vyx
