#pragma once
// The programs the operator wants started together with this one: the lines of Startup.dat in
// the data folder, each three double-quoted fields joined by equals signs (description, program,
// command line). Each entry starts its program, without waiting, with its own folder as working
// directory and its command line split into an argument vector: no shell ever sees the line.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vyx {

struct StartupEntryLine {
    QString description;
    QString program;      // as written in the file
    QString commandLine;  // may be empty
};

// One line of Startup.dat (without its line end); nullopt when it does not have the form.
std::optional<StartupEntryLine> parseStartupLine(const QString& line);

// How a program is started: program path, arguments, working directory (empty: this process's).
// True when it started.
using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments,
                                          const QString& workingDirectory)>;

// The default starter: starts the program detached, without waiting for it to load; true when
// the program is there to be started (found on the PATH when no folder is given, a file that may
// be run). A start that fails later is reported on the standard error.
bool startDetachedProcess(const QString& program, const QStringList& arguments, const QString& workingDirectory);

// What starting one entry means: the program path with '/' for '\', its folder as the working
// directory (none when the path names no folder) and the command line split into arguments.
struct StartupLaunch {
    QString program;
    QStringList arguments;
    QString workingDirectory;
};
StartupLaunch launchFor(const StartupEntryLine& entry);

// What <dataFolder>/Startup.dat (name matched without regard to case) asks to start: as many
// entries as the start-up programs editor holds (limits::kStartupPrograms lines of at most
// limits::kLineBytes; a longer line is left out and the lines after it are read), in file order,
// one start for each entry (identical lines included); lines that do not fit the form are skipped
// silently. cutShort when the file holds more than was read.
struct StartupPlan {
    QList<StartupLaunch> launches;
    bool cutShort = false;
};
StartupPlan readStartupPlan(const QString& dataFolder);

// Starts every program of readStartupPlan at once; programs that do not start are skipped
// silently. Returns how many started.
int runStartupPrograms(const QString& dataFolder, const ProcessStarter& start = startDetachedProcess);

}  // namespace vyx
