// Every way the program can end, from every state it can be in, through each link to the radio
// (the serial line, the dummy rig driver, the network driver to vyx-lanserver): a table of cells
// (cause x state x link), each one the built program on a private desktop of its own (Xvfb with a
// window manager), driven by real X input and by other programs' requests on the session bus, then
// ended. For every cell:
//   - the release of the transmitter (1C 00 00) is on the line, and after it the radio hears
//     nothing but what puts it back where the user had it (the VFO in use after Split's visit,
//     Tune's mode and power, a scan stopped) and releases;
//   - the radio ends on the VFO in use, in receive, with the mode and power it had before Tune,
//     not scanning;
//   - a recording under way is a WAV file whose sizes match what is on the disk;
//   - during the bank editor's Delete Block or a synchronisation, the radio hears no clear and no
//     memory read after the release; the bank file reads back whole and holds what the radio
//     holds, memory by memory (a synchronisation's file holds only memories the radio was asked
//     for before the release); where the end skipped the program's shutdown, only the memory
//     whose clear was on its way may still be in the file;
//   - another program asking for the end meanwhile is answered 0, never refused or told that the
//     service has gone, until the process is gone;
//   - the process is gone within the bound, with the status of the end that came first, and the
//     sanitizers reported nothing.
// Through the network driver three more states are the driver's own: its connection loop at
// start-up (AutoConnect, nothing listening: the Wait Connection window), the same loop after the
// server went and Sync was clicked (a library loaded anew by Sync), and the "Wrong Password" box
// its receive thread shows and waits for. The program is off line there (no release goes on the
// line); the process is gone as asked, and with the box, the driver's own PTT off reaches the
// server before its connection closes, and nothing keys the radio.
//
// By default the sample runs: every cause and every state at least once. `--whole` runs every
// cell (scripts/end-matrix.sh runs it in parallel shards; see the README).
#include "BankOperation.h"
#include "Journey.h"
#include "ProgramServices.h"
#include "ReleaseCheck.h"
#include "XServer.h"
#include "tests/netdriver/LanServerProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using vyxtest::Journey;

