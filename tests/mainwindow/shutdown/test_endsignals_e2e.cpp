// The built program against the simulated transceiver on a pty at 19200 baud, recording, then
// ended by a signal other than SIGTERM, SIGINT, SIGHUP and SIGQUIT, as another program or the
// kernel sends it (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
// SIGPWR, SIGSTKFLT, a real-time signal): keyed by another program, or while Split's visit has
// the radio on VFO B. Each ends the program as SIGTERM does: the release reaches the radio
// first, the radio ends on VFO A in receive, the recording is a whole WAV file, status 0.
// Then the ends that used to kill the program on the spot or hold it:
//  * keyed, its standard output read by nobody any more, the program writes a line there: it goes
//    on (the write fails), and a later SIGTERM ends it as ever;
//  * exit() during Split's visit with a radio that answers after 600 ms, and SIGQUIT or SIGUSR1
//    during exit()'s last word: the process ends with exit()'s status soon after, the release
//    first, the radio back on VFO A, the recording whole.
// And what the end or the release could wait for besides the radio, and the ways a terminal, a
// shell or another program signal a job:
//  * its standard error a terminal whose output is paused (Ctrl+S), a frame the radio left
//    unanswered (so that the command engine has a line to say there): SIGTERM, and SIGTERM then
//    SIGQUIT, release and end it as ever; exit() on a thread of its own ends it with a rig driver
//    held in a write there;
//  * Ctrl+Z (SIGTSTP) keyed, SIGTTOU during Split's visit: the release first, then the process
//    stops; at SIGCONT it goes on and reads the radio again, and the rig service shows receive;
//  * started with SIGHUP and SIGINT ignored (nohup, a script's background job): they end nothing;
//  * a signal sent to one thread (tgkill) of the command engine or the window's: as if sent to
//    the process;
//  * SIGSEGV, SIGILL sent by another program: the release, then death by the signal;
//  * the session bus stalled: SIGTERM releases and ends the program within the bound.
#include "TestSupport.h"
#include "ProgramServices.h"

#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QScopeGuard>
#include <QtEndian>

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QFile>

#include <climits>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/syscall.h>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>
#include <memory>
#include <string>

using e2e::hex;
using e2e::PtyRadio;
using e2e::waitUntil;

namespace {

const QByteArray kKey = QByteArray::fromHex("fefe70e01c0001fd");
const QByteArray kUnkey = QByteArray::fromHex("fefe70e01c0000fd");
const QByteArray kVfoA = QByteArray::fromHex("fefe70e00700fd");
const QByteArray kVfoB = QByteArray::fromHex("fefe70e00701fd");

// From the end's beginning to the release on the line: ten times the 0.3 s the release promises,
// and twice the time the program took just before to answer another program.
constexpr int kReleasePromiseBoundMs = 3000;
// From the end's beginning to the end of the process: the shutdown's own waits (the release's
// answer, the radio back on VFO A, the recording stopped, the engine's stop) on a loaded
// machine, ten times over.
constexpr int kEndBoundMs = 20000;

int request(int code, int value) { return vyxtest::remoteRequest(code, value); }

std::string signalName(int signal) {
    if (signal >= SIGRTMIN && signal <= SIGRTMAX) return "RTMIN" + std::to_string(signal - SIGRTMIN);
    return sigabbrev_np(signal);
}

// What is wrong with a WAV file: its RIFF size and its data chunk's size tell the bytes on the
// disk. Empty when nothing is.
QString wavProblem(const QByteArray& f) {
    if (f.size() < 44 || !f.startsWith("RIFF") || f.mid(8, 4) != "WAVE") return QStringLiteral("no RIFF WAVE header");
    if (qFromLittleEndian<quint32>(f.constData() + 4) + 8 != quint64(f.size()))
        return QStringLiteral("RIFF size %1 for %2 bytes").arg(qFromLittleEndian<quint32>(f.constData() + 4)).arg(f.size());
    for (qint64 at = 12; at + 8 <= f.size();) {
        const quint32 size = qFromLittleEndian<quint32>(f.constData() + at + 4);
        if (f.mid(at, 4) == "data")
            return at + 8 + qint64(size) + (size % 2) == f.size()
                       ? QString()
                       : QStringLiteral("data size %1 for %2 bytes after it").arg(size).arg(f.size() - at - 8);
        at += 8 + qint64(size) + (size % 2);
    }
    return QStringLiteral("no data chunk");
}

// What the program is doing when the signal comes: keyed, or in Split's visit of VFO B.
enum class State { Keyed, SplitsVisit };

// The built program on the radio, its remote control on the session bus, recording, and with the
// user's VFO A and Split off.
class Session {
public:
    struct Options {
        bool holdVisit = false;    // Split's visit keeps the radio on VFO B for 20 s
        bool testInput = false;    // lines on standard input act on the program
        bool pipedOutput = false;  // its standard output a pipe the test may close
        bool terminalError = false;  // its standard error a terminal the test may pause (Ctrl+S)
        bool ownGroup = false;       // a process group of its own, as a shell's job has
        std::vector<int> ignored;    // signals it starts with ignored (nohup, a background job)
    };

