// Zembrak, the companion program next to IC7000VYX.
//
//   Zembrak <file>                              creates <file> (an existing file is left as it is)
//   Zembrak ControllaIni <ini file> <number>    stores <number> as [Setup] TestWrite in <ini file>
//   Zembrak GetUpdateFromWeb <ini file>         looks for a newer version; without a network
//                                               connection it reports that and changes nothing
//
// Exit code 0 on success, 1 when the file could not be written, 2 for wrong arguments.
#include "shared/Ini.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: Zembrak <file>\n"
                 "       Zembrak ControllaIni <ini file> <number>\n"
                 "       Zembrak GetUpdateFromWeb <ini file>\n");
    return 2;
}

int createFile(const QString& path) {
    if (QFileInfo::exists(path)) return 0;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        std::fprintf(stderr, "Zembrak: cannot create %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return 1;
    }
    f.write("Zembrak\r\n");
    return f.flush() ? 0 : 1;
}

int storeTestWrite(const QString& iniPath, const QString& number) {
    bool ok = false;
    const int value = number.trimmed().toInt(&ok);
    if (!ok) return usage();
    CIni ini(iniPath);
    if (!ini.WriteInt(QStringLiteral("Setup"), QStringLiteral("TestWrite"), value)) {
        std::fprintf(stderr, "Zembrak: cannot write %s: %s\n", qPrintable(iniPath), qPrintable(ini.LastError()));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args[1].isEmpty()) return usage();
    const QString& command = args[1];
    if (command.compare(QLatin1String("ControllaIni"), Qt::CaseInsensitive) == 0) {
        if (args.size() < 4 || args[2].isEmpty()) return usage();
        return storeTestWrite(args[2], args[3]);
    }
    if (command.compare(QLatin1String("GetUpdateFromWeb"), Qt::CaseInsensitive) == 0) {
        // This build has no update service to ask: say so and leave everything as it is.
        std::fprintf(stderr, "Zembrak: no update information available\n");
        return 0;
    }
    return createFile(command);
}
