#pragma once
// Rig driver binding: a library in Drivers/ of the program folder that exports the 23 entry
// points of the rig driver interface, bound by name; the Setup\Driver entry that names it; and
// the host side through which a running driver reaches the main window (WM_DRIVER_DATA,
// WM_DRIVER_AUDIO, WM_DRIVER_HELP).
#include "platform/RigDriverApi.h"
#include "platform/UiHandover.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

namespace vyx {

// Message numbers handed to DrvInit (relative to WM_USER).
enum : unsigned {
    WM_DRIVER_DATA = 0x414,
    WM_DRIVER_AUDIO = 0x415,
    WM_DRIVER_HELP = 0x416,
};

// The bound entry points and the library's handle.
struct RigDriverApi {
    void* module = nullptr;
#define VYX_RIG_DRIVER_FIELD(name) PFN_##name name = nullptr;
    VYX_RIG_DRIVER_EXPORTS(VYX_RIG_DRIVER_FIELD)
#undef VYX_RIG_DRIVER_FIELD
};

extern RigDriverApi g_rigDriver;

// Binds the library at `path`. A bound library is freed first and 500 ms pass before the next
// one is loaded. A library that does not load, or lacks one of the 23 exports, is refused: false,
// nothing bound; `error` (when given) says why.
bool LoadRigDriver(const QString& path, QString* error = nullptr);
// Frees the bound library, unless a call into it is under way (RigDriverCall): the library is
// never unloaded under its own code, and stays bound then.
void FreeRigDriver();
bool RigDriverLoaded();
// The pause between freeing one library and loading the next (500 ms; tests may shorten it).
void SetRigDriverReloadPauseMs(int ms);

// Binds the library at `path` into `api` alone, leaving the program's bound driver as it is: a
// handle of the caller's own (the setup dialogs ask a driver what it offers through one). The
// same refusals as LoadRigDriver. UnbindRigDriverLibrary closes that handle only.
bool BindRigDriverLibrary(const QString& path, RigDriverApi& api, QString* error = nullptr);
void UnbindRigDriverLibrary(RigDriverApi& api);

// A call into a rig driver that may run the driver's own loop or dialog, handling the window's
// events meanwhile (DrvInit with its Access Control dialog and connection loop, DrvSetup,
// DrvStop with its pauses), for as long as the object lives. While one runs, its thread's
// stack holds the driver's code: an end of the program asked in an event handled there waits
// until the call has come back (the driver's dialogs end as cancelled), and the library stays
// loaded.
class RigDriverCall {
public:
    RigDriverCall();
    ~RigDriverCall();
    RigDriverCall(const RigDriverCall&) = delete;
    RigDriverCall& operator=(const RigDriverCall&) = delete;
};
// Whether the calling thread is inside such a call.
bool InRigDriverCall();
// Whether such a call runs on any thread.
bool RigDriverCallRunning();

// What Setup\Driver names.
struct DriverSetting {
    enum Kind { None, SerialPort, Library };
    Kind kind = None;
    QString fileName;  // the library's bare file name (Library)
    bool dummy = false;  // the file name is VyxDummy.dll (any letter case)
};

// "COM3" is a serial port; "<file> - <description>" a library; no hyphen, an empty name, or a
// name that is not a bare file name (a folder, "..") names nothing.
DriverSetting ParseDriverSetting(const QString& value);

// The library file of a setting in the Drivers folder, found without regard to letter case.
QString DriverLibraryPath(const QString& fileName);

// Binds the library Setup\Driver names (CIC7000VYXDlg::LoadDriver). `dummy` receives whether
// it is the dummy driver. False for a serial-port entry, a bad entry, or a library that is
// refused.
bool LoadDriverFromSetting(const QString& value, bool* dummy, QString* error = nullptr);

// The host handle a driver gets from DrvInit and DrvSetup. The driver's messages run on the
// window's thread; a driver that "sends" waits until the handler ran.
class RigDriverHostWindow {
public:
    struct Handlers {
        // A received CI-V block for the command engine (CGestCommand::PushReceived), on the
        // window's thread; once the process ends, on the driver's thread (PassDataAtEnd).
        std::function<void(const std::uint8_t* bytes, int length)> pushReceived;
        // WM_DRIVER_DATA with a count outside 1..256 (display 0, "Error", "RX:Error " logged).
        std::function<void()> receiveError;
        // Whether the local recorder is on (audioRecorderMode != 0).
        std::function<bool()> recorderOn;
        // Audio data for the recorder (first byte 0 of an audio block, without that byte).
        std::function<void(const std::uint8_t* bytes, int length)> audioData;
        // A wave format block (first byte 1, without that byte), already checked for size.
        std::function<void(const std::uint8_t* format, int length)> audioFormat;
        // Help at a context id.
        std::function<void(int context)> help;
    };

