/*
 * Decides, on the scan thread, when a scanning radio counts as stopped on a signal and what
 * follows: a minimum S-meter check, an optional log line and recording, a pause chosen by pause 1
 * and pause 2, then the resume command. Run polls the rig on a one-millisecond tick and calls
 * OnSignal once the squelch is judged open twice in a row. OnSignal hands the pause to
 * WaitAfterStop, which builds on WaitSquelch and WaitPortFree. Every wait goes through Sleep, so a
 * RequestStop from another thread ends it at once. All helpers read the parameters through
 * params_, which Run or setParams must set first.
 */
#include "scanner/ScanLogic.h"

#include "scanner/ScanFiles.h"
#include "shared/TextCodec.h"
#include "shared/UtcClock.h"

#include <algorithm>
#include <cmath>

namespace vyx {

namespace {
constexpr std::uint8_t kNoSub = 0xF9;
constexpr int kMaxPauseSeconds = 86400;
// A sleep made of idle ticks is cut into pieces of this length, so stop requests and time-outs
// are looked at in between even when a period has no event.
constexpr int kMaxSleepPiece = 1000;
}  // namespace

// The result is truncated toward zero: 2.5 s gives 2500 and 0.0004 s gives 0. For pause 1, -1 s
// becomes the -1000 that WaitAfterStop tests for.
int ScanPauseMs(double seconds, bool pause1)
{
    // NaN compares false, so std::clamp would return it, and converting NaN to int is undefined;
    // it is turned into no pause here.
    if (std::isnan(seconds))
        return 0;
    // Pause 1 may be negative: -1 s is the radio's own resume, other values mean no wait at all.
    const double low = pause1 ? -double(kMaxPauseSeconds) : 0.0;
    const double clamped = std::clamp(seconds, low, double(kMaxPauseSeconds));
    return int(clamped * 1000.0);
}

int RankSMeter(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() == 3 && t.startsWith(QLatin1String("S "), Qt::CaseInsensitive) && t.at(2).isDigit())
        return t.at(2).digitValue();
    static const QString kOver = QStringLiteral("S 9+");
    if (t.startsWith(kOver, Qt::CaseInsensitive)) {
        bool ok = false;
        // Whatever follows "S 9+" must be a plain number. "S 9+20" and "S 9+25" both give 9 + 2 =
        // 11, while "S 9+20dB" fails toInt and ranks 0.
        const int db = t.mid(kOver.size()).toInt(&ok);
        if (!ok || db < 0)
            return 0;
        // Anything above 40 dB ranks 14, above the highest Min.Sig. index of 13, so it always
        // passes IsSignalAboveMin.
        if (db > 40)
            return 14;
        return 9 + db / 10;
    }
    return 0;
}

QString ScanRecordingName(const QDateTime& utc, int frequencyHz, const QString& sMeter)
{
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d%02d%02d_%02d%02d%02d_%09d_", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), frequencyHz) +
           sMeter + QStringLiteral(".wav");
}

QByteArray ScanLogLine(const QDateTime& utc, int frequencyHz, const QString& sMeter, const QString& file)
{
    const QDate d = utc.date();
    const QTime t = utc.time();
    const QString line = QString::asprintf("%02d ~ %02d ~ %04d ~ %02d:%02d:%02d ~ %9d ~ ", d.day(), d.month(), d.year(),
                                           t.hour(), t.minute(), t.second(), frequencyHz) +
                         CleanScanField(sMeter) + QStringLiteral(" ~ ") + CleanScanField(file) + QStringLiteral(" ~ ");
    return encodeLines({line}, "\n");
}

ScanLogic::ScanLogic(ScanRig& rig, ScanClock& clock, ScanRecorder& recorder)
    : rig_(rig), clock_(clock), recorder_(recorder)
{
}

void ScanLogic::RequestStop()
{
    stop_ = true;
    clock_.Wake();
}

// Sleeps in pieces so the stop flag is checked between them: 2500 ticks become 1000, 1000 and 500.
// Zero or negative ticks return at once and only report whether a stop is pending.
bool ScanLogic::Sleep(int ticks)
{
    while (ticks > 0 && !stop_.load()) {
        const int piece = std::min(ticks, kMaxSleepPiece);
        clock_.SleepMs(piece, stop_);
        ticks -= piece;
    }
    return !stop_.load();
}

bool ScanLogic::IsExcluded(int hz) const
{
    for (const std::atomic<int>& e : params_->excluded)
        if (e.load() > 0 && e.load() == hz)
            return true;
    return false;
}

QDateTime ScanLogic::UtcNow()
{
    // 127 selects the PC's own UTC clock; any other value is an offset in hours applied to the
    // local wall time.
    if (params_->utcOffsetHours == 127)
        return clock_.SystemUtc().toUTC();
    return UtcFromLocal(clock_.LocalWallTime(), params_->utcOffsetHours);
}

void ScanLogic::SendResume()
{
    rig_.SendScanCommand(0x0E, params_->scanCommand, false);
    ++stats_.resumes;
    stats_.lastResumeMs = clock_.NowMs();
}

