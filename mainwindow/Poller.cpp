#include "mainwindow/Poller.h"

#include "app/Conversions.h"

#include <QScopeGuard>

#include <algorithm>
#include <memory>

namespace vyx {

namespace {
constexpr std::uint8_t kGroupAFunctions[] = {0x02, 0x12, 0x22, 0x40, 0x42, 0x43, 0x4B,
                                             0x4C, 0x4F, 0x41, 0x46, 0x44};
constexpr int kTempMemoryWaitMs = 500;
constexpr int kResyncWaitMs = 1500;
constexpr int kMemoryWaitMinMs = 1000;
// Reads queued ahead of the memory read in the full read; each may take a reply wait.
constexpr int kReadsBeforeMemory = 40;
// One more reply wait than the engine's transmissions of a frame.
constexpr int kDuplexReadWaits = 4;
constexpr int kDuplexReadWaitMinMs = 1000;
// How long the full read waits at least for one of its reads to go out before it queues the next.
constexpr int kFeedWaitMinMs = 5000;
}  // namespace

void runSteps(RigLink& link, const ReadSteps& steps) {
    bool stopped = false;
    for (const ReadStep& step : steps) {
        if (stopped && !step.always) continue;
        if (step.action) step.action();
        if (step.waitMs > 0 && !stopped && !link.waitFor(step.waitMs, step.done)) stopped = true;
    }
}

ReadBackQueue::ReadBackQueue(std::function<bool()> closing, std::function<bool()> held)
    : closing_(std::move(closing)), held_(std::move(held)) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { advance(); });
}

void ReadBackQueue::setOthers(std::function<bool()> askedByOthers, std::function<void(bool)> actingForOthers) {
    askedByOthers_ = std::move(askedByOthers);
    actingForOthers_ = std::move(actingForOthers);
}

void ReadBackQueue::add(Kind kind, std::function<ReadSteps()> build) {
    const bool forOthers = stepForOthers_ || (askedByOthers_ && askedByOthers_());
    if (inStep_) {
        added_.push_back({kind, std::move(build), forOthers});
        return;
    }
    // A read-back not begun yet reads everything after the frames queued so far.
    for (Job& job : waiting_) {
        if (job.kind == Kind::Other) continue;
        if (job.kind == kind || (kind == Kind::ReadAll && job.kind == Kind::Resync)) return;
        // The full read waiting becomes the mode and frequency read with the full read after it.
        if (kind == Kind::Resync && job.kind == Kind::ReadAll) {
            job.kind = kind;
            job.build = std::move(build);
            return;
        }
    }
    waiting_.push_back({kind, std::move(build), forOthers});
    if (!timer_.isActive()) timer_.start(0);
}

bool ReadBackQueue::has(Kind kind) const {
    for (const Job& job : waiting_)
        if (job.kind == kind) return true;
    for (const Job& job : added_)
        if (job.kind == kind) return true;
    for (const Running& r : running_)
        if (r.kind == kind) return true;
    return false;
}

void ReadBackQueue::poke() {
    // From the event loop, not from inside the caller (an answer being handled).
    if (busy()) timer_.start(0);
}

void ReadBackQueue::clear() {
    waiting_.clear();
    running_.clear();
    added_.clear();
    timer_.stop();
}

