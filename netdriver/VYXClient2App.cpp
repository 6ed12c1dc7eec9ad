#include "netdriver/VYXClient2App.h"
#include "shared/Registry.h"

#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramThread.h"
#include "platform/WinTypes.h"
#include "shared/VersionInfo.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QDir>
#include <QGuiApplication>
#include <QSettings>
#include <QThread>
#include <QWindow>

#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace vyx::net {

QString driverString(int id) {
    switch (id) {
    case IDS_WAIT_CONNECTION: return QStringLiteral("Wait connection to %s on Port %s");
    case IDS_WRONG_PASSWORD: return QStringLiteral("Wrong Password");
    case IDS_ERROR_CONNECTION: return QStringLiteral("Error connection to %s on port %s");
    case IDS_RESTART_PROGRAM: return QStringLiteral("To activate the new configuration restart the program.");
    case IDS_NO_ADAPTERS: return QStringLiteral("No network adapters found on system");
    case IDS_NEEDS_SERVER2: return QStringLiteral("Needs VYXServer2");
    case IDS_ERROR_AUDIO: return QStringLiteral("Error %d connecting audio channel.\n\n%s");
    case IDS_PASSWORD_NOT_USABLE:
        return QStringLiteral("This password holds a character that cannot be sent to the server.\n\n"
                              "Please choose another password.");
    case IDS_AUDIO_NOT_SENT:
        return QStringLiteral("The audio of this PC cannot be sent to the server: %s.\n\n"
                              "The radio's audio is still played.");
    default: return QString();
    }
}

void CSocketManager::OnDataReceived(const std::uint8_t* data, std::size_t count) { app_->OnSocketData(data, count); }
void CSocketManager::OnConnectionEvent(unsigned event) { app_->OnSocketEvent(event); }

