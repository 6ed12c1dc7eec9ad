// vyx-bench-end: how long the built program takes to end when a signal comes while its start-up
// waits (in a dialog of the start-up: the choice of a language, the question of the settings, a
// serial port that is not there; while the link test reads a radio that never answers; in the
// question the link test's failure asks), and how soon it releases the transmitter when it is
// ended while keyed.
//
// IC7000VYX runs from a temporary copy of its program folder, offscreen.
// Start-up: its dialogs reported on standard error (VYX_TEST_REPORT_DIALOGS) and left open; the
// radio is a pseudo-terminal of the benchmark's own that hears every frame and answers none.
// Once the state is reached the benchmark sends SIGTERM and times the process until it is gone.
// Keyed: the radio is the simulated transceiver on a pseudo-terminal at 19200 baud with echo, as
// the program's serial link reaches a radio; once it is polled, another program keys it
// (Request(15, 1) on the session bus), and the benchmark ends the program one way or another:
// SIGTERM, SIGINT, SIGHUP and another program's Shutdown (Request(12, 0)) through the orderly
// shutdown, SIGQUIT and exit() through the last word. It times 1C 00 00 on the wire from the end's
// beginning, and the process until it is gone.
// Each state and each end is run --runs times; it prints the median and the longest time, and
// each against its goal, with the machine's load.
// --compare DIR runs the build whose bin folder is DIR first, so both see the same machine.
//
//   vyx-bench-end [--runs N] [--compare DIR]
//
// Goals: every end within 3 s of the signal, as the dialog's Cancel or Exit would end it; the
// release on the wire within 0.3 s of the end's beginning, however the program is ended.
#include "TestSupport.h"
#include "bench/BenchProgram.h"
#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace vyxbench;

constexpr qint64 kGoalMs = 3000;
constexpr qint64 kReleaseGoalMs = 300;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--runs N] [--compare DIR]\n"
                 "  --runs N      runs of each state (default 5)\n"
                 "  --compare DIR also run the build whose bin folder is DIR, before this one\n",
                 program);
    return 2;
}

// A radio on a pseudo-terminal that hears every frame and answers none.
class SilentRadio {
public:
    SilentRadio() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        path = QString::fromLocal8Bit(::ptsname(master_));
        // Held open so that the program's open and close never hang the line up.
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        thread_ = std::thread([this] {
            char buf[256];
            while (!stop_) {
                pollfd p{master_, POLLIN, 0};
                if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) (void)!::read(master_, buf, sizeof buf);
            }
        });
    }
    ~SilentRadio() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    QString path;

private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct State {
    const char* name;
    QByteArray setup;  // [Setup] lines after the language, or the whole file after "*"
    const char* waitFor;  // what standard error holds once the state is reached
};

const State kStates[] = {
    {"language choice", "*[Setup]\r\nIndirizzo=112\r\n", "Select Language"},
    {"settings question", "*[Setup]\r\nLanguage=English.lng\r\n[AudioRecorder]\r\nAbilitato=0\r\n", "Set now"},
    {"port not there", "Porta=6\r\nBaud=19200\r\n", "- Warning"},
    {"link test under way", "Porta=5\r\nBaud=19200\r\n", "dialog shown: IC7000VYX - 1.25"},
    {"link failure question", "Porta=5\r\nBaud=19200\r\n", "- Warning"},
};

