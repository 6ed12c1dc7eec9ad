#include "scanner/ScanGest.h"

#include "app/CivFrame.h"
#include "app/GestCommand.h"
#include "mainwindow/RigState.h"

#include <chrono>
#include <cmath>

namespace vyx {

// ---- the clock -------------------------------------------------------------------------------

std::int64_t SystemScanClock::NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemScanClock::SleepMs(int ms, const std::atomic<bool>& stop)
{
    if (ms <= 0)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
}

void SystemScanClock::Wake()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cv_.notify_all();
}

QDateTime SystemScanClock::SystemUtc() { return QDateTime::currentDateTimeUtc(); }

QDateTime SystemScanClock::LocalWallTime() { return QDateTime::currentDateTime(); }

// ---- the radio -------------------------------------------------------------------------------

EngineScanRig::EngineScanRig(CGestCommand& engine, RigState& state) : engine_(engine), state_(state) {}

void EngineScanRig::setLink(bool online, std::uint8_t rigAddress, int rigModel, int replyWaitMs)
{
    online_ = online;
    rigAddress_ = rigAddress;
    rigModel_ = rigModel;
    replyWaitMs_ = replyWaitMs;
}

void EngineScanRig::SendScanCommand(std::uint8_t cmd, std::uint8_t sub, bool wait)
{
    if (!online_.load())
        return;
    // One read of the thread at a time: a read waits (bounded) until the one before is done.
    const bool read = cmd == 0x03 || cmd == 0x15;
    if (read && !engine_.IsIdle())
        engine_.WaitIdle(replyWaitMs_.load());
    const int model = rigModel_.load();
    BuiltFrame frame = BuildCivFrame(std::uint8_t(rigAddress_.load()), model, cmd, sub, nullptr, nullptr, 0);
    if (model != 0 && !FilterForModel(model, frame.bytes, frame.length))
        return;
    // Only the thread's reads can be taken back after a stop; its scan commands must go out.
    if (!engine_.QueueCommand(frame.bytes, frame.length, frame.expectOk, read ? kScanFrameOwner : 0))
        return;
    if (read) {
        const int outstanding = engine_.GetCommandCount() + (engine_.IsInFlight() ? 1 : 0);
        int seen = maxOutstanding_.load();
        while (outstanding > seen && !maxOutstanding_.compare_exchange_weak(seen, outstanding)) {
        }
    }
    if (wait)
        engine_.WaitIdle(replyWaitMs_.load());
}

bool EngineScanRig::EngineIdle() { return engine_.IsIdle(); }

int EngineScanRig::QueuedCommandCount() { return engine_.GetCommandCount(); }

void EngineScanRig::DiscardScanCommands() { engine_.DiscardQueued(kScanFrameOwner); }

bool EngineScanRig::SquelchClosed() { return state_.squelchClosed(); }

QString EngineScanRig::SMeterText() { return state_.sMeterText(); }

int EngineScanRig::DisplayedFrequencyHz()
{
    const double hz = state_.mainFrequency();
    return std::isfinite(hz) && hz > 0 && hz < 2147483647.0 ? int(hz) : 0;
}

// ---- the recorder, on the UI thread ------------------------------------------------------------

UiScanRecorder::UiScanRecorder(ScanRecorder& inner, QObject* uiObject) : inner_(inner), handover_(uiObject) {}

int UiScanRecorder::StartRecording(const QString& file, const QString& folder)
{
    int result = -1;  // the program is stopping: no recording
    handover_.send([&] { result = inner_.StartRecording(file, folder); });
    return result;
}

void UiScanRecorder::StopRecording(const QString& file, const QString& folder)
{
    handover_.send([&] { inner_.StopRecording(file, folder); });
}

bool UiScanRecorder::RecSqlChecked()
{
    bool on = false;
    handover_.send([&] { on = inner_.RecSqlChecked(); });
    return on;
}

void UiScanRecorder::SetRecSqlChecked(bool on)
{
    handover_.send([&] { inner_.SetRecSqlChecked(on); });
}

}  // namespace vyx

// ---- the thread --------------------------------------------------------------------------------

CScanGest::CScanGest() : CThread("vyx-scan") {}

CScanGest::~CScanGest()
{
    // Never destroyed while its thread runs.
    Release();
}

void CScanGest::Release()
{
    // The thread is asked to stop, a recorder call it waits for is released, and it is joined.
    Stop();
    if (recorder_)
        recorder_->stop();
    CThread::Stop(true);
    // The body uses what is released below: it is joined, however long its last step takes
    // (every call it waits for has been released above), within reason.
    for (int tries = 0; tries < 30 && !WaitForExit(); ++tries) {
        if (recorder_)
            recorder_->stop();
    }
    logic_.reset();
    recorder_ = nullptr;
    rig_ = nullptr;
    clock_ = nullptr;
}

void CScanGest::Configure(vyx::ScanRig* rig, vyx::ScanClock* clock, vyx::UiScanRecorder* recorder)
{
    rig_ = rig;
    clock_ = clock;
    recorder_ = recorder;
}

bool CScanGest::StartScan(vyx::ScanParams* params)
{
    if (!rig_ || !clock_ || !recorder_ || !params || HasThread())
        return false;
    recorder_->restart();
    logic_ = std::make_unique<vyx::ScanLogic>(*rig_, *clock_, *recorder_);
    return CThread::Start(params);
}

void CScanGest::Stop()
{
    // Without a thread the clock and the radio of the last run may be gone already.
    if (logic_ && HasThread())
        logic_->RequestStop();
    CThread::Stop(false);
}

vyx::ScanLogic::Stats CScanGest::stats() const
{
    std::lock_guard<std::mutex> lock(statsMutex_);
    return lastStats_;
}

void CScanGest::Run(void* param)
{
    auto* params = static_cast<vyx::ScanParams*>(param);
    logic_->Run(*params);
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        lastStats_ = logic_->stats();
    }
    if (params->logWriteFailed && onEndedByItself)
        onEndedByItself();
}

void CScanGest::WakeUp()
{
    if (logic_ && HasThread())
        logic_->RequestStop();
}
