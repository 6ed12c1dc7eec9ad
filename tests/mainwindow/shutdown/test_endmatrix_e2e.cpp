// Every way the program can end, from every state it can be in, through each link to the radio
// (the serial line, the dummy rig driver, the network driver to vyx-lanserver): a table of cells
// (cause x state x link, with the VFO the user works on and, for some, a second cause that comes
// while the first end runs), each one the built program on a private desktop of its own (Xvfb
// with a window manager), driven by real X input and by other programs' requests on the session
// bus, then ended. For every cell:
//   - the release of the transmitter (1C 00 00) is on the line within its bound from the cause
//     and within 500 ms of the moment the program took its end (the moment it marks, see
//     platform/EndMark.h), and it is the first thing there from that moment: before it the radio
//     hears nothing but the frame already on the line then, and a rig driver's own PTT is not
//     pressed; after it the radio hears nothing but what puts it back where the user had it (the
//     VFO in use after a visit of the other VFO, Tune's mode and power, a scan stopped) and
//     releases, and the driver's PTT is never pressed again;
//   - the radio ends on the VFO the user works on (A or B; during a scan, the one the panel shows
//     once the scan runs), in receive, with the mode and power it had before Tune, not scanning;
//   - a recording under way is a WAV file whose sizes match what is on the disk;
//   - during the bank editor's Delete Block, a synchronisation or Load From File writing a copy to
//     the radio, the radio hears no clear, no memory read or write after the release; the bank
//     file reads back whole and holds what the radio holds, memory by memory and field by field
//     (frequencies, modes, filters, tones and their functions, duplex, split, the selection, the
//     name); a synchronisation's file holds only memories the radio was asked for before the
//     release, and every one of them but the last, however the program ended (the file takes each
//     memory as it is read); a copy being written leaves the file as it was and the radio with the
//     copy's memories it heard written; where the end skipped the program's shutdown, only the
//     memory whose clear was on its way may still be in the file;
//   - where the end is the program's own shutdown, another program asking for the end meanwhile
//     (asked only once the release is seen on the line, or the driver's window seen gone: the
//     asking never ends the program) is answered 0 at least once and never refused or told that
//     the service has gone, until the process is gone;
//   - the process is gone within the bound with the status of the end that came first: an exit
//     with its code where an exit is promised (a crash shows as death by a signal), death by
//     SIGQUIT or SIGABRT where that was the first end; the sanitizers reported nothing.
// A cell whose signal the program was started with ignored (a script's background job has SIGINT
// and SIGQUIT so) fails at once: the program keeps it ignored, and the cell would test nothing.
// A signal the program ignores (SIGPIPE) changes nothing: the program runs on, the radio keyed as
// it was, until SIGTERM ends it.
// Through the network driver three more states are the driver's own: its connection loop at
// start-up (AutoConnect, nothing listening: the Wait Connection window), the same loop after the
// server went and Sync was clicked (a library loaded anew by Sync), and the "Wrong Password" box
// its receive thread shows and waits for. The program is off line there (no release goes on the
// line); the process is gone as asked, and with the box, the driver's own PTT off reaches the
// server before its connection closes, and nothing keys the radio.
//
// By default the sample runs: every cause, every second cause, every state and every link at
// least once. `--whole` runs every cell (scripts/end-matrix.sh runs it in parallel shards; see the
// README).
#include "BankOperation.h"
#include "Journey.h"
#include "ProgramServices.h"
#include "ReleaseCheck.h"
#include "XServer.h"
#include "tests/netdriver/LanServerProcess.h"

#include "memories/BankFile.h"
#include "memories/MemoryContent.h"
#include "simulator/MemoryFile.h"
#include "simulator/SimulatedRig.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using vyxtest::Journey;

namespace {

const QString kMain = QStringLiteral("CIC7000VYXDlg");
const QString kCompact = QStringLiteral("CIC7000VYXMini");

// --- the table

enum class Cause {
    Exit,            // the Exit button, clicked
    CloseBox,        // the window manager's close of the main window, asked as a task bar asks it
                     // (_NET_CLOSE_WINDOW): what its close box and its Alt+F4 do
    CompactExit,     // the compact window's Exit, clicked
    Term,            // a logout or a service manager: SIGTERM
    Hup,             // the terminal closed: SIGHUP
    Int,             // Ctrl-C: SIGINT
    Quit,            // Ctrl-\: SIGQUIT (its core dump is what it asks for)
    Request12,       // another program's request 12 on the session bus
    DisplayLost,     // the X server killed: the toolkit calls exit(1)
    Fatal,           // a fatal error of the toolkit
    ExitUi,          // exit(3) on the window's thread
    ExitThread,      // exit(4) on a thread of the program's own
    ServiceManager,  // SIGTERM to the script that started the program, as ./run does
    Signal,          // another signal whose default action ends a process (`signal` names it)
};

struct CauseInfo {
    Cause cause;
    const char* name;
    int exitCode;  // -1: dies of `dies`
    int dies;
    bool orderly;      // the program's own shutdown (another program may ask for the end meanwhile)
    int signal = 0;    // the signal sent, for Cause::Signal
    bool ignored = false;  // the program takes no notice (a second cause ends it)
};

// Every signal whose default action ends a process and that the program takes as SIGTERM, and the
// one it ignores (a write to a reader that went away fails instead).
const CauseInfo kCauses[] = {
    {Cause::Exit, "Exit", 0, 0, true},
    {Cause::CloseBox, "CloseBox", 0, 0, true},
    {Cause::CompactExit, "CompactExit", 0, 0, true},
    {Cause::Term, "SIGTERM", 0, 0, true},
    {Cause::Hup, "SIGHUP", 0, 0, true},
    {Cause::Int, "SIGINT", 0, 0, true},
    {Cause::Quit, "SIGQUIT", -1, SIGQUIT, false},
    {Cause::Request12, "request12", 0, 0, true},
    {Cause::DisplayLost, "DisplayLost", 1, 0, false},
    {Cause::Fatal, "FatalError", -1, SIGABRT, false},
    {Cause::ExitUi, "ExitOnTheWindowsThread", 3, 0, false},
    {Cause::ExitThread, "ExitOnAnotherThread", 4, 0, false},
    {Cause::ServiceManager, "ServiceManagerEndsTheScript", 0, 0, true},
    {Cause::Signal, "SIGUSR1", 0, 0, true, SIGUSR1},
    {Cause::Signal, "SIGUSR2", 0, 0, true, SIGUSR2},
    {Cause::Signal, "SIGALRM", 0, 0, true, SIGALRM},
    {Cause::Signal, "SIGVTALRM", 0, 0, true, SIGVTALRM},
    {Cause::Signal, "SIGPROF", 0, 0, true, SIGPROF},
    {Cause::Signal, "SIGXCPU", 0, 0, true, SIGXCPU},
    {Cause::Signal, "SIGXFSZ", 0, 0, true, SIGXFSZ},
    {Cause::Signal, "SIGIO", 0, 0, true, SIGIO},
    {Cause::Signal, "SIGPWR", 0, 0, true, SIGPWR},
    {Cause::Signal, "SIGSTKFLT", 0, 0, true, SIGSTKFLT},
    {Cause::Signal, "SIGRTMIN", 0, 0, true, SIGRTMIN},
    {Cause::Signal, "SIGPIPE", 0, 0, true, SIGPIPE, true},
};

const CauseInfo& causeNamed(const char* name) {
    for (const CauseInfo& i : kCauses)
        if (std::string(i.name) == name) return i;
    ADD_FAILURE() << "no cause " << name;
    return kCauses[0];
}

bool otherSignal(const CauseInfo& c) { return c.cause == Cause::Signal; }

// The signal the cause sends (to the program, or to the script that started it); 0 for the others.
int signalOf(const CauseInfo& c) {
    switch (c.cause) {
    case Cause::Term:
    case Cause::ServiceManager: return SIGTERM;
    case Cause::Hup: return SIGHUP;
    case Cause::Int: return SIGINT;
    case Cause::Quit: return SIGQUIT;
    case Cause::Signal: return c.signal;
    default: return 0;
    }
}

// The signals the process ignores, by its SigIgn in /proc (bit n-1 for signal n); nullopt when
// it cannot be read.
std::optional<quint64> ignoredSignals(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("SigIgn:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            if (ok) return mask;
        }
    return std::nullopt;
}

enum class State {
    Idle,
    Keyed,          // the PTT window's button pressed
    Visit,          // Split's visit has the radio on the other VFO
    DialogInVisit,  // ... and a dialog open meanwhile (the main display's typed entry)
    PresetVisit,    // a split preset's Active has the radio on the other VFO
    SkedVisit,      // a sked with Split has the radio on the other VFO
    Tune,           // Tune's carrier on, the radio on Tune's mode and power
    Scan,           // a programmed scan running
    Recording,      // the recorder recording
    SkedCountdown,  // a sked's countdown running
    // The bank editor's long operations, the radio holding 99 memories in bank A:
    BlockOperation,   // Delete Block 1-99 clearing them, the bank file in step with the radio
    Synchronisation,  // a synchronisation reading them one after another into an empty bank file
    WriteCopy,        // Load From File of a copy, its synchronisation writing it into the radio
    // The network driver's own:
    WaitConnection,     // its connection loop at start-up (the Wait Connection window)
    RetryingAfterSync,  // the loop again, after the server went and Sync was clicked
    WrongPasswordBox,   // the box of a server that refuses the password
};

const State kStates[] = {State::Idle,          State::Keyed,           State::Visit,        State::DialogInVisit,
                         State::PresetVisit,   State::SkedVisit,       State::Tune,         State::Scan,
                         State::Recording,     State::SkedCountdown,   State::BlockOperation, State::Synchronisation,
                         State::WriteCopy,     State::WaitConnection,  State::RetryingAfterSync,
                         State::WrongPasswordBox};

enum class Link { Pty, Dummy, Net };

const char* stateName(State s) {
    switch (s) {
    case State::Idle: return "Idle";
    case State::Keyed: return "Keyed";
    case State::Visit: return "SplitsVisit";
    case State::DialogInVisit: return "DialogInSplitsVisit";
    case State::PresetVisit: return "SplitPresetsVisit";
    case State::SkedVisit: return "SkedsSplitVisit";
    case State::Tune: return "Tune";
    case State::Scan: return "Scan";
    case State::Recording: return "Recording";
    case State::SkedCountdown: return "SkedCountdown";
    case State::BlockOperation: return "BlockOperation";
    case State::Synchronisation: return "Synchronisation";
    case State::WriteCopy: return "LoadFromFileWritesACopy";
    case State::WaitConnection: return "NetDriversWaitConnection";
    case State::RetryingAfterSync: return "NetDriverRetryingAfterSync";
    case State::WrongPasswordBox: return "NetDriversWrongPasswordBox";
    }
    return "?";
}

const char* linkName(Link l) {
    switch (l) {
    case Link::Pty: return "serial";
    case Link::Dummy: return "dummydriver";
    case Link::Net: return "netdriver";
    }
    return "?";
}

// A second cause that comes `afterMs` after the first (the first end under way, on a radio that
// answers slowly, so the first end's last word is still going on).
struct Second {
    const CauseInfo* cause = nullptr;
    int afterMs = 0;
};

struct Cell {
    const CauseInfo* cause;
    State state;
    Link link;
    bool vfoB = false;  // the user works on VFO B (states with a visit of the other VFO)
    Second second{};
};

bool bankOperation(State s) {
    return s == State::BlockOperation || s == State::Synchronisation || s == State::WriteCopy;
}

bool driverLoop(State s) {
    return s == State::WaitConnection || s == State::RetryingAfterSync || s == State::WrongPasswordBox;
}

// A visit of the other VFO the end comes in: the radio must be put back on the user's VFO.
bool visit(State s) {
    return s == State::Visit || s == State::DialogInVisit || s == State::PresetVisit || s == State::SkedVisit;
}

// The operation's visit is a few queued frames: it lasts while a slow radio answers them. (A
// sked's visit is held as Split's is: on a slow radio the read of the whole radio after each sked
// keeps other programs waiting for minutes.)
bool shortVisit(State s) { return s == State::PresetVisit; }

bool sked(State s) { return s == State::SkedCountdown || s == State::SkedVisit; }

std::string cellName(const Cell& c) {
    std::string name = c.cause->name;
    if (c.second.cause) {
        name += std::string("Then") + c.second.cause->name;
        // A signal ignored is followed by SIGTERM once the program is seen to take no notice.
        if (!c.cause->ignored) name += "After" + std::to_string(c.second.afterMs) + "ms";
    }
    name += std::string("_") + stateName(c.state) + (c.vfoB ? "FromVfoB" : "") + "_" + linkName(c.link);
    return name;
}

// The Exit button and the compact window's Exit take no click, and the main window no close,
// while a modal dialog is open: the main display's typed entry, a synchronisation's dialog, the
// Wait Connection window at start-up and the "Wrong Password" box; nor while a sked's countdown
// disables the main window (the compact window's Exit is the main window's, disabled with it),
// whose countdown closes only once the sked's frames, its visit of the other VFO among them, are
// queued. A split preset's Active is on the main window, which the compact window replaces.
// Another program's request 12 needs the remote control, which the start-up has not begun while
// the network driver waits for its server. The network driver records at the remote station and
// switches the program's own recorder off.
bool possible(const Cell& c) {
    const Cause k = c.cause->cause;
    const bool clicked = k == Cause::Exit || k == Cause::CloseBox || k == Cause::CompactExit;
    if (clicked && (c.state == State::DialogInVisit || sked(c.state) || c.state == State::Synchronisation ||
                    c.state == State::WriteCopy || c.state == State::WaitConnection || c.state == State::WrongPasswordBox))
        return false;
    if (k == Cause::CompactExit && c.state == State::PresetVisit) return false;
    if (driverLoop(c.state) && c.link != Link::Net) return false;
    if (c.state == State::Recording && c.link == Link::Net) return false;
    if (c.state == State::WaitConnection && (k == Cause::Request12 || (c.second.cause && c.second.cause->cause == Cause::Request12)))
        return false;
    // The user on VFO B: the radio's VFO is the user's in every state with a line to the radio.
    if (c.vfoB && driverLoop(c.state)) return false;
    return true;
}

// A signal the program ignores, then SIGTERM; every other pair on a slow radio.
Cell pair(const char* first, const char* second, int afterMs, State state, Link link, bool vfoB = false) {
    return {&causeNamed(first), state, link, vfoB, {&causeNamed(second), afterMs}};
}

// The status the process ends with: that of the first cause the program takes.
const CauseInfo& endingCause(const Cell& c) { return c.cause->ignored && c.second.cause ? *c.second.cause : *c.cause; }

// --- the session bus

int request(int code, int value, QString* error = nullptr, int timeoutMs = 15000) {
    return vyxtest::remoteRequest(code, value, QDBusConnection::sessionBus(), timeoutMs, error);
}

// Another program's request on a connection of its own (a thread of its own may use it): the
// answer, or INT_MIN with the error's name.
int requestOnOwnConnection(int code, int value, const QString& name, QString* error, int timeoutMs) {
    int answer;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                        QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                        QStringLiteral("Request"));
        m << code << value;
        const QDBusMessage reply = bus.call(m, QDBus::Block, timeoutMs);
        answer = reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : INT_MIN;
        if (error) *error = reply.errorName();
    }
    QDBusConnection::disconnectFromBus(name);
    return answer;
}

