// Drivers/VyxDummy.dll: the simulated transceiver behind the rig driver interface. Frames the
// host sends go into the simulator; every frame the simulator puts on the line (echo included)
// is delivered from the driver's own thread through the host's data message, one receive slot
// at a time, while that thread waits for the host to copy it.
//
// Settings, read at DrvInit from IC7000VYX.ini in the folder above Drivers/: [Setup] RTX (1 is
// the IC-7100) and Indirizzo (the radio's address, decimal); [VyxDummy] Echo (default 1), Baud
// (byte timing, 0 none), TurnaroundMs, AuxPortFails (1: DrvOpenCom, DrvSetDTR and DrvSetRTS
// refuse, as a driver whose remote station has no such port does) and Stats: a file that, when
// named, holds the simulator's stats line (the frames the radio received, the S-meter reads
// among them, the bytes it put on the line and its byte time), rewritten at most twice a second,
// for benchmarks that watch the program from outside; HangSend: hex bytes of a command (for
// example 1C0001), whose first frame makes DrvSendCommand never return, as a driver whose link
// hangs ("VyxDummy: send hangs" is printed to standard error when it does); FrameLog: a file
// (a name alone lies in the program folder) to which every frame the host sends is appended as
// one line of hex as soon as it is sent, as vyx-simpty's --frame-log writes it, and every
// DrvPTT call as a line "PTT 1" or "PTT 0", so a test reads what the radio heard and how the
// driver's own PTT was left, also after the program died; Memories: a file (a name alone lies in
// the program folder) of the radio's memory banks in vyx-simpty's --memories form, read at DrvInit:
// its memories are the radio's, in place of those of the state file below (that file is only
// read: what became of its memories is what the frame log says it heard).
//
// The radio keeps what a radio keeps while switched off (its VFOs, split and duplex, the memories
// and the set-mode items: simulator/RigStateFile.h) in VyxDummy.state in the program folder: read
// at DrvInit, and written whenever that changes (by the thread vyx-simstate, at once, whole and on
// the disk) and at DrvStop. A file that is not there, or cannot be read, starts the radio at its
// defaults, and standard error says why, once per start; the file is then written anew. So a
// radio tuned, or given memories, is the same radio at the next start of the program or of the
// driver (the setup's Cancel opens it again).
//
// For tests of the program's ends, the environment variable VYX_TEST_DRIVER_END="<hex> exit <n>"
// or "<hex> fatal" (hex: the bytes of a command, for example 1C0001) makes the first frame of
// that command, once logged and given to the radio, end the process from inside DrvSendCommand
// (on the caller's thread): with exit(n), or with a fatal error of the toolkit. With a last
// word "own" ("<hex> exit <n> own", "<hex> fatal own") the end happens on the driver's own
// thread instead (vyx-simdriver, the one that hands the radio's frames to the host), as soon as
// it takes up its next delivery.
#include "platform/ProgramThread.h"
#include "platform/RigDriverApi.h"
#include "shared/VersionInfo.h"
#include "simulator/MemoryFile.h"
#include "simulator/RigStateFile.h"
#include "simulator/SimulatedRig.h"

#include <QDir>
#include <QtGlobal>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

// The driver's version record: the setup's driver list shows its description and version.
VYX_VERSION_RECORD(1, 0, 0, 0,
                   1, 0, 0, 0,
                   "CompanyName\0OSTREL\0"
                   "FileDescription\0Simulated transceiver\0"
                   "ProductName\0VyxDummy\0");

namespace {

constexpr int kSlots = 32;
constexpr int kSlotSize = 256;
constexpr int kAudioSize = 33792;

// A small read-only INI lookup (case-insensitive sections and keys, first match wins).
class IniFile {
public:
    explicit IniFile(const QString& path) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) lines_ = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    }
    QString value(const QString& section, const QString& key, const QString& def) const {
        bool inSection = false;
        for (QString line : lines_) {
            line = line.trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inSection = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
                continue;
            }
            const int eq = line.indexOf(QLatin1Char('='));
            if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1).trimmed();
        }
        return def;
    }
    int intValue(const QString& section, const QString& key, int def) const {
        bool ok = false;
        const int v = value(section, key, QString()).toInt(&ok);
        return ok ? v : def;
    }

private:
    QStringList lines_;
};

