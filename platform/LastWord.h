#pragma once
// The program's last word: the call that releases the transmitter when the process ends without
// the main window's shutdown (the X server gone, which makes the toolkit call exit(); a fatal
// error of the toolkit; SIGQUIT or SIGABRT; a plain exit() or a return from main() that skipped
// the shutdown). The main window registers it while it has a link, and clears it once its own
// shutdown has released the transmitter and stopped the link.
//
// The call runs on whatever thread the end happens on, without the event loop: it must not need
// the UI thread, and it must be bounded in time. It runs at most once per registration; an end
// on another thread while it runs waits for it (kLastWordWaitMs at most), so the process does not
// go before the radio was told.
//
// The ends, once installLastWordEnds() ran:
//  * exit(): an exit handler, registered anew with every registration of the call, so that it
//    runs before the static objects built until then (a rig driver's) are destroyed. An exit()
//    on another thread than the one that installed the ends (the UI thread) ends the process
//    right after the last word, with the status exit() was given: the static objects are not
//    destroyed under the UI thread that still runs;
//  * a fatal message of the toolkit (qFatal): a message handler, chained to the previous one,
//    that says the last word before the message is printed and the process aborts;
//  * SIGQUIT, SIGABRT sent to the process, and the signals that ask for the orderly end while no
//    event loop takes them: taken on the program's signal thread (EndSignals.h), which stops no
//    other thread; it says the last word there (endBySignal), then the process ends as the
//    signal asks (SIGQUIT still leaves its core dump). Without a registered call the signal
//    takes its default action at once;
//  * abort() or a failed assertion (SIGABRT raised on its own thread): the handler on that thread
//    only writes the signal's number to a pipe and waits (kLastWordWaitMs at most) until a thread of its own
//    (which watches the pipe) has said the last word; then the process ends as SIGABRT asks.
//    An abort inside the last word, on the thread that says it, ends the process at once as the
//    first end asked.
// Each of these ends first stops every hand-over to the UI thread (UiHandover::endProcess), so
// no thread of the process waits for the UI thread any more.
// The first end of the process is the one that counts: an end asked again while it is under way
// ends the process as the first one asked (exit()'s status, the fatal error's abort, the
// signal). On the thread of the first end (an exit() inside its own last word, as a toolkit
// whose display broke calls it again from an event handled there, or inside its exit handlers)
// the process ends at once, and no exit handler runs twice; on another thread (the signal
// thread among them) the last word is waited for first, and the files it is leaving
// whole (EndLedger.h), 5 s at most in all (kLastWordWaitMs), and the process ends with the first
// end's status.
// SIGTERM, SIGINT, SIGHUP and the other signals that ask for it end the program through its
// orderly shutdown (TerminationSignals); should the process end another way before that shutdown
// has released the transmitter, the ends above say the last word. SIGKILL cannot be caught.
#include <cstdint>
#include <functional>
#include <thread>

namespace vyx {

// Registers the last word in place of any earlier one; the token clears it.
std::uint64_t setLastWord(std::function<void()> call);
// Clears the last word registered under `token` (a newer registration stays). When that call
// is running on another thread, waits until it has returned: its captures may go right after.
void clearLastWord(std::uint64_t token);
// Whether a last word is registered and not yet said.
bool lastWordPending();
// Says the last word now: runs the registered call, once. A call already running on another
// thread is waited for (kLastWordWaitMs at most). True when a call ran (here or there).
bool sayLastWord();
// The same for the call registered under `token` only (nothing when another one is registered).
bool sayLastWordOf(std::uint64_t token);

// While the last word is said: the thread on which the end happened (the caller of exit() or
// of the fatal error, the thread that aborted and is held in its handler, the signal thread, or
// the caller of sayLastWord). What only that thread can do will not happen until the call returns. A
// default id outside the call.
std::thread::id lastWordEndThread();

// Installs the ends listed above for this process (once; later calls do nothing), from the UI
// thread. False when the signal part could not be set up (the other ends are installed all the
// same).
bool installLastWordEnds();

// The end a signal asks for, on the signal thread (EndSignals.h): unless another end came first,
// the last word here, the files left whole, then the signal's default action (or an orderly
// end's status, when one is under way). After another end: its last word and its files are waited
// for (kLastWordWaitMs at most in all), and the process ends as that end asked.
[[noreturn]] void endBySignal(int signal);

// The program's exit() (app/main.cpp), which every call of exit() in the process reaches, the
// toolkit's and a rig driver's included: the last word is said before any exit handler runs,
// then the process ends as exit() ends it (as the first end asked, when it is not the first). An exit handler alone comes too late: the handlers
// run newest first, so a function's static object first built after the last registration (a
// rig driver's, the toolkit's) would be destroyed before the last word that still uses it.
[[noreturn]] void exitAfterLastWord(int status);

// The program's orderly end has begun (Exit, a signal that asks for it, another program's
// request): unless another end came first, the process ends with `status` however it ends from
// here on. An end of another kind that comes during it (the display lost, SIGQUIT, a fatal
// error, exit() with another status) says the last word and ends the process with this status,
// without a core. Any thread; the first claim counts.
void claimOrderlyEnd(int status);
bool orderlyEndClaimed();

// Asks that the process end as soon as the last word under way has been said, as its first end
// asked, without the exit handlers and the static destructors: something the last word could not
// stop within its bound (a rig driver's stop that did not come back) still runs, and what it uses
// must not be destroyed under it. Called once an end of the process began (UiHandover::
// processEnding), from the last word; called after it (from an exit handler or a static
// destructor), the process ends at once. Not from a signal handler.
void endRightAfterLastWord();

// Makes every exit() of the process end it once the exit handlers registered after this call,
// and the destructors of the static objects built after it, have run: the C library's cleanup of
// its streams, which would follow (every stdio stream flushed, under the lock of the list of
// streams), never runs, so no exit() waits for standard output or error, or for a stream's lock
// that a thread blocked in a write to them holds. A sanitizer build's leak check runs first, as
// it would have at the end. Once, from a constructor of the executable, before its static objects
// are built; a process that did not call it ends as the C library ends it.
void endExitsBeforeStdioCleanup();

// The longest an end waits for another end under way: for its last word, said on another thread,
// and then for the files that end is leaving whole (at most endledger::kFinishWaitMs of it), 5 s in
// all. The process then ends as the first end asked.
constexpr int kLastWordWaitMs = 5000;

}  // namespace vyx