    // False with the reason in `error`.
    bool start(const Options& o, QString* error) {
        auto fail = [error](const char* why) {
            *error = QString::fromLatin1(why);
            return false;
        };
        if (!radio_.path.startsWith(QLatin1String("/dev/"))) return fail("no pty");
        folder_.write("IC7000VYX.ini", e2e::ptyIni(radio_.path).replace("Abilitato=0", "Abilitato=1"));
        program_ = std::make_unique<e2e::OffscreenProgram>(config_.path());
        QProcessEnvironment env = program_->processEnvironment();
        if (o.holdVisit) env.insert(QStringLiteral("VYX_TEST_VISIT_MS"), QStringLiteral("20000"));
        if (o.testInput) env.insert(QStringLiteral("VYX_TEST_STDIN"), QStringLiteral("1"));
        program_->setProcessEnvironment(env);
        int output[2] = {-1, -1};
        if (o.pipedOutput && ::pipe2(output, O_CLOEXEC) != 0) return fail("no pipe");
        int errorSlave = -1;
        if (o.terminalError && ::openpty(&errorTerminal_, &errorSlave, nullptr, nullptr, nullptr) != 0)
            return fail("no terminal for standard error");
        // The terminal's own end stays the test's: once the test lets it go, whatever still
        // writes to the terminal (the program's companion, started with its standard error) is
        // let go too.
        if (errorTerminal_ >= 0) ::fcntl(errorTerminal_, F_SETFD, FD_CLOEXEC);
        program_->setChildProcessModifier([output, errorSlave, o] {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            if (output[1] >= 0) ::dup2(output[1], STDOUT_FILENO);
            if (errorSlave >= 0) ::dup2(errorSlave, STDERR_FILENO);
            if (o.ownGroup) ::setpgid(0, 0);
            for (int signal : o.ignored) ::signal(signal, SIG_IGN);
        });
        program_->start(folder_.file(QStringLiteral("IC7000VYX")), {});
        if (o.pipedOutput) {
            ::close(output[1]);
            outputReader_ = output[0];
        }
        if (errorSlave >= 0) ::close(errorSlave);
        if (!program_->waitForStarted(10000)) return fail("the program did not start");
        // The start-up reads the whole radio; then the program serves requests and polling runs.
        if (!vyxtest::waitProgramServices(90000)) return fail("the start-up never ended");
        if (!waitUntil([&] { return radio_.frames(0x15, 0x02).size() >= 2; }, 90000)) return fail("no polling");
        if (request(9, 0) != 0 || request(7, 0) != 0) return fail("VFO A or Split off refused");
        if (!waitUntil([&] { return radio_.sim.state().activeVfo == 0 && !radio_.sim.state().split; }, 10000))
            return fail("not on VFO A with Split off");
        if (request(16, 1) != 0) return fail("the recording was refused");
        if (!waitUntil([&] { return recordingSize() > 8000; }, 30000)) return fail("nothing recorded");
        return true;
    }

    // Keyed by another program; the index of the key among the frames the radio heard.
    qsizetype key() {
        const qsizetype from = radio_.sim.framesForRig().size();
        if (request(15, 1) != 0 || !waitUntil([&] { return radio_.sim.state().transmitting; }, 10000)) return -1;
        return radio_.sim.framesForRig().indexOf(kKey, from);
    }
    // Split on: the program visits VFO B (held there); the index of the visit's 07 01.
    qsizetype visit() {
        const qsizetype from = radio_.sim.framesForRig().size();
        if (request(7, 1) != 0) return -1;
        qsizetype at = -1;
        waitUntil(
            [&] {
                at = radio_.sim.framesForRig().indexOf(kVfoB, from);
                return at >= 0;
            },
            30000);
        return at;
    }

    // The time from `ending` until the release was on the line after `from` (-1: none in the bound).
    qint64 waitRelease(qsizetype from, const QElapsedTimer& ending, int boundMs) {
        qint64 ms = -1;
        waitUntil(
            [&] {
                if (radio_.sim.framesForRig().indexOf(kUnkey, from + 1) < 0) return false;
                ms = ending.elapsed();
                return true;
            },
            boundMs);
        return ms;
    }

    // What the radio heard from `from` on, for failure messages.
    QString heardSince(qsizetype from) const {
        QStringList out;
        const QList<QByteArray> frames = radio_.sim.framesForRig();
        for (qsizetype i = std::max<qsizetype>(from, 0); i < frames.size() && out.size() < 60; ++i) out << hex(frames.at(i));
        return out.join(QStringLiteral(", "));
    }

    // After the end: the release came after `from`, nothing keyed the radio after it; after a
    // visit of VFO B the radio was put back on VFO A after the release; it is on VFO A, in
    // receive; the recording is whole.
    void expectReleasedPutBackAndWhole(qsizetype from, bool visited) {
        radio_.sim.waitUntilQuiet(2000);
        const QList<QByteArray> heard = radio_.sim.framesForRig();
        const QString tail = heardSince(from);
        const qsizetype release = heard.indexOf(kUnkey, from + 1);
        EXPECT_GT(release, from) << "no release: " << tail.toStdString();
        EXPECT_LT(heard.lastIndexOf(kKey), release) << "keyed after the release: " << tail.toStdString();
        if (visited)
            EXPECT_GT(heard.lastIndexOf(kVfoA), release) << "VFO A not put back after the release: " << tail.toStdString();
        EXPECT_GT(heard.lastIndexOf(kVfoA), heard.lastIndexOf(kVfoB)) << tail.toStdString();
        EXPECT_EQ(radio_.sim.state().activeVfo, 0);
        EXPECT_FALSE(radio_.sim.state().transmitting);
        const QStringList wavs = QDir(folder_.path()).entryList({QStringLiteral("VYX*.WAV")}, QDir::Files | QDir::CaseSensitive);
        ASSERT_EQ(wavs.size(), 1) << wavs.join(' ').toStdString();
        const QString problem = wavProblem(folder_.read(wavs.first()));
        EXPECT_TRUE(problem.isEmpty()) << wavs.first().toStdString() << ": " << problem.toStdString();
    }