QString programFolderOfThisLibrary() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&programFolderOfThisLibrary), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().absoluteFilePath(QStringLiteral(".."));
    return QDir::currentPath();
}

QString iniPath(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(QLatin1String("IC7000VYX.ini"), Qt::CaseInsensitive) == 0) return dir.filePath(name);
    return dir.filePath(QStringLiteral("IC7000VYX.ini"));
}

class DummyDriver : public vyx::CivFrameSink {
public:
    ~DummyDriver() override { stop(); }

    int init(RigHostHandle host, unsigned dataMessage) {
        stop();
        const IniFile ini(iniPath(programFolderOfThisLibrary()));
        const auto model = ini.intValue(QStringLiteral("Setup"), QStringLiteral("RTX"), 0) == 1 ? vyxsim::RigModel::IC7100
                                                                                             : vyxsim::RigModel::IC7000;
        const int address = ini.intValue(QStringLiteral("Setup"), QStringLiteral("Indirizzo"), 0);
        rig_ = std::make_unique<vyxsim::SimulatedRig>(model, address > 0 && address < 256 ? address : -1);
        rig_->setEcho(ini.intValue(QStringLiteral("VyxDummy"), QStringLiteral("Echo"), 1) != 0);
        rig_->setBaudRate(ini.intValue(QStringLiteral("VyxDummy"), QStringLiteral("Baud"), 0));
        rig_->setTurnaroundMs(ini.intValue(QStringLiteral("VyxDummy"), QStringLiteral("TurnaroundMs"), 0));
        auxFails_ = ini.intValue(QStringLiteral("VyxDummy"), QStringLiteral("AuxPortFails"), 0) != 0;
        loadState(QDir(programFolderOfThisLibrary()).absoluteFilePath(QStringLiteral("VyxDummy.state")));
        const QString memories = ini.value(QStringLiteral("VyxDummy"), QStringLiteral("Memories"), QString());
        if (!memories.isEmpty()) {
            for (int bank = 1; bank <= 5; ++bank)
                for (int number = 0; number <= 109; ++number) rig_->clearMemory(bank, number);
            if (!vyxsim::readMemoryFile(
                    QFile::encodeName(QDir(programFolderOfThisLibrary()).absoluteFilePath(memories)).toStdString(), *rig_))
                std::fprintf(stderr, "VyxDummy: the memories of %s could not be read\n", qPrintable(memories));
        }
        rig_->setFrameSink(this);
        // The driver runs as long as the program: it counts frames instead of keeping them.
        rig_->setKeepFrames(false);
        statsPath_ = ini.value(QStringLiteral("VyxDummy"), QStringLiteral("Stats"), QString());
        openFrameLog(ini.value(QStringLiteral("VyxDummy"), QStringLiteral("FrameLog"), QString()));
        hangOn_ = QByteArray::fromHex(ini.value(QStringLiteral("VyxDummy"), QStringLiteral("HangSend"), QString()).toLatin1());
        const QStringList end = qEnvironmentVariable("VYX_TEST_DRIVER_END").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        endOn_ = end.isEmpty() ? QByteArray() : QByteArray::fromHex(end.at(0).toLatin1());
        endFatal_ = end.value(1) == QLatin1String("fatal");
        endStatus_ = endFatal_ ? 0 : end.value(2).toInt();
        endOwnThread_ = end.value(endFatal_ ? 2 : 3) == QLatin1String("own");
        statsWritten_ = {};
        host_ = host;
        dataMessage_ = dataMessage;
        std::uint64_t run = 0;
        {
            std::lock_guard<std::mutex> l(mutex_);
            stopping_ = false;
            queue_.clear();
            run = ++run_;
        }
        running_ = true;
        thread_ = vyx::startProgramThread("vyx-simdriver", [this, run] { deliveryLoop(run); });
        {
            std::lock_guard<std::mutex> l(stateMutex_);
            stateStopping_ = false;
            changesNoted_ = changesSaved_ = rig_->changeCount();
        }
        stateWriter_ = vyx::startProgramThread("vyx-simstate", [this] { stateLoop(); });
        return 3;
    }

