// The 23 entry points of the rig driver interface, the library's start and end, and its
// version record.
#include "netdriver/DriverUiImpl.h"
#include "netdriver/QtSoundDevices.h"
#include "netdriver/RtpAudioHooks.h"
#include "netdriver/VYXClient2App.h"
#include "platform/MessageBoxService.h"
#include "platform/RigDriverApi.h"
#include "platform/WinTypes.h"
#include "shared/VersionInfo.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <memory>

VYX_VERSION_RECORD(2, 0, 0, 1,
                   2, 0, 0, 1,
                   "CompanyName\0OSTREL\0"
                   "FileDescription\0Client for lan CAT Control\0"
                   "FileVersion\0" "2.0.0.1\0"
                   "InternalName\0VYXClient2\0"
                   "OriginalFilename\0VYXClient2.dll\0"
                   "ProductName\0VYXClient2\0"
                   "ProductVersion\0" "2.0.0.1\0");

namespace {

using vyx::net::CVYXClient2App;

QString moduleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
}

// The driver's one application object. It is made on the first call of an export, once every
// static object of the library exists (a load-time constructor function could run before the
// library's own static objects are initialised), and it is destroyed before them when the
// library is unloaded or the process ends.
struct DriverParts {
    vyx::net::DialogDriverUi ui;
    vyx::net::QtSoundDevices devices;
    vyx::net::RtpAudioHooks audio{devices};
    CVYXClient2App app;  // last: it ends (and stops the audio) before the audio parts go
};

struct DriverInstance {
    std::unique_ptr<DriverParts> parts = std::make_unique<DriverParts>();

    DriverInstance() {
        // As in the program: with VYX_TEST_MESSAGE_BOXES=1 the driver's message boxes are printed
        // to standard error and answered with their first button, so a headless run never blocks.
        vyx::installTestMessageBoxesFromEnvironment();
        parts->app.setUi(&parts->ui);
        parts->app.setAudioHooks(&parts->audio);
        parts->app.InitInstance(moduleFolder());
    }
    ~DriverInstance() {
        // A stop that still runs on another thread (the host gave up waiting for it as the
        // process ends) keeps using the driver: it is left as it is, and the process ends
        // around it.
        if (!parts->app.ExitInstance())
            (void)parts.release();
    }
};

CVYXClient2App* driverApp() {
    static DriverInstance instance;
    return &instance.parts->app;
}

}  // namespace

VYX_DRIVER_EXPORT int DrvInit(RigHostHandle window, unsigned dataMessage, unsigned audioMessage, unsigned helpMessage) {
    return driverApp()->Init(window, dataMessage, audioMessage, helpMessage);
}
VYX_DRIVER_EXPORT void DrvStop() { driverApp()->Stop(); }
VYX_DRIVER_EXPORT std::intptr_t DrvGetBuffRx(int slot) { return driverApp()->RxSlotAddress(slot); }
VYX_DRIVER_EXPORT int DrvSendCommand(const std::uint8_t* bytes, int length) {
    return driverApp()->SendCommand(bytes, length) ? 1 : 0;
}
VYX_DRIVER_EXPORT std::intptr_t DrvGetBuffAudio(int offset) { return driverApp()->AudioAddress(offset); }
VYX_DRIVER_EXPORT int DrvSetup(RigHostHandle window, unsigned helpMessage) {
    return driverApp()->Setup(window, helpMessage) ? 1 : 0;
}
VYX_DRIVER_EXPORT void DrvPTT(int on) { driverApp()->SetPtt(on); }
VYX_DRIVER_EXPORT int DrvIsSupportAudio() { return driverApp()->IsSupportAudio() ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvIsSupportPTT() { return 1; }
VYX_DRIVER_EXPORT void DrvAudioPause(int) {}
VYX_DRIVER_EXPORT int DrvOpenCom(int port) { return driverApp()->OpenCom(port) ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvCloseCom() { return driverApp()->CloseCom() ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvSetDTR(int port, int state) { return driverApp()->SetDtr(port, state) ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvSetRTS(int port, int state) { return driverApp()->SetRts(port, state) ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvIsConnected() { return driverApp()->IsConnected() ? 1 : 0; }
VYX_DRIVER_EXPORT void DrvRecMessage(int offset, int length) { driverApp()->SendRecordedMessage(offset, length); }
VYX_DRIVER_EXPORT void DrvAudioStop() {}
VYX_DRIVER_EXPORT void DrvAudioStart() {}
VYX_DRIVER_EXPORT int DrvSupportMainRecording() { return 0; }
VYX_DRIVER_EXPORT int DrvSupportRecording() { return 0; }
VYX_DRIVER_EXPORT int DrvRecording(int, char*, char*, int, int) { return 0; }
VYX_DRIVER_EXPORT int DrvSendWav(const char*) { return 0; }
VYX_DRIVER_EXPORT int DrvDisableLocalRecorder() { return 1; }
