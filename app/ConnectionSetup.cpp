#include "app/ConnectionSetup.h"

#include "app/DebugLog.h"
#include "app/GestCommand.h"
#include "app/SerialTty.h"
#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "shared/PumpWait.h"
#include "shared/SettingKeys.h"

#include <QObject>

#include <algorithm>
#include <chrono>
#include <climits>

namespace vyx {

namespace {

const QString kSetup = QStringLiteral("Setup");

// String-table ids of the set-up's questions and texts.
enum : int {
    IDS_CONFIG_NOT_VALID_SET_NOW = 104,
    IDS_SPEED_TEST = 1165,
    IDS_AUDIO_INIT_ERROR = 1259,
    IDS_CHANGE_AUDIO = 1265,
    IDS_DRIVER_ERROR_SET_NOW = 1305,
};

// Event mask of the CAT port with the CSerialPort engine: received character, transmit buffer
// empty, CTS and DSR changes; of the auxiliary port: received character and CTS change.
constexpr std::uint32_t kCatEventMask = 0x1D;
constexpr std::uint32_t kAuxEventMask = 0x09;
constexpr int kQueueSize = 512;

// How long the link test waits for the engine to drain or to settle one read.
constexpr int kEngineWaitMs = 5000;
constexpr int kEngineWaitSliceMs = 50;
constexpr int kMeasurePauseMs = 1000;

// The decimal number a text begins with (after blanks, with an optional sign); 0 when none.
int leadingNumber(const QString& text) {
    int i = 0;
    while (i < text.size() && text.at(i).isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        negative = text.at(i++) == QLatin1Char('-');
    long long n = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        n = std::min<long long>(n * 10 + (text.at(i).unicode() - '0'), INT_MAX);
    return int(negative ? -n : n);
}

}  // namespace

bool RigDriverTransport::SendFrame(const std::uint8_t* frame, int length) {
    if (!g_rigDriver.module || !g_rigDriver.DrvSendCommand) return false;
    return g_rigDriver.DrvSendCommand(frame, length) != 0;
}

void ConnectionSetup::UseSerialDeviceSettings(CIni* ini) {
    if (!ini) {
        SerialPortMap::setUserPathSource(nullptr);
        return;
    }
    const CIni copy = *ini;
    SerialPortMap::setUserPathSource([copy](int comNumber) {
        return copy.GetString(QStringLiteral("SerialDevices"), QStringLiteral("COM%1").arg(comNumber), QString()).trimmed();
    });
}

ConnectionSetup::ConnectionSetup(ConnectionHost& host, CIni& ini, CGestCommand& engine, DebugLog& log,
                                 CommandEngineWindow* engineWindow, QObject* window)
    : host_(host), ini_(ini), engine_(engine), log_(log), engineWindow_(engineWindow), window_(window) {
    serialOwner_ = std::make_unique<WindowSerialOwner>(
        window,
        [this](const std::uint8_t* bytes, int length) { host_.OnCivFrame(bytes, length); },
        [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
            host_.OnSerialMessage(message, wParam, lParam);
        },
        // Of the port objects' notices the main window acts on the line error alone; the others
        // (a CTS notice comes with every chunk the line delivers) would only wake it.
        std::vector<unsigned>{WM_SERIAL_ERROR});
    RigDriverHostWindow::Handlers h;
    h.pushReceived = [this](const std::uint8_t* bytes, int length) { engine_.PushReceived(bytes, length); };
    h.receiveError = [this] {
        if (logOn_) log_.WriteReceiveError();
        host_.OnDriverReceiveError();
    };
    h.recorderOn = [this] { return audioRecorderMode_ != 0; };
    h.audioData = [this](const std::uint8_t* bytes, int length) { host_.OnDriverAudioData(bytes, length); };
    h.audioFormat = [this](const std::uint8_t* bytes, int length) { host_.OnDriverAudioFormat(bytes, length); };
    h.help = [this](int context) { host_.OnDriverHelp(context); };
    driverHost_ = std::make_unique<RigDriverHostWindow>(window, std::move(h));
    UseSerialDeviceSettings(&ini_);
}

ConnectionSetup::~ConnectionSetup() {
    // The engine may still write to a port object or to the driver: it stops first.
    stopEngine();
    if (GetCivFrameSink() == &engine_) SetCivFrameSink(nullptr);
    serialOwner_->stop();
    ClosePorts();
    if (driverMode_) {
        driverHost_->StopDriver();
        driverMode_ = false;
    }
    UseSerialDeviceSettings(nullptr);
}

void ConnectionSetup::stopEngine() {
    // An engine that already overran a stop (stuck in a driver call) is not waited for again.
    if (engine_.IsRunning() || (engine_.HasThread() && !engine_.StopOverran())) engine_.Stop(true);
}

// ---- settings ----

void ConnectionSetup::readFirstBlock() {
    ConnectionSettings& s = settings_;
    s.fontSize = ini_.GetInt(kSetup, QStringLiteral("FontSize"), 26);
    s.showQuickSet = ini_.GetInt(kSetup, QStringLiteral("QuickSet"), 1) != 0;
    s.showAudioRec = ini_.GetInt(kSetup, QStringLiteral("AudioRec"), 1) != 0;
    s.showPtt = ini_.GetInt(kSetup, QStringLiteral("PTT"), 1) != 0;
    setting::read(ini_, setting::kBackgroundColour, s.background);
    setting::read(ini_, setting::kTextColour, s.text);
    setting::read(ini_, setting::kCheckedColour, s.checkedOn);
    s.comPort = setting::read(ini_, setting::kPort);
    s.driver = setting::read(ini_, setting::kDriver);
    // 0 without the key: not configured, which the configuration test asks about.
    s.rigAddress = ini_.GetInt(kSetup, QStringLiteral("Indirizzo"), 0) & 0xFF;
    s.rigModel = setting::read(ini_, setting::kModel);
}

void ConnectionSetup::readSecondBlock() {
    using namespace setting;
    ConnectionSettings& s = settings_;
    // The same default as the configuration test: with Porta absent a configured driver is used,
    // never COM1.
    s.comPort = read(ini_, kPort);
    s.baudRate = read(ini_, kBaud);
    s.dataBits = read(ini_, kDataBits);
    const QString parity = read(ini_, kParity);
    s.parity = parity.isEmpty() ? 'N' : char(parity.at(0).toLatin1());
    s.stopBits = read(ini_, kStopBits);
    s.rtsControl = read(ini_, kRts);
    s.dtrControl = read(ini_, kDtr);
    s.useSerialPort = read(ini_, kPortMode) != 0;
    s.pttModeText = read(ini_, kTuneMode);
    s.pttPower = read(ini_, kTunePower);
    s.pttCopyOn = read(ini_, kPttCopyOn);
    s.pttCopyOff = read(ini_, kPttCopyOff);
    s.pttFront = read(ini_, kPttFront);
    s.pttKey = read(ini_, kPttKey);
    s.tuneSeconds = read(ini_, kTuneSeconds);
    s.logPath = read(ini_, kLogPath);
    s.callSign = ini_.GetString(kSetup, QStringLiteral("Nominativo"), QStringLiteral("OSTREL"));
    const QString utc = read(ini_, kUtcOffset);
    s.utcOffsetHours = utc == QLatin1String("AUTO") ? 127 : leadingNumber(utc);
    s.sMeterLower = read(ini_, kSMeterFloor);
    s.sMeterDivisor = read(ini_, kSMeterDivisor);
    s.idlePeriodMs = read(ini_, kSMeterRefresh);
    s.clusterAutoMode = read(ini_, kClusterAutoMode);
    s.clusterDecimal = std::uint8_t(read(ini_, kClusterDecimal));
    s.clusterMultiplier = read(ini_, kClusterMultiplier);
    if (read(ini_, kUseTempMemory) != 0) {
        s.tempMemoryNumber = 99;
        s.tempMemoryBank = 5;
    } else {
        s.tempMemoryNumber = -1;
    }
    s.syncClockAtStart = read(ini_, kSyncClock) != 0;
    s.toolTipsOn = read(ini_, kToolTips) != 0;
    s.updateCheckDays = read(ini_, kUpdateDays);
    std::fill(std::begin(s.lastUpdateCheck), std::end(s.lastUpdateCheck), 0);
    ini_.GetHex8(QStringLiteral("UltimoCheckUpd"), s.lastUpdateCheck);
    s.audioRecorderMode = read(ini_, kAudioRecorderMode);
    s.recorderInFront = ini_.GetInt(QStringLiteral("AudioRecorder"), QStringLiteral("Front"), 0) != 0;
}

// ---- LoadSettings ----

ConnectionResult ConnectionSetup::LoadSettings(int runSetupFirst) {
    readFirstBlock();
    host_.ApplyFirstSettings(settings_);
    if (runSetupFirst) {
        host_.RunSetupDialog();
        return CONNECTION_TRY_AGAIN;
    }

    auto valid = [this] {
        return !(settings_.comPort == 0 && settings_.driver.isEmpty()) && settings_.rigAddress != 0;
    };
    if (!valid()) {
        if (host_.MessageBox(host_.Text(IDS_CONFIG_NOT_VALID_SET_NOW), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            driverSetupDone_ = true;
            host_.RunSetupDialog();
            // Tried again: a setup that changed nothing brings the question back, and No ends.
            return CONNECTION_TRY_AGAIN;
        }
        return CONNECTION_NOT_VALID;
    }

    readSecondBlock();
    replyWaitMs_ = 1000;
    host_.ApplyPanelSettings(settings_);

    // Tear down whatever link there was.
    ClosePorts();
    offline_ = false;
    driverMode_ = false;
    driverHasAudio_ = driverHasPtt_ = driverRecording_ = false;
    dummyDriver_ = false;

    if (settings_.comPort == 0) {
        const int r = startDriver();
        if (r != CONNECTION_LINK_UP) return ConnectionResult(r);
    }

    audioRecorderMode_ = settings_.audioRecorderMode;
    if (driverRecording_ && disableLocalRecorder()) audioRecorderMode_ = 0;

    if (!driverMode_ && !OpenCatPort()) {
        switch (host_.ShowNoPort(settings_.comPort, true)) {
        case NOPORT_SETUP: return CONNECTION_SETUP_FIRST;
        case NOPORT_OFFLINE:
            offline_ = true;
            host_.ShowOffline();
            break;
        default: return CONNECTION_NOT_VALID;
        }
    }

    if (!(driverMode_ && driverHasAudio_)) prepareLocalAudio();
    host_.SetUpRecorder(audioRecorderMode_, settings_.recorderInFront);

    // The debug log is created anew by every set-up that names one.
    log_.Close();
    logOn_ = false;
    if (!settings_.logPath.isEmpty() && log_.Open(settings_.logPath)) {
        logOn_ = true;
        log_.WriteHeader(settings_.rigModel, host_.VersionText(), settings_.comPort, settings_.baudRate,
                         settings_.dataBits, settings_.parity, settings_.stopBits, settings_.rtsControl,
                         settings_.dtrControl, replyWaitMs_);
    }

    host_.EnablePolling(false);
    stopEngine();
    engine_.Configure(engineWindow_, window_, settings_.useSerialPort, settings_.idlePeriodMs, replyWaitMs_,
                      settings_.rigAddress, logOn_ ? &log_ : nullptr, driverMode_);
    CivTransport* transport = nullptr;
    if (catSerialPort_) {
        transport = catSerialPort_.get();
    } else if (catSerialEx_) {
        transport = catSerialEx_.get();
    } else if (driverMode_ && !offline_) {
        transport = &driverTransport_;
    }
    engine_.Start(transport);
    if (catSerialPort_ || catSerialEx_) SetCivFrameSink(&engine_);

    host_.EnablePolling(true);
    host_.PlaceWindows();
    return CONNECTION_LINK_UP;
}

int ConnectionSetup::askDriverError() {
    return host_.MessageBox(host_.Text(IDS_DRIVER_ERROR_SET_NOW), MB_YESNO | MB_ICONQUESTION) == IDYES
               ? CONNECTION_SETUP_FIRST
               : CONNECTION_NOT_VALID;
}

int ConnectionSetup::startDriver() {
    bool dummy = false;
    QString error;
    if (!LoadDriverFromSetting(settings_.driver, &dummy, &error)) {
        if (!error.isEmpty()) qWarning("rig driver not bound: %s", qPrintable(error));
        return askDriverError();
    }
    dummyDriver_ = dummy;
    int r;
    {
        const RigDriverCall call;
        r = g_rigDriver.DrvInit(driverHost_->handle(), WM_DRIVER_DATA, WM_DRIVER_AUDIO, WM_DRIVER_HELP);
    }
    if (r == -11 || r > 9) {
        driverRecording_ = true;
        r -= 10;
        if (r < 0) return CONNECTION_END_PROGRAM;
    }
    if (r == -1) return CONNECTION_END_PROGRAM;
    // 0 is the driver's failure; every other result (other negative ones too) is a start.
    if (r == 0) {
        driverHost_->StopDriver();
        return askDriverError();
    }
    driverMode_ = true;
    driverHasAudio_ = g_rigDriver.DrvIsSupportAudio() != 0;
    driverHasPtt_ = g_rigDriver.DrvIsSupportPTT() != 0;
    if (r == 4) offline_ = true;
    return CONNECTION_LINK_UP;
}

bool ConnectionSetup::disableLocalRecorder() {
    return RigDriverLoaded() && g_rigDriver.DrvDisableLocalRecorder && g_rigDriver.DrvDisableLocalRecorder() != 0;
}

void ConnectionSetup::prepareLocalAudio() {
    enum class Step { ReadMode, AskChange, StartEngine } step = Step::ReadMode;
    for (;;) {
        switch (step) {
        case Step::ReadMode:
            // Read again each time: the audio settings dialog may have changed it.
            audioRecorderMode_ = setting::read(ini_, setting::kAudioRecorderMode);
            if (driverRecording_ && disableLocalRecorder()) {
                audioRecorderMode_ = 0;
                return;
            }
            if (audioRecorderMode_ == 0) return;
            step = Step::AskChange;
            break;
        case Step::AskChange:
            if (audioRecorderMode_ == 2 &&
                host_.MessageBox(host_.Text(IDS_CHANGE_AUDIO), MB_YESNO | MB_ICONQUESTION) == IDYES) {
                host_.RunAudioSettings();
                step = Step::ReadMode;
                break;
            }
            step = Step::StartEngine;
            break;
        case Step::StartEngine:
            if (host_.InitWaveEngine() != 0) {
                const QString text = host_.Text(IDS_AUDIO_INIT_ERROR) + QLatin1Char('\n') + host_.Text(IDS_CHANGE_AUDIO);
                if (host_.MessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES) {
                    host_.RunAudioSettings();
                    step = Step::AskChange;
                    break;
                }
                audioRecorderMode_ = 0;
                return;
            }
            host_.LoadRecordingFormat();
            return;
        }
    }
}

// ---- ports ----

bool ConnectionSetup::OpenCatPort() {
    const ConnectionSettings& s = settings_;
    bool ok = false;
    if (s.useSerialPort) {
        if (catSerialPort_) return false;
        catSerialPort_ = std::make_unique<CSerialPort>();
        ok = catSerialPort_->Open(serialOwner_.get(), s.comPort, s.baudRate, s.parity, s.dataBits, s.stopBits,
                                  kCatEventMask, kQueueSize, s.rtsControl, s.dtrControl) != 0 &&
             catSerialPort_->StartEventThread();
    } else {
        if (catSerialEx_) return false;
        catSerialEx_ = std::make_unique<CSerialEx>();
        ok = catSerialEx_->OpenCiv(serialOwner_.get(), s.comPort, s.baudRate, s.parity, s.dataBits, s.stopBits,
                                   kQueueSize, kQueueSize, s.rtsControl, s.dtrControl) &&
             catSerialEx_->StartListener() == 0;
    }
    if (!ok) ClosePorts();
    return ok;
}

void ConnectionSetup::deletePort(std::unique_ptr<CSerialPort>& port) {
    if (!port) return;
    port->SuspendEventThread();
    port.reset();
}

void ConnectionSetup::deletePort(std::unique_ptr<CSerialEx>& port) {
    if (!port) return;
    port->StopListener(-1);
    port->Close();
    port.reset();
}

void ConnectionSetup::ClosePorts() {
    deletePort(auxSerialPort_);
    deletePort(auxSerialEx_);
    if (!driverMode_) auxPortNumber_ = 0;
    if (!catSerialPort_ && !catSerialEx_) {
        if (driverMode_) {
            // The engine must not call into a driver that is stopping.
            stopEngine();
            driverHost_->StopDriver();
            driverMode_ = false;
        }
        return;
    }
    // The engine writes to the CAT port object: it stops before the object goes.
    stopEngine();
    deletePort(catSerialPort_);
    deletePort(catSerialEx_);
}

bool ConnectionSetup::IsLinkUp() const {
    if (!driverMode_) return true;
    return RigDriverLoaded() && g_rigDriver.DrvIsConnected() != 0;
}

int ConnectionSetup::OpenAuxPort(int port) {
    if (auxPortNumber_ != 0) return 3;
    if (port < 1) return 1;
    if (driverMode_) {
        // The driver says whether it opened the port; a refusal leaves no port open.
        if (!g_rigDriver.DrvOpenCom || g_rigDriver.DrvOpenCom(port) == 0) return 4;
        auxPortNumber_ = port;
        return 0;
    }
    if (port == settings_.comPort) return 2;
    const ConnectionSettings& s = settings_;
    bool ok;
    if (s.useSerialPort) {
        if (auxSerialPort_) return 3;
        auxSerialPort_ = std::make_unique<CSerialPort>();
        ok = auxSerialPort_->Open(serialOwner_.get(), port, s.baudRate, s.parity, s.dataBits, s.stopBits,
                                  kAuxEventMask, kQueueSize, LINE_CONTROL_OFF, LINE_CONTROL_OFF) != 0;
        if (!ok) auxSerialPort_.reset();
    } else {
        if (auxSerialEx_) return 3;
        auxSerialEx_ = std::make_unique<CSerialEx>();
        ok = auxSerialEx_->OpenCiv(serialOwner_.get(), port, s.baudRate, s.parity, s.dataBits, s.stopBits, kQueueSize,
                                   kQueueSize, LINE_CONTROL_OFF, LINE_CONTROL_OFF);
        if (!ok) auxSerialEx_.reset();
    }
    if (!ok) return 4;
    auxPortNumber_ = port;
    return 0;
}

void ConnectionSetup::CloseAuxPort() {
    auxPortNumber_ = 0;
    if (driverMode_) {
        g_rigDriver.DrvCloseCom();
        return;
    }
    if (settings_.useSerialPort) {
        deletePort(auxSerialPort_);
    } else {
        deletePort(auxSerialEx_);
    }
}

int ConnectionSetup::SetLine(bool dtr, int selector, int value) {
    if (driverMode_) {
        // The driver's answer counts: a line it could not set is reported.
        auto setter = dtr ? g_rigDriver.DrvSetDTR : g_rigDriver.DrvSetRTS;
        if (!setter) return -1;
        return setter(selector, value) != 0 ? 0 : -1;
    }
    if (selector != 1 && !(dtr && selector == 0)) return -1;
    if (settings_.useSerialPort) {
        CSerialPort* port = selector == 0 ? auxSerialPort_.get() : catSerialPort_.get();
        if (!port) return -1;
        return (dtr ? port->SetDtrControl(value) : port->SetRtsControl(value)) ? 0 : -1;
    }
    CSerialEx* port = selector == 0 ? auxSerialEx_.get() : catSerialEx_.get();
    if (!port) return -1;
    return (dtr ? port->SetDtrControl(value) : port->SetRtsControl(value)) == 0 ? 0 : -1;
}

// ---- link delay ----

ConnectionSetup::Wait ConnectionSetup::waitEngineIdle() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kEngineWaitMs);
    auto aborted = [this] { return host_.Closing() || host_.ProgressCancelled() || offline_ || !IsLinkUp(); };
    // The program's one wait; the engine wakes it when it goes idle. In short slices, since a
    // driver that loses its connection sends no event.
    const CGestCommand::UiWaitScope engineWakes(engine_);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        switch (pumpWait(int(std::clamp<std::int64_t>(left, 0, kEngineWaitSliceMs)), [this] { return engine_.IsIdle(); },
                         aborted)) {
        case WaitEnd::Done: return Wait::Idle;
        case WaitEnd::Stopped: return Wait::Aborted;
        case WaitEnd::TimeUp: break;
        }
        if (Clock::now() >= deadline) return Wait::TimedOut;
    }
}

