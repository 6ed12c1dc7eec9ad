// vyx-bench-live: the built program as a user runs it, watched from outside. IC7000VYX is started
// offscreen from a temporary copy of its program folder with the dummy rig driver (byte timing
// of the chosen baud rate, echo on), with full polling (the Polling button pressed) or light. Once polling runs (the first full read is
// over), the program's CPU time (utime + stime from /proc) is taken over a window of --seconds,
// as a share of one core for the whole process and for its UI thread, with the S-meter reads
// per second that the driver counted against the rate the polling period asks for. The run goes
// on for --minutes in all, and the resident memory is sampled: peak, and growth per hour from
// the first minute to the end. Then the window is closed as its close box does.
//
//   vyx-bench-live [--seconds S] [--minutes M] [--baud B] [--polling full|light]
//
// Goals: below 0.5 % of a core, S-meter reads at the polling rate, no growth after the first
// minute.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--seconds S] [--minutes M] [--baud B] [--polling full|light]\n"
                 "  --seconds S  CPU window after the first full read (default 30)\n"
                 "  --minutes M  whole run, for the memory growth (default 10; below 2: no growth figure)\n"
                 "  --baud B     byte timing of the simulated radio (default 19200)\n"
                 "  --polling P  full (the Polling button pressed, default) or light\n",
                 program);
    return 2;
}

bool parseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!end || *end || end == text || v < low || v > high) return false;
    out = v;
    return true;
}

void copyProgramFolder(const QString& from, const QString& to) {
    const QDir src(from);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = src.relativeFilePath(p);
        if (rel == QLatin1String("bench") || rel.startsWith(QLatin1String("bench/"))) continue;
        const QString dest = to + QLatin1Char('/') + rel;
        if (QFileInfo(p).isDir()) {
            QDir().mkpath(dest);
        } else {
            QDir().mkpath(QFileInfo(dest).path());
            QFile::copy(p, dest);
        }
    }
}

// utime + stime of a process or one of its threads, in seconds.
double cpuSeconds(const QString& statPath) {
    QFile f(statPath);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = f.readAll();
    // The command name may hold blanks: the fields start after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

// CPU seconds of the process's threads: all of them, the UI thread, and those of the simulated
// radio inside the dummy driver (named vyx-sim*), which a real radio would not cost.
struct ThreadCpu {
    double all = 0, ui = 0, standIn = 0;
};

ThreadCpu threadCpu(qint64 pid) {
    ThreadCpu t;
    t.all = cpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid));
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        const QByteArray name = comm.open(QIODevice::ReadOnly) ? comm.readAll().trimmed() : QByteArray();
        const double cpu = cpuSeconds(tasks.filePath(tid + QStringLiteral("/stat")));
        if (cpu < 0) continue;
        if (tid.toLongLong() == pid) t.ui = cpu;
        if (name.startsWith("vyx-sim")) t.standIn += cpu;
    }
    return t;
}

long statusKb(qint64 pid, const char* field) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

struct DriverStats {
    long long frames = -1;
    long long sMeter = -1;
};

DriverStats readStats(const QString& path) {
    QFile f(path);
    DriverStats s;
    if (!f.open(QIODevice::ReadOnly)) return s;
    const QList<QByteArray> w = f.readAll().simplified().split(' ');
    if (w.size() >= 4) {
        s.frames = w.at(1).toLongLong();
        s.sMeter = w.at(3).toLongLong();
    }
    return s;
}

// A counter that only moves at its next rewrite: wait for the rewrite, so a window starts and
// ends on a fresh value.
DriverStats freshStats(const QString& path) {
    const DriverStats before = readStats(path);
    QElapsedTimer t;
    t.start();
    for (;;) {
        // A read between the driver's truncation and its write finds nothing: read again.
        const DriverStats now = readStats(path);
        if (now.frames >= 0 && (now.frames != before.frames || t.elapsed() > 2000)) return now;
        if (t.elapsed() > 5000) return now;
        QThread::msleep(5);
    }
}