bool ScanLogic::WaitPortFree()
{
    // The limit is ten reply waits, and at least 10 ms: a 300 ms reply wait gives the engine 3000
    // ms. Each try first sleeps one tick, so a stop also ends the wait, but only a time-out counts
    // in skippedWaits.
    const std::int64_t deadline = clock_.NowMs() + 10LL * std::max(1, params_->replyWaitMs);
    for (;;) {
        if (!Sleep(1))
            return false;
        if (rig_.EngineIdle())
            return true;
        if (clock_.NowMs() >= deadline) {
            ++stats_.skippedWaits;
            return false;
        }
    }
}

bool ScanLogic::IsSignalAboveMin()
{
    if (params_->minSignal < 1)
        return true;
    rig_.SendScanCommand(0x15, 0x02, true);
    // The comparison is strict: with a minimum of 9, "S 9" (rank 9) fails and "S 9+10" (rank 10)
    // passes.
    return params_->minSignal < RankSMeter(rig_.SMeterText());
}

void ScanLogic::Run(ScanParams& params)
{
    params_ = &params;
    // With a period of 1000, the squelch is asked at tick 250 and judged at 500, and the frequency
    // is asked at 950 and compared at 999.
    const int period = params.periodMs;
    int squelchCounter = 0;
    int freqCounter = 0;
    int lastFreq = 0;
    int pending = 0;  // idle ticks not slept yet
    openSeen_ = false;
    while (!stop_.load()) {
        if (squelchCounter > period)
            squelchCounter = 0;
        if (freqCounter > period)
            freqCounter = 0;
        ++squelchCounter;
        ++freqCounter;
        // The squelch counter is reset at each judgment, so the squelch is judged every period/2
        // ticks, while the frequency counter runs through a whole period.
        const bool askSquelch = squelchCounter == period / 4;
        const bool judge = squelchCounter == period / 2;
        const bool askFreq = freqCounter == period - 50;
        const bool stallCheck = freqCounter == period - 1;
        // The ticks counted so far are slept in one piece just before a tick that acts, so the
        // action falls at its tick's time. A full piece is also slept when nothing acts, which
        // keeps stop checks at most kMaxSleepPiece apart.
        if (askSquelch || judge || askFreq || stallCheck || pending >= kMaxSleepPiece) {
            if (!Sleep(pending))
                break;
            pending = 0;
        }
        if (askSquelch && rig_.QueuedCommandCount() == 0)
            rig_.SendScanCommand(0x15, 0x01, false);
        if (judge) {
            // A closed squelch clears the first sighting. OnSignal runs on the second open
            // judgment and leaves openSeen_ set, so a signal still open at the next judgment stops
            // the scan again.
            if (rig_.SquelchClosed()) {
                openSeen_ = false;
            } else if (!openSeen_) {
                openSeen_ = true;
            } else {
                OnSignal();
                if (stop_.load())
                    break;
            }
            squelchCounter = 0;
        }
        if (askFreq && rig_.QueuedCommandCount() == 0)
            rig_.SendScanCommand(0x03, kNoSub, false);
        if (stallCheck) {
            const int freq = rig_.DisplayedFrequencyHz();
            // The display has not moved over a whole period, so the scan command is sent again;
            // the first comparison is against 0.
            if (freq == lastFreq) {
                rig_.SendScanCommand(0x0E, params.scanCommand, false);
                ++stats_.stallRestarts;
            }
            lastFreq = freq;
            freqCounter = 0;
        }
        ++pending;  // this tick's millisecond
    }
}

void ScanLogic::OnSignal()
{
    ScanParams& p = *params_;
    // The time is taken before the strength check, so a weak signal updates lastStopMs but not
    // stops.
    stats_.lastStopMs = clock_.NowMs();
    if (!IsSignalAboveMin())
        return;
    ++stats_.stops;
    rig_.SendScanCommand(0x03, kNoSub, true);

    // This is set only when this stop tried a recording, so only then is the recorder box put back
    // afterwards.
    std::optional<bool> savedThisStop;
    if (p.logOn && p.logFile && !stop_.load()) {
        const QDateTime utc = UtcNow();
        // The result is not checked: after a time-out the line is still written with the values
        // the parser holds.
        WaitPortFree();
        if (!stop_.load()) {
            const int freq = rig_.DisplayedFrequencyHz();
            const QString sMeter = rig_.SMeterText();
            QString file;
            if (p.recordOn) {
                const QString name = ScanRecordingName(utc, freq, sMeter);
                savedThisStop = recorder_.RecSqlChecked();
                // Only the run's first recording fills savedRecSqlCheck, so the page gets back the
                // box as it was before the run.
                if (!p.savedRecSqlCheck)
                    p.savedRecSqlCheck = savedThisStop;
                const int result = recorder_.StartRecording(name, p.recordingFolder);
                if (result == 0) {
                    recorder_.SetRecSqlChecked(false);
                    p.activeRecording = name;
                    file = name;
                } else {
                    // format is a copy, so recordErrorFormat stays intact; with code 5 the log
                    // reads "Error 5 from audio device".
                    QString format = p.recordErrorFormat;
                    file = format.replace(QLatin1String("%d"), QString::number(result));
                }
            }
            if (p.logFile->AppendLine(ScanLogLine(utc, freq, sMeter, file))) {
                ++stats_.logged;
            } else {
                // The run ends here; the page is told and stops the scan as its Stop button does.
                p.logWriteFailed = true;
                stop_ = true;
            }
        }
    }

    if (!stop_.load())
        WaitAfterStop();

    // Only the recording this stop began is ended, and the box goes back as it was.
    if (!p.activeRecording.isEmpty()) {
        recorder_.StopRecording(p.activeRecording, p.recordingFolder);
        p.activeRecording.clear();
    }
    if (savedThisStop)
        recorder_.SetRecSqlChecked(*savedThisStop);

    // What the thread queued and is not sent yet goes; other windows' commands stay.
    rig_.DiscardScanCommands();
    if (!Sleep(p.periodMs / 4))
        return;
    rig_.SendScanCommand(0x15, 0x02, true);
}

