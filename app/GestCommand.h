#pragma once
// CGestCommand: the command engine. Its thread takes the frames that the command sender
// queued, writes them one at a time to the radio through a CivTransport, recognises the
// radio's answer to each, retransmits a frame that is not answered in time (a bounded number of
// times), and hands every frame the main window must interpret to the window, one frame per
// OnAnswersReady(). After an idle period without anything to send it calls OnCommandIdle(),
// which drives the polling; on a line kept busy (other programs flooding it, the read-backs their
// requests start) it calls it all the same, every kBusyNoticeMs, once the polling's reads of the
// call before have gone out (on a slow line, once the queue has had its share of the line). The
// polling's reads (QueuePolling) go out ahead of the send queue, so whatever the queue holds the
// radio is read about every kBusyNoticeMs.
//
// The window is called on its own (UI) thread through a UiHandover: the engine waits until the
// window has handled the call, or until the engine is stopped; but never without a bound: a frame
// that must reach the radio before anything else (a release of the transmitter, a frame that puts
// the radio back) ends the wait at once, and a window that has not handled the call within
// kWindowCallBoundMs (its thread held: a display that stalls, a listener that does not return)
// is left to handle it in its turn, while the engine goes on with the line. No other call is
// handed over until the window has handled the one left; it then gets, in order, what came
// meanwhile (the answers waiting, the last frame sent ahead of reads). Stop() never deadlocks,
// also when the UI thread itself calls it while the engine waits for the window.
//
// Waits are milliseconds on a steady clock; with nothing to do the thread sleeps on a condition
// variable and is woken by new commands, received frames, timing changes and Stop().
//
// Every queued frame gets a sequence number, in the order of queueing; each queue sends its frames
// in that order, the polling's reads ahead of the send queue. A frame from the radio carries the
// number up to which every frame's transmission had ended (answered, refused, given up or taken
// back) when it came in: the radio said it before any later frame, and any frame still waiting,
// reached it. So a reading the radio gave before a setting was on the line is told from one it
// gave after, also when the reading went ahead of the setting.
#include "app/CivTransport.h"
#include "app/FrameFifo.h"
#include "app/Thread.h"
#include "platform/UiHandover.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class QObject;

namespace vyx {

class DebugLog;

// What the engine calls on the main window (the WM_ANSWERS_READY and WM_COMMAND_IDLE handlers).
class CommandEngineWindow {
public:
    virtual ~CommandEngineWindow() = default;
    // A frame waits in the answer queue: take one with CGestCommand::PopAnswer.
    virtual void OnAnswersReady() = 0;
    // Nothing was sent for the idle period, or the polling's turn on a line kept busy (the send
    // queue is not empty then): one polling step (queue reads, do not wait).
    virtual void OnCommandIdle() = 0;
    // The frame queued with CGestCommand::QueueAheadOfReads as `sequence` has gone out: its
    // transmission has ended (accepted, refused or given up: CGestCommand::AheadOfReadsEnding).
    virtual void OnAheadOfReadsSent(std::uint64_t sequence) = 0;
};

// True when the frame begins FE FE and ends with FD.
bool IsCivFrame(const std::uint8_t* frame, int length);

class CGestCommand : public CThread, public CivFrameSink {
public:
    static constexpr int kAnswersReadyMessage = 0x400 + 90;  // WM_ANSWERS_READY
    static constexpr int kCommandIdleMessage = 0x400 + 92;   // WM_COMMAND_IDLE
    static constexpr int kDefaultMaxTransmissions = 3;
    // The longest the engine waits for the window to handle one of its calls.
    static constexpr int kWindowCallBoundMs = 2000;
    // The shortest time between two idle notices given while the send queue is not empty.
    static constexpr int kBusyNoticeMs = 500;
    // On a busy line the next notice waits until the send queue has had this many times the
    // line's time the polling's reads of the last one took: the polling keeps at most a quarter
    // of a slow line.
    static constexpr int kBusyLineShare = 3;

    CGestCommand();
    ~CGestCommand() override;

    // Raises `value` to `to` unless it is higher already (another thread may raise it meanwhile).
    static void RaiseTo(std::atomic<std::uint64_t>& value, std::uint64_t to);