void ConnectionSetup::endMeasurement(bool pollingWas, bool restartAudio) {
    linkTestRunning_ = false;
    host_.EnablePolling(pollingWas);
    // The driver's audio runs again after a measurement and after a time-out; an aborted test
    // (Cancel, the program closing, the link off line or gone) leaves it stopped.
    if (restartAudio && driverMode_ && driverHasAudio_ && RigDriverLoaded()) g_rigDriver.DrvAudioStart();
    readingAll_ = false;
}

int ConnectionSetup::measureOnce(bool pollingWas) {
    host_.EnablePolling(false);
    readingAll_ = true;
    if (driverMode_ && driverHasAudio_ && RigDriverLoaded()) g_rigDriver.DrvAudioStop();

    // The status text without the position; Abort ends the test.
    host_.OpenProgress(1, 6, host_.Text(IDS_SPEED_TEST), {false, ProgressAbort::Offered});
    host_.SetProgress(1);
    struct CloseProgress {
        ConnectionHost& host;
        ~CloseProgress() { host.CloseProgress(); }
    } closer{host_};

    host_.PumpWait(kMeasurePauseMs);
    const bool engineRuns = engine_.IsRunning();
    if (engineRuns) engine_.SetTiming(10, 10000);
    Wait w = waitEngineIdle();
    if (w == Wait::TimedOut) {
        if (logOn_) log_.WriteDrainTimeout();
        endMeasurement(pollingWas);
        return -1;
    }
    if (w == Wait::Aborted) {
        endMeasurement(pollingWas, false);
        return -1;
    }

    if (engineRuns) engine_.SetTiming(1000, 10000);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        host_.SetProgress(2 + i);
        const std::uint64_t answeredBefore = engine_.AnsweredCount();
        host_.SendFrequencyRead();
        w = waitEngineIdle();
        // A read counts only when its answer arrived: one the engine gave up after its last
        // transmission left the engine idle too, but the radio did not answer it.
        if (w == Wait::Idle && engine_.AnsweredCount() == answeredBefore) w = Wait::TimedOut;
        if (w == Wait::TimedOut) {
            if (logOn_) log_.WriteTestReadTimeout();
            endMeasurement(pollingWas);
            return -1;
        }
        if (w == Wait::Aborted) {
            endMeasurement(pollingWas, false);
            return -1;
        }
    }
    const int total = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
    if (logOn_) log_.WriteMeasuredDelay(total);
    return total;
}

