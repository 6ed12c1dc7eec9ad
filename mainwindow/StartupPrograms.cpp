#include "mainwindow/StartupPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include "platform/ProgramFolder.h"
#include "shared/DataLimits.h"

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
    return QProcess::startDetached(program, arguments, workingDirectory);
}

StartupPlan readStartupPlan(const QString& dataFolder) {
    StartupPlan plan;
    const QString path = resolveFile(QDir::cleanPath(dataFolder), QStringLiteral("Startup.dat"));
    const BoundedText text = readBoundedLines(path, limits::kStartupPrograms, limits::kStartupFileBytes);
    plan.cutShort = text.cutShort;
    QSet<QString> seen;
    for (const QByteArray& raw : text.lines) {
        const auto entry = parseStartupLine(QString::fromLatin1(raw));
        if (!entry || entry->program.isEmpty()) continue;
        const StartupLaunch launch = launchFor(*entry);
        const QString key = launch.program + QChar(0) + launch.arguments.join(QChar(0)) + QChar(0) + launch.workingDirectory;
        if (seen.contains(key)) continue;
        seen.insert(key);
        plan.launches.append(launch);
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
