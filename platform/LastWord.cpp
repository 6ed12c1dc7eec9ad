#include "platform/LastWord.h"

#include "platform/Diagnostics.h"
#include "platform/EndLedger.h"
#include "platform/EndSignals.h"
#include "platform/ProgramThread.h"
#include "platform/UiHandover.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace vyx {

namespace {

std::mutex g_mutex;
// Never destroyed (here and below): threads that run on while exit() destroys the program's static
// objects (the signal thread, an end asked meanwhile) still use them.
std::condition_variable& g_changed = *new std::condition_variable;
std::function<void()>& g_call = *new std::function<void()>;  // under g_mutex: the registered call, not yet said
std::uint64_t g_token = 0;           // under g_mutex: its registration
std::uint64_t g_lastToken = 0;       // under g_mutex
std::uint64_t g_runningToken = 0;    // under g_mutex: the registration whose call runs (0: none)
std::thread::id g_runningThread;     // under g_mutex
std::thread::id g_runningEndThread;  // under g_mutex: where the end that says it happened
std::atomic<std::thread::id> g_mainThread{};  // the thread that installed the ends (main())
bool g_endsInstalled = false;        // under g_mutex
int g_exitHandlers = 0;              // under g_mutex
// Read by the signal handler: a call is registered, or one is running.
std::atomic<bool> g_pending{false};
std::atomic<bool> g_saying{false};
// Read by the signal handler: the thread that says the last word now (a default id: none).
std::atomic<std::thread::id> g_sayingThread{};
// The last word left something running that the exit handlers would destroy under it.
std::atomic<bool> g_endRightAfter{false};

// No more exit handler entries than this: a registration per connection of the link, and a user who
// sets the link up again and again does not grow the list without end.
constexpr int kMaxExitHandlers = 64;

// `waited`, when given, is set when the call ran on another thread and was waited for.
bool say(std::uint64_t token, std::thread::id endThread, bool* waited = nullptr);
bool lastWordRunsHere();

// The first end of the process: how it ends (exit()'s status, a fatal error of the toolkit, a
// signal) and on which thread it began. Every later end, an exit() inside that end's own last
// word included, ends the process as this one asked.
// An orderly end (claimOrderlyEnd) that has begun counts as the first end: an end of another
// kind that comes during it ends the process as exit() with the orderly end's status.
enum EndKind : int { NoEnd = 0, ExitEnd, FatalEnd, SignalEnd, OrderlyEnd };
std::atomic<int> g_endKind{NoEnd};
std::atomic<int> g_endValue{0};
std::atomic<std::thread::id> g_endThread{};
// Read by the signal handler: the first end was an orderly one.
std::atomic<bool> g_orderlyFirst{false};

// True when this end goes on as the first end of the process: none came before it, or only an
// orderly end, whose status it keeps. False when an end was there before.
std::mutex g_claimMutex;
bool claimEnd(EndKind kind, int value, std::thread::id thread) {
    std::lock_guard<std::mutex> lock(g_claimMutex);
    if (g_endKind.load() == OrderlyEnd) {
        // The process ends here now, as exit() with the status the orderly end asked for.
        g_endThread = thread;
        g_endKind = ExitEnd;
        return true;
    }
    if (g_endKind.load() != NoEnd) return false;
    // The value and the thread first: whoever sees the kind sees them too.
    g_endValue = value;
    g_endThread = thread;
    g_endKind = kind;
    return true;
}

[[noreturn]] void endNow(int status);

// The signal's default action, at once (core dump included). Async-signal-safe.
[[noreturn]] void dieOf(int signal) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Ends the process at once as the first end asked: no exit handler runs (they run only once,
// for the first end), nothing is waited for.
[[noreturn]] void endAsFirst() {
    const int kind = g_endKind.load();
    const int value = g_endValue.load();
    if (kind == FatalEnd || kind == SignalEnd) dieOf(kind == FatalEnd ? SIGABRT : value);
    endNow(value);
}

// An end of the process: from here on no thread waits for the UI thread, which may be the one
// ending; then the last word, and whatever files are still being written are left whole
// (also when the last word was said already, or none was registered). What another end under way
// says and finishes is waited for kLastWordWaitMs at most in all: its word first, its files in
// what is left of that (kFinishWaitMs at most).
void sayAtEnd(std::thread::id endThread) {
    UiHandover::endProcess();
    const auto began = std::chrono::steady_clock::now();
    bool waited = false;
    say(0, endThread, &waited);
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    endledger::finishFiles(waited ? std::clamp(kLastWordWaitMs - int(spent.count()), 0, endledger::kFinishWaitMs)
                                  : endledger::kFinishWaitMs);
}

// Nothing of stdio: a stream's flush could wait for a reader that is not reading (a paused
// terminal, a full pipe), or for a stream's lock that a thread blocked in such a write holds. The
// program's own lines were written when they were made (Diagnostics.h).
[[noreturn]] void endNow(int status) { ::_exit(status); }

extern "C" void sayLastWordAtExit(int status, void*) {
    // exit() asked again while this very thread says the last word (the exit handlers of the
    // inner exit() run this one again): the process ends at once, as the first end asked.
    if (lastWordRunsHere()) {
        claimEnd(ExitEnd, status, std::this_thread::get_id());
        endAsFirst();
    }
    const bool first = claimEnd(ExitEnd, status, std::this_thread::get_id());
    sayAtEnd(std::this_thread::get_id());
    if (g_endRightAfter.load()) endAsFirst();
    // exit() on another thread than the UI thread (a rig driver's call on the command engine's
    // thread) would destroy the static objects while the UI thread still uses them: once the
    // radio was told, the process ends here, with the status the first end asked for. So does
    // an exit() on any thread while another end is under way: its last word was waited for.
    const std::thread::id mainThread = g_mainThread.load();
    if (!first && g_endThread.load() != std::this_thread::get_id()) endAsFirst();
    if (std::this_thread::get_id() != mainThread && mainThread != std::thread::id()) endAsFirst();
}

void addExitHandlerLocked() {
    if (!g_endsInstalled || g_exitHandlers >= kMaxExitHandlers) return;
    // on_exit rather than atexit: the handler learns the status, which an early end needs.
    if (::on_exit(sayLastWordAtExit, nullptr) == 0) ++g_exitHandlers;
}

// --- the toolkit's fatal error

QtMessageHandler g_previousHandler = nullptr;

void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The transmitter first: the message is printed and the process aborts right after.
    if (type == QtFatalMsg) {
        // A fatal error inside the last word this thread says: the process ends as the first
        // end asked, at once.
        if (lastWordRunsHere()) {
            claimEnd(FatalEnd, 0, std::this_thread::get_id());
            endAsFirst();
        }
        claimEnd(FatalEnd, 0, std::this_thread::get_id());
        sayAtEnd(std::this_thread::get_id());
        // During an orderly end the process ends with that end's status, without a core.
        if (g_orderlyFirst.load()) {
            writeDiagnosticLine(message.toLocal8Bit());
            endAsFirst();
        }
    }
    if (g_previousHandler) g_previousHandler(type, context, message);
}

// --- abort() and a failed assertion: SIGABRT on the thread where it happened

// The other signals that end the process, SIGABRT sent to it among them, are taken on the signal
// thread (EndSignals.h), which says the last word there (endBySignal).
int g_signalPipe[2] = {-1, -1};  // handler -> watcher: the signal's number
int g_donePipe[2] = {-1, -1};    // watcher -> handler: readable once the last word was said
std::atomic<bool> g_signalsReady{false};
// The thread that took the signal, held in the handler until the last word was said.
std::atomic<std::thread::id> g_signalThread{};

long long monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// endAsFirst() for a signal handler: async-signal-safe calls only. Before any end: SIGABRT's.
[[noreturn]] void endAsFirstInHandler() {
    const int kind = g_endKind.load();
    if (kind == ExitEnd || kind == OrderlyEnd) ::_exit(g_endValue.load());
    dieOf(kind == SignalEnd ? g_endValue.load() : SIGABRT);
}

extern "C" void onAbort(int signal) {
    // Async-signal-safe calls only: write, poll, clock_gettime, sigaction, raise.
    const int saved = errno;
    // An abort inside the last word, on the thread that says it: the watcher would wait for the
    // word, and the word for this thread. The process ends at once, as the first end asked.
    if (g_sayingThread.load() == std::this_thread::get_id()) endAsFirstInHandler();
    // Through the watcher whenever it runs: it also leaves the files being written whole.
    if (g_signalsReady.load()) {
        g_signalThread = std::this_thread::get_id();
        const unsigned char number = static_cast<unsigned char>(signal);
        if (::write(g_signalPipe[1], &number, 1) == 1) {
            const long long end = monotonicMs() + kLastWordWaitMs;
            for (;;) {
                const long long left = end - monotonicMs();
                if (left <= 0) break;
                pollfd p{g_donePipe[0], POLLIN, 0};
                const int n = ::poll(&p, 1, int(left));
                if (n > 0 || (n < 0 && errno != EINTR)) break;
            }
        }
    }
    // During an orderly end the process ends with that end's status, without a core.
    if (g_orderlyFirst.load()) ::_exit(g_endValue.load());
    // The end the signal asks for: the default action, taken when this handler returns (the
    // signal is blocked until then), core dump included.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
    errno = saved;
}

void watchSignals() {
    pthread_setname_np(pthread_self(), "vyx-lastword");
    // Signals for the process go to the signal thread (this one is started with them blocked):
    // this one must stay free to answer the handler.
    for (;;) {
        unsigned char number = 0;
        const ssize_t n = ::read(g_signalPipe[0], &number, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        claimEnd(SignalEnd, number, g_signalThread.load());
        sayAtEnd(g_signalThread.load());
        const unsigned char done = 1;
        [[maybe_unused]] const ssize_t w = ::write(g_donePipe[1], &done, 1);
    }
}

bool installSignals() {
    // The signals that do not come from a fault of the program's own code are taken on the signal
    // thread, set up by main() before anything else (or here, in a process whose main() did not).
    const bool taken = takeEndSignals();
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return false;
    if (::pipe2(g_donePipe, O_CLOEXEC) != 0) {
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
        g_signalPipe[0] = g_signalPipe[1] = -1;
        return false;
    }
    // The watcher is born with the end signals blocked: one taken on the watcher would have it
    // wait for itself. (Not a fault's: blocked, one would end the process without a report.)
    const sigset_t ends = endSignalSet();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &ends, &previous);
    bool started = true;
    try {
        std::thread(watchSignals).detach();
    } catch (...) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) return false;
    g_signalsReady = true;
    struct sigaction action {};
    action.sa_handler = onAbort;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGABRT, &action, nullptr) == 0 && taken;
}

}  // namespace