    // Keyed, or in Split's visit: the index of the key or of the visit's 07 01 (-1: neither).
    qsizetype enter(State state) { return state == State::Keyed ? key() : visit(); }

    // Sends an end or a stop (`send`) and expects the release after `from` within its bound: ten
    // times the 0.3 s the release promises, and twice `takeUp` (the program's answer to a request
    // just before). The time from the sending to the release (-1: none came).
    qint64 expectReleaseAfter(qsizetype from, qint64 takeUp, const std::function<bool()>& send) {
        QElapsedTimer sent;
        sent.start();
        if (!send()) {
            ADD_FAILURE() << "not sent";
            return -1;
        }
        const qint64 boundMs = kReleasePromiseBoundMs + 2 * takeUp;
        const qint64 releaseMs = waitRelease(from, sent, int(3 * boundMs));
        EXPECT_GE(releaseMs, 0) << "no release: " << heardSince(from).toStdString();
        EXPECT_LE(releaseMs, boundMs) << "the release came late; the program answered a request in " << takeUp << " ms";
        return releaseMs;
    }

    // Keyed since `from` and not released: the program took no notice of what came.
    void expectStillKeyed(qsizetype from) {
        EXPECT_TRUE(radio_.sim.state().transmitting) << "released without an end";
        EXPECT_LT(radio_.sim.framesForRig().indexOf(kUnkey, from + 1), 0) << "released without an end";
        EXPECT_GT(request(0, 0), 0) << "the program no longer answers";
    }

    // SIGTERM ends the program as ever: status 0, the release after `from`, the radio put back,
    // the recording whole.
    void endWithSigterm(qsizetype from, bool visited) {
        ASSERT_TRUE(signal(SIGTERM));
        ASSERT_TRUE(program_->waitForFinished(kEndBoundMs)) << heardSince(from).toStdString();
        EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_->exitCode(), 0);
        expectReleasedPutBackAndWhole(from, visited);
    }

    // Whoever read the program's standard output (with `pipedOutput`) goes away.
    void closeOutput() {
        if (outputReader_ >= 0) ::close(outputReader_);
        outputReader_ = -1;
    }
    // Ctrl+S typed on the terminal of its standard error (with `terminalError`): its output is
    // paused, and a write there waits until Ctrl+Q (which never comes).
    bool pauseErrorTerminal() { return errorTerminal_ >= 0 && ::write(errorTerminal_, "\x13", 1) == 1; }
    ~Session() {
        closeOutput();
        if (errorTerminal_ >= 0) ::close(errorTerminal_);
    }

    // The program's thread named `name` (its id; 0: none).
    pid_t thread(const QByteArray& name) const {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(program_->processId());
        for (const QString& id : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks + QLatin1Char('/') + id + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) return pid_t(id.toInt());
        }
        return 0;
    }
    // Sends `number` to one thread of the program, as a debugger or a library's pthread_kill does.
    bool signalThread(pid_t thread, int number) {
        return thread != 0 && ::syscall(SYS_tgkill, pid_t(program_->processId()), thread, number) == 0;
    }
    // Sends `number` with sigqueue(), as another program may.
    bool queueSignal(int number) { return ::sigqueue(pid_t(program_->processId()), number, sigval{7}) == 0; }
    // Whether the process is stopped (a job stopped by its terminal's signal).
    bool stopped() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(program_->processId()));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = stat.readAll();
        const qsizetype after = text.lastIndexOf(')');
        return after > 0 && text.mid(after + 2, 1) == "T";
    }
    // What the rig service says of the transmitter ("trasmit" or "receive").
    static QString radioState() {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.ZID_Ozizizaro"), QStringLiteral("/DDEServer"),
                                                        QStringLiteral("net.ostrel.DdeTopic"), QStringLiteral("Request"));
        m << QStringLiteral("RadioState");
        const QDBusMessage reply = QDBusConnection::sessionBus().call(m, QDBus::Block, 5000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : QString();
    }

    e2e::OffscreenProgram& program() { return *program_; }
    PtyRadio& radio() { return radio_; }
    // (A short wait: the state of a process that has just ended is read there.)
    bool running() { return program_ && program_->state() != QProcess::NotRunning && !program_->waitForFinished(50); }
    bool signal(int number) { return ::kill(pid_t(program_->processId()), number) == 0; }
    void tell(const QByteArray& line) {
        program_->write(line + '\n');
        program_->waitForBytesWritten(1000);
    }

