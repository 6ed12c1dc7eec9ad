#pragma once
// Shared helpers for the test executables.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>

class QWidget;

namespace vyxtest {

// The program folder the build laid out (<build>/bin).
QString builtProgramFolder();

// A temporary copy of the built program folder (or an empty folder), made the program
// folder of this process for as long as the object lives.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool copyBuiltFolder = true);
    ~TempProgramFolder();
    QString path() const;
    QString file(const QString& name) const;           // path()/name
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
private:
    QTemporaryDir dir_;
    QString previous_;
};

// Answers every message box with `answer` and records what was asked.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int answer = 1 /* IDOK */);
    ~MessageBoxRecorder();
    struct Box { QString text; QString caption; unsigned type; };
    QList<Box> boxes;
    int answer;
};

// The built program started from `folder` as a user starts it (offscreen, its profile under
// `configHome`): it closes its main window as soon as it is shown and prints its message boxes,
// answering each with its first button. The run is killed after `timeoutMs`.
struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
    qint64 elapsedMs = 0;   // from the start to the end of the program
    qint64 peakRssKb = 0;   // the program's peak resident memory (VmHWM) as last seen while it ran
    qint64 cpuMs = 0;       // the processor time of all its threads as last seen while it ran: on a
                            // busy machine it grows far less than the time on the clock
};
// `environment`: "NAME=value" put into the program's environment, "-NAME" taken out of it.
ProgramRun runProgram(const TempProgramFolder& folder, const QString& configHome, int timeoutMs = 60000,
                      const QStringList& environment = {});

// The child processes of process `pid` as they are now.
QStringList childProcesses(qint64 pid);
// Of the processes `pids`, those that still run, each by the start of its /proc stat line (one
// that has gone, or a zombie waiting for nobody since its parent has gone, runs nothing).
QStringList stillRunning(const QStringList& pids);

// A file system mounted over a folder for as long as the object lives. Needs the right to mount;
// a test that needs it (VYX_REQUIRE_MOUNTED) fails under the test services when it is missing and
// skips when run by hand.
class MountedFolder {
public:
    ~MountedFolder();
    MountedFolder(const MountedFolder&) = delete;
    MountedFolder& operator=(const MountedFolder&) = delete;
    bool mounted() const { return mounted_; }
    QString error() const { return error_; }
protected:
    explicit MountedFolder(const QString& path);
    void failed();
    QByteArray path_;
    bool mounted_ = false;
    QString error_;
};

// The folder made read-only (a read-only bind mount over it): its files stay readable, nothing can
// be created or replaced there.
class ReadOnlyFolder : public MountedFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
};

// The folder replaced by an empty file system of `bytes` bytes (a tmpfs): a write that would pass
// them fails, as on a full disk.
class SmallFolder : public MountedFolder {
public:
    SmallFolder(const QString& path, qint64 bytes);
};

// In a test: goes on only with `folder` (a MountedFolder) mounted.
#define VYX_REQUIRE_MOUNTED(folder)                                                    \
    do {                                                                               \
        if (!(folder).mounted()) {                                                     \
            if (qEnvironmentVariableIsSet("VYX_IN_SESSION"))                           \
                FAIL() << "no mount: " << (folder).error().toStdString();              \
            GTEST_SKIP() << "no mount: " << (folder).error().toStdString();            \
        }                                                                              \
    } while (0)

// Runs `act` on the next modal window that comes up (a dialog a handler opens with exec).
void onNextModal(std::function<void(QWidget*)> act, int timeoutMs = 3000);

// Takes what the program asks the desktop to open (QDesktopServices::setUrlHandler(scheme,
// &catcher, "open")) instead of a browser or a viewer.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// When VYX_SCREENSHOT_DIR is set, renders the widget to <dir>/<name>.png.
void screenshot(class QWidget* w, const QString& name);

// The processor time the calling thread has used, in microseconds: what a test of how time grows
// measures, since it does not grow with the load of the machine as the wall time does.
qint64 threadCpuUs();

// The bytes the process's heap holds now: through the sanitizer's allocator when one runs (it
// takes the place of malloc's, whose own count then stays at 0), otherwise malloc's.
std::size_t heapInUse();

}  // namespace vyxtest