namespace {
bool onUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

CVYXClient2App::CVYXClient2App() : socket_(this) {}

CVYXClient2App::~CVYXClient2App() { socket_.StopComm(); }

bool CVYXClient2App::InitInstance(const QString& moduleFolder) {
    offline_ = true;
    moduleFolder_ = moduleFolder;
    if (!moduleFolder_.isEmpty() && !moduleFolder_.endsWith(QLatin1Char('/')))
        moduleFolder_ += QLatin1Char('/');
    QSettings profile(QStringLiteral("OSTREL"), QStringLiteral("VYXClient2"));
    profile.setValue(QStringLiteral("Setup/LastPath"), moduleFolder_);
    nextRxSlot_ = 0;
    for (auto& slot : rxRing_)
        slot.fill(0);
    receiveQueue_.Clear();
    audioRunning_ = false;
    handover_ = std::make_unique<UiHandover>(QCoreApplication::instance());
    return true;
}

bool CVYXClient2App::ExitInstance() {
    // The library ends when the process does, among the exit handlers: the toolkit's own objects
    // may be gone already, so no event is handled from here on (a repaint would use them), and
    // the hand-over lets its waiting senders go first, since the UI thread serves none of them.
    exiting_ = true;
    if (handover_)
        handover_->stop();
    releaseBoxWaits();
    Stop();
    pause(50);
    const std::thread::id stopper = stopThread_.load();
    return stopper == std::thread::id() || stopper == std::this_thread::get_id();
}

void CVYXClient2App::pause(int ms) {
    if (!onUiThread() || exiting_.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(std::max<qint64>(1, deadline.remainingTime())));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int CVYXClient2App::showMessage(const QString& text, unsigned style) {
    const QString caption = QStringLiteral("VYXClient2");
    if (!QCoreApplication::instance())
        return IDOK;
    if (onUiThread())
        return vyx::messageBox(text, caption, style);
    struct Box {
        bool done = false;  // under BoxWaits::mutex
        int answer = IDOK;
    };
    const std::shared_ptr<BoxWaits> waits = boxWaits_;
    const auto box = std::make_shared<Box>();
    std::uint64_t releases;
    {
        std::lock_guard l(waits->mutex);
        releases = waits->releases;
    }
    auto stillWanted = [waits, releases] { return waits->releases == releases; };
    if (!handover_ || handover_->target() == nullptr)
        handover_ = std::make_unique<UiHandover>(QCoreApplication::instance());
    if (!handover_->post([waits, box, stillWanted, text, caption, style] {
            {
                std::lock_guard l(waits->mutex);
                if (!stillWanted())
                    return;  // its waiter was let go before its turn came
            }
            const int answer = vyx::messageBox(text, caption, style);
            {
                std::lock_guard l(waits->mutex);
                box->answer = answer;
                box->done = true;
            }
            waits->changed.notify_all();
        }))
        return IDOK;
    std::unique_lock l(waits->mutex);
    waits->changed.wait(l, [&] { return box->done || !stillWanted(); });
    return box->done ? box->answer : IDOK;
}

void CVYXClient2App::releaseBoxWaits() {
    {
        std::lock_guard l(boxWaits_->mutex);
        ++boxWaits_->releases;
    }
    boxWaits_->changed.notify_all();
}

void CVYXClient2App::reportAudioNotSent(const QString& why) {
    QCoreApplication* qapp = QCoreApplication::instance();
    if (!qapp)
        return;
    const QString text = language_.FormatText(driverString(IDS_AUDIO_NOT_SENT), why);
    QMetaObject::invokeMethod(
        qapp, [text] { vyx::messageBox(text, QStringLiteral("VYXClient2"), MB_ICONWARNING); },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Host detection and settings

void CVYXClient2App::DetectHost(RigHostHandle) {
    // The host is told apart by its title: its application name or a window caption.
    bool main = QCoreApplication::applicationName().contains(QLatin1String("IC7000VYX"));
    if (!main && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->title().left(99).contains(QLatin1String("IC7000VYX")))
                main = true;
    }
    hostKind_ = main ? 2 : 1;
    const QString hostApp = main ? QStringLiteral("IC7000VYX") : QStringLiteral("IC706_VYX");
    // The host's folder from its registry profile; a missing key or value, or one too long for
    // the wrapper's text, leaves it empty.
    QString folder;
    CRegistry registry;
    if (registry.Open(HKEY_CURRENT_USER, QStringLiteral("Software\\OSTREL\\%1\\Setup").arg(hostApp)))
        registry.ReadString(QStringLiteral("LastPath"), folder);
    folder = fromWindowsPath(folder);
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString file = hostApp + QStringLiteral(".ini");
    ini_.SetPathName(folder.isEmpty() ? file : resolveFile(folder, file));
}

void CVYXClient2App::readSettings() {
    DriverSettings s(&ini_);
    // Read first, then stored under the lock: the receive thread may start the audio (which
    // takes the server and the devices) while a DrvInit during a session reads them anew.
    QString server = s.server();
    QString input = DriverSettings::profileString(QStringLiteral("Audio/AudioInput"), kDefaultDevice);
    QString output = DriverSettings::profileString(QStringLiteral("Audio/AudioOutput"), kDefaultDevice);
    {
        std::lock_guard l(stateMutex_);
        server_ = std::move(server);
        audioInput_ = std::move(input);
        audioOutput_ = std::move(output);
    }
    port_ = s.port();
    audioOn_ = s.audioOn();
    password_ = s.loginPassword();
}

QString CVYXClient2App::server() const {
    std::lock_guard l(stateMutex_);
    return server_;
}

QString CVYXClient2App::audioInputSetting() const {
    std::lock_guard l(stateMutex_);
    return audioInput_;
}

QString CVYXClient2App::audioOutputSetting() const {
    std::lock_guard l(stateMutex_);
    return audioOutput_;
}

QString CVYXClient2App::GetVersionText() const {
    CVersionInfo info(CVersionInfo::OwnBinaryPath());
    const QString high = info.GetProductVersionHigh();
    if (high.isEmpty())
        return QStringLiteral("2.0.1");
    QString low = info.GetProductVersionLow();
    low.remove(QLatin1Char('.'));
    return QStringLiteral("%1.%2").arg(high).arg(low.toInt());
}

bool CVYXClient2App::ShowHelp(int topic) {
    QString path = language_.HelpFilePath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = resolveFile(moduleFolder_, QStringLiteral("VYXClient2.htm"));
    if (QFileInfo::exists(path)) {
        QUrl url = QUrl::fromLocalFile(path);
        url.setFragment(QString::number(topic));
        // The viewer starts with no signal blocked, though this thread blocks the end signals.
        vyx::startWithFreshSignals([&] { QDesktopServices::openUrl(url); });
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Start, stop, setup

int CVYXClient2App::Init(RigHostHandle window, unsigned dataMessage, unsigned audioMessage, unsigned helpMessage) {
    rxWindow_ = window;
    rxMessage_ = dataMessage;
    audioMessage_ = audioMessage;
    helpMessage_ = helpMessage;
    DetectHost(window);
    const QString lang = ini_.GetString(QStringLiteral("Setup"), QStringLiteral("Language"), QString(""));
    language_.Load(resolveFile(moduleFolder_, QStringLiteral("VYXClient2") + lang), true);

    for (;;) {
        readSettings();
        if (!server().isEmpty())
            break;
        if (!Setup(window, helpMessage))
            return 10;
    }
    if (!RunAccessDialog())
        return -11;
    {
        std::lock_guard l(stateMutex_);
        serverVersion_ = QStringLiteral("0.0.0");
    }
    SendFrame(LAN_VERSION_REQUEST);
    password_ = DriverSettings(&ini_).loginPassword();
    SendFrame(LAN_LOGIN, password_);
    return offline_.load() ? 14 : 13;
}

bool CVYXClient2App::RunAccessDialog() {
    if (!offline_.load())
        return true;
    const DriverUi::AccessResult r = ui_ ? ui_->runAccessDialog(*this) : DriverUi::Abandoned;
    if (r == DriverUi::Abandoned) {
        offline_ = true;
        return false;
    }
    offline_ = r == DriverUi::OffLine;
    if (!offline_.load())
        stopping_ = false;
    return true;
}

bool CVYXClient2App::ConnectSocket(const QString& server, const QString& port, const QString& bindAddress) {
    if (socket_.IsStart())
        return false;
    if (!socket_.ConnectBound(server, port, AF_INET, SOCK_STREAM, bindAddress))
        return false;
    receiveQueue_.Clear();  // nothing of an earlier connection carries over
    connected_ = false;
    stopping_ = false;
    return true;
}

bool CVYXClient2App::StartReceiving() { return socket_.WatchComm(); }

void CVYXClient2App::Stop() {
    if (offline_.load())
        return;
    const bool onSocketThread = socket_.onReceiveThread();
    const std::thread::id self = std::this_thread::get_id();
    std::thread::id stopper;
    if (!stopThread_.compare_exchange_strong(stopper, self)) {
        // A stop is under way. On this very thread (reached again from inside its own pauses,
        // or from the library's end while it ran) that stop finishes the job: nothing waits for
        // itself. The receive thread leaves it to the other thread. Any other thread waits until
        // it is done, a bounded time, handling events on the UI thread (unless the library ends)
        // so that the other stop can finish.
        if (stopper == self || onSocketThread)
            return;
        QDeadlineTimer deadline(kStopWaitMs);
        while (stopThread_.load() != std::thread::id() && !deadline.hasExpired())
            pause(5);
        return;
    }
    // Off the UI thread (the host's end of the process stops the driver from a thread of its
    // own) nothing serves the hand-over to the UI thread: a message box the receive thread waits
    // for is let go, so that thread ends and the stop does not wait for it without end.
    const bool releaseUi = !onUiThread() && !onSocketThread && handover_;
    if (releaseUi) {
        handover_->stop();
        releaseBoxWaits();
    }
    stopping_ = true;
    SendFrame(LAN_PTT, QByteArray(1, '\0'));
    pause(100);
    if (audioOn_.load()) {
        if (audioRunning_.load()) {
            if (audio_)
                audio_->stop(*this);
            audioRunning_ = false;
        }
        audioOn_ = 0;
    }
    pause(100);
    if (socket_.IsStart() || socket_.IsOpen()) {
        socket_.StopComm(onUiThread() && !exiting_.load() ? std::function<void()>([] { QCoreApplication::processEvents(); })
                                      : std::function<void()>());
    }
    if (!onSocketThread)
        receiveQueue_.Clear();  // the receive thread has ended; on it, OnSocketData clears
    if (releaseUi && !exiting_.load())
        handover_->restart();
    pause(100);
    connected_ = false;
    offline_ = true;
    stopThread_ = std::thread::id();
}

bool CVYXClient2App::Setup(RigHostHandle window, unsigned helpMessage) {
    Stop();
    rxWindow_ = window;
    helpMessage_ = helpMessage;
    DetectHost(window);
    const int changed = ui_ ? ui_->runSetupDialog(*this) : -1;
    return changed > 0;
}

// ---------------------------------------------------------------------------------------------
// Sending

bool CVYXClient2App::SendFrame(std::uint8_t type, const QByteArray& payload) {
    const QByteArray frame = BuildFrame(type, payload);
    return socket_.WriteComm(frame.constData(), std::size_t(frame.size()));
}

bool CVYXClient2App::SendCommand(const std::uint8_t* bytes, int length) {
    // A negative length, or bytes the server's reader would drop as too long, are never sent.
    if (length < 0 || std::uint32_t(length) >= kLanMaxPayload || (!bytes && length > 0))
        return false;
    return SendFrame(LAN_CIV, length > 0 ? QByteArray(reinterpret_cast<const char*>(bytes), length) : QByteArray());
}

void CVYXClient2App::SetPtt(int on) {
    // Once a stop has begun, its PTT off is the last: the stop's pauses serve the host's events,
    // and a PTT request served there would key the radio just before the link closes.
    if (!stopping_.load())
        SendFrame(LAN_PTT, QByteArray(1, char(on & 0xFF)));
    pttState_ = on != 0 ? 1 : 0;
}

bool CVYXClient2App::OpenCom(int port) { return SendFrame(LAN_OPEN_COM, QByteArray(1, char(port & 0xFF))); }
bool CVYXClient2App::CloseCom() { return SendFrame(LAN_CLOSE_COM); }

bool CVYXClient2App::SetDtr(int port, int state) {
    QByteArray p;
    p.append(char(port & 0xFF)).append(char(state & 0xFF));
    return SendFrame(LAN_SET_DTR, p);
}

bool CVYXClient2App::SetRts(int port, int state) {
    QByteArray p;
    p.append(char(port & 0xFF)).append(char(state & 0xFF));
    return SendFrame(LAN_SET_RTS, p);
}

bool CVYXClient2App::SendRecordedMessage(int offset, int length) {
    if (offset < 0 || length < 1 || std::int64_t(offset) + length > kAudioAreaSize || audioOn_.load() == 0)
        return false;
    QByteArray payload = QByteArray::number(length).rightJustified(5, '0');
    payload.append(reinterpret_cast<const char*>(audioArea_.data()) + offset, length);
    return SendFrame(LAN_RECORDED_MESSAGE, payload);
}

std::intptr_t CVYXClient2App::RxSlotAddress(int slot) {
    if (slot < 0 || slot >= kRxSlots)
        return 0;
    return reinterpret_cast<std::intptr_t>(rxRing_[std::size_t(slot)].data());
}

std::intptr_t CVYXClient2App::AudioAddress(int offset) {
    if (offset < 0 || offset >= kAudioAreaSize)
        return 0;
    return reinterpret_cast<std::intptr_t>(audioArea_.data() + offset);
}

QByteArray CVYXClient2App::rxSlot(int slot) const {
    if (slot < 0 || slot >= kRxSlots)
        return {};
    return QByteArray(reinterpret_cast<const char*>(rxRing_[std::size_t(slot)].data()), kRxSlotSize);
}

QString CVYXClient2App::serverVersion() const {
    std::lock_guard l(stateMutex_);
    return serverVersion_;
}

AudioParamBlock CVYXClient2App::audioParams() const {
    std::lock_guard l(stateMutex_);
    return audioParams_;
}

// ---------------------------------------------------------------------------------------------
// Receiving (socket thread)

void CVYXClient2App::OnSocketEvent(unsigned event) {
    if (event == CSocketComm::EventConnected) {
        connected_ = true;
    } else if (event == CSocketComm::EventRefused || event == CSocketComm::EventDropped) {
        connected_ = false;
        // Without the link the audio has no one to go to: the microphone stops being sent now,
        // not when the host gets round to the stop.
        if (event == CSocketComm::EventDropped && audioRunning_.load() && audio_)
            audio_->stop(*this);
    }
}

bool CVYXClient2App::StartAudio(const QString& server) {
    audioRunning_ = true;  // tried: the stop ends whatever the start set up
    {
        std::lock_guard l(stateMutex_);
        audioErrorText_.clear();
    }
    audioErrorCode_ = 0;
    int code = 2;
    QString text = QStringLiteral("No audio session in this build");
    const bool ok = audio_ && audio_->start(*this, server, &code, &text);
    if (!ok) {
        std::lock_guard l(stateMutex_);
        audioErrorCode_ = code;
        audioErrorText_ = text;
    }
    return ok;
}

QString CVYXClient2App::audioErrorText() const {
    std::lock_guard l(stateMutex_);
    return audioErrorText_;
}

void CVYXClient2App::OnSocketData(const std::uint8_t* data, std::size_t count) {
    if (count > kMaxChunk)
        return;
    receiveQueue_.PutBytes(data, count);
    while (LanFrameSlot* frame = receiveQueue_.Pop()) {
        handleFrame(*frame);
        receiveQueue_.Release(frame);
        if (stopping_.load())
            break;
    }
    if (stopping_.load())
        receiveQueue_.Clear();  // a stopped session leaves no half frame behind
}

void CVYXClient2App::handleFrame(const LanFrameSlot& frame) {
    const QByteArray payload = frame.payloadBytes();
    switch (frame.type()) {
    case LAN_CIV:
        deliverCiv(payload);
        break;
    case LAN_RECORDED_MESSAGE:
        if (!audioRunning_.load())
            SendFrame(LAN_AUDIO_TX_START);
        break;
    case LAN_AUDIO_PARAMS: {
        // Once per session, and never with audio support off: the stop ends the audio only while
        // audio support is on, so audio started without it would go on after the session.
        if (!audioOn_.load() || audioRunning_.load())
            break;
        AudioParamBlock block;
        {
            std::lock_guard l(stateMutex_);
            std::memcpy(audioParams_.bytes.data(), payload.constData(),
                        std::min<std::size_t>(std::size_t(payload.size()), audioParams_.bytes.size()));
            block = audioParams_;
        }
        if (block.enable() == 0)
            break;
        if (!StartAudio(server()))
            showMessage(language_.FormatText(driverString(IDS_ERROR_AUDIO), audioErrorCode(), audioErrorText()),
                        MB_ICONSTOP);
        break;
    }
    case LAN_LOGIN:
        handleLoginReply(payload);
        break;
    case LAN_CONNECTED:
        OnSocketEvent(CSocketComm::EventConnected);
        break;
    case LAN_VERSION: {
        std::lock_guard l(stateMutex_);
        serverVersion_ = QString::fromLatin1(payload.constData());  // up to the first zero byte
        break;
    }
    case LAN_VERSION_REQUEST:
        SendFrame(LAN_VERSION, GetVersionText().toLatin1());
        break;
    default:
        break;
    }
}

void CVYXClient2App::refuseLogin(int textId) {
    OnSocketEvent(CSocketComm::EventRefused);
    showMessage(language_.Translate(driverString(textId)), MB_ICONSTOP);
    Stop();
}

void CVYXClient2App::handleLoginReply(const QByteArray& payload) {
    // An empty reply cannot say the password was right: it counts as refused.
    if (payload.isEmpty() || payload[0] == '0') {
        refuseLogin(IDS_WRONG_PASSWORD);
        return;
    }
    if (audioOn_.load()) {
        const QString version = serverVersion();
        const bool tooOld = version.isEmpty() || !version[0].isDigit() || version[0].unicode() < '2' ||
                            version[0].unicode() > '9';
        if (tooOld) {
            refuseLogin(IDS_NEEDS_SERVER2);
            return;
        }
        SendFrame(LAN_AUDIO_TX_STOP);
        SendFrame(LAN_AUDIO_RX_START);
        SendFrame(LAN_AUDIO_PARAMS);
        SendFrame(LAN_AUDIO_TX_START);
    } else {
        SendFrame(LAN_AUDIO_TX_STOP);
        SendFrame(LAN_AUDIO_RX_STOP);
    }
}

void CVYXClient2App::deliverCiv(const QByteArray& payload) {
    // The host takes 1 to 256 bytes per delivery; anything else would not fit a slot.
    if (payload.isEmpty() || payload.size() > kRxSlotSize || stopping_.load())
        return;
    if (!rxWindow_ || !rxWindow_->sendMessage)
        return;
    const int slot = nextRxSlot_;
    std::memcpy(rxRing_[std::size_t(slot)].data(), payload.constData(), std::size_t(payload.size()));
    rxWindow_->sendMessage(rxWindow_->context, rxMessage_, std::uintptr_t(payload.size()), slot);
    nextRxSlot_ = (slot + 1) % kRxSlots;
}

}  // namespace vyx::net
