#pragma once
// The connection set-up of the main window without the window: reads the link settings, tears
// the old link down, binds and starts a rig driver or opens the CAT port with one of the two
// serial engines, configures and starts the command engine, and measures the link delay.
//
// The main window owns one ConnectionSetup next to its command engine and debug log, and gives
// it the few window services it needs through ConnectionHost. Everything here runs on the UI
// thread. How the main window uses it:
//
//   start-up:   r = LoadSettings(0); while r is 2 or 3: r = LoadSettings(r == 2 ? 1 : 0);
//               r 0: message 102 "Configuration not valid." and end; r -1: end without a message;
//               otherwise (link up, maybe off line) build the windows, then unless offline():
//               ApplyLinkDelay(MeasureLinkDelay()) (false: the user chose Exit).
//   Sync:       while offline: LoadSettings(0), then ApplyLinkDelay(MeasureLinkDelay()).
//   re-setup:   LoadSettings(1) runs the setup dialog, then LoadSettings(0).
//   shutdown:   stop the engine, then ClosePorts(); FreeRigDriver() at the very end.
//   remote control: OpenAuxPort / CloseAuxPort / SetLine for the auxiliary and the CAT port.
//
// A COM number maps to a device path (SerialPortMap): a path set in the INI section
// [SerialDevices] as "COM<n>=<path>" wins (a pseudo-terminal, a fixed device name); otherwise the
// system's ports are numbered from COM1.
#include "app/CivTransport.h"
#include "app/RigDriver.h"
#include "app/SerialEx.h"
#include "app/SerialFrameRing.h"
#include "app/SerialPort.h"

#include <QString>

#include <cstdint>
#include <memory>

class CIni;
class QObject;

namespace vyx {

class CGestCommand;
class CommandEngineWindow;
class DebugLog;

// The result of LoadSettings.
enum ConnectionResult : int {
    CONNECTION_END_PROGRAM = -1,  // the driver's own Exit: end without a message
    CONNECTION_NOT_VALID = 0,     // message 102, then the end
    CONNECTION_LINK_UP = 1,       // also off line
    CONNECTION_SETUP_FIRST = 2,   // run the setup dialog, then try again
    CONNECTION_TRY_AGAIN = 3,     // the setup dialog has just run
};

// CNoPort's choices.
enum NoPortChoice : int { NOPORT_EXIT = 1, NOPORT_SETUP = 2, NOPORT_OFFLINE = 3 };

// Settings that LoadSettings reads for the link and for the front panel.
struct ConnectionSettings {
    // Read on every call.
    int fontSize = 26;
    bool showQuickSet = true, showAudioRec = true, showPtt = true;
    int background[3] = {0, 0, 0};
    int text[3] = {90, 230, 90};
    int checkedOn[3] = {255, 0, 0};
    int comPort = 0;
    QString driver;
    int rigAddress = 0;
    int rigModel = 0;
    // Read once the configuration is valid.
    int baudRate = 19200;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
    int rtsControl = 1;
    int dtrControl = 1;
    bool useSerialPort = false;
    QString pttModeText = QStringLiteral("RTTY");
    int pttPower = 20;
    QString pttCopyOn = QStringLiteral("@[on]@");
    QString pttCopyOff = QStringLiteral("@[off]@");
    int pttFront = 0;
    int pttKey = 0;
    int tuneSeconds = 5;
    QString logPath;
    QString callSign = QStringLiteral("OSTREL");
    int utcOffsetHours = 127;  // 127: AUTO
    int sMeterLower = 0;
    int sMeterDivisor = 15;
    int idlePeriodMs = 200;
    int clusterAutoMode = 1;
    std::uint8_t clusterDecimal = 46;
    int clusterMultiplier = 1000;
    int tempMemoryNumber = 99;
    int tempMemoryBank = 5;
    bool syncClockAtStart = false;
    bool toolTipsOn = true;
    int updateCheckDays = 30;
    std::uint8_t lastUpdateCheck[8] = {};
    int audioRecorderMode = 2;
    bool recorderInFront = false;

    bool operator==(const ConnectionSettings&) const = default;
};

// How a progress window of a long operation looks: whether its status line shows the position
// after the text, and whether its Abort button is there to press, there but disabled, or hidden.
enum class ProgressAbort { Offered, Disabled, Hidden };
struct ProgressLook {
    bool showPosition = true;
    ProgressAbort abort = ProgressAbort::Offered;
};

// The window services the set-up uses. Everything runs on the UI thread.
class ConnectionHost {
public:
    virtual ~ConnectionHost() = default;

