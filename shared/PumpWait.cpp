#include "shared/PumpWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <chrono>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

std::atomic<unsigned char> g_pumpWaitAbort{0};

namespace vyx {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_closing{false};

bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// ---- the requests of other programs ----------------------------------------------------------

struct HeldRequest {
    const void* source = nullptr;
    bool key = false;
    std::function<void()> run;
    std::function<void()> refuse;
    Clock::time_point since;
};

struct Gate {
    int holds = 0;
    int longHolds = 0;
    bool closed = false;
    bool releasePosted = false;
    bool serving = false;
    std::deque<HeldRequest> queue;  // in the order the requests came
    QPointer<QTimer> expiry;
    std::vector<std::pair<const void*, std::function<void()>>> afterRelease;
};

// Never destroyed: held requests carry what answers their callers, which must not be torn down
// after the application object.
Gate& gate() {
    static Gate* g = new Gate;
    return *g;
}

bool expired(const HeldRequest& r, Clock::time_point now) {
    return now - r.since >= std::chrono::milliseconds(OutsideRequests::kExpiryMs);
}

// Takes out the held requests `which` picks and tells their callers they were refused.
template <typename Pick>
void refuseHeld(Pick which) {
    Gate& g = gate();
    std::vector<HeldRequest> out;
    for (auto it = g.queue.begin(); it != g.queue.end();) {
        if (which(*it)) {
            out.push_back(std::move(*it));
            it = g.queue.erase(it);
        } else {
            ++it;
        }
    }
    for (HeldRequest& r : out)
        if (r.refuse) r.refuse();
}

void expireNow();

// The timer wakes up when the oldest held request expires (also inside a wait).
void scheduleExpiry() {
    Gate& g = gate();
    if (g.queue.empty()) {
        if (g.expiry) g.expiry->stop();
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (!g.expiry) {
        auto* timer = new QTimer(app);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [] { expireNow(); });
        g.expiry = timer;
    }
    const auto due = g.queue.front().since + std::chrono::milliseconds(OutsideRequests::kExpiryMs);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    g.expiry->start(int(std::clamp<std::int64_t>(left, 0, INT_MAX)));
}

void expireNow() {
    const Clock::time_point now = Clock::now();
    refuseHeld([now](const HeldRequest& r) { return expired(r, now); });
    scheduleExpiry();
}

void release() {
    Gate& g = gate();
    g.releasePosted = false;
    // A hold started meanwhile: its end comes back here.
    if (g.holds > 0 || g.serving) return;
    g.serving = true;
    while (!g.queue.empty() && g.holds == 0 && !g.closed) {
        HeldRequest r = std::move(g.queue.front());
        g.queue.pop_front();
        if (expired(r, Clock::now())) {
            if (r.refuse) r.refuse();
        } else if (r.run) {
            r.run();
        }
    }
    g.serving = false;
    scheduleExpiry();
    if (g.holds > 0) return;
    const auto hooks = g.afterRelease;
    for (const auto& hook : hooks)
        if (hook.second) hook.second();
}

// The held requests are served at the next turn of the event loop, after the code that waited
// has gone on from its wait.
void postRelease() {
    Gate& g = gate();
    QCoreApplication* app = QCoreApplication::instance();
    if (g.releasePosted || !app) return;
    g.releasePosted = true;
    QTimer::singleShot(0, app, [] { release(); });
}

}  // namespace

HoldScope::HoldScope(Length length) : length_(length) {
    if (!onUiThread()) return;
    active_ = true;
    Gate& g = gate();
    ++g.holds;
    if (length_ == Length::Long && ++g.longHolds == 1)
        // While a long wait runs nothing is held: what was held is refused now.
        refuseHeld([](const HeldRequest&) { return true; });
}

HoldScope::~HoldScope() {
    if (!active_) return;
    Gate& g = gate();
    if (length_ == Length::Long) --g.longHolds;
    if (--g.holds == 0) postRelease();
}

OutsideRequests::Admission OutsideRequests::admit(const void* source, std::function<void()> run,
                                                  std::function<void()> refuse, Keying keying) {
    Gate& g = gate();
    if (keying == Keying::Release || keying == Keying::End) {
        // The radio's last word is the release: a key held before it never goes out after it.
        refuseHeld([](const HeldRequest& r) { return r.key; });
        scheduleExpiry();
        return Admission::Now;
    }
    if (g.closed || g.longHolds > 0) return Admission::Refused;
    if (g.holds == 0 && g.queue.empty() && !g.serving) return Admission::Now;
    if (int(g.queue.size()) >= kMaxHeld) return Admission::Refused;
    g.queue.push_back({source, keying == Keying::Key, std::move(run), std::move(refuse), Clock::now()});
    scheduleExpiry();
    if (g.holds == 0) postRelease();
    return Admission::Held;
}