    RigDriverHostWindow(QObject* window, Handlers handlers);
    ~RigDriverHostWindow();
    RigDriverHostWindow(const RigDriverHostWindow&) = delete;
    RigDriverHostWindow& operator=(const RigDriverHostWindow&) = delete;

    RigHostHandle handle() { return &host_; }

    // The handlers of the three messages (run on the window's thread). They return 0.
    std::intptr_t OnDriverData(std::uintptr_t count, std::intptr_t slot);
    std::intptr_t OnDriverAudio(std::uintptr_t count, std::intptr_t offset);
    std::intptr_t OnDriverHelp(std::uintptr_t context, std::intptr_t);

    // DrvStop of the bound driver. A driver thread that waits for this window meanwhile is let
    // go, so stopping never deadlocks; afterwards the driver's messages are taken again.
    // Once the process is ending (UiHandover::processEnding), DrvStop never runs on the window's
    // thread: a driver's stop that pauses there handles the window's events (with the display
    // gone, the toolkit ends the process again from one of them); it runs on a thread of its own
    // instead, waited for at most kStopAtEndWaitMs. One DrvStop runs at a time: a StopDriver that
    // the running DrvStop leads back to on its own thread returns at once, one on another thread
    // waits for it, bounded. True once the driver's stop has returned; false while it still
    // runs (the library must stay loaded then).
    bool StopDriver();
    static constexpr int kStopAtEndWaitMs = 2000;

    static constexpr int kMaxDataBytes = 256;
    static constexpr int kMaxAudioBytes = 32768;
    // A wave format block holds at least the 16 bytes of the PCM format; a longer one carries
    // its extra size in bytes 16..17.
    static bool WaveFormatBlockValid(const std::uint8_t* format, int length);

private:
    static std::intptr_t sendThunk(void* context, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    static std::intptr_t postThunk(void* context, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    std::intptr_t dispatch(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // A data block sent or posted once the process ends: handed to the engine on the driver's
    // own thread, since the window's thread takes no call any more. Returns 0.
    std::intptr_t PassDataAtEnd(std::uintptr_t count, std::intptr_t slot);
    // Copies the driver's data block `slot` of `count` bytes (1..kMaxDataBytes) into `buffer`;
    // false when the count is out of range or the driver has no such block.
    static bool CopyDataBlock(std::uintptr_t count, std::intptr_t slot, std::uint8_t* buffer);

    // Whether a DrvStop runs and on which thread; shared with a stop that runs on a thread of
    // its own, which may outlive a wait for it.
    struct StopState {
        std::mutex mutex;
        std::condition_variable ended;
        bool running = false;
        std::thread::id thread;
    };
    std::shared_ptr<StopState> stop_ = std::make_shared<StopState>();

    RigDriverHost host_;
    UiHandover handover_;
    Handlers handlers_;
    std::uint8_t rxBuffer_[kMaxDataBytes] = {};
    std::uint8_t audioBuffer_[kMaxAudioBytes] = {};
};

}  // namespace vyx
