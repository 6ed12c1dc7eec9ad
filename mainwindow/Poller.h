#pragma once
// Polling and the full read of the rig. The radio does not report its whole state by itself,
// so the program asks: one poll step each time the command engine has been idle for the
// polling period, and a full read (every setting at once) after changes and at start-up.
// Every read is queued without waiting: a polling step's reads of the meters, the frequency and
// the transmit state through RigLink::sendPolling, ahead of the frames waiting to be sent, the
// others through RigLink::sendCommand in their turn; the answers reach the rig state through the
// frame parser. UI thread only.
#include "mainwindow/RigPanel.h"
#include "mainwindow/RigState.h"

#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace vyx {

// The result of reading the radio's four duplex offsets (HF, 50 MHz, 144 MHz, 430 MHz).
struct DuplexOffsetsRead {
    std::array<bool, 4> answered{};  // per row: the radio answered, state.dupOffsetHz holds it
    bool all() const { return answered[0] && answered[1] && answered[2] && answered[3]; }
};

// One step of a read that waits between its frames: `action` queues frames, then the step
// waits up to `waitMs` for `done` (none when waitMs is 0; without `done` the whole time).
// A wait that ends because the program closes stops the read: only the steps marked `always`
// (those that put back what the read changed) follow.
struct ReadStep {
    ReadStep(std::function<void()> a, int ms = 0, std::function<bool()> until = {}, bool always_ = false)
        : action(std::move(a)), waitMs(ms), done(std::move(until)), always(always_) {}
    std::function<void()> action;
    int waitMs = 0;
    std::function<bool()> done;
    bool always = false;
};
using ReadSteps = std::vector<ReadStep>;

// Runs the steps at once, waiting in link.waitFor (the user's own actions do so).
void runSteps(RigLink& link, const ReadSteps& steps);

// The read-backs that run after the request that started them has its answer: each one's
// steps run in turn from the event loop, and a wait is a deadline checked as events come in,
// never a nested event loop. UI thread only.
class ReadBackQueue {
public:
    enum class Kind {
        Resync,        // mode and frequency, then the full read
        ReadAll,       // the full read
        DuplexOffsets, // the four duplex offsets
        OtherVfo,      // Split on: a visit to the other VFO for its frequency
        Other,         // no merging
    };
    // `closing`: the program ends, every read stops. `held`: the window waits in a nested
    // event loop of its own; the queue goes on after it (call poke()).
    ReadBackQueue(std::function<bool()> closing, std::function<bool()> held);

    // What another program's request starts counts as that program's: `askedByOthers` tells
    // whether a read-back added now is (a request is served), and `actingForOthers` is told
    // around each step of one (and of the read-backs its steps add), so that what the step sends
    // counts in the other programs' share of the line.
    void setOthers(std::function<bool()> askedByOthers, std::function<void(bool)> actingForOthers);
    // Queues a read-back built when it starts. One added by a running step runs next, ahead
    // of the rest of the read-back that step belongs to; any other goes last, unless one that
    // covers it waits to start (that one reads as late as this one would): a Resync or a ReadAll
    // waiting covers a ReadAll, and a Resync asked while a ReadAll waits takes its place.
    void add(Kind kind, std::function<ReadSteps()> build);
    // True while a read-back of this kind runs or waits to run.
    bool has(Kind kind) const;
    // Something came in (an answer, the engine's idle notice, the end of a wait): go on.
    void poke();
    // True while a read-back runs or waits to run.
    bool busy() const { return !waiting_.empty() || !running_.empty() || inStep_; }
    // Drops every read-back (the program ends).
    void clear();

private:
    using Clock = std::chrono::steady_clock;
    struct Job {
        Kind kind;
        std::function<ReadSteps()> build;
        bool forOthers = false;
    };
    struct Running {
        Running(Kind k, std::function<ReadSteps()> b, bool others) : kind(k), build(std::move(b)), forOthers(others) {}
        Kind kind;
        std::function<ReadSteps()> build;
        bool forOthers = false;
        bool built = false;
        ReadSteps steps;
        std::size_t next = 0;
        bool stopped = false;
        int waitMs = 0;  // the wait of the last step run, not begun yet when waitStarted is false
        std::function<bool()> done;
        bool waitStarted = false;
        Clock::time_point deadline;
    };
    void advance();

    std::function<bool()> closing_;
    std::function<bool()> held_;
    std::function<bool()> askedByOthers_;
    std::function<void(bool)> actingForOthers_;
    bool stepForOthers_ = false;  // the step that runs belongs to a read-back for others
    std::deque<Job> waiting_;
    std::vector<Running> running_;  // a stack: the last one runs
    std::vector<Job> added_;        // added by the step that runs
    bool inStep_ = false;
    bool advancing_ = false;
    QTimer timer_;
};

