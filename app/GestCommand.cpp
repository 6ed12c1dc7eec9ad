#include "app/GestCommand.h"

#include "app/DebugLog.h"
#include "platform/EndMark.h"

#include <QCoreApplication>
#include <QObject>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <utility>

namespace vyx {

void CGestCommand::RaiseTo(std::atomic<std::uint64_t>& value, std::uint64_t to) {
    std::uint64_t seen = value.load();
    while (seen < to && !value.compare_exchange_weak(seen, to)) {
    }
}

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::uint8_t kController = 0xE0;
constexpr std::uint8_t kBroadcast = 0x00;
}  // namespace

bool IsCivFrame(const std::uint8_t* frame, int length) {
    return frame && length >= 3 && frame[0] == 0xFE && frame[1] == 0xFE && frame[length - 1] == 0xFD;
}

CGestCommand::CGestCommand() : CThread("vyx-engine") {}

CGestCommand::~CGestCommand() {
    ClearQueues();
    Stop(true);
}

void CGestCommand::Configure(CommandEngineWindow* window, QObject* uiObject, bool useSerialPort, int idlePeriodMs,
                             int retryCount, int rigAddress, DebugLog* logFile, bool driverMode) {
    window_ = window;
    handover_.setTarget(uiObject);
    useSerialPort_ = useSerialPort;
    SetIdlePeriod(idlePeriodMs);
    SetRetryCount(retryCount);
    rigAddress_ = rigAddress;
    log_ = logFile;
    driverMode_ = driverMode;
    answersMessage_ = kAnswersReadyMessage;
    idleMessage_ = kCommandIdleMessage;
}

bool CGestCommand::Start(CivTransport* transport) {
    if (HasThread() && IsRunning())
        return false;  // one body at a time
    // A previous body that was asked to stop is joined before anything is reset for the new one;
    // one stuck in a transport call keeps the engine: nothing starts beside it.
    if (!WaitForExit())
        return false;
    stopRequested_ = false;
    // A call left for the window by the last body does not run any more (the hand-over stopped).
    leftWindowCall_ = 0;
    aheadUntold_ = 0;
    handover_.restart();
    {
        std::lock_guard<std::mutex> guard(idleMutex_);
        queueClosed_ = false;
    }
    {
        std::lock_guard<std::mutex> guard(lineMutex_);
        lineTakenForEnd_ = false;
    }
    // The queues are emptied here, before the body runs, so that a frame queued right after
    // Start() returned is never lost to a late clear on the engine's thread.
    ClearQueues();
    idle_ = true;
    transport_ = transport;
    return CThread::Start(transport);
}

void CGestCommand::Stop(bool wait, int waitMs) {
    stopRequested_ = true;
    // Stopped from inside a window call: the engine waits for that call to return, so it cannot
    // be joined here. It leaves at once after the call; the next Start() or the destructor joins.
    if (wait && windowCallThread_.load() == std::this_thread::get_id())
        wait = false;
    // Releases the engine if it waits for the window, so that a Stop() on the UI thread can join.
    handover_.stop();
    Wake();
    CThread::Stop(wait, waitMs);
}

void CGestCommand::WakeUp() { Wake(); }

void CGestCommand::Wake() {
    {
        std::lock_guard<std::mutex> guard(wakeMutex_);
        ++wakeups_;
    }
    wake_.notify_all();
    // A wait for the window looks again whether the line needs the engine (a release queued).
    handover_.nudge();
}

bool CGestCommand::QueueCommand(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint8_t owner,
                                std::uint64_t* sequence) {
    return Queue(commandQueue, frame, length, expectOk, owner, sequence);
}

bool CGestCommand::QueueAheadOfReads(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint8_t owner,
                                     std::uint64_t* sequence) {
    return Queue(commandQueue, frame, length, expectOk, owner, sequence, true);
}

bool CGestCommand::QueueDeferred(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint8_t owner,
                                 std::uint64_t* provisional) {
    bool queued;
    {
        std::lock_guard<std::mutex> guard(idleMutex_);  // as in Queue()
        if (queueClosed_)
            return false;
        // The same read still waiting, apart or already fed to the send queue and not yet sent,
        // answers this one too: the engine feeds reads between two requests of the same caller.
        queued = deferredQueue.Contains(frame, length, expectOk) ||
                 commandQueue.Contains(frame, length, expectOk, kDeferredOwner) ||
                 deferredQueue.Push(frame, length, expectOk, owner, lastSequence_ + 1);
        if (queued) {
            idle_ = false;
            if (provisional)
                *provisional = lastSequence_ + 1;
        }
    }
    if (!queued) {
        if (log_)
            log_->WriteQueueFull(frame, length > 0 && length <= CFrameFifo::kMaxFrame ? length : 0);
        return false;
    }
    Wake();
    return true;
}

void CGestCommand::HoldDeferred(bool hold) {
    {
        // Under the idle lock, which the feed takes too: once this returns no read waiting apart
        // enters the send queue behind a frame queued from now on.
        std::lock_guard<std::mutex> guard(idleMutex_);
        deferredHeld_ = hold;
    }
    if (!hold)
        Wake();
}

