#pragma once
// The signals that end the program (endSignalSet() in platform/ProgramThread.h) are taken by one
// thread of the program's own, `vyx-signals`, which waits for them (sigwaitinfo) and holds
// nothing of the program while it waits. main() blocks them before anything else runs, so every
// thread of the process inherits the mask, and none is ever stopped by one of them inside a lock
// the end needs or inside the last word of an earlier end:
//  * SIGQUIT, and SIGABRT sent to the process: the last word is said on the signal thread, then
//    the process ends as the signal asks (LastWord.h, endBySignal);
//  * every other one asks for the orderly end: its number goes to the event loop of the UI
//    thread (TerminationSignals), which ends the program as Exit does. While no event loop takes
//    them (before the start-up has set it up, or after main() is done with it) the last word is
//    said and the process ends as the signal's default action does, or as the end under way
//    asks;
//  * SIGPIPE is ignored: a write to a pipe or socket nobody reads any more fails with EPIPE and
//    is handled as any failed write.
// A thread that has them unblocked all the same (started by a library before main() ran, or
// starting another program: startWithFreshSignals) takes them in a handler that only hands them
// on to the signal thread.
//
// A fault of the program's own code is taken on the thread where it happens: SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGTRAP and SIGSYS as a crash (never blocked), and abort() or a failed
// assertion, which raise SIGABRT on their own thread, through the last word's handler there
// (LastWord.h).

namespace vyx {

// Blocks the signals on the calling thread (and so on every thread it starts from here on),
// ignores SIGPIPE and starts the signal thread. Once, at the very top of main(), before any other
// thread is started; later calls do nothing. False when the signal thread could not be started:
// the signals then keep their dispositions and nothing is blocked.
bool takeEndSignals();
bool endSignalsTaken();

// Whether the signal asks for the orderly end (all but SIGQUIT and SIGABRT).
bool asksForOrderlyEnd(int signal);

// The event loop that takes the orderly end's signals: from begin on, one byte per signal, its
// number, is readable on the descriptor returned (-1 when the signals are not taken, or another
// takes them already), until end.
int beginTakingOrderlyEnds();
void endTakingOrderlyEnds();
// The descriptor, for a pause that ends when such a signal has come (-1 when not taken).
int orderlyEndDescriptor();

}  // namespace vyx