    // window: receives the two calls (null = none). uiObject: an object living on the window's
    // thread; the calls are handed over to that thread (null = called on the engine's thread).
    // retryCount: milliseconds to wait for the answer to one transmission.
    void Configure(CommandEngineWindow* window, QObject* uiObject, bool useSerialPort, int idlePeriodMs,
                   int retryCount, int rigAddress, DebugLog* logFile, bool driverMode);
    // Empties the three queues and starts the thread writing to `transport` (null: every frame
    // is dropped). False when the engine's previous thread still runs.
    bool Start(CivTransport* transport);
    // Stop request; with wait, joins the thread.
    void Stop(bool wait, int waitMs = kStopWaitMs);

    // Queues a frame to send; expectOk = 1: an FB settles it. False (and logged) when refused:
    // too long, or the send queue is full.
    // `owner` marks the frame for DiscardQueued (0: nobody in particular). `sequence`, when given,
    // receives the frame's sequence number.
    bool QueueCommand(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint8_t owner = 0,
                      std::uint64_t* sequence = nullptr);
    // Queues a frame like QueueCommand that goes out ahead of the reads queued before it: those
    // of the send queue (the frames queued with expectOk 0) and the polling's. It is the next
    // frame on the line as soon as no setting queued before it waits (those go first, in their
    // order), and once its transmission has ended the window hears of it (OnAheadOfReadsSent).
    // For the key of the transmitter: a key the program has told its caller of must not wait
    // behind a read of the whole rig, where the next release would take it back.
    bool QueueAheadOfReads(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint8_t owner = 0,
                           std::uint64_t* sequence = nullptr);
    // Queues a read that waits behind what is queued after it (other programs' reads: the
    // panel's values their requests read back, the rig read again): it waits apart and enters the
    // send queue, at its end, only while fewer than kDeferredAtOnce such reads wait there, and gets
    // its sequence number then, as kDeferredOwner's frame. A frame queued meanwhile (the user's
    // click) so waits behind two of them at most. `owner` marks it for DiscardQueued while it
    // waits apart; `provisional`, when given, receives the number it would have had now (the
    // next one). A read answers with the radio's state when it goes, which only grows newer: one
    // equal to a read still waiting apart is not added (that one goes as late as it would), so
    // that no more wait apart than the program has different reads.
    static constexpr int kDeferredAtOnce = 2;
    static constexpr std::uint8_t kDeferredOwner = 0x81;
    bool QueueDeferred(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint8_t owner,
                       std::uint64_t* provisional = nullptr);
    // While held no read waiting apart enters the send queue: the radio is away from what the
    // user chose (the other VFO during Split's visit), where it would read the wrong one.
    void HoldDeferred(bool hold);
    bool DeferredHeld() const { return deferredHeld_.load(); }
    // Reads waiting apart, not yet in the send queue.
    int DeferredCount() const { return deferredQueue.GetCount(); }
    // Queues a read of the polling's turn: it goes out before every frame of the send queue (after
    // those of SendFirst), in the order the polling queued it, so a full queue never holds the
    // polling back. The polling queues at most one turn's reads at a time: a turn on a busy line
    // comes once the reads of the turn before have gone out. Numbered as QueueCommand numbers
    // its frames. False (and logged) when refused: too long, or kPollingLane reads wait already.
    static constexpr int kPollingLane = 64;
    bool QueuePolling(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint64_t* sequence = nullptr);
    // True once the read of the polling's lane numbered `sequence` has ended (answered, refused,
    // given up or cleared) and so has every read queued there before it; its answer is then in
    // answerQueue or handed to the window.
    bool HasPollingReadEnded(std::uint64_t sequence) const { return pollingEnded_.load() >= sequence; }
    // Takes back the frames `owner` queued from the sequence number `fromSequence` on that were
    // not sent yet; the others stay queued.
    int DiscardQueued(std::uint8_t owner, std::uint64_t fromSequence = 0) {
        return commandQueue.RemoveOwned(owner, fromSequence) + deferredQueue.RemoveOwned(owner, fromSequence);
    }
    // How long one queued frame keeps the engine (microseconds): a running average of the time
    // from a frame's first transmission until it was settled or given up (its echo, the radio's
    // answer and any retransmissions included) or, when the next frame was waiting, until that
    // one's first transmission (the window's handling of the answers included). Before the first
    // frame: kAssumedFrameUs.
    static constexpr std::int64_t kAssumedFrameUs = 15000;
    std::int64_t FrameLineTimeUs() const;
    // How many frames the line carries in `ms` at that pace, within [least, most].
    int FramesInLineTime(int ms, int least, int most) const;
    // A frame from the radio (any thread). Frames from other addresses than the radio's are
    // dropped. Always true.
    bool PushReceived(const std::uint8_t* frame, int length) override;
    // The oldest frame for the main window's parser; `length` holds the buffer's size on entry.
    // `settledBefore`, when given, receives the sequence number up to which every frame's
    // transmission had ended when this one came in (0: none yet); `firstSettledBefore` the
    // ticket of the last frame of SendFirst() whose transmission had ended then;
    // `aheadSentBefore` the sequence number of the last frame queued ahead of reads that had gone
    // out then (a key that passed reads has gone out, although frames older than it still wait).
    bool PopAnswer(std::uint8_t* buffer, int& length, std::uint64_t* settledBefore = nullptr,
                   std::uint64_t* firstSettledBefore = nullptr, std::uint64_t* aheadSentBefore = nullptr);
    // Empties the queues; the frames taken out count as ended.
    void ClearQueues();
    // The frames that must reach the radio before anything else (the releases of the
    // transmitter: 1C 00 00, the tuner's stop): each is transmitted before every queued frame,
    // and a frame on the line waiting for its answer stops waiting at once and is given up (its
    // answer, should it still come, reaches the window all the same). They go out in the order
    // they came; one that comes while another is on the line goes first, and the one on the line
    // then goes again after it, as often as it had transmissions left. One equal to a frame that
    // is still waiting (or on the line) is not added twice. ClearQueues() leaves them alone, and
    // a full send queue never refuses them.
    // False only when the frame is too long or no engine thread runs (there is no link then).
    // `ticket`, when given, receives the frame's number among the frames of SendFirst(): they
    // go out in the order of their numbers.
    bool SendFirst(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint64_t* ticket = nullptr);
    // SendFirst for a frame that must not cut short the exchange in flight (a release when the
    // program holds no key: it changes nothing on the air, and a frame cut short leaves its answer
    // to come while the next one waits for its own): it goes once the frame on the line has had
    // its answer (or its last transmission), still ahead of every queued frame. Merged with an
    // equal frame waiting, it cuts short when either does.
    bool SendFirstAfterExchange(const std::uint8_t* frame, int length, std::uint8_t expectOk,
                                std::uint64_t* ticket = nullptr);
    // Takes out of the send queue the frames not yet sent that `drop` picks; returns how many.
    int DiscardQueuedIf(const std::function<bool(const std::uint8_t* frame, int length)>& drop) {
        return commandQueue.RemoveIf(drop);
    }
    enum class FirstState { None, Pending, Answered, Unanswered };
    // Where the last frame given to SendFirst() stands: waiting or on the line (Pending), settled
    // by the radio's answer, or given up after its last transmission (also when the engine
    // stopped).
    FirstState FirstFrameState() const;
    // Waits at most timeoutMs, without handling events, until the last frame of SendFirst() is no
    // longer Pending or, with `sentAfter` (a value of FirstFrameTransmissions()), until it went on
    // the line once more: for a radio that has answered nothing, whose answer will not come
    // either. True when it was answered. For callers that cannot run the event loop (the end of
    // the process): the engine must not be waiting for the window then.
    bool WaitFirstSettled(int timeoutMs, std::optional<std::uint64_t> sentAfter = std::nullopt);
    // The end of the program: the send queue and the polling's lane are emptied and refuse every
    // frame queued from now on, so that nothing goes out any more but the frames of SendFirst()
    // (the release) and then those of QueuePutBack(). Start() lifts it.
    void CloseForEnd();
    bool ClosedForEnd() const;
    // The same for an end of the process that skips the window's shutdown: the engine also
    // stops waiting for calls it handed to the window's thread (they are skipped).
    void EndWithFirstFrame();
    // The program takes its end, before anything else of it: from now on the engine begins no
    // frame of the send queue or the polling's, nor the next transmission of one on the line;
    // only the frames of SendFirst(), QueuePutBack() and WriteNow() go on the line (the queues
    // keep what they hold until CloseForEnd() empties them). Returns the frames that went on the
    // line (or began to) until now, since construction, and the last of them. Start() lifts it.
    struct LineSoFar {
        std::uint64_t frames = 0;
        std::uint8_t last[CFrameFifo::kMaxFrame] = {};
        int lastLength = 0;
    };
    LineSoFar TakeLineForEnd();
    bool LineTakenForEnd() const;
    // The frames that put the radio back at the end of the program (the VFO in use after a
    // visit of the other VFO, Tune's mode and power, a scan stopped): they go out after the
    // frames of SendFirst() and before everything queued, in the order given, each as often as
    // any frame until it is answered. ClearQueues() and a queue closed for the end leave them
    // alone; a frame of SendFirst() that comes while one is on the line goes first, and the one
    // on the line then goes again. False when the frame is too long, kPutBackLane wait already,
    // or no engine thread runs.
    static constexpr int kPutBackLane = 16;
    bool QueuePutBack(const std::uint8_t* frame, int length, std::uint8_t expectOk);
    // Waits at most timeoutMs, without handling events, until no frame of QueuePutBack() waits
    // or is on the line (answered, or given up after its last transmission); true then.
    bool WaitPutBacksDone(int timeoutMs);
    // Frames of QueuePutBack() waiting or on the line.
    int PutBacksPending() const;
    // Puts a frame on the line at once from the calling thread, through the transport the
    // engine writes to, ahead of anything: for the end of the process while the engine's own
    // thread is held (it ended the process from inside a call to the link, or is held in a
    // signal's handler) and will send nothing more. False when no engine thread runs.
    bool WriteNow(const std::uint8_t* frame, int length);
    // Transmissions of frames of SendFirst() since construction: the first one tells that the
    // frame is on the line.
    std::uint64_t FirstFrameTransmissions() const { return firstTransmissions_.load(); }
    // How long the transport call that puts a frame on the line has been running (ms), 0 when
    // none runs: a call that does not come back (a rig driver that hangs) keeps the engine from
    // sending anything more.
    std::int64_t SendCallMs() const;
    bool IsIdle() const { return idle_.load(); }
    // Waits at most timeoutMs for the engine to be idle; true when it is.
    bool WaitIdle(int timeoutMs);
    // Calls to the window begun since construction.
    std::uint64_t WindowCallsBegun() const;
    // Like WaitIdle, but also returns (false) as soon as the engine begins a call to the window
    // after `seen` (a value of WindowCallsBegun()): a caller waiting on the window's thread
    // then handles that call at once instead of at its next turn.
    bool WaitIdleOrWindowCall(int timeoutMs, std::uint64_t seen);
    void SetTiming(int retryCount, int idlePeriodMs);
    void SetRetryCount(int retryCount);
    void SetIdlePeriod(int idlePeriodMs);
    // How many transmissions a frame gets before it is given up (at least 1).
    void SetMaxTransmissions(int count);
    int MaxTransmissions() const { return maxTransmissions_.load(); }
    // While a waiter on the window's thread holds this, every change to idle and every change of
    // the first frame's state posts an empty call to that thread, so a wait that sleeps in the
    // event loop wakes for it instead of looking every millisecond.
    class UiWaitScope {
    public:
        explicit UiWaitScope(CGestCommand& engine) : engine_(engine) { ++engine_.uiWaiters_; }
        ~UiWaitScope() { --engine_.uiWaiters_; }
        UiWaitScope(const UiWaitScope&) = delete;
        UiWaitScope& operator=(const UiWaitScope&) = delete;

