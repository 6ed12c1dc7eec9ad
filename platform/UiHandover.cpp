#include "platform/UiHandover.h"

#include <QMetaObject>
#include <QThread>

#include <chrono>

namespace vyx {

struct UiHandover::Pending {
    std::function<void()> call;
    bool running = false;
    bool done = false;
    bool abandoned = false;
};

UiHandover::UiHandover(QObject* target) : target_(target) {}

UiHandover::~UiHandover() { stop(); }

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
    auto finished = [&] { return p->done || shared->stopped.load(); };
    if (timeoutMs < 0) {
        shared->cv.wait(l, finished);
    } else {
        shared->cv.wait_for(l, std::chrono::milliseconds(timeoutMs), finished);
    }
    if (!p->done && p->running) {
        // Already running on the UI thread: its captures must outlive it, so wait for its end.
        shared->cv.wait(l, [&] { return p->done; });
    }
    if (!p->done) {
        p->abandoned = true;  // skipped when its turn comes
        return false;
    }
    return true;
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
    }
    shared_->cv.notify_all();
}

void UiHandover::restart() { shared_->stopped = false; }

bool UiHandover::stopped() const { return shared_->stopped; }

}  // namespace vyx
