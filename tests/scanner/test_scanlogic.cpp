// The scan decisions on a clock of the test's own: stops, minimum signal, pauses, excluded
// frequencies, logging and recording, the UTC of the log, the stall check and the bounded waits.
#include "scanner/ScanLogic.h"
#include "tests/scanner/ScanFakes.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vyxtest;

namespace {

// Open between [from, to) of the clock, closed otherwise.
std::function<bool(std::int64_t)> OpenDuring(std::vector<std::pair<std::int64_t, std::int64_t>> windows)
{
    // The returned predicate answers whether the squelch is closed at time t. It gives false
    // inside any half-open window, so the squelch reads open there, and true everywhere else,
    // including when no windows are given.
    return [windows](std::int64_t t) {
        // The windows are captured by value, so the caller's vector may go out of scope.
        // Overlapping windows just both report open.
        for (auto [from, to] : windows)
            if (t >= from && t < to)
                return false;
        return true;
    };
}

// A scan that moves every millisecond except while it sits on 145.5 MHz in [from, to).
std::function<int(std::int64_t)> ScanningExcept(std::int64_t from, std::int64_t to)
{
    // Outside the window the frequency grows by 100 Hz per millisecond, so reads at different
    // times always differ and the radio looks as if it is moving; at t = 500 this gives 144050000.
    // Inside the window it stays on 145.5 MHz.
    return [from, to](std::int64_t t) { return t >= from && t < to ? 145500000 : 144000000 + int(t) * 100; };
}

// Fixture that wires the fakes to one ScanLogic. Members are declared in the order their
// constructors need them: the rig takes the clock, and the logic takes the rig, the clock and the
// recorder. Reordering them would hand out references to objects not yet constructed.
struct ScanRun {
    FakeScanClock clock;
    FakeScanRig rig{clock};
    FakeScanRecorder recorder;
    FakeScanLog log;
    vyx::ScanParams params;
    vyx::ScanLogic logic{rig, clock, recorder};
    ScanRun() {
        // The clock gets a pointer back to the logic under test. The UTC base is where the log's
        // timestamps start: 14:05:08 at clock time zero.
        clock.logic = &logic;
        clock.utcAtZero = QDateTime(QDate(2024, 2, 3), QTime(14, 5, 8), QTimeZone::utc());
        // Defaults shared by every case are a 100 ms period, a 100 ms reply wait, logging on into
        // the fake log and a recording folder. There is also one signal on 145.5 MHz with the
        // squelch open from 1000 to 1200 ms. Each case's setUp overrides these.
        params.periodMs = 100;
        params.replyWaitMs = 100;
        params.logOn = true;
        params.logFile = &log;
        params.recordingFolder = QStringLiteral("/data/ScanLog/");
        rig.squelchClosedAt = OpenDuring({{1000, 1200}});
        rig.frequencyAt = ScanningExcept(1000, 1200);
    }
    // Runs the scan loop synchronously on the fake clock; the checks run only after it has
    // returned.
    void go() { logic.Run(params); }
    // Returns the time of the first command in the sent list that matches cmd and sub at or after
    // t, or -1 when none does. Callers assert the result is non-negative before using it as a
    // time.
    std::int64_t firstAfter(std::uint8_t cmd, std::uint8_t sub, std::int64_t t) const {
        for (const ScanSentCommand& c : rig.sent)
            if (c.cmd == cmd && c.sub == sub && c.atMs >= t)
                return c.atMs;
        return -1;
    }
};

// One table row holds a name shown through SCOPED_TRACE, a setUp that adjusts the fixture before
// Run, and a check that only reads the finished run.
struct Case {
    const char* name;
    std::function<void(ScanRun&)> setUp;
    std::function<void(const ScanRun&)> check;
};

const Case kCases[] = {
    {"two open judgements make a stop; the pause of 3 s ends with the scan command",
     [](ScanRun& r) { r.params.pause1Ms = 3000; },
     [](const ScanRun& r) {
         EXPECT_EQ(r.logic.stats().stops, 1);
         EXPECT_EQ(r.logic.stats().lastStopMs, 1099);  // the judgements at 1049 and 1099
         ASSERT_EQ(r.logic.stats().resumes, 1);
         // Dwell is measured from the judged stop to the resume. The window of 3025 to 3030 allows
         // 5 ms beyond pause 1 plus a quarter of the 100 ms period.
         const std::int64_t dwell = r.logic.stats().lastResumeMs - r.logic.stats().lastStopMs;
         EXPECT_GE(dwell, 3000 + 25);  // pause 1 plus a quarter period
         EXPECT_LE(dwell, 3000 + 25 + 5);
         // With a single busy spell, exactly one scan command is sent in the whole run: the
         // resume.
         EXPECT_EQ(r.rig.count(0x0E, 0x02), 1);
     }},
    {"pause 1 is slept in full once the stop has been logged, however long the logging took",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         // The engine is busy with other windows' commands while the stop is being logged.
         r.rig.idleAt = [](std::int64_t t) { return t < 1100 || t >= 1500; };
     },
     [](const ScanRun& r) {
         // There is a single log line, the one held up by the busy engine. A resume no earlier
         // than 4525 (1500 + 3000 + 25) shows the pause is counted from the end of logging, not
         // from the stop at 1099.
         ASSERT_EQ(r.logic.stats().resumes, 1);
         EXPECT_EQ(r.log.lines.size(), 1);
         // The log line waited for the engine until 1500; the pause and a quarter period follow.
         EXPECT_GE(r.logic.stats().lastResumeMs, 1500 + 3000 + 25);
         EXPECT_LE(r.logic.stats().lastResumeMs, 1500 + 3000 + 25 + 5);
     }},
    {"one open judgement between closed ones is no stop",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         // The squelch reads open only from 1040 to 1060, so at most one judgement falls inside
         // the window.
         r.rig.squelchClosedAt = OpenDuring({{1040, 1060}});
     },
     [](const ScanRun& r) {
         EXPECT_EQ(r.logic.stats().stops, 0);
         // A lastStopMs of -1 means no stop was judged at all, unlike the next case, where a stop
         // is judged and then refused.
         EXPECT_EQ(r.logic.stats().lastStopMs, -1);
         EXPECT_TRUE(r.log.lines.isEmpty());
     }},
    {"a reading equal to the minimum is no stop: nothing logged, no pause, no resume",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         // The fake S-meter reads "S 9+20", which RankSMeter ranks 11. A minimum of 11 is
         // therefore met exactly, and the stop is still refused, so the reading must exceed the
         // minimum.
         r.params.minSignal = 11;  // S9+20
         // The frequency is fixed for the whole run, so after the refusal only the stall check can
         // send the scan command.
         r.rig.frequencyAt = [](std::int64_t) { return 145500000; };
     },
     [](const ScanRun& r) {
         EXPECT_EQ(r.logic.stats().stops, 0);
         EXPECT_GE(r.logic.stats().lastStopMs, 1099);  // judged, then refused
         EXPECT_TRUE(r.log.lines.isEmpty());
         EXPECT_EQ(r.logic.stats().resumes, 0);
         // The stall check restarts the scan within one period.
         const std::int64_t restart = r.firstAfter(0x0E, 0x02, 1099);
         ASSERT_GE(restart, 0);
         // The first scan command after the refused judgement must come within one period, between
         // 1099 and 1199 ms.
         EXPECT_LE(restart, 1099 + 100);
     }},
    {"S 9+50 passes the S 9+40 minimum",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         // Rank 13 is S 9+40; "S 9+50" ranks 14, one above, so the stop is taken.
         r.params.minSignal = 13;
         r.rig.sMeterAt = [](std::int64_t) { return QStringLiteral("S 9+50"); };
     },
     [](const ScanRun& r) {
         EXPECT_EQ(r.logic.stats().stops, 1);
         EXPECT_EQ(r.log.lines.size(), 1);
     }},
    {"with S0 as minimum no S-meter read is made before the stop is handled",
     [](ScanRun& r) { r.params.pause1Ms = 3000; },
     [](const ScanRun& r) {
         // Every S-meter read must come after the resume. lastResumeMs is asserted positive first
         // so that comparison means something.
         const std::int64_t resume = r.logic.stats().lastResumeMs;
         ASSERT_GT(resume, 0);
         for (std::int64_t t : r.rig.times(0x15, 0x02))
             EXPECT_GT(t, resume);
     }},
    {"pause 1 = -1: no resume command, the thread waits until the radio has moved on",
     [](ScanRun& r) {
         // ScanPauseMs maps a pause 1 of -1 s to -1000 ms. The signal is held for 2000 ms so the
         // wait for the radio to move on has something to outlast.
         r.params.pause1Ms = -1000;
         r.params.pause2Ms = 5000;  // ignored
         r.rig.squelchClosedAt = OpenDuring({{1000, 3000}});
         r.rig.frequencyAt = ScanningExcept(1000, 3000);
         r.clock.endMs = 6000;
     },
     [](const ScanRun& r) {
         EXPECT_EQ(r.logic.stats().stops, 1);
         EXPECT_EQ(r.logic.stats().resumes, 0);
         EXPECT_EQ(r.rig.count(0x0E, 0x02), 0);
         // Frequency reads while it waits, then the monitor loop again.
         EXPECT_GE(r.rig.count(0x03, 0xF9), 10);
     }},
    {"pause 1 = 0, pause 2 = 0: the scan resumes once the squelch was seen closed twice",
     [](ScanRun& r) {
         r.params.pause1Ms = 0;
         r.rig.squelchClosedAt = OpenDuring({{1000, 2000}});
         r.rig.frequencyAt = ScanningExcept(1000, 2000);
     },
     [](const ScanRun& r) {
         ASSERT_EQ(r.logic.stats().resumes, 1);
         // The squelch closes at 2000. The upper bound of 2135 allows two reads 50 ms apart, a
         // quarter period and 10 ms of slack.
         EXPECT_GT(r.logic.stats().lastResumeMs, 2000);
         EXPECT_LT(r.logic.stats().lastResumeMs, 2000 + 2 * 50 + 25 + 10);
     }},
    {"pause 2 = 5 s: a signal back within 5 s keeps the scan on the channel",
     [](ScanRun& r) {
         r.params.pause1Ms = 0;
         r.params.pause2Ms = 5000;
         // The second busy spell starts 2000 ms after the first ends, inside pause 2, so the quiet
         // count starts over at 5000. The frequency holds on the channel until 12000, so the radio
         // never appears to move by itself.
         r.rig.squelchClosedAt = OpenDuring({{1000, 2000}, {4000, 5000}});
         r.rig.frequencyAt = ScanningExcept(1000, 12000);
         r.clock.endMs = 15000;
     },
     [](const ScanRun& r) {
         ASSERT_EQ(r.logic.stats().resumes, 1);
         // Quiet from 5000 on: 5 s after the squelch was seen closed again.
         EXPECT_GT(r.logic.stats().lastResumeMs, 5000 + 5000);
         // The resume must fall between 10000 and 10250 ms.
         EXPECT_LT(r.logic.stats().lastResumeMs, 5000 + 5000 + 250);
     }},
    {"pause 2 = 5 s without the signal coming back resumes after 5 quiet seconds",
     [](ScanRun& r) {
         r.params.pause1Ms = 0;
         r.params.pause2Ms = 5000;
         r.rig.squelchClosedAt = OpenDuring({{1000, 2000}});
         r.rig.frequencyAt = ScanningExcept(1000, 8000);
         r.clock.endMs = 10000;
     },
     [](const ScanRun& r) {
         ASSERT_EQ(r.logic.stats().resumes, 1);
         // The resume must fall between 7000 and 7250 ms: 5 s after the squelch closed at 2000,
         // with 250 ms of margin.
         EXPECT_GT(r.logic.stats().lastResumeMs, 2000 + 5000);
         EXPECT_LT(r.logic.stats().lastResumeMs, 2000 + 5000 + 250);
     }},
    {"pause 1 = -5 s: no wait and no resume command; the stall check restarts the scan",
     [](ScanRun& r) {
         // ScanPauseMs keeps -5 s as -5000. The radio stays on 145.5 MHz from 1000 on, so only the
         // stall check can get it scanning again.
         r.params.pause1Ms = -5000;
         r.rig.squelchClosedAt = OpenDuring({{1000, 1110}});
         r.rig.frequencyAt = [](std::int64_t t) { return t < 1000 ? 144000000 + int(t) * 100 : 145500000; };
         r.clock.endMs = 3000;
     },
     [](const ScanRun& r) {
         EXPECT_EQ(r.logic.stats().stops, 1);
         EXPECT_EQ(r.logic.stats().resumes, 0);
         const std::int64_t restart = r.firstAfter(0x0E, 0x02, 1099);
         ASSERT_GE(restart, 0);
         // The bound is 1099 + 2 * 100 + 50 = 1349 ms after the start of the run: two periods and
         // half a period after the stop.
         EXPECT_LE(restart, 1099 + 2 * 100 + 50);
         // A stallRestarts count of at least one ties that scan command to the stall check rather
         // than to a resume.
         EXPECT_GE(r.logic.stats().stallRestarts, 1);
     }},
    {"an excluded frequency is logged and recorded, then resumed at once",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         r.params.recordOn = true;
         // Only slot 2 of the excluded list is set, and it holds the stop's own frequency.
         r.params.excluded[2] = 145500000;
         r.rig.squelchClosedAt = OpenDuring({{1000, 1110}});
     },
     [](const ScanRun& r) {
         EXPECT_EQ(r.log.lines.size(), 1);
         ASSERT_EQ(r.logic.stats().resumes, 1);
         // The resume comes within 10 ms of the stop, so pause 1's 3 s is not slept for an
         // excluded frequency, yet the line and the recording are still made.
         EXPECT_LT(r.logic.stats().lastResumeMs, 1099 + 10);
         EXPECT_EQ(r.recorder.started.size(), 1);
         // Every started recording was stopped, and recSql shows the recorder's setting was put
         // back.
         EXPECT_EQ(r.recorder.stopped, r.recorder.started);
         EXPECT_TRUE(r.recorder.recSql);  // back as it was
     }},
    {"a stop is logged and recorded with the UTC of the PC (offset AUTO)",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         r.params.recordOn = true;
     },
     [](const ScanRun& r) {
         ASSERT_EQ(r.log.lines.size(), 1);
         // Worked example: clock zero is 14:05:08 UTC and the stop is judged at 1099 ms, so the
         // stamp reads 14:05:09 with the fraction dropped. The fields are day, month, year, time,
         // frequency, S-meter and file name, each followed by " ~ ".
         EXPECT_EQ(r.log.lines[0], QByteArray("03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145500000 ~ S 9+20 ~ "
                                              "20240203_140509_145500000_S 9+20.wav ~ \n"));
         EXPECT_EQ(r.recorder.started, QStringList{"20240203_140509_145500000_S 9+20.wav"});
         EXPECT_EQ(r.recorder.stopped, r.recorder.started);
         EXPECT_TRUE(r.recorder.running.isEmpty());
         // savedRecSqlCheck holds the recorder's setting from before the scan changed it, true
         // here, and recSql matches it after the run.
         EXPECT_EQ(r.params.savedRecSqlCheck, std::optional<bool>(true));
         EXPECT_TRUE(r.recorder.recSql);
     }},
    {"UTC offset 2: the PC's local time plus two hours",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         // A fixed offset replaces the automatic UTC. recordOn is not set here, so the file field
         // of the line is empty.
         r.params.utcOffsetHours = 2;
     },
     [](const ScanRun& r) {
         ASSERT_EQ(r.log.lines.size(), 1);
         // The PC runs one hour ahead of UTC: 15:05:09 local, plus two hours.
         EXPECT_TRUE(r.log.lines[0].startsWith("03 ~ 02 ~ 2024 ~ 17:05:09 ~ 145500000 ~ S 9+20 ~  ~ "));
     }},
    {"a recording that cannot start puts the device error in the line",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         r.params.recordOn = true;
         // The fake recorder reports 7 when asked to start. The logic writes that code into the
         // line's file field and still resumes.
         r.recorder.startResult = 7;
     },
     [](const ScanRun& r) {
         ASSERT_EQ(r.log.lines.size(), 1);
         EXPECT_TRUE(r.log.lines[0].endsWith(" ~ S 9+20 ~ Error 7 from audio device ~ \n"));
         EXPECT_EQ(r.logic.stats().resumes, 1);
         EXPECT_TRUE(r.recorder.recSql);
     }},
    {"logging off: nothing logged or recorded, and the recorder is left alone",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         r.params.logOn = false;
         r.params.recordOn = true;
         // A recording the scan did not start is already running; with logging off the scan must
         // neither stop nor replace it.
         r.recorder.running = QStringLiteral("/home/user/own.wav");  // somebody else's
     },
     [](const ScanRun& r) {
         EXPECT_TRUE(r.log.lines.isEmpty());
         EXPECT_TRUE(r.recorder.started.isEmpty());
         EXPECT_EQ(r.recorder.running, "/home/user/own.wav");
         EXPECT_TRUE(r.recorder.recSql);
         EXPECT_EQ(r.logic.stats().resumes, 1);
     }},
    {"a period below 4 never asks the squelch",
     [](ScanRun& r) {
         // The period is 3 ms. The squelch is kept closed so no stop can happen, and the count of
         // squelch reads must stay zero.
         r.params.periodMs = 3;
         r.rig.squelchClosedAt = [](std::int64_t) { return true; };
         r.clock.endMs = 2000;
     },
     [](const ScanRun& r) { EXPECT_EQ(r.rig.count(0x15, 0x01), 0); }},
    {"a period below 50 never asks the frequency but still checks for a stall",
     [](ScanRun& r) {
         r.params.periodMs = 40;
         r.rig.squelchClosedAt = [](std::int64_t) { return true; };
         r.rig.frequencyAt = [](std::int64_t) { return 7050000; };
         r.clock.endMs = 2000;
     },
     [](const ScanRun& r) {
         EXPECT_EQ(r.rig.count(0x03, 0xF9), 0);
         // The stall check restarts the scan without any frequency reads: at least 2000 / 39 - 2 =
         // 49 scan commands over the 2000 ms run.
         EXPECT_GE(r.rig.count(0x0E, 0x02), 2000 / 39 - 2);
         // Squelch reads still happen at a 40 ms period, unlike the 3 ms case.
         EXPECT_GT(r.rig.count(0x15, 0x01), 0);
     }},
    {"the stall check resends the scan command when the frequency stands still",
     [](ScanRun& r) {
         r.rig.squelchClosedAt = [](std::int64_t) { return true; };
         // The frequency rises by 1 Hz per millisecond until 500 ms, then freezes at 144500000.
         r.rig.frequencyAt = [](std::int64_t t) { return t < 500 ? 144000000 + int(t) : 144500000; };
         r.clock.endMs = 1500;
     },
     [](const ScanRun& r) {
         const auto restarts = r.rig.times(0x0E, 0x02);
         ASSERT_FALSE(restarts.empty());
         // The first restart comes no earlier than the freeze at 500 and no later than 698, two 99
         // ms spans after it.
         EXPECT_GE(restarts.front(), 500);
         EXPECT_LE(restarts.front(), 500 + 2 * 99);
         // The squelch is always closed, so there are no stops and every scan command counted here
         // must be a stall restart.
         EXPECT_EQ(r.logic.stats().stallRestarts, int(restarts.size()));
         // The frequency is asked 50 ms before each comparison.
         EXPECT_GE(r.rig.count(0x03, 0xF9), 1500 / 99 - 1);
     }},
    {"a stop ends with the resume and one S-meter read; the squelch is next asked by the loop",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         // The stop at 1099 resumes at about 4124, so ending the clock at 4500 leaves room for the
         // commands that follow the resume.
         r.clock.endMs = 4500;
     },
     [](const ScanRun& r) {
         const std::int64_t resume = r.logic.stats().lastResumeMs;
         ASSERT_GT(resume, 0);
         // Squelch, S-meter and scan commands from the resume on: a quarter period later the
         // S-meter read that ends the stop, and a quarter period after that the loop's own
         // squelch read, queued without a wait.
         QStringList after;
         // Collects squelch, S-meter and scan commands in the 90 ms after the resume. Each is
         // formatted with its codes, whether the sender waited for a reply, and its offset from
         // the resume.
         for (const ScanSentCommand& c : r.rig.sent)
             if (c.atMs >= resume && c.atMs < resume + 90 && (c.cmd == 0x15 || c.cmd == 0x0E))
                 after << QString::asprintf("%02X %02X %s +%lld", c.cmd, c.sub, c.wait ? "wait" : "queued",
                                            static_cast<long long>(c.atMs - resume));
         EXPECT_EQ(after.join(" | ").toStdString(), "0E 02 queued +0 | 15 02 wait +25 | 15 01 queued +50");
     }},
    {"after a stop only the thread's own queued commands are taken back",
     [](ScanRun& r) { r.params.pause1Ms = 3000; },
     [](const ScanRun& r) { EXPECT_EQ(r.rig.discards, 1); }},
    {"an engine that never gets idle does not hold the thread",
     [](ScanRun& r) {
         r.params.pause1Ms = 1000;
         // The engine never reports idle, so every wait for it has to give up. The 8000 ms clock
         // leaves room for those timeouts and the 1 s pause.
         r.rig.idleAt = [](std::int64_t) { return false; };
         r.clock.endMs = 8000;
     },
     [](const ScanRun& r) {
         // At least two waits must have been given up on rather than left to block the thread.
         EXPECT_GE(r.logic.stats().skippedWaits, 2);
         ASSERT_EQ(r.logic.stats().resumes, 1);
         // Each wait gives up after ten reply waits (100 ms here).
         EXPECT_LT(r.logic.stats().lastResumeMs, 1099 + 3 * 1000 + 1000 + 100);
     }},
    {"a stop request during the pause ends the run at once",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         r.params.recordOn = true;
         // The clock ends at 2000, inside the 3 s pause that starts near 1099, so the end arrives
         // as a stop request in the middle of the pause.
         r.clock.endMs = 2000;
     },
     [](const ScanRun& r) {
         // A now of exactly 2000 shows the pause returned at the request instead of sleeping on to
         // about 4124.
         EXPECT_EQ(r.clock.now, 2000);
         EXPECT_EQ(r.logic.stats().resumes, 0);
         EXPECT_EQ(r.recorder.stopped.size(), 1);  // the stop's recording ends on the way out
         EXPECT_TRUE(r.recorder.recSql);
     }},
    {"a failed log write ends the run, stops its recording and puts the box back",
     [](ScanRun& r) {
         r.params.pause1Ms = 3000;
         r.params.recordOn = true;
         // Every write to the fake log fails, so the first stop's line cannot be written.
         r.log.fail = true;
     },
     [](const ScanRun& r) {
         // The failure is flagged in params once Run has returned.
         EXPECT_TRUE(r.params.logWriteFailed);
         EXPECT_LT(r.clock.now, 1200);  // ended at the stop, not at the end of the clock
         EXPECT_EQ(r.recorder.stopped.size(), 1);
         EXPECT_TRUE(r.recorder.running.isEmpty());
         EXPECT_TRUE(r.recorder.recSql);
         EXPECT_EQ(r.logic.stats().resumes, 0);
     }},
};

