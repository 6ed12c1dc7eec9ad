// The 23 entry points of the rig driver interface, the library's start and end, and its
// version record.
#include "netdriver/DriverUiImpl.h"
#include "netdriver/VYXClient2App.h"
#include "platform/RigDriverApi.h"
#include "shared/VersionInfo.h"

#include <QFileInfo>

#include <dlfcn.h>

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

CVYXClient2App* g_driverApp = nullptr;
vyx::net::DialogDriverUi* g_ui = nullptr;

QString moduleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleFolder), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QString();
}

__attribute__((constructor)) void libraryStart() {
    g_driverApp = new CVYXClient2App;
    g_ui = new vyx::net::DialogDriverUi;
    g_driverApp->setUi(g_ui);
    g_driverApp->InitInstance(moduleFolder());
}

__attribute__((destructor)) void libraryEnd() {
    if (!g_driverApp)
        return;
    g_driverApp->ExitInstance();
    delete g_driverApp;
    g_driverApp = nullptr;
    delete g_ui;
    g_ui = nullptr;
}

}  // namespace

VYX_DRIVER_EXPORT int DrvInit(RigHostHandle window, unsigned dataMessage, unsigned audioMessage, unsigned helpMessage) {
    return g_driverApp->Init(window, dataMessage, audioMessage, helpMessage);
}
VYX_DRIVER_EXPORT void DrvStop() { g_driverApp->Stop(); }
VYX_DRIVER_EXPORT std::intptr_t DrvGetBuffRx(int slot) { return g_driverApp->RxSlotAddress(slot); }
VYX_DRIVER_EXPORT int DrvSendCommand(const std::uint8_t* bytes, int length) {
    return g_driverApp->SendCommand(bytes, length) ? 1 : 0;
}
VYX_DRIVER_EXPORT std::intptr_t DrvGetBuffAudio(int offset) { return g_driverApp->AudioAddress(offset); }
VYX_DRIVER_EXPORT int DrvSetup(RigHostHandle window, unsigned helpMessage) {
    return g_driverApp->Setup(window, helpMessage) ? 1 : 0;
}
VYX_DRIVER_EXPORT void DrvPTT(int on) { g_driverApp->SetPtt(on); }
VYX_DRIVER_EXPORT int DrvIsSupportAudio() { return g_driverApp->IsSupportAudio() ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvIsSupportPTT() { return 1; }
VYX_DRIVER_EXPORT void DrvAudioPause(int) {}
VYX_DRIVER_EXPORT int DrvOpenCom(int port) { return g_driverApp->OpenCom(port) ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvCloseCom() { return g_driverApp->CloseCom() ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvSetDTR(int port, int state) { return g_driverApp->SetDtr(port, state) ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvSetRTS(int port, int state) { return g_driverApp->SetRts(port, state) ? 1 : 0; }
VYX_DRIVER_EXPORT int DrvIsConnected() { return g_driverApp->IsConnected() ? 1 : 0; }
VYX_DRIVER_EXPORT void DrvRecMessage(int offset, int length) { g_driverApp->SendRecordedMessage(offset, length); }
VYX_DRIVER_EXPORT void DrvAudioStop() {}
VYX_DRIVER_EXPORT void DrvAudioStart() {}
VYX_DRIVER_EXPORT int DrvSupportMainRecording() { return 0; }
VYX_DRIVER_EXPORT int DrvSupportRecording() { return 0; }
VYX_DRIVER_EXPORT int DrvRecording(int, char*, char*, int, int) { return 0; }
VYX_DRIVER_EXPORT int DrvSendWav(const char*) { return 0; }
VYX_DRIVER_EXPORT int DrvDisableLocalRecorder() { return 1; }