private:
    qint64 recordingSize() const {
        const QFileInfoList wavs = QDir(folder_.path()).entryInfoList({QStringLiteral("VYX*.WAV")}, QDir::Files | QDir::CaseSensitive);
        return wavs.isEmpty() ? 0 : wavs.first().size();
    }

    vyxtest::TempProgramFolder folder_;
    QTemporaryDir config_;
    PtyRadio radio_;
    std::unique_ptr<e2e::OffscreenProgram> program_;
    int outputReader_ = -1;
    int errorTerminal_ = -1;
};

// A test that needs the private session bus and sound server of scripts/test-services.sh.
#define VYX_REQUIRE_SERVICES()                                                                  \
    do {                                                                                        \
        const bool bus = QDBusConnection::sessionBus().isConnected();                           \
        const bool sound = qgetenv("VYX_PULSE_READY") == "1";                                   \
        if (!bus || !sound) {                                                                   \
            if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus or sound server"; \
            GTEST_SKIP() << "no session bus or sound server (run through scripts/test-services.sh)"; \
        }                                                                                       \
    } while (0)

struct SignalCell {
    int signal;
    State state;
};

std::string cellName(const SignalCell& cell) {
    return signalName(cell.signal) + (cell.state == State::Keyed ? "_Keyed" : "_SplitsVisit");
}

std::vector<SignalCell> signalCells() {
    std::vector<SignalCell> cells;
    for (State state : {State::Keyed, State::SplitsVisit})
        for (int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT,
                           SIGRTMIN + 2})
            cells.push_back({signal, state});
    return cells;
}

}  // namespace

class EndSignals : public ::testing::TestWithParam<SignalCell> {};

// Each signal ends the program as SIGTERM does: the release first, the radio back on VFO A in
// receive, the recording whole, status 0.
TEST_P(EndSignals, EndsAsSigtermDoes) {
    VYX_REQUIRE_SERVICES();
    const SignalCell cell = GetParam();
    Session s;
    QString error;
    ASSERT_TRUE(s.start({.holdVisit = cell.state == State::SplitsVisit}, &error)) << error.toStdString();
    const qint64 takeUp = vyxtest::longestAnswerMs();
    const qsizetype from = cell.state == State::Keyed ? s.key() : s.visit();
    ASSERT_GE(from, 0) << (cell.state == State::Keyed ? "not keyed" : "no visit of VFO B");

    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(s.signal(cell.signal));
    const qint64 boundMs = kReleasePromiseBoundMs + 2 * takeUp;
    const qint64 releaseMs = s.waitRelease(from, ending, int(3 * boundMs));
    const bool ended = s.program().waitForFinished(kEndBoundMs);
    const qint64 endMs = ending.elapsed();
    EXPECT_TRUE(ended) << "still running " << kEndBoundMs << " ms after the signal: " << s.heardSince(from).toStdString();
    if (ended) {
        EXPECT_EQ(s.program().exitStatus(), QProcess::NormalExit) << "died of the signal";
        EXPECT_EQ(s.program().exitCode(), 0);
    }
    EXPECT_GE(releaseMs, 0) << "no release within " << 3 * boundMs << " ms";
    EXPECT_LE(releaseMs, boundMs) << "the release came late; the program answered a request in " << takeUp << " ms";
    s.expectReleasedPutBackAndWhole(from, cell.state == State::SplitsVisit);
    std::printf("[ %s ] release after %lld ms, the program ended after %lld ms\n", cellName(cell).c_str(),
                static_cast<long long>(releaseMs), static_cast<long long>(endMs));
}

INSTANTIATE_TEST_SUITE_P(Signal, EndSignals, ::testing::ValuesIn(signalCells()),
                         [](const ::testing::TestParamInfo<SignalCell>& info) { return cellName(info.param); });

// Keyed, and whoever read the program's standard output went away: the line the program writes
// there fails (SIGPIPE is ignored), and the program goes on, keyed and serving other programs,
// until SIGTERM ends it as ever.
TEST(EndSignalsSigpipe, AClosedStandardOutputEndsNothing) {
    VYX_REQUIRE_SERVICES();
    Session s;
    QString error;
    ASSERT_TRUE(s.start({.testInput = true, .pipedOutput = true}, &error)) << error.toStdString();
    const qsizetype keyedAt = s.key();
    ASSERT_GE(keyedAt, 0) << "not keyed";
    s.closeOutput();
    // Two answers on the closed output, a moment apart.
    for (int i = 0; i < 2; ++i) {
        s.tell("windows");
        QThread::msleep(500);
    }
    ASSERT_TRUE(s.running()) << "ended by a write to a closed output: "
                             << (s.program().exitStatus() == QProcess::CrashExit ? "died of signal " : "status ")
                             << s.program().exitCode();
    s.expectStillKeyed(keyedAt);
    s.endWithSigterm(keyedAt, false);
}