void CGestCommand::FeedDeferred() {
    if (deferredHeld_.load() || deferredQueue.GetCount() == 0)
        return;
    std::uint8_t frame[CFrameFifo::kMaxFrame];
    // Under the idle lock, as Queue() numbers its frames.
    std::lock_guard<std::mutex> guard(idleMutex_);
    while (!queueClosed_ && !deferredHeld_.load() && commandQueue.OwnedCount(kDeferredOwner) < kDeferredAtOnce) {
        // A full send queue takes none: the read keeps waiting apart until there is room (every
        // other frame enters the send queue under this lock too, so the room stays).
        if (commandQueue.GetCount() >= CFrameFifo::kCapacity)
            break;
        std::int32_t length = sizeof frame;
        std::uint8_t tag = 0;
        if (!deferredQueue.PopTagged(frame, length, tag))
            break;
        if (commandQueue.Push(frame, length, tag, kDeferredOwner, lastSequence_ + 1)) {
            ++lastSequence_;
            continue;
        }
        // Not a frame the send queue takes: said as every refused frame is.
        qWarning("CI-V send queue refused a read waiting apart, of %d bytes (%d queued)", length,
                 commandQueue.GetCount());
        if (log_)
            log_->WriteQueueFull(frame, length);
    }
}

bool CGestCommand::QueuePolling(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint64_t* sequence) {
    return Queue(pollingQueue, frame, length, expectOk, 0, sequence);
}

bool CGestCommand::Queue(CFrameFifo& queue, const std::uint8_t* frame, int length, std::uint8_t expectOk,
                         std::uint8_t owner, std::uint64_t* sequence, bool aheadOfReads) {
    bool queued;
    {
        // Under the idle lock: the engine decides "idle" either before the frame is queued (and
        // the frame then clears it) or after (and sees the frame), never in between. The lock
        // also keeps the sequence numbers in the order of each queue.
        std::lock_guard<std::mutex> guard(idleMutex_);
        if (queueClosed_)
            return false;  // the process ends: only the frame of SendFirst() goes out
        queued = (&queue != &pollingQueue || queue.GetCount() < kPollingLane) &&
                 queue.Push(frame, length, expectOk, owner, lastSequence_ + 1, 0, aheadOfReads);
        if (queued) {
            idle_ = false;  // there is work: a waiting caller must not see the idle state of before
            ++lastSequence_;
            if (sequence)
                *sequence = lastSequence_;
        }
    }
    if (!queued) {
        // A flood refuses frames by the hundred: standard error gets one line a second.
        int refused = 0;
        {
            std::lock_guard<std::mutex> guard(refusalMutex_);
            ++unreportedRefusals_;
            const auto now = Clock::now();
            if (lastRefusalReport_ == Clock::time_point{} || now - lastRefusalReport_ >= std::chrono::seconds(1)) {
                refused = std::exchange(unreportedRefusals_, 0);
                lastRefusalReport_ = now;
            }
        }
        if (refused > 0)
            qWarning("CI-V send queue refused %d frame(s), the last of %d bytes (%d queued)", refused, length,
                     GetCommandCount());
        if (log_)
            log_->WriteQueueFull(frame, length > 0 && length <= CFrameFifo::kMaxFrame ? length : 0);
        return false;
    }
    Wake();
    return true;
}

bool CGestCommand::SendFirst(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint64_t* ticket) {
    return sendFirst(frame, length, expectOk, ticket, true);
}

bool CGestCommand::SendFirstAfterExchange(const std::uint8_t* frame, int length, std::uint8_t expectOk,
                                          std::uint64_t* ticket) {
    return sendFirst(frame, length, expectOk, ticket, false);
}

bool CGestCommand::sendFirst(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint64_t* ticket,
                             bool cutsShort) {
    if (!frame || length <= 0 || length > CFrameFifo::kMaxFrame || !IsRunning() || stopRequested_.load())
        return false;
    {
        std::lock_guard<std::mutex> idleGuard(idleMutex_);  // as in QueueCommand
        std::lock_guard<std::mutex> guard(firstMutex_);
        // The same frame on the line, the last one given, covers it: it goes again should the
        // radio not answer it.
        if (firstOnLine_.ticket == firstTickets_ && firstOnLine_.same(frame, length, expectOk)) {
            if (ticket)
                *ticket = firstOnLine_.ticket;
            return true;
        }
        // The same frame still waiting is taken out: the newcomer takes its place, with its ticket
        // (and cuts short when the one it replaces would have).
        int kept = 0;
        for (int i = 0; i < firstCount_; ++i) {
            const FirstFrame& waiting = firstLane_[i];
            if (waiting.same(frame, length, expectOk)) {
                cutsShort = cutsShort || waiting.cutsShort;
                continue;
            }
            if (kept != i)
                firstLane_[kept] = waiting;
            ++kept;
        }
        firstCount_ = std::min(kept, kFirstLane - 1);
        // Nor is the same frame on the line cut short for it: it goes again after that one, as
        // a frame that was on the line. A frame that was not goes ahead of those that gave way.
        const int sent = firstOnLine_.same(frame, length, expectOk) ? 1 : 0;
        int at = firstCount_;
        while (sent == 0 && at > 0 && firstLane_[at - 1].sent > 0)
            --at;
        for (int i = firstCount_; i > at; --i)
            firstLane_[i] = firstLane_[i - 1];
        ++firstCount_;
        FirstFrame& slot = firstLane_[at];
        std::memcpy(slot.bytes, frame, std::size_t(length));
        slot.length = length;
        slot.tag = expectOk;
        slot.ticket = ++firstTickets_;
        slot.sent = sent;
        slot.cutsShort = cutsShort;
        if (ticket)
            *ticket = slot.ticket;
        firstState_ = FirstState::Pending;
        firstWaiting_ = true;
        NoteFreshFirstLocked();
        idle_ = false;
    }
    Wake();
    return true;
}