    void stop() {
        std::lock_guard<std::mutex> one(stopMutex_);  // one stop at a time (the library's end too)
        if (!thread_.joinable()) return;
        {
            std::lock_guard<std::mutex> l(mutex_);
            stopping_ = true;
        }
        cv_.notify_all();
        if (thread_.get_id() == std::this_thread::get_id()) {
            // Stopped on the driver's own thread (an end of the process that happened on it, or
            // the host's handler of a delivery): it cannot wait for itself. It leaves its loop as
            // soon as this call has returned, and never serves a later start.
            thread_.detach();
        } else {
            thread_.join();
        }
        // The radio's state as it is now, after what the writer had under way.
        if (stateWriter_.joinable()) {
            {
                std::lock_guard<std::mutex> l(stateMutex_);
                stateStopping_ = true;
            }
            stateCv_.notify_all();
            stateWriter_.join();
        }
        if (rig_) saveState();
        if (rig_) rig_->setFrameSink(nullptr);
        rig_.reset();
        running_ = false;
    }

    bool PushReceived(const std::uint8_t* frame, int length) override {
        if (length <= 0) return true;
        {
            std::lock_guard<std::mutex> l(mutex_);
            if (stopping_) return true;
            queue_.emplace_back(reinterpret_cast<const char*>(frame), std::min(length, kSlotSize));
        }
        cv_.notify_all();
        return true;
    }

    bool send(const std::uint8_t* bytes, int length) {
        if (!running_ || !rig_ || !bytes || length <= 0) return false;
        if (!hangOn_.isEmpty() && length >= 4 + hangOn_.size() &&
            std::memcmp(bytes + 4, hangOn_.constData(), std::size_t(hangOn_.size())) == 0)
            hang();
        logLine(QByteArray(reinterpret_cast<const char*>(bytes), length).toHex().toUpper());
        rig_->feed(bytes, length);
        noteChanges();
        if (!statsPath_.isEmpty()) writeStats();
        if (!endOn_.isEmpty() && length >= 4 + endOn_.size() &&
            std::memcmp(bytes + 4, endOn_.constData(), std::size_t(endOn_.size())) == 0) {
            endOn_.clear();  // once: the last word's own frames pass
            if (endOwnThread_) {
                // An empty entry in the delivery queue (no frame is empty) asks the driver's own
                // thread to end the process.
                {
                    std::lock_guard<std::mutex> l(mutex_);
                    queue_.emplace_back();
                }
                cv_.notify_all();
                return true;
            }
            end("inside DrvSendCommand");
        }
        return true;
    }

    // Whether the radio's state changed since the writer last heard of it; it writes at once.
    void noteChanges() {
        const std::uint64_t changes = rig_->changeCount();
        {
            std::lock_guard<std::mutex> l(stateMutex_);
            if (changes == changesNoted_) return;
            changesNoted_ = changes;
        }
        stateCv_.notify_all();
    }

    void ptt(bool on) {
        logLine(on ? QByteArrayLiteral("PTT 1") : QByteArrayLiteral("PTT 0"));
        if (rig_) rig_->modifyState([on](vyxsim::RigState& s) { s.transmitting = on; });
    }

    bool transmitting() const { return rig_ && rig_->state().transmitting; }
    int framesForRig() const { return rig_ ? rig_->counters().framesForRig : 0; }
    int byteTimeUs() const { return rig_ ? rig_->byteTimeUs() : 0; }
    bool running() const { return running_; }
    bool auxFails() const { return auxFails_; }
    void setAuxFails(bool on) { auxFails_ = on; }

    std::intptr_t slotAddress(int slot) {
        if (slot < 0 || slot >= kSlots) return 0;
        return reinterpret_cast<std::intptr_t>(ring_[slot]);
    }
    std::intptr_t audioAddress(int offset) {
        if (offset < 0 || offset >= kAudioSize) return 0;
        return reinterpret_cast<std::intptr_t>(audio_ + offset);
    }

private:
    [[noreturn]] void end(const char* where) const {
        if (endFatal_) qFatal("VyxDummy: fatal error %s", where);
        std::exit(endStatus_);
    }

    [[noreturn]] static void hang() {
        std::fprintf(stderr, "VyxDummy: send hangs\n");
        std::fflush(stderr);
        // Nothing of the driver is touched from here on, so its end cannot wake this thread.
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }

    // The radio's state from its file, or the defaults and why.
    void loadState(const QString& path) {
        statePath_ = path;
        lastSaved_.clear();
        saveFailed_ = false;
        QByteArray text;
        bool missing = false;
        QString why;
        if (vyxsim::readRigStateFile(path, &text, &missing, &why) && vyxsim::applyRigStateText(text, *rig_, &why)) {
            lastSaved_ = text;
            return;
        }
        const QString file = QDir::toNativeSeparators(path);
        qWarning("VyxDummy: the simulated radio starts at its defaults: %s",
                 qPrintable(missing ? file + QStringLiteral(" is not there") : file + QStringLiteral(" could not be read: ") + why));
    }

    // Writes the radio's state when it is not what the file holds (the writer's thread, or the
    // stop once the writer has ended). A failure is said once, until a write succeeds again.
    void saveState() {
        const QByteArray text = vyxsim::rigStateText(*rig_);
        if (text == lastSaved_) return;
        QString why;
        if (vyxsim::writeRigStateFile(statePath_, text, &why)) {
            lastSaved_ = text;
            saveFailed_ = false;
        } else if (!saveFailed_) {
            saveFailed_ = true;
            qWarning("VyxDummy: the simulated radio's state could not be saved in %s: %s",
                     qPrintable(QDir::toNativeSeparators(statePath_)), qPrintable(why));
        }
    }

    void stateLoop() {
        std::unique_lock<std::mutex> l(stateMutex_);
        for (;;) {
            stateCv_.wait(l, [this] { return stateStopping_ || changesNoted_ != changesSaved_; });
            if (stateStopping_) return;
            const std::uint64_t changes = changesNoted_;
            l.unlock();
            saveState();
            l.lock();
            changesSaved_ = changes;
        }
    }

    void openFrameLog(const QString& name) {
        std::lock_guard<std::mutex> l(logMutex_);
        if (logFd_ >= 0) ::close(logFd_);
        logFd_ = -1;
        if (name.isEmpty()) return;
        const QString path = QDir(programFolderOfThisLibrary()).absoluteFilePath(name);
        logFd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }

    // One whole line per write: the engine's thread and the PTT's callers write apart.
    void logLine(const QByteArray& text) {
        std::lock_guard<std::mutex> l(logMutex_);
        if (logFd_ < 0) return;
        const QByteArray line = text + '\n';
        [[maybe_unused]] const ssize_t n = ::write(logFd_, line.constData(), std::size_t(line.size()));
    }

    void writeStats() {
        const auto now = std::chrono::steady_clock::now();
        if (now - statsWritten_ < std::chrono::milliseconds(500)) return;
        statsWritten_ = now;
        QFile f(statsPath_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(vyxsim::statsLine(rig_->counters(), rig_->byteTimeUs()));
    }

    void deliveryLoop(std::uint64_t run) {
        int slot = 0;
        for (;;) {
            QByteArray frame;
            {
                std::unique_lock<std::mutex> l(mutex_);
                cv_.wait(l, [this, run] { return stopping_ || run_ != run || !queue_.empty(); });
                if (stopping_ || run_ != run) return;
                frame = queue_.front();
                queue_.pop_front();
            }
            if (frame.isEmpty()) end("on the driver's own thread");  // VYX_TEST_DRIVER_END ... own
            std::memcpy(ring_[slot], frame.constData(), std::size_t(frame.size()));
            if (host_ && host_->sendMessage)
                host_->sendMessage(host_->context, dataMessage_, std::uintptr_t(frame.size()), slot);
            slot = (slot + 1) % kSlots;
        }
    }

    std::unique_ptr<vyxsim::SimulatedRig> rig_;
    // The radio's state file, and the text it holds: the writer's thread's while it runs, else
    // the starting or stopping thread's.
    QString statePath_;
    QByteArray lastSaved_;
    bool saveFailed_ = false;
    std::thread stateWriter_;
    std::mutex stateMutex_;
    std::condition_variable stateCv_;
    bool stateStopping_ = false;          // under stateMutex_
    std::uint64_t changesNoted_ = 0;      // under stateMutex_: the radio's change count last seen
    std::uint64_t changesSaved_ = 0;      // under stateMutex_: the count the writer has written
    QString statsPath_;
    QByteArray hangOn_;
    QByteArray endOn_;  // VYX_TEST_DRIVER_END
    bool endFatal_ = false;
    int endStatus_ = 0;
    bool endOwnThread_ = false;
    std::chrono::steady_clock::time_point statsWritten_{};
    RigHostHandle host_ = nullptr;
    unsigned dataMessage_ = 0;
    std::thread thread_;
    std::mutex stopMutex_;
    std::mutex mutex_;
    std::uint64_t run_ = 0;  // under mutex_: the start whose delivery thread runs
    std::condition_variable cv_;
    std::deque<QByteArray> queue_;
    bool stopping_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> auxFails_{false};
    std::mutex logMutex_;
    int logFd_ = -1;  // under logMutex_: the frame log, -1 without one
    std::uint8_t ring_[kSlots][kSlotSize] = {};
    std::uint8_t audio_[kAudioSize] = {};
};

DummyDriver& driver() {
    static DummyDriver d;
    return d;
}

std::atomic<int> g_auxPort{0};
std::atomic<int> g_auxDtr{0};
std::atomic<int> g_auxRts{0};

}  // namespace

