#pragma once
// Helpers of the fuzz targets: the input as a file for readers that take a path, and the input
// cut into pieces the way a socket or a serial line hands it over.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vyxfuzz {

// A private folder for this process's files.
inline QString folder() {
    static const QString dir = [] {
        const QString d = QDir::tempPath() + QStringLiteral("/vyx-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(d);
        return d;
    }();
    return dir;
}

// Writes the bytes to `name` in the private folder and returns its path.
inline QString writeInput(const QString& name, const QByteArray& bytes) {
    const QString path = folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input as Latin-1 text, as the program reads its text files.
inline QString textOf(const std::uint8_t* data, std::size_t size) { return QString::fromLatin1(bytesOf(data, size)); }

// Aborts with a message when a property of a format does not hold (libFuzzer keeps the input).
inline void require(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

}  // namespace vyxfuzz