bool CGestCommand::FirstFrame::same(const std::uint8_t* frame, int n, std::uint8_t t) const {
    return length > 0 && length == n && tag == t && std::memcmp(bytes, frame, std::size_t(n)) == 0;
}

void CGestCommand::NoteFreshFirstLocked() {
    bool fresh = false, cuts = false;
    for (int i = 0; i < firstCount_; ++i) {
        fresh = fresh || (firstLane_[i].sent == 0 && firstLane_[i].cutsShort);
        cuts = cuts || firstLane_[i].cutsShort;
    }
    freshFirstWaiting_ = fresh;
    cutShortWaiting_ = cuts;
}

CGestCommand::FirstState CGestCommand::FirstFrameState() const {
    std::lock_guard<std::mutex> guard(firstMutex_);
    return firstState_;
}

bool CGestCommand::WaitFirstSettled(int timeoutMs, std::optional<std::uint64_t> sentAfter) {
    std::unique_lock<std::mutex> lock(firstMutex_);
    firstSettled_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)), [this, sentAfter] {
        return firstState_ != FirstState::Pending || (sentAfter && firstTransmissions_.load() > *sentAfter);
    });
    return firstState_ == FirstState::Answered;
}

void CGestCommand::CloseForEnd() {
    {
        std::lock_guard<std::mutex> guard(idleMutex_);
        queueClosed_ = true;
    }
    ClearQueues();
    Wake();
}

bool CGestCommand::ClosedForEnd() const {
    std::lock_guard<std::mutex> guard(idleMutex_);
    return queueClosed_;
}

void CGestCommand::EndWithFirstFrame() {
    CloseForEnd();
    handover_.stop();
    Wake();
}

CGestCommand::LineSoFar CGestCommand::TakeLineForEnd() {
    LineSoFar line;
    {
        // Under the lock the engine counts a frame with: a frame is counted before this, and goes,
        // or is not counted and does not go.
        std::lock_guard<std::mutex> guard(lineMutex_);
        lineTakenForEnd_ = true;
        line = lineSoFar_;
    }
    Wake();
    return line;
}

bool CGestCommand::LineTakenForEnd() const {
    std::lock_guard<std::mutex> guard(lineMutex_);
    return lineTakenForEnd_;
}

bool CGestCommand::BeginLineWrite(const std::uint8_t* frame, int length, bool queued) {
    std::lock_guard<std::mutex> guard(lineMutex_);
    if (queued && lineTakenForEnd_)
        return false;
    NoteLineWriteLocked(frame, length);
    return true;
}

void CGestCommand::NoteLineWriteLocked(const std::uint8_t* frame, int length) {
    ++lineSoFar_.frames;
    lineSoFar_.lastLength = std::clamp(length, 0, CFrameFifo::kMaxFrame);
    std::memcpy(lineSoFar_.last, frame, std::size_t(lineSoFar_.lastLength));
}

void CGestCommand::EndLineWrite(const std::uint8_t* frame, int length) {
    const bool release = length >= 8 && frame[4] == 0x1C && frame[5] == 0x00 && frame[6] == 0x00;
    if (release && LineTakenForEnd())
        endmark::markRelease();
}

bool CGestCommand::QueuePutBack(const std::uint8_t* frame, int length, std::uint8_t expectOk) {
    if (!frame || length <= 0 || length > CFrameFifo::kMaxFrame || !IsRunning() || stopRequested_.load())
        return false;
    {
        std::lock_guard<std::mutex> idleGuard(idleMutex_);  // as in QueueCommand
        std::lock_guard<std::mutex> guard(firstMutex_);
        if (putBackCount_ >= kPutBackLane)
            return false;
        FirstFrame& slot = putBackLane_[putBackCount_++];
        std::memcpy(slot.bytes, frame, std::size_t(length));
        slot.length = length;
        slot.tag = expectOk;
        slot.ticket = 0;
        slot.sent = 0;
        putBackWaiting_ = true;
        idle_ = false;
    }
    Wake();
    return true;
}

int CGestCommand::PutBacksPending() const {
    std::lock_guard<std::mutex> guard(firstMutex_);
    return putBackCount_ + (putBackOnLine_ ? 1 : 0);
}

bool CGestCommand::WaitPutBacksDone(int timeoutMs) {
    std::unique_lock<std::mutex> lock(firstMutex_);
    return firstSettled_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                  [this] { return putBackCount_ == 0 && !putBackOnLine_; });
}

bool CGestCommand::SendNextPutBack(CivTransport* transport) {
    FirstFrame next;
    {
        std::lock_guard<std::mutex> guard(firstMutex_);
        if (putBackCount_ == 0)
            return false;
        next = putBackLane_[0];
        for (int i = 1; i < putBackCount_; ++i)
            putBackLane_[i - 1] = putBackLane_[i];
        --putBackCount_;
        putBackOnLine_ = true;
        putBackWaiting_ = putBackCount_ > 0;
    }
    int sent = next.sent;
    const Outcome outcome = IsCivFrame(next.bytes, next.length) && transport
                                ? Transmit(transport, next.bytes, next.length, next.tag, Lane::PutBack, sent)
                                : Outcome::GivenUp;
    {
        std::lock_guard<std::mutex> guard(firstMutex_);
        putBackOnLine_ = false;
        // A release came meanwhile: this frame goes again, first of its lane, after it.
        if (outcome == Outcome::GaveWay) {
            for (int i = std::min(putBackCount_, kPutBackLane - 1); i > 0; --i)
                putBackLane_[i] = putBackLane_[i - 1];
            putBackLane_[0] = next;
            putBackLane_[0].sent = sent;
            putBackCount_ = std::min(putBackCount_ + 1, kPutBackLane);
            putBackWaiting_ = true;
        }
    }
    firstSettled_.notify_all();
    WakeUiWaiter();
    return true;
}

