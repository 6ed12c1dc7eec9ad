#pragma once
// What the benchmarks that run the built program from outside share: their options, the
// program folders of this build and of the one to compare with, a temporary copy of a program
// folder, the figures of its process under /proc, the counters the simulated radio writes (the
// dummy driver's or vyx-simpty's Stats file), a D-Bus session bus of their own when none is
// there, and ending a helper process.
#include "bench/BenchLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace vyxbench {

inline bool parseNumber(const char* text, double low, double high, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!end || *end || end == text || v < low || v > high) return false;
    out = v;
    return true;
}

// A number option: "--name value" with the value within [low, high].
struct NumberOption {
    const char* name;
    double* target;
    double low, high;
};

// Reads the options of argv, each a name and a value: "--compare DIR" (the bin folder of another
// build, made absolute) and the number options. False on anything else.
inline bool parseOptions(int argc, char** argv, std::initializer_list<NumberOption> numbers, QString* compare) {
    for (int i = 1; i < argc; i += 2) {
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return false;
        const QString name = QString::fromLocal8Bit(argv[i]);
        if (compare && name == QLatin1String("--compare")) {
            *compare = QDir(QString::fromLocal8Bit(value)).absolutePath();
            continue;
        }
        bool known = false;
        for (const NumberOption& o : numbers)
            if (name == QLatin1String(o.name)) {
                if (!parseNumber(value, o.low, o.high, *o.target)) return false;
                known = true;
            }
        if (!known) return false;
    }
    return true;
}

// The bin folder of the benchmark's own build.
inline QString ownProgramFolder() {
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath();
}

// True when each of `files` is in the program folder `dir`; otherwise standard error names the
// first one missing.
inline bool builtIn(const QString& dir, std::initializer_list<const char*> files) {
    for (const char* f : files)
        if (!QFile::exists(dir + QLatin1Char('/') + QLatin1String(f))) {
            std::fprintf(stderr, "%s not built in %s\n", f, qPrintable(dir));
            return false;
        }
    return true;
}

// Runs `once` (a folder -> a result with `ok`) with the build of `compare` first, when given, and
// then with `here`, so both see the same machine; prints each with `print` ("before" and
// "after", or "this build") and then the machine's load. The exit status: 0 when each run went
// through.
template <typename Once, typename Print>
int runBeforeAndAfter(const QString& here, const QString& compare, Once once, Print print) {
    bool allOk = true;
    if (!compare.isEmpty()) {
        const auto before = once(compare);
        print("before", before);
        allOk = before.ok;
    }
    const auto now = once(here);
    print(compare.isEmpty() ? "this build" : "after", now);
    printMachineLoad(" at the end");
    return allOk && now.ok ? 0 : 1;
}

inline void copyProgramFolder(const QString& from, const QString& to) {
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

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// utime + stime of a process or one of its threads, in seconds.
inline double cpuSeconds(const QString& statPath) {
    const QByteArray line = readFile(statPath);
    if (line.isEmpty()) return -1;
    // The command name may hold blanks: the fields start after its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
}

inline long statusValue(const QByteArray& status, const char* field) {
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline long statusKb(qint64 pid, const char* field) {
    return statusValue(readFile(QStringLiteral("/proc/%1/status").arg(pid)), field);
}

inline QByteArray loadAverage() { return readFile(QStringLiteral("/proc/loadavg")).split(' ').mid(0, 3).join(' '); }

struct RadioStats {
    long long frames = -1, sMeter = -1, bytesOut = -1, byteUs = 0;
};

inline RadioStats readStats(const QString& path) {
    RadioStats s;
    const QList<QByteArray> w = readFile(path).simplified().split(' ');
    if (w.size() >= 8) {
        s.frames = w.at(1).toLongLong();
        s.sMeter = w.at(3).toLongLong();
        s.bytesOut = w.at(5).toLongLong();
        s.byteUs = w.at(7).toLongLong();
    }
    return s;
}

// A counter that only moves at its next rewrite: wait for the rewrite, so a window starts and
// ends on a fresh value.
inline RadioStats freshStats(const QString& path) {
    const RadioStats before = readStats(path);
    QElapsedTimer t;
    t.start();
    for (;;) {
        // A read between the writer's truncation and its write finds nothing: read again.
        const RadioStats now = readStats(path);
        if (now.frames >= 0 && (now.frames != before.frames || t.elapsed() > 2000)) return now;
        if (t.elapsed() > 5000) return now;
        QThread::msleep(5);
    }
}

inline void stopProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(3000)) {
        p.kill();
        p.waitForFinished(3000);
    }
}

// The session bus the program publishes on: the one of the environment, or a dbus-daemon of
// our own for as long as the object lives. address() is empty when there is neither.
class SessionBus {
public:
    SessionBus() {
        address_ = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        if (!address_.isEmpty()) return;
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(5000)) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
        }
        address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
    }
    ~SessionBus() { stopProcess(daemon_); }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    QString address() const { return address_; }
    // False (and standard error says so) when there is no bus.
    bool available() const {
        if (address_.isEmpty()) std::fprintf(stderr, "no D-Bus session bus, and dbus-daemon did not start one\n");
        return !address_.isEmpty();
    }
    bool ownDaemon() const { return daemon_.state() != QProcess::NotRunning; }

private:
    QProcess daemon_;
    QString address_;
};

}  // namespace vyxbench