// One run: the time from SIGTERM to the end of the process, or -1 when the state was never
// reached or the process outlived 30 s.
qint64 endOnce(const QString& binDir, const State& state) {
    qputenv("VYX_BIN_DIR", binDir.toLocal8Bit());
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    SilentRadio radio;
    QByteArray ini;
    if (state.setup.startsWith('*'))
        ini = state.setup.mid(1);
    else
        ini = "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\n" + state.setup +
              "[AudioRecorder]\r\nAbilitato=0\r\n[SerialDevices]\r\nCOM5=" + radio.path.toLocal8Bit() +
              "\r\nCOM6=/dev/vyx-no-such-tty\r\n";
    folder.write(QStringLiteral("IC7000VYX.ini"), ini);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("VYX_TEST_REPORT_DIALOGS"), QStringLiteral("1"));
    env.remove(QStringLiteral("VYX_TEST_MESSAGE_BOXES"));
    env.remove(QStringLiteral("VYX_TEST_LINK_FAILURE"));
    p.setProcessEnvironment(env);
    p.start(folder.file(QStringLiteral("IC7000VYX")), {});
    if (!p.waitForStarted(5000)) return -1;
    QElapsedTimer clock;
    clock.start();
    QByteArray err;
    while (!err.contains(state.waitFor) && clock.elapsed() < 60000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    qint64 took = -1;
    if (err.contains(state.waitFor) && ::kill(pid_t(p.processId()), SIGTERM) == 0) {
        clock.restart();
        if (p.waitForFinished(30000)) took = clock.elapsed();
    }
    stopProcess(p);
    return took;
}

// The ends of a keyed program: each returns false when it could not be asked for.
struct KeyedEnd {
    const char* name;
    std::function<bool(QProcess&, const QDBusConnection&)> end;
};

int remoteRequest(const QDBusConnection& bus, int code, int value) {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("net.ostrel.IC7000VYX"), QStringLiteral("/RemoteControl"),
                                                    QStringLiteral("net.ostrel.IC7000VYX.RemoteControl"),
                                                    QStringLiteral("Request"));
    m << code << value;
    const QDBusMessage reply = bus.call(m, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toInt() : -1000;
}

bool signalled(QProcess& p, int signal) { return ::kill(pid_t(p.processId()), signal) == 0; }

const KeyedEnd kKeyedEnds[] = {
    {"SIGTERM", [](QProcess& p, const QDBusConnection&) { return signalled(p, SIGTERM); }},
    {"SIGINT", [](QProcess& p, const QDBusConnection&) { return signalled(p, SIGINT); }},
    {"SIGHUP", [](QProcess& p, const QDBusConnection&) { return signalled(p, SIGHUP); }},
    {"another program's Shutdown", [](QProcess&, const QDBusConnection& bus) { return remoteRequest(bus, 12, 0) == 0; }},
    {"SIGQUIT", [](QProcess& p, const QDBusConnection&) { return signalled(p, SIGQUIT); }},
    {"exit()", [](QProcess& p, const QDBusConnection&) { return p.write("exit 3\n") > 0 && p.waitForBytesWritten(2000); }},
};

struct KeyedTimes {
    qint64 releaseMs = -1;  // from the end's beginning to 1C 00 00 on the wire
    qint64 endMs = -1;      // to the end of the process
};

// One keyed end: the times, both -1 when the program never came up keyed, the end could not be
// asked for, or it sent no release within 30 s.
KeyedTimes keyedEndOnce(const QString& binDir, const KeyedEnd& how) {
    KeyedTimes t;
    qputenv("VYX_BIN_DIR", binDir.toLocal8Bit());
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    e2e::PtyRadio radio;
    if (!radio.path.startsWith(QLatin1String("/dev/"))) return t;
    folder.write(QStringLiteral("IC7000VYX.ini"), e2e::ptyIni(radio.path));
    QDBusConnection bus =
        QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("vyx-bench-end"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("VYX_TEST_MESSAGE_BOXES"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYX_TEST_STDIN"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setChildProcessModifier([] {
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);  // SIGQUIT leaves no core file behind
    });
    p.start(folder.file(QStringLiteral("IC7000VYX")), {});
    auto done = [&] {
        stopProcess(p);
        QDBusConnection::disconnectFromBus(QStringLiteral("vyx-bench-end"));
        return t;
    };
    if (!p.waitForStarted(5000)) return done();
    // Up once it polls the radio; then another program keys it.
    if (!e2e::waitUntil([&] { return radio.frames(0x15, 0x02).size() >= 2; }, 120000)) return done();
    QElapsedTimer asking;
    asking.start();
    while (remoteRequest(bus, 15, 1) != 0 && asking.elapsed() < 20000) QThread::msleep(200);
    if (!e2e::waitUntil([&] { return radio.sim.state().transmitting; }, 20000)) return done();
    radio.sim.clearReceived();
    const QByteArray unkey = QByteArray::fromHex("fefe70e01c0000fd");
    QElapsedTimer clock;
    clock.start();
    if (!how.end(p, bus)) return done();
    if (!e2e::waitUntil([&] { return radio.sim.framesForRig().contains(unkey); }, 30000)) return done();
    t.releaseMs = clock.elapsed();
    if (p.waitForFinished(30000)) t.endMs = clock.elapsed();
    return done();
}

