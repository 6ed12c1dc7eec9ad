#pragma once
// The decisions of the scan thread, without any window: when the radio counts as stopped on a
// signal, whether the signal is strong enough, what is logged and recorded, how long the scan
// stays on the channel and when it is restarted. The clock, the radio, the recorder and the log
// file come in through small interfaces, so tests drive every case on a clock of their own and
// the scan thread (CScanGest) runs the same code on the real ones.
//
// Times are milliseconds. The monitor loop keeps the radio's rhythm of one "tick" per
// millisecond: the squelch is asked at a quarter of the monitor period and judged at half of it,
// the frequency is asked 50 ms before the end of each period and compared at its end. Ticks in
// which nothing happens are not slept one by one: the loop sleeps once, up to the next tick that
// has something to do, and every sleep ends at once on a stop request.
#include <QDateTime>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace vyx {

// The reads the scan thread queues carry this owner, so that it can take back its own reads
// after a stop without touching what other windows queued (or its own scan commands).
constexpr std::uint8_t kScanFrameOwner = 0x5C;

// The radio as the scan thread sees it. Called on the scan thread; every operation is safe
// against the UI thread and the command engine.
class ScanRig {
public:
    virtual ~ScanRig() = default;
    // Queues a command without data bytes (reads with owner kScanFrameOwner). With wait it returns once the
    // command engine is idle again, or after the reply wait at most; it never waits for the UI
    // thread. Off line nothing is sent.
    virtual void SendScanCommand(std::uint8_t cmd, std::uint8_t sub, bool wait) = 0;
    virtual bool EngineIdle() = 0;
    virtual int QueuedCommandCount() = 0;
    // Takes back the reads the scan thread queued that have not gone out yet.
    virtual void DiscardScanCommands() = 0;
    // The rig state the frame parser keeps.
    virtual bool SquelchClosed() = 0;
    virtual QString SMeterText() = 0;
    // The main display's frequency, whole Hz.
    virtual int DisplayedFrequencyHz() = 0;
};

// The clock of the scan thread.
class ScanClock {
public:
    virtual ~ScanClock() = default;
    // Milliseconds on a steady clock.
    virtual std::int64_t NowMs() = 0;
    // Sleeps `ms` milliseconds, or less when `stop` becomes true (Wake is then called).
    virtual void SleepMs(int ms, const std::atomic<bool>& stop) = 0;
    // Ends a running SleepMs at once.
    virtual void Wake() = 0;
    // The PC's clock: its UTC time and its local wall time.
    virtual QDateTime SystemUtc() = 0;
    virtual QDateTime LocalWallTime() = 0;
};

// The audio recorder, as the scan thread uses it (each call is carried out on the UI thread).
class ScanRecorder {
public:
    virtual ~ScanRecorder() = default;
    // Starts recording `file` in `folder`: 0 when it runs, else the recorder's error code.
    virtual int StartRecording(const QString& file, const QString& folder) = 0;
    // Stops the recording of `folder` + `file` when it is the one running; nothing otherwise.
    virtual void StopRecording(const QString& file, const QString& folder) = 0;
    // The recorder's "Record only if SQL OFF" box.
    virtual bool RecSqlChecked() = 0;
    virtual void SetRecSqlChecked(bool on) = 0;
};

// The scan log file, opened by the page for appending.
class ScanLogSink {
public:
    virtual ~ScanLogSink() = default;
    // Appends one whole line and flushes it; false when it could not be written.
    virtual bool AppendLine(const QByteArray& line) = 0;
};

