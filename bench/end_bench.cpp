// vyx-bench-end: how long the built program takes to end when a signal comes while its start-up
// waits: in a dialog of the start-up (the choice of a language, the question of the settings, a
// serial port that is not there), while the link test reads a radio that never answers, and in
// the question the link test's failure asks.
//
// IC7000VYX runs from a temporary copy of its program folder, offscreen, its dialogs reported on
// standard error (VYX_TEST_REPORT_DIALOGS) and left open; the radio is a pseudo-terminal of the
// benchmark's own that hears every frame and answers none. Once the state is reached the
// benchmark sends the signal and times the process until it is gone. Each state is run --runs
// times; it prints, per state, the median and the longest time from the signal to the end, and
// each against the goal, with the machine's load.
// --compare DIR runs the build whose bin folder is DIR first, so both see the same machine.
//
//   vyx-bench-end [--runs N] [--compare DIR]
//
// Goal: every end within 3 s of the signal, as the dialog's Cancel or Exit would end it.
#include "TestSupport.h"
#include "bench/BenchProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace vyxbench;

constexpr qint64 kGoalMs = 3000;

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

struct Result {
    bool ok = true;
    std::vector<std::vector<qint64>> perState;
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
        std::fflush(stdout);
    };
    return runBeforeAndAfter(here, compare, once, print);
}
