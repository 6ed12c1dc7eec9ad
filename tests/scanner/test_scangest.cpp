// The scan thread against the simulated transceiver at 19200 baud: the command engine carries
// its frames, the frame parser keeps the rig state it reads, and the recorder calls come to the
// test's (UI) thread.
#include "app/GestCommand.h"
#include "mainwindow/FrameParser.h"
#include "scanner/ScanGest.h"
#include "simulator/SimulatedRig.h"
#include "tests/mainwindow/core/RigRecorders.h"
#include "tests/scanner/ScanFakes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>

#include <functional>

#include <gtest/gtest.h>

using namespace vyxtest;

namespace {

// The main window's side of the engine: every answer goes through the frame parser.
class ParsingWindow : public vyx::CommandEngineWindow {
public:
    ParsingWindow(vyx::CGestCommand& engine, vyx::RigState& state)
        : engine_(engine), parser_(state, panel_, link_) {}
    void OnAnswersReady() override {
        std::uint8_t frame[256];
        int length = sizeof frame;
        if (engine_.PopAnswer(frame, length))
            parser_.onAnswer(frame, length);
    }
    void OnAheadOfReadsSent(std::uint64_t) override {}
    void OnCommandIdle() override {}

private:
    vyx::CGestCommand& engine_;
    RecordingPanel panel_;
    RecordingLink link_;
    vyx::FrameParser parser_;
};

// Waits while the test's thread keeps handling the hand-overs of the scan thread.
bool pumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

QByteArray edge(int number, int hz) {
    QByteArray b(47, '\0');
    b[0] = 1;
    b[1] = char(((number / 1000) % 10) << 4 | ((number / 100) % 10));
    b[2] = char(((number / 10) % 10) << 4 | (number % 10));
    int v = hz;
    for (int i = 0; i < 5; ++i) {
        b[4 + i] = char((v % 10) | ((v / 10) % 10) << 4);
        v /= 100;
    }
    b[9] = 0x05;
    b[10] = 0x01;
    return b;
}

struct Bench {
    vyxsim::SimulatedRig sim;
    vyx::CGestCommand engine;
    vyx::RigState state;
    ParsingWindow window{engine, state};
    vyx::EngineScanRig rig{engine, state};
    vyx::SystemScanClock clock;
    FakeScanRecorder recorder;
    QObject uiObject;
    vyx::UiScanRecorder uiRecorder{recorder, &uiObject};
    FakeScanLog log;
    vyx::ScanParams params;
    CScanGest gest;

    Bench() {
        sim.setBaudRate(19200);
        sim.setScanTiming(30, 10, 2000);
        sim.setMemory(1, 100, edge(100, 145000000));
        sim.setMemory(1, 101, edge(101, 145200000));
        sim.modifyState([](vyxsim::RigState& s) { s.tuningStep = 0x06; });  // 12.5 kHz
        sim.setFrameSink(&engine);
        engine.Configure(&window, nullptr, true, 1000000, 100, 0x70, nullptr, false);
        engine.Start(&sim);
        rig.setLink(true, 0x70, 0, 100);
        state.setSquelchClosed(true);
        state.startingUp = 0;
        state.linkTestRunning = 0;
        gest.Configure(&rig, &clock, &uiRecorder);
        params.periodMs = 100;
        params.replyWaitMs = 100;
        params.logOn = true;
        params.logFile = &log;
        params.recordOn = true;
        params.recordingFolder = QStringLiteral("/tmp/ScanLog/");
        params.scanCommand = 0x02;
    }
    ~Bench() {
        gest.Stop();
        pumpUntil([&] { return !gest.HasThread(); }, 5000);
        engine.Stop(true);
        sim.setFrameSink(nullptr);
    }
    void send(const char* hex) {
        const QByteArray f = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
        engine.QueueCommand(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()), 1);
    }
    void startScan() {
        send(params.pause1Ms == -1000 ? "FE FE 70 E0 0E D3 FD" : "FE FE 70 E0 0E D0 FD");
        send("FE FE 70 E0 0E 02 FD");
        ASSERT_TRUE(engine.WaitIdle(1000));
        ASSERT_TRUE(gest.StartScan(&params));
    }
};

TEST(ScanThread, StopsLogsRecordsPausesAndResumesTheSimulatedScan) {
    Bench b;
    b.params.pause1Ms = 500;
    b.params.minSignal = 1;  // the S-meter is read at the stop
    b.sim.setScanSignals({{145050000, 170, 0, -1}});  // S 9+20
    // Counted before the scan starts: a test thread that sees the log line late (a busy machine)
    // must not wait for the resume after a second stop.
    const int resumesBefore = b.sim.scanCounters().resumes;
    b.startScan();
    // Signal seen, logged, recorded, then the pause and the scan command from the next channel.
    ASSERT_TRUE(pumpUntil([&] { return !b.log.lines.isEmpty(); }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return b.sim.scanCounters().resumes > resumesBefore; }, 5000));
    EXPECT_TRUE(b.log.lines[0].contains(" ~ 145050000 ~ S 9+20 ~ ")) << b.log.lines[0].constData();
    ASSERT_EQ(b.recorder.started.size(), 1);
    EXPECT_TRUE(b.recorder.started[0].endsWith("_145050000_S 9+20.wav"));
    ASSERT_TRUE(pumpUntil([&] { return b.recorder.stopped.size() == 1; }, 3000));
    EXPECT_TRUE(pumpUntil([&] { return b.recorder.recSql; }, 1000));

    // Stop ends the thread within one period, with the recording of a running stop ended.
    ASSERT_TRUE(pumpUntil([&] { return !b.recorder.running.isEmpty(); }, 10000));
    QElapsedTimer t;
    t.start();
    b.gest.Stop();
    ASSERT_TRUE(pumpUntil([&] { return !b.gest.HasThread(); }, 2000));
    EXPECT_LT(t.elapsed(), b.params.periodMs + 400);  // a period, and a margin for a busy machine
    EXPECT_TRUE(b.recorder.running.isEmpty());
    EXPECT_TRUE(b.recorder.recSql);
    EXPECT_GE(b.gest.stats().stops, 1);
}