namespace {

const QString kMain = QStringLiteral("CIC7000VYXDlg");

// --- the table

enum class Cause {
    Exit,                 // the Exit button, clicked
    Term,                 // a logout or a service manager: SIGTERM
    Hup,                  // the terminal closed: SIGHUP
    Int,                  // Ctrl-C: SIGINT
    Quit,                 // Ctrl-\: SIGQUIT (its core dump is what it asks for)
    Request12,            // another program's request 12 on the session bus
    DisplayLost,          // the X server killed: the toolkit calls exit(1)
    Fatal,                // a fatal error of the toolkit
    ExitUi,               // exit(3) on the window's thread
    ExitThread,           // exit(4) on a thread of the program's own
    TermThenDisplayLost,  // SIGTERM, and the display lost 50 ms later
    RequestThenDisplayLost,
    ServiceManager,       // SIGTERM to the script that started the program, as ./run does
};

enum class State {
    Idle,
    Keyed,          // the PTT window's button pressed
    Visit,          // Split's visit has the radio on the other VFO
    DialogInVisit,  // ... and a dialog open meanwhile (the main display's typed entry)
    Tune,           // Tune's carrier on, the radio on Tune's mode and power
    Scan,           // a programmed scan running
    Recording,      // the recorder recording
    SkedCountdown,  // a sked's countdown running
    // The bank editor's long operations, the radio holding 99 memories in bank A (on the serial
    // link only: the dummy driver and the network driver have no memories to clear or read):
    BlockOperation,   // Delete Block 1-99 clearing them, the bank file in step with the radio
    Synchronisation,  // a synchronisation reading them one after another into an empty bank file
    // The network driver's own:
    WaitConnection,     // its connection loop at start-up (the Wait Connection window)
    RetryingAfterSync,  // the loop again, after the server went and Sync was clicked
    WrongPasswordBox,   // the box of a server that refuses the password
};

enum class Link { Pty, Dummy, Net };

struct CauseInfo {
    Cause cause;
    const char* name;
    int exitCode;  // -1: dies of `signal`
    int signal;
    bool orderly;  // the program's own shutdown (another program may ask for the end meanwhile)
};

const CauseInfo kCauses[] = {
    {Cause::Exit, "Exit", 0, 0, true},
    {Cause::Term, "SIGTERM", 0, 0, true},
    {Cause::Hup, "SIGHUP", 0, 0, true},
    {Cause::Int, "SIGINT", 0, 0, true},
    {Cause::Quit, "SIGQUIT", -1, SIGQUIT, false},
    {Cause::Request12, "request12", 0, 0, true},
    {Cause::DisplayLost, "DisplayLost", 1, 0, false},
    {Cause::Fatal, "FatalError", -1, SIGABRT, false},
    {Cause::ExitUi, "ExitOnTheWindowsThread", 3, 0, false},
    {Cause::ExitThread, "ExitOnAnotherThread", 4, 0, false},
    {Cause::TermThenDisplayLost, "SIGTERMThenDisplayLost", 0, 0, false},
    {Cause::RequestThenDisplayLost, "request12ThenDisplayLost", 0, 0, false},
    {Cause::ServiceManager, "ServiceManagerEndsTheScript", 0, 0, true},
};

const char* stateName(State s) {
    switch (s) {
    case State::Idle: return "Idle";
    case State::Keyed: return "Keyed";
    case State::Visit: return "SplitsVisit";
    case State::DialogInVisit: return "DialogInSplitsVisit";
    case State::Tune: return "Tune";
    case State::Scan: return "Scan";
    case State::Recording: return "Recording";
    case State::SkedCountdown: return "SkedCountdown";
    case State::BlockOperation: return "BlockOperation";
    case State::Synchronisation: return "Synchronisation";
    case State::WaitConnection: return "NetDriversWaitConnection";
    case State::RetryingAfterSync: return "NetDriverRetryingAfterSync";
    case State::WrongPasswordBox: return "NetDriversWrongPasswordBox";
    }
    return "?";
}

const CauseInfo& causeInfo(Cause c) {
    for (const CauseInfo& i : kCauses)
        if (i.cause == c) return i;
    return kCauses[0];
}

struct Cell {
    Cause cause;
    State state;
    Link link;
};

const char* linkName(Link l) {
    switch (l) {
    case Link::Pty: return "serial";
    case Link::Dummy: return "dummydriver";
    case Link::Net: return "netdriver";
    }
    return "?";
}

std::string cellName(const Cell& c) {
    return std::string(causeInfo(c.cause).name) + "_" + stateName(c.state) + "_" + linkName(c.link);
}

bool bankOperation(State s) { return s == State::BlockOperation || s == State::Synchronisation; }

bool driverLoop(State s) {
    return s == State::WaitConnection || s == State::RetryingAfterSync || s == State::WrongPasswordBox;
}

// A cell that cannot happen: the Exit button cannot be clicked while a modal dialog is open; the
// recorder's sound and the serial line's timing are the serial link's (one link is enough); the
// dummy driver and the network driver have no memories to clear or read.
bool possible(const Cell& c) {
    // (A sked's countdown disables the main window, as a modal dialog does, and the
    // synchronisation's dialog is modal while it reads; at start-up the main window is not there
    // yet.)
    if (c.cause == Cause::Exit && (c.state == State::DialogInVisit || c.state == State::SkedCountdown ||
                                   c.state == State::Synchronisation || c.state == State::WaitConnection ||
                                   c.state == State::WrongPasswordBox))
        return false;
    if (c.link != Link::Pty && (c.state == State::Recording || c.state == State::SkedCountdown || bankOperation(c.state)))
        return false;
    if (driverLoop(c.state) && c.link != Link::Net) return false;
    // Another program's request 12 needs the remote control, which the start-up has not begun.
    if (c.state == State::WaitConnection && (c.cause == Cause::Request12 || c.cause == Cause::RequestThenDisplayLost))
        return false;
    return true;
}

// --- the session bus

int request(int code, int value, QString* error = nullptr, int timeoutMs = 15000) {
    return vyxtest::remoteRequest(code, value, QDBusConnection::sessionBus(), timeoutMs, error);
}

// Another program that asks for the end again and again while the program ends, each call on a
// connection of its own: every answer is 0 until the process is gone.
class EndAsker {
public:
    void start() {
        thread_ = std::thread([this] {
            for (int n = 0; !stop_; ++n) {
                const QString name = QStringLiteral("vyx-endmatrix-asker-%1").arg(n);
                QString error;
                int answer;
                {
                    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
                    QDBusMessage m = QDBusMessage::createMethodCall(
                        QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                        QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"), QStringLiteral("Request"));
                    m << 12 << 0;
                    const QDBusMessage reply = bus.call(m, QDBus::Block, 20000);
                    answer = reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : INT_MIN;
                    error = reply.errorName();
                }
                QDBusConnection::disconnectFromBus(name);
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

// --- one cell

// From the end's beginning to the end of the process: the shutdown's own waits (the release's
// answer, the radio put back, the engine's stop, two pauses of half a second, a rig driver's stop
// of at most 2 s) take some seconds; ten times the 3 s the end promises.
constexpr int kGoneBoundMs = 30000;
// Each step of a start, on two busy cores under the sanitizers.
constexpr int kStepMs = 180000;
// The network driver's connection loop tries again every two seconds: a little more than a round.
constexpr int kOneRetryMs = 2500;
// The memories a bank operation has cleared or read when the end comes.
constexpr int kBankSteps = 4;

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

class CellRun {
public:
    explicit CellRun(const Cell& cell) : cell_(cell), cause_(causeInfo(cell.cause)) {}

    void run() {
        Journey::Options options;
        options.radio = cell_.link == Link::Pty;
        QByteArray more;
        if (cell_.link == Link::Dummy) more += "[VyxDummy]\nFrameLog=frames.log\n";
        if (cell_.link == Link::Net) {
            quint16 port = 0;
            if (cell_.state == State::WaitConnection) {
                port = deadPort();
            } else {
                server_ = std::make_unique<vyxtest::LanServerProcess>(builtFolder(), serverEnvironment());
                port = server_->port;
            }
            ASSERT_NE(port, 0) << "no port for the server";
            port_ = port;
            more += netDriverSettings(port);
            options.waitReady = cell_.state != State::WaitConnection;
        }
        // Tune's carrier lasts while the end comes.
        more += "[TxRx]\nTuneSec=60\n";
        if (cell_.state == State::Recording) {
            more += "[AudioRecorder]\nAbilitato=1\n";
            options.sound = true;
        }
        if (cell_.state == State::SkedCountdown) options.files << qMakePair(QStringLiteral("Skeds.Dat"), skedLines());
        options.moreSettings = more;
        // Split's visit keeps the radio on the other VFO long enough for the end to come then.
        if (cell_.state == State::Visit || cell_.state == State::DialogInVisit)
            options.environment << QStringLiteral("VYX_TEST_VISIT_MS=20000");
        if (cell_.cause == Cause::ServiceManager) options.wrapper = scriptPath("scripts/desktop.sh");
        if (bankOperation(cell_.state)) {
            ASSERT_TRUE(radioMemories_.write()) << "the radio's memories not written";
            j_.setRadioArguments(radioMemories_.radioArguments());
        }
        QString error;
        bool skip = false;
        if (!j_.start(options, &error, &skip)) {
            if (skip) GTEST_SKIP() << error.toStdString();
            FAIL() << "the program did not start: " << error.toStdString();
        }
        if (!driverLoop(cell_.state)) {
            // The remote control is on the bus once the start-up has read the radio.
            ASSERT_TRUE(j_.waitFor([] { return request(0, 0, nullptr, 2000) != INT_MIN; }, 60000)) << "no remote control";
            // The user's VFO: A. A sked's countdown that came while the program started refuses
            // other programs: the request is made again once it is over (the state waits for the
            // next sked).
            const int from = heardCount();
            int vfoA = request(9, 0);
            for (int tries = 0; vfoA != 0 && tries < kSkedMinutes && j_.shown(QStringLiteral("CAttivaSkeds")); ++tries) {
                j_.waitNoWindow(QStringLiteral("CAttivaSkeds"), 120000);
                vfoA = request(9, 0);
            }
            ASSERT_EQ(vfoA, 0) << "VFO A refused";
            ASSERT_TRUE(waitHeard(vyxtest::toRadio(QStringLiteral("0700")), from, 30000)) << j_.diagnostics().toStdString();
        }
        ASSERT_TRUE(enterState()) << "the state was not reached\n" << j_.diagnostics().toStdString();
        if (::testing::Test::HasFatalFailure()) return;
        end();
        check();
    }

private:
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

    // A sked at each of the minutes from the next but one on (a countdown begins at each), for the
    // program's folder: the skeds of the first minutes may pass while the program starts on a busy
    // machine, and one comes once it runs all the same.
    static constexpr int kSkedMinutes = 6;
    static QByteArray skedLines() {
        QDateTime at = QDateTime::currentDateTimeUtc().addSecs(120);
        at.setTime(QTime(at.time().hour(), at.time().minute()));
        QByteArray lines;
        for (int i = 0; i < kSkedMinutes; ++i)
            lines += at.addSecs(60 * i).toString(QStringLiteral("yyyyMMddHHmm")).toLatin1() +
                     " ~ MATRIX ~ 7030000 ~ CW ~ 1 ~ 7040000 ~ CW ~ 1 ~ NOSPLIT ~ VFO A ~ 0 ~ 0 ~ 0 ~ \r\n";
        return lines;
    }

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

    bool enterState() {
        const QString ptt = QStringLiteral("CTxRx/1038");
        const QString waitWindow = QStringLiteral("vyx::net::CDlgWaitConn");
        int from = heardCount();
        switch (cell_.state) {
        case State::Idle: return true;
        case State::Keyed:
            j_.clickOn(ptt);
            return waitHeard(vyxtest::kKey, from, 30000);
        case State::Visit:
        case State::DialogInVisit: {
            j_.clickOn(kMain + QStringLiteral("/1040"));  // Split
            if (!waitHeard(vyxtest::toRadio(QStringLiteral("0701")), from, 30000)) return false;
            visitAt_ = heardCount();
            if (cell_.state == State::Visit) return true;
            // The typed entry of the main display, opened by its right button while the radio
            // is on the other VFO.
            j_.clickOn(kMain + QStringLiteral("/1000"), 3);
            return j_.waitFor([&] { return !j_.where(QStringLiteral("CManualInput"), 1000).isEmpty(); }, 20000) &&
                   heard().indexOf(vyxtest::toRadio(QStringLiteral("0700")), visitAt_) < 0;
        }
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
            return waitHeard(vyxtest::toRadio(QStringLiteral("0E0[1-9A-F]")), from, 60000);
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
        case State::SkedCountdown: return j_.waitWindow(QStringLiteral("CAttivaSkeds"), (kSkedMinutes + 2) * 60000);
        case State::BlockOperation:
        case State::Synchronisation: {
            const vyxtest::BankOperation op = bankOp();
            vyxtest::prepareBankFiles(j_, op);
            operationAt_ = heardCount();
            QString error;
            if (!vyxtest::startBankOperation(j_, op, &error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
            // A few memories cleared or read; the end comes while the operation goes on.
            if (!j_.waitFor([&] { return vyxtest::countHeard(heard(), vyxtest::stepFrame(op), operationAt_) >= kBankSteps; },
                            120000))
                return false;
            bankFileBefore_ = j_.folder().read(QStringLiteral("MemA.Dat"));
            return true;
        }
        case State::WaitConnection:
            if (!j_.waitWindow(waitWindow, kStepMs)) return false;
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
            } else if (!j_.waitText(QStringLiteral("QMessageBox"), QRegularExpression(QStringLiteral("^Wrong Password$")), kStepMs) ||
                       !refusing_->waitFor(QStringLiteral("frame 12 "))) {
                return false;
            }
            QThread::msleep(kOneRetryMs);  // the loop retries (or the box waits) a while
            if (refusing_) {
                refusing_->read();
                refusedBefore_ = int(refusing_->log.size());
            }
            return true;
        }
        return false;
    }

    void end() {
        // The bank editor, kept above the main window, stands over its Exit: the user drags the
        // editor down by its title bar, out of the way, before clicking.
        if (cell_.cause == Cause::Exit && bankOperation(cell_.state)) {
            const Journey::ServerWindow editor = j_.serverWindow(QStringLiteral("CDlgMem"));
            const QRect exit = j_.where(kMain + QStringLiteral("/1094"));
            const QPoint title(editor.frame.center().x(), (editor.frame.top() + editor.client.top()) / 2);
            j_.drag(title, title + QPoint(0, exit.bottom() + 20 - editor.frame.top()));
            if (!j_.waitFor([&] { return j_.serverWindow(QStringLiteral("CDlgMem")).frame.top() > exit.bottom(); }, 20000))
                ADD_FAILURE() << "the editor was not moved\n" << j_.diagnostics().toStdString();
        }
        from_ = heardCount();
        const qint64 takeUp = vyxtest::takeUpMs(j_);
        releaseBoundMs_ = vyxtest::releaseBoundMs(takeUp);
        ending_.start();
        switch (cell_.cause) {
        case Cause::Exit:
            j_.clickOn(kMain + QStringLiteral("/1094"));
            if (::testing::Test::HasFailure()) ADD_FAILURE() << "Exit not clicked\n" << j_.diagnostics().toStdString();
            break;
        case Cause::Term: j_.sendSignal(SIGTERM); break;
        case Cause::Hup: j_.sendSignal(SIGHUP); break;
        case Cause::Int: j_.sendSignal(SIGINT); break;
        case Cause::Quit: j_.sendSignal(SIGQUIT); break;
        case Cause::Request12: {
            QString error;
            const int answer = request(12, 0, &error, 30000);
            EXPECT_EQ(answer, 0) << error.toStdString();
            break;
        }
        case Cause::DisplayLost: j_.killDisplay(); break;
        case Cause::Fatal: j_.tell(QStringLiteral("fatal")); break;
        case Cause::ExitUi: j_.tell(QStringLiteral("exit 3")); break;
        case Cause::ExitThread: j_.tell(QStringLiteral("exit-thread 4")); break;
        case Cause::TermThenDisplayLost:
            j_.sendSignal(SIGTERM);
            QThread::msleep(50);
            j_.killDisplay();
            break;
        case Cause::RequestThenDisplayLost: {
            QString error;
            EXPECT_EQ(request(12, 0, &error, 30000), 0) << error.toStdString();
            QThread::msleep(50);
            j_.killDisplay();
            break;
        }
        case Cause::ServiceManager: j_.sendSignal(SIGTERM); break;
        }
        // Once the program's own shutdown has begun, another program asks for the end again.
        if (cause_.orderly) asker_.start();
        if (!driverLoop(cell_.state)) {
            j_.waitFor(
                [&] {
                    if (heard().indexOf(vyxtest::kUnkey, from_) < 0) return false;
                    releaseMs_ = ending_.elapsed();
                    return true;
                },
                int(3 * releaseBoundMs_));
        }
        gone_ = j_.waitExit(int(std::max<qint64>(1, kGoneBoundMs - ending_.elapsed())), &status_);
        goneMs_ = ending_.elapsed();
        asker_.stop();
        // What was still on its way to the radio arrives.
        QThread::msleep(500);
    }

    void check() {
        const QStringList heardNow = heard();
        const QString since = heardNow.mid(from_).join(QLatin1Char('\n'));
        const std::string tail = since.toStdString();
        EXPECT_TRUE(gone_) << "the program still runs " << kGoneBoundMs << " ms after the end was asked\n"
                           << j_.diagnostics().toStdString();
        if (cause_.exitCode == -1) {
            EXPECT_EQ(j_.exitSignal(), cause_.signal) << "status " << status_ << "\n" << j_.errors().toStdString();
        } else {
            EXPECT_EQ(status_, cause_.exitCode) << "died of signal " << j_.exitSignal() << "\n" << j_.errors().toStdString();
        }
        for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"})
            EXPECT_FALSE(j_.errors().contains(QLatin1String(report))) << j_.errors().toStdString();
        const QStringList cores =
            QDir(j_.folder().path()).entryList({QStringLiteral("core"), QStringLiteral("core.*")}, QDir::Files);
        EXPECT_TRUE(cores.isEmpty()) << cores.join(QLatin1Char(' ')).toStdString();
        // Another program asking for the end meanwhile.
        const QStringList wrong = asker_.wrong();
        EXPECT_TRUE(wrong.isEmpty()) << "request 12 during the end answered: " << wrong.join(QStringLiteral(", ")).toStdString();
        std::printf("[ %s ] release after %lld ms, status %d (signal %d), gone after %lld ms; request 12 answered 0 %d "
                    "times meanwhile\n",
                    cellName(cell_).c_str(), static_cast<long long>(releaseMs_), status_, j_.exitSignal(),
                    static_cast<long long>(goneMs_), asker_.answered());

        if (driverLoop(cell_.state)) {
            if (refusing_) checkDriverConnection();
            return;
        }
        // The release first; after it only what puts the radio back, and releases.
        const int release = int(heardNow.indexOf(vyxtest::kUnkey, from_));
        ASSERT_GE(release, 0) << "no release after the end was asked:\n" << tail;
        EXPECT_LE(releaseMs_, releaseBoundMs_) << "the release came late\n" << tail << "\n" << j_.diagnostics().toStdString();
        QStringList allowed{QStringLiteral("^1C0[01]00$"), QStringLiteral("^0700$")};
        if (cell_.state == State::Tune)
            allowed << QStringLiteral("^0601$") << QStringLiteral("^140A") + userPower_.mid(4) + QLatin1Char('$');
        if (cell_.state == State::Scan) allowed << QStringLiteral("^0E00$");
        const QRegularExpression putBack(allowed.join(QLatin1Char('|')));
        for (int i = release + 1; i < heardNow.size(); ++i) {
            const QString line = heardNow.at(i);
            if (line == QLatin1String("PTT 0")) continue;  // a rig driver's own PTT let go
            const QString b = body(line);
            if (b.isEmpty()) continue;                     // the radio's own answers
            EXPECT_TRUE(putBack.match(b).hasMatch()) << "after the release the radio heard " << line.toStdString()
                                                     << "\nsince the end was asked:\n" << tail;
        }
        if (cell_.link != Link::Pty) {
            const int lastDriverPtt = int(heardNow.lastIndexOf(QRegularExpression(QStringLiteral("^PTT [01]$"))));
            if (lastDriverPtt >= 0) EXPECT_EQ(heardNow.at(lastDriverPtt), QStringLiteral("PTT 0")) << tail;
        }
        // Where the radio is left.
        EXPECT_EQ(lastOf(heardNow, QRegularExpression(QStringLiteral("^1C00(00|01)$"))).toStdString(), "1C0000") << tail;
        const QString vfo = lastOf(heardNow, QRegularExpression(QStringLiteral("^070[01]$")));
        EXPECT_TRUE(vfo.isEmpty() || vfo == QLatin1String("0700")) << "the radio is left on the other VFO\n" << tail;
        if (cell_.state == State::Visit || cell_.state == State::DialogInVisit)
            EXPECT_GE(int(heardNow.indexOf(vyxtest::toRadio(QStringLiteral("0700")), release)), release)
                << "the radio was not put back on VFO A after the release\n" << tail;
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

    // No clear and no memory read after the release; the radio, switched off, wrote what it holds,
    // and the bank file is whole and holds the same (or, for the synchronisation, what was read).
    void checkBank(const QStringList& heardNow, int release, const QString& since) {
        vyxtest::expectNoMemoryFrameAfter(heardNow, release, since);
        ASSERT_TRUE(j_.stopRadio()) << "the radio did not switch off";
        vyxtest::expectBankAfterEnd({bankOp(), heardNow, operationAt_, release, radioMemories_,
                                     j_.folder().file(QStringLiteral("MemA.Dat")), bankFileBefore_, cause_.orderly,
                                     kBankSteps - 1});
    }

    vyxtest::BankOperation bankOp() const {
        return cell_.state == State::BlockOperation ? vyxtest::BankOperation::DeleteBlock
                                                    : vyxtest::BankOperation::Synchronize;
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
    // Declared before the program's session: the servers outlive it.
    std::unique_ptr<vyxtest::LanServerProcess> server_;
    std::unique_ptr<vyxtest::LanServerProcess> refusing_;
    quint16 port_ = 0;
    int refusedBefore_ = 0;
    Journey j_;
    int visitAt_ = 0;
    QString userPower_;
    QString recording_;
    // The bank operation's: the radio's memories, where the operation began on the line, the bank
    // file as it was when the end came.
    vyxtest::RadioMemories radioMemories_;
    int operationAt_ = 0;
    QByteArray bankFileBefore_;
    int from_ = 0;
    qint64 releaseBoundMs_ = 0;
    qint64 releaseMs_ = -1;
    QElapsedTimer ending_;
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
        CellRun run(cell_);
        run.run();
    }

private:
    Cell cell_;
};

std::vector<Cell> wholeTable() {
    std::vector<Cell> cells;
    for (Link link : {Link::Pty, Link::Dummy, Link::Net})
        for (State state : {State::Idle, State::Keyed, State::Visit, State::DialogInVisit, State::Tune, State::Scan,
                            State::Recording, State::SkedCountdown, State::BlockOperation, State::Synchronisation,
                            State::WaitConnection, State::RetryingAfterSync, State::WrongPasswordBox})
            for (const CauseInfo& cause : kCauses) {
                const Cell cell{cause.cause, state, link};
                if (possible(cell)) cells.push_back(cell);
            }
    return cells;
}

// Every cause and every state at least once, each link more than once: the causes that skip the
// shutdown meet the states with something to put back, and the network driver's own loop and box.
std::vector<Cell> sampleTable() {
    return {
        {Cause::Exit, State::Tune, Link::Pty},
        {Cause::Term, State::Scan, Link::Pty},
        {Cause::Hup, State::Keyed, Link::Dummy},
        {Cause::Int, State::Recording, Link::Pty},
        {Cause::Quit, State::Visit, Link::Pty},
        {Cause::Request12, State::DialogInVisit, Link::Pty},
        {Cause::DisplayLost, State::DialogInVisit, Link::Pty},
        {Cause::DisplayLost, State::Tune, Link::Net},
        {Cause::Fatal, State::Scan, Link::Dummy},
        {Cause::ExitUi, State::Recording, Link::Pty},
        {Cause::ExitThread, State::Visit, Link::Dummy},
        {Cause::TermThenDisplayLost, State::Visit, Link::Pty},
        {Cause::RequestThenDisplayLost, State::Tune, Link::Dummy},
        {Cause::ServiceManager, State::Idle, Link::Pty},
        {Cause::Term, State::SkedCountdown, Link::Pty},
        {Cause::Term, State::WaitConnection, Link::Net},
        {Cause::Request12, State::RetryingAfterSync, Link::Net},
        {Cause::DisplayLost, State::WrongPasswordBox, Link::Net},
        {Cause::Exit, State::Keyed, Link::Net},
        // The bank operations: Delete Block ended without the shutdown (the bank file must be in
        // step with the radio all along), a synchronisation through the service manager's end.
        {Cause::Quit, State::BlockOperation, Link::Pty},
        {Cause::ServiceManager, State::Synchronisation, Link::Pty},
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
