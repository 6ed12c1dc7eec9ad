#include "platform/EndSignals.h"

#include "platform/Diagnostics.h"
#include "platform/LastWord.h"
#include "platform/ProgramThread.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace vyx {

namespace {

std::mutex g_setUpMutex;
std::atomic<bool> g_taken{false};
// The orderly end's channel: the signal thread writes, the event loop reads.
int g_channel[2] = {-1, -1};
std::atomic<bool> g_receiving{false};
// The signal thread's own id, and its signalfd.
std::atomic<pid_t> g_signalThread{0};
int g_signalFd = -1;
// Signals a handler took on another thread, handed on to the signal thread (written in handlers).
int g_handedOn[2] = {-1, -1};
// What the signal thread takes, and which of those the program was started with ignored. Set
// before any handler is installed, read by the handlers.
sigset_t g_set;
sigset_t g_ignoredAtStart;
std::uint64_t g_setBits = 0;  // g_set as the kernel's bit mask (bit n-1: signal n)

// The signals of a fault of the program's own code, and how they were taken before (a sanitizer's
// handler, or the default action).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS};
struct sigaction g_faultBefore[NSIG];

// One signal taken by a handler: the number, where it came from, and the thread that took it.
struct HandedOn {
    int signal;
    int code;
    pid_t from;
    pid_t thread;
};

pid_t threadId() { return pid_t(::syscall(SYS_gettid)); }

// Async-signal-safe. A full pipe (a flood of signals) loses the extra ones.
void handOnNow(int signal, const siginfo_t* info) {
    const HandedOn record{signal, info ? info->si_code : SI_USER, info ? info->si_pid : 0, threadId()};
    [[maybe_unused]] const ssize_t n = ::write(g_handedOn[1], &record, sizeof record);
}

extern "C" void handOn(int signal, siginfo_t* info, void*) {
    const int saved = errno;
    handOnNow(signal, info);
    errno = saved;
}

// The poke: this thread takes the signals of the set that wait for it, and hands them on.
extern "C" void takeOwnPending(int, siginfo_t*, void*) {
    const int saved = errno;
    const timespec now{0, 0};
    for (int i = 0; i < 64; ++i) {
        siginfo_t info{};
        const int signal = ::sigtimedwait(&g_set, &info, &now);
        if (signal <= 0) break;
        handOnNow(signal, &info);
    }
    errno = saved;
}

bool sentByAnotherProgram(const siginfo_t* info) {
    return info && (info->si_code == SI_USER || info->si_code == SI_QUEUE || info->si_code == SI_TKILL) &&
           info->si_pid != ::getpid();
}

extern "C" void onFaultSignal(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    // Sent by another program: an end asked from outside, taken on the signal thread.
    if (sentByAnotherProgram(info) && g_signalThread.load() != 0) {
        handOnNow(signal, info);
        errno = saved;
        return;
    }
    // A fault of the program's own code: a crash, as it was before the program took the signal.
    const struct sigaction& before = g_faultBefore[signal];
    if ((before.sa_flags & SA_SIGINFO) && before.sa_sigaction) {
        before.sa_sigaction(signal, info, context);
    } else if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
    } else {
        // The default action: when the faulting instruction runs again, or at once for a signal
        // the program sent itself (it is blocked until this handler returns).
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(signal, &byDefault, nullptr);
        if (!info || info->si_code <= 0) ::syscall(SYS_tgkill, ::getpid(), threadId(), signal);
    }
    errno = saved;
}

// --- the terminal's stop

std::mutex g_stopMutex;
// Never destroyed (here and below): threads that run on while exit() destroys the program's static
// objects (the signal thread, an end asked meanwhile) still use them.
std::condition_variable& g_stopIdle = *new std::condition_variable;
std::function<void()>& g_releaseForStop = *new std::function<void()>;  // under g_stopMutex
std::function<void()>& g_continued = *new std::function<void()>;       // under g_stopMutex
std::function<void()>& g_releaseForEnd = *new std::function<void()>;   // under g_stopMutex
unsigned long long g_stopToken = 0;      // under g_stopMutex
unsigned long long g_endToken = 0;       // under g_stopMutex
unsigned long long g_lastStopToken = 0;  // under g_stopMutex
bool g_stopCallRunning = false;          // under g_stopMutex

enum class SignalCall { StopRelease, Continued, EndRelease };

void runStopCall(SignalCall which) {
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> lock(g_stopMutex);
        call = which == SignalCall::StopRelease ? g_releaseForStop
               : which == SignalCall::Continued ? g_continued
                                                : std::exchange(g_releaseForEnd, nullptr);
        if (!call) return;
        g_stopCallRunning = true;
    }
    call();
    {
        std::lock_guard<std::mutex> lock(g_stopMutex);
        g_stopCallRunning = false;
    }
    g_stopIdle.notify_all();
}