void ReadBackQueue::advance() {
    // How often a wait looks at its condition when no answer comes to say so.
    constexpr int kLookMs = 5;
    if (advancing_ || inStep_) return;
    advancing_ = true;
    timer_.stop();
    for (;;) {
        if (closing_ && closing_()) {
            clear();
            break;
        }
        if (held_ && held_()) {
            timer_.start(kLookMs);
            break;
        }
        if (running_.empty()) {
            if (waiting_.empty()) break;
            Job job = std::move(waiting_.front());
            waiting_.pop_front();
            running_.emplace_back(job.kind, std::move(job.build), job.forOthers);
        }
        Running& r = running_.back();
        if (!r.built) {
            r.built = true;
            r.steps = r.build();
        }
        if (r.waitMs > 0) {
            const Clock::time_point now = Clock::now();
            if (!r.waitStarted) {
                r.waitStarted = true;
                r.deadline = now + std::chrono::milliseconds(r.waitMs);
            }
            if (closing_ && closing_()) {
                r.stopped = true;
            } else if (!(r.done && r.done()) && now < r.deadline) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(r.deadline - now).count();
                timer_.start(int(std::min<std::int64_t>(left, kLookMs)));
                break;
            }
            r.waitMs = 0;
            r.waitStarted = false;
            r.done = nullptr;
            continue;
        }
        if (r.next >= r.steps.size()) {
            running_.pop_back();
            continue;
        }
        const ReadStep step = r.steps[r.next++];
        if (r.stopped && !step.always) continue;
        const std::size_t depth = running_.size();
        const bool forOthers = r.forOthers;
        inStep_ = true;
        stepForOthers_ = forOthers;
        if (forOthers && actingForOthers_) actingForOthers_(true);
        if (step.action) step.action();
        if (forOthers && actingForOthers_) actingForOthers_(false);
        stepForOthers_ = false;
        inStep_ = false;
        if (running_.size() < depth) continue;  // cleared by the step (the program ends)
        Running& again = running_[depth - 1];
        if (step.waitMs > 0 && !again.stopped) {
            again.waitMs = step.waitMs;
            again.done = step.done;
        }
        // What the step added runs first, in the order it was added, then the step's own wait.
        std::vector<Job> added = std::move(added_);
        added_.clear();
        for (auto it = added.rbegin(); it != added.rend(); ++it)
            running_.emplace_back(it->kind, std::move(it->build), it->forOthers);
    }
    advancing_ = false;
}

Poller::Poller(RigState& state, RigPanel& panel, RigLink& link) : state_(state), panel_(panel), link_(link) {}

std::uint8_t* Poller::clearedBuffer() {
    buffer_.fill(0);
    return buffer_.data();
}

void Poller::send(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data) {
    if (held_) {
        HeldRead r;
        r.cmd = cmd;
        r.sub = sub;
        if (data) std::copy(data, data + r.data.size(), r.data.begin());
        held_->push_back(r);
        return;
    }
    if (inTurn_)
        link_.sendPolling(cmd, sub, data);
    else
        link_.sendCommand(cmd, sub, data, false);
}

void Poller::read(std::uint8_t cmd, std::uint8_t sub) {
    std::uint8_t* b = clearedBuffer();
    b[0] = 0xFF;
    send(cmd, sub, b);
}

void Poller::readPlain(std::uint8_t cmd) { send(cmd, 0x00, clearedBuffer()); }

void Poller::readItem(std::uint8_t hi, std::uint8_t lo) {
    std::uint8_t* b = clearedBuffer();
    b[0] = hi;
    b[1] = lo;
    b[2] = 0xFF;
    send(0x1A, 0x05, b);
}

void Poller::onCommandIdle(bool lineBusy) {
    if (state_.startingUp || state_.closing) return;
    // The first turn on a line that has just gone free came as late as a busy one: it reads the
    // transmit state as they do.
    const bool seldom = lineBusy || lastTurnBusy_;
    lastTurnBusy_ = lineBusy;
    if (state_.pollingOn) {
        pollStep(seldom);
    } else if (fullReadRunning_) {
        // The full read holds the polling off, but not the watch on what it does not read: the
        // radio's own key (and while it transmits, its meters), and the S-meter.
        pollStep(seldom, true);
    }
}

void Poller::onSerialError() {
    if (state_.shuttingDown) return;
    readPlain(0x03);
}

void Poller::groupA() {
    send(0x11, 0xFF, clearedBuffer());
    for (std::uint8_t sub : kGroupAFunctions) read(0x16, sub);
}

void Poller::groupB(bool withMode) {
    if (withMode) readPlain(0x04);
    read(0x1B, 0x00);
    read(0x1B, 0x01);
    read(0x1B, 0x02);
}

void Poller::groupC() {
    for (std::uint8_t sub : {0x0A, 0x01, 0x0E, 0x16, 0x17, 0x0B}) read(0x14, sub);
    read(0x16, 0x45);
    for (std::uint8_t sub : {0x15, 0x07, 0x08}) read(0x14, sub);
    readPlain(0x0C);
    read(0x14, 0x03);
    read(0x14, 0x02);
}

void Poller::groupD() {
    readItem(0x01, 0x17);  // VOX delay
    readItem(0x01, 0x14);  // NR level
    readItem(0x00, 0x65);  // speech level
    readAgcTimeConstant();
}

