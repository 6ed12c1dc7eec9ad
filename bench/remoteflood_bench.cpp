// vyx-bench-remoteflood: the built program's memory under a flood of remote requests.
//
// IC7000VYX is started from a temporary copy of its program folder, offscreen, on the dummy
// rig driver with byte timing (default 19200 baud) and echo, with full polling, publishing on a
// session bus (the environment's, or a dbus-daemon of its own). Once its first full read is
// over, --clients programs of the benchmark's own send --requests remote requests (default
// 1 000 000) as fast as they are answered: Set Mode and Set Split in turn, with changing values,
// so every request redraws the panel. It prints:
//   - the resident memory (VmRSS) of the program before the flood, at each tenth of it, right
//     after it and after 10 s of quiet, and the growth from the first tenth to the end (the first
//     tenth fills what the program keeps for good: caches of the drawing and the like);
//   - the request rate against the line: how long one request's frame, its echo and the radio's
//     answer take on the wire, how many of them the line could carry per second, and how many
//     frames the radio really got;
//   - how many requests were answered -1, not served (their frames refused by the full send
//     queue, or held past a caller's patience while Split's visit had the radio on VFO B).
// --compare DIR runs the build whose bin folder is DIR first, so both see the same machine.
//
//   vyx-bench-remoteflood [--requests N] [--clients C] [--baud B] [--compare DIR]
//
// Goal: the memory stays flat (growth from the first tenth to the end under 4 MiB).
#include "bench/BenchLoad.h"
#include "bench/BenchProgram.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace vyxbench;

const QString kService = QStringLiteral("net.ostrel.IC7000VYX");
const QString kPath = QStringLiteral("/RemoteControl");
const QString kInterface = QStringLiteral("net.ostrel.IC7000VYX.RemoteControl");

// One request's bytes on the line: its frame (FE FE 70 E0 06 xx FD), the echo of it and the
// radio's FB answer.
constexpr int kBytesPerRequest = 7 + 7 + 6;
constexpr double kGoalGrowthMiB = 4;

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--requests N] [--clients C] [--baud B] [--compare DIR]\n"
                 "  --requests N  remote requests in all (default 1000000)\n"
                 "  --clients C   programs sending them at once (default 4)\n"
                 "  --baud B      byte timing of the simulated radio (default 19200)\n"
                 "  --compare DIR also run the build whose bin folder is DIR, before this one\n",
                 program);
    return 2;
}

struct Options {
    double requests = 1000000, clients = 4, baud = 19200;
    QString bus;
};

struct Result {
    bool ok = false;
    long rssStart = 0, rssTenth = 0, rssEnd = 0, rssQuiet = 0, peak = 0;
    long long answered = 0, failed = 0;
    long long refused = 0;  // answered -1: the radio's send queue was full
    double seconds = 0, frames = 0, byteUs = 0;
    int messages = 0;     // lines the program wrote on its standard error
    QByteArray lastMessage;
};

QDBusMessage request(int code, int value) {
    QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Request"));
    m << code << value;
    return m;
}

double mib(long kib) { return kib / 1024.0; }

