#pragma once
// The main window's link to the simulated transceiver in process: the connection set-up starts
// the real command engine writing to the simulator, whose frames come back to the engine as a
// serial engine would hand them over.
#include "mainwindow/IC7000VYXDlg.h"
#include "simulator/SimulatedRig.h"

#include <QElapsedTimer>
#include <QStringList>

#include <functional>

namespace vyxtest {

class SimLink : public vyx::MainLink {
public:
    SimLink(CIC7000VYXDlg& dialog, vyxsim::SimulatedRig& sim) : dialog_(dialog), sim_(sim) {
        settings_.rigAddress = sim.address();
        settings_.rigModel = sim.model() == vyxsim::RigModel::IC7100 ? 1 : 0;
        settings_.tempMemoryNumber = -1;
        settings_.syncClockAtStart = false;
        settings_.updateCheckDays = 0;
    }

    // Results the next set-ups give, in turn (empty: link up).
    QList<int> results;
    bool driverMode = false;
    bool driverAudio = false;
    bool driverRecording = false;
    bool linkUp = true;
    // The set-ups leave the link off line (the port did not open and the user chose to work off
    // line, or the driver starts off line).
    bool offlineAfterLoad = false;
    bool setupDone = false;
    bool logOn = false;  // the test opened the window's debug log
    // The delay the measurement finds, as on a link slower than the simulator (0: the time the
    // read took).
    int measuredDelayMs = 0;
    int loadCount = 0;
    QStringList events;

    int LoadSettings(int runSetupFirst) override {
        ++loadCount;
        events << QStringLiteral("load %1").arg(runSetupFirst);
        if (runSetupFirst) dialog_.RunSetupDialog();
        const int result = results.isEmpty() ? vyx::CONNECTION_LINK_UP : results.takeFirst();
        if (result != vyx::CONNECTION_LINK_UP) return result;
        ClosePorts();
        dialog_.ApplyPanelSettings(settings_);
        offline_ = offlineAfterLoad;
        sim_.setFrameSink(&dialog_.commandThread);
        dialog_.commandThread.Configure(&dialog_, &dialog_, false, settings_.idlePeriodMs, 300, sim_.address(),
                                        nullptr, driverMode);
        if (!dialog_.commandThread.Start(&sim_)) return vyx::CONNECTION_END_PROGRAM;
        open_ = true;
        return result;
    }
    int MeasureLinkDelay() override {
        events << QStringLiteral("measure");
        // Off line the measurement is aborted, as the program's own is; without a link no read
        // is answered.
        if (offline_ || !open_) return -1;
        QElapsedTimer t;
        t.start();
        dialog_.SendFrequencyRead();
        const bool idle = dialog_.waitFor(2000, [this] { return dialog_.engineIdle(); });
        if (!idle || sim_.fault() != vyxsim::Fault::None) return -1;
        return measuredDelayMs > 0 ? measuredDelayMs : int(std::max<qint64>(t.elapsed(), 10));
    }
    void ClosePorts() override {
        if (open_) events << QStringLiteral("close ports");
        open_ = false;
        sim_.setFrameSink(nullptr);
    }
    bool HasLink() const override { return open_; }
    bool IsLinkUp() const override { return linkUp; }
    bool DriverMode() const override { return driverMode; }
    bool DriverHasAudio() const override { return driverMode && driverAudio; }
    bool DriverRecording() const override { return driverMode && driverRecording; }
    bool DummyDriver() const override { return false; }
    bool DriverSetupDone() const override { return setupDone; }
    bool Offline() const override { return offline_; }
    void SetOffline(bool on) override { offline_ = on; }
    int ReplyWaitMs() const override { return 300; }
    int AudioRecorderMode() const override { return 0; }
    bool LogOn() const override { return logOn; }
    const vyx::ConnectionSettings& Settings() const override { return settings_; }
    void ReleaseDriver() override { events << QStringLiteral("release driver"); }
    void StopDriver() override { events << QStringLiteral("stop driver"); }
    // A driver that keys the rig itself: its key is recorded.
    bool DriverHasPtt() const override { return driverMode && driverPtt; }
    void DriverPtt(bool on) override { events << QStringLiteral("driver ptt %1").arg(on ? 1 : 0); }
    // The auxiliary port is the link layer's: here no port opens.
    int OpenAuxPort(int port) override { return port < 1 ? 1 : 4; }
    void CloseAuxPort() override {}
    int AuxPortNumber() const override { return 0; }
    int SetLine(bool, int, int) override { return -1; }
    bool driverPtt = false;

    vyx::ConnectionSettings settings_;

private:
    CIC7000VYXDlg& dialog_;
    vyxsim::SimulatedRig& sim_;
    bool open_ = false;
    bool offline_ = true;
};

}  // namespace vyxtest