// Parameterized suite over kCases; each instance builds a fresh ScanRun, so no state passes
// between cases.
class ScanLogicCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScanLogicCases, Run) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.name);
    ScanRun r;
    // The default end of 8000 ms is set before setUp, so a case can shorten or lengthen the run.
    r.clock.endMs = 8000;
    c.setUp(r);
    r.go();
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Table, ScanLogicCases, ::testing::ValuesIn(kCases));

TEST(ScanLogic, SMeterRanks) {
    // S 0 to S 9 rank 0 to 9, then each +10 step above S 9 ranks one higher, up to 14. S 9+60
    // stays at 14, a lowercase s is accepted, and empty, bare or malformed text ranks 0.
    const std::pair<const char*, int> cases[] = {
        {"S 0", 0}, {"S 7", 7}, {"S 9", 9}, {"s 9+10", 10}, {"S 9+20", 11}, {"S 9+30", 12},
        {"S 9+40", 13}, {"S 9+50", 14}, {"S 9+60", 14}, {"", 0}, {"S", 0}, {"S x", 0}, {"junk", 0},
    };
    for (auto [text, rank] : cases)
        EXPECT_EQ(vyx::RankSMeter(QString::fromLatin1(text)), rank) << text;
}

// ScanPauseMs turns seconds into milliseconds. Pause 1 keeps negative values, while pause 2 clamps
// them to 0. Both cap at 86400000 ms, so 1e12 s yields the cap rather than an overflowed int.
TEST(ScanLogic, PausesAreClampedWithoutOverflow) {
    const struct {
        double seconds;
        bool pause1;
        int ms;
    } cases[] = {
        {-1, true, -1000},  {-5, true, -5000},       {0, true, 0},
        {3, true, 3000},    {1e12, true, 86400000},  {1e12, false, 86400000},
        {-4, false, 0},     {86400, false, 86400000}, {2.5, false, 2500},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vyx::ScanPauseMs(c.seconds, c.pause1), c.ms) << c.seconds;
}

}  // namespace