void ScanLogic::WaitAfterStop()
{
    ScanParams& p = *params_;
    const int period = p.periodMs;
    WaitPortFree();
    if (stop_.load())
        return;
    const int stopFreq = rig_.DisplayedFrequencyHz();
    if (IsExcluded(stopFreq)) {
        SendResume();
        return;
    }
    if (p.pause1Ms == -1000) {
        // The radio resumes by itself: wait until it has moved on.
        int c = 0;
        // taken starts at the stop frequency, so the loop runs until a read shows another
        // frequency. Each cycle asks for the frequency at period/4 and reads it at period/2.
        int taken = stopFreq;
        int pending = 0;
        while (!stop_.load() && taken == stopFreq) {
            if (c > period)
                c = 0;
            ++c;
            const bool ask = c == period / 4;
            const bool look = c == period / 2;
            if (ask || look || pending >= kMaxSleepPiece) {
                if (!Sleep(pending))
                    return;
                pending = 0;
            }
            if (ask && rig_.QueuedCommandCount() == 0)
                rig_.SendScanCommand(0x03, kNoSub, true);
            if (look) {
                taken = rig_.DisplayedFrequencyHz();
                c = 0;
            }
            ++pending;
        }
        return;
    }
    if (p.pause1Ms == 0) {
        // Waits for the squelch to close. With pause 2 set, the close must also last pause2Ms
        // without the squelch reopening; otherwise the wait for a close starts again.
        while (!stop_.load()) {
            if (WaitSquelch(true, 0)) {
                if (p.pause2Ms < 1)
                    break;
                if (WaitSquelch(false, p.pause2Ms))
                    break;
            }
            if (!Sleep(1))
                return;
        }
        if (stop_.load())
            return;
        WaitPortFree();
        if (!Sleep(period / 4))
            return;
        SendResume();
        return;
    }
    if (p.pause1Ms > 0) {
        // The whole pause, from here: the stop has been logged and its recording runs.
        if (!Sleep(p.pause1Ms))
            return;
        WaitPortFree();
        if (!Sleep(period / 4))
            return;
        SendResume();
        return;
    }
    // Other negative pauses: no wait and no resume command; the stall check restarts the scan.
}

// The result is `closed` once two judgments in a row match wantClosed, so true for a close and
// false for an open. It is also true when the signal drops below the minimum, !wantClosed after
// timeoutMs, and false on a stop. A timeoutMs of 0 never times out.
bool ScanLogic::WaitSquelch(bool wantClosed, int timeoutMs)
{
    ScanParams& p = *params_;
    const int period = p.periodMs;
    const std::int64_t start = clock_.NowMs();
    WaitPortFree();
    int c = 0;
    int m = 0;
    int matches = 0;
    int pending = 0;
    for (;;) {
        if (stop_.load())
            return false;
        if (c > period)
            c = 0;
        if (m > period)
            m = 0;
        ++c;
        ++m;
        const bool ask = c == period / 4;
        const bool judge = c == period / 2;
        const bool signalCheck = m == period - 1;
        if (ask || judge || signalCheck || pending >= kMaxSleepPiece) {
            if (!Sleep(pending))
                return false;
            pending = 0;
        }
        if (ask && rig_.QueuedCommandCount() == 0)
            rig_.SendScanCommand(0x15, 0x01, true);
        if (judge) {
            const bool closed = rig_.SquelchClosed();
            if (closed == wantClosed) {
                if (++matches >= 2)
                    return closed;
            } else {
                matches = 0;
            }
            c = 0;
        }
        if (signalCheck) {
            m = 0;
            if (!IsSignalAboveMin())
                return true;
        }
        ++pending;
        // Unslept ticks count as elapsed. With a timeout of 2000, a start at 10 000 and the clock
        // at 11 500 with 500 pending, the limit is reached, and those 500 ms are slept before
        // returning.
        if (timeoutMs > 0 && clock_.NowMs() + pending - start >= timeoutMs) {
            if (!Sleep(pending))
                return false;
            return !wantClosed;
        }
    }
}

}  // namespace vyx
