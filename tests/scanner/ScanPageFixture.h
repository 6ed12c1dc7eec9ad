#pragma once
// The scanner page on a main window of the test's own whose commands go through the real
// command engine to the simulated transceiver, so the radio really receives (and scans with)
// what the page sends; the recorder is a fake that the test can inspect.
#include "app/CivFrame.h"
#include "app/GestCommand.h"
#include "mainwindow/FrameParser.h"
#include "scanner/Scan.h"
#include "scanner/ScanGest.h"
#include "scanner/ScanHost.h"
#include "simulator/SimulatedRig.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/mainwindow/core/RigRecorders.h"
#include "tests/scanner/ScanFakes.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace vyxtest {

class ParsingWindow : public vyx::CommandEngineWindow {
public:
    ParsingWindow(vyx::CGestCommand& engine, vyx::RigState& state) : engine_(engine), parser_(state, panel_, link_) {}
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

inline bool pumpUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

class FakePlayer : public vyx::ScanPlayer {
public:
    QStringList played;
    bool playing = false;
    int result = 0;
    bool sliderEnabled = true;
    int Play(bool start, const QString& file, const QString& folder, QObject*) override {
        if (!start) {
            playing = false;
            return 0;
        }
        if (result == 0) {
            played << folder + file;
            playing = true;
        }
        return result;
    }
    bool IsPlaying() override { return playing; }
    void SetSliderEnabled(bool on) override { sliderEnabled = on; }
};

// A main window whose SendCommand builds the frames as the program's sender does and queues them
// into the engine that talks to the simulator.
class SimMainWindow : public FakeMainDialog, public vyx::ScanPageHost {
public:
    explicit SimMainWindow(const QString& folder) : FakeMainDialog(folder) {
        sim.setEcho(true);
        sim.setBaudRate(19200);
        sim.setScanTiming(20, 8, 2000);
        sim.setFrameSink(&engine);
        engine.Configure(&window, nullptr, true, 1000000, 200, 0x70, nullptr, false);
        engine.Start(&sim);
        state.setSquelchClosed(true);
        state.startingUp = 0;
        state.linkTestRunning = 0;
        dataBytes = 47;
    }
    ~SimMainWindow() override {
        engine.Stop(true);
        sim.setFrameSink(nullptr);
    }

    void SendCommand(std::uint8_t cmd, std::uint8_t sub, std::uint8_t* data, bool wait) override {
        FakeMainDialog::SendCommand(cmd, sub, data, wait);
        vyx::BuiltFrame frame = vyx::BuildCivFrame(0x70, 0, cmd, sub, data, nullptr);
        engine.QueueCommand(frame.bytes, frame.length, frame.expectOk);
        if (wait)
            engine.WaitIdle(500);
    }

    // The wait of the main window: the UI goes on meanwhile.
    bool PumpWait(int ms) override {
        ++pumpWaits;
        QElapsedTimer t;
        t.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        while (t.elapsed() < ms);
        return pumpResult;
    }

    // ScanPageHost
    vyx::ScanRig& PrepareScanRig() override {
        rig.setLink(true, 0x70, 0, 200);
        return rig;
    }
    vyx::ScanRecorder& ScanRecorderOnUi() override { return recorder; }
    vyx::ScanPlayer& ScanPlayerOnUi() override { return player; }
    bool AudioRecorderOn() override { return recorderOn; }
    QString BankName(int bank) override { return QStringLiteral("Bank%1").arg(bank); }
    void EnablePolling(bool on) override { pollingCalls << on; }
    bool PollingEnabled() override { return pollingCalls.isEmpty() ? false : pollingCalls.last(); }
    int ReplyWaitMs() override { return 200; }
    QString ToneFieldText(int field) override { return field == 2 ? QStringLiteral("023") : QStringLiteral("88.5"); }
    int VfoInUse() override { return 0; }
    QString MainCaption() override { return QStringLiteral("IC7000VYX test"); }

    // (cmd, sub) of every frame the radio received, as "1A 05", "0E 02", "03".
    QStringList commandsSeen() const {
        QStringList out;
        for (const QByteArray& f : sim.framesForRig())
            out << (f.size() > 6 ? f.mid(4, 2).toHex(' ').toUpper() : f.mid(4, 1).toHex(' ').toUpper());
        return out;
    }

    vyxsim::SimulatedRig sim;
    vyx::CGestCommand engine;
    vyx::RigState state;
    ParsingWindow window{engine, state};
    vyx::EngineScanRig rig{engine, state};
    FakeScanRecorder recorder;
    FakePlayer player;
    bool recorderOn = true;
    QList<bool> pollingCalls;
};

}  // namespace vyxtest