    private:
        CGestCommand& engine_;
    };

    // Frames waiting to be sent: the send queue's, the polling's and the reads waiting apart.
    int GetCommandCount() const {
        return commandQueue.GetCount() + pollingQueue.GetCount() + deferredQueue.GetCount();
    }
    bool IsInFlight() const { return inFlight_.load(); }
    // Whether the calling thread runs a call the engine handed to the window right now.
    bool InWindowCall() const { return windowCallThread_.load() == std::this_thread::get_id(); }
    bool IsDriverMode() const { return driverMode_.load(); }
    bool UsesSerialPort() const { return useSerialPort_.load(); }
    int RigAddress() const { return rigAddress_.load(); }
    int AnswersMessage() const { return answersMessage_; }
    int IdleMessage() const { return idleMessage_; }
    // Frames the radio did not answer after their last transmission, since construction (not
    // those that stopped waiting for a release: they are given up on purpose). Standard error
    // gets at most one line a second about them, with their count; the debug log gets each one.
    int DroppedCount() const { return dropped_.load(); }
    // Frames that went out and were settled without an answer, since construction: those dropped
    // and those that stopped waiting for a release or for the engine's stop. The radio may have
    // acted on any of them.
    int UnansweredCount() const { return unanswered_.load(); }
    // Frames settled by their own answer since construction: the radio's data answer to the
    // command, or FB to a command that expects it. A refusal (FA), a frame given up and a frame
    // cut short by Stop() do not count.
    std::uint64_t AnsweredCount() const { return answered_.load(); }
    // The sequence number of the last frame queued so far.
    std::uint64_t LastQueuedSequence() const;
    // True once the transmission of every frame up to `sequence` has ended.
    // A frame on the line when the queues were cleared is settled only once its transmission has
    // ended (answered, given up or cut short by a release), so what the engine tells of it then is
    // its outcome.
    bool HasSettled(std::uint64_t sequence) const {
        return lineSequence_.load() != sequence && settledSequence_.load() >= sequence;
    }
    // True once the frame numbered `sequence`, queued ahead of reads, has gone out (its
    // transmission has ended) or will not go (taken back or cleared), also while reads queued
    // before it still wait.
    bool HasGoneOut(std::uint64_t sequence) const {
        return HasSettled(sequence) || (lineSequence_.load() != sequence && aheadSent_.load() >= sequence);
    }
    // What became of the frame queued ahead of reads as `sequence` (the key of the transmitter):
    // still waiting, taken out for the line (it goes out), or taken out without going (a release
    // took it back, TakeBackAheadOfReads, the queues cleared).
    CFrameFifo::AheadFate AheadOfReadsFate(std::uint64_t sequence) const { return commandQueue.FateOf(sequence); }
    // Takes back the frame queued ahead of reads as `sequence` while it still waits; true then.
    bool TakeBackAheadOfReads(std::uint64_t sequence) { return commandQueue.RemoveStamp(sequence); }
    // How the transmission of the frame queued ahead of reads as `sequence` (the key of the
    // transmitter) ended: not yet (it waits or is on the line, or it never went), accepted by the
    // radio (FB, or its data answer), refused by it (FA), or without an answer (given up after its
    // last transmission, cut short by a release or by the engine's stop, or dropped for want of a
    // transport). Known once HasGoneOut(sequence) is, for the last kAheadEndings such frames.
    enum class Ending : std::uint8_t { NotYet, Accepted, Refused, Unanswered };
    static constexpr int kAheadEndings = 64;
    Ending AheadOfReadsEnding(std::uint64_t sequence) const;
    // Transmissions since construction (retransmissions included).
    int TransmissionCount() const { return transmissions_.load(); }

