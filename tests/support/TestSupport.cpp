/*
 * Helpers the test executables share: a temporary program folder that replaces the process's
 * program folder while it lives, a recorder that answers message boxes through the message-box
 * hook, bind and tmpfs mounts over folders, a run of the built program sampled through /proc, and
 * probes for modal dialogs, thread processor time and heap use. TempProgramFolder and
 * MessageBoxRecorder each reset the global they changed in their destructor (the previous folder,
 * an empty hook), so they nest only in stack order. The mount classes keep a failure in error_
 * from errno, and the caller checks mounted().
 */
#include "TestSupport.h"

#include "platform/MessageBoxService.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>

#include <ctime>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <malloc.h>
#include <sys/mount.h>
#include <unistd.h>

// The sanitizers' own count of the bytes in use; null in a build without one. Weak, so the
// helper finds the runtime whatever the flags this file itself was built with (clang names no
// macro for AddressSanitizer that the other compiler names).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace vyxtest {

QString builtProgramFolder() {
    const QByteArray env = qgetenv("VYX_BIN_DIR");
    // VYX_BIN_DIR in the environment wins over the path compiled in as VYX_BIN_DIR_BUILT; an empty
    // variable counts as unset.
    return env.isEmpty() ? QString::fromUtf8(VYX_BIN_DIR_BUILT) : QString::fromLocal8Bit(env);
}

// Copies every file and folder under `from`, hidden ones included, into `to` by relative path; a
// missing source leaves `to` as it is, and QFile::copy does not overwrite, so a file already at
// the destination stays.
static void copyTree(const QString& from, const QString& to) {
    QDir src(from);
    if (!src.exists()) return;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = src.relativeFilePath(p);
        // Benchmarks are built into bin/bench but are no part of the program folder.
        if (rel == QLatin1String("bench") || rel.startsWith(QLatin1String("bench/"))) continue;
        const QString dest = to + '/' + rel;
        if (QFileInfo(p).isDir()) {
            QDir().mkpath(dest);
        } else {
            QDir().mkpath(QFileInfo(dest).path());
            QFile::copy(p, dest);
            // The copy keeps the source's permission bits, so executables stay runnable, and adds
            // the owner's write bit so a test can overwrite the copies.
            QFile(dest).setPermissions(QFile(p).permissions() | QFile::WriteOwner);
        }
    }
}

TempProgramFolder::TempProgramFolder(bool copyBuiltFolder) {
    // Saved before the switch and put back in the destructor; QTemporaryDir removes the folder
    // itself when the object goes.
    previous_ = vyx::programFolder();
    if (copyBuiltFolder) {
        // Only the small files: executables and drivers are copied, test data is not there.
        copyTree(builtProgramFolder(), dir_.path());
    }
    vyx::setProgramFolder(dir_.path());
}

TempProgramFolder::~TempProgramFolder() { vyx::setProgramFolder(previous_); }

QString TempProgramFolder::path() const { return dir_.path(); }
QString TempProgramFolder::file(const QString& name) const { return dir_.path() + '/' + name; }