void Poller::readAgcTimeConstant() {
    if (state_.modeCode == mode::kFm) {
        panel_.showAgcTimeConstant(1);
        return;
    }
    read(0x1A, 0x04);
}

void Poller::pollStep(bool lineBusy, bool watchOnly) {
    if (!state_.pollingOn && !watchOnly) return;
    // The turn's reads of the radio's state go ahead of whatever waits to be sent.
    inTurn_ = true;
    const auto turnOver = qScopeGuard([this] { inTurn_ = false; });

    if (state_.rigTransmitting) {
        if (!metersCleared_) {
            metersCleared_ = true;
            panel_.showMeter(0, 0);
        }
        for (std::uint8_t sub : {0x12, 0x11, 0x13, 0x14}) read(0x15, sub);
        read(0x1C, 0x01);
        read(0x1C, 0x00);
        return;
    }

    metersCleared_ = false;
    for (int meter = 1; meter <= 4; ++meter) panel_.showMeter(meter, 0);
    for (int label : {1015, 1016, 1017}) panel_.setText(RigWindow::Main, label, QString());
    panel_.setChecked(RigWindow::PttWindow, 1029, false);
    const std::uint8_t m = state_.modeCode;
    if (m == mode::kAm || m == mode::kFm || m == mode::kWfm) read(0x15, 0x01);
    read(0x15, 0x02);
    // The radio's own key, also while the sliders or the full read hold the other reads off.
    if (lineBusy || watchOnly) read(0x1C, 0x00);
    if (watchOnly) return;

    if (state_.pollHoldOff > 0) {
        --state_.pollHoldOff;
        return;
    }

    if (!state_.fullPolling) {
        // Light polling: 1C 00, nothing, the frequency, in turn (the first step of all reads
        // nothing). After the frequency the counter goes back to 0 and advances with the others.
        if (pollCounter_ == 1) {
            if (!lineBusy) read(0x1C, 0x00);
        } else if (pollCounter_ == 3) {
            if (!state_.tuning) readPlain(0x03);
            pollCounter_ = 0;
        }
        pollCounter_ = pollCounter_ >= 4 ? 0 : pollCounter_ + 1;
        return;
    }

    if (!state_.tuning) readPlain(0x03);
    if (!lineBusy) read(0x1C, 0x00);
    if (state_.readingAll) return;
    // The group of other settings waits its turn behind the frames queued before it, one group
    // at a time: on a busy line the next one comes once the last one has gone out.
    inTurn_ = false;
    if (lineBusy && !link_.hasGoneOut(groupQueuedUpTo_)) return;
    const std::uint64_t queuedBefore = link_.lastQueuedSequence();
    switch (pollCounter_) {
    case 0:
        groupA();
        pollCounter_ = 1;
        break;
    case 1:
        groupB(true);
        groupC();
        pollCounter_ = 3;
        break;
    case 2:
        groupC();
        pollCounter_ = 3;
        break;
    case 3:
        groupD();
        pollCounter_ = 4;
        break;
    default: pollCounter_ = 0; break;
    }
    if (link_.lastQueuedSequence() != queuedBefore) groupQueuedUpTo_ = link_.lastQueuedSequence();
}

int Poller::memoryWaitMs() const { return std::max(kMemoryWaitMinMs, kReadsBeforeMemory * state_.replyWaitMs); }

void Poller::readAll() { runSteps(link_, readAllSteps()); }