bool CGestCommand::WriteNow(const std::uint8_t* frame, int length) {
    CivTransport* transport = transport_.load();
    if (!HasThread() || !transport || !IsCivFrame(frame, length))
        return false;
    BeginLineWrite(frame, length, false);
    const bool written = transport->SendFrame(frame, length);
    EndLineWrite(frame, length);
    return written;
}

void CGestCommand::SetFirstState(std::uint64_t ticket, FirstState state) {
    {
        std::lock_guard<std::mutex> guard(firstMutex_);
        firstSettledTicket_ = std::max(firstSettledTicket_.load(), ticket);
        // A newer frame given meanwhile keeps its own state.
        if (ticket != firstTickets_)
            return;
        firstState_ = state;
    }
    firstSettled_.notify_all();
    WakeUiWaiter();
}

void CGestCommand::WakeUiWaiter() {
    if (uiWaiters_.load() <= 0)
        return;
    QObject* target = handover_.target();
    if (!target)
        target = QCoreApplication::instance();
    if (target)
        QMetaObject::invokeMethod(target, [] {}, Qt::QueuedConnection);
}

bool CGestCommand::PushReceived(const std::uint8_t* frame, int length) {
    if (!frame || length < 4 || frame[3] != rigAddress_.load())
        return true;  // the echo of our own frames (source E0) and other stations
    const std::uint64_t settled = settledSequence_.load();
    const std::uint64_t aheadSent = aheadSent_.load();
    if (inFlight_.load())
        replyQueue.Push(frame, length, 0, 0, settled, firstSettledTicket_.load(), false, aheadSent);
    else
        answerQueue.Push(frame, length, 0, 0, settled, firstSettledTicket_.load(), false, aheadSent);
    Wake();
    return true;
}

bool CGestCommand::PopAnswer(std::uint8_t* buffer, int& length, std::uint64_t* settledBefore,
                             std::uint64_t* firstSettledBefore, std::uint64_t* aheadSentBefore) {
    std::int32_t len = length;
    std::uint8_t tag = 0;
    const bool ok = answerQueue.PopTagged(buffer, len, tag, settledBefore, firstSettledBefore, aheadSentBefore);
    if (ok)
        length = len;
    return ok;
}

void CGestCommand::ClearQueues() {
    std::uint64_t last;
    {
        std::lock_guard<std::mutex> guard(idleMutex_);
        commandQueue.Clear();
        pollingQueue.Clear();
        deferredQueue.Clear();
        last = lastSequence_;
    }
    replyQueue.Clear();
    answerQueue.Clear();
    Settled(last);  // nothing queued so far goes out any more
    RaiseTo(pollingEnded_, last);
}

std::uint64_t CGestCommand::LastQueuedSequence() const {
    std::lock_guard<std::mutex> guard(idleMutex_);
    return lastSequence_;
}

std::int64_t CGestCommand::FrameLineTimeUs() const {
    const std::int64_t measured = frameLineUs_.load();
    return measured > 0 ? measured : kAssumedFrameUs;
}

int CGestCommand::FramesInLineTime(int ms, int least, int most) const {
    const std::int64_t frames = std::int64_t(std::max(0, ms)) * 1000 / std::max<std::int64_t>(1, FrameLineTimeUs());
    return int(std::clamp<std::int64_t>(frames, least, std::max(least, most)));
}

void CGestCommand::NoteFrameLineTime(Clock::duration taken) {
    const std::int64_t us = std::max<std::int64_t>(1, std::chrono::duration_cast<std::chrono::microseconds>(taken).count());
    const std::int64_t average = frameLineUs_.load();
    // A 32nd of each new frame, about as many frames as other programs may keep queued on a
    // serial line: a change of the line shows within a second or two, one slow answer or one
    // moment the window kept the engine waiting does not swing it.
    frameLineUs_ = average > 0 ? average + (us - average) / 32 : us;
}

void CGestCommand::Settled(std::uint64_t sequence) { RaiseTo(settledSequence_, sequence); }

void CGestCommand::SettledUpToWaiting() {
    std::uint64_t oldestWaiting;
    {
        // Under the idle lock: no frame is queued meanwhile, and this thread alone takes frames out.
        std::lock_guard<std::mutex> guard(idleMutex_);
        oldestWaiting = lastSequence_ + 1;
        std::uint64_t stamp = 0;
        if (commandQueue.OldestStamp(stamp))
            oldestWaiting = std::min(oldestWaiting, stamp);
        if (pollingQueue.OldestStamp(stamp))
            oldestWaiting = std::min(oldestWaiting, stamp);
    }
    Settled(oldestWaiting - 1);
}

bool CGestCommand::WaitIdle(int timeoutMs) {
    std::unique_lock<std::mutex> lock(idleMutex_);
    return idleChanged_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                 [this] { return idle_.load(); });
}

std::uint64_t CGestCommand::WindowCallsBegun() const {
    std::lock_guard<std::mutex> guard(idleMutex_);
    return windowCalls_;
}