std::uint64_t setLastWord(std::function<void()> call) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_call = std::move(call);
    g_token = ++g_lastToken;
    g_pending = bool(g_call);
    if (g_call) addExitHandlerLocked();
    return g_token;
}

void clearLastWord(std::uint64_t token) {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (token != 0 && g_token == token) {
        g_call = nullptr;
        g_token = 0;
        g_pending = false;
    }
    // Not bounded: the call itself is, and what it captured must outlive it.
    if (g_runningThread != std::this_thread::get_id())
        g_changed.wait(lock, [token] { return g_runningToken != token || token == 0; });
}

bool lastWordPending() { return g_pending.load(); }

void endRightAfterLastWord() {
    g_endRightAfter = true;
    // The last word was said already: the exit handlers or the static destructors run now.
    if (!g_saying.load() && g_endKind.load() != NoEnd) endAsFirst();
}

namespace {

// `token` 0: whichever call is registered. `endThread`: the thread the end happened on.
bool say(std::uint64_t token, std::thread::id endThread, bool* waited) {
    std::unique_lock<std::mutex> lock(g_mutex);
    if (g_runningToken != 0 && (token == 0 || g_runningToken == token)) {
        // Said on this very thread right now (an end inside the call itself): not again.
        if (g_runningThread == std::this_thread::get_id()) return false;
        if (waited) *waited = true;
        g_changed.wait_for(lock, std::chrono::milliseconds(kLastWordWaitMs), [] { return g_runningToken == 0; });
        return true;
    }
    if (!g_call || (token != 0 && g_token != token)) return false;
    std::function<void()> call = std::move(g_call);
    g_call = nullptr;
    g_runningToken = g_token;
    g_runningThread = std::this_thread::get_id();
    g_runningEndThread = endThread;
    g_token = 0;
    g_saying = true;
    g_sayingThread = std::this_thread::get_id();
    g_pending = false;
    lock.unlock();
    call();
    lock.lock();
    g_runningToken = 0;
    g_runningThread = std::thread::id();
    g_runningEndThread = std::thread::id();
    g_sayingThread = std::thread::id();
    g_saying = false;
    lock.unlock();
    g_changed.notify_all();
    return true;
}

bool lastWordRunsHere() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_runningToken != 0 && g_runningThread == std::this_thread::get_id();
}

}  // namespace