// --- the orderly end's watch (signal thread, but noteWindowAlive)

long long monotonicMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::atomic<bool> g_watchOrderlyEnds{false};
bool g_orderlyAsked = false;        // signal thread
int g_orderlySignal = 0;            // signal thread: the first signal that asked for it
long long g_orderlyAskedAt = 0;     // signal thread
long long g_nextPing = 0;           // signal thread
std::atomic<long long> g_windowSeenAt{0};
std::atomic<bool> g_endedWithoutWindow{false};

bool terminalStop(int signal) { return signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU; }

void stopForTerminal(int signal) {
    runStopCall(SignalCall::StopRelease);
    // The stop the signal asks for: its default action, taken on this thread, stops the process.
    struct sigaction byDefault {}, before {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    ::sigaction(signal, &byDefault, &before);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::syscall(SYS_tgkill, ::getpid(), threadId(), signal);
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
    ::sigaction(signal, &before, nullptr);
    // Continued (SIGCONT waits to be read here then), or never stopped: a process group that no
    // shell can continue is not stopped by the terminal's signals.
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    if (sigismember(&pending, SIGCONT) != 1) runStopCall(SignalCall::Continued);
}

// --- the signal thread

// Signals acted on while they still waited on a thread that did not take the poke, by thread:
// should that thread take one later, it is not acted on again.
std::map<pid_t, std::uint64_t>& g_actedWaiting = *new std::map<pid_t, std::uint64_t>;
// What each thread had waiting at the last look, and was poked for.
std::map<pid_t, std::uint64_t>& g_poked = *new std::map<pid_t, std::uint64_t>;

void take(int signal, int code, pid_t from, pid_t thread) {
    if (thread != 0) {
        auto acted = g_actedWaiting.find(thread);
        const std::uint64_t bit = std::uint64_t(1) << (signal - 1);
        if (acted != g_actedWaiting.end() && (acted->second & bit)) {
            acted->second &= ~bit;
            return;
        }
    }
    if (sigismember(&g_ignoredAtStart, signal) == 1) return;
    // A write past the file size limit sends the writer's own thread SIGXFSZ (taken there by a
    // handler): the write fails with EFBIG, and that is all it means.
    if (signal == SIGXFSZ && thread != 0 && code == SI_USER && from == ::getpid()) return;
    if (signal == SIGCONT) {
        runStopCall(SignalCall::Continued);
        return;
    }
    if (terminalStop(signal)) {
        stopForTerminal(signal);
        return;
    }
    if (asksForOrderlyEnd(signal) && g_receiving.load()) {
        if (!g_orderlyAsked && g_watchOrderlyEnds.load()) {
            // The process ends with the orderly end's status from here on, however it ends; the
            // transmitter is released now, whatever the UI thread is doing, and the UI thread is
            // watched from now on.
            g_orderlyAsked = true;
            g_orderlySignal = signal;
            g_orderlyAskedAt = monotonicMs();
            g_windowSeenAt = g_orderlyAskedAt;
            g_nextPing = g_orderlyAskedAt + kWindowPingMs;
            claimOrderlyEnd(0);
            runStopCall(SignalCall::EndRelease);
        }
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full channel (a flood of signals) loses the extra ones: the end asked for is there.
        [[maybe_unused]] const ssize_t n = ::write(g_channel[1], &number, 1);
        return;
    }
    endBySignal(signal);
}

std::uint64_t pendingOf(pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/status", int(thread));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* line = std::strstr(text, "\nSigPnd:");
    return line ? std::strtoull(line + 8, nullptr, 16) : 0;
}

// Every thread's own waiting signals of the set: a thread is poked to take them; one that still
// has them at the next look has them acted on from here, once.
void lookAtThreads() {
    DIR* dir = ::opendir("/proc/self/task");
    if (!dir) return;
    const pid_t self = threadId();
    std::map<pid_t, std::uint64_t> waiting;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t thread = pid_t(std::atoi(entry->d_name));
        if (thread <= 0 || thread == self) continue;
        const std::uint64_t bits = pendingOf(thread) & g_setBits;
        if (bits) waiting[thread] = bits;
    }
    ::closedir(dir);
    // Threads gone: nothing of theirs can come any more.
    for (auto it = g_actedWaiting.begin(); it != g_actedWaiting.end();)
        it = ::syscall(SYS_tgkill, ::getpid(), it->first, 0) != 0 ? g_actedWaiting.erase(it) : std::next(it);
    std::map<pid_t, std::uint64_t> poked;
    for (const auto& [thread, bits] : waiting) {
        std::uint64_t& acted = g_actedWaiting[thread];
        const std::uint64_t fresh = bits & ~acted;
        if (!fresh) continue;
        const auto before = g_poked.find(thread);
        const std::uint64_t stuck = before == g_poked.end() ? 0 : fresh & before->second;
        for (int signal = 1; signal <= 64; ++signal) {
            const std::uint64_t bit = std::uint64_t(1) << (signal - 1);
            if (!(stuck & bit)) continue;
            acted |= bit;
            // Where it came from is not known here: SIGXFSZ waiting on a thread is most likely
            // the kernel's word about that thread's own write past the file size limit.
            if (signal != SIGXFSZ) take(signal, SI_TKILL, 0, 0);
        }
        if (fresh & ~stuck) {
            poked[thread] = fresh & ~stuck;
            ::syscall(SYS_tgkill, ::getpid(), thread, SIGURG);
        }
    }
    g_poked = std::move(poked);
}