    // A translated string-table text, and a message box (Windows MB_ styles; returns IDYES...).
    virtual QString Text(int stringId) = 0;
    virtual int MessageBox(const QString& text, unsigned style) = 0;
    virtual void RunSetupDialog() = 0;
    // CNoPort for a port number, with or without its Setup button; returns a NoPortChoice.
    virtual int ShowNoPort(int port, bool withSetup) = 0;

    // The first block was read (font size of the main display).
    virtual void ApplyFirstSettings(const ConnectionSettings&) = 0;
    // The second block was read: mode list, colour scheme, compact window, meters to zero.
    virtual void ApplyPanelSettings(const ConnectionSettings&) = 0;
    // "OFF LINE" in the main display.
    virtual void ShowOffline() = 0;
    // The delay field (static 1319): "%d ms" or empty.
    virtual void ShowDelay(const QString&) = 0;
    virtual QString VersionText() = 0;

    // Local audio support: the audio settings dialog, the recorder's engine opened (0: ready),
    // the saved recording format given to it, and the recorder and voice keyer set up for the
    // audio recorder mode (0 off) and the recorder's place in front.
    virtual void RunAudioSettings() = 0;
    virtual int InitWaveEngine() = 0;
    virtual void LoadRecordingFormat() = 0;
    virtual void SetUpRecorder(int audioRecorderMode, bool inFront) = 0;

    // Polling, the windows placed after a set-up, and the frequency read of the link test
    // (SendCommand 03 without waiting).
    virtual void EnablePolling(bool on) = 0;
    virtual bool PollingEnabled() const = 0;
    // Places the floating windows (PTT, recorder, quick set) after a set-up.
    virtual void PlaceWindows() = 0;
    virtual void SendFrequencyRead() = 0;

    // Waits: pumping the UI thread's messages (the program's one wait), the closing flag.
    virtual void PumpWait(int ms) = 0;
    virtual bool Closing() const = 0;

    // The progress window of the link test.
    virtual void OpenProgress(int low, int high, const QString& status, ProgressLook look) = 0;
    virtual void SetProgress(int pos) = 0;
    virtual bool ProgressCancelled() = 0;
    virtual void CloseProgress() = 0;

    // Serial engine messages while no command engine takes the frames (WM_CIV_FRAME: the bytes
    // of one ring slot, length 0 for a slot discarded for its length) and the posted
    // WM_SERIAL_* messages.
    virtual void OnCivFrame(const std::uint8_t* bytes, int length) = 0;
    virtual void OnSerialMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // The driver's messages that reach the window: a byte count outside 1..256 (the set-up has
    // written the debug log's line), help.
    virtual void OnDriverReceiveError() = 0;
    virtual void OnDriverHelp(int context) = 0;
    // The driver's audio: a block to record, or the format block of what it delivers.
    virtual void OnDriverAudioData(const std::uint8_t* bytes, int length) = 0;
    virtual void OnDriverAudioFormat(const std::uint8_t* block, int length) = 0;
};

// DrvSendCommand as the command engine's transport.
class RigDriverTransport : public CivTransport {
public:
    bool SendFrame(const std::uint8_t* frame, int length) override;
};

class ConnectionSetup {
public:
    // `window` is an object of the UI thread (the main window); the engine and the log are the
    // main window's.
    ConnectionSetup(ConnectionHost& host, CIni& ini, CGestCommand& engine, DebugLog& log,
                    CommandEngineWindow* engineWindow, QObject* window);
    ~ConnectionSetup();
    ConnectionSetup(const ConnectionSetup&) = delete;
    ConnectionSetup& operator=(const ConnectionSetup&) = delete;

    ConnectionResult LoadSettings(int runSetupFirst);
    // The link delay in ms, or -1 when the measurement failed or was aborted.
    int MeasureLinkDelay(int ignored = 0);
    // What the callers do with the measured delay: a delay of 0 or more becomes the reply wait
    // and, doubled, the idle period (written to the INI and given to the engine); -1 opens
    // CNoPort without Setup. Returns false when the user chose Exit.
    bool ApplyLinkDelay(int delayMs);
    bool OpenCatPort();
    void ClosePorts();
    // With a driver: whether it reports a connection; otherwise true.
    bool IsLinkUp() const;