    CFrameFifo commandQueue;
    CFrameFifo pollingQueue;  // QueuePolling: ahead of commandQueue
    CFrameFifo deferredQueue;  // QueueDeferred: into commandQueue a few at a time
    CFrameFifo replyQueue;
    CFrameFifo answerQueue;

protected:
    void Run(void* param) override;
    void WakeUp() override;

private:
    void ProcessLoop(CivTransport* transport);
    // Which lane a frame on the line came from.
    enum class Lane { Queue, First, PutBack };
    // After one transmission: true when the frame was settled (or the engine stops); false when
    // its reply wait ran out, or at once when it gives way (GiveWay(lane)) or the engine stops,
    // which set `cutShort`.
    // `refused`: set when the radio settled it with FA.
    bool SendAndWait(const std::uint8_t* frame, int length, std::uint8_t expectOk, Lane lane, bool& cutShort,
                     bool& refused);
    // The standard-error line about dropped frames: at most one a second (`force`: now, when
    // any are left to report). It names the frames dropped since the last line, in hex: each
    // frame once, with how many times it was dropped, at most kDropNamesShown of them and
    // kDropNameBytes bytes of each ("..." after a longer one), then how many more.
    void ReportDrops(bool force);
    // A frame dropped: counted for the next line, and named in it.
    void NoteDrop(const std::uint8_t* frame, int length);
    // One frame's time on the line (engine thread): into the running average.
    void NoteFrameLineTime(std::chrono::steady_clock::duration taken);
    enum class Outcome { Answered, GivenUp, GaveWay };
    // Transmits a frame until it is settled or given up. A frame of the send queue is given up
    // as soon as a first frame waits; a first frame or a put-back gives way (GaveWay) to a first
    // frame that was not on the line yet. `sent`: transmissions the frame had before; on return,
    // all.
    // `refused`, when given: whether an Answered frame was refused by the radio (FA).
    Outcome Transmit(CivTransport* transport, const std::uint8_t* frame, int length, std::uint8_t tag, Lane lane,
                     int& sent, bool* refused = nullptr);
    // Engine thread: how the frame queued ahead of reads as `sequence` ended.
    void NoteAheadEnding(std::uint64_t sequence, Ending ending);
    // Whether the frame on the line stops waiting for its answer now.
    bool GiveWay(Lane lane) const { return lane != Lane::Queue ? freshFirstWaiting_.load() : cutShortWaiting_.load(); }
    bool sendFirst(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint64_t* ticket, bool cutsShort);
    // Engine thread: the next put-back frame goes on the line; true when there was one.
    bool SendNextPutBack(CivTransport* transport);
    // Just before a frame goes on the line (any thread): false for a frame of the send queue or
    // the polling's once the line is taken for the end (it does not go); otherwise counted.
    bool BeginLineWrite(const std::uint8_t* frame, int length, bool queued);
    // Under lineMutex_: one more frame on the line, and the last one.
    void NoteLineWriteLocked(const std::uint8_t* frame, int length);
    // Just after: the first release (1C 00 00) on the line once the end was taken is marked
    // (platform/EndMark.h).
    void EndLineWrite(const std::uint8_t* frame, int length);
    // Under firstMutex_: whether a frame of the lane that cuts short was never on the line, and
    // whether any that cuts short waits.
    void NoteFreshFirstLocked();
    // The frame with this ticket is settled: its state is the one reported when it is the last one.
    void SetFirstState(std::uint64_t ticket, FirstState state);
    void WakeUiWaiter();
    enum class WindowCall { Answers, Idle, AheadOfReadsSent };
    void CallWindow(WindowCall what, std::uint64_t sequence = 0);
    // Whether a call left for the window is still to run (engine thread).
    bool WindowCallLeft();
    void Wake();
    // The transmission of the frame with this sequence number (and of those before) has ended.
    void Settled(std::uint64_t sequence);
    // Engine thread: moves reads waiting apart into the send queue, up to kDeferredAtOnce there;
    // while the send queue is full they stay apart.
    void FeedDeferred();
    // Engine thread, between two frames: every frame older than the oldest one still waiting in
    // either queue has ended (the polling's reads go out ahead of older frames: the number of one
    // that went says nothing of those still waiting).
    void SettledUpToWaiting();
    // Queues into `queue` (the send queue or the polling's) with the next sequence number.
    bool Queue(CFrameFifo& queue, const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint8_t owner,
               std::uint64_t* sequence, bool aheadOfReads = false);