bool CGestCommand::WaitIdleOrWindowCall(int timeoutMs, std::uint64_t seen) {
    std::unique_lock<std::mutex> lock(idleMutex_);
    idleChanged_.wait_for(lock, std::chrono::milliseconds(std::max(0, timeoutMs)),
                          [this, seen] { return idle_.load() || windowCalls_ != seen; });
    return idle_.load();
}

void CGestCommand::SetTiming(int retryCount, int idlePeriodMs) {
    SetRetryCount(retryCount);
    SetIdlePeriod(idlePeriodMs);
}

void CGestCommand::SetRetryCount(int retryCount) {
    retryCount_ = retryCount;
    Wake();
}

void CGestCommand::SetIdlePeriod(int idlePeriodMs) {
    idlePeriodMs_ = idlePeriodMs;
    Wake();
}

void CGestCommand::SetMaxTransmissions(int count) { maxTransmissions_ = std::max(1, count); }

void CGestCommand::Run(void* param) { ProcessLoop(static_cast<CivTransport*>(param)); }

bool CGestCommand::WindowCallLeft() {
    if (leftWindowCall_ != 0 && windowCallsRun_.load() >= leftWindowCall_) leftWindowCall_ = 0;
    return leftWindowCall_ != 0;
}

void CGestCommand::CallWindow(WindowCall what, std::uint64_t sequence) {
    CommandEngineWindow* window = window_;
    if (!window || (what == WindowCall::Idle ? idleMessage_ : answersMessage_) <= 0)
        return;
    // The window has not yet handled the call left for it: this one waits for its turn. The
    // answers stay queued, the idle notice comes again, and of the frames sent ahead of reads the
    // window hears of the last one.
    if (WindowCallLeft()) {
        if (what == WindowCall::AheadOfReadsSent)
            aheadUntold_ = std::max(aheadUntold_, sequence);
        return;
    }
    if (what == WindowCall::AheadOfReadsSent && aheadUntold_ > sequence)
        sequence = aheadUntold_;
    if (what == WindowCall::AheadOfReadsSent)
        aheadUntold_ = 0;
    const std::uint64_t number = ++windowCallNumber_;
    // Runs on the window's thread, also after the engine went on without it: it captures nothing
    // of this call's frame.
    auto call = [this, window, what, sequence, number] {
        windowCallThread_ = std::this_thread::get_id();
        switch (what) {
        case WindowCall::Answers: window->OnAnswersReady(); break;
        case WindowCall::Idle: window->OnCommandIdle(); break;
        case WindowCall::AheadOfReadsSent: window->OnAheadOfReadsSent(sequence); break;
        }
        windowCallThread_ = std::thread::id();
        RaiseTo(windowCallsRun_, number);
        Wake();
    };
    {
        std::lock_guard<std::mutex> guard(idleMutex_);
        ++windowCalls_;
    }
    idleChanged_.notify_all();
    if (!handover_.target()) {
        call();
        return;
    }
    // Returns when handled, at once when the engine is stopped, and when the line must serve a
    // release or a put-back, or the window took too long: the call is then left to the window.
    const UiHandover::Handed handed = handover_.sendOrLeave(call, kWindowCallBoundMs, [this] {
        return firstWaiting_.load() || putBackWaiting_.load() || stopRequested_.load();
    });
    if (handed == UiHandover::Handed::Left)
        leftWindowCall_ = number;
}