int OutsideRequests::holdCount() { return gate().holds; }

void OutsideRequests::close() {
    gate().closed = true;
    refuseHeld([](const HeldRequest&) { return true; });
    scheduleExpiry();
}

void OutsideRequests::open() { gate().closed = false; }

void OutsideRequests::withdraw(const void* source) {
    refuseHeld([source](const HeldRequest& r) { return r.source == source; });
    scheduleExpiry();
}

void OutsideRequests::setAfterRelease(const void* owner, std::function<void()> hook) {
    auto& hooks = gate().afterRelease;
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [owner](const auto& h) { return h.first == owner; }),
                hooks.end());
    if (hook) hooks.emplace_back(owner, std::move(hook));
}

namespace {
// The request served on the UI thread (null inside a wait); the numbers given to requests.
const OutsideRequests::Serving* g_serving = nullptr;
std::uint64_t g_servingIds = 0;

// A wait hides the request being served from what runs inside it, and shows it again after.
class NotServing {
public:
    NotServing() : saved_(std::exchange(g_serving, nullptr)) {}
    ~NotServing() { g_serving = saved_; }
    NotServing(const NotServing&) = delete;
    NotServing& operator=(const NotServing&) = delete;

private:
    const OutsideRequests::Serving* saved_;
};
}  // namespace

OutsideRequests::Serving::Serving() {
    if (!onUiThread()) return;
    active_ = true;
    id_ = ++g_servingIds;
    outer_ = std::exchange(g_serving, this);
}

OutsideRequests::Serving::~Serving() {
    if (active_) g_serving = outer_;
}

const OutsideRequests::Serving* OutsideRequests::serving() { return onUiThread() ? g_serving : nullptr; }

bool takeProgramClosing() { return g_closing.exchange(false); }

namespace {

// Notices a quit request (the Quit event that QCoreApplication::quit() and closing the last
// window send) without consuming it.
class QuitWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) g_closing = true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void setProgramClosing(bool closing) { g_closing = closing; }
bool programClosing() { return g_closing; }

void watchProgramClosing() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->property("vyxQuitWatcher").toBool()) return;
    app->setProperty("vyxQuitWatcher", true);
    auto* watcher = new QuitWatcher;
    watcher->setParent(app);
    app->installEventFilter(watcher);
    QObject::connect(app, &QCoreApplication::aboutToQuit, watcher, [] { g_closing = true; });
}

WaitEnd pumpWait(int milliseconds, const std::function<bool()>& done, const std::function<bool()>& stop) {
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    auto left = [&end] { return std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count(); };
    g_pumpWaitAbort = 0;
    auto stopped = [&stop] { return g_pumpWaitAbort != 0 || (stop && stop()); };
    if (!onUiThread()) {
        // Not the UI thread: nothing to pump, just wait (in steps, so the flags still count).
        for (;;) {
            if (stopped() || programClosing()) return WaitEnd::Stopped;
            if (done && done()) return WaitEnd::Done;
            const auto rest = left();
            if (rest <= 0) return WaitEnd::TimeUp;
            QThread::msleep(unsigned(std::min<std::int64_t>(10, rest)));
        }
    }
    watchProgramClosing();
    // Nothing another program asks for is served while this wait runs, and what it handles is
    // the program's own.
    const HoldScope hold;
    const NotServing own;
    QTimer wake;  // makes the blocking pump step return at the end of the wait
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // A close or quit request ends this wait and, through the abort flag, the waits further out;
    // it is taken once, as a message in the queue is: the waits that come after it run their time.
    auto closing = [] {
        if (!takeProgramClosing()) return false;
        g_pumpWaitAbort = 1;
        return true;
    };
    for (;;) {
        if (closing() || stopped()) return WaitEnd::Stopped;
        if (done && done()) return WaitEnd::Done;
        // Everything that is already waiting is handled first, also for a wait of 0 ms.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (closing() || stopped()) return WaitEnd::Stopped;
        if (done && done()) return WaitEnd::Done;
        const auto rest = left();
        if (rest <= 0) return WaitEnd::TimeUp;
        wake.start(int(std::min<std::int64_t>(rest, INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace vyx

void PumpWait(std::uint32_t milliseconds) {
    vyx::pumpWait(int(std::min<std::uint32_t>(milliseconds, INT_MAX)));
}