// Another program that asks for the end again and again while the program ends, each call on a
// connection of its own: every answer is 0 until the process is gone.
class EndAsker {
public:
    void start() {
        started_ = true;
        thread_ = std::thread([this] {
            for (int n = 0; !stop_; ++n) {
                QString error;
                const int answer =
                    requestOnOwnConnection(12, 0, QStringLiteral("vyx-endmatrix-asker-%1").arg(n), &error, 20000);
                std::lock_guard<std::mutex> lock(mutex_);
                if (answer == 0) {
                    ++answered_;
                } else if (answer != INT_MIN || error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
                           error == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") ||
                           error == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface")) {
                    // Refused, or told the service's object is not there while the program runs.
                    wrong_ << (answer != INT_MIN ? QString::number(answer) : error);
                }
                // Once the program has left the bus (ServiceUnknown) or went without answering
                // (NoReply), the process is on its way out: nothing more to ask.
                if (answer == INT_MIN) break;
                QThread::msleep(30);
            }
        });
    }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    ~EndAsker() { stop(); }
    bool started() const { return started_; }
    QStringList wrong() {
        std::lock_guard<std::mutex> lock(mutex_);
        return wrong_;
    }
    int answered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }

private:
    std::atomic<bool> stop_{false};
    bool started_ = false;
    std::thread thread_;
    std::mutex mutex_;
    QStringList wrong_;
    int answered_ = 0;
};

// --- what the radio heard

// A frame from the controller to the radio, from its command on ("1C0000"); empty for anything
// else (the radio's answers, a rig driver's "PTT n" lines).
QString body(const QString& line) {
    if (!line.startsWith(QLatin1String("FEFE")) || line.size() < 12 || !line.endsWith(QLatin1String("FD"))) return {};
    if (line.mid(6, 2) != QLatin1String("E0")) return {};
    return line.mid(8, line.size() - 10);
}

// The last frame whose body matches.
QString lastOf(const QStringList& heard, const QRegularExpression& re) {
    for (auto it = heard.crbegin(); it != heard.crend(); ++it)
        if (const QString b = body(*it); !b.isEmpty() && re.match(b).hasMatch()) return b;
    return {};
}

// --- a recording's file

// The RIFF and data sizes tell the bytes on the disk: the file reads back whole.
QString wavProblem(const QByteArray& f) {
    if (f.size() < 44 || !f.startsWith("RIFF") || f.mid(8, 4) != "WAVE") return QStringLiteral("no RIFF WAVE header");
    const quint32 riff = qFromLittleEndian<quint32>(f.constData() + 4);
    if (qint64(riff) + 8 != f.size()) return QStringLiteral("RIFF size %1 for %2 bytes").arg(riff).arg(f.size());
    qint64 at = 12;
    while (at + 8 <= f.size()) {
        const QByteArray id = f.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(f.constData() + at + 4);
        if (id == "data") {
            const qint64 end = at + 8 + qint64(size);
            if (end != f.size() && end + 1 != f.size())
                return QStringLiteral("data size %1 at %2 for %3 bytes").arg(size).arg(at).arg(f.size());
            return {};
        }
        at += 8 + qint64(size) + (size % 2);
    }
    return QStringLiteral("no data chunk");
}

// --- the memories of bank A, in the radio and in the bank file

// Memories that differ in every field a memory has, so that a bank file that took any field of
// another memory, or kept an old one, differs from the radio: the radio's (R01..R99) on 2 m and
// 20 m, the copy's (C01..C99) elsewhere. Each reads back from the radio into a bank file as it
// was written (a duplex memory has a transmit frequency of its own).
vyx::MemoryFields variedMemory(const QString& prefix, int n, long long shiftHz) {
    static const char* const kModes[] = {"FM", "USB", "LSB", "AM", "CW"};
    static const char* const kTones[] = {"67.0", "88.5", "100.0", "123.0", "151.4", "203.5", "250.3"};
    static const char* const kDtcs[] = {"023-NN", "754-RN", "131-NR", "411-RR"};
    vyx::MemoryFields f;
    f.bank = 1;
    f.number = n;
    f.description = prefix + vyx::memoryNumberText(n);
    f.rx.mode = QLatin1String(kModes[n % 5]);
    f.rx.frequencyHz = (f.rx.mode == QLatin1String("FM") ? 145000000 : 14000000) + shiftHz + n * 12500;
    f.rx.filter = 1 + n % 3;
    f.rx.tone = QLatin1String(kTones[n % 7]);
    f.rx.tsql = QLatin1String(kTones[(n + 3) % 7]);
    f.rx.dtcs = QLatin1String(kDtcs[n % 4]);
    f.rx.toneFunction = vyx::ToneFunction(n % 4);
    f.duplex = vyx::Duplex(n % 3);
    f.selected = n % 2 == 0;
    f.tx = f.rx;
    // A duplex memory keeps a transmit frequency of its own, the receive one moved by the offset.
    if (f.duplex == vyx::Duplex::Plus) f.tx.frequencyHz += 600000;
    if (f.duplex == vyx::Duplex::Minus) f.tx.frequencyHz -= 600000;
    if (n % 6 == 0) {
        f.split = true;
        f.duplex = vyx::Duplex::None;
        f.tx.frequencyHz += 5000;
        f.tx.mode = QLatin1String(kModes[(n + 1) % 5]);
    }
    return f;
}
vyx::MemoryFields radioMemory(int n) { return variedMemory(QStringLiteral("R"), n, 0); }
vyx::MemoryFields copyMemory(int n) { return variedMemory(QStringLiteral("C"), n, 300000); }

