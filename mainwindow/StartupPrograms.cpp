#include "mainwindow/StartupPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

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

int runStartupPrograms(const QString& dataFolder, const ProcessStarter& start) {
    const QDir dir(dataFolder);
    QString path = dir.filePath(QStringLiteral("Startup.dat"));
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(QLatin1String("Startup.dat"), Qt::CaseInsensitive) == 0) path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    int started = 0;
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        if (raw.isEmpty() && file.error() != QFileDevice::NoError) break;
        while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
        const auto entry = parseStartupLine(QString::fromLatin1(raw));
        if (!entry || entry->program.isEmpty()) continue;
        const StartupLaunch launch = launchFor(*entry);
        if (start && start(launch.program, launch.arguments, launch.workingDirectory)) ++started;
    }
    return started;
}

}  // namespace vyx
