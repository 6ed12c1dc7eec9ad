#include "platform/EndLedger.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace vyx::endledger {

namespace {

struct Entry {
    std::uint64_t id = 0;
    std::string what;
    bool file = false;
    std::vector<PutBackCommand> putBack;
    std::function<void()> finish;
    // Over once the engine has settled this frame (0: not over).
    std::uint64_t settledAfter = 0;
    // A file its owner is finishing now, on this thread (a default id: none).
    std::thread::id owner;
};

std::mutex g_mutex;
// Never destroyed (here and below): threads that run on while exit() destroys the program's static
// objects (the signal thread, an end asked meanwhile) still use them.
std::vector<Entry>& g_entries = *new std::vector<Entry>;  // oldest first
std::uint64_t g_lastId = 0;
// The threads finishing files now (one entry for each finishFiles() under way); g_finished tells
// when one is done.
std::vector<std::thread::id>& g_finishing = *new std::vector<std::thread::id>;
std::condition_variable& g_finished = *new std::condition_variable;

std::uint64_t add(Entry entry) {
    std::lock_guard<std::mutex> lock(g_mutex);
    entry.id = ++g_lastId;
    g_entries.push_back(std::move(entry));
    return g_lastId;
}

}  // namespace

std::uint64_t addRadio(std::string what, std::vector<PutBackCommand> putBack) {
    Entry entry;
    entry.what = std::move(what);
    entry.putBack = std::move(putBack);
    return add(std::move(entry));
}

std::uint64_t addFile(std::string what, std::function<void()> finish) {
    Entry entry;
    entry.what = std::move(what);
    entry.file = true;
    entry.finish = std::move(finish);
    return add(std::move(entry));
}

void remove(std::uint64_t id, std::uint64_t settledAfter) {
    if (id == 0) return;
    // The work of a file is destroyed outside the lock: it may own what its owner locks.
    std::function<void()> finish;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = std::find_if(g_entries.begin(), g_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == g_entries.end()) return;
        if (settledAfter != 0 && !it->file) {
            it->settledAfter = settledAfter;
            return;
        }
        finish = std::move(it->finish);
        g_entries.erase(it);
    }
    g_finished.notify_all();
}

std::vector<TakenRadio> takeRadio(const std::function<bool(std::uint64_t)>& settled) {
    std::vector<TakenRadio> taken;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto it = g_entries.rbegin(); it != g_entries.rend(); ++it) {
        if (it->file) continue;
        const bool over = it->settledAfter != 0 && settled && settled(it->settledAfter);
        if (!over) taken.push_back({it->what, it->putBack});
    }
    g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(), [](const Entry& e) { return !e.file; }),
                    g_entries.end());
    return taken;
}

int forgetSettled(const std::function<bool(std::uint64_t)>& settled) {
    if (!settled) return 0;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto over = [&settled](const Entry& e) { return !e.file && e.settledAfter != 0 && settled(e.settledAfter); };
    const auto first = std::remove_if(g_entries.begin(), g_entries.end(), over);
    const int forgotten = int(g_entries.end() - first);
    g_entries.erase(first, g_entries.end());
    return forgotten;
}

bool ownerFinishes(std::uint64_t id) {
    if (id == 0) return true;
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = std::find_if(g_entries.begin(), g_entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it == g_entries.end()) return false;
    it->owner = std::this_thread::get_id();
    return true;
}

std::vector<std::string> finishFiles(int waitMs) {
    const std::thread::id here = std::this_thread::get_id();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    // Whose finishing is waited for: another end's, or an owner's on another thread.
    const auto othersDone = [here] {
        return std::all_of(g_finishing.begin(), g_finishing.end(), [here](std::thread::id t) { return t == here; }) &&
               std::none_of(g_entries.begin(), g_entries.end(), [here](const Entry& e) {
                   return e.file && e.owner != std::thread::id() && e.owner != here;
               });
    };
    // The files listed and not finished by another thread now (`all`: those too).
    const auto takeFiles = [here](bool all) {
        std::vector<Entry> files;
        const auto mine = [here, all](const Entry& e) {
            return e.file && (all || e.owner == std::thread::id() || e.owner == here);
        };
        for (Entry& e : g_entries)
            if (mine(e)) files.push_back(std::move(e));
        g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(), mine), g_entries.end());
        return files;
    };
    std::vector<std::string> done;
    const auto finish = [&done](std::vector<Entry>& files) {
        for (Entry& e : files) {
            if (e.finish) e.finish();
            done.push_back(e.what);
        }
    };
    std::vector<Entry> files;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        files = takeFiles(false);
        g_finishing.push_back(here);
    }
    finish(files);
    files.clear();  // the work is destroyed outside the lock, as in remove()
    std::unique_lock<std::mutex> lock(g_mutex);
    g_finishing.erase(std::find(g_finishing.begin(), g_finishing.end(), here));
    g_finished.notify_all();
    // Files another end took, or their owners finish, are being finished on their threads:
    // whatever ends the process after this call must not cut them short. (Not this thread's own:
    // an end inside a finish calls this again, and must not wait for itself.)
    if (!g_finished.wait_until(lock, deadline, othersDone)) {
        // An owner that has not finished its file within the bound is held: the file is left
        // whole here.
        files = takeFiles(true);
        lock.unlock();
        finish(files);
    }
    return done;
}

void dropRadio() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_entries.erase(std::remove_if(g_entries.begin(), g_entries.end(), [](const Entry& e) { return !e.file; }),
                    g_entries.end());
}

std::vector<std::string> listed() {
    std::vector<std::string> names;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Entry& e : g_entries) names.push_back(e.what);
    return names;
}

}  // namespace vyx::endledger