bool sayLastWord() { return say(0, std::this_thread::get_id()); }

void endBySignal(int signal) {
    const std::thread::id here = std::this_thread::get_id();
    // The first end counts: a signal during another end waits for that end's last word (said on
    // another thread, which no signal stopped) and for the files it is finishing, then ends the
    // process as that end asked.
    claimEnd(SignalEnd, signal, here);
    sayAtEnd(here);
    endAsFirst();
}

bool sayLastWordOf(std::uint64_t token) { return token != 0 && say(token, std::this_thread::get_id()); }

std::thread::id lastWordEndThread() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_runningEndThread;
}

void exitAfterLastWord(int status) {
    bool installed;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        installed = g_endsInstalled;
    }
    if (!claimEnd(ExitEnd, status, std::this_thread::get_id())) {
        // An end is under way already. On this thread (an exit() inside its last word, as a
        // toolkit whose display broke calls it again, or inside the exit handlers): the process
        // ends at once, and no exit handler runs twice. On another thread: that end's last word
        // is waited for (bounded), so the radio is told first; then the process ends as the
        // first end asked.
        if (g_endThread.load() != std::this_thread::get_id() && installed) sayAtEnd(std::this_thread::get_id());
        endAsFirst();
    }
    if (installed) sayLastWordAtExit(status, nullptr);
    // The status of the first end: an orderly end's, when one was under way.
    status = g_endValue.load();
    using Exit = void (*)(int);
    static const Exit realExit = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "exit"));
    if (realExit) realExit(status);
    endNow(status);
}

void claimOrderlyEnd(int status) {
    std::lock_guard<std::mutex> lock(g_claimMutex);
    if (g_endKind.load() != NoEnd) return;
    g_endValue = status;
    g_endThread = std::thread::id();
    g_endKind = OrderlyEnd;
    g_orderlyFirst = true;
}

bool orderlyEndClaimed() { return g_orderlyFirst.load(); }

namespace {

// A sanitizer build's leak check (absent otherwise).
extern "C" void __lsan_do_leak_check() __attribute__((weak));

extern "C" void endAfterExitHandlers(int status, void*) {
    if (__lsan_do_leak_check) __lsan_do_leak_check();
    ::_exit(status);
}

}  // namespace

void endExitsBeforeStdioCleanup() {
    static bool registered = false;
    if (!registered) registered = ::on_exit(endAfterExitHandlers, nullptr) == 0;
}

bool installLastWordEnds() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_endsInstalled) return true;
        g_endsInstalled = true;
        g_mainThread = std::this_thread::get_id();
        addExitHandlerLocked();
    }
    g_previousHandler = qInstallMessageHandler(onMessage);
    return installSignals();
}

}  // namespace vyx