// exit() during Split's visit, the radio answering after 600 ms, and a second end (SIGQUIT, or
// SIGUSR1, which asks for the orderly end) during exit()'s last word, once its release is on the
// line: the second waits for that word, and the process ends with exit()'s status soon after,
// the release first, the radio back on VFO A, the recording whole.
TEST(EndSignalsDuringAnEnd, ASignalDuringTheLastWordOfAnExitEndsAsTheExit) {
    VYX_REQUIRE_SERVICES();
    for (const int second : {SIGQUIT, SIGUSR1}) {
        SCOPED_TRACE(signalName(second));
        Session s;
        QString error;
        ASSERT_TRUE(s.start({.holdVisit = true, .testInput = true}, &error)) << error.toStdString();
        const qsizetype visitAt = s.visit();
        ASSERT_GE(visitAt, 0) << "no visit of VFO B";
        s.radio().sim.setTurnaroundMs(600);
        // The frame on the line when the radio became slow has its answer first.
        QThread::msleep(700);

        // exit(), and the second end once exit()'s last word has begun: its release is on the
        // line, and the radio's answer and VFO A's are still to come.
        QElapsedTimer ending;
        ending.start();
        s.tell("exit 3");
        const qint64 releaseMs = s.waitRelease(visitAt, ending, kEndBoundMs);
        ASSERT_GE(releaseMs, 0) << "no release: " << s.heardSince(visitAt).toStdString();
        EXPECT_LT(s.radio().sim.framesForRig().lastIndexOf(kVfoA), visitAt) << "the last word was over already";
        ASSERT_TRUE(s.signal(second));
        const bool ended = s.program().waitForFinished(kEndBoundMs);
        const qint64 endMs = ending.elapsed();
        ASSERT_TRUE(ended) << s.heardSince(visitAt).toStdString();
        EXPECT_EQ(s.program().exitStatus(), QProcess::NormalExit) << "died of the second end";
        EXPECT_EQ(s.program().exitCode(), 3);
        s.radio().sim.setTurnaroundMs(0);
        s.expectReleasedPutBackAndWhole(visitAt, true);
        std::printf("[ exit 3, then %s ] the program ended after %lld ms: %s\n", signalName(second).c_str(),
                    static_cast<long long>(endMs), s.heardSince(visitAt).left(200).toStdString().c_str());
    }
}

namespace {

// The check a user makes: the release on the line within 5 s of the end asked, the process gone
// within 15 s.
constexpr int kUserReleaseBoundMs = 5000;
constexpr int kUserEndBoundMs = 15000;

// What the polling reads of the meter it shows, as the radio heard them: the S-meter (15 02) until
// the radio's answer to 1C 00 tells the program it transmits, the power meter (15 12) from then on.
bool meterRead(const QByteArray& f) {
    return f.size() == 7 && std::uint8_t(f[4]) == 0x15 && (std::uint8_t(f[5]) == 0x02 || std::uint8_t(f[5]) == 0x12);
}
qsizetype meterReads(PtyRadio& radio) {
    return radio.frames(0x15, 0x02).size() + radio.frames(0x15, 0x12).size();
}

}  // namespace

