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
    if (!t || stopped_) return false;
    if (QThread::currentThread() == t->thread()) {
        call();
        return true;
    }
    auto p = std::make_shared<Pending>();
    p->call = std::move(call);
    const bool queued = QMetaObject::invokeMethod(
        t,
        [this, p] {
            {
                std::lock_guard<std::mutex> l(mutex_);
                if (p->abandoned) return;
                p->running = true;
            }
            // The sender waits until `done`, so the call's captures are alive while it runs.
            p->call();
            {
                std::lock_guard<std::mutex> l(mutex_);
                p->done = true;
            }
            cv_.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued) return false;

    std::unique_lock<std::mutex> l(mutex_);
    auto finished = [&] { return p->done || stopped_.load(); };
    if (timeoutMs < 0) {
        cv_.wait(l, finished);
    } else {
        cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), finished);
    }
    if (!p->done && p->running) {
        // Already running on the UI thread: its captures must outlive it, so wait for its end.
        cv_.wait(l, [&] { return p->done; });
    }
    if (!p->done) {
        p->abandoned = true;  // skipped when its turn comes
        return false;
    }
    return true;
}

bool UiHandover::post(std::function<void()> call) {
    QObject* t = target_.data();
    if (!t || stopped_) return false;
    return QMetaObject::invokeMethod(t, std::move(call), Qt::QueuedConnection);
}

void UiHandover::stop() {
    {
        std::lock_guard<std::mutex> l(mutex_);
        stopped_ = true;
    }
    cv_.notify_all();
}

void UiHandover::restart() { stopped_ = false; }

bool UiHandover::stopped() const { return stopped_; }

}  // namespace vyx
