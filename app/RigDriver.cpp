#include "app/RigDriver.h"

#include "platform/LastWord.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramThread.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <system_error>
#include <thread>

namespace vyx {

RigDriverApi g_rigDriver;

namespace {
std::atomic<int> g_reloadPauseMs{500};
std::atomic<int> g_callsRunning{0};
thread_local int t_callsHere = 0;
}

void SetRigDriverReloadPauseMs(int ms) { g_reloadPauseMs = ms; }

bool RigDriverLoaded() { return g_rigDriver.module != nullptr; }

RigDriverCall::RigDriverCall() {
    ++t_callsHere;
    ++g_callsRunning;
}

RigDriverCall::~RigDriverCall() {
    --g_callsRunning;
    --t_callsHere;
}

bool InRigDriverCall() { return t_callsHere > 0; }
bool RigDriverCallRunning() { return g_callsRunning.load() > 0; }

void FreeRigDriver() {
    if (RigDriverCallRunning()) return;
    UnbindRigDriverLibrary(g_rigDriver);
}

bool BindRigDriverLibrary(const QString& path, RigDriverApi& api, QString* error) {
    api = RigDriverApi{};
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        if (error) *error = QString::fromLocal8Bit(::dlerror());
        return false;
    }
    RigDriverApi bound;
    bound.module = module;
    QString missing;
#define VYX_RIG_DRIVER_BIND(name)                                                    \
    bound.name = reinterpret_cast<PFN_##name>(::dlsym(module, #name));               \
    if (!bound.name) missing += QLatin1String(missing.isEmpty() ? "" : ", ") + QLatin1String(#name);
    VYX_RIG_DRIVER_EXPORTS(VYX_RIG_DRIVER_BIND)
#undef VYX_RIG_DRIVER_BIND
    if (!missing.isEmpty()) {
        // Every driver exports all entry points; one that does not would be called through a
        // null pointer later.
        ::dlclose(module);
        if (error) *error = QStringLiteral("missing exports: %1").arg(missing);
        return false;
    }
    api = bound;
    return true;
}

void UnbindRigDriverLibrary(RigDriverApi& api) {
    if (api.module) ::dlclose(api.module);
    api = RigDriverApi{};
}

bool LoadRigDriver(const QString& path, QString* error) {
    if (g_rigDriver.module) {
        FreeRigDriver();
        std::this_thread::sleep_for(std::chrono::milliseconds(g_reloadPauseMs.load()));
    }
    RigDriverApi api;
    if (!BindRigDriverLibrary(path, api, error)) return false;
    g_rigDriver = api;
    return true;
}

DriverSetting ParseDriverSetting(const QString& value) {
    DriverSetting s;
    if (value.size() < 3) return s;
    if (value.startsWith(QLatin1String("COM")) && value.size() >= 4) {
        // The fourth character read as a number: 1..9 makes a serial port.
        const int digit = value.at(3).isDigit() ? value.at(3).digitValue() : 0;
        if (digit >= 1 && digit <= 9) {
            s.kind = DriverSetting::SerialPort;
            return s;
        }
    }
    const int hyphen = value.indexOf(QLatin1Char('-'));
    if (hyphen < 0) return s;
    // The name ends before the blank that precedes the hyphen.
    QString name = value.left(hyphen);
    if (!name.isEmpty()) name.chop(1);
    name = name.trimmed();
    // Only a bare file name in Drivers/ is loaded: no folder part, no way out of the folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return s;
    s.kind = DriverSetting::Library;
    s.fileName = name;
    s.dummy = name.compare(QLatin1String("VyxDummy.dll"), Qt::CaseInsensitive) == 0;
    return s;
}

QString DriverLibraryPath(const QString& fileName) {
    return resolveFile(QDir(programFolder()).filePath(QStringLiteral("Drivers")), fileName);
}

bool LoadDriverFromSetting(const QString& value, bool* dummy, QString* error) {
    const DriverSetting s = ParseDriverSetting(value);
    if (dummy) *dummy = s.dummy;
    if (s.kind != DriverSetting::Library) {
        if (error) *error = s.kind == DriverSetting::SerialPort ? QStringLiteral("a serial port")
                                                                  : QStringLiteral("no driver file name");
        return false;
    }
    return LoadRigDriver(DriverLibraryPath(s.fileName), error);
}

// ---- host side ----

RigDriverHostWindow::RigDriverHostWindow(QObject* window, Handlers handlers)
    : handover_(window), handlers_(std::move(handlers)) {
    host_.context = this;
    host_.sendMessage = &RigDriverHostWindow::sendThunk;
    host_.postMessage = &RigDriverHostWindow::postThunk;
}

RigDriverHostWindow::~RigDriverHostWindow() { handover_.stop(); }

std::intptr_t RigDriverHostWindow::sendThunk(void* context, unsigned message, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
    auto* self = static_cast<RigDriverHostWindow*>(context);
    if (message == WM_DRIVER_DATA && UiHandover::processEnding()) return self->PassDataAtEnd(wParam, lParam);
    // Every message runs on the window's thread while the driver's thread waits here: a data
    // block is copied out of the driver's slot there and handed to the command engine. A
    // driver that sends while the link is being stopped is let go (StopDriver).
    std::intptr_t result = 0;
    self->handover_.send([&] { result = self->dispatch(message, wParam, lParam); });
    return result;
}

std::intptr_t RigDriverHostWindow::postThunk(void* context, unsigned message, std::uintptr_t wParam,
                                             std::intptr_t lParam) {
    auto* self = static_cast<RigDriverHostWindow*>(context);
    if (message == WM_DRIVER_DATA && UiHandover::processEnding()) {
        self->PassDataAtEnd(wParam, lParam);
        return 1;
    }
    // A posted data message is read when it is handled; the driver must keep the slot until then.
    return self->handover_.post([self, message, wParam, lParam] { self->dispatch(message, wParam, lParam); }) ? 1 : 0;
}

std::intptr_t RigDriverHostWindow::dispatch(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case WM_DRIVER_DATA: return OnDriverData(wParam, lParam);
    case WM_DRIVER_AUDIO: return OnDriverAudio(wParam, lParam);
    case WM_DRIVER_HELP: return OnDriverHelp(wParam, lParam);
    default: return 0;
    }
}