    CommandEngineWindow* window_ = nullptr;
    UiHandover handover_;
    DebugLog* log_ = nullptr;
    std::atomic<CivTransport*> transport_{nullptr};  // what the running body writes to
    int answersMessage_ = 0;
    int idleMessage_ = 0;

    std::atomic<int> rigAddress_{-1};
    std::atomic<bool> useSerialPort_{false};
    std::atomic<bool> inFlight_{false};
    // The queued frame on the line (its sequence), 0 when none.
    std::atomic<std::uint64_t> lineSequence_{0};
    std::atomic<int> retryCount_{200};
    std::atomic<int> idlePeriodMs_{200};
    std::atomic<int> maxTransmissions_{kDefaultMaxTransmissions};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> driverMode_{false};
    std::atomic<bool> idle_{true};
    std::atomic<int> dropped_{0};
    std::atomic<int> unanswered_{0};
    std::atomic<std::uint64_t> answered_{0};
    std::atomic<std::uint64_t> firstTransmissions_{0};
    std::uint64_t lastSequence_ = 0;                // under idleMutex_: the last frame queued
    std::atomic<std::uint64_t> settledSequence_{0};  // every frame up to it has ended
    std::atomic<std::uint64_t> pollingEnded_{0};     // the last read of the polling's lane that ended
    std::atomic<std::uint64_t> aheadSent_{0};        // the last frame queued ahead of reads that went out
    // How the last frames queued ahead of reads ended: a ring, under aheadEndingMutex_.
    struct AheadEnding {
        std::uint64_t sequence = 0;
        Ending ending = Ending::NotYet;
    };
    mutable std::mutex aheadEndingMutex_;
    AheadEnding aheadEndings_[kAheadEndings];
    int aheadEndingNext_ = 0;
    std::atomic<std::int64_t> frameLineUs_{0};       // the running average; 0: none measured yet
    // Steady-clock time (ns) at which the running transport send began; 0 when none runs.
    std::atomic<std::int64_t> sendCallSince_{0};
    int unreportedDrops_ = 0;                   // engine thread only
    // The frames behind unreportedDrops_ that the next line names (engine thread only).
    static constexpr int kDropNamesShown = 4;
    static constexpr int kDropNameBytes = 24;
    struct DropName {
        std::uint8_t bytes[kDropNameBytes] = {};
        int length = 0;  // the whole frame's
        int times = 0;
    };
    DropName dropNames_[kDropNamesShown];
    int dropNameCount_ = 0;
    std::mutex refusalMutex_;                   // frames refused by a full queue, any thread
    int unreportedRefusals_ = 0;
    std::chrono::steady_clock::time_point lastRefusalReport_{};
    std::chrono::steady_clock::time_point lastDropReport_{};  // engine thread only
    // The thread that runs a window call right now (the engine waits for it to return).
    std::atomic<std::thread::id> windowCallThread_{};
    // The window calls by number: the last one handed over, and the last one the window ran.
    std::uint64_t windowCallNumber_ = 0;               // engine thread only
    std::atomic<std::uint64_t> windowCallsRun_{0};
    // The call the engine left for the window to handle in its turn (0: none), and the last frame
    // sent ahead of reads that the window is still to hear of meanwhile (0: none). Engine thread.
    std::uint64_t leftWindowCall_ = 0;
    std::uint64_t aheadUntold_ = 0;
    std::atomic<int> transmissions_{0};
    std::atomic<int> uiWaiters_{0};

