#pragma once
// CScanGest: the scan thread. While the radio scans, it runs the scan decisions (ScanLogic) on
// a thread of its own, against the command engine and the rig state the frame parser keeps. The
// recorder is only ever used on the UI thread: the thread hands each recorder call over and
// waits for it (UiHandover), and gives up when the program is stopping.
#include "app/Thread.h"
#include "platform/UiHandover.h"
#include "scanner/ScanLogic.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vyx {
class CGestCommand;
struct RigState;

// The steady clock and the PC's clock; sleeps end at once on a stop request.
class SystemScanClock : public ScanClock {
public:
    std::int64_t NowMs() override;
    void SleepMs(int ms, const std::atomic<bool>& stop) override;
    void Wake() override;
    QDateTime SystemUtc() override;
    QDateTime LocalWallTime() override;

private:
    std::mutex mutex_;
    std::condition_variable cv_;
};

// The radio for the scan thread: data-less frames built and queued straight into the command
// engine (marked as the scan thread's own), waits on the engine's idle state, and the rig state's
// locked copies of the squelch flag, the S-meter text and the main frequency.
class EngineScanRig : public ScanRig {
public:
    EngineScanRig(CGestCommand& engine, RigState& state);
    // The link as it is when a scan run starts (set on the UI thread before each run): whether
    // frames go out at all, the radio's address and model, and the reply wait.
    void setLink(bool online, std::uint8_t rigAddress, int rigModel, int replyWaitMs);

    void SendScanCommand(std::uint8_t cmd, std::uint8_t sub, bool wait) override;
    bool EngineIdle() override;
    int QueuedCommandCount() override;
    void DiscardScanCommands() override;
    bool SquelchClosed() override;
    QString SMeterText() override;
    int DisplayedFrequencyHz() override;

    // Reads of the thread sent and not yet answered, at most (for the benchmark).
    int maxOutstanding() const { return maxOutstanding_.load(); }

private:
    CGestCommand& engine_;
    RigState& state_;
    std::atomic<bool> online_{false};
    std::atomic<int> rigAddress_{0x70};
    std::atomic<int> rigModel_{0};
    std::atomic<int> replyWaitMs_{1000};
    std::atomic<int> maxOutstanding_{0};
};

// A recorder whose calls run on the UI thread: each one is handed over and waited for.
class UiScanRecorder : public ScanRecorder {
public:
    // `inner` is used on the thread of `uiObject` only.
    UiScanRecorder(ScanRecorder& inner, QObject* uiObject);
    int StartRecording(const QString& file, const QString& folder) override;
    void StopRecording(const QString& file, const QString& folder) override;
    bool RecSqlChecked() override;
    void SetRecSqlChecked(bool on) override;
    // Releases a waiting call (the program is stopping); restart() allows calls again.
    void stop() { handover_.stop(); }
    void restart() { handover_.restart(); }

private:
    ScanRecorder& inner_;
    UiHandover handover_;
};

}  // namespace vyx

class CScanGest : public vyx::CThread {
public:
    CScanGest();
    ~CScanGest() override;

    // The radio, the clock and the recorder the runs use (the recorder is a UiScanRecorder).
    void Configure(vyx::ScanRig* rig, vyx::ScanClock* clock, vyx::UiScanRecorder* recorder);
    // Starts a run with `params` (owned by the page; not changed while the run lasts, except the
    // excluded frequencies). False while an earlier run still runs.
    bool StartScan(vyx::ScanParams* params);
    // The stop request: every wait of the thread ends at its next step. Does not wait.
    void Stop();
    // Ends the thread (joined) and lets go of the radio, the clock and the recorder, which its
    // owner may destroy afterwards.
    void Release();
    // Called on the scan thread when a run has ended by itself (a log line could not be
    // written); the page hands it over to its own thread.
    std::function<void()> onEndedByItself;

    vyx::ScanLogic::Stats stats() const;

protected:
    void Run(void* param) override;
    void WakeUp() override;

private:
    vyx::ScanRig* rig_ = nullptr;
    vyx::ScanClock* clock_ = nullptr;
    vyx::UiScanRecorder* recorder_ = nullptr;
    std::unique_ptr<vyx::ScanLogic> logic_;
    mutable std::mutex statsMutex_;
    vyx::ScanLogic::Stats lastStats_;
};
