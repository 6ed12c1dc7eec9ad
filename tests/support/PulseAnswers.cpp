#include "PulseAnswers.h"

#include <QCoreApplication>

#include <pulse/pulseaudio.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// One request to say when drained that named an object, and its answer once it came.
struct Request {
    pa_stream_success_cb_t callback = nullptr;
    void* object = nullptr;
    bool answered = false;  // under g_mutex
    bool delivered = false;
    pa_stream* stream = nullptr;  // referenced while the answer is held
    int success = 0;
};

std::mutex g_mutex;
std::condition_variable g_changed;
// Never destroyed: the PulseAudio client thread may still answer while the process ends.
std::vector<std::unique_ptr<Request>>& requests() {
    static auto* list = new std::vector<std::unique_ptr<Request>>;
    return *list;
}
std::vector<const void*>& streamObjectList() {
    static auto* list = new std::vector<const void*>;
    return *list;
}
std::atomic<bool> g_hold{false};
std::atomic<int> g_underflows{0};
std::atomic<pa_threaded_mainloop*> g_loop{nullptr};
// Where an underflow notice goes: the callback and object a stream was given (kept for good,
// a few per stream opened).
struct UnderflowTarget {
    pa_stream_notify_cb_t callback;
    void* object;
};

template <typename Fn>
Fn real(const char* name) {
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

// The server's answer, on the PulseAudio client thread with its lock held.
void answerCame(pa_stream* stream, int success, void* userdata) {
    auto* r = static_cast<Request*>(userdata);
    if (!g_hold.load()) {
        r->callback(stream, success, r->object);
        return;
    }
    std::lock_guard l(g_mutex);
    r->answered = true;
    r->success = success;
    r->stream = pa_stream_ref(stream);
    g_changed.notify_all();
}

void underflowCame(pa_stream* stream, void* userdata) {
    ++g_underflows;
    const auto* target = static_cast<const UnderflowTarget*>(userdata);
    target->callback(stream, target->object);
}

// On the PulseAudio client thread: the held answers, as the server's would have come.
void deliverNow(pa_mainloop_api* api, pa_defer_event* event, void*) {
    api->defer_free(event);
    std::vector<Request*> due;
    {
        std::lock_guard l(g_mutex);
        for (auto& r : requests())
            if (r->answered && !r->delivered)
                due.push_back(r.get());
    }
    for (Request* r : due) {
        r->callback(r->stream, r->success, r->object);
        pa_stream_unref(r->stream);
        r->stream = nullptr;
    }
    std::lock_guard l(g_mutex);
    for (Request* r : due)
        r->delivered = true;
    g_changed.notify_all();
}

}  // namespace

extern "C" {

// Qt's engine locks its threaded main loop before every call into libpulse: the loop is known
// from the first of them.
void pa_threaded_mainloop_lock(pa_threaded_mainloop* m) {
    static const auto next = real<void (*)(pa_threaded_mainloop*)>("pa_threaded_mainloop_lock");
    g_loop = m;
    next(m);
}

pa_operation* pa_stream_drain(pa_stream* s, pa_stream_success_cb_t cb, void* userdata) {
    static const auto next = real<pa_operation* (*)(pa_stream*, pa_stream_success_cb_t, void*)>("pa_stream_drain");
    if (!userdata || !cb)
        return next(s, cb, userdata);
    auto r = std::make_unique<Request>();
    r->callback = cb;
    r->object = userdata;
    Request* raw = r.get();
    {
        std::lock_guard l(g_mutex);
        requests().push_back(std::move(r));
    }
    g_changed.notify_all();
    return next(s, answerCame, raw);
}

void pa_stream_set_underflow_callback(pa_stream* s, pa_stream_notify_cb_t cb, void* userdata) {
    static const auto next =
        real<void (*)(pa_stream*, pa_stream_notify_cb_t, void*)>("pa_stream_set_underflow_callback");
    if (!cb)
        return next(s, cb, userdata);
    {
        std::lock_guard l(g_mutex);
        streamObjectList().push_back(userdata);
    }
    next(s, underflowCame, new UnderflowTarget{cb, userdata});
}

}  // extern "C"

namespace vyxtest::pulse {

void holdDrainAnswers() { g_hold = true; }
int underflows() { return g_underflows.load(); }

std::vector<const void*> streamObjects() {
    std::lock_guard l(g_mutex);
    return streamObjectList();
}

int drainsAsked() {
    std::lock_guard l(g_mutex);
    return int(requests().size());
}

int answersHeld() {
    std::lock_guard l(g_mutex);
    int n = 0;
    for (const auto& r : requests())
        n += r->answered && !r->delivered ? 1 : 0;
    return n;
}

bool waitAnswersHeld(int ms) {
    std::unique_lock l(g_mutex);
    return g_changed.wait_for(l, std::chrono::milliseconds(ms), [] {
        for (const auto& r : requests())
            if (!r->answered)
                return false;
        return true;
    });
}

int deliverHeld(int ms) {
    pa_threaded_mainloop* loop = g_loop.load();
    const int due = answersHeld();
    if (!loop || due == 0)
        return 0;
    pa_threaded_mainloop_lock(loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
    api->defer_new(api, deliverNow, nullptr);
    pa_threaded_mainloop_unlock(loop);
    std::unique_lock l(g_mutex);
    const bool ran = g_changed.wait_for(l, std::chrono::milliseconds(ms), [] {
        for (const auto& r : requests())
            if (r->answered && !r->delivered)
                return false;
        return true;
    });
    return ran ? due : -1;
}

QString ChildEnd::describe() const {
    if (!finished)
        return QStringLiteral("did not end\n") + output;
    if (status == QProcess::CrashExit)
        return QStringLiteral("died by signal %1\n").arg(code) + output;
    return QStringLiteral("ended with status %1\n").arg(code) + output;
}

ChildEnd runAsChild(const QStringList& arguments, int ms, const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    // Freed memory overwritten with 0xbe: an object used after it was destroyed reads pointers
    // that lead nowhere.
    env.insert(QStringLiteral("MALLOC_PERTURB_"), QStringLiteral("190"));
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") +
                                                   QStringLiteral("max_free_fill_size=65536:free_fill_byte=190"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildEnd end;
    end.finished = child.waitForStarted(10000) && child.waitForFinished(ms);
    if (!end.finished) {
        child.kill();
        child.waitForFinished(3000);
    }
    end.status = child.exitStatus();
    end.code = child.exitCode();
    end.output = QString::fromLocal8Bit(child.readAll());
    return end;
}

}  // namespace vyxtest::pulse
