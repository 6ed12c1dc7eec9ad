#pragma once
// CThread: base of the program's worker threads. Start() runs the virtual Run() on a new
// thread; the body tests IsRunning() on every turn and leaves when Stop() cleared it.
//
// Rules kept here:
//  * one body at a time: Start() while the previous body still runs is refused; a body that was
//    asked to stop is joined first;
//  * Stop(true) always joins the thread (never leaves it running behind the caller), except when
//    called from the thread itself;
//  * a derived class must call Stop(true) in its own destructor, because Run() uses its members.
#include <atomic>
#include <mutex>
#include <thread>

namespace vyx {

class CThread {
public:
    CThread();
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // False when a body is running and was not asked to stop.
    bool Start(void* param);
    // Clears the running flag; with wait, joins the thread.
    void Stop(bool wait);
    // Joins the thread when one exists (and it is not the calling thread).
    void WaitForExit();
    bool IsRunning() const { return running_.load(); }
    // True from Start() until the body has returned.
    bool HasThread() const { return hasThread_.load(); }

protected:
    virtual void Run(void* param) = 0;
    // Called by Stop() after the running flag was cleared: wake a body that sleeps.
    virtual void WakeUp() {}

private:
    void ThreadEntry(void* param);
    void Reset();

    std::mutex lock_;  // guards thread_ (start, join)
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> hasThread_{false};
};

}  // namespace vyx
