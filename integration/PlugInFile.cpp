#include "integration/PlugInFile.h"

#include "platform/ProgramFolder.h"
#include "shared/DataLimits.h"
#include "shared/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vyx {

PlugInFile parsePlugInFile(const QByteArray& bytes) {
    PlugInFile file;
    if (bytes.isEmpty()) return file;
    QList<QByteArray> lines = bytes.split('\n');
    // A final line end does not start a line.
    if (bytes.endsWith('\n')) lines.removeLast();
    // Each line's bytes are kept under its place: 0 the description, 1 the program.
    auto text = [&file](int place, QByteArray line) {
        if (line.endsWith('\r')) line.chop(1);
        return file.read.read(place, line);
    };
    if (!lines.isEmpty()) {
        file.description = text(0, lines[0]);
        file.lines = 1;
    }
    if (lines.size() > 1) {
        file.program = text(1, lines[1]);
        file.lines = 2;
    }
    return file;
}

std::optional<PlugInFile> readPlugInFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Two lines are all a plug-in file holds; a huge file is not read whole.
    return parsePlugInFile(f.read(limits::kPlugInFileBytes));
}

bool isValidPlugInName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String(".."))) return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char(':'))
            return false;
    return true;
}

QString plugInFolder(const QString& dataFolder) {
    QString folder = resolveFile(QDir::cleanPath(dataFolder), QStringLiteral("PlugIn"));
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QStringList listPlugInFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.vyx")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString plugInName(const QString& fileName) {
    const QString base = QFileInfo(fileName).fileName();
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? base : base.left(dot);
}

bool writePlugInFile(const QString& folder, const QString& name, const PlugInFile& file, QString* error) {
    if (!isValidPlugInName(name)) {
        if (error) *error = QStringLiteral("invalid name");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        if (error) *error = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    // What is written reads back as it is: two lines (a line break in a field is a blank), within
    // what the reader reads; a line not changed keeps the bytes it was read with.
    const QByteArray bytes = file.read.encodeLines({file.description, file.program}, ReadLineBytes::inOrder(2), "\r\n");
    if (bytes.size() > limits::kPlugInFileBytes) {
        if (error)
            *error = QStringLiteral("a plug-in file holds at most %1 bytes, and this one would have %2")
                         .arg(limits::kPlugInFileBytes)
                         .arg(bytes.size());
        return false;
    }
    return writeFileAtomically(resolveFile(QDir::cleanPath(folder), name + QStringLiteral(".vyx")), bytes, error);
}

}  // namespace vyx