TEST(ScanThread, AStopBelowTheMinimumIsRestartedByTheStallCheck) {
    Bench b;
    b.params.pause1Ms = 500;
    b.params.minSignal = 12;  // S9+30: the signal's S 9+20 is not enough
    b.sim.setScanSignals({{145050000, 170, 0, -1}});
    b.startScan();
    ASSERT_TRUE(pumpUntil([&] { return b.sim.scanCounters().resumes >= 2; }, 10000));
    EXPECT_TRUE(b.log.lines.isEmpty());
    EXPECT_TRUE(b.recorder.started.isEmpty());
}

TEST(ScanThread, TakingBackItsReadsKeepsTheScanCommandAndOtherWindowsFrames) {
    vyx::CGestCommand engine;  // not started: the frames stay queued
    vyx::RigState state;
    vyx::EngineScanRig rig(engine, state);
    rig.setLink(true, 0x70, 0, 50);
    const QByteArray other = QByteArray::fromHex("fefe70e01c0000fd");
    engine.QueueCommand(reinterpret_cast<const std::uint8_t*>(other.constData()), int(other.size()), 1);
    rig.SendScanCommand(0x15, 0x01, false);
    rig.SendScanCommand(0x0E, 0x02, false);
    rig.SendScanCommand(0x03, 0xF9, false);
    rig.DiscardScanCommands();
    QStringList left;
    std::uint8_t frame[256];
    std::int32_t length = sizeof frame;
    while (engine.commandQueue.Pop(frame, length)) {
        left << QByteArray(reinterpret_cast<const char*>(frame), length).toHex(' ').toUpper();
        length = sizeof frame;
    }
    EXPECT_EQ(left, (QStringList{"FE FE 70 E0 1C 00 00 FD", "FE FE 70 E0 0E 02 FD"}));
}

TEST(ScanThread, AfterAStopOnlyTheThreadsOwnQueuedFramesAreDropped) {
    Bench b;
    b.params.pause1Ms = 300;
    b.sim.setScanSignals({{145050000, 170, 0, -1}});
    b.startScan();
    ASSERT_TRUE(pumpUntil([&] { return b.recorder.started.size() == 1; }, 10000));
    // Another window queues a command while the thread handles the stop (a PTT-off, say).
    b.sim.clearReceived();
    b.send("FE FE 70 E0 1C 00 00 FD");
    const int resumesBefore = b.sim.scanCounters().resumes;
    ASSERT_TRUE(pumpUntil([&] { return b.sim.scanCounters().resumes > resumesBefore; }, 5000));
    bool pttOffSent = false;
    for (const QByteArray& f : b.sim.framesForRig())
        pttOffSent = pttOffSent || f.toHex(' ').toUpper() == "FE FE 70 E0 1C 00 00 FD";
    EXPECT_TRUE(pttOffSent);
    EXPECT_FALSE(b.log.lines.isEmpty());
}

// The pause rules through the real thread, against a radio that really stops and resumes.
TEST(ScanThread, PauseRulesAgainstTheSimulatedRadio) {
    struct Case {
        const char* name;
        std::function<void(Bench&)> setUp;
        std::function<bool(Bench&)> done;  // within 8 s
        std::function<void(Bench&)> check;  // after the thread has ended
    } cases[] = {
        {"pause 1 = -1: the radio resumes by itself and the thread sends no resume",
         [](Bench& b) {
             b.params.pause1Ms = -1000;
             b.sim.setScanTiming(30, 10, 300);
         },
         [](Bench& b) { return b.sim.scanCounters().selfResumes >= 2 && b.log.lines.size() >= 2; },
         [](Bench& b) { EXPECT_EQ(b.gest.stats().resumes, 0); }},
        {"an excluded frequency is logged and the scan goes on at once",
         [](Bench& b) {
             b.params.pause1Ms = 5000;
             b.params.excluded[0] = 145050000;
         },
         [](Bench& b) { return b.sim.scanCounters().resumes >= 1 && !b.log.lines.isEmpty(); },
         [](Bench& b) { EXPECT_LT(b.gest.stats().lastResumeMs - b.gest.stats().lastStopMs, 1000); }},
        {"pause 1 = 0: the scan stays while the squelch is open and resumes once it closes",
         [](Bench& b) {
             b.params.pause1Ms = 0;
             b.sim.setScanSignals({{145050000, 170, 0, 1500}});
         },
         [](Bench& b) { return b.sim.scanCounters().resumes >= 1; },
         [](Bench& b) {
             EXPECT_EQ(b.log.lines.size(), 1);
             EXPECT_GE(b.gest.stats().resumes, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b;
        b.params.minSignal = 1;
        b.sim.setScanSignals({{145050000, 170, 0, -1}});
        c.setUp(b);
        b.startScan();
        EXPECT_TRUE(pumpUntil([&] { return c.done(b); }, 8000));
        b.gest.Stop();
        ASSERT_TRUE(pumpUntil([&] { return !b.gest.HasThread(); }, 3000));
        c.check(b);
    }
}

}  // namespace
