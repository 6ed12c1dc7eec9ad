#pragma once
// The rig driver interface: the 23 entry points every rig driver library in Drivers/ exports
// under its plain name (extern "C"), and how a driver reaches its host.
//
// A driver is an ELF shared object with the program's own file name (VyxDummy.dll,
// VYXClient2.dll). The host's window handle becomes an opaque RigDriverHost: a driver "sends"
// a window message to the host through sendMessage(), which blocks until the host handled it on
// its UI thread (or the host is stopping, then it returns 0 at once), and "posts" through
// postMessage(), which returns at once. Pointers are full 64-bit values.
#include <cstdint>

extern "C" {

struct RigDriverHost {
    void* context;
    // SendMessage: blocks until handled on the host's UI thread; returns the handler's result.
    std::intptr_t (*sendMessage)(void* context, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // PostMessage: queued, returns non-zero when queued.
    std::intptr_t (*postMessage)(void* context, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
};

typedef RigDriverHost* RigHostHandle;  // in place of the host's HWND

// Booleans cross the library boundary as int (non-zero is true).
typedef int (*PFN_DrvInit)(RigHostHandle window, unsigned dataMessage, unsigned audioMessage, unsigned helpMessage);
typedef void (*PFN_DrvStop)();
typedef std::intptr_t (*PFN_DrvGetBuffRx)(int slot);
typedef int (*PFN_DrvSendCommand)(const std::uint8_t* bytes, int length);
typedef std::intptr_t (*PFN_DrvGetBuffAudio)(int offset);
typedef int (*PFN_DrvSetup)(RigHostHandle window, unsigned helpMessage);
typedef void (*PFN_DrvPTT)(int on);
typedef int (*PFN_DrvIsSupportAudio)();
typedef int (*PFN_DrvIsSupportPTT)();
typedef void (*PFN_DrvAudioPause)(int pause);
typedef int (*PFN_DrvOpenCom)(int port);
typedef int (*PFN_DrvCloseCom)();
typedef int (*PFN_DrvSetDTR)(int port, int state);
typedef int (*PFN_DrvSetRTS)(int port, int state);
typedef int (*PFN_DrvIsConnected)();
typedef void (*PFN_DrvRecMessage)(int offset, int length);
typedef void (*PFN_DrvAudioStop)();
typedef void (*PFN_DrvAudioStart)();
typedef int (*PFN_DrvSupportMainRecording)();
typedef int (*PFN_DrvSupportRecording)();
typedef int (*PFN_DrvRecording)(int start, char* text1, char* text2, int value1, int value2);
typedef int (*PFN_DrvSendWav)(const char* path);
typedef int (*PFN_DrvDisableLocalRecorder)();

}  // extern "C"

// The export names in ordinal order (1..23).
#define VYX_RIG_DRIVER_EXPORTS(X)                                                                 \
    X(DrvInit) X(DrvStop) X(DrvGetBuffRx) X(DrvSendCommand) X(DrvGetBuffAudio) X(DrvSetup)         \
    X(DrvPTT) X(DrvIsSupportAudio) X(DrvIsSupportPTT) X(DrvAudioPause) X(DrvOpenCom)              \
    X(DrvCloseCom) X(DrvSetDTR) X(DrvSetRTS) X(DrvIsConnected) X(DrvRecMessage) X(DrvAudioStop)    \
    X(DrvAudioStart) X(DrvSupportMainRecording) X(DrvSupportRecording) X(DrvRecording)             \
    X(DrvSendWav) X(DrvDisableLocalRecorder)

// Marks a driver's definition of an export as visible from the shared object.
#define VYX_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