// The orderly end under way: the UI thread is asked for a sign of life; one that shows none for
// too long, or an end that takes too long, is finished here as the last word finishes an end.
void watchOrderlyEnd() {
    const long long now = monotonicMs();
    if (g_receiving.load() && now >= g_nextPing) {
        const unsigned char ping = 0;
        [[maybe_unused]] const ssize_t n = ::write(g_channel[1], &ping, 1);
        g_nextPing = now + kWindowPingMs;
    }
    const long long quiet = now - std::max(g_orderlyAskedAt, g_windowSeenAt.load());
    if (quiet < kWindowStallMs && now - g_orderlyAskedAt < kOrderlyEndBoundMs) return;
    g_endedWithoutWindow = true;
    writeDiagnosticLine(quiet >= kWindowStallMs
                            ? "IC7000VYX: the window's thread has not answered for " + QByteArray::number(quiet) +
                                  " ms during the end: the end goes on without it"
                            : "IC7000VYX: the end has not finished " + QByteArray::number(now - g_orderlyAskedAt) +
                                  " ms after it was asked: it goes on without the window's thread");
    // Claimed as an orderly end: the last word, the files left whole, then the process ends with
    // the orderly end's status.
    endBySignal(g_orderlySignal);
}

// How long the signal thread may sleep before the orderly end's watch wants it.
int watchDueMs() {
    if (!g_orderlyAsked) return INT_MAX;
    const long long now = monotonicMs();
    const long long stallAt = std::max(g_orderlyAskedAt, g_windowSeenAt.load()) + kWindowStallMs;
    const long long due = std::min({g_nextPing, stallAt, g_orderlyAskedAt + kOrderlyEndBoundMs});
    return int(std::clamp<long long>(due - now, 0, kWindowPingMs));
}

void takeSignals(std::promise<void> started) {
    pthread_setname_np(pthread_self(), "vyx-signals");
    pthread_sigmask(SIG_BLOCK, &g_set, nullptr);
    g_signalThread = threadId();
    started.set_value();
    // Nothing of the program is held here while the thread waits, and nothing it waits for can be
    // held by a thread a signal stopped: no thread is ever stopped by these signals.
    using Clock = std::chrono::steady_clock;
    Clock::time_point nextLook = Clock::now();
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextLook - Clock::now()).count();
        pollfd p[2] = {{g_signalFd, POLLIN, 0}, {g_handedOn[0], POLLIN, 0}};
        ::poll(p, 2, std::min(int(std::max<long long>(0, left)), watchDueMs()));
        signalfd_siginfo infos[16];
        for (;;) {
            const ssize_t n = ::read(g_signalFd, infos, sizeof infos);
            if (n < ssize_t(sizeof infos[0])) break;
            for (ssize_t i = 0; i < n / ssize_t(sizeof infos[0]); ++i)
                take(int(infos[i].ssi_signo), infos[i].ssi_code, pid_t(infos[i].ssi_pid), 0);
        }
        HandedOn records[16];
        for (;;) {
            const ssize_t n = ::read(g_handedOn[0], records, sizeof records);
            if (n < ssize_t(sizeof records[0])) break;
            for (ssize_t i = 0; i < n / ssize_t(sizeof records[0]); ++i)
                take(records[i].signal, records[i].code, records[i].from, records[i].thread);
        }
        if (Clock::now() >= nextLook) {
            lookAtThreads();
            nextLook = Clock::now() + std::chrono::milliseconds(kThreadLookMs);
        }
        if (g_orderlyAsked) watchOrderlyEnd();
    }
}

}  // namespace

bool asksForOrderlyEnd(int signal) {
    const sigset_t set = endSignalSet();
    return sigismember(&set, signal) == 1 && signal != SIGQUIT && signal != SIGABRT && !terminalStop(signal) &&
           signal != SIGCONT;
}