QByteArray bankFileOf(vyx::MemoryFields (*memory)(int)) {
    QList<vyx::MemoryEntry> rows;
    for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) rows << (memory ? vyx::entryFromFields(memory(n)) : vyx::emptyMemory(n));
    return vyx::formatBankFile(rows);
}

// A memory as text, every field: the radio's and the file's compare as these.
QString memoryText(const std::optional<vyx::MemoryFields>& m) {
    if (!m) return QStringLiteral("(empty)");
    auto side = [](const vyx::MemorySide& s) {
        return QStringLiteral("%1 %2 F%3 %4 tone %5 tsql %6 dtcs %7")
            .arg(s.frequencyHz)
            .arg(s.mode)
            .arg(s.filter)
            .arg(vyx::toneFunctionText(s.toneFunction).trimmed(), s.tone, s.tsql, s.dtcs);
    };
    return QStringLiteral("%1 #%2 rx %3 | tx %4 | %5%6")
        .arg(m->description)
        .arg(m->number)
        .arg(side(m->rx), side(m->tx), vyx::duplexText(m->split, m->duplex).trimmed(),
             m->selected ? QStringLiteral(" selected") : QString());
}

// The radio's memories of bank A by number (an empty memory is not there).
using RadioBank = std::map<int, vyx::MemoryFields>;

RadioBank bankAOf(const vyxsim::SimulatedRig& rig) {
    RadioBank bank;
    for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
        const QByteArray block = rig.memory(1, n);
        vyx::MemoryContent7000 b{};
        if (block.size() != int(b.size())) continue;
        std::copy(block.cbegin(), block.cend(), b.begin());
        vyx::MemoryFields f;
        if (vyx::parseMemoryContent7000(b, f)) bank[n] = f;
    }
    return bank;
}

std::optional<vyx::MemoryFields> inRadio(const RadioBank& bank, int n) {
    const auto it = bank.find(n);
    return it == bank.end() ? std::nullopt : std::optional<vyx::MemoryFields>(it->second);
}

// A bank file's memory n as its editor reads it; none when it is empty.
std::optional<vyx::MemoryFields> inFile(const vyx::BankFileContent& file, int n) {
    const auto it = file.records.find(n);
    if (it == file.records.end() || vyx::frequencyFromText(it->second[vyx::ColRxFreq]) <= 0) return std::nullopt;
    return vyx::fieldsFromEntry(it->second, 1);
}

// The radio's memories, as a file of vyx-simpty's --memories form (vyx-lanserver's and the dummy
// driver's too), in a folder of its own.
class RadioMemories {
public:
    bool write() {
        vyxsim::SimulatedRig rig;
        for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
            vyx::MemoryContent7000 block{};
            if (vyx::buildMemoryContent7000(radioMemory(n), 30000, 470000000, block) != vyx::BlockError::None) return false;
            rig.setMemory(1, n, QByteArray(reinterpret_cast<const char*>(block.data()), int(block.size())));
        }
        return dir_.isValid() && vyxsim::writeMemoryFile(path().toStdString(), rig);
    }
    QString path() const { return dir_.filePath(QStringLiteral("memories")); }
    // What the file holds now (the radio wrote it at its end).
    RadioBank read() const {
        vyxsim::SimulatedRig rig;
        vyxsim::readMemoryFile(path().toStdString(), rig);
        return bankAOf(rig);
    }
    // The dummy driver's radio lived in the program's process: what it holds is what it held at
    // the start and the frames it heard, fed to the same simulated radio.
    RadioBank replay(const QStringList& heard) const {
        vyxsim::SimulatedRig rig;
        vyxsim::readMemoryFile(path().toStdString(), rig);
        for (const QString& line : heard)
            if (!body(line).isEmpty()) rig.feed(QByteArray::fromHex(line.toLatin1()));
        return bankAOf(rig);
    }

private:
    QTemporaryDir dir_;
};

// --- the program's marks of its end (platform/EndMark.h)

struct EndMark {
    bool taken = false;
    qint64 takenAt = -1;     // monotonic clock, ms
    int frames = 0;          // frames on the line (or on their way) when the end was taken
    int presses = 0;         // presses of a rig driver's own PTT by then
    QString last;            // the last of those frames, as the radio's log writes it
    qint64 releasedAt = -1;  // the release on the line, monotonic clock, ms
};

EndMark readEndMark(const QString& path) {
    EndMark mark;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return mark;
    const QByteArray all = f.readAll();
    for (const QByteArray& raw : all.split('\n')) {
        const QList<QByteArray> w = QByteArray(raw).replace('\0', ' ').simplified().split(' ');
        if (w.value(0) == "end" && w.size() == 5) {
            mark.taken = true;
            mark.takenAt = w.at(1).toLongLong();
            mark.frames = w.at(2).toInt();
            mark.presses = w.at(3).toInt();
            mark.last = w.at(4) == "-" ? QString() : QString::fromLatin1(w.at(4));
        } else if (w.value(0) == "release" && w.size() == 2) {
            mark.releasedAt = w.at(1).toLongLong();
        }
    }
    return mark;
}

// --- one cell

// From the end's beginning to the end of the process: the shutdown's own waits (the release's
// answer, the radio put back, the engine's stop, two pauses of half a second, a rig driver's stop
// of at most 2 s) take some seconds; ten times the 3 s the end promises.
constexpr int kGoneBoundMs = 30000;
// From the moment the program takes its end to its release on the line (its own marks): a few
// milliseconds, and the frame on the line then.
constexpr qint64 kTakenToReleaseMs = 500;
// Each step of a start, on two busy cores under the sanitizers.
constexpr int kStepMs = 180000;
// The network driver's connection loop tries again every two seconds: a little more than a round.
constexpr int kOneRetryMs = 2500;
// The memories a bank operation has cleared, read or written when the end comes.
constexpr int kBankSteps = 4;
// A radio that answers slowly, as some do (or a slow remote station): a split preset's or a
// sked's visit of the other VFO, a few queued frames, lasts over a second, and an end's last word
// is still under way when a second cause comes. The program takes the dummy driver's radio for
// one that answers within 100 ms, and gives up a frame it has not answered then: through it, a
// little less.
constexpr int kSlowRadioMs = 300;
constexpr int kSlowDummyMs = 50;
// An end that came after a short visit was over proves nothing: the cell is run again, this often.
constexpr int kVisitAttempts = 3;

QString scriptPath(const char* name) { return QDir(QStringLiteral(VYX_SOURCE_DIR)).filePath(QLatin1String(name)); }

QString builtFolder() { return qEnvironmentVariable("VYX_BIN_DIR", QStringLiteral(VYX_BIN_DIR_BUILT)); }

QProcessEnvironment serverEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// A loopback port nobody listens on.
quint16 deadPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QByteArray netDriverSettings(quint16 port) {
    return "[Setup]\nDriver=VYXClient2.dll - Client for lan CAT Control 2.0.0.1\n"
           "[VYXClient2]\nServer=127.0.0.1\nPort=" +
           QByteArray::number(port) + "\nAudioOn=0\nAutoConnect=1\n";
}

// The outcome of a cell's run: done, or the end came after a short visit was over.
enum class Outcome { Done, VisitMissed };

class CellRun {
public:
    explicit CellRun(const Cell& cell) : cell_(cell), cause_(*cell.cause), firstEnd_(endingCause(cell)) {}

