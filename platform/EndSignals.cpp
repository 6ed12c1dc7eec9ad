#include "platform/EndSignals.h"

#include "platform/LastWord.h"
#include "platform/ProgramThread.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <mutex>
#include <pthread.h>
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
// The signal thread's own id, for the handler that hands a signal on.
std::atomic<pid_t> g_signalThread{0};

extern "C" void handOn(int signal, siginfo_t* info, void*) {
    // Async-signal-safe calls only.
    const int saved = errno;
    // A write past the file size limit sends the writer's own thread SIGXFSZ: the write fails
    // with EFBIG, and that is all it means.
    const bool ownWriteTooLarge = signal == SIGXFSZ && info && info->si_code == SI_USER && info->si_pid == ::getpid();
    const pid_t to = g_signalThread.load();
    // Blocked on the signal thread, it is taken there.
    if (!ownWriteTooLarge && to != 0) ::syscall(SYS_tgkill, ::getpid(), to, signal);
    errno = saved;
}

void takeSignals(const sigset_t set, std::promise<void> started) {
    pthread_setname_np(pthread_self(), "vyx-signals");
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    g_signalThread = pid_t(::syscall(SYS_gettid));
    started.set_value();
    // Nothing of the program is held here while the thread waits, and nothing it waits for can be
    // held by a thread a signal stopped: no thread is ever stopped by these signals.
    for (;;) {
        siginfo_t info{};
        const int signal = ::sigwaitinfo(&set, &info);
        if (signal <= 0) continue;
        if (asksForOrderlyEnd(signal) && g_receiving.load()) {
            const unsigned char number = static_cast<unsigned char>(signal);
            // A full channel (a flood of signals) loses the extra ones: the end asked for is there.
            [[maybe_unused]] const ssize_t n = ::write(g_channel[1], &number, 1);
            continue;
        }
        endBySignal(signal);
    }
}

}  // namespace

bool asksForOrderlyEnd(int signal) { return signal != SIGQUIT && signal != SIGABRT; }

bool takeEndSignals() {
    std::lock_guard<std::mutex> lock(g_setUpMutex);
    if (g_taken.load()) return true;
    const sigset_t set = endSignalSet();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &set, &previous);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_channel) != 0) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return false;
    }
    std::promise<void> started;
    std::future<void> running = started.get_future();
    try {
        // Born with the signals blocked: the mask of this thread now.
        std::thread(takeSignals, set, std::move(started)).detach();
    } catch (...) {
        ::close(g_channel[0]);
        ::close(g_channel[1]);
        g_channel[0] = g_channel[1] = -1;
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return false;
    }
    running.wait();

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // A thread that has them unblocked hands them on. SIGABRT keeps its disposition: abort()
    // raises it on its own thread, which the last word's handler takes there (LastWord.h).
    struct sigaction action {};
    action.sa_sigaction = handOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGABRT && sigismember(&set, signal) == 1) ::sigaction(signal, &action, nullptr);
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

}  // namespace vyx
