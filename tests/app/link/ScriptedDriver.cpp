// A rig driver whose answers the test chooses, through the environment read at DrvInit:
//   VYX_SCRIPTED_INIT       DrvInit's result (default 3)
//   VYX_SCRIPTED_AUDIO      DrvIsSupportAudio (default 0)
//   VYX_SCRIPTED_DISABLE    DrvDisableLocalRecorder (default 0)
//   VYX_SCRIPTED_CONNECTED  DrvIsConnected while running (default 1)
// It counts the calls the host makes, and answers nothing on the radio link.
#include "platform/RigDriverApi.h"

#include <atomic>
#include <cstdlib>

namespace {

int envInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

std::atomic<int> g_inits{0}, g_stops{0}, g_audioStops{0}, g_audioStarts{0}, g_sent{0};
std::atomic<int> g_openCom{0}, g_closeCom{0}, g_dtr{-1}, g_rts{-1};
std::atomic<int> g_audio{0}, g_disable{0}, g_connected{0};
std::atomic<bool> g_running{false};
RigHostHandle g_host = nullptr;
unsigned char g_rx[32][256];
unsigned char g_audioArea[33792];

}  // namespace

VYX_DRIVER_EXPORT int DrvInit(RigHostHandle window, unsigned, unsigned, unsigned) {
    ++g_inits;
    g_host = window;
    g_audio = envInt("VYX_SCRIPTED_AUDIO", 0);
    g_disable = envInt("VYX_SCRIPTED_DISABLE", 0);
    g_connected = envInt("VYX_SCRIPTED_CONNECTED", 1);
    g_running = true;
    return envInt("VYX_SCRIPTED_INIT", 3);
}
VYX_DRIVER_EXPORT void DrvStop() {
    ++g_stops;
    g_running = false;
}
VYX_DRIVER_EXPORT std::intptr_t DrvGetBuffRx(int slot) {
    return slot >= 0 && slot < 32 ? reinterpret_cast<std::intptr_t>(g_rx[slot]) : 0;
}
VYX_DRIVER_EXPORT int DrvSendCommand(const std::uint8_t*, int) {
    ++g_sent;
    return 1;
}
VYX_DRIVER_EXPORT std::intptr_t DrvGetBuffAudio(int offset) {
    return offset >= 0 && offset < int(sizeof g_audioArea) ? reinterpret_cast<std::intptr_t>(g_audioArea + offset) : 0;
}
VYX_DRIVER_EXPORT int DrvSetup(RigHostHandle, unsigned) { return 0; }
VYX_DRIVER_EXPORT void DrvPTT(int) {}
VYX_DRIVER_EXPORT int DrvIsSupportAudio() { return g_audio; }
VYX_DRIVER_EXPORT int DrvIsSupportPTT() { return 1; }
VYX_DRIVER_EXPORT void DrvAudioPause(int) {}
VYX_DRIVER_EXPORT int DrvOpenCom(int port) {
    g_openCom = port;
    return 1;
}
VYX_DRIVER_EXPORT int DrvCloseCom() {
    ++g_closeCom;
    return 1;
}
VYX_DRIVER_EXPORT int DrvSetDTR(int, int state) {
    g_dtr = state;
    return 1;
}
VYX_DRIVER_EXPORT int DrvSetRTS(int, int state) {
    g_rts = state;
    return 1;
}
VYX_DRIVER_EXPORT int DrvIsConnected() { return g_running && g_connected ? 1 : 0; }
VYX_DRIVER_EXPORT void DrvRecMessage(int, int) {}
VYX_DRIVER_EXPORT void DrvAudioStop() { ++g_audioStops; }
VYX_DRIVER_EXPORT void DrvAudioStart() { ++g_audioStarts; }
VYX_DRIVER_EXPORT int DrvSupportMainRecording() { return 0; }
VYX_DRIVER_EXPORT int DrvSupportRecording() { return 0; }
VYX_DRIVER_EXPORT int DrvRecording(int, char*, char*, int, int) { return 0; }
VYX_DRIVER_EXPORT int DrvSendWav(const char*) { return 0; }
VYX_DRIVER_EXPORT int DrvDisableLocalRecorder() { return g_disable; }

// What the tests read: 0 inits, 1 stops, 2 audio stops, 3 audio starts, 4 frames sent,
// 5 last DrvOpenCom port, 6 DrvCloseCom calls, 7 last DTR state, 8 last RTS state.
VYX_DRIVER_EXPORT int ScriptedCount(int which) {
    switch (which) {
    case 0: return g_inits;
    case 1: return g_stops;
    case 2: return g_audioStops;
    case 3: return g_audioStarts;
    case 4: return g_sent;
    case 5: return g_openCom;
    case 6: return g_closeCom;
    case 7: return g_dtr;
    case 8: return g_rts;
    default: return -1;
    }
}
// Sends a message to the host from a thread of the caller's choosing, as a driver does.
VYX_DRIVER_EXPORT std::intptr_t ScriptedSend(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!g_host || !g_host->sendMessage) return -1;
    return g_host->sendMessage(g_host->context, message, wParam, lParam);
}