// Its standard error a terminal whose output the user paused (Ctrl+S), keyed and recording, and
// the radio leaves a read of the polling unanswered (its three transmissions), so that the command
// engine has a line to say there: SIGTERM, and SIGTERM then SIGQUIT, release the transmitter
// within 5 s and end the program within 15 s, the first end's status, the recording whole.
TEST(EndSignalsTerminal, APausedTerminalHoldsNeitherTheReleaseNorTheEnd) {
    VYX_REQUIRE_SERVICES();
    for (const int second : {0, SIGQUIT}) {
        SCOPED_TRACE(second ? "SIGTERM, then SIGQUIT" : "SIGTERM");
        Session s;
        QString error;
        Session::Options o;
        o.terminalError = true;
        ASSERT_TRUE(s.start(o, &error)) << error.toStdString();
        const qsizetype from = s.key();
        ASSERT_GE(from, 0) << "not keyed";
        ASSERT_TRUE(s.pauseErrorTerminal());
        const qsizetype before = meterReads(s.radio());
        s.radio().sim.setFault(vyxsim::Fault::Silence, 3, meterRead);
        ASSERT_TRUE(waitUntil([&] { return meterReads(s.radio()) >= before + 3; }, 30000))
            << "the silent read was not sent three times: " << s.heardSince(from).toStdString();
        // Its last reply wait, and the line about it.
        QThread::msleep(1500);

        QElapsedTimer ending;
        ending.start();
        ASSERT_TRUE(s.signal(SIGTERM));
        const qint64 releaseMs = s.waitRelease(from, ending, kUserEndBoundMs);
        if (second) {
            // During the shutdown that follows the release.
            QThread::msleep(ulong(std::max<qint64>(0, 300 - ending.elapsed())));
            ASSERT_TRUE(s.signal(second));
        }
        const bool ended = s.program().waitForFinished(int(std::max<qint64>(0, kUserEndBoundMs - ending.elapsed())));
        EXPECT_GE(releaseMs, 0) << "never released: " << s.heardSince(from).toStdString();
        EXPECT_LE(releaseMs, kUserReleaseBoundMs) << "released late";
        ASSERT_TRUE(ended) << "still running " << kUserEndBoundMs << " ms after SIGTERM";
        EXPECT_EQ(s.program().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(s.program().exitCode(), 0);
        s.expectReleasedPutBackAndWhole(from, false);
        std::printf("[ paused terminal, %s ] release after %lld ms, the program ended after %lld ms\n",
                    second ? "SIGTERM then SIGQUIT" : "SIGTERM", static_cast<long long>(releaseMs),
                    static_cast<long long>(ending.elapsed()));
    }
}

// The dummy rig driver's send hangs in a write to standard error, a terminal the user paused: the
// driver's thread holds standard error's stream (its lock) for good. exit() on a thread of its own
// (as a library's call may end the process) ends the program all the same, within the bound and
// with its status: no end waits for the stream.
TEST(EndSignalsTerminal, AStreamHeldByADriverHoldsNoEnd) {
    VYX_REQUIRE_SERVICES();
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", e2e::dummyDriverIni(folder.file("stats.txt"), "1C0001"));
    int terminal = -1, slave = -1;
    ASSERT_EQ(::openpty(&terminal, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
    const auto closeTerminal = qScopeGuard([terminal] { ::close(terminal); });
    e2e::OffscreenProgram program(config.path());
    QProcessEnvironment env = program.processEnvironment();
    env.insert(QStringLiteral("VYX_TEST_STDIN"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setChildProcessModifier([slave] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        ::dup2(slave, STDERR_FILENO);
    });
    program.start(folder.file(QStringLiteral("IC7000VYX")), {});
    ::close(slave);
    ASSERT_TRUE(program.waitForStarted(10000));
    auto sMeterReads = [&] { return e2e::sMeterReadsIn(folder.read("stats.txt")); };
    ASSERT_TRUE(waitUntil([&] { return sMeterReads() >= 4; }, 60000)) << "no polling";
    ASSERT_EQ(::write(terminal, "\x13", 1), 1);
    // The key hangs in the driver, whose line about it waits for the paused terminal.
    program.write("clipboard @[on]@\n");
    program.waitForBytesWritten(2000);
    const int reads = sMeterReads();
    QThread::msleep(1500);
    ASSERT_LE(sMeterReads(), reads + 1) << "the driver's send did not hang";

    QElapsedTimer ending;
    ending.start();
    program.write("exit-thread 3\n");
    program.waitForBytesWritten(2000);
    ASSERT_TRUE(program.waitForFinished(kUserEndBoundMs)) << "still running " << kUserEndBoundMs << " ms after exit()";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "died of signal " << program.exitCode();
    EXPECT_EQ(program.exitCode(), 3);
    std::printf("[ a driver held in a write to the paused terminal ] ended %lld ms after exit()\n",
                static_cast<long long>(ending.elapsed()));
}

// The terminal's stop, keyed (Ctrl+Z: SIGTSTP) and during Split's visit of VFO B (SIGTTOU, as a
// background job that writes to its terminal gets): the release reaches the radio first, then the
// process stops; stopped, the radio stays in receive. At SIGCONT the program goes on, reads the
// radio again and its rig service shows receive; SIGTERM then ends it as ever, the radio back on
// VFO A, the recording whole.
TEST(EndSignalsStop, TheTerminalsStopReleasesFirstAndTheContinueReadsTheRadio) {
    VYX_REQUIRE_SERVICES();
    struct Cell {
        int signal;
        State state;
    };
    for (const Cell cell : {Cell{SIGTSTP, State::Keyed}, Cell{SIGTTOU, State::SplitsVisit}}) {
        SCOPED_TRACE(signalName(cell.signal));
        Session s;
        QString error;
        Session::Options o;
        o.holdVisit = cell.state == State::SplitsVisit;
        o.ownGroup = true;
        ASSERT_TRUE(s.start(o, &error)) << error.toStdString();
        const qint64 takeUp = vyxtest::longestAnswerMs();
        const qsizetype from = s.enter(cell.state);
        ASSERT_GE(from, 0);

        const qint64 releaseMs = s.expectReleaseAfter(from, takeUp, [&] { return s.signal(cell.signal); });
        ASSERT_TRUE(waitUntil([&] { return s.stopped(); }, 10000)) << "not stopped";
        // Stopped: the radio is in receive, and stays so.
        const qsizetype heardStopped = s.radio().sim.framesForRig().size();
        QThread::msleep(1000);
        EXPECT_TRUE(s.stopped());
        EXPECT_FALSE(s.radio().sim.state().transmitting) << "transmits while the program is stopped";
        EXPECT_LT(s.radio().sim.framesForRig().lastIndexOf(kKey), s.radio().sim.framesForRig().indexOf(kUnkey, from + 1));

        ASSERT_TRUE(s.signal(SIGCONT));
        ASSERT_TRUE(waitUntil([&] { return !s.stopped(); }, 10000)) << "not continued";
        // The radio read again (its frequency and mode, 03 and 04), and the rig service follows it.
        EXPECT_TRUE(waitUntil(
            [&] {
                const QList<QByteArray> heard = s.radio().sim.framesForRig();
                bool frequency = false, mode = false;
                for (qsizetype i = heardStopped; i < heard.size(); ++i) {
                    frequency = frequency || (heard.at(i).size() == 6 && std::uint8_t(heard.at(i)[4]) == 0x03);
                    mode = mode || (heard.at(i).size() == 6 && std::uint8_t(heard.at(i)[4]) == 0x04);
                }
                return frequency && mode;
            },
            30000))
            << "the radio was not read again: " << s.heardSince(heardStopped).toStdString();
        EXPECT_TRUE(waitUntil([&] { return Session::radioState() == QStringLiteral("receive"); }, 10000))
            << "the rig service says " << Session::radioState().toStdString();
        EXPECT_FALSE(s.radio().sim.state().transmitting);

        s.endWithSigterm(from, cell.state == State::SplitsVisit);
        std::printf("[ %s ] release after %lld ms, then stopped\n", signalName(cell.signal).c_str(),
                    static_cast<long long>(releaseMs));
    }
}

// The built program on the dummy rig driver, which logs every frame it is sent and its own PTT's
// calls (frames.txt); lines on its standard input act on it. Keyed by the clipboard's marker.
class DriverProgram {
public:
    // `bus`: the session bus's address (empty: the test's); `ownGroup`: a process group of its
    // own, as a shell's job has.
    bool start(const QString& bus, bool ownGroup) {
        folder_.write("IC7000VYX.ini", e2e::dummyDriverIni(folder_.file("stats.txt")) + "FrameLog=frames.txt\r\n");
        QProcessEnvironment env = program_.processEnvironment();
        env.insert(QStringLiteral("VYX_TEST_STDIN"), QStringLiteral("1"));
        if (!bus.isEmpty()) env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
        program_.setProcessEnvironment(env);
        program_.setChildProcessModifier([ownGroup] {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            if (ownGroup) ::setpgid(0, 0);
        });
        program_.start(folder_.file(QStringLiteral("IC7000VYX")), {});
        return program_.waitForStarted(10000);
    }
    QList<QByteArray> heard() const { return folder_.read("frames.txt").split('\n'); }
    bool key() {
        program_.write("clipboard @[on]@\n");
        program_.waitForBytesWritten(2000);
        return waitUntil([&] { return heard().contains("PTT 1") && heard().contains("FEFE70E01C0001FD"); }, 10000);
    }
    bool signal(int number) { return ::kill(pid_t(program_.processId()), number) == 0; }
    e2e::OffscreenProgram& program() { return program_; }

private:
    vyxtest::TempProgramFolder folder_;
    QTemporaryDir config_;
    e2e::OffscreenProgram program_{config_.path()};
};

// Ctrl+Z with the dummy rig driver keyed (it keys the transmitter itself, as its own PTT): its PTT
// is let go and the release is on the line before the process stops; nothing keys it while it is
// stopped, nor at the continue.
TEST(EndSignalsStop, TheTerminalsStopLetsGoOfADriversOwnPtt) {
    VYX_REQUIRE_SERVICES();
    DriverProgram d;
    ASSERT_TRUE(d.start({}, true));
    ASSERT_TRUE(vyxtest::waitProgramServices(90000)) << "the start-up never ended";
    ASSERT_TRUE(d.key()) << "not keyed";
    const qsizetype keyedAt = d.heard().lastIndexOf("PTT 1");

    ASSERT_TRUE(d.signal(SIGTSTP));
    const auto stopped = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(d.program().processId()));
        const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        return text.mid(text.lastIndexOf(')') + 2, 1) == "T";
    };
    ASSERT_TRUE(waitUntil(stopped, 10000)) << "not stopped";
    QList<QByteArray> frames = d.heard();
    EXPECT_GT(frames.lastIndexOf("PTT 0"), keyedAt) << "the driver's PTT was not let go";
    EXPECT_GT(frames.lastIndexOf("FEFE70E01C0000FD"), frames.lastIndexOf("FEFE70E01C0001FD")) << "no release";
    ASSERT_TRUE(d.signal(SIGCONT));
    ASSERT_TRUE(waitUntil([&] { return !stopped(); }, 10000));
    QThread::msleep(1000);
    frames = d.heard();
    EXPECT_LT(frames.lastIndexOf("PTT 1"), frames.lastIndexOf("PTT 0")) << "keyed again";
    EXPECT_LT(frames.lastIndexOf("FEFE70E01C0001FD"), frames.lastIndexOf("FEFE70E01C0000FD")) << "keyed again";
    ASSERT_TRUE(d.signal(SIGTERM));
    ASSERT_TRUE(d.program().waitForFinished(kEndBoundMs));
    EXPECT_EQ(d.program().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(d.program().exitCode(), 0);
}

// Started with SIGHUP and SIGINT ignored (nohup; a script's background job), keyed: SIGHUP and
// SIGINT, to the process or to one of its threads, end nothing and release nothing; SIGTERM ends
// the program as ever.
TEST(EndSignalsIgnoredAtStart, SignalsIgnoredAtStartStayIgnored) {
    VYX_REQUIRE_SERVICES();
    Session s;
    QString error;
    Session::Options o;
    o.ignored = {SIGHUP, SIGINT};
    ASSERT_TRUE(s.start(o, &error)) << error.toStdString();
    const qsizetype from = s.key();
    ASSERT_GE(from, 0) << "not keyed";
    ASSERT_TRUE(s.signal(SIGHUP));
    ASSERT_TRUE(s.signal(SIGINT));
    ASSERT_TRUE(s.signalThread(s.thread("vyx-engine"), SIGHUP));
    // A few of the signal thread's looks at the threads.
    QThread::msleep(2000);
    ASSERT_TRUE(s.running()) << "ended by an ignored signal";
    s.expectStillKeyed(from);
    s.endWithSigterm(from, false);
}

// Keyed, a signal sent to one thread only (tgkill, as a debugger or a library's pthread_kill
// sends it): SIGTERM to the command engine's thread ends the program as SIGTERM to the process
// does (status 0), SIGQUIT to the window's thread as SIGQUIT does (the release, then death by
// the signal).
TEST(EndSignalsToOneThread, ASignalToOneThreadActsAsToTheProcess) {
    VYX_REQUIRE_SERVICES();
    struct Cell {
        int signal;
        const char* thread;  // null: the window's thread, whose id is the process's
    };
    for (const Cell cell : {Cell{SIGTERM, "vyx-engine"}, Cell{SIGQUIT, nullptr}}) {
        SCOPED_TRACE(signalName(cell.signal) + " to " + (cell.thread ? cell.thread : "the window's thread"));
        Session s;
        QString error;
        ASSERT_TRUE(s.start({}, &error)) << error.toStdString();
        const qint64 takeUp = vyxtest::longestAnswerMs();
        const qsizetype from = s.key();
        ASSERT_GE(from, 0) << "not keyed";
        const pid_t target = cell.thread ? s.thread(cell.thread) : pid_t(s.program().processId());
        ASSERT_NE(target, 0) << "no thread " << cell.thread;

        const qint64 releaseMs = s.expectReleaseAfter(from, takeUp, [&] { return s.signalThread(target, cell.signal); });
        ASSERT_TRUE(s.program().waitForFinished(kEndBoundMs)) << "still running " << kEndBoundMs << " ms after the signal";
        if (cell.signal == SIGQUIT) {
            EXPECT_EQ(s.program().exitStatus(), QProcess::CrashExit);
        } else {
            EXPECT_EQ(s.program().exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(s.program().exitCode(), 0);
        }
        s.expectReleasedPutBackAndWhole(from, false);
        std::printf("[ %s ] release after %lld ms\n", signalName(cell.signal).c_str(), static_cast<long long>(releaseMs));
    }
}

// The signals of a fault sent by another program: SIGSEGV with kill() keyed, SIGILL with sigqueue()
// during Split's visit. The release first (and the radio back on VFO A after the visit), then
// death by the signal, as SIGQUIT ends it.
TEST(EndSignalsFromOutside, AFaultsSignalFromAnotherProgramReleasesFirst) {
    VYX_REQUIRE_SERVICES();
    struct Cell {
        int signal;
        State state;
        bool queued;
    };
    for (const Cell cell : {Cell{SIGSEGV, State::Keyed, false}, Cell{SIGILL, State::SplitsVisit, true}}) {
        SCOPED_TRACE(signalName(cell.signal));
        Session s;
        QString error;
        Session::Options o;
        o.holdVisit = cell.state == State::SplitsVisit;
        ASSERT_TRUE(s.start(o, &error)) << error.toStdString();
        const qint64 takeUp = vyxtest::longestAnswerMs();
        const qsizetype from = s.enter(cell.state);
        ASSERT_GE(from, 0);

        const qint64 releaseMs = s.expectReleaseAfter(
            from, takeUp, [&] { return cell.queued ? s.queueSignal(cell.signal) : s.signal(cell.signal); });
        ASSERT_TRUE(s.program().waitForFinished(kEndBoundMs)) << "still running " << kEndBoundMs << " ms after the signal";
        EXPECT_EQ(s.program().exitStatus(), QProcess::CrashExit) << "status " << s.program().exitCode();
        s.expectReleasedPutBackAndWhole(from, cell.state == State::SplitsVisit);
        std::printf("[ %s ] release after %lld ms\n", signalName(cell.signal).c_str(), static_cast<long long>(releaseMs));
    }
}

// The session bus stalls (its daemon stopped, as a machine short of memory swaps it out) while
// the program runs keyed on the dummy rig driver: SIGTERM releases the transmitter and ends the
// program within the bound all the same, though its services cannot give their names back.
TEST(EndSignalsBus, AStalledBusHoldsNoEnd) {
    VYX_REQUIRE_SERVICES();
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--print-address"),
                                                 QStringLiteral("--nofork")});
    ASSERT_TRUE(daemon.waitForStarted(10000)) << "no dbus-daemon";
    const auto stopDaemon = qScopeGuard([&daemon] {
        ::kill(pid_t(daemon.processId()), SIGCONT);
        daemon.kill();
        daemon.waitForFinished(3000);
    });
    ASSERT_TRUE(waitUntil([&] { return daemon.canReadLine() || (daemon.waitForReadyRead(50) && daemon.canReadLine()); }, 10000));
    const QString address = QString::fromLocal8Bit(daemon.readLine()).trimmed();
    const QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("stalling"));
    ASSERT_TRUE(bus.isConnected()) << address.toStdString();

    DriverProgram d;
    ASSERT_TRUE(d.start(address, false));
    ASSERT_TRUE(vyxtest::waitProgramServices(90000, bus)) << "no services on the private bus";
    ASSERT_TRUE(d.key()) << "not keyed";

    ASSERT_EQ(::kill(pid_t(daemon.processId()), SIGSTOP), 0);
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(d.signal(SIGTERM));
    const bool ended = d.program().waitForFinished(kUserEndBoundMs);
    const QList<QByteArray> frames = d.heard();
    EXPECT_GT(frames.lastIndexOf("FEFE70E01C0000FD"), frames.lastIndexOf("FEFE70E01C0001FD")) << "not released";
    ASSERT_TRUE(ended) << "still running " << kUserEndBoundMs << " ms after SIGTERM";
    EXPECT_EQ(d.program().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(d.program().exitCode(), 0);
    std::printf("[ a stalled bus ] ended %lld ms after SIGTERM\n", static_cast<long long>(ending.elapsed()));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
