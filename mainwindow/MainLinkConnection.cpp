// The main window's link through the connection set-up of the link layer.
#include "app/GestCommand.h"
#include "app/RigDriver.h"
#include "mainwindow/MainLink.h"
#include "platform/EndMark.h"

namespace vyx {
namespace {

// Each MainLink call passes to the one ConnectionSetup this object owns, except the driver's key,
// which goes straight to the loaded driver's table. The engine reference serves only
// ReleaseDriver, which asks whether the engine's stop overran.
class ConnectionLink : public MainLink {
public:
    ConnectionLink(ConnectionHost& host, CIni& ini, CGestCommand& engine, DebugLog& log,
                   CommandEngineWindow* engineWindow, QObject* window)
        : setup_(host, ini, engine, log, engineWindow, window), engine_(engine) {}

    int LoadSettings(int runSetupFirst) override { return setup_.LoadSettings(runSetupFirst); }
    int MeasureLinkDelay() override { return setup_.MeasureLinkDelay(); }
    void ClosePorts() override { setup_.ClosePorts(); }
    // A link counts as present when driver mode is on or either CAT port object exists, whether or
    // not it is up.
    bool HasLink() const override {
        return setup_.driverMode() || setup_.catSerialPort() != nullptr || setup_.catSerialEx() != nullptr;
    }
    bool IsLinkUp() const override { return setup_.IsLinkUp(); }
    bool DriverMode() const override { return setup_.driverMode(); }
    // Audio and recording are only reported in driver mode, so what the set-up holds for a driver
    // does not show while a COM port carries the link.
    bool DriverHasAudio() const override { return setup_.driverMode() && setup_.driverHasAudio(); }
    bool DriverRecording() const override { return setup_.driverMode() && setup_.driverRecording(); }
    bool DummyDriver() const override { return setup_.dummyDriver(); }
    bool DriverSetupDone() const override { return setup_.driverSetupDone(); }
    bool Offline() const override { return setup_.offline(); }
    void SetOffline(bool on) override { setup_.setOffline(on); }
    int ReplyWaitMs() const override { return setup_.replyWaitMs(); }
    int AudioRecorderMode() const override { return setup_.audioRecorderMode(); }
    bool LogOn() const override { return setup_.logOn(); }
    const ConnectionSettings& Settings() const override { return setup_.settings(); }
    void ReleaseDriver() override {
        // Outside driver mode there is nothing to stop, so stopped is true. Otherwise it is the
        // driver host's answer. The library is freed only when that stop finished and the engine's
        // stop did not overrun.
        const bool stopped = !setup_.driverMode() || setup_.driverHost().StopDriver();
        // A driver call that never returned keeps the engine's thread inside the library: it
        // stays loaded, since the code under that thread must not go away. So does a driver
        // whose stop still runs (on another thread, or further up this one).
        if (stopped && !engine_.StopOverran()) FreeRigDriver();
    }

    // Unlike ReleaseDriver, the library stays bound. Outside driver mode this does nothing.
    void StopDriver() override {
        if (setup_.driverMode()) setup_.driverHost().StopDriver();
    }

    bool DriverHasPtt() const override { return setup_.driverMode() && setup_.driverHasPtt(); }
    void DriverPtt(bool on) override {
        // With no library bound or no DrvPTT entry the call does nothing. A key is noted with
        // endmark before the driver is asked to key; a release notes nothing.
        if (!RigDriverLoaded() || !g_rigDriver.DrvPTT) return;
        if (on) vyx::endmark::notePress();
        g_rigDriver.DrvPTT(on ? 1 : 0);
    }
    int OpenAuxPort(int port) override { return setup_.OpenAuxPort(port); }
    void CloseAuxPort() override { setup_.CloseAuxPort(); }
    int AuxPortNumber() const override { return setup_.auxPortNumber(); }
    int SetLine(bool dtr, int selector, int value) override { return setup_.SetLine(dtr, selector, value); }

private:
    ConnectionSetup setup_;
    CGestCommand& engine_;
};

}  // namespace

// This build always returns a link; the build without the connection set-up returns null.
std::unique_ptr<MainLink> makeConnectionLink(ConnectionHost& host, CIni& ini, CGestCommand& engine, DebugLog& log,
                                             CommandEngineWindow* engineWindow, QObject* window) {
    return std::make_unique<ConnectionLink>(host, ini, engine, log, engineWindow, window);
}

}  // namespace vyx