bool takeEndSignals() {
    std::lock_guard<std::mutex> lock(g_setUpMutex);
    if (g_taken.load()) return true;
    g_set = endSignalSet();
    sigemptyset(&g_ignoredAtStart);
    g_setBits = 0;
    for (int signal = 1; signal <= 64 && signal < NSIG; ++signal) {
        if (sigismember(&g_set, signal) != 1) continue;
        g_setBits |= std::uint64_t(1) << (signal - 1);
        // Ignored by whoever started the program (nohup, a script's background job): it stays so.
        struct sigaction now {};
        if (::sigaction(signal, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
            sigaddset(&g_ignoredAtStart, signal);
    }
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &g_set, &previous);
    auto fail = [&previous] {
        for (int* fd : {&g_channel[0], &g_channel[1], &g_handedOn[0], &g_handedOn[1], &g_signalFd}) {
            if (*fd >= 0) ::close(*fd);
            *fd = -1;
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return false;
    };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_channel) != 0) return fail();
    if (::pipe2(g_handedOn, O_CLOEXEC | O_NONBLOCK) != 0) return fail();
    g_signalFd = ::signalfd(-1, &g_set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (g_signalFd < 0) return fail();
    std::promise<void> started;
    std::future<void> running = started.get_future();
    try {
        // Born with the signals blocked: the mask of this thread now.
        std::thread(takeSignals, std::move(started)).detach();
    } catch (...) {
        return fail();
    }
    running.wait();

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // A thread that has them unblocked hands them on. SIGABRT keeps its disposition: abort()
    // raises it on its own thread, which the last word's handler takes there (LastWord.h). One
    // ignored at the start stays ignored.
    struct sigaction action {};
    action.sa_sigaction = handOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGABRT && sigismember(&g_set, signal) == 1 && sigismember(&g_ignoredAtStart, signal) != 1)
            ::sigaction(signal, &action, nullptr);
    // The poke of a thread that has one of them waiting.
    struct sigaction poke {};
    poke.sa_sigaction = takeOwnPending;
    sigfillset(&poke.sa_mask);
    poke.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGURG, &poke, nullptr);
    // A fault's signal sent by another program is an end asked from outside; the program's own
    // fault stays a crash, as it was taken before (on the sanitizers' stack, where they set one).
    for (int signal : kFaultSignals) {
        struct sigaction fault {};
        fault.sa_sigaction = onFaultSignal;
        sigemptyset(&fault.sa_mask);
        fault.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigaction(signal, &fault, &g_faultBefore[signal]);
    }
    g_taken = true;
    return true;
}

bool endSignalsTaken() { return g_taken.load(); }

int beginTakingOrderlyEnds() {
    if (!g_taken.load() || g_receiving.exchange(true)) return -1;
    return g_channel[0];
}

void endTakingOrderlyEnds() { g_receiving = false; }

int orderlyEndDescriptor() { return g_taken.load() ? g_channel[0] : -1; }

unsigned long long setEndReleaseCall(std::function<void()> release) {
    std::lock_guard<std::mutex> lock(g_stopMutex);
    g_releaseForEnd = std::move(release);
    g_endToken = ++g_lastStopToken;
    return g_endToken;
}

void clearEndReleaseCall(unsigned long long token) {
    std::unique_lock<std::mutex> lock(g_stopMutex);
    if (token == 0 || token != g_endToken) return;
    g_releaseForEnd = nullptr;
    g_endToken = 0;
    if (threadId() != g_signalThread.load()) g_stopIdle.wait(lock, [] { return !g_stopCallRunning; });
}

void watchOrderlyEnds() { g_watchOrderlyEnds = true; }

void noteWindowAlive() { g_windowSeenAt = monotonicMs(); }

bool endFinishedWithoutWindow() { return g_endedWithoutWindow.load(); }

unsigned long long setTerminalStopCalls(std::function<void()> release, std::function<void()> continued) {
    std::lock_guard<std::mutex> lock(g_stopMutex);
    g_releaseForStop = std::move(release);
    g_continued = std::move(continued);
    g_stopToken = ++g_lastStopToken;
    return g_stopToken;
}

void clearTerminalStopCalls(unsigned long long token) {
    std::unique_lock<std::mutex> lock(g_stopMutex);
    if (token == 0 || token != g_stopToken) return;
    g_releaseForStop = nullptr;
    g_continued = nullptr;
    g_stopToken = 0;
    // What the calls captured may go once none runs (the signal thread never clears them).
    if (threadId() != g_signalThread.load()) g_stopIdle.wait(lock, [] { return !g_stopCallRunning; });
}

}  // namespace vyx
