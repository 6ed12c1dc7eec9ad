#include "app/Thread.h"

#include "platform/ProgramThread.h"

#include <chrono>

namespace vyx {

CThread::CThread(const char* name) : name_(name) { Reset(); }

CThread::~CThread() {
    // The derived part is gone by now; its destructor should have stopped the body already.
    // One that overran that stop is not waited for a second time.
    running_ = false;
    if (!StopOverran())
        WaitForExit();
    std::lock_guard<std::mutex> guard(lock_);
    // A body that does not end (stuck in a call that never returns) cannot be joined: it is let
    // go rather than holding the program's end.
    if (thread_.joinable()) thread_.detach();
}

bool CThread::Start(void* param) {
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable()) {
        if (hasThread_.load() && running_.load())
            return false;  // the previous body still runs: never two bodies on one object
        if (thread_.get_id() == std::this_thread::get_id())
            return false;
        if (!waitForExitLocked())
            return false;  // asked to stop but still inside a call: no second body beside it
    }
    // Running is set before the thread exists, so a Stop() right after Start() is never lost.
    running_ = true;
    hasThread_ = true;
    thread_ = startProgramThread(name_, [this, param] { ThreadEntry(param); });
    return true;
}

void CThread::ThreadEntry(void* param) {
    bodyThread_ = std::this_thread::get_id();
    try {
        Run(param);
    } catch (...) {
        // An exception ends the body quietly.
    }
    std::lock_guard<std::mutex> guard(endMutex_);
    bodyThread_ = std::thread::id();
    Reset();
    ended_.notify_all();
}

void CThread::Reset() {
    running_ = false;
    hasThread_ = false;
    overran_ = false;
}

void CThread::Stop(bool wait, int waitMs) {
    running_ = false;
    WakeUp();
    if (wait) {
        std::lock_guard<std::mutex> guard(lock_);
        waitForExitLocked(waitMs);
    }
}

bool CThread::WaitForExit() {
    std::lock_guard<std::mutex> guard(lock_);
    return waitForExitLocked();
}

bool CThread::waitForExitLocked(int waitMs) {
    if (!thread_.joinable())
        return true;
    if (thread_.get_id() == std::this_thread::get_id())
        return false;
    {
        std::unique_lock<std::mutex> l(endMutex_);
        if (!ended_.wait_for(l, std::chrono::milliseconds(waitMs), [this] { return !hasThread_.load(); })) {
            overran_ = true;
            return false;
        }
    }
    thread_.join();
    return true;
}

}  // namespace vyx