    Outcome run() {
        Journey::Options options;
        options.radio = cell_.link == Link::Pty;
        if (slowRadio()) options.turnaroundMs = kSlowRadioMs;
        QByteArray more;
        if (bankOperation(cell_.state) && !radioMemories_.write()) {
            ADD_FAILURE() << "the radio's memories not written";
            return Outcome::Done;
        }
        if (cell_.link == Link::Dummy) {
            more += "[VyxDummy]\nFrameLog=frames.log\n";
            if (slowRadio()) more += "TurnaroundMs=" + QByteArray::number(kSlowDummyMs) + "\n";
            if (bankOperation(cell_.state)) more += "Memories=" + radioMemories_.path().toUtf8() + "\n";
        }
        if (cell_.link == Link::Net) {
            quint16 port = 0;
            if (cell_.state == State::WaitConnection) {
                port = deadPort();
            } else {
                QStringList extra;
                if (slowRadio()) extra << QStringLiteral("--turnaround") << QString::number(kSlowRadioMs);
                if (bankOperation(cell_.state)) extra << QStringLiteral("--memories") << radioMemories_.path();
                server_ = std::make_unique<vyxtest::LanServerProcess>(builtFolder(), serverEnvironment(), extra);
                port = server_->port;
            }
            if (port == 0) {
                ADD_FAILURE() << "no port for the server";
                return Outcome::Done;
            }
            port_ = port;
            more += netDriverSettings(port);
            options.waitReady = cell_.state != State::WaitConnection;
        }
        // Tune's carrier lasts while the end comes.
        more += "[TxRx]\nTuneSec=60\n";
        // Where the program takes its end (platform/EndMark.h).
        options.environment << QStringLiteral("VYX_TEST_END_MARK=") + markPath();
        if (cell_.state == State::Recording) {
            more += "[AudioRecorder]\nAbilitato=1\n";
            options.sound = true;
        }
        if (sked(cell_.state)) options.files << qMakePair(QStringLiteral("Skeds.Dat"), skedLines());
        if (cell_.state == State::PresetVisit) {
            options.files << qMakePair(QStringLiteral("Split.Dat"), QByteArray("MATRIX ~ +5.000 ~ USB ~ 2\n"));
            more += "[Split]\nCorrente=0\n";
        }
        options.moreSettings = more;
        // Split's visit and a sked's keep the radio on the other VFO long enough for the end to
        // come then (the program's switch for automatic runs; a sked's a little less, so that
        // the program has time between skeds for the rest).
        if (cell_.state == State::Visit || cell_.state == State::DialogInVisit)
            options.environment << QStringLiteral("VYX_TEST_VISIT_MS=20000");
        if (cell_.state == State::SkedVisit) options.environment << QStringLiteral("VYX_TEST_VISIT_MS=10000");
        if (cause_.cause == Cause::ServiceManager) options.wrapper = scriptPath("scripts/desktop.sh");
        if (bankOperation(cell_.state) && cell_.link == Link::Pty)
            j_.setRadioArguments({QStringLiteral("--memories"), radioMemories_.path()});
        QString error;
        bool skip = false;
        if (!j_.start(options, &error, &skip)) {
            if (skip) {
                skipped_ = error;
                return Outcome::Done;
            }
            ADD_FAILURE() << "the program did not start: " << error.toStdString();
            return Outcome::Done;
        }
        if (!causesHeard()) return Outcome::Done;
        if (!driverLoop(cell_.state)) {
            // The remote control is on the bus once the start-up has read the radio.
            // (A request is held while a sked's countdown, or the read of the radio after it, runs:
            // it is answered once that is over.)
            if (!j_.waitFor([] { return request(0, 0, nullptr, 60000) != INT_MIN; }, kStepMs)) {
                ADD_FAILURE() << "no remote control";
                return Outcome::Done;
            }
            // The user's VFO, chosen by another program. A sked's countdown that came while the
            // program started refuses other programs: the request is made again once it is over
            // (the state waits for the next sked).
            const int from = heardCount();
            const int code = cell_.vfoB ? 10 : 9;
            int chosen = request(code, 0, nullptr, 60000);
            for (int tries = 0; chosen != 0 && tries < kSkeds && j_.shown(QStringLiteral("CAttivaSkeds")); ++tries) {
                j_.waitNoWindow(QStringLiteral("CAttivaSkeds"), 120000);
                chosen = request(code, 0, nullptr, 60000);
            }
            if (chosen != 0 || !waitHeard(vyxtest::toRadio(userVfo()), from, lineMs())) {
                ADD_FAILURE() << "VFO " << (cell_.vfoB ? "B" : "A") << " refused\n" << j_.diagnostics().toStdString();
                return Outcome::Done;
            }
        }
        if (!enterState()) {
            ADD_FAILURE() << "the state was not reached\n" << j_.diagnostics().toStdString();
            return Outcome::Done;
        }
        if (::testing::Test::HasFatalFailure()) return Outcome::Done;
        end();
        // The end came after the operation's frames had put the radio back: the cell proves
        // nothing (checked only where it did not fail otherwise).
        if (shortVisit(cell_.state) && heard().indexOf(vyxtest::toRadio(userVfo()), visitAt_) < from_ &&
            heard().indexOf(vyxtest::toRadio(userVfo()), visitAt_) >= 0)
            return Outcome::VisitMissed;
        check();
        return Outcome::Done;
    }

    // Why the cell could not run here (a tool missing, run by hand).
    QString skipped() const { return skipped_; }

private:
    // A signal the program was started with ignored stays ignored (as under nohup, or in a
    // script's background job, which starts with SIGINT and SIGQUIT ignored): a cell that sends it
    // would test nothing of it, and fails at once, saying so.
    bool causesHeard() {
        const std::optional<quint64> ignored = ignoredSignals(j_.pid());
        if (!ignored) {
            ADD_FAILURE() << "the program's signals could not be read from /proc/" << j_.pid() << "/status";
            return false;
        }
        bool heard = true;
        for (const CauseInfo* c : {cell_.cause, cell_.second.cause}) {
            const int signal = c && !c->ignored ? signalOf(*c) : 0;
            if (signal <= 0 || !((*ignored >> (signal - 1)) & 1)) continue;
            const std::string name = c->cause == Cause::ServiceManager ? "SIGTERM" : c->name;
            ADD_FAILURE() << "the program was started with " << name << " ignored and keeps it so: the cell tests "
                          << "nothing of it (start the test with " << name
                          << " at its default, as scripts/end-matrix.sh does)";
            heard = false;
        }
        return heard;
    }

    bool slowRadio() const { return shortVisit(cell_.state) || (cell_.second.cause && !cause_.ignored); }
    // How long a frame of the user's may wait for the line: a slow radio still answers the
    // start-up's reads for a minute or two after the main window shows the radio.
    int lineMs() const { return slowRadio() ? kStepMs : 30000; }
    QString userVfo() const { return cell_.vfoB ? QStringLiteral("0701") : QStringLiteral("0700"); }
    // The VFO the radio is to be left on: the user's, but during a scan the one the panel shows
    // once the scan runs (a programmed scan selects its VFO itself).
    QString endVfo() const { return scanVfo_.isEmpty() ? userVfo() : scanVfo_; }
    QString otherVfo() const { return cell_.vfoB ? QStringLiteral("0700") : QStringLiteral("0701"); }

    // What the radio heard, oldest first: frames from the controller as hex ("FEFE70E0...FD"), and
    // a rig driver's own PTT as "PTT 0" / "PTT 1". Through the network driver, from the server's
    // log of what the driver sent.
    QStringList heard() {
        if (cell_.link != Link::Net) return j_.frames();
        QStringList out;
        for (vyxtest::LanServerProcess* s : {server_.get(), refusing_.get()}) {
            if (!s) continue;
            s->read();
            for (const QString& line : std::as_const(s->log)) {
                if (line.startsWith(QLatin1String("frame 5 "))) out << line.mid(8).toUpper();
                else if (line == QLatin1String("frame 4 00")) out << QStringLiteral("PTT 0");
                else if (line == QLatin1String("frame 4 01")) out << QStringLiteral("PTT 1");
            }
        }
        return out;
    }
    int heardCount() { return int(heard().size()); }
    bool waitHeard(const QRegularExpression& re, int from, int timeoutMs) {
        return j_.waitFor(
            [&] {
                const QStringList h = heard();
                for (int i = from; i < h.size(); ++i)
                    if (re.match(h.at(i)).hasMatch()) return true;
                return false;
            },
            timeoutMs);
    }

    // A sked at each of several minutes from the next but one on (a countdown begins at each),
    // for the program's folder: the skeds of the first minutes may pass while the program starts
    // (on a busy machine above all), and one comes once it runs all the same. A sked's visit held
    // (and the read of the radio after it) takes most of a minute: those every other minute. A
    // sked with Split leaves the radio on the user's VFO, the one whose settings it sets last.
    static constexpr int kSkeds = 6;
    int skedEveryMinutes() const { return cell_.state == State::SkedVisit ? 2 : 1; }
    QByteArray skedLines() const {
        QDateTime at = QDateTime::currentDateTimeUtc().addSecs(120);
        at.setTime(QTime(at.time().hour(), at.time().minute()));
        const QByteArray split = cell_.state == State::SkedVisit ? "SPLIT" : "NOSPLIT";
        const QByteArray active = cell_.vfoB ? "VFO B" : "VFO A";
        QByteArray lines;
        for (int i = 0; i < kSkeds; ++i)
            lines += at.addSecs(60 * skedEveryMinutes() * i).toString(QStringLiteral("yyyyMMddHHmm")).toLatin1() +
                     " ~ MATRIX ~ 7030000 ~ CW ~ 1 ~ 7040000 ~ CW ~ 1 ~ " + split + " ~ " + active + " ~ 0 ~ 0 ~ 0 ~ \r\n";
        return lines;
    }
    int skedsMs() const { return (kSkeds * skedEveryMinutes() + 2) * 60000; }

    // The network driver's link gone (the server killed) and the program off line: through the
    // link-failure dialog's "Work off line" and its question when the polling found it first.
    bool serverGoneAndOffLine() {
        if (!server_ || !server_->waitFor(QStringLiteral("frame 5 fefe70e01416fd"), kStepMs)) return false;
        server_->kill();
        return j_.waitFor(
            [&] {
                bool dialogOpen = false;
                for (const Journey::Window& w : j_.windows()) {
                    if (!w.modal) continue;
                    dialogOpen = true;
                    if (w.cls == QLatin1String("QMessageBox")) {
                        if (j_.text(QStringLiteral("QMessageBox")).contains(QLatin1String("OFF-LINE")))
                            j_.clickOn(QStringLiteral("QMessageBox/@Yes"));
                        return false;  // the dialog under it waits for it
                    }
                }
                for (const Journey::Window& w : j_.windows())
                    if (w.cls == QLatin1String("CNoPort") && j_.shown(QStringLiteral("CNoPort/1298")))
                        j_.clickOn(QStringLiteral("CNoPort/1298"));
                return !dialogOpen && j_.text(kMain + QStringLiteral("/1000")).contains(QLatin1String("OFF LINE"));
            },
            kStepMs);
    }