void CGestCommand::ProcessLoop(CivTransport* transport) {
    Clock::time_point t0 = Clock::now();
    std::uint8_t frame[CFrameFifo::kMaxFrame];
    // Work in hand: no waiting caller may see "idle" now.
    auto setBusy = [this] { idle_ = false; };
    // When the last frame's first transmission began, while the next frame was waiting at its
    // end (its time is taken when that one goes); empty otherwise.
    Clock::time_point frameBegan{};
    // The polling's reads of the last turn: when the first went on the line (empty while none
    // goes), and when the last was done and how long they took together.
    Clock::time_point pollingBegan{}, pollingDone{};
    Clock::duration pollingTook{};

    while (IsRunning() && !stopRequested_.load()) {
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> guard(wakeMutex_);
            seen = wakeups_;
        }
        bool progress = false;
        if (!inFlight_.load())
            FeedDeferred();
        // The window has handled the call left for it: it hears now of the frame sent ahead of
        // reads meanwhile.
        if (aheadUntold_ != 0 && !WindowCallLeft())
            CallWindow(WindowCall::AheadOfReadsSent, aheadUntold_);

        // 1. The first frame, else the next frame to send.
        if (firstWaiting_.load() && !inFlight_.load()) {
            setBusy();
            {
                std::lock_guard<std::mutex> guard(firstMutex_);
                firstOnLine_ = firstLane_[0];
                for (int i = 1; i < firstCount_; ++i)
                    firstLane_[i - 1] = firstLane_[i];
                --firstCount_;
                firstWaiting_ = firstCount_ > 0;
                NoteFreshFirstLocked();
            }
            const FirstFrame& next = firstOnLine_;  // this thread alone changes it
            progress = true;
            int sent = next.sent;
            const Outcome outcome = IsCivFrame(next.bytes, next.length) && transport
                                        ? Transmit(transport, next.bytes, next.length, next.tag, Lane::First, sent)
                                        : Outcome::GivenUp;
            const std::uint64_t ticket = next.ticket;
            bool again = false;
            {
                std::lock_guard<std::mutex> guard(firstMutex_);
                // A frame that gave way to another goes again after it, unless the same frame waits.
                if (outcome == Outcome::GaveWay && firstCount_ < kFirstLane) {
                    again = true;
                    for (int i = 0; i < firstCount_; ++i)
                        again = again && !firstLane_[i].same(next.bytes, next.length, next.tag);
                    if (again) {
                        firstLane_[firstCount_] = firstOnLine_;
                        firstLane_[firstCount_++].sent = sent;
                        firstWaiting_ = true;
                        NoteFreshFirstLocked();
                    }
                }
                firstOnLine_.length = 0;
            }
            if (!again)
                SetFirstState(ticket, outcome == Outcome::Answered ? FirstState::Answered : FirstState::Unanswered);
        } else if (putBackWaiting_.load() && !inFlight_.load()) {
            setBusy();
            progress = SendNextPutBack(transport);
        } else if ((pollingQueue.GetCount() > 0 || commandQueue.GetCount() > 0) && !inFlight_.load()) {
            std::int32_t length = sizeof frame;
            std::uint8_t tag = 0;
            std::uint64_t sequence = 0;
            bool ahead = false;
            bool polling = false;
            bool popped = false;
            setBusy();
            {
                // Under the line's lock: a frame taken out of its queue is counted as on its way
                // to the line before the program takes its end, or it stays queued.
                std::lock_guard<std::mutex> line(lineMutex_);
                if (!lineTakenForEnd_) {
                    // A frame queued ahead of reads (the key of the transmitter) goes before the
                    // reads queued before it, the polling's too, once no setting waits before it.
                    ahead = commandQueue.AheadOfReadsCount() > 0 &&
                            commandQueue.PopAheadOfReads(frame, length, tag, &sequence);
                    // The polling's reads go before the send queue.
                    polling = !ahead && pollingQueue.GetCount() > 0;
                    popped = ahead || (polling ? pollingQueue : commandQueue).PopTagged(frame, length, tag, &sequence);
                    if (popped && length > 0 && IsCivFrame(frame, length) && transport)
                        NoteLineWriteLocked(frame, length);
                }
            }
            if (polling && pollingBegan == Clock::time_point{})
                pollingBegan = Clock::now();
            if (popped) {
                progress = true;
                if (length > 0 && IsCivFrame(frame, length) && transport) {
                    // A frame's time: from its first transmission until the next frame's when
                    // that one was waiting already (the window's handling of the answers and
                    // whatever else keeps the engine from the line counts too), else until it
                    // was settled.
                    const Clock::time_point began = Clock::now();
                    if (frameBegan != Clock::time_point{})
                        NoteFrameLineTime(began - frameBegan);
                    frameBegan = {};
                    int sent = 0;
                    bool refused = false;
                    lineSequence_ = sequence;
                    const Outcome outcome = Transmit(transport, frame, length, tag, Lane::Queue, sent, &refused);
                    // Known before the window hears that it went out (HasGoneOut).
                    if (ahead)
                        NoteAheadEnding(sequence, outcome != Outcome::Answered || stopRequested_.load() ? Ending::Unanswered
                                                  : refused                                            ? Ending::Refused
                                                                                                       : Ending::Accepted);
                    lineSequence_ = 0;
                    if (stopRequested_.load()) {
                    } else if (GetCommandCount() > 0) {
                        frameBegan = began;
                    } else {
                        NoteFrameLineTime(Clock::now() - began);
                    }
                } else if (ahead) {
                    NoteAheadEnding(sequence, Ending::Unanswered);  // not a frame, or no transport: dropped
                }
                SettledUpToWaiting();
                if (polling) RaiseTo(pollingEnded_, sequence);  // that lane goes out in the order it was queued
                if (ahead && !stopRequested_.load()) {
                    RaiseTo(aheadSent_, sequence);
                    CallWindow(WindowCall::AheadOfReadsSent, sequence);
                }
            }
            if (polling && pollingQueue.GetCount() == 0) {
                pollingDone = Clock::now();
                pollingTook = pollingDone - pollingBegan;
                pollingBegan = {};
            }
        }

        if (GetCommandCount() == 0)
            frameBegan = {};  // taken back or cleared meanwhile: no next frame to time it by

        // 2. A reply that arrived after its command was settled.
        if (!inFlight_.load() && replyQueue.GetCount() > 0) {
            std::int32_t length = sizeof frame;
            std::uint8_t tag = 0;
            std::uint64_t settled = 0, firstSettled = 0, aheadSent = 0;
            if (replyQueue.PopTagged(frame, length, tag, &settled, &firstSettled, &aheadSent)) {
                answerQueue.Push(frame, length, tag, 0, settled, firstSettled, false, aheadSent);
                progress = true;
            }
        }

        // 3. One answer per turn to the window.
        const int answers = answerQueue.GetCount();
        if (answers > 0) {
            setBusy();
            CallWindow(WindowCall::Answers);
            if (answerQueue.GetCount() < answers)
                progress = true;
        }
        if (stopRequested_.load())
            break;

        ReportDrops(false);

        // 4. The idle notice, once per idle period; on a line that stays busy (other programs
        // keep the queue filled) the polling still gets its turn: every kBusyNoticeMs (at least
        // the idle period), once the polling's reads of the turn before have gone out. Its reads
        // go ahead of the queue, so the radio is read at that pace however long the queue; on a
        // slow line (a radio that answers late) the turn waits until the queue has had
        // kBusyLineShare times the line's time the last turn's reads took.
        const auto now = Clock::now();
        const auto idlePeriod = std::chrono::milliseconds(std::max(0, idlePeriodMs_.load()));
        const auto sinceNotice = now - t0;
        const bool lineFree =
            GetCommandCount() == 0 && !inFlight_.load() && !firstWaiting_.load() && !putBackWaiting_.load();
        const bool busyTurn = !lineFree && !firstWaiting_.load() && pollingQueue.GetCount() == 0 &&
                              sinceNotice > std::max<Clock::duration>(idlePeriod, std::chrono::milliseconds(kBusyNoticeMs)) &&
                              now - pollingDone >= kBusyLineShare * pollingTook;
        if ((lineFree && sinceNotice > idlePeriod) || busyTurn) {
            CallWindow(WindowCall::Idle);
            t0 = Clock::now();
        }

        // 5. Published idle state. Decided under the idle lock, which a caller queueing work
        // takes too: "idle" is never published over the work just queued.
        bool becameIdle = false;
        {
            std::lock_guard<std::mutex> guard(idleMutex_);
            const bool idle = GetCommandCount() == 0 && !inFlight_.load() && !firstWaiting_.load() &&
                              !putBackWaiting_.load() && answerQueue.GetCount() == 0;
            becameIdle = idle_.exchange(idle) != idle && idle;
            if (becameIdle)
                idleChanged_.notify_all();
        }
        if (becameIdle)
            WakeUiWaiter();

        // 6. Sleep until something happens or the idle notice is due.
        if (!progress) {
            std::unique_lock<std::mutex> lock(wakeMutex_);
            const auto due = t0 + idlePeriod + std::chrono::milliseconds(1);
            auto until = due;
            // Dropped frames not yet reported are reported when their second is over.
            if (unreportedDrops_ > 0) until = std::min(until, lastDropReport_ + std::chrono::seconds(1));
            wake_.wait_until(lock, until, [&] { return wakeups_ != seen || stopRequested_.load(); });
        }
    }
    ReportDrops(true);
    inFlight_ = false;
    // A first frame that never went out is not answered now.
    {
        std::lock_guard<std::mutex> guard(firstMutex_);
        firstCount_ = 0;
        firstWaiting_ = false;
        freshFirstWaiting_ = false;
        cutShortWaiting_ = false;
        firstOnLine_.length = 0;
        if (firstState_ == FirstState::Pending)
            firstState_ = FirstState::Unanswered;
        // Nor does a put-back that never went out.
        putBackCount_ = 0;
        putBackOnLine_ = false;
        putBackWaiting_ = false;
    }
    firstSettled_.notify_all();
    WakeUiWaiter();
}