class Poller {
public:
    Poller(RigState& state, RigPanel& panel, RigLink& link);

    // The engine's idle notice: one poll step unless the program is starting up or closing
    // or polling is off. `lineBusy`: the polling's turn on a line kept busy (frames wait in the
    // send queue); the first turn after it on a free line reads as one.
    void onCommandIdle(bool lineBusy = false);
    // A line error of the serial port: ask for the frequency again (not while shutting down).
    void onSerialError();

    // One polling step: transmit meters while transmitting; otherwise squelch (AM, FM, WFM),
    // S-meter, frequency, transmit state and, in turn, one group of the other settings. Its reads
    // of the meters, the frequency and the transmit state go ahead of the frames waiting to be
    // sent (RigLink::sendPolling); a group waits its turn behind them. On a line kept busy
    // (`lineBusy`) the turns come about every half second, and each reads the transmit state:
    // the radio's own key shows within about a second; a group is queued there only once the
    // last one has gone out. `watchOnly` (while the full read holds the polling off): the meters
    // and the transmit state, or squelch, S-meter and the transmit state, and nothing more.
    void pollStep(bool lineBusy = false, bool watchOnly = false);
    // Every read, then the memory (or the temporary memory holding the VFO) that tells the duplex
    // and split state. The reads go into the send queue two at a time, each once the one before
    // the last has gone out: the line stays as busy as with all of them queued at once, while a
    // frame queued meanwhile (the user's click, another program's request) waits behind two of
    // them at most, not behind the whole read.
    void readAll();
    // Mode and frequency first, then the full read.
    void resync();
    // The same two as steps, for a run that waits without a nested event loop.
    ReadSteps readAllSteps();
    ReadSteps resyncSteps();
    // In FM the AGC time constant is fixed and only shown; otherwise it is read.
    void readAgcTimeConstant();

    void enablePolling(bool on) { state_.pollingOn = on ? 1 : 0; }
    // The Polling button: full polling with the rotation of groups, or light polling. Stored
    // as CurrentSet\Polling.
    void togglePollingButton();
    // A new link delay: reply wait = delay, polling period = twice the delay; stored as
    // CurrentSet\Delay and S-Meter\Refresh. The caller passes them on to the engine.
    void applyLinkDelay(int delayMs);

    // Reads the four duplex offsets (set-mode items 0055 to 0058) one after the other, each
    // waiting at most duplexReadWaitMs() for its answer. An answered row goes into
    // state.dupOffsetHz; a row without answer keeps its old value, and the caller leaves the
    // stored offsets and the memories alone unless all() is true. Nothing is read off line;
    // the reads stop when the program closes.
    DuplexOffsetsRead readDuplexOffsets();
    // How long one duplex-offset read waits at most: every transmission the engine gives it.
    int duplexReadWaitMs() const;

    int pollCounter() const { return pollCounter_; }

    // How long the full read waits at most for the memory answer.
    int memoryWaitMs() const;

    // The most reads the full read makes (its groups A to D).
    static constexpr int kFullReadReads = 40;

private:
    // A read the full read makes, kept to be queued in its turn.
    struct HeldRead {
        std::uint8_t cmd = 0, sub = 0;
        std::array<std::uint8_t, 255> data{};
    };
    std::uint8_t* clearedBuffer();
    // Queues a read: ahead of the waiting frames during a polling step, else in its turn.
    void send(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data);
    void read(std::uint8_t cmd, std::uint8_t sub);         // data FF: the read form
    void readPlain(std::uint8_t cmd);                      // commands that are reads as they stand
    void readItem(std::uint8_t hi, std::uint8_t lo);       // 1A 05 set-mode item
    void groupA();
    void groupB(bool withMode);
    void groupC();
    void groupD();
    void memorySteps(ReadSteps& steps);

    RigState& state_;
    RigPanel& panel_;
    RigLink& link_;
    std::array<std::uint8_t, 255> buffer_{};
    int pollCounter_ = 0;
    bool metersCleared_ = false;
    bool inTurn_ = false;           // a polling step queues its reads
    std::vector<HeldRead>* held_ = nullptr;  // the full read's reads are kept here, not queued
    bool fullReadRunning_ = false;  // the full read holds the polling off
    bool lastTurnBusy_ = false;     // the engine's last turn came on a busy line
    std::uint64_t groupQueuedUpTo_ = 0;  // the last frame of the last group queued
};

}  // namespace vyx
