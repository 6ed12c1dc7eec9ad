#pragma once
// The main window's link to the radio behind one small interface: the connection set-up
// (COM port or rig driver), the link-delay measurement, closing the ports and the driver's
// connection state. The window runs the same start-up, timer, Sync, re-setup and shutdown
// whatever carries the link; tests put the simulated transceiver behind it in process.
#include "app/ConnectionSetup.h"

#include <memory>

class CIni;
class QObject;

namespace vyx {

class CGestCommand;
class CommandEngineWindow;
class DebugLog;

class MainLink {
public:
    virtual ~MainLink() = default;

    // The connection set-up: a ConnectionResult. It tears the old link down, opens the new one
    // and starts the command engine (not when it ends off line).
    virtual int LoadSettings(int runSetupFirst) = 0;
    // The link delay in ms, or -1 when the radio did not answer.
    virtual int MeasureLinkDelay() = 0;
    virtual void ClosePorts() = 0;
    // A CAT port object or a rig driver carries the link.
    virtual bool HasLink() const = 0;
    // With a driver: whether it reports a connection; otherwise true.
    virtual bool IsLinkUp() const = 0;
    virtual bool DriverMode() const = 0;
    // The driver delivers the audio itself (DrvIsSupportAudio), and records at the remote
    // station (a DrvInit result of 10 or more).
    virtual bool DriverHasAudio() const = 0;
    virtual bool DriverRecording() const = 0;
    virtual bool DummyDriver() const = 0;
    // The configuration test of the set-up ran the setup dialog and it was confirmed.
    virtual bool DriverSetupDone() const = 0;
    virtual bool Offline() const = 0;
    virtual void SetOffline(bool on) = 0;
    virtual int ReplyWaitMs() const = 0;
    virtual int AudioRecorderMode() const = 0;
    virtual bool LogOn() const = 0;
    virtual const ConnectionSettings& Settings() const = 0;
    // DrvStop of a driver still running, then the library is freed (end of the program).
    virtual void ReleaseDriver() = 0;
    // DrvStop of a driver still running, its threads' hand-over to the window stopped; the
    // library stays bound (the end of the process, possibly from inside a call into it).
    virtual void StopDriver() = 0;

    // The driver carrying the link keys the transmitter itself (DrvIsSupportPTT), and its key.
    virtual bool DriverHasPtt() const = 0;
    virtual void DriverPtt(bool on) = 0;
    // The auxiliary port other programs open for its DTR and RTS lines: 0 opened (or handed to
    // the driver), 1 no port number, 2 the CAT port's number, 3 already open, 4 not opened.
    virtual int OpenAuxPort(int port) = 0;
    virtual void CloseAuxPort() = 0;
    virtual int AuxPortNumber() const = 0;
    // DTR (dtr true) or RTS line control of the auxiliary (selector 0) or the CAT port
    // (selector 1): 0 set, -1 no such port or not set.
    virtual int SetLine(bool dtr, int selector, int value) = 0;
};

// The program's link: ConnectionSetup. Null when this build has no connection set-up.
std::unique_ptr<MainLink> makeConnectionLink(ConnectionHost& host, CIni& ini, CGestCommand& engine, DebugLog& log,
                                             CommandEngineWindow* engineWindow, QObject* window);

}  // namespace vyx