    // The frame that begins a short visit of the other VFO (a split preset's Active, a sked with
    // Split), heard after `from`: from VFO A the preset and the sked go to VFO B first; from VFO B
    // the sked sets VFO B's settings before its visit of VFO A.
    // (Looked for as often as the line can be read: the end comes the moment it is there.)
    bool waitVisit(int from, int timeoutMs) {
        const QRegularExpression other = vyxtest::toRadio(otherVfo());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs && j_.running()) {
            const QStringList h = heard();
            for (int i = from; i < h.size(); ++i)
                if (other.match(h.at(i)).hasMatch()) {
                    visitAt_ = i + 1;
                    return true;
                }
            from = std::max(from, int(h.size()));
            QThread::msleep(2);
        }
        return false;
    }

    bool enterState() {
        const QString ptt = QStringLiteral("CTxRx/1038");
        const QString waitWindow = QStringLiteral("vyx::net::CDlgWaitConn");
        int from = heardCount();
        switch (cell_.state) {
        case State::Idle: return true;
        case State::Keyed:
            j_.clickOn(ptt);
            return waitHeard(vyxtest::kKey, from, lineMs());
        case State::Visit:
        case State::DialogInVisit: {
            j_.clickOn(kMain + QStringLiteral("/1040"));  // Split
            if (!waitVisit(from, lineMs())) return false;
            if (cell_.state == State::Visit) return true;
            // The typed entry of the main display, opened by its right button while the radio
            // is on the other VFO.
            j_.clickOn(kMain + QStringLiteral("/1000"), 3);
            return j_.waitFor([&] { return !j_.where(QStringLiteral("CManualInput"), 1000).isEmpty(); }, 20000) &&
                   heard().indexOf(vyxtest::toRadio(userVfo()), visitAt_) < 0;
        }
        case State::PresetVisit: {
            const QString page = kMain + QStringLiteral("/CSplit/");
            j_.clickOn(kMain + QStringLiteral("/QTabBar/@Split"));
            if (!j_.waitText(page + QStringLiteral("1069"), QRegularExpression(QStringLiteral("MATRIX")), 20000)) return false;
            from = heardCount();
            j_.clickOn(page + QStringLiteral("1038"));  // Active
            return waitVisit(from, lineMs());
        }
        case State::SkedVisit:
            if (!j_.waitWindow(QStringLiteral("CAttivaSkeds"), skedsMs())) return false;
            // From VFO B the sked's first frame selects the user's VFO: the visit is the next frame
            // that selects the other one.
            return waitVisit(from = heardCount(), 120000);
        case State::Tune: {
            // A mode and a power of the user's, which Tune changes for its carrier.
            if (request(3, 2) != 0 || request(68, 50) != 0) return false;
            if (!waitHeard(vyxtest::toRadio(QStringLiteral("0601")), from, 30000)) return false;
            if (!waitHeard(vyxtest::toRadio(QStringLiteral("140A....")), from, 30000)) return false;
            userPower_ = lastOf(heard(), QRegularExpression(QStringLiteral("^140A....$")));
            // The program shows the power it set once the polling has read it back (a read sent
            // before the setting may still tell the old one meanwhile).
            const int set = int(heard().lastIndexOf(vyxtest::toRadio(QStringLiteral("140A....")))) + 1;
            if (!waitHeard(vyxtest::toRadio(QStringLiteral("140A")), set, 60000)) return false;
            if (!j_.waitFor([] { return request(67, 0) == 50; }, 30000)) return false;
            from = heardCount();
            j_.clickOn(QStringLiteral("CTxRx/1027"));
            return waitHeard(vyxtest::kKey, from, 60000) &&
                   lastOf(heard(), QRegularExpression(QStringLiteral("^06"))) != QLatin1String("0601");
        }
        case State::Scan: {
            const QString page = kMain + QStringLiteral("/CScan/");
            j_.clickOn(kMain + QStringLiteral("/QTabBar/@Scanner"));
            for (const auto& [field, value] : {std::pair{"1055", "7000000"}, std::pair{"1058", "7010000"}}) {
                j_.clickOn(page + QLatin1String(field));
                j_.key(QStringLiteral("End"));
                j_.key(QStringLiteral("shift+Home"));
                j_.type(QLatin1String(value));
            }
            from = heardCount();
            j_.clickOn(page + QStringLiteral("1057"));
            if (!waitHeard(vyxtest::toRadio(QStringLiteral("0E0[1-9A-F]")), from, 60000)) return false;
            // The VFO the panel shows now: the scan runs on it.
            const QRegularExpression pressed(QStringLiteral("^checked "));
            j_.waitFor(
                [&] {
                    const bool a = pressed.match(j_.state(kMain + QStringLiteral("/1031"))).hasMatch();
                    const bool b = pressed.match(j_.state(kMain + QStringLiteral("/1032"))).hasMatch();
                    if (a != b) scanVfo_ = a ? QStringLiteral("0700") : QStringLiteral("0701");
                    return a != b;
                },
                20000);
            if (scanVfo_.isEmpty()) ADD_FAILURE() << "the panel shows no VFO while the scan runs";
            return !scanVfo_.isEmpty();
        }
        case State::Recording: {
            if (request(16, 1) != 0) return false;
            QString file;
            if (!j_.waitText(QStringLiteral("CAudioRecorder/1200"), QRegularExpression(QStringLiteral("\\.WAV$")), 20000,
                             &file))
                return false;
            recording_ = file;
            // Some sound on the disk.
            return j_.waitFor([&] { return QFileInfo(j_.folder().file(recording_)).size() > 8000; }, 30000);
        }
        case State::SkedCountdown: return j_.waitWindow(QStringLiteral("CAttivaSkeds"), skedsMs());
        case State::BlockOperation:
        case State::Synchronisation:
        case State::WriteCopy: {
            const vyxtest::BankOperation op = bankOp();
            j_.folder().write(QStringLiteral("MemA.Dat"), bankFileOf(op == vyxtest::BankOperation::Synchronize ? nullptr : radioMemory));
            if (op == vyxtest::BankOperation::WriteCopy) j_.folder().write(QStringLiteral("copy.mem"), bankFileOf(copyMemory));
            operationAt_ = heardCount();
            QString error;
            if (!vyxtest::startBankOperation(j_, op, &error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
            // A few memories cleared, read or written; the end comes while the operation goes on.
            if (!j_.waitFor([&] { return vyxtest::countHeard(heard(), vyxtest::stepFrame(op), operationAt_) >= kBankSteps; },
                            120000))
                return false;
            bankFileBefore_ = j_.folder().read(QStringLiteral("MemA.Dat"));
            return true;
        }
        case State::WaitConnection:
            if (!j_.waitWindow(waitWindow, kStepMs)) return false;
            driverWindowTitle_ = j_.serverWindow(waitWindow).title;
            QThread::msleep(kOneRetryMs);  // the loop retries a while
            return true;
        case State::RetryingAfterSync:
        case State::WrongPasswordBox:
            if (!serverGoneAndOffLine()) return false;
            if (cell_.state == State::WrongPasswordBox) {
                refusing_ = std::make_unique<vyxtest::LanServerProcess>(
                    builtFolder(), serverEnvironment(), QStringList{"--port", QString::number(port_), "--refuse"});
                if (refusing_->port != port_) return false;
            }
            // Sync, once the window takes input again.
            if (!j_.waitState(kMain + QStringLiteral("/1111"), QRegularExpression(QStringLiteral(" enabled$")), kStepMs))
                return false;
            j_.clickOn(kMain + QStringLiteral("/1111"));
            if (cell_.state == State::RetryingAfterSync) {
                if (!j_.waitWindow(waitWindow, kStepMs)) return false;
                driverWindowTitle_ = j_.serverWindow(waitWindow).title;
            } else {
                if (!j_.waitText(QStringLiteral("QMessageBox"), QRegularExpression(QStringLiteral("^Wrong Password$")), kStepMs) ||
                    !refusing_->waitFor(QStringLiteral("frame 12 ")))
                    return false;
                driverWindowTitle_ = j_.serverWindow(QStringLiteral("QMessageBox")).title;
            }
            QThread::msleep(kOneRetryMs);  // the loop retries (or the box waits) a while
            if (refusing_) {
                refusing_->read();
                refusedBefore_ = int(refusing_->log.size());
            }
            return !driverWindowTitle_.isEmpty();
        }
        return false;
    }

    // The bank editor, kept above the main window, stands over its buttons: the user drags the
    // editor down by its title bar, out of the way, before clicking.
    void moveTheEditorAway() {
        const Journey::ServerWindow editor = j_.serverWindow(QStringLiteral("CDlgMem"));
        const QRect below = j_.where(kMain + QStringLiteral("/1094")) | j_.where(kMain + QStringLiteral("/1112"));
        const QPoint title(editor.frame.center().x(), (editor.frame.top() + editor.client.top()) / 2);
        j_.drag(title, title + QPoint(0, below.bottom() + 20 - editor.frame.top()));
        if (!j_.waitFor([&] { return j_.serverWindow(QStringLiteral("CDlgMem")).frame.top() > below.bottom(); }, 20000))
            ADD_FAILURE() << "the editor was not moved\n" << j_.diagnostics().toStdString();
    }

    // What a cause takes before its moment: the compact window in place of the main window, the
    // editor out of the way of a click, the input on the main window (which the user's own clicks
    // that begin a short visit, the preset's Active, give it: there is no time for more).
    void prepareCause() {
        const Cause k = cause_.cause;
        if ((k == Cause::Exit || k == Cause::CompactExit) && bankOperation(cell_.state)) moveTheEditorAway();
        if (k == Cause::CompactExit) {
            j_.clickOn(kMain + QStringLiteral("/1112"));  // Mini
            if (!j_.waitWindow(kCompact, 30000)) ADD_FAILURE() << "no compact window\n" << j_.diagnostics().toStdString();
        }
        // Where the button is drawn, found before the moment (the time of the end counts from
        // the click).
        if (k == Cause::Exit || k == Cause::CompactExit) {
            clickAt_ = j_.where((k == Cause::Exit ? kMain : kCompact) + QStringLiteral("/1094")).center();
            if (clickAt_.isNull()) ADD_FAILURE() << "no Exit button\n" << j_.diagnostics().toStdString();
        }
        // The main window as the X server holds it, found before the moment: the window manager
        // is asked to close it.
        if (k == Cause::CloseBox) {
            mainWindowId_ = j_.serverWindow(kMain).id;
            if (mainWindowId_ == 0) ADD_FAILURE() << "no main window on the X server\n" << j_.diagnostics().toStdString();
        }
    }

    // Asks for the end the way `c` does; a request 12 runs on a thread of its own, so that the
    // time of a second cause counts from its asking.
    void cause(const CauseInfo& c) {
        switch (c.cause) {
        case Cause::Exit:
        case Cause::CompactExit: j_.click(clickAt_); break;
        case Cause::CloseBox:
            if (!j_.closeByWindowManager(mainWindowId_)) ADD_FAILURE() << "the window manager could not be asked to close";
            break;
        case Cause::Term:
        case Cause::Hup:
        case Cause::Int:
        case Cause::Quit:
        case Cause::Signal:
        case Cause::ServiceManager: j_.sendSignal(signalOf(c)); break;
        case Cause::Request12:
            request12_ = std::async(std::launch::async, [] {
                QString error;
                const int answer = requestOnOwnConnection(12, 0, QStringLiteral("vyx-endmatrix-cause"), &error, 30000);
                return std::make_pair(answer, error);
            });
            break;
        case Cause::DisplayLost: j_.killDisplay(); break;
        case Cause::Fatal: j_.tell(QStringLiteral("fatal")); break;
        case Cause::ExitUi: j_.tell(QStringLiteral("exit 3")); break;
        case Cause::ExitThread: j_.tell(QStringLiteral("exit-thread 4")); break;
        }
    }

    // The program's own end is seen begun: the release on the line, or (off line, in the network
    // driver's loop or box) the driver's window gone from the X server.
    bool endSeen() {
        if (!driverLoop(cell_.state)) return heard().indexOf(vyxtest::kUnkey, from_) >= 0;
        for (const Journey::ServerWindow& w : j_.serverWindows())
            if (w.title == driverWindowTitle_) return false;
        return true;
    }

    // Nothing happens while a signal the program ignores comes: it runs on, and the radio hears
    // no release (the release's own bound, twice over).
    void watchIgnored() {
        const qint64 quietMs = 2 * vyxtest::releaseBoundMs(vyxtest::takeUpMs(j_));
        QElapsedTimer t;
        t.start();
        cause(cause_);
        while (t.elapsed() < quietMs && j_.running()) j_.waitFor([] { return false; }, 100);
        EXPECT_TRUE(j_.running()) << cause_.name << " ended the program\n" << j_.errors().toStdString();
        EXPECT_LT(heard().indexOf(vyxtest::kUnkey, from_), 0) << cause_.name << " released the radio";
        from_ = heardCount();
    }

    void end() {
        prepareCause();
        from_ = heardCount();
        if (cause_.ignored) watchIgnored();
        const qint64 takeUp = vyxtest::takeUpMs(j_);
        releaseBoundMs_ = vyxtest::releaseBoundMs(takeUp);
        clock_.start();
        cause(cause_.ignored ? *cell_.second.cause : cause_);
        // A second cause comes that long into the first end, counted from the moment the first
        // end is seen under way: its release on the line.
        if (cell_.second.cause && !cause_.ignored) {
            QElapsedTimer seen;
            while (clock_.elapsed() < releaseBoundMs_ && heard().indexOf(vyxtest::kUnkey, from_) < 0) QThread::msleep(2);
            seen.start();
            if (releaseMs_ < 0 && heard().indexOf(vyxtest::kUnkey, from_) >= 0) releaseMs_ = clock_.elapsed();
            while (seen.elapsed() < cell_.second.afterMs) QThread::msleep(1);
            cause(*cell_.second.cause);
        }
        // Until the process is gone: when the release is first on the line, and once the
        // program's own end is seen begun, another program asks for the end again.
        const bool ask = firstEnd_.orderly && !(cell_.state == State::WaitConnection);
        while (clock_.elapsed() < kGoneBoundMs) {
            if (releaseMs_ < 0 && heard().indexOf(vyxtest::kUnkey, from_) >= 0) releaseMs_ = clock_.elapsed();
            if (ask && !asker_.started() && endSeen()) asker_.start();
            if (j_.waitExit(50, &status_)) {
                gone_ = true;
                break;
            }
        }
        goneMs_ = clock_.elapsed();
        asker_.stop();
        // What was still on its way to the radio arrives.
        QThread::msleep(500);
        if (releaseMs_ < 0 && heard().indexOf(vyxtest::kUnkey, from_) >= 0) releaseMs_ = clock_.elapsed();
        // The program's own marks: when it took the end and when its release went on the line
        // (the release's own time, also where the process went before the test saw it).
        mark_ = readEndMark(markPath());
        if (mark_.takenAt >= 0) takenMs_ = mark_.takenAt - clock_.msecsSinceReference();
        if (mark_.releasedAt >= 0) releaseMs_ = mark_.releasedAt - clock_.msecsSinceReference();
    }

    void check() {
        const QStringList heardNow = heard();
        const QString since = heardNow.mid(from_).join(QLatin1Char('\n'));
        const std::string tail = since.toStdString();
        EXPECT_TRUE(gone_) << "the program still runs " << kGoneBoundMs << " ms after the end was asked\n"
                           << j_.diagnostics().toStdString();
        // The status of the first end: a crash where an exit was promised is death by a signal.
        if (firstEnd_.exitCode == -1) {
            EXPECT_EQ(j_.exitSignal(), firstEnd_.dies) << "status " << status_ << "\n" << j_.errors().toStdString();
        } else {
            EXPECT_EQ(status_, firstEnd_.exitCode) << "died of signal " << j_.exitSignal() << "\n" << j_.errors().toStdString();
        }
        for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
            EXPECT_FALSE(j_.errors().contains(QLatin1String(report))) << j_.errors().toStdString();
        if (request12_.valid()) {
            // Answered 0; with a second cause the process may go before the answer does.
            const auto [answer, error] = request12_.get();
            if (!cell_.second.cause || answer != INT_MIN)
                EXPECT_EQ(answer, 0) << "request 12 answered " << answer << " " << error.toStdString();
        }
        // Another program asking for the end meanwhile, once the end was seen begun.
        if (firstEnd_.orderly && cell_.state != State::WaitConnection) {
            EXPECT_TRUE(asker_.started()) << "the program's end was never seen begun\n" << tail;
            const QStringList wrong = asker_.wrong();
            EXPECT_TRUE(wrong.isEmpty()) << "request 12 during the end answered: " << wrong.join(QStringLiteral(", ")).toStdString();
            // A second cause may end the process before the first answer.
            if (!cell_.second.cause || cause_.ignored)
                EXPECT_GE(asker_.answered(), 1) << "request 12 during the end was never answered";
        }
        std::printf("[ %s ] end taken after %lld ms, release after %lld ms (bound %lld), %lld ms from the end taken "
                    "(bound %lld), status %d (signal %d), gone after %lld ms; request 12 answered 0 %d times meanwhile\n",
                    cellName(cell_).c_str(), static_cast<long long>(takenMs_), static_cast<long long>(releaseMs_),
                    static_cast<long long>(releaseBoundMs_),
                    static_cast<long long>(mark_.takenAt >= 0 && mark_.releasedAt >= 0 ? mark_.releasedAt - mark_.takenAt : -1),
                    static_cast<long long>(kTakenToReleaseMs), status_, j_.exitSignal(), static_cast<long long>(goneMs_),
                    asker_.answered());

        if (driverLoop(cell_.state)) {
            if (refusing_) checkDriverConnection();
            return;
        }
        // The release first: from the moment the program took its end (its mark says how many
        // frames had gone on the line by then, and the last of them) the radio hears nothing but
        // a release that waited already, then the release; a rig driver's own PTT is pressed no
        // more than it was before.
        ASSERT_TRUE(mark_.taken) << (cause_.cause == Cause::CloseBox ? "the window manager did not close the main window: " : "")
                                 << "the program marked no end\n" << tail;
        QList<int> frames;  // the frames from the program, by their place in heardNow
        for (int i = 0; i < heardNow.size(); ++i)
            if (!body(heardNow.at(i)).isEmpty()) frames << i;
        ASSERT_LE(mark_.frames, frames.size())
            << "the program took its end after " << mark_.frames << " frames, the radio heard " << frames.size();
        if (mark_.frames > 0)
            ASSERT_EQ(heardNow.at(frames.at(mark_.frames - 1)).toStdString(), mark_.last.toStdString())
                << "the mark of the end does not line up with what the radio heard";
        const int takenAt = mark_.frames < frames.size() ? frames.at(mark_.frames) : int(heardNow.size());
        const int release = int(heardNow.indexOf(vyxtest::kUnkey, takenAt));
        ASSERT_GE(release, 0) << "no release after the program took its end:\n" << tail;
        for (int i = takenAt; i < release; ++i) {
            const QString b = body(heardNow.at(i));
            if (!b.isEmpty())
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^1C0[01]00$")).match(b).hasMatch())
                    << "the program took its end, then the radio heard " << heardNow.at(i).toStdString()
                    << " before the release\nsince the end was asked:\n" << tail;
        }
        EXPECT_LE(heardNow.count(QStringLiteral("PTT 1")), mark_.presses)
            << "the driver's PTT was pressed after the program took its end\n" << tail;
        // Within its bound; after it only what puts the radio back, and releases.
        EXPECT_GE(releaseMs_, 0);
        EXPECT_LE(releaseMs_, releaseBoundMs_) << "the release came late\n" << tail << "\n" << j_.diagnostics().toStdString();
        // ... and from the moment the program took its end, by its own marks: nothing but the
        // frame on the line then goes ahead of the release (however long the cause took to reach
        // the program).
        EXPECT_GE(mark_.releasedAt, 0) << "the program marked no release\n" << tail;
        if (mark_.releasedAt >= 0)
            EXPECT_LE(mark_.releasedAt - mark_.takenAt, kTakenToReleaseMs)
                << "the release went on the line " << mark_.releasedAt - mark_.takenAt
                << " ms after the program took its end\n" << tail << "\n" << j_.diagnostics().toStdString();
        QStringList allowed{QStringLiteral("^1C0[01]00$"), QLatin1Char('^') + endVfo() + QLatin1Char('$')};
        if (cell_.state == State::Tune)
            allowed << QStringLiteral("^0601$") << QStringLiteral("^140A") + userPower_.mid(4) + QLatin1Char('$');
        if (cell_.state == State::Scan) allowed << QStringLiteral("^0E00$");
        const QRegularExpression putBack(allowed.join(QLatin1Char('|')));
        // Through a rig driver the release is also the driver's own PTT let go, which may come
        // before the frame: from the first of the two on, that PTT is never pressed again.
        const int driverPttOff = int(heardNow.indexOf(QStringLiteral("PTT 0"), from_));
        const int released = driverPttOff >= 0 ? std::min(release, driverPttOff) : release;
        for (int i = released + 1; i < heardNow.size(); ++i)
            EXPECT_NE(heardNow.at(i), QStringLiteral("PTT 1")) << "after the release the driver's PTT was pressed\n" << tail;
        for (int i = release + 1; i < heardNow.size(); ++i) {
            const QString line = heardNow.at(i);
            if (line.startsWith(QLatin1String("PTT "))) continue;  // a rig driver's own PTT, above
            const QString b = body(line);
            if (b.isEmpty()) continue;  // the radio's own answers
            EXPECT_TRUE(putBack.match(b).hasMatch()) << "after the release the radio heard " << line.toStdString()
                                                     << "\nsince the end was asked:\n" << tail;
        }
        if (cell_.link != Link::Pty) {
            const int lastDriverPtt = int(heardNow.lastIndexOf(QRegularExpression(QStringLiteral("^PTT [01]$"))));
            if (lastDriverPtt >= 0) EXPECT_EQ(heardNow.at(lastDriverPtt), QStringLiteral("PTT 0")) << tail;
        }
        // Where the radio is left.
        EXPECT_EQ(lastOf(heardNow, QRegularExpression(QStringLiteral("^1C00(00|01)$"))).toStdString(), "1C0000") << tail;
        EXPECT_EQ(lastOf(heardNow, QRegularExpression(QStringLiteral("^070[01]$"))), endVfo())
            << "the radio is left on another VFO than the " << (scanVfo_.isEmpty() ? "user's" : "scan's") << "\n" << tail;
        if (visit(cell_.state))
            EXPECT_GT(int(heardNow.indexOf(vyxtest::toRadio(userVfo()), release)), release)
                << "the radio was not put back on the user's VFO after the release\n" << tail;
        if (cell_.state == State::Tune) {
            EXPECT_EQ(lastOf(heardNow, QRegularExpression(QStringLiteral("^06"))).toStdString(), "0601")
                << "Tune's mode is left\n" << tail;
            EXPECT_EQ(lastOf(heardNow, QRegularExpression(QStringLiteral("^140A"))).toStdString(), userPower_.toStdString())
                << "Tune's power is left\n" << tail;
        }
        if (cell_.state == State::Scan)
            EXPECT_EQ(lastOf(heardNow, QRegularExpression(QStringLiteral("^0E([0-3][0-9A-F])$"))).toStdString(), "0E00")
                << "the radio is left scanning\n" << tail;
        if (cell_.state == State::Recording) {
            const QString problem = wavProblem(j_.folder().read(recording_));
            EXPECT_TRUE(problem.isEmpty()) << recording_.toStdString() << ": " << problem.toStdString();
        }
        if (bankOperation(cell_.state)) checkBank(heardNow, release, since);
    }

    // What the radio holds once the program is gone: the radio switched off writes its memories
    // (the serial line's, the server's); the dummy driver's radio ended with the process.
    std::optional<RadioBank> radioAfterEnd(const QStringList& heardNow) {
        switch (cell_.link) {
        case Link::Pty:
            if (!j_.stopRadio()) return std::nullopt;
            return radioMemories_.read();
        case Link::Net:
            server_->process.write("quit\n");
            if (!server_->process.waitForFinished(15000) || server_->process.exitCode() != 0) return std::nullopt;
            return radioMemories_.read();
        case Link::Dummy: return radioMemories_.replay(heardNow);
        }
        return std::nullopt;
    }

    // No clear, read or write of a memory after the release; the bank file is whole and holds, memory
    // by memory and field by field, what the radio holds (Delete Block), what was read
    // (Synchronize), or what it held before while the radio took the copy's memories it heard
    // written (Load From File).
    void checkBank(const QStringList& heardNow, int release, const QString& since) {
        vyxtest::expectNoMemoryFrameAfter(heardNow, release, since);
        const std::optional<RadioBank> radio = radioAfterEnd(heardNow);
        ASSERT_TRUE(radio.has_value()) << "the radio did not switch off";
        const QString bankFile = j_.folder().file(QStringLiteral("MemA.Dat"));
        const vyx::BankFileContent file = vyx::readBankFile(bankFile);
        ASSERT_EQ(file.status, vyx::BankLoadStatus::Loaded) << "the bank file is not whole";
        auto same = [](const std::optional<vyx::MemoryFields>& a, const std::optional<vyx::MemoryFields>& b) {
            return memoryText(a) == memoryText(b);
        };
        switch (bankOp()) {
        case vyxtest::BankOperation::DeleteBlock: {
            // The radio cleared the memories whose clear it heard before the release, and no other;
            // the others are as they were.
            const QSet<int> heardCleared = vyxtest::clearsHeard(heardNow, operationAt_, release);
            EXPECT_GE(heardCleared.size(), kBankSteps - 1) << "the radio's memories were not cleared";
            // An end that skips the program's shutdown may come between the radio's clearing a
            // memory and the file's taking it: that one memory, the last whose clear the radio
            // heard, may still be in the file.
            int inFlight = 0;
            int selected = 0;
            for (int i = operationAt_; i < release; ++i) {
                if (const auto m = vyxtest::kSelectFrame.match(heardNow[i]); m.hasMatch()) selected = m.captured(1).toInt();
                else if (vyxtest::kClearFrame.match(heardNow[i]).hasMatch()) inFlight = selected;
            }
            if (firstEnd_.orderly) inFlight = 0;
            for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
                const std::optional<vyx::MemoryFields> expected =
                    heardCleared.contains(n) ? std::nullopt : std::optional<vyx::MemoryFields>(radioMemory(n));
                EXPECT_TRUE(same(inRadio(*radio, n), expected))
                    << "memory " << n << " in the radio: " << memoryText(inRadio(*radio, n)).toStdString() << ", expected "
                    << memoryText(expected).toStdString();
                if (n == inFlight && !inRadio(*radio, n) && same(inFile(file, n), radioMemory(n))) continue;
                EXPECT_TRUE(same(inFile(file, n), inRadio(*radio, n)))
                    << "memory " << n << ": the bank file holds " << memoryText(inFile(file, n)).toStdString()
                    << ", the radio " << memoryText(inRadio(*radio, n)).toStdString();
            }
            break;
        }
        case vyxtest::BankOperation::Synchronize: {
            // The radio is as it was; the file took, field by field, only memories whose read the
            // radio heard before the release.
            const QList<int> readBefore = vyxtest::numbersHeard(heardNow, vyxtest::kReadFrame, operationAt_, release);
            int taken = 0;
            for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
                EXPECT_TRUE(same(inRadio(*radio, n), radioMemory(n)))
                    << "memory " << n << " changed in the radio: " << memoryText(inRadio(*radio, n)).toStdString();
                const std::optional<vyx::MemoryFields> held = inFile(file, n);
                if (!held) continue;
                ++taken;
                EXPECT_TRUE(same(held, radioMemory(n)))
                    << "memory " << n << ": the bank file holds " << memoryText(held).toStdString() << ", the radio "
                    << memoryText(radioMemory(n)).toStdString();
                EXPECT_TRUE(readBefore.contains(n)) << "memory " << n << " is in the file but was never read";
            }
            // The file took each memory as it was read, however the program ended: every memory
            // read before the release but the last (whose answer, or whose save, the end may have
            // cut off).
            QList<int> readInOrder;
            for (int n : readBefore)
                if (!readInOrder.contains(n)) readInOrder << n;
            for (int i = 0; i + 1 < readInOrder.size(); ++i) {
                const int n = readInOrder.at(i);
                EXPECT_TRUE(same(inFile(file, n), radioMemory(n)))
                    << "memory " << n << " was read before the release, but the bank file holds "
                    << memoryText(inFile(file, n)).toStdString();
            }
            EXPECT_GE(taken, kBankSteps - 1) << "nothing that was read reached the bank file";
            break;
        }
        case vyxtest::BankOperation::WriteCopy: {
            // The bank file is the copy, as before; the radio holds the copy's memories whose write
            // it heard before the release, its own memories otherwise.
            EXPECT_EQ(j_.folder().read(QStringLiteral("MemA.Dat")), bankFileBefore_) << "the bank file changed";
            const QList<int> writtenBefore = vyxtest::numbersHeard(heardNow, vyxtest::kWriteFrame, operationAt_, release);
            for (int n = 1; n <= vyx::kMemoriesPerBank; ++n) {
                const vyx::MemoryFields expected = writtenBefore.contains(n) ? copyMemory(n) : radioMemory(n);
                EXPECT_TRUE(same(inRadio(*radio, n), expected))
                    << "memory " << n << " in the radio: " << memoryText(inRadio(*radio, n)).toStdString() << ", expected "
                    << memoryText(expected).toStdString();
            }
            break;
        }
        }
    }

    vyxtest::BankOperation bankOp() const {
        switch (cell_.state) {
        case State::Synchronisation: return vyxtest::BankOperation::Synchronize;
        case State::WriteCopy: return vyxtest::BankOperation::WriteCopy;
        default: return vyxtest::BankOperation::DeleteBlock;
        }
    }

    // The driver's connection was up with the box (the program off line: its link test had not
    // passed): the driver's own PTT off reached the server, then the connection closed, and
    // nothing keyed the radio.
    void checkDriverConnection() {
        QElapsedTimer closing;
        closing.start();
        while (refusing_->count(QStringLiteral("client gone")) < refusing_->count(QStringLiteral("client connected")) &&
               closing.elapsed() < 5000)
            refusing_->read();
        const QStringList tail = refusing_->log.mid(refusedBefore_);
        const int gone = int(tail.indexOf(QStringLiteral("client gone")));
        EXPECT_GE(gone, 0) << "the driver's connection stayed open\n" << tail.join('\n').toStdString();
        const int pttOff = int(tail.indexOf(QStringLiteral("frame 4 00")));
        EXPECT_GE(pttOff, 0) << "no PTT off of the driver\n" << tail.join('\n').toStdString();
        EXPECT_LT(pttOff, gone == -1 ? int(tail.size()) : gone);
        EXPECT_FALSE(tail.contains(QStringLiteral("frame 5 fefe70e01c0001fd")) || tail.contains(QStringLiteral("frame 4 01")))
            << "keyed after the end began\n" << tail.join('\n').toStdString();
    }

    Cell cell_;
    const CauseInfo& cause_;
    const CauseInfo& firstEnd_;
    // Declared before the program's session: the servers and the radio's memories outlive it.
    RadioMemories radioMemories_;
    std::unique_ptr<vyxtest::LanServerProcess> server_;
    std::unique_ptr<vyxtest::LanServerProcess> refusing_;
    quint16 port_ = 0;
    int refusedBefore_ = 0;
    Journey j_;
    int visitAt_ = 0;
    QString userPower_;
    QString scanVfo_;
    QString recording_;
    QString driverWindowTitle_;
    QPoint clickAt_;
    unsigned mainWindowId_ = 0;
    QString skipped_;
    // The bank operation's: where it began on the line, the bank file as it was when the end came.
    int operationAt_ = 0;
    QByteArray bankFileBefore_;
    std::future<std::pair<int, QString>> request12_;
    // The program's marks of its end.
    QTemporaryDir markDir_;
    QString markPath() const { return markDir_.filePath(QStringLiteral("end.mark")); }
    EndMark mark_;
    qint64 takenMs_ = -1;
    int from_ = 0;
    qint64 releaseBoundMs_ = 0;
    qint64 releaseMs_ = -1;
    QElapsedTimer clock_;
    EndAsker asker_;
    bool gone_ = false;
    int status_ = -2;
    qint64 goneMs_ = 0;
};