    // The frames of SendFirst(), oldest first, under firstMutex_; their tickets grow along the
    // lane. A frame equal to one still waiting takes that one out; a full lane (more different
    // frames than ever follow each other) gives its newest place to the newcomer.
    struct FirstFrame {
        std::uint8_t bytes[CFrameFifo::kMaxFrame] = {};
        int length = 0;
        std::uint8_t tag = 0;
        std::uint64_t ticket = 0;
        int sent = 0;  // transmissions it had (it gave way to another one)
        bool cutsShort = true;  // the frame on the line stops waiting for it (SendFirstAfterExchange: no)
        bool same(const std::uint8_t* frame, int n, std::uint8_t t) const;
    };
    static constexpr int kFirstLane = 4;
    mutable std::mutex firstMutex_;
    std::condition_variable firstSettled_;
    FirstFrame firstLane_[kFirstLane];
    int firstCount_ = 0;
    FirstFrame firstOnLine_;  // the first frame being transmitted (length 0: none)
    std::atomic<bool> freshFirstWaiting_{false};  // a frame of the lane that cuts short was never on the line
    std::atomic<bool> cutShortWaiting_{false};    // a frame of the lane that cuts short waits
    std::uint64_t firstTickets_ = 0;  // the ticket of the last frame given to SendFirst()
    std::atomic<std::uint64_t> firstSettledTicket_{0};  // of the last one whose transmission ended
    FirstState firstState_ = FirstState::None;
    std::atomic<bool> firstWaiting_{false};
    bool queueClosed_ = false;              // under idleMutex_: CloseForEnd()
    std::atomic<bool> deferredHeld_{false};  // HoldDeferred
    // The frames of QueuePutBack(), oldest first, under firstMutex_ (the release's lock: the
    // engine decides between the two lanes under it).
    FirstFrame putBackLane_[kPutBackLane];
    int putBackCount_ = 0;
    bool putBackOnLine_ = false;            // under firstMutex_
    std::atomic<bool> putBackWaiting_{false};

    // What went on the line (BeginLineWrite), under lineMutex_.
    mutable std::mutex lineMutex_;
    bool lineTakenForEnd_ = false;
    LineSoFar lineSoFar_;

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::uint64_t wakeups_ = 0;  // under wakeMutex_
    mutable std::mutex idleMutex_;
    std::condition_variable idleChanged_;
    std::uint64_t windowCalls_ = 0;  // under idleMutex_
};

}  // namespace vyx
