/*
 * A scan test wires these together: FakeScanRig reads its squelch, S-meter, frequency and idle
 * scripts at FakeScanClock's current time and stamps each command it is sent with that time, so
 * tests can count and time commands by (cmd, sub). Time moves only inside SleepMs, and once it
 * reaches endMs the clock calls RequestStop on the ScanLogic in `logic`, so that pointer must be
 * set for a run to end by itself. The recorder keeps a running file only after a start that
 * returned 0, and the log can be set to refuse every line.
 */
#pragma once
// A radio, a clock, a recorder and a log file for driving the scan decisions exactly: time only
// moves when the logic sleeps, and the radio's squelch, S-meter and frequency follow scripts of
// that time.
#include "scanner/ScanLogic.h"

#include <QList>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vyxtest {

struct ScanSentCommand {
    std::int64_t atMs;
    std::uint8_t cmd;
    std::uint8_t sub;
    bool wait;
};

class FakeScanClock : public vyx::ScanClock {
public:
    std::int64_t now = 0;
    // Stop is requested only when `logic` is set; otherwise the clock simply runs past this value.
    std::int64_t endMs = 60000;        // the run is stopped once the clock reaches it
    vyx::ScanLogic* logic = nullptr;
    QDateTime utcAtZero = QDateTime(QDate(2024, 2, 3), QTime(14, 5, 9), QTimeZone::utc());
    int localOffsetSeconds = 3600;     // the PC's zone

    std::int64_t NowMs() override { return now; }
    void SleepMs(int ms, const std::atomic<bool>& stop) override {
        // Once a stop is requested, a sleep returns at once and time stays where it is.
        if (stop.load())
            return;
        // Below the end, the step is cut at endMs: now 59990, ms 50, endMs 60000 gives 60000. At
        // or past the end, the full step is added.
        now = now >= endMs ? now + ms : std::min(now + ms, endMs);
        if (now >= endMs && logic)
            logic->RequestStop();
    }
    void Wake() override {}
    // Both times are utcAtZero plus the fake elapsed time, so they move only as the clock does.
    QDateTime SystemUtc() override { return utcAtZero.addMSecs(now); }
    QDateTime LocalWallTime() override {
        // The same instant as SystemUtc, shown at the given offset from UTC (one hour ahead here).
        return utcAtZero.addMSecs(now).toOffsetFromUtc(localOffsetSeconds);
    }
};

class FakeScanRig : public vyx::ScanRig {
public:
    explicit FakeScanRig(FakeScanClock& clock) : clock_(clock) {}
    std::function<bool(std::int64_t)> squelchClosedAt = [](std::int64_t) { return true; };
    std::function<QString(std::int64_t)> sMeterAt = [](std::int64_t) { return QStringLiteral("S 9+20"); };
    std::function<int(std::int64_t)> frequencyAt = [](std::int64_t) { return 145500000; };
    std::function<bool(std::int64_t)> idleAt = [](std::int64_t) { return true; };
    std::vector<ScanSentCommand> sent;
    int discards = 0;
    int queued = 0;

    void SendScanCommand(std::uint8_t cmd, std::uint8_t sub, bool wait) override {
        // The time recorded is the fake clock's, so command times follow the sleeps of the logic.
        sent.push_back({clock_.now, cmd, sub, wait});
    }
    bool EngineIdle() override { return idleAt(clock_.now); }
    int QueuedCommandCount() override { return queued; }
    void DiscardScanCommands() override { ++discards; }
    bool SquelchClosed() override { return squelchClosedAt(clock_.now); }
    QString SMeterText() override { return sMeterAt(clock_.now); }
    int DisplayedFrequencyHz() override { return frequencyAt(clock_.now); }

    int count(std::uint8_t cmd, std::uint8_t sub) const {
        int n = 0;
        for (const ScanSentCommand& c : sent)
            n += c.cmd == cmd && c.sub == sub;
        return n;
    }
    std::vector<std::int64_t> times(std::uint8_t cmd, std::uint8_t sub) const {
        std::vector<std::int64_t> t;
        for (const ScanSentCommand& c : sent)
            if (c.cmd == cmd && c.sub == sub)
                t.push_back(c.atMs);
        return t;
    }

private:
    FakeScanClock& clock_;
};

class FakeScanRecorder : public vyx::ScanRecorder {
public:
    int startResult = 0;
    bool recSql = true;
    QString running;  // folder + file of the recording that runs
    QStringList started;
    QStringList stopped;

    int StartRecording(const QString& file, const QString& folder) override {
        // A nonzero startResult is returned as the failure and leaves running and started
        // unchanged.
        if (startResult == 0) {
            running = folder + file;
            started << file;
        }
        return startResult;
    }
    void StopRecording(const QString& file, const QString& folder) override {
        // Only a stop for the folder and file that runs counts; a stop after a failed start or for
        // another file is ignored.
        if (running == folder + file) {
            stopped << file;
            running.clear();
        }
    }
    bool RecSqlChecked() override { return recSql; }
    void SetRecSqlChecked(bool on) override { recSql = on; }
};

class FakeScanLog : public vyx::ScanLogSink {
public:
    QList<QByteArray> lines;
    bool fail = false;
    bool AppendLine(const QByteArray& line) override {
        // With fail set the line is dropped, as if the log file could not be written.
        if (fail)
            return false;
        lines << line;
        return true;
    }
};

}  // namespace vyxtest