void CGestCommand::NoteAheadEnding(std::uint64_t sequence, Ending ending) {
    std::lock_guard<std::mutex> guard(aheadEndingMutex_);
    aheadEndings_[aheadEndingNext_] = {sequence, ending};
    aheadEndingNext_ = (aheadEndingNext_ + 1) % kAheadEndings;
}

CGestCommand::Ending CGestCommand::AheadOfReadsEnding(std::uint64_t sequence) const {
    if (sequence == 0) return Ending::NotYet;
    std::lock_guard<std::mutex> guard(aheadEndingMutex_);
    for (const AheadEnding& entry : aheadEndings_)
        if (entry.sequence == sequence) return entry.ending;
    return Ending::NotYet;
}

CGestCommand::Outcome CGestCommand::Transmit(CivTransport* transport, const std::uint8_t* frame, int length,
                                             std::uint8_t tag, Lane lane, int& sent, bool* refused) {
    const bool first = lane == Lane::First;
    // What the radio said before the frame went out is no answer to it: the window gets it.
    {
        std::uint8_t reply[CFrameFifo::kMaxFrame];
        std::int32_t len = sizeof reply;
        std::uint8_t replyTag = 0;
        std::uint64_t settled = 0, firstSettled = 0, aheadSent = 0;
        while (replyQueue.PopTagged(reply, len, replyTag, &settled, &firstSettled, &aheadSent)) {
            answerQueue.Push(reply, len, replyTag, 0, settled, firstSettled, false, aheadSent);
            len = sizeof reply;
        }
    }
    inFlight_ = true;
    Outcome outcome = Outcome::GivenUp;
    const int maxTransmissions = std::max(1, maxTransmissions_.load());
    for (;;) {
        // Once the program took its end, a frame of the queues does not go again: the release
        // goes first. (Its first transmission was counted as it left its queue.)
        const bool counted = lane == Lane::Queue && sent == 0;
        if (!counted && !BeginLineWrite(frame, length, lane == Lane::Queue)) {
            if (sent > 0)
                ++unanswered_;  // it went before, and the radio may have acted on it
            break;
        }
        ++sent;
        sendCallSince_ = std::max<std::int64_t>(1, Clock::now().time_since_epoch().count());
        transport->SendFrame(frame, length);
        sendCallSince_ = 0;
        EndLineWrite(frame, length);
        ++transmissions_;
        if (first) {
            {
                // Under the lock a waiter checks it with, so the wake-up is not lost.
                std::lock_guard<std::mutex> guard(firstMutex_);
                ++firstTransmissions_;
            }
            firstSettled_.notify_all();
            WakeUiWaiter();
        }
        bool cutShort = false;
        bool refusedNow = false;
        const bool done = SendAndWait(frame, length, tag, lane, cutShort, refusedNow);
        if (stopRequested_.load() || !IsRunning()) {
            // Stopped while it waited for its answer (or after a release cut its wait short): it
            // went out, and the radio may have acted on it all the same.
            if (cutShort)
                ++unanswered_;
            break;
        }
        if (done) {
            outcome = Outcome::Answered;
            if (refused) *refused = refusedNow;
            break;
        }
        const bool lastOne = sent >= maxTransmissions;
        // A first frame waits that cuts short: a frame of the queue is given up, a first frame or
        // a put-back with transmissions left goes again after the one waiting.
        if (lane != Lane::Queue && !lastOne && GiveWay(lane)) {
            outcome = Outcome::GaveWay;
            break;
        }
        if (lastOne || (lane == Lane::Queue && GiveWay(lane))) {
            // Dropped: the radio did not answer its last transmission within the reply wait. A
            // frame that stopped waiting for a release is given up on purpose, whatever the
            // radio would have said.
            ++unanswered_;
            if (lastOne && !cutShort) {
                ++dropped_;
                NoteDrop(frame, length);
                ReportDrops(false);
                if (log_)
                    log_->WriteCommandDropped(frame, length, sent);
            }
            break;
        }
    }
    inFlight_ = false;
    return outcome;
}

