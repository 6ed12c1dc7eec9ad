#include "mainwindow/StartupPrograms.h"

#include "platform/Diagnostics.h"
#include "platform/ProgramThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ProgramFolder.h"
#include "shared/DataLimits.h"
#include "shared/TextCodec.h"

namespace vyx {

std::optional<StartupEntryLine> parseStartupLine(const QString& line) {
    if (line.size() < 2 || !line.startsWith(QLatin1Char('"')) || !line.endsWith(QLatin1Char('"'))) return std::nullopt;
    const QString inner = line.mid(1, line.size() - 2);
    static const QString kSeparator = QStringLiteral("\"=");
    const int first = inner.indexOf(kSeparator);
    if (first < 0) return std::nullopt;
    StartupEntryLine entry;
    entry.description = inner.left(first);
    if (entry.description.isEmpty()) return std::nullopt;
    // The separator is followed by the opening quote of the next field.
    const QString rest = inner.mid(first + 3);
    const int second = rest.indexOf(kSeparator);
    if (second < 0) return std::nullopt;
    entry.program = rest.left(second);
    entry.commandLine = rest.mid(second + 3);
    return entry;
}

StartupLaunch launchFor(const StartupEntryLine& entry) {
    StartupLaunch launch;
    launch.program = QDir::fromNativeSeparators(entry.program);
    launch.program.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (launch.program.contains(QLatin1Char('/'))) launch.workingDirectory = QFileInfo(launch.program).absolutePath();
    launch.arguments = QProcess::splitCommand(entry.commandLine);
    return launch;
}

bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory) {
    // A name without a folder is looked for on the PATH; a relative path counts from the
    // working directory, where the program runs.
    QString path = program;
    if (!program.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(program);
    } else if (QDir::isRelativePath(program) && !workingDirectory.isEmpty()) {
        path = QDir(workingDirectory).absoluteFilePath(program);
    }
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile() || !file.isExecutable()) return false;
    if (!workingDirectory.isEmpty() && !QFileInfo(workingDirectory).isDir()) return false;

    std::vector<QByteArray> args;
    args.reserve(std::size_t(arguments.size()) + 1);
    args.push_back(QFile::encodeName(path));
    for (const QString& a : arguments) args.push_back(a.toLocal8Bit());
    const QByteArray folder = QFile::encodeName(workingDirectory);

    // The start runs on a thread of its own: the caller (the window's thread) never waits for a
    // process to be created and to load, which takes long on a busy machine. The new process
    // shares no copy of this one's memory (spawned, not forked), and the thread reaps it when it
    // ends, so no finished program is left behind.
    auto start = [args = std::move(args), folder] {
        std::vector<char*> argv;
        for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        // The program gets the signals as a freshly started one does: none blocked, none ignored.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGCHLD, SIGUSR1, SIGUSR2})
            sigaddset(&defaults, sig);
        posix_spawnattr_setsigmask(&attr, &none);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = -1;
        const int failed = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            vyx::writeDiagnosticLine(QByteArray(argv[0]) + " could not be started: " + std::strerror(failed));
            return;
        }
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    };
    try {
        vyx::startProgramThread("vyx-startprog", std::move(start)).detach();
    } catch (const std::system_error&) {
        return false;  // no thread to be had: the program is not started
    }
    return true;
}

StartupPlan readStartupPlan(const QString& dataFolder) {
    StartupPlan plan;
    const QString path = resolveFile(QDir::cleanPath(dataFolder), QStringLiteral("Startup.dat"));
    // A line too long for an entry is left out, and the programs after it are started.
    const BoundedText text =
        readBoundedLines(path, limits::kStartupPrograms, limits::kStartupFileBytes, LongLines::Skip);
    plan.cutShort = text.readInPart();
    // Each entry is started on its own: two identical lines start the program twice.
    for (const QByteArray& raw : text.lines) {
        const auto entry = parseStartupLine(decodeText(raw));
        if (!entry || entry->program.isEmpty()) continue;
        plan.launches.append(launchFor(*entry));
    }
    return plan;
}

int runStartupPrograms(const QString& dataFolder, const ProcessStarter& start) {
    int started = 0;
    for (const StartupLaunch& launch : readStartupPlan(dataFolder).launches)
        if (start && start(launch.program, launch.arguments, launch.workingDirectory)) ++started;
    return started;
}

}  // namespace vyx