int ConnectionSetup::MeasureLinkDelay(int) {
    if (dummyDriver_) {
        // The callers clear the flag before the test; here it is as if the test ran at once.
        linkTestRunning_ = false;
        return kDummyDelayMs;
    }
    linkTestRunning_ = true;
    host_.ShowDelay(QString());
    const int latency = setting::read(ini_, setting::kLatency);
    if (latency >= 1) {
        host_.ShowDelay(QStringLiteral("%1 ms").arg(latency));
        linkTestRunning_ = false;
        return latency;
    }
    const bool pollingWas = host_.PollingEnabled();
    for (int run = 1; run <= kMaxMeasureRuns; ++run) {
        const int total = measureOnce(pollingWas);
        if (total < 0) return -1;
        if (total >= minBelievableDelayMs_) {
            host_.ShowDelay(QStringLiteral("%1 ms").arg(total));
            endMeasurement(pollingWas);
            return total;
        }
        // Five reads in under 5 ms: not believed, measured again.
    }
    // Every run was too fast to believe: a delay that is safe for any link.
    host_.ShowDelay(QStringLiteral("%1 ms").arg(kFallbackDelayMs));
    endMeasurement(pollingWas);
    return kFallbackDelayMs;
}

bool ConnectionSetup::ApplyLinkDelay(int delayMs) {
    if (delayMs >= 0) {
        replyWaitMs_ = delayMs;
        settings_.idlePeriodMs = 2 * delayMs;
        ini_.WriteInt(QStringLiteral("S-Meter"), QStringLiteral("Refresh"), 2 * delayMs);
        ini_.WriteInt(QStringLiteral("CurrentSet"), QStringLiteral("Delay"), delayMs);
        if (engine_.IsRunning()) engine_.SetTiming(replyWaitMs_, settings_.idlePeriodMs);
        return true;
    }
    if (host_.ShowNoPort(settings_.comPort, false) == NOPORT_OFFLINE) {
        offline_ = true;
        host_.ShowOffline();
        return true;
    }
    return false;
}

}  // namespace vyx