class EndMatrix : public ::testing::Test {
public:
    explicit EndMatrix(Cell cell) : cell_(cell) {}
    void TestBody() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
            GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
        }
        for (int attempt = 1; attempt <= kVisitAttempts; ++attempt) {
            CellRun run(cell_);
            const Outcome done = run.run();
            if (!run.skipped().isEmpty()) GTEST_SKIP() << run.skipped().toStdString();
            if (done == Outcome::Done) return;
            std::printf("[ %s ] the end came after the visit was over (attempt %d)\n", cellName(cell_).c_str(), attempt);
        }
        FAIL() << "the end never came during the visit";
    }

private:
    Cell cell_;
};

const Link kLinks[] = {Link::Pty, Link::Dummy, Link::Net};

// The causes of the main table: each alone, and the two pairs that lose the display while the
// program's own shutdown runs.
std::vector<Cell> wholeTable() {
    std::vector<Cell> cells;
    auto add = [&](const Cell& c) {
        if (possible(c)) cells.push_back(c);
    };
    const char* const kMainCauses[] = {"Exit",        "CloseBox",    "CompactExit",      "SIGTERM",
                                       "SIGHUP",      "SIGINT",      "SIGQUIT",          "request12",
                                       "DisplayLost", "FatalError",  "ExitOnTheWindowsThread", "ExitOnAnotherThread",
                                       "ServiceManagerEndsTheScript"};
    // The user on VFO B outside the visits: an end of each kind (the shutdown, the last word on
    // the window's thread, on another thread, from the signal thread).
    const char* const kFromVfoB[] = {"Exit", "SIGTERM", "SIGQUIT", "DisplayLost", "ExitOnAnotherThread"};
    for (Link link : kLinks)
        for (State state : kStates)
            for (bool vfoB : {false, true}) {
                for (const char* cause : kMainCauses)
                    if (!vfoB || visit(state) || std::find_if(std::begin(kFromVfoB), std::end(kFromVfoB), [&](const char* b) {
                                                      return std::string(b) == cause;
                                                  }) != std::end(kFromVfoB))
                        add({&causeNamed(cause), state, link, vfoB});
                if (vfoB && !visit(state)) continue;
                add(pair("SIGTERM", "DisplayLost", 50, state, link, vfoB));
                add(pair("request12", "DisplayLost", 50, state, link, vfoB));
            }
    // The other signals that end a process by default, from the states item of theirs left wrong
    // (keyed, a visit of the other VFO, a recording); the one the program ignores, then SIGTERM.
    for (const CauseInfo& c : kCauses) {
        if (!otherSignal(c)) continue;
        const auto take = [&](State state, Link link, bool vfoB = false) {
            if (c.ignored) add(pair(c.name, "SIGTERM", 0, state, link, vfoB));
            else add({&c, state, link, vfoB});
        };
        for (Link link : kLinks) take(State::Keyed, link);
        take(State::Visit, Link::Pty);
        take(State::Visit, Link::Pty, true);
        take(State::Recording, Link::Pty);
    }
    // An end during the last word of another, at three moments into the first, on a slow radio.
    const std::pair<const char*, const char*> kPairs[] = {
        {"ExitOnTheWindowsThread", "SIGQUIT"}, {"FatalError", "SIGQUIT"}, {"DisplayLost", "SIGQUIT"},
        {"SIGQUIT", "SIGQUIT"},                {"SIGQUIT", "SIGTERM"},    {"SIGTERM", "SIGQUIT"},
        {"request12", "SIGQUIT"}};
    for (const auto& [first, second] : kPairs)
        for (int afterMs : {0, 50, 200})
            for (Link link : kLinks) {
                add(pair(first, second, afterMs, State::Keyed, link));
                add(pair(first, second, afterMs, State::Visit, link, true));
            }
    // ... in the states with something to put back or a file being written: a recording, Tune's
    // carrier, Delete Block and a synchronisation (50 ms into the first end), and keyed from VFO B.
    for (const auto& [first, second] : kPairs)
        for (Link link : kLinks) {
            for (State state : {State::Recording, State::Tune, State::BlockOperation, State::Synchronisation})
                add(pair(first, second, 50, state, link));
            add(pair(first, second, 50, State::Keyed, link, true));
        }
    // ... and the other signals during exit()'s last word.
    for (const CauseInfo& c : kCauses)
        if (otherSignal(c) && !c.ignored) add(pair("ExitOnTheWindowsThread", c.name, 50, State::Keyed, Link::Pty));
    return cells;
}