ReadSteps Poller::readAllSteps() {
    ReadSteps steps;
    // What the last step puts back only when the read began (a resync stopped before it did not).
    auto began = std::make_shared<bool>(false);
    // The reads, made when the read begins (they follow the mode then), queued in turn: each
    // step queues one, then waits until the one before it has gone out, so that no more than two
    // of them wait in the send queue at any time.
    struct Feed {
        std::vector<HeldRead> reads;
        std::size_t next = 0;
        std::uint64_t last = 0, beforeLast = 0;  // the sequence numbers of the last two queued
    };
    auto feed = std::make_shared<Feed>();
    auto queueNext = [this, feed] {
        if (feed->next >= feed->reads.size()) return;
        HeldRead& r = feed->reads[feed->next++];
        link_.sendCommand(r.cmd, r.sub, r.data.data(), false);
        feed->beforeLast = feed->last;
        feed->last = link_.lastQueuedSequence();
    };
    steps.push_back({[this, began, feed, queueNext] {
        *began = true;
        panel_.setBusy(true);
        state_.readingAll = 1;
        enablePolling(false);
        fullReadRunning_ = true;
        held_ = &feed->reads;
        groupA();
        groupB(false);
        groupC();
        groupD();
        held_ = nullptr;
        // Reads that wait apart already enter the send queue two at a time: all of them now.
        do queueNext();
        while (link_.readsWaitApart() && feed->next < feed->reads.size());
    }});
    // A read that does not come back within this is given up by the engine; a flood that keeps
    // the line busy holds it about a second.
    const int feedWaitMs = std::max(kFeedWaitMinMs, 4 * state_.replyWaitMs);
    for (int i = 1; i < kFullReadReads; ++i) {
        steps.push_back({queueNext, feedWaitMs, [this, feed] {
                             return feed->next >= feed->reads.size() || feed->beforeLast == 0 ||
                                    link_.hasGoneOut(feed->beforeLast);
                         }});
    }
    // More reads than steps (none so far): the rest at once.
    steps.push_back({[feed, queueNext] {
        while (feed->next < feed->reads.size()) queueNext();
    }});
    memorySteps(steps);
    steps.push_back({[this, began] {
                         if (!*began) return;
                         fullReadRunning_ = false;
                         enablePolling(true);
                         state_.readingAll = 0;
                         panel_.setBusy(false);
                     },
                     0, {}, true});
    return steps;
}

void Poller::memorySteps(ReadSteps& steps) {
    const MemoryPageSelection page = panel_.memoryPageSelection();
    int bank = 0;
    int number = 0;
    auto idle = [this] { return link_.engineIdle(); };
    // When the memory took its picture of the radio: the split and duplex settings queued then
    // (one queued later, the user's or another program's, is newer than what the memory tells),
    // and the last frame queued then, which the answer to this read's query comes after. An
    // answer to an earlier read's query (one the radio answered again when it was sent again)
    // comes before that frame has gone out, and is not this read's.
    struct Picture {
        std::uint64_t splitDuplexSets = 0;
        std::uint64_t lastFrame = 0;
        bool skipped = false;  // the user chose a memory meanwhile: nothing is stored or read
    };
    auto picture = std::make_shared<Picture>();
    auto takePicture = [this, picture] {
        picture->splitDuplexSets = link_.splitDuplexSets();
        picture->lastFrame = link_.lastQueuedSequence();
    };
    if (page.memoryMode) {
        bank = page.bank;
        number = page.memory;
        steps.push_back({[this, takePicture] {
            clearedBuffer();
            state_.memoryReplySlot.fill(0);
            takePicture();
        }});
    } else if (state_.tempMemoryNumber != -1 && state_.currentVfo != kVfoUnknown) {
        bank = state_.tempMemoryBank;
        number = state_.tempMemoryNumber;
        // The three frames are queued together: nothing another program asks for meanwhile (a
        // memory of its choice selected) can come between the selection and the write, which
        // would store the VFO into the user's memory. The radio takes them in turn.
        steps.push_back({[this, bank, number, takePicture, picture] {
                             // The reads before it went out in turn: a memory the user chose
                             // meanwhile is not passed over by the temporary one.
                             if (panel_.memoryPageSelection().memoryMode) {
                                 picture->skipped = true;
                                 return;
                             }
                             std::uint8_t* b = clearedBuffer();
                             NumberToBcd1(b, bank);
                             link_.sendCommand(0x08, 0xA0, b, false);  // select the bank
                             state_.memoryReplySlot.fill(0);
                             b = clearedBuffer();
                             NumberToBcd2(b, number);
                             link_.sendCommand(0x08, 0xF9, b, false);  // select the memory
                             link_.sendCommand(0x09, 0x00, nullptr, false);  // store the VFO into it
                             takePicture();
                         },
                         2 * kTempMemoryWaitMs, [idle, picture] { return picture->skipped || idle(); }});
    } else {
        return;
    }

    std::uint8_t query[4] = {};
    NumberToBcd1(query, bank);
    NumberToBcd2(query + 1, number);
    const std::uint8_t hi = query[1];
    const std::uint8_t lo = query[2];
    auto arrived = [this, hi, lo, picture] {
        return state_.memoryReplySlot[1] == hi && state_.memoryReplySlot[2] == lo &&
               state_.memoryReplySettled >= picture->lastFrame;
    };
    steps.push_back({[this, bank, number, picture] {
                         if (picture->skipped) return;
                         std::uint8_t* b = clearedBuffer();
                         NumberToBcd1(b, bank);
                         NumberToBcd2(b + 1, number);
                         b[3] = 0xFF;
                         link_.sendCommand(0x1A, 0x00, b, false);
                     },
                     memoryWaitMs(), [arrived, picture] { return picture->skipped || arrived(); }});
    steps.push_back({[this, arrived, picture] {
        if (picture->skipped || !arrived() || state_.memoryReplySlot[28] == 0xFF) return;
        if (link_.splitDuplexSets() != picture->splitDuplexSets) return;
        const auto& slot = state_.memoryReplySlot;
        panel_.setChecked(RigWindow::Main, 1049, false);
        panel_.setChecked(RigWindow::Main, 1051, false);
        panel_.setChecked(RigWindow::Main, 1040, false);
        // The radio keeps its duplex direction in a mode without duplex, where it does not
        // shift: the panel shows a direction only in FM and DV, as a change of mode does.
        const bool duplexMode = state_.modeCode == mode::kFm || state_.modeCode == mode::kDv;
        if (duplexMode && (slot[11] >> 4) == 1) panel_.setChecked(RigWindow::Main, 1051, true);
        if (duplexMode && (slot[11] >> 4) == 2) panel_.setChecked(RigWindow::Main, 1049, true);
        if ((slot[3] >> 4) == 1) panel_.setChecked(RigWindow::Main, 1040, true);
        panel_.updateSubDisplayLabel();
    }});
}