Result runOnce(const QString& built, const Options& o) {
    Result r;
    QTemporaryDir folder, config;
    copyProgramFolder(built, folder.path());
    const QString stats = folder.filePath(QStringLiteral("radio-stats.txt"));
    {
        QFile f(folder.filePath(QStringLiteral("IC7000VYX.ini")));
        if (!f.open(QIODevice::WriteOnly)) return r;
        f.write("[Setup]\r\nLanguage=English.lng\r\nRTX=0\r\nIndirizzo=112\r\nGiorniUpd=0\r\n"
                "Driver=VyxDummy.dll - Simulated transceiver\r\n[AudioRecorder]\r\nAbilitato=0\r\n"
                "[CurrentSet]\r\nPolling=1\r\n[VyxDummy]\r\nEcho=1\r\nBaud=" +
                QByteArray::number(int(o.baud)) + "\r\nStats=" + stats.toLocal8Bit() + "\r\n");
    }
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), o.bus);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("VYX_TEST_MESSAGE_BOXES"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    // The program's messages (the engine's refusals of frames beyond its queue, among others)
    // are counted, not shown.
    program.setStandardOutputFile(QProcess::nullDevice());
    const QString errors = folder.filePath(QStringLiteral("program-errors.txt"));
    program.setStandardErrorFile(errors);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(folder.filePath(QStringLiteral("IC7000VYX")), {});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "IC7000VYX did not start\n");
        return r;
    }
    const qint64 pid = program.processId();
    const QString mainName = QStringLiteral("bench-flood-main");
    QDBusConnection bus = QDBusConnection::connectToBus(o.bus, mainName);
    auto end = [&] {
        bus.call(request(12, 0), QDBus::Block, 10000);
        if (!program.waitForFinished(30000)) {
            std::fprintf(stderr, "IC7000VYX did not end within 30 s of the shutdown request\n");
            stopProcess(program);
            r.ok = false;
        }
        QDBusConnection::disconnectFromBus(mainName);
    };

    // The service is on the bus and polling runs once the first full read is over.
    QElapsedTimer startUp;
    startUp.start();
    while (!bus.interface()->isServiceRegistered(kService).value() || readStats(stats).sMeter <= 0) {
        if (program.state() == QProcess::NotRunning || startUp.elapsed() > 180000) {
            std::fprintf(stderr, "no service and polling within 180 s\n");
            stopProcess(program);
            QDBusConnection::disconnectFromBus(mainName);
            return r;
        }
        QThread::msleep(20);
    }
    QThread::msleep(2000);
    r.rssStart = statusKb(pid, "VmRSS:");
    const RadioStats s0 = freshStats(stats);

    const long long total = static_cast<long long>(o.requests);
    const int clients = int(o.clients);
    std::atomic<long long> next{0}, answered{0}, failed{0}, refused{0};
    std::vector<std::thread> senders;
    QElapsedTimer flood;
    flood.start();
    for (int c = 0; c < clients; ++c) {
        senders.emplace_back([&, c] {
            const QString name = QStringLiteral("bench-flood-%1").arg(c);
            {
                QDBusConnection conn = QDBusConnection::connectToBus(o.bus, name);
                // LSB, USB, CW and FM; split on and off.
                static const int modes[] = {1, 2, 4, 6};
                for (long long i = next++; i < total; i = next++) {
                    const QDBusMessage call = i % 2 == 0 ? request(3, modes[(i / 2) % 4]) : request(7, int((i / 2) % 2));
                    const QDBusMessage reply = conn.call(call, QDBus::Block, 30000);
                    if (reply.type() == QDBusMessage::ReplyMessage) {
                        ++answered;
                        if (reply.arguments().value(0).toInt() == -1) ++refused;
                    } else {
                        ++failed;
                    }
                }
            }
            QDBusConnection::disconnectFromBus(name);
        });
    }
    // The memory at each tenth of the requests.
    long long nextMark = total / 10;
    int tenth = 1;
    while (answered + failed < total) {
        QThread::msleep(20);
        const long long done = answered + failed;
        if (done >= nextMark && tenth <= 10) {
            const long rss = statusKb(pid, "VmRSS:");
            if (tenth == 1) r.rssTenth = rss;
            std::printf("  %3d %%: %lld requests in %.1f s, RSS %.1f MiB\n", tenth * 10, done, flood.elapsed() / 1000.0,
                        mib(rss));
            std::fflush(stdout);
            ++tenth;
            nextMark = total * tenth / 10;
        }
        if (program.state() == QProcess::NotRunning) break;
    }
    for (std::thread& t : senders) t.join();
    r.seconds = flood.nsecsElapsed() / 1e9;
    r.answered = answered;
    r.failed = failed;
    r.refused = refused;
    r.rssEnd = statusKb(pid, "VmRSS:");
    const RadioStats s1 = freshStats(stats);
    r.frames = double(s1.frames - s0.frames);
    r.byteUs = double(s1.byteUs);
    QThread::msleep(10000);
    r.rssQuiet = statusKb(pid, "VmRSS:");
    r.peak = statusKb(pid, "VmHWM:");
    r.ok = program.state() == QProcess::Running;
    end();
    const QList<QByteArray> lines = readFile(errors).trimmed().split('\n');
    r.messages = lines.size() == 1 && lines.first().isEmpty() ? 0 : int(lines.size());
    if (r.messages) r.lastMessage = lines.last();
    return r;
}

void printResult(const char* build, const Result& r, const Options& o) {
    if (!r.ok) {
        std::printf("%s: failed\n", build);
        return;
    }
    const double rate = r.answered / r.seconds;
    const double wireMs = kBytesPerRequest * (r.byteUs > 0 ? r.byteUs : 10e6 / o.baud) / 1000.0;
    std::printf("%s: %lld requests answered (%lld failed) in %.1f s: %.0f requests/s; %lld answered -1 (not served)\n",
                build, r.answered, r.failed, r.seconds, rate, r.refused);
    std::printf("  line: one request's frame, echo and answer take %.2f ms on the wire, so it carries %.0f requests/s;"
                " the requests came %.0f x faster; the radio got %.0f frames (%.0f/s)\n",
                wireMs, 1000.0 / wireMs, rate * wireMs / 1000.0, r.frames, r.frames / r.seconds);
    if (r.messages) std::printf("  the program wrote %d message lines, the last: %s\n", r.messages, r.lastMessage.constData());
    const double growth = mib(r.rssEnd - r.rssTenth);
    std::printf("  RSS: %.1f MiB before, %.1f MiB at the first tenth, %.1f MiB at the end, %.1f MiB after 10 s quiet,"
                " peak %.1f MiB; growth from the first tenth to the end %+.1f MiB (%+.1f KiB per 100 000 requests)"
                " %s\n",
                mib(r.rssStart), mib(r.rssTenth), mib(r.rssEnd), mib(r.rssQuiet), mib(r.peak), growth,
                (r.rssEnd - r.rssTenth) * 100000.0 / (r.answered * 0.9), growth < kGoalGrowthMiB ? "(flat)" : "(GROWS)");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    QString compare;
    if (!parseOptions(argc, argv,
                      {{"--requests", &o.requests, 10, 1e9}, {"--clients", &o.clients, 1, 64}, {"--baud", &o.baud, 300, 1000000}},
                      &compare))
        return usage(argv[0]);
    const QString here = ownProgramFolder();
    const std::initializer_list<const char*> needed{"IC7000VYX", "Drivers/VyxDummy.dll", "English.lng"};
    if (!builtIn(here, needed) || (!compare.isEmpty() && !builtIn(compare, needed))) return 1;
    const SessionBus bus;
    if (!bus.available()) return 1;
    o.bus = bus.address();
    std::printf("%.0f requests (Set Mode and Set Split in turn) from %d clients; dummy driver at %d baud with echo, "
                "full polling, offscreen\n",
                o.requests, int(o.clients), int(o.baud));
    std::fflush(stdout);
    return runBeforeAndAfter(
        here, compare, [&](const QString& dir) { return runOnce(dir, o); },
        [&](const char* build, const Result& r) { printResult(build, r, o); });
}
