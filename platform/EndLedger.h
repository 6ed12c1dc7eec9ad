#pragma once
// What the program has changed for a while, and what it is writing: the one list that every end
// of the program runs, the orderly shutdown and the last word (LastWord.h) alike, so that
// however the program ends the radio is put back where the user had it and no file is left
// half written.
//
// Each temporary change adds an entry while it lasts: the commands that put the radio back (the
// VFO in use while Split's visit has the radio on the other VFO, the mode and power Tune changed,
// a scan the radio runs), and each open file the work that leaves it whole (a recording's sizes).
// The change takes its entry out when it is over by itself. At an end the main window takes the
// radio's commands, newest first, and sends them right after the release of the transmitter;
// then it finishes the files.
//
// Any thread. The finishing work of a file runs on whatever thread the end happens on, without
// the event loop: it must not need the UI thread, must not take a lock the UI thread may hold,
// and must be bounded in time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vyx {

// One CI-V command that puts the radio back: command, sub-command (0xF9: none) and data bytes
// as the command sender takes them.
struct PutBackCommand {
    std::uint8_t cmd = 0;
    std::uint8_t sub = 0xF9;
    std::vector<std::uint8_t> data;
};

namespace endledger {

// Adds a temporary change of the radio. `what` names it (for the trace). Returns its id.
std::uint64_t addRadio(std::string what, std::vector<PutBackCommand> putBack);
// Adds an open file: `finish` leaves it whole. Returns its id.
std::uint64_t addFile(std::string what, std::function<void()> finish);
// The change is over. `settledAfter` 0: at once. Otherwise the commands that put the radio back
// by themselves were queued as the frames up to that sequence number of the command engine: until
// the engine has settled that frame the entry stays, and an end before then puts the radio back
// itself (a frame still in the queue does not go out once the end clears it).
void remove(std::uint64_t id, std::uint64_t settledAfter = 0);

// At an end: takes the radio's entries that are not over, newest first, with their commands in
// order; `settled(n)` tells whether the engine has settled the frame numbered n. Each entry is
// taken once: a later end takes only what was added since.
struct TakenRadio {
    std::string what;
    std::vector<PutBackCommand> putBack;
};
std::vector<TakenRadio> takeRadio(const std::function<bool(std::uint64_t)>& settled);
// Forgets the radio's entries that are over: their put-back frames have settled. A change that
// was over by itself stays listed only until then, so a long session of visits does not grow the
// list. Returns how many were forgotten.
int forgetSettled(const std::function<bool(std::uint64_t)>& settled);
// The owner of an open file finishes it now itself (a recording being closed): the entry stays
// listed, marked so, until the owner removes it, and an end meanwhile waits for the owner instead
// of finishing the file beside it. False when an end has taken the file already: that end leaves
// it whole, and the owner leaves its sizes alone. True for id 0 (nothing listed).
bool ownerFinishes(std::uint64_t id);
// Finishes every open file still listed, once each; returns what was finished. Files that another
// thread is finishing at the time (an earlier end's, or their owner's) are waited for, at most
// `waitMs` (kFinishWaitMs), so that an end that follows this call does not cut them short; a file
// whose owner has not finished it by then is finished here (the owner is held). A file whose
// owner is this very thread (an end inside the owner's finishing) is finished here at once.
std::vector<std::string> finishFiles(int waitMs);
constexpr int kFinishWaitMs = 2000;
inline std::vector<std::string> finishFiles() { return finishFiles(kFinishWaitMs); }
// Drops the radio's entries (the link they were made on is gone).
void dropRadio();
// What is listed now, radio and files, oldest first (for the trace and tests).
std::vector<std::string> listed();

// Keeps an entry for the life of the object: taken out when it goes, unless release() told what
// put the radio back.
class Scope {
public:
    Scope() = default;
    explicit Scope(std::uint64_t id) : id_(id) {}
    ~Scope() { reset(); }
    Scope(Scope&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    Scope& operator=(Scope&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = other.id_;
            other.id_ = 0;
        }
        return *this;
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    void reset(std::uint64_t settledAfter = 0) {
        if (id_ != 0) remove(id_, settledAfter);
        id_ = 0;
    }
    std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_ = 0;
};

}  // namespace endledger
}  // namespace vyx
