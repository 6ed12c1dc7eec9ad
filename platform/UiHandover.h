#pragma once
// Cross-thread hand-over to the UI thread, in place of SendMessage and PostMessage.
//
// send() runs a call on the thread of the target object and blocks the caller until the call was
// handled, or until the hand-over is stopped (the program is stopping). It never deadlocks: a
// call that was abandoned because of stop() is skipped when its turn comes, so the lambda's
// captures are never touched after send() returned. Called on the target's own thread, send()
// runs the call at once, like SendMessage within one thread.
//
// post() queues the call and returns at once.
//
// Once the process is ending (endProcess(): an end of the process is saying the program's last
// word), the UI thread may be inside exit() or a signal's handler and handle nothing more: from
// then on no thread waits for it. Every hand-over refuses at once what comes from another thread,
// the senders that wait are let go, and one whose call is already running waits a bounded time.
#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vyx {

class UiHandover {
public:
    explicit UiHandover(QObject* target = nullptr);
    ~UiHandover();
    UiHandover(const UiHandover&) = delete;
    UiHandover& operator=(const UiHandover&) = delete;

    void setTarget(QObject* target);
    QObject* target() const;

    // True when the call ran; false when the hand-over is stopped or there is no target.
    bool send(std::function<void()> call);
    // Like send() but gives up after `timeoutMs` milliseconds (the call is then skipped).
    bool sendTimeout(std::function<void()> call, int timeoutMs);
    // Queues the call; false when stopped or without target.
    bool post(std::function<void()> call);

    // How sendOrLeave() ended.
    enum class Handed {
        Done,     // the call ran
        Left,     // the sender went on: the call runs in its turn on the target's thread
        Refused,  // stopped, no target, or the process is ending: the call does not run
    };
    // Like send(), for a sender that must not wait for the target's thread without a bound: it
    // stops waiting once `goOn()` holds (looked at under the hand-over's lock whenever nudge() is
    // called) or after `boundMs`, and the call is left in the target's queue, where it runs in its
    // turn unless the hand-over is stopped (stop()) before. The call must therefore capture nothing
    // that dies when the sender returns. Called on the target's own thread, it runs the call at
    // once.
    Handed sendOrLeave(std::function<void()> call, int boundMs, std::function<bool()> goOn);
    // Wakes the senders waiting in sendOrLeave() to look at their `goOn` again. Any thread.
    void nudge();

    // Releases every waiting sender and refuses new ones until restart().
    void stop();
    void restart();
    bool stopped() const;

    // The process is ending: every hand-over of the process stops waiting for the UI thread, for
    // good. Any thread; not from a signal handler.
    static void endProcess();
    // Whether endProcess() was called: the process is ending.
    static bool processEnding();
    // The longest a sender waits for its call already running on the UI thread once the process
    // is ending.
    static constexpr int kEndingRunWaitMs = 1000;

private:
    struct Pending;
    // What a queued call shares with its sender; kept alive by the call itself, so a call that
    // comes up after the hand-over is gone still finds it.
    struct Shared {
        std::atomic<bool> stopped{false};
        // Counts the stops: a call left by sendOrLeave() before a stop never runs after it, also
        // once the hand-over runs again (restart()).
        std::atomic<std::uint64_t> stops{0};
        std::mutex mutex;
        std::condition_variable cv;
    };
    bool sendImpl(std::function<void()> call, int timeoutMs);

    QPointer<QObject> target_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace vyx