    // The auxiliary port that other programs open, with the CAT port's engine and line settings
    // and both lines off; it serves only its DTR and RTS lines. Returns 0 opened (or handed to
    // the driver), 1 no port number, 2 the CAT port's number, 3 already open, 4 failed to open
    // (also when the driver refuses it).
    int OpenAuxPort(int port);
    void CloseAuxPort();
    int auxPortNumber() const { return auxPortNumber_; }
    // Sets the DTR (dtr true) or RTS line control of the auxiliary (selector 0) or the CAT port
    // (selector 1); RTS only on the CAT port. With a driver the request goes to the driver.
    // 0 when set, -1 when there is no such port or the line could not be set.
    int SetLine(bool dtr, int selector, int value);

    // The INI section that maps COM numbers to device paths.
    static void UseSerialDeviceSettings(CIni* ini);

    const ConnectionSettings& settings() const { return settings_; }
    int replyWaitMs() const { return replyWaitMs_; }
    int idlePeriodMs() const { return settings_.idlePeriodMs; }
    bool offline() const { return offline_; }
    void setOffline(bool on) { offline_ = on; }
    bool driverMode() const { return driverMode_; }
    bool driverHasAudio() const { return driverHasAudio_; }
    bool driverHasPtt() const { return driverHasPtt_; }
    bool driverRecording() const { return driverRecording_; }
    bool driverSetupDone() const { return driverSetupDone_; }
    bool dummyDriver() const { return dummyDriver_; }
    bool logOn() const { return logOn_; }
    bool linkTestRunning() const { return linkTestRunning_; }
    bool readingAll() const { return readingAll_; }
    int audioRecorderMode() const { return audioRecorderMode_; }
    int comPort() const { return settings_.comPort; }
    bool useSerialPort() const { return settings_.useSerialPort; }
    CSerialPort* catSerialPort() const { return catSerialPort_.get(); }
    CSerialEx* catSerialEx() const { return catSerialEx_.get(); }
    CSerialPort* auxSerialPort() const { return auxSerialPort_.get(); }
    CSerialEx* auxSerialEx() const { return auxSerialEx_.get(); }
    RigDriverHostWindow& driverHost() { return *driverHost_; }

    // A measurement whose five reads take under 5 ms is not believed and runs again, at most
    // this many times in all; then the link gets the fallback delay.
    static constexpr int kMaxMeasureRuns = 5;
    static constexpr int kMinBelievableDelayMs = 5;
    // Below this total the five reads are not believed (tests raise it to reach that path with
    // reads that were really answered).
    void setMinBelievableDelayMs(int ms) { minBelievableDelayMs_ = ms; }
    static constexpr int kFallbackDelayMs = 100;
    static constexpr int kDummyDelayMs = 100;

private:
    enum class Wait { Idle, TimedOut, Aborted };
    void readFirstBlock();
    void readSecondBlock();
    int askDriverError();
    int startDriver();
    void prepareLocalAudio();
    bool disableLocalRecorder();
    int measureOnce(bool pollingWas);
    Wait waitEngineIdle();
    void endMeasurement(bool pollingWas, bool restartAudio = true);
    void stopEngine();
    void deletePort(std::unique_ptr<CSerialPort>& port);
    void deletePort(std::unique_ptr<CSerialEx>& port);

    ConnectionHost& host_;
    CIni& ini_;
    CGestCommand& engine_;
    DebugLog& log_;
    CommandEngineWindow* engineWindow_;
    QObject* window_;
    ConnectionSettings settings_;
    std::unique_ptr<WindowSerialOwner> serialOwner_;
    std::unique_ptr<RigDriverHostWindow> driverHost_;
    RigDriverTransport driverTransport_;
    std::unique_ptr<CSerialPort> catSerialPort_;
    std::unique_ptr<CSerialEx> catSerialEx_;
    std::unique_ptr<CSerialPort> auxSerialPort_;
    std::unique_ptr<CSerialEx> auxSerialEx_;

    int replyWaitMs_ = 1000;
    bool offline_ = false;
    bool driverMode_ = false;
    bool driverHasAudio_ = false;
    bool driverHasPtt_ = false;
    bool driverRecording_ = false;
    bool driverSetupDone_ = false;
    bool dummyDriver_ = false;
    bool logOn_ = false;
    bool linkTestRunning_ = true;
    bool readingAll_ = false;
    int audioRecorderMode_ = 2;
    int auxPortNumber_ = 0;
    int minBelievableDelayMs_ = kMinBelievableDelayMs;
};

}  // namespace vyx