int Poller::duplexReadWaitMs() const {
    return std::max(kDuplexReadWaitMinMs, kDuplexReadWaits * state_.replyWaitMs);
}

DuplexOffsetsRead Poller::readDuplexOffsets() {
    DuplexOffsetsRead result;
    if (state_.offline) return result;
    static constexpr std::uint8_t kItems[] = {0x55, 0x56, 0x57, 0x58};
    for (int row = 0; row < 4; ++row) {
        if (state_.closing) break;
        // The answer must be this row's: a late answer to the row before is not taken for it.
        const int item = 55 + row;
        auto answered = [this, item] { return state_.settingReply != -1 && state_.settingReplyItem == item; };
        state_.settingReply = -1;
        state_.settingReplyItem = 0;
        readItem(0x00, kItems[row]);
        const bool open = link_.waitFor(duplexReadWaitMs(), answered);
        if (answered()) {
            state_.dupOffsetHz[static_cast<std::size_t>(row)] = state_.settingReply * 1000;
            result.answered[static_cast<std::size_t>(row)] = true;
        }
        if (!open) break;
    }
    return result;
}

void Poller::resync() { runSteps(link_, resyncSteps()); }

ReadSteps Poller::resyncSteps() {
    auto idle = [this] { return link_.engineIdle(); };
    ReadSteps steps;
    steps.push_back({[this] {
                         panel_.setBusy(true);
                         readPlain(0x04);
                     },
                     100, idle});
    // Until the mode and frequency answers are in.
    steps.push_back({[this] { readPlain(0x03); }, kResyncWaitMs, idle});
    for (ReadStep& step : readAllSteps()) steps.push_back(std::move(step));
    steps.push_back({[this] {
        panel_.updateSubDisplayLabel();
        panel_.enableReverseButton();
    }});
    steps.push_back({[this] { panel_.setBusy(false); }, 0, {}, true});
    return steps;
}

void Poller::togglePollingButton() {
    state_.fullPolling = !state_.fullPolling;
    panel_.setChecked(RigWindow::Main, 1053, state_.fullPolling);
    panel_.writeSetting(QStringLiteral("CurrentSet"), QStringLiteral("Polling"), state_.fullPolling ? 1 : 0);
}

void Poller::applyLinkDelay(int delayMs) {
    state_.replyWaitMs = delayMs;
    state_.idlePeriodMs = 2 * delayMs;
    panel_.writeSetting(QStringLiteral("S-Meter"), QStringLiteral("Refresh"), 2 * delayMs);
    panel_.writeSetting(QStringLiteral("CurrentSet"), QStringLiteral("Delay"), delayMs);
    state_.offline = 0;
}

}  // namespace vyx
