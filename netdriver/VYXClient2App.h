#pragma once
// The driver's application object: the whole state of the network rig driver, its start, stop
// and setup, the LAN session (login, version exchange, relay of CI-V, PTT, the remote COM port
// and recorded messages) and the delivery of received CI-V bytes to the host.
//
// The dialogs sit on top (DriverUi); the audio session is reached through AudioHooks.
#include "netdriver/DriverSettings.h"
#include "netdriver/LanFrame.h"
#include "netdriver/SocketComm.h"
#include "platform/RigDriverApi.h"
#include "platform/UiHandover.h"
#include "shared/Ini.h"
#include "shared/Language.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace vyx::net {

class CVYXClient2App;

// The socket of the LAN link; its receive thread calls the application object back.
class CSocketManager : public CSocketComm {
public:
    explicit CSocketManager(CVYXClient2App* app) : app_(app) {}
    ~CSocketManager() override { StopComm(); }

protected:
    void OnDataReceived(const std::uint8_t* data, std::size_t count) override;
    void OnConnectionEvent(unsigned event) override;

private:
    CVYXClient2App* app_;
};

// The server's 28-byte audio parameter block.
// The server's 28-byte audio parameter block (little-endian fields).
struct AudioParamBlock {
    std::array<std::uint8_t, 28> bytes{};
    std::uint8_t enable() const { return bytes[0]; }
    std::uint16_t portBase() const { return std::uint16_t(bytes[2] | bytes[3] << 8); }
    std::int32_t encoding() const { return i32(4); }
    std::int32_t speexBand() const { return i32(8); }
    std::uint8_t speexIncomingPt() const { return bytes[12]; }
    std::uint8_t speexOutgoingPt() const { return bytes[13]; }
    std::int32_t inputMultiplier() const { return i32(16); }
    std::int32_t outputMultiplier() const { return i32(20); }
    std::int32_t maxPacketSize() const { return i32(24); }

private:
    std::int32_t i32(std::size_t at) const {
        return std::int32_t(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                            std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24);
    }
};

// The driver's dialogs, as the application object uses them.
class DriverUi {
public:
    enum AccessResult { Connected, OffLine, Abandoned };
    virtual ~DriverUi() = default;
    // The Access Control dialog: connects app.socket() (through ConnectSocket/StartReceiving).
    virtual AccessResult runAccessDialog(CVYXClient2App& app) = 0;
    // The setup dialog: -1 when cancelled, otherwise the count of changed values.
    virtual int runSetupDialog(CVYXClient2App& app) = 0;
};

// Where the audio session starts and ends.
class AudioHooks {
public:
    virtual ~AudioHooks() = default;
    // False with a code (1 to 4) and a description when the session could not start.
    virtual bool start(CVYXClient2App& app, const QString& server, int* errorCode, QString* errorText) = 0;
    // Ends the session: capture and playback stop, the goodbye goes out, the sockets close.
    // Called by the stop, and on a dropped connection; a second call does nothing.
    virtual void stop(CVYXClient2App& app) = 0;
};

// Texts of the driver (its own string table; translated through its language table).
enum DriverText : int {
    IDS_WAIT_CONNECTION = 2005,
    IDS_WRONG_PASSWORD = 2006,
    IDS_ERROR_CONNECTION = 2007,
    IDS_RESTART_PROGRAM = 2008,
    IDS_NO_ADAPTERS = 2009,
    IDS_NEEDS_SERVER2 = 2010,
    IDS_ERROR_AUDIO = 2011,
    IDS_PASSWORD_NOT_USABLE = 2012,
    IDS_AUDIO_NOT_SENT = 2013,
};
QString driverString(int id);

class CVYXClient2App {
public:
    static constexpr int kRxSlots = 32;
    static constexpr int kRxSlotSize = 256;
    static constexpr int kAudioAreaSize = 33792;
    static constexpr std::size_t kMaxChunk = 4096;
    // The longest a Stop() waits for a stop under way on another thread: that stop's own pauses
    // and the end of the receive thread, with room for a busy machine.
    static constexpr int kStopWaitMs = 3000;

    CVYXClient2App();
    ~CVYXClient2App();
    CVYXClient2App(const CVYXClient2App&) = delete;
    CVYXClient2App& operator=(const CVYXClient2App&) = delete;

    // Library start; `moduleFolder` is the folder of the library file.
    bool InitInstance(const QString& moduleFolder);
    // Library end. False when a stop still runs on another thread (it has not come back within
    // its bound): what that stop uses must then outlive the library's end.
    bool ExitInstance();

    // ---- the exports ----
    int Init(RigHostHandle window, unsigned dataMessage, unsigned audioMessage, unsigned helpMessage);
    void Stop();
    bool Setup(RigHostHandle window, unsigned helpMessage);
    std::intptr_t RxSlotAddress(int slot);
    std::intptr_t AudioAddress(int offset);
    bool SendCommand(const std::uint8_t* bytes, int length);
    void SetPtt(int on);
    bool OpenCom(int port);
    bool CloseCom();
    bool SetDtr(int port, int state);
    bool SetRts(int port, int state);
    bool SendRecordedMessage(int offset, int length);
    bool IsConnected() const { return connected_.load(); }
    bool IsSupportAudio() const { return audioOn_.load() != 0; }

