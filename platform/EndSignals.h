#pragma once
// The signals that end the program, and the terminal's stops (endSignalSet() in
// platform/ProgramThread.h), are taken by one thread of the program's own, `vyx-signals`, which
// waits for them (a signalfd) and holds nothing of the program while it waits. main() blocks them
// before anything else runs, so every thread of the process inherits the mask, and none is ever
// stopped by one of them inside a lock the end needs or inside the last word of an earlier end:
//  * SIGQUIT, and SIGABRT sent to the process: the last word is said on the signal thread, then
//    the process ends as the signal asks (LastWord.h, endBySignal);
//  * every other one that ends a process asks for the orderly end: the transmitter is released
//    first, here, without the UI thread (the call set with setEndReleaseCall), then its number
//    goes to the event loop of the UI thread (TerminationSignals), which ends the program as Exit
//    does. Once the program turned the watch on (watchOrderlyEnds), should that thread not finish
//    the end (its display stalls, a listener it calls never
//    returns), the end goes on without it as the last word ends the process: once the UI thread
//    has shown no sign of life for kWindowStallMs, or kOrderlyEndBoundMs after the signal
//    whatever it does, the last word is said and the files are left whole here, and the process
//    ends with the orderly end's status (0). The signal thread asks the UI thread for a sign of
//    life every kWindowPingMs while such an end runs (through the same channel); its answers and
//    noteWindowAlive() are the signs. While no
//    event loop takes them (before the start-up has set it up, or after main() is done with it)
//    the last word is said and the process ends as the signal's default action does, or as the
//    end under way asks;
//  * SIGTSTP (Ctrl+Z), SIGTTIN and SIGTTOU: the transmitter is released first (the call set with
//    setTerminalStopCalls), then the process stops as the signal asks; at SIGCONT (after any stop,
//    SIGSTOP's too, which cannot be caught) the program goes on and reads the radio again;
//  * SIGPIPE is ignored: a write to a pipe or socket nobody reads any more fails with EPIPE and
//    is handled as any failed write.
// A signal of the set that the program was started with ignored (SIGHUP under nohup, SIGINT and
// SIGQUIT in a script's background job) stays ignored: the signal thread takes it and drops it.
//
// A signal sent to one thread (tgkill, pthread_kill: a debugger, a profiler, a library) waits on
// that thread, which blocks it: the signal thread looks at every thread's own pending signals
// every kThreadLookMs and pokes a thread that has one (SIGURG, which the program otherwise
// ignores as its default does), whose handler takes it there and hands it on; a thread that does
// not take the poke by the next look (it blocks SIGURG too) has its signal acted on all the
// same, once. So each acts as the same signal sent to the process, and none is left to fire later.
// A thread that has them unblocked all the same (started by a library before main() ran, or
// starting another program: startWithFreshSignals) takes them in a handler that only hands them
// on to the signal thread.
//
// A fault of the program's own code is taken on the thread where it happens: SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGTRAP and SIGSYS as a crash (never blocked; the sanitizers' report, or the
// default action with its core), and abort() or a failed assertion, which raise SIGABRT on their
// own thread, through the last word's handler there (LastWord.h). The same signals sent by
// another program (their siginfo says so: SI_USER, SI_QUEUE, SI_TKILL from another process) are
// an end asked from outside, as SIGQUIT is: handed on to the signal thread, which says the last
// word and then ends the process as the signal asks.
#include <functional>

namespace vyx {

// Blocks the signals on the calling thread (and so on every thread it starts from here on),
// ignores SIGPIPE and starts the signal thread. Once, at the very top of main(), before any other
// thread is started; later calls do nothing. False when the signal thread could not be started:
// the signals then keep their dispositions and nothing is blocked.
bool takeEndSignals();
bool endSignalsTaken();

// Whether the signal asks for the orderly end (those of the set that end a process, but SIGQUIT
// and SIGABRT).
bool asksForOrderlyEnd(int signal);

// The event loop that takes the orderly end's signals: from begin on, one byte per signal, its
// number, is readable on the descriptor returned (-1 when the signals are not taken, or another
// takes them already), until end.
int beginTakingOrderlyEnds();
void endTakingOrderlyEnds();
// The descriptor, for a pause that ends when such a signal has come (-1 when not taken).
int orderlyEndDescriptor();

// The terminal's stop: `release` runs on the signal thread before the process stops (no event
// loop; bounded: it must not wait for the UI thread), `continued` there once the process goes on
// again (at any SIGCONT, and at once when the stop did not happen: a process group without a
// shell to continue it is not stopped by these signals); it may hand work to the UI thread only.
// The calls registered replace any earlier ones; the token clears them. Clearing waits until a
// call running on the signal thread has returned.
unsigned long long setTerminalStopCalls(std::function<void()> release, std::function<void()> continued);
void clearTerminalStopCalls(unsigned long long token);

// The release of an orderly end (a signal that asks for it): runs on the signal thread, before
// the end is handed to the UI thread; it must not wait for the UI thread, and must be bounded.
// Runs once per registration. The token clears it; clearing waits until a call running on the
// signal thread has returned.
unsigned long long setEndReleaseCall(std::function<void()> release);
void clearEndReleaseCall(unsigned long long token);

// Turns on the orderly end's watch for this process (once, from main(), before the event loop
// takes the signals): from then on a signal that asks for the orderly end also claims it
// (claimOrderlyEnd(0)) on the signal thread, and the end is finished without the UI thread when
// that thread is held, as described above. A process that does not call it (a test of these
// parts) only gets the signals' numbers on its event loop.
void watchOrderlyEnds();
// The UI thread shows a sign of life during an orderly end (any thread may call it; cheap).
void noteWindowAlive();
// Whether the orderly end was finished without the UI thread (tests).
bool endFinishedWithoutWindow();

// How often the signal thread looks for a signal waiting on one thread.
constexpr int kThreadLookMs = 200;
// The orderly end's watch: how often the UI thread is asked for a sign of life, how long it may
// show none (longer than any single step of the shutdown: a stalled bus's 1 s per name, a rig
// driver's stop), and the bound of the whole orderly end from its signal (longer than the
// shutdown's own waits: the release's answer, the radio put back, the pauses after the engine's
// stop, a recording stopped).
constexpr int kWindowPingMs = 250;
constexpr int kWindowStallMs = 6000;
constexpr int kOrderlyEndBoundMs = 20000;

}  // namespace vyx