struct Result {
    bool ok = true;
    std::vector<std::vector<qint64>> perState;
    std::vector<std::vector<KeyedTimes>> perEnd;
};

qint64 at(std::vector<qint64> v, double share) {
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, std::size_t(double(v.size()) * share)));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double runs = 5;
    QString compare;
    if (!parseOptions(argc, argv, {{"--runs", &runs, 1, 100}}, &compare)) return usage(argv[0]);
    const QString here = ownProgramFolder();
    for (const QString& dir : {here, compare})
        if (!dir.isEmpty() && !builtIn(dir, {"IC7000VYX", "English.lng"})) return 1;
    SessionBus bus;
    if (!bus.available()) return 1;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit());
    printMachineLoad(" at the start");

    auto once = [&](const QString& binDir) {
        Result r;
        for (const State& s : kStates) {
            std::vector<qint64> times;
            for (int i = 0; i < int(runs); ++i) {
                const qint64 t = endOnce(binDir, s);
                if (t < 0) r.ok = false;
                else times.push_back(t);
            }
            r.perState.push_back(times);
        }
        for (const KeyedEnd& e : kKeyedEnds) {
            std::vector<KeyedTimes> times;
            for (int i = 0; i < int(runs); ++i) {
                const KeyedTimes t = keyedEndOnce(binDir, e);
                if (t.releaseMs < 0 || t.endMs < 0) r.ok = false;
                if (t.releaseMs >= 0) times.push_back(t);
            }
            r.perEnd.push_back(times);
        }
        return r;
    };
    auto print = [&](const char* label, const Result& r) {
        std::printf("%s:\n", label);
        for (std::size_t i = 0; i < r.perState.size(); ++i) {
            const std::vector<qint64>& v = r.perState[i];
            if (v.empty()) {
                std::printf("  %-24s never reached or never ended\n", kStates[i].name);
                continue;
            }
            const qint64 median = at(v, 0.5), longest = at(v, 1.0);
            std::printf("  %-24s end after the signal: median %5lld ms, longest %5lld ms (%.2f of the %lld ms goal), "
                        "%zu of %d runs\n",
                        kStates[i].name, static_cast<long long>(median), static_cast<long long>(longest),
                        double(longest) / double(kGoalMs), static_cast<long long>(kGoalMs), v.size(), int(runs));
        }
        std::printf("  ended while keyed (the radio on a pty at 19200 baud):\n");
        for (std::size_t i = 0; i < r.perEnd.size(); ++i) {
            const std::vector<KeyedTimes>& v = r.perEnd[i];
            if (v.empty()) {
                std::printf("  %-28s never keyed, or never released\n", kKeyedEnds[i].name);
                continue;
            }
            std::vector<qint64> release, end;
            for (const KeyedTimes& t : v) {
                release.push_back(t.releaseMs);
                if (t.endMs >= 0) end.push_back(t.endMs);
            }
            const qint64 longest = at(release, 1.0);
            std::printf("  %-28s release on the wire after the end began: median %4lld ms, longest %4lld ms (%.2f of the "
                        "%lld ms goal); the process gone after %s ms (median); %zu of %d runs\n",
                        kKeyedEnds[i].name, static_cast<long long>(at(release, 0.5)), static_cast<long long>(longest),
                        double(longest) / double(kReleaseGoalMs), static_cast<long long>(kReleaseGoalMs),
                        end.empty() ? "never" : qPrintable(QString::number(at(end, 0.5))), v.size(), int(runs));
        }
        std::fflush(stdout);
    };
    return runBeforeAndAfter(here, compare, once, print);
}
