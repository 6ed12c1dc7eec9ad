#include "app/Thread.h"

namespace vyx {

CThread::CThread() { Reset(); }

CThread::~CThread() {
    // The derived part is gone by now; its destructor should have stopped the body already.
    Stop(true);
}

bool CThread::Start(void* param) {
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable()) {
        if (hasThread_.load() && running_.load())
            return false;  // the previous body still runs: never two bodies on one object
        if (thread_.get_id() == std::this_thread::get_id())
            return false;
        thread_.join();  // asked to stop or already ended: wait for it
    }
    // Running is set before the thread exists, so a Stop() right after Start() is never lost.
    running_ = true;
    hasThread_ = true;
    thread_ = std::thread([this, param] { ThreadEntry(param); });
    return true;
}

void CThread::ThreadEntry(void* param) {
    try {
        Run(param);
    } catch (...) {
        // An exception ends the body quietly.
    }
    Reset();
}

void CThread::Reset() {
    running_ = false;
    hasThread_ = false;
}

void CThread::Stop(bool wait) {
    running_ = false;
    WakeUp();
    if (wait)
        WaitForExit();
}

void CThread::WaitForExit() {
    std::lock_guard<std::mutex> guard(lock_);
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

}  // namespace vyx