void TempProgramFolder::write(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    QDir().mkpath(QFileInfo(f).path());
    // Missing parent folders are made first, so a name such as "sub/x.ini" works; when the open
    // fails nothing is written and nothing is reported.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray TempProgramFolder::read(const QString& name) const {
    QFile f(file(name));
    // A file that cannot be opened reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

MessageBoxRecorder::MessageBoxRecorder(int a) : answer(a) {
    // The hook holds this, so it is valid only while the recorder lives; answer is read at each
    // call, so a test can change it between boxes.
    vyx::setMessageBoxHook([this](const QString& text, const QString& caption, unsigned type) {
        boxes.append({text, caption, type});
        return answer;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { vyx::setMessageBoxHook({}); }

MountedFolder::MountedFolder(const QString& path) : path_(QFile::encodeName(path)) {}

MountedFolder::~MountedFolder() {
    // MNT_DETACH unmounts lazily, so it succeeds even while files under the folder are still open.
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
}

void MountedFolder::failed() {
    // errno is saved first because the umount2 below may overwrite it.
    const int why = errno;
    if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    mounted_ = false;
    error_ = QString::fromLocal8Bit(std::strerror(why));
}

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : MountedFolder(path) {
    // A bind mount of the folder onto itself, then a remount of that bind as read-only: the bind
    // call does not apply MS_RDONLY itself, hence two steps; if the second fails, failed()
    // detaches the first.
    mounted_ = ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
    if (!mounted_ || ::mount(nullptr, path_.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        failed();
}

SmallFolder::SmallFolder(const QString& path, qint64 bytes) : MountedFolder(path) {
    // Example: bytes 4096 gives the option string "size=4096".
    const QByteArray options = "size=" + QByteArray::number(bytes);
    mounted_ = ::mount("tmpfs", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    if (!mounted_) failed();
}

void screenshot(QWidget* w, const QString& name) {
    const QByteArray dir = qgetenv("VYX_SCREENSHOT_DIR");
    // Does nothing unless VYX_SCREENSHOT_DIR is set and a widget is given.
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w->grab().save(QString::fromLocal8Bit(dir) + '/' + name + ".png");
}

ProgramRun runProgram(const TempProgramFolder& folder, const QString& configHome, int timeoutMs,
                      const QStringList& environment) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", configHome);
    env.insert("VYX_TEST_CLOSE_MAIN", "1");
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    // The four settings above go in before the caller's changes, so `environment` can override or
    // remove any of them.
    for (const QString& change : environment) {
        // Example: "-DISPLAY" removes DISPLAY; "A=b=c" sets A to "b=c", since only the first '='
        // splits.
        if (change.startsWith(QLatin1Char('-'))) env.remove(change.mid(1));
        else env.insert(change.section(QLatin1Char('='), 0, 0), change.section(QLatin1Char('='), 1));
    }
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());  // not the program folder: the program finds it itself
    QElapsedTimer clock;
    clock.start();
    p.start(folder.file("IC7000VYX"), {});
    ProgramRun r;
    // The pid is read once, just after start; when the start failed the state is NotRunning and
    // the loop below ends at once.
    const QString status = QStringLiteral("/proc/%1/status").arg(p.processId());
    const QString stat = QStringLiteral("/proc/%1/stat").arg(p.processId());
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    // Waits in short steps, reading the program's peak memory and processor time at each.
    while (!(r.finished = p.waitForFinished(20)) && p.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
        QFile times(stat);
        if (times.open(QIODevice::ReadOnly)) {
            // utime and stime, the 14th and 15th fields, counted after the command's name in
            // parentheses (which may hold spaces).
            const QByteArray line = times.readAll();
            // For "1234 (a b) S 1 ..." the text after ") " begins with the state, field 3, so
            // field 14 is index 11 and field 15 is index 12.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 12 && ticksPerSecond > 0)
                r.cpuMs = std::max(r.cpuMs, (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ticksPerSecond);
        }
        QFile f(status);
        // Once the process is gone its status file no longer opens and the loop goes back to the
        // wait, which then ends it.
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) r.peakRssKb = std::max(r.peakRssKb, line.mid(6).trimmed().split(' ').value(0).toLongLong());
    }
    r.elapsedMs = clock.elapsed();
    if (!r.finished) {
        // On the timeout the program is killed and given up to 3 s to be reaped before its output
        // is read.
        p.kill();
        p.waitForFinished(3000);
    }
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

namespace {
QByteArray procFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

QStringList childProcesses(qint64 pid) {
    // The kernel lists the thread's children as space-separated pids; the main thread's task id
    // equals the pid, and a missing file gives an empty list.
    return QString::fromLatin1(procFile(QStringLiteral("/proc/%1/task/%1/children").arg(pid)))
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList stillRunning(const QStringList& pids) {
    QStringList running;
    for (const QString& pid : pids) {
        const QByteArray stat = procFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // An empty read means the process is gone; ") Z " is the zombie state right after the
        // command name; the first 60 bytes are kept to name the process.
        if (!stat.isEmpty() && !stat.contains(") Z ")) running << QString::fromLatin1(stat.left(60));
    }
    return running;
}

void onNextModal(std::function<void(QWidget*)> act, int timeoutMs) {
    // The deadline and the poll function are shared, so every queued single shot sees the same
    // ones; poll holds itself, a cycle only setting it to null ends.
    auto deadline = std::make_shared<QElapsedTimer>();
    deadline->start();
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, deadline, poll, timeoutMs] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            act(w);
            *poll = nullptr;  // break the cycle
            return;
        }
        // Checks every 5 ms until the timeout; if no modal window comes, act never runs.
        if (deadline->elapsed() < timeoutMs) QTimer::singleShot(5, *poll);
        else *poll = nullptr;
    };
    // The first check runs from the event loop, so nothing happens until the caller returns to it,
    // for example through exec.
    QTimer::singleShot(0, *poll);
}

qint64 threadCpuUs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Example: 2 s and 500000 ns give 2000500 us.
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::size_t heapInUse() {
    // An unresolved weak symbol has a null address, so the sanitizer's count is called only when
    // its runtime is linked in.
    if (&__sanitizer_get_current_allocated_bytes != nullptr) return __sanitizer_get_current_allocated_bytes();
    const struct mallinfo2 m = mallinfo2();
    // The small blocks and the large ones malloc maps on their own.
    return m.uordblks + m.hblkhd;
}

}  // namespace vyxtest