bool RigDriverHostWindow::CopyDataBlock(std::uintptr_t count, std::intptr_t slot, std::uint8_t* buffer) {
    const std::uint8_t* source = nullptr;
    if (count >= 1 && count <= kMaxDataBytes && g_rigDriver.DrvGetBuffRx)
        source = reinterpret_cast<const std::uint8_t*>(g_rigDriver.DrvGetBuffRx(int(slot)));
    if (!source) return false;
    std::memcpy(buffer, source, count);
    return true;
}

std::intptr_t RigDriverHostWindow::OnDriverData(std::uintptr_t count, std::intptr_t slot) {
    if (!CopyDataBlock(count, slot, rxBuffer_)) {
        if (handlers_.receiveError) handlers_.receiveError();
        return 0;
    }
    if (handlers_.pushReceived) handlers_.pushReceived(rxBuffer_, int(count));
    return 0;
}

std::intptr_t RigDriverHostWindow::PassDataAtEnd(std::uintptr_t count, std::intptr_t slot) {
    // The process ends: the window's thread handles nothing more (it may be the one inside
    // exit() or a signal's handler, saying the last word), yet the last word waits for the
    // radio's answer to the release and to what puts the radio back. The block goes from the
    // driver's thread straight to the command engine, through a buffer of its own (a call of the
    // window's thread may still be under way). A bad block is dropped: the display is not told.
    std::uint8_t block[kMaxDataBytes];
    if (CopyDataBlock(count, slot, block) && handlers_.pushReceived) handlers_.pushReceived(block, int(count));
    return 0;
}

bool RigDriverHostWindow::WaveFormatBlockValid(const std::uint8_t* format, int length) {
    if (length < 16) return false;
    if (length < 18) return true;
    const int extra = format[16] | (format[17] << 8);
    return 18 + extra <= length;
}

std::intptr_t RigDriverHostWindow::OnDriverAudio(std::uintptr_t count, std::intptr_t offset) {
    if (count < 1 || count > kMaxAudioBytes) return 0;
    if (!handlers_.recorderOn || !handlers_.recorderOn()) return 0;
    if (!g_rigDriver.DrvGetBuffAudio) return 0;
    const auto* source = reinterpret_cast<const std::uint8_t*>(g_rigDriver.DrvGetBuffAudio(int(offset)));
    if (!source) return 0;
    std::memcpy(audioBuffer_, source, count);
    const int rest = int(count) - 1;
    if (audioBuffer_[0] == 0) {
        if (handlers_.audioData) handlers_.audioData(audioBuffer_ + 1, rest);
    } else if (audioBuffer_[0] == 1) {
        if (WaveFormatBlockValid(audioBuffer_ + 1, rest) && handlers_.audioFormat)
            handlers_.audioFormat(audioBuffer_ + 1, rest);
    }
    return 0;
}

std::intptr_t RigDriverHostWindow::OnDriverHelp(std::uintptr_t context, std::intptr_t) {
    if (handlers_.help) handlers_.help(int(context));
    return 0;
}

bool RigDriverHostWindow::StopDriver() {
    if (!g_rigDriver.DrvStop) return true;
    const std::shared_ptr<StopState> state = stop_;
    {
        std::unique_lock<std::mutex> l(state->mutex);
        if (state->running) {
            // A DrvStop runs. On this very thread (the driver's stop led back here) it finishes
            // the job: nothing waits for itself. Another thread's is waited for, bounded.
            if (state->thread == std::this_thread::get_id()) return false;
            return state->ended.wait_for(l, std::chrono::milliseconds(kStopAtEndWaitMs), [&] { return !state->running; });
        }
        state->running = true;
        state->thread = std::this_thread::get_id();
    }
    const PFN_DrvStop drvStop = g_rigDriver.DrvStop;
    auto stopDriver = [state, drvStop] {
        {
            std::lock_guard<std::mutex> l(state->mutex);
            state->thread = std::this_thread::get_id();
        }
        {
            const RigDriverCall call;
            drvStop();
        }
        {
            std::lock_guard<std::mutex> l(state->mutex);
            state->running = false;
            state->thread = std::thread::id();
        }
        state->ended.notify_all();
    };
    handover_.stop();
    QObject* window = handover_.target();
    bool onOwnThread = false;
    if (UiHandover::processEnding() && window && QThread::currentThread() == window->thread()) {
        try {
            startProgramThread("vyx-drvstop", stopDriver).detach();
            onOwnThread = true;
        } catch (const std::system_error&) {
        }
    }
    bool stopped = true;
    if (onOwnThread) {
        std::unique_lock<std::mutex> l(state->mutex);
        stopped = state->ended.wait_for(l, std::chrono::milliseconds(kStopAtEndWaitMs), [&] { return !state->running; });
        // The driver's stop did not come back: its code still runs and uses what the driver
        // holds. The library stays loaded, and the process ends once its last word is said,
        // before the exit handlers and static destructors would destroy the driver under it.
        if (!stopped) endRightAfterLastWord();
    } else {
        stopDriver();
    }
    handover_.restart();
    return stopped;
}

}  // namespace vyx
