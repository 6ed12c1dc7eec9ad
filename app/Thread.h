#pragma once
// CThread: base of the program's worker threads. Start() runs the virtual Run() on a new
// thread; the body tests IsRunning() on every turn and leaves when Stop() cleared it.
//
// Rules kept here:
//  * one body at a time: Start() while a body still runs is refused; a body that was asked to
//    stop is waited for first (within the stop bound);
//  * Stop(true) waits for the body to end at most kStopWaitMs (never from the body itself): a
//    body stuck in a call that does not return (a rig driver that hangs) does not hold the
//    caller. It is then left to end at its next test of the running flag; HasThread() stays
//    true until it has, and no new body starts meanwhile;
//  * a derived class must call Stop(true) in its own destructor, because Run() uses its members;
//  * the body's thread is named and never takes the signals that end the program
//    (platform/ProgramThread.h).
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vyx {

class CThread {
public:
    // How long a stop with wait, and the destructor, wait for the body to end.
    static constexpr int kStopWaitMs = 1000;

    // `name`: the thread's name as the system shows it (at most 15 characters).
    explicit CThread(const char* name = "vyx-thread");
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // False when a body is running, or was asked to stop and did not end within the bound.
    bool Start(void* param);
    // Clears the running flag; with wait, waits for the body within the bound (a shorter one for
    // a body known to be stuck in a call).
    void Stop(bool wait, int waitMs = kStopWaitMs);
    // Waits up to kStopWaitMs for the body to end and joins it. True when no body runs any
    // more; false when it still runs, or when called from the body itself.
    bool WaitForExit();
    bool IsRunning() const { return running_.load(); }
    // True from Start() until the body has returned.
    bool HasThread() const { return hasThread_.load(); }
    // True when a wait for the body ran out and the body has not ended since (it is stuck in a
    // call that does not return).
    bool StopOverran() const { return hasThread_.load() && overran_.load(); }
    // True on the body's own thread (while it runs).
    bool OnOwnThread() const { return hasThread_.load() && bodyThread_.load() == std::this_thread::get_id(); }
    bool IsOwnThread(std::thread::id id) const { return hasThread_.load() && id != std::thread::id() && bodyThread_.load() == id; }

protected:
    virtual void Run(void* param) = 0;
    // Called by Stop() after the running flag was cleared: wake a body that sleeps.
    virtual void WakeUp() {}

private:
    void ThreadEntry(void* param);
    void Reset();
    // With lock_ held.
    bool waitForExitLocked(int waitMs = kStopWaitMs);

    const char* name_;
    std::atomic<std::thread::id> bodyThread_{};
    std::mutex lock_;  // guards thread_ (start, join)
    std::thread thread_;
    std::mutex endMutex_;  // with `ended_`: the body's end
    std::condition_variable ended_;
    std::atomic<bool> running_{false};
    std::atomic<bool> hasThread_{false};
    std::atomic<bool> overran_{false};
};

}  // namespace vyx