    // ---- session ----
    bool SendFrame(std::uint8_t type, const QByteArray& payload = {});
    void OnSocketData(const std::uint8_t* data, std::size_t count);
    void OnSocketEvent(unsigned event);
    bool RunAccessDialog();
    void DetectHost(RigHostHandle window);
    QString GetVersionText() const;
    // Opens the driver's help at context `topic`.
    bool ShowHelp(int topic);

    // Used by the Access Control dialog: connects (bound to bindAddress when not empty) and
    // starts the receive thread, with a fresh receive queue.
    bool ConnectSocket(const QString& server, const QString& port, const QString& bindAddress);
    bool StartReceiving();
    CSocketManager& socket() { return socket_; }

    // ---- state for the dialogs and tests ----
    CIni& ini() { return ini_; }
    DriverSettings settings() { return DriverSettings(&ini_); }
    CLanguage& language() { return language_; }
    QString moduleFolder() const { return moduleFolder_; }
    int hostKind() const { return hostKind_; }
    unsigned helpMessage() const { return helpMessage_; }
    bool offline() const { return offline_.load(); }
    QString serverVersion() const;
    QString server() const;
    int pttState() const { return pttState_.load(); }
    bool audioRunning() const { return audioRunning_.load(); }
    AudioParamBlock audioParams() const;
    // The stored sound device settings (profile Audio/AudioInput and Audio/AudioOutput).
    QString audioInputSetting() const;
    QString audioOutputSetting() const;
    // Step and description of the last failed audio start (0 and empty after a good one).
    int audioErrorCode() const { return audioErrorCode_.load(); }
    QString audioErrorText() const;
    // Starts the audio session with audioParams() towards `server`; false with
    // audioErrorCode() and audioErrorText() set.
    bool StartAudio(const QString& server);
    QByteArray rxSlot(int slot) const;

    void setUi(DriverUi* ui) { ui_ = ui; }
    void setAudioHooks(AudioHooks* hooks) { audio_ = hooks; }
    // Shows a message box on the UI thread, from any thread; returns the answer. Another thread
    // waits for the answer until the UI thread can no longer be counted on (a stop from a thread
    // that is not the UI thread, as the host's end of the process asks, or the library's end):
    // then it goes on as though OK was pressed, and a box that has not opened yet never opens.
    int showMessage(const QString& text, unsigned style);
    // Tells the user that the PC's audio cannot be sent (`why`), without waiting for the box: it
    // is called on the sound device's thread, which must not stop.
    void reportAudioNotSent(const QString& why);
    // Waits `ms` milliseconds; on the UI thread it keeps handling events meanwhile, until the
    // library ends (ExitInstance).
    void pause(int ms);

private:
    void handleFrame(const LanFrameSlot& frame);
    void handleLoginReply(const QByteArray& payload);
    void deliverCiv(const QByteArray& payload);
    void readSettings();
    void refuseLogin(int textId);
    // Lets go of every thread that waits for a box on the UI thread (showMessage).
    void releaseBoxWaits();

    RigHostHandle rxWindow_ = nullptr;
    unsigned rxMessage_ = 0;
    unsigned audioMessage_ = 0;
    unsigned helpMessage_ = 0;
    CLanguage language_;
    int hostKind_ = 1;
    CSocketManager socket_;
    QString server_;
    QString port_;
    QByteArray password_;
    std::atomic<int> audioOn_{0};
    std::atomic<int> pttState_{0};
    LanFrameQueue receiveQueue_;
    std::atomic<bool> audioRunning_{false};
    std::atomic<bool> offline_{true};
    std::atomic<bool> stopping_{false};
    // The thread that runs Stop() now (none: no stop runs).
    std::atomic<std::thread::id> stopThread_{};
    // ExitInstance runs: the library ends with the process, and no event loop runs any more.
    std::atomic<bool> exiting_{false};
    int nextRxSlot_ = 0;
    AudioParamBlock audioParams_;
    std::atomic<int> audioErrorCode_{0};
    QString audioErrorText_;  // under stateMutex_
    std::atomic<bool> connected_{false};
    QString moduleFolder_;
    CIni ini_;
    QString audioInput_;
    QString audioOutput_;
    QString serverVersion_;
    // serverVersion_, audioParams_, audioErrorText_, and the settings the receive thread reads
    // (server_, audioInput_, audioOutput_), which a DrvInit during a session reads anew.
    mutable std::mutex stateMutex_;
    DriverUi* ui_ = nullptr;
    AudioHooks* audio_ = nullptr;
    std::unique_ptr<UiHandover> handover_;
    // What the threads that wait for a box share with the box: shared with each box's call, so a
    // box still open when its waiter was let go touches nothing of the waiter or of this object.
    struct BoxWaits {
        std::mutex mutex;
        std::condition_variable changed;
        std::uint64_t releases = 0;  // under mutex: how many times the waiters were let go
    };
    std::shared_ptr<BoxWaits> boxWaits_ = std::make_shared<BoxWaits>();
    // The receive ring and the audio area of this process.
    std::array<std::array<std::uint8_t, kRxSlotSize>, kRxSlots> rxRing_{};
    std::array<std::uint8_t, kAudioAreaSize> audioArea_{};
};

}  // namespace vyx::net
