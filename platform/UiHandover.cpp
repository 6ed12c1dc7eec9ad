#include "platform/UiHandover.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

namespace vyx {

namespace {

// The hand-overs' shared states alive, so the end of the process reaches their waiting senders.
std::mutex g_allMutex;
std::set<void*>& allShared() {
    static std::set<void*>* all = new std::set<void*>;  // never destroyed: used by static destructors
    return *all;
}
std::atomic<bool> g_ending{false};

}  // namespace

struct UiHandover::Pending {
    std::function<void()> call;
    bool running = false;
    bool done = false;
    bool abandoned = false;
    bool left = false;            // the sender went on without it (sendOrLeave)
    std::uint64_t stopsSeen = 0;  // Shared::stops when it was sent
};

UiHandover::UiHandover(QObject* target) : target_(target) {
    std::lock_guard<std::mutex> l(g_allMutex);
    allShared().insert(shared_.get());
}

UiHandover::~UiHandover() {
    stop();
    std::lock_guard<std::mutex> l(g_allMutex);
    allShared().erase(shared_.get());
}

void UiHandover::endProcess() {
    g_ending = true;
    std::lock_guard<std::mutex> l(g_allMutex);
    for (void* s : allShared()) {
        auto* shared = static_cast<Shared*>(s);
        // Under its lock, so a sender that has just found the process running is woken as well.
        { std::lock_guard<std::mutex> sl(shared->mutex); }
        shared->cv.notify_all();
    }
}

bool UiHandover::processEnding() { return g_ending.load(); }

void UiHandover::setTarget(QObject* target) { target_ = target; }
QObject* UiHandover::target() const { return target_.data(); }

bool UiHandover::send(std::function<void()> call) { return sendImpl(std::move(call), -1); }

bool UiHandover::sendTimeout(std::function<void()> call, int timeoutMs) {
    return sendImpl(std::move(call), timeoutMs);
}

bool UiHandover::sendImpl(std::function<void()> call, int timeoutMs) {
    QObject* t = target_.data();
    if (!t || shared_->stopped) return false;
    if (QThread::currentThread() == t->thread()) {
        call();
        return true;
    }
    if (g_ending.load()) return false;
    auto p = std::make_shared<Pending>();
    const std::shared_ptr<Shared> shared = shared_;
    {
        // The call and its state reach the UI thread through the shared lock, which the UI thread
        // takes before it reads them; Qt's queue lock also orders them, but no thread checker
        // sees into Qt.
        std::lock_guard<std::mutex> l(shared->mutex);
        p->call = std::move(call);
    }
    const bool queued = QMetaObject::invokeMethod(
        t,
        [shared, p] {
            {
                std::lock_guard<std::mutex> l(shared->mutex);
                if (p->abandoned) return;
                p->running = true;
            }
            // The sender waits until `done`, so the call's captures are alive while it runs.
            p->call();
            {
                std::lock_guard<std::mutex> l(shared->mutex);
                p->done = true;
            }
            shared->cv.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued) return false;

    std::unique_lock<std::mutex> l(shared->mutex);
    auto finished = [&] { return p->done || shared->stopped.load() || g_ending.load(); };
    if (timeoutMs < 0) {
        shared->cv.wait(l, finished);
    } else {
        shared->cv.wait_for(l, std::chrono::milliseconds(timeoutMs), finished);
    }
    if (!p->done && p->running) {
        // Already running on the UI thread: its captures must outlive it, so wait for its end;
        // bounded once the process ends (a call that ended the process itself never returns).
        auto over = [&] { return p->done || g_ending.load(); };
        shared->cv.wait(l, over);
        if (!p->done) shared->cv.wait_for(l, std::chrono::milliseconds(kEndingRunWaitMs), [&] { return p->done; });
    }
    if (!p->done) {
        p->abandoned = true;  // skipped when its turn comes
        return false;
    }
    return true;
}

UiHandover::Handed UiHandover::sendOrLeave(std::function<void()> call, int boundMs, std::function<bool()> goOn) {
    QObject* t = target_.data();
    if (!t || shared_->stopped) return Handed::Refused;
    if (QThread::currentThread() == t->thread()) {
        call();
        return Handed::Done;
    }
    if (g_ending.load()) return Handed::Refused;
    auto p = std::make_shared<Pending>();
    const std::shared_ptr<Shared> shared = shared_;
    {
        std::lock_guard<std::mutex> l(shared->mutex);
        p->call = std::move(call);
        p->stopsSeen = shared->stops.load();
    }
    const bool queued = QMetaObject::invokeMethod(
        t,
        [shared, p] {
            {
                std::lock_guard<std::mutex> l(shared->mutex);
                if (p->abandoned) return;
                // Left behind, then the hand-over stopped: what it would call may be gone.
                if (p->left && (shared->stopped.load() || shared->stops.load() != p->stopsSeen)) return;
                p->running = true;
            }
            p->call();
            {
                std::lock_guard<std::mutex> l(shared->mutex);
                p->done = true;
                p->call = nullptr;
            }
            shared->cv.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued) return Handed::Refused;

    std::unique_lock<std::mutex> l(shared->mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, boundMs));
    shared->cv.wait_until(l, deadline, [&] {
        return p->done || shared->stopped.load() || g_ending.load() || (goOn && goOn());
    });
    if (p->done) return Handed::Done;
    if (!p->running && (shared->stopped.load() || g_ending.load())) {
        p->abandoned = true;  // skipped when its turn comes
        return Handed::Refused;
    }
    p->left = true;
    return Handed::Left;
}

void UiHandover::nudge() {
    { std::lock_guard<std::mutex> l(shared_->mutex); }
    shared_->cv.notify_all();
}

bool UiHandover::post(std::function<void()> call) {
    QObject* t = target_.data();
    if (!t || shared_->stopped) return false;
    return QMetaObject::invokeMethod(t, std::move(call), Qt::QueuedConnection);
}

void UiHandover::stop() {
    {
        std::lock_guard<std::mutex> l(shared_->mutex);
        shared_->stopped = true;
        ++shared_->stops;
    }
    shared_->cv.notify_all();
}

void UiHandover::restart() { shared_->stopped = false; }

bool UiHandover::stopped() const { return shared_->stopped; }

}  // namespace vyx