VYX_DRIVER_EXPORT int DrvInit(RigHostHandle window, unsigned dataMessage, unsigned, unsigned) {
    return driver().init(window, dataMessage);
}
VYX_DRIVER_EXPORT void DrvStop() { driver().stop(); }
VYX_DRIVER_EXPORT std::intptr_t DrvGetBuffRx(int slot) { return driver().slotAddress(slot); }
VYX_DRIVER_EXPORT int DrvSendCommand(const std::uint8_t* bytes, int length) { return driver().send(bytes, length); }
VYX_DRIVER_EXPORT std::intptr_t DrvGetBuffAudio(int offset) { return driver().audioAddress(offset); }
VYX_DRIVER_EXPORT int DrvSetup(RigHostHandle, unsigned) { return 0; }
VYX_DRIVER_EXPORT void DrvPTT(int on) { driver().ptt(on != 0); }
VYX_DRIVER_EXPORT int DrvIsSupportAudio() { return 0; }
VYX_DRIVER_EXPORT int DrvIsSupportPTT() { return 1; }
VYX_DRIVER_EXPORT void DrvAudioPause(int) {}
VYX_DRIVER_EXPORT int DrvOpenCom(int port) {
    if (driver().auxFails()) return 0;
    g_auxPort = port & 0xFF;
    return 1;
}
VYX_DRIVER_EXPORT int DrvCloseCom() {
    g_auxPort = 0;
    return 1;
}
VYX_DRIVER_EXPORT int DrvSetDTR(int, int state) {
    if (driver().auxFails()) return 0;
    g_auxDtr = state & 0xFF;
    return 1;
}
VYX_DRIVER_EXPORT int DrvSetRTS(int, int state) {
    if (driver().auxFails()) return 0;
    g_auxRts = state & 0xFF;
    return 1;
}
VYX_DRIVER_EXPORT int DrvIsConnected() { return driver().running() ? 1 : 0; }
VYX_DRIVER_EXPORT void DrvRecMessage(int, int) {}
VYX_DRIVER_EXPORT void DrvAudioStop() {}
VYX_DRIVER_EXPORT void DrvAudioStart() {}
VYX_DRIVER_EXPORT int DrvSupportMainRecording() { return 0; }
VYX_DRIVER_EXPORT int DrvSupportRecording() { return 0; }
VYX_DRIVER_EXPORT int DrvRecording(int, char*, char*, int, int) { return 0; }
VYX_DRIVER_EXPORT int DrvSendWav(const char*) { return 0; }
VYX_DRIVER_EXPORT int DrvDisableLocalRecorder() { return 0; }

// Not part of the interface: what the tests look at.
VYX_DRIVER_EXPORT int VyxDummyTransmitting() { return driver().transmitting() ? 1 : 0; }
// The auxiliary-port exports refuse (1) or work (0) from now on.
VYX_DRIVER_EXPORT void VyxDummySetAuxPortFails(int on) { driver().setAuxFails(on != 0); }
// The port DrvOpenCom holds (0 none), and the last DTR and RTS values.
VYX_DRIVER_EXPORT int VyxDummyAuxPort() { return g_auxPort; }
VYX_DRIVER_EXPORT int VyxDummyAuxDtr() { return g_auxDtr; }
VYX_DRIVER_EXPORT int VyxDummyAuxRts() { return g_auxRts; }
VYX_DRIVER_EXPORT int VyxDummyFramesForRig() { return driver().framesForRig(); }
// The simulated radio's byte time in microseconds (0: no byte timing), for wire times.
VYX_DRIVER_EXPORT int VyxDummyByteTimeUs() { return driver().byteTimeUs(); }
