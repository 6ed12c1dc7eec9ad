#pragma once
// Helpers of the fuzz targets: the input as a file for readers that take a path, and the input
// cut into pieces the way a socket or a serial line hands it over.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>

#include <ctime>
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

// The input as text, one character per byte (Latin-1).
inline QString textOf(const std::uint8_t* data, std::size_t size) { return QString::fromLatin1(bytesOf(data, size)); }

// Aborts with a message when a property of a format does not hold (libFuzzer keeps the input).
inline void require(bool condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// The processor time of this thread: what a busy machine does not add to.
inline double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Parsing time grows linearly with input size: the input repeated sixteen times takes at most
// about sixteen times the processor time (eight times that, for caches and allocators, and a
// millisecond), where a quadratic parser takes 256 times. Each length is timed as its best of
// three runs; the check runs on one input in 32 of at least 128 bytes, so the fuzzing keeps its
// pace.
template <class Parse>
inline void requireLinearTime(const std::uint8_t* data, std::size_t size, Parse parse) {
    // VYX_FUZZ_LINEAR_EVERY=1 checks every input, to replay one that broke the property.
    static const bool every = qEnvironmentVariableIsSet("VYX_FUZZ_LINEAR_EVERY");
    static unsigned count = 0;
    if (size < 128 || (++count % 32 != 0 && !every)) return;
    const QByteArray once = bytesOf(data, size);
    const QByteArray many = once.repeated(16);
    const auto best = [&](const QByteArray& bytes) {
        double fastest = 1e30;
        for (int run = 0; run < 3; ++run) {
            const double start = threadCpuMs();
            parse(bytes);
            fastest = std::min(fastest, threadCpuMs() - start);
        }
        return fastest;
    };
    // Once untimed, so first-use costs (a time zone loaded, a cache filled) count in neither; a
    // failed check is measured again before it counts, as a moment of a busy machine can pass.
    parse(once);
    parse(many);
    for (int attempt = 0;; ++attempt) {
        const double one = best(once), sixteen = best(many);
        if (sixteen <= 16 * 8 * one + 1.0) return;
        if (attempt == 1) {
            fprintf(stderr, "%zu bytes: %.3f ms, sixteen times as many: %.3f ms\n", size, one, sixteen);
            require(false, "parsing time grows linearly with input size");
        }
    }
}

}  // namespace vyxfuzz