std::int64_t CGestCommand::SendCallMs() const {
    const std::int64_t since = sendCallSince_.load();
    if (since == 0) return 0;
    const auto running = Clock::now() - Clock::time_point(Clock::duration(since));
    return std::chrono::duration_cast<std::chrono::milliseconds>(running).count();
}

void CGestCommand::NoteDrop(const std::uint8_t* frame, int length) {
    ++unreportedDrops_;
    const int shown = std::clamp(length, 0, kDropNameBytes);
    for (int i = 0; i < dropNameCount_; ++i) {
        DropName& name = dropNames_[i];
        if (name.length == length && std::memcmp(name.bytes, frame, std::size_t(shown)) == 0) {
            ++name.times;
            return;
        }
    }
    if (dropNameCount_ == kDropNamesShown) return;  // counted among the "more"
    DropName& name = dropNames_[dropNameCount_++];
    std::memcpy(name.bytes, frame, std::size_t(shown));
    name.length = length;
    name.times = 1;
}

void CGestCommand::ReportDrops(bool force) {
    if (unreportedDrops_ <= 0) return;
    const auto now = Clock::now();
    if (!force && lastDropReport_ != Clock::time_point{} && now - lastDropReport_ < std::chrono::seconds(1)) return;
    QByteArray names;
    int named = 0;
    for (int i = 0; i < dropNameCount_; ++i) {
        const DropName& name = dropNames_[i];
        if (!names.isEmpty()) names += ", ";
        names += QByteArray(reinterpret_cast<const char*>(name.bytes), std::min(name.length, kDropNameBytes)).toHex().toUpper();
        if (name.length > kDropNameBytes) names += "...";
        if (name.times > 1) names += " (" + QByteArray::number(name.times) + " times)";
        named += name.times;
    }
    if (unreportedDrops_ > named) names += ", and " + QByteArray::number(unreportedDrops_ - named) + " more";
    qWarning("CI-V: %d command(s) not answered after their last transmission, dropped: %s", unreportedDrops_,
             names.constData());
    unreportedDrops_ = 0;
    dropNameCount_ = 0;
    lastDropReport_ = now;
}

bool CGestCommand::SendAndWait(const std::uint8_t* sent, int length, std::uint8_t expectOk, Lane lane,
                               bool& cutShort, bool& refused) {
    if (log_)
        log_->WriteEngineFrame(true, sent, length, expectOk);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, retryCount_.load()));
    std::uint8_t reply[CFrameFifo::kMaxFrame];
    for (;;) {
        if (!IsRunning() || stopRequested_.load()) {
            cutShort = true;  // stopping: no answer waited for, no further transmission
            return true;
        }
        std::uint64_t seen;
        {
            std::lock_guard<std::mutex> guard(wakeMutex_);
            seen = wakeups_;
        }
        std::int32_t len = sizeof reply;
        std::uint8_t tag = 0;
        std::uint64_t settled = 0, firstSettled = 0, aheadSent = 0;
        if (!replyQueue.PopTagged(reply, len, tag, &settled, &firstSettled, &aheadSent)) {
            // A release waits that cuts short: the answer is not waited for any longer.
            if (GiveWay(lane)) {
                cutShort = true;
                return false;
            }
            if (Clock::now() >= deadline)
                return false;
            std::unique_lock<std::mutex> lock(wakeMutex_);
            wake_.wait_until(lock, deadline, [&] { return wakeups_ != seen || stopRequested_.load(); });
            continue;
        }
        if (len < 5)
            continue;
        // The echo of the frame itself.
        if (len == length && std::memcmp(reply + 4, sent + 4, std::size_t(len - 4)) == 0)
            continue;
        if (!IsCivFrame(reply, len))
            continue;
        const std::uint8_t destination = reply[2];
        const std::uint8_t command = reply[4];
        if (command == 0xFA || command == 0xFB) {
            // Short answers settle only when they are addressed to us; those for another
            // controller on the bus are not ours to act on.
            if (destination != kController)
                continue;
            if (command == 0xFA || expectOk) {
                if (log_)
                    log_->WriteEngineFrame(false, reply, len, expectOk);
                if (command == 0xFB) ++answered_;
                refused = command == 0xFA;
                return true;
            }
        }
        answerQueue.Push(reply, len, 0, 0, settled, firstSettled, false, aheadSent);
        const bool toUs = destination == kController || destination == kBroadcast;
        if (toUs && len >= length - 1 &&
            std::memcmp(reply + 4, sent + 4, std::size_t(std::max(0, length - 5))) == 0) {
            ++answered_;
            return true;
        }
    }
}

}  // namespace vyx