int iniValue(const QString& iniPath, const QString& section, const QString& key, int def) {
    QFile f(iniPath);
    if (!f.open(QIODevice::ReadOnly)) return def;
    QString current;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            current = line.mid(1, line.indexOf(QLatin1Char(']')) - 1);
        else if (current.compare(section, Qt::CaseInsensitive) == 0 &&
                 line.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.section(QLatin1Char('='), 1).trimmed().toInt();
    }
    return def;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    double seconds = 30, minutes = 10, baud = 19200;
    bool fullPolling = true;
    for (int i = 1; i < argc; ++i) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!std::strcmp(argv[i], "--polling") && value && (!std::strcmp(value, "full") || !std::strcmp(value, "light"))) {
            fullPolling = !std::strcmp(value, "full");
            ++i;
            continue;
        }
        double* target = nullptr;
        double low = 0, high = 0;
        if (!std::strcmp(argv[i], "--seconds")) target = &seconds, low = 1, high = 3600;
        else if (!std::strcmp(argv[i], "--minutes")) target = &minutes, low = 0, high = 1440;
        else if (!std::strcmp(argv[i], "--baud")) target = &baud, low = 300, high = 1000000;
        if (!target || !value || !parseNumber(value, low, high, *target)) return usage(argv[0]);
        ++i;
    }

    const QString built = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
    if (!QFile::exists(built + QStringLiteral("/IC7000VYX")) || !QFile::exists(built + QStringLiteral("/Drivers/VyxDummy.dll"))) {
        std::fprintf(stderr, "IC7000VYX or Drivers/VyxDummy.dll not built in %s\n", qPrintable(built));
        return 1;
    }
    QTemporaryDir folder, config;
    copyProgramFolder(built, folder.path());
    const QString stats = folder.filePath(QStringLiteral("driver-stats.txt"));
    const QString ini = folder.filePath(QStringLiteral("IC7000VYX.ini"));
    {
        QFile f(ini);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(QStringLiteral("[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated transceiver\r\nRTX=0\r\n"
                               "Indirizzo=112\r\nGiorniUpd=0\r\n[AudioRecorder]\r\nAbilitato=0\r\n[CurrentSet]\r\nPolling=%3\r\n"
                               "[VyxDummy]\r\nEcho=1\r\nBaud=%1\r\nStats=%2\r\n")
                    .arg(int(baud))
                    .arg(stats)
                    .arg(fullPolling ? 1 : 0)
                    .toLatin1());
    }

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    env.insert(QStringLiteral("VYX_TEST_MESSAGE_BOXES"), QStringLiteral("1"));
    env.insert(QStringLiteral("VYX_TEST_STDIN"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setWorkingDirectory(QDir::tempPath());
    program.start(folder.filePath(QStringLiteral("IC7000VYX")), {});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "IC7000VYX did not start\n");
        return 1;
    }
    const qint64 pid = program.processId();

    // Polling runs once the first full read is over.
    QElapsedTimer startUp;
    startUp.start();
    while (readStats(stats).sMeter <= 0) {
        if (program.state() == QProcess::NotRunning || startUp.elapsed() > 120000) {
            std::fprintf(stderr, "no polling within 120 s\n");
            return 1;
        }
        QThread::msleep(20);
    }
    std::printf("baud %d, %s polling; polling began %.1f s after the start\n", int(baud), fullPolling ? "full" : "light", startUp.elapsed() / 1000.0);

    const DriverStats s0 = freshStats(stats);
    QElapsedTimer window;
    window.start();
    const ThreadCpu c0 = threadCpu(pid);
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const DriverStats s1 = freshStats(stats);
    const double wall = window.nsecsElapsed() / 1e9;
    const ThreadCpu c1 = threadCpu(pid);
    const long rssAtWindow = statusKb(pid, "VmRSS:");
    const int refresh = iniValue(ini, QStringLiteral("S-Meter"), QStringLiteral("Refresh"), 0);
    const auto share = [wall](double a, double b) { return 100.0 * (b - a) / wall; };
    std::printf("CPU over %.1f s, %% of one core: program %.3f (goal < 0.5), of which the UI thread %.3f; "
                "the simulated radio in the dummy driver %.3f; whole process %.3f\n",
                wall, share(c0.all - c0.standIn, c1.all - c1.standIn), share(c0.ui, c1.ui), share(c0.standIn, c1.standIn),
                share(c0.all, c1.all));
    std::printf("S-meter reads %.2f per second (polling period S-Meter\\Refresh %d ms: at most %.2f per second); "
                "frames to the radio %.1f per second\n",
                (s1.sMeter - s0.sMeter) / wall, refresh, refresh > 0 ? 1000.0 / refresh : 0.0,
                (s1.frames - s0.frames) / wall);

    // Memory over the whole run, from the end of the first minute.
    if (minutes >= 2) {
        const double firstMinuteLeft = 60.0 - wall;
        if (firstMinuteLeft > 0) QThread::msleep(static_cast<unsigned long>(firstMinuteLeft * 1000));
        QElapsedTimer growth;
        growth.start();
        const long rss1 = statusKb(pid, "VmRSS:");
        const double rest = minutes * 60.0 - 60.0;
        // Sampled each minute, so a slow climb shows against a step.
        long last = rss1;
        for (int m = 1; m * 60.0 <= rest + 0.5; ++m) {
            QThread::msleep(60000);
            last = statusKb(pid, "VmRSS:");
            std::printf("  minute %d: RSS %ld KiB\n", m + 1, last);
            std::fflush(stdout);
        }
        const double hours = growth.nsecsElapsed() / 3.6e12;
        std::printf("RSS after the first minute %ld KiB, at the end %ld KiB: growth %.0f KiB per hour\n", rss1, last,
                    hours > 0 ? (last - rss1) / hours : 0.0);
    } else {
        std::printf("RSS %ld KiB (run --minutes 2 or more for the growth per hour)\n", rssAtWindow);
    }
    std::printf("peak RSS %ld KiB\n", statusKb(pid, "VmHWM:"));

    program.write("close\n");
    if (!program.waitForFinished(10000)) {
        std::fprintf(stderr, "IC7000VYX did not end within 10 s of its close\n");
        program.kill();
        program.waitForFinished(3000);
        return 1;
    }
    std::printf("closed: exit status %d\n", program.exitCode());
    return program.exitCode() == 0 ? 0 : 1;
}
