#pragma once
// CGestCommand: the command engine. Its thread takes the frames that the command sender
// queued, writes them one at a time to the radio through a CivTransport, recognises the
// radio's answer to each, retransmits a frame that is not answered in time (a bounded number of
// times), and hands every frame the main window must interpret to the window, one frame per
// OnAnswersReady(). After an idle period without anything to send it calls OnCommandIdle(),
// which drives the polling.
//
// The window is called on its own (UI) thread through a UiHandover: the engine blocks until the
// window has handled the call, or until the engine is stopped. Stop() never deadlocks, also
// when the UI thread itself calls it while the engine waits for the window.
//
// Waits are milliseconds on a steady clock; with nothing to do the thread sleeps on a condition
// variable and is woken by new commands, received frames, timing changes and Stop().
#include "app/CivTransport.h"
#include "app/FrameFifo.h"
#include "app/Thread.h"
#include "platform/UiHandover.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
    // Nothing was sent for the idle period: one polling step (queue reads, do not wait).
    virtual void OnCommandIdle() = 0;
};

// True when the frame begins FE FE and ends with FD.
bool IsCivFrame(const std::uint8_t* frame, int length);

class CGestCommand : public CThread, public CivFrameSink {
public:
    static constexpr int kAnswersReadyMessage = 0x400 + 90;  // WM_ANSWERS_READY
    static constexpr int kCommandIdleMessage = 0x400 + 92;   // WM_COMMAND_IDLE
    static constexpr int kDefaultMaxTransmissions = 3;

    CGestCommand();
    ~CGestCommand() override;

    // window: receives the two calls (null = none). uiObject: an object living on the window's
    // thread; the calls are handed over to that thread (null = called on the engine's thread).
    // retryCount: milliseconds to wait for the answer to one transmission.
    void Configure(CommandEngineWindow* window, QObject* uiObject, bool useSerialPort, int idlePeriodMs,
                   int retryCount, int rigAddress, DebugLog* logFile, bool driverMode);
    // Empties the three queues and starts the thread writing to `transport` (null: every frame
    // is dropped). False when the engine's previous thread still runs.
    bool Start(CivTransport* transport);
    // Stop request; with wait, joins the thread.
    void Stop(bool wait);

    // Queues a frame to send; expectOk = 1: an FB settles it. False (and logged) when refused:
    // too long, or the send queue is full.
    // `owner` marks the frame for DiscardQueued (0: nobody in particular).
    bool QueueCommand(const std::uint8_t* frame, int length, std::uint8_t expectOk, std::uint8_t owner = 0);
    // Takes back the frames `owner` queued that were not sent yet; the others stay queued.
    int DiscardQueued(std::uint8_t owner) { return commandQueue.RemoveOwned(owner); }
    // A frame from the radio (any thread). Frames from other addresses than the radio's are
    // dropped. Always true.
    bool PushReceived(const std::uint8_t* frame, int length) override;
    // The oldest frame for the main window's parser; `length` holds the buffer's size on entry.
    bool PopAnswer(std::uint8_t* buffer, int& length);
    void ClearQueues();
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

    int GetCommandCount() const { return commandQueue.GetCount(); }
    bool IsInFlight() const { return inFlight_.load(); }
    bool IsDriverMode() const { return driverMode_.load(); }
    bool UsesSerialPort() const { return useSerialPort_.load(); }
    int RigAddress() const { return rigAddress_.load(); }
    int AnswersMessage() const { return answersMessage_; }
    int IdleMessage() const { return idleMessage_; }
    // Frames given up after their last transmission, since construction.
    int DroppedCount() const { return dropped_.load(); }
    // Transmissions since construction (retransmissions included).
    int TransmissionCount() const { return transmissions_.load(); }

    CFrameFifo commandQueue;
    CFrameFifo replyQueue;
    CFrameFifo answerQueue;

protected:
    void Run(void* param) override;
    void WakeUp() override;

private:
    void ProcessLoop(CivTransport* transport);
    // After one transmission: true when the frame was settled (or the engine stops).
    bool SendAndWait(const std::uint8_t* frame, int length, std::uint8_t expectOk);
    void CallWindow(bool answers);
    void Wake();

    CommandEngineWindow* window_ = nullptr;
    UiHandover handover_;
    DebugLog* log_ = nullptr;
    int answersMessage_ = 0;
    int idleMessage_ = 0;

    std::atomic<int> rigAddress_{-1};
    std::atomic<bool> useSerialPort_{false};
    std::atomic<bool> inFlight_{false};
    std::atomic<int> retryCount_{200};
    std::atomic<int> idlePeriodMs_{200};
    std::atomic<int> maxTransmissions_{kDefaultMaxTransmissions};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> driverMode_{false};
    std::atomic<bool> idle_{true};
    std::atomic<int> dropped_{0};
    // The thread that runs a window call right now (the engine waits for it to return).
    std::atomic<std::thread::id> windowCallThread_{};
    std::atomic<int> transmissions_{0};

    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::uint64_t wakeups_ = 0;  // under wakeMutex_
    mutable std::mutex idleMutex_;
    std::condition_variable idleChanged_;
    std::uint64_t windowCalls_ = 0;  // under idleMutex_
};

}  // namespace vyx