// The parameters of one scan run. The page fills them before the thread starts; while the
// thread runs, the page changes only the excluded frequencies (each one an atomic value).
struct ScanParams {
    QString recordingFolder;     // data folder + "ScanLog/"
    ScanLogSink* logFile = nullptr;  // none when logging is off
    bool logOn = false;
    bool recordOn = false;
    int pause1Ms = 0;            // -1000: the radio's own scan resume; 0: while the squelch is open
    int pause2Ms = 0;            // used only with pause 1 = 0
    std::uint8_t scanCommand = 0x02;  // 0E sub-command: 02 programmed, 22 memory, 23 selected
    int minSignal = 0;           // Min.Sig. index, 0 (none) .. 13 (S9+40)
    std::array<std::atomic<int>, 5> excluded{};  // Hz, 0 = not set
    int periodMs = 0;            // monitor period: [Setup] ScannerTime, else the reply wait
    int replyWaitMs = 1000;      // the measured link delay
    int utcOffsetHours = 127;    // 127: the PC's UTC clock
    // The log's text for a recording that could not start ("%d": the recorder's code).
    QString recordErrorFormat = QStringLiteral("Error %d from audio device");
    // Written by the thread, read by the page once the thread has ended:
    std::optional<bool> savedRecSqlCheck;  // the box as it was before the run's first recording
    QString activeRecording;               // the recording the thread started and has not stopped
    bool logWriteFailed = false;           // a log line could not be written; the run ended
};

// Pause values from the page's seconds: clamped to 0 .. 86 400 s, except Pause 1 = -1 (-1000);
// other negative values of pause 1 are kept (they mean: no wait, no resume command).
int ScanPauseMs(double seconds, bool pause1);

// The rank of an S-meter text: "S 0".."S 9" -> 0..9, "S 9+10" 10, "S 9+20" 11, "S 9+30" 12,
// "S 9+40" 13, stronger "S 9+nn" above 13; anything else 0.
int RankSMeter(const QString& text);

// "yyyyMMdd_HHmmss_<9-digit Hz>_<S-meter>.wav".
QString ScanRecordingName(const QDateTime& utc, int frequencyHz, const QString& sMeter);

// One line of the scan log: "dd ~ MM ~ yyyy ~ HH:mm:ss ~ <Hz right-aligned in 9> ~ <S-meter> ~
// <file> ~ " and a line feed.
QByteArray ScanLogLine(const QDateTime& utc, int frequencyHz, const QString& sMeter, const QString& file);

class ScanLogic {
public:
    ScanLogic(ScanRig& rig, ScanClock& clock, ScanRecorder& recorder);

    // Runs the monitor loop until a stop is requested (or a log line cannot be written).
    void Run(ScanParams& params);
    void RequestStop();
    bool StopRequested() const { return stop_.load(); }
    // Clears the stop request before a new run.
    void Reset() { stop_ = false; }

    // The parts of the loop, public for the tests.
    bool IsSignalAboveMin();
    void OnSignal();
    void WaitAfterStop();
    bool WaitSquelch(bool wantClosed, int timeoutMs);
    // Waits until the command engine is idle: false (skip the step) after 10 reply waits, or on a
    // stop request.
    bool WaitPortFree();

    // Statistics for tests and the benchmark.
    struct Stats {
        int stops = 0;          // OnSignal runs
        int logged = 0;         // log lines written
        int resumes = 0;        // resume commands sent after a stop
        int stallRestarts = 0;  // scan commands sent by the stall check
        int skippedWaits = 0;   // engine waits that ran out
        std::int64_t lastStopMs = -1;    // clock time of the last stop decision
        std::int64_t lastResumeMs = -1;  // clock time of the last resume command
    };
    Stats stats() const { return stats_; }
    void setParams(ScanParams* params) { params_ = params; }

private:
    // Sleeps `ticks` ms; false when a stop was requested.
    bool Sleep(int ticks);
    bool IsExcluded(int hz) const;
    QDateTime UtcNow();
    void SendResume();

    ScanRig& rig_;
    ScanClock& clock_;
    ScanRecorder& recorder_;
    ScanParams* params_ = nullptr;
    std::atomic<bool> stop_{false};
    bool openSeen_ = false;
    Stats stats_;
};

}  // namespace vyx