// Every cause, second cause and state at least once, each link more than once: the causes that
// skip the shutdown meet the states with something to put back, and the network driver's own loop
// and box. (The other signals of the whole table are taken as SIGTERM is: two of them here.)
std::vector<Cell> sampleTable() {
    auto c = [](const char* cause, State state, Link link, bool vfoB = false) -> Cell {
        return {&causeNamed(cause), state, link, vfoB};
    };
    return {
        c("Exit", State::Tune, Link::Pty),
        c("CloseBox", State::Keyed, Link::Dummy),
        c("CompactExit", State::Recording, Link::Dummy),
        c("SIGTERM", State::Scan, Link::Pty),
        c("SIGHUP", State::Keyed, Link::Dummy),
        c("SIGINT", State::Recording, Link::Pty),
        c("SIGQUIT", State::Visit, Link::Pty, true),
        c("request12", State::DialogInVisit, Link::Pty),
        c("DisplayLost", State::DialogInVisit, Link::Pty, true),
        c("DisplayLost", State::Tune, Link::Net),
        c("FatalError", State::Scan, Link::Dummy),
        c("ExitOnTheWindowsThread", State::Recording, Link::Pty),
        c("ExitOnAnotherThread", State::Visit, Link::Dummy),
        pair("SIGTERM", "DisplayLost", 50, State::Visit, Link::Pty),
        pair("request12", "DisplayLost", 50, State::Tune, Link::Dummy),
        c("ServiceManagerEndsTheScript", State::Idle, Link::Pty),
        c("SIGTERM", State::SkedCountdown, Link::Dummy),
        c("SIGTERM", State::WaitConnection, Link::Net),
        c("request12", State::RetryingAfterSync, Link::Net),
        c("DisplayLost", State::WrongPasswordBox, Link::Net),
        c("Exit", State::Keyed, Link::Net),
        // The visits of a split preset (on a slow radio) and of a sked with Split.
        c("SIGTERM", State::PresetVisit, Link::Pty, true),
        c("SIGQUIT", State::SkedVisit, Link::Pty),
        // The bank operations: Delete Block ended without the shutdown (the bank file must be in
        // step with the radio all along), a synchronisation through the service manager's end, a
        // copy written to the radio through the network driver.
        c("SIGQUIT", State::BlockOperation, Link::Dummy),
        c("ServiceManagerEndsTheScript", State::Synchronisation, Link::Pty),
        c("SIGHUP", State::WriteCopy, Link::Net),
        // A synchronisation ended without the shutdown keeps what it read.
        c("SIGQUIT", State::Synchronisation, Link::Dummy),
        // The user on VFO B outside a visit.
        c("SIGTERM", State::Tune, Link::Pty, true),
        c("DisplayLost", State::Keyed, Link::Dummy, true),
        // Other signals that end a process by default, and the one the program ignores.
        c("SIGUSR1", State::Keyed, Link::Pty),
        c("SIGALRM", State::Keyed, Link::Net),
        pair("SIGPIPE", "SIGTERM", 0, State::Keyed, Link::Dummy),
        // An end during the last word of another.
        pair("ExitOnTheWindowsThread", "SIGQUIT", 200, State::Visit, Link::Pty, true),
        pair("FatalError", "SIGQUIT", 50, State::Keyed, Link::Dummy),
        pair("DisplayLost", "SIGQUIT", 0, State::Keyed, Link::Net),
        pair("SIGQUIT", "SIGQUIT", 50, State::Keyed, Link::Pty),
        pair("SIGQUIT", "SIGTERM", 200, State::Keyed, Link::Net),
        pair("SIGTERM", "SIGQUIT", 0, State::Visit, Link::Dummy, true),
        pair("request12", "SIGQUIT", 50, State::Keyed, Link::Pty),
        // ... in the states with something to put back or a file being written.
        pair("SIGTERM", "SIGQUIT", 50, State::Recording, Link::Pty),
        pair("DisplayLost", "SIGQUIT", 50, State::Tune, Link::Dummy),
        pair("request12", "SIGQUIT", 50, State::BlockOperation, Link::Net),
        pair("ExitOnTheWindowsThread", "SIGQUIT", 50, State::Synchronisation, Link::Pty),
    };
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bool whole = qEnvironmentVariableIntValue("VYX_END_MATRIX_WHOLE") == 1;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--whole") whole = true;
    ::testing::InitGoogleTest(&argc, argv);
    for (const Cell& cell : whole ? wholeTable() : sampleTable()) {
        const std::string name = cellName(cell);
        ::testing::RegisterTest(whole ? "EndMatrixWhole" : "EndMatrix", name.c_str(), nullptr, nullptr, __FILE__, __LINE__,
                                [cell]() -> ::testing::Test* { return new EndMatrix(cell); });
    }
    return RUN_ALL_TESTS();
}
