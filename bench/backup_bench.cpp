// vyx-bench-backup [--wavs N] [--wav-mb M] [--entries E]: backup and restore of a program folder
// holding the five bank files, the other data files, the settings and N WAV files of M MB (default
// 50 of 1), in a temporary folder.
//
// Prints the time of the backup (the archive written and renamed into place) and of the restore
// (every entry extracted, checked and renamed into place), and the growth of peak memory over
// each, once for a folder of a tenth of the WAV files and once for the whole folder: memory that
// grew with the archive would show as a larger growth for the larger folder. Then the processor
// and wall time of the restore of an archive of E small entries (default 4000) over a folder that
// holds the older version of each, as a real restore finds it.
#include "tools/Backup.h"
#include "bench/BenchLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <ctime>
#include <sys/resource.h>

namespace {

long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

bool writeFolder(const QString& folder, int wavs, int wavMb) {
    std::mt19937 rng(7);
    QByteArray block(1 << 20, Qt::Uninitialized);
    auto put = [&](const QString& name, const QByteArray& bytes, int repeat) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return false;
        for (int i = 0; i < repeat; ++i)
            if (f.write(bytes) != bytes.size()) return false;
        return true;
    };
    // Bank files of 99 memories, the other data files and the settings, about as big as in use.
    QByteArray bank;
    for (int m = 1; m <= 99; ++m)
        bank += QByteArray::number(m) + ";Repeater " + QByteArray::number(m) +
                ";145.600.000;FM;1;88.5;88.5;023-NN; ;-;145.000.000;FM;1;88.5;88.5;023-NN; ;0\r\n";
    for (const char* name : {"MemA.Dat", "MemB.Dat", "MemC.Dat", "MemD.Dat", "MemE.Dat"})
        if (!put(name, bank, 1)) return false;
    const QByteArray lines = QByteArray("Preset ~ +1.500 ~ USB ~ 2\n").repeated(100);
    for (const char* name : {"Split.Dat", "Skeds.Dat", "QuickSet.dat", "ScanPreset.Dat", "ScanLog.dat", "Startup.dat"})
        if (!put(name, lines, 1)) return false;
    if (!put("IC7000VYX.ini", QByteArray("[Setup]\r\nLanguage=English.lng\r\n").repeated(40), 1)) return false;
    for (int w = 0; w < wavs; ++w) {
        // A recording of the receiver: 16-bit mono PCM at 11025 Hz, a voice-like pair of tones
        // whose loudness comes and goes over the hiss of the band. It compresses as such audio
        // does (a little), where random bytes would not compress at all and a pattern would
        // shrink to nothing.
        std::normal_distribution<double> hiss(0.0, 300.0);
        auto* p = reinterpret_cast<qint16*>(block.data());
        const int samples = int(block.size() / 2);
        for (int i = 0; i < samples; ++i) {
            const double t = double(w * samples + i) / 11025.0;
            const double voice = 0.5 + 0.5 * std::sin(2 * M_PI * 3.1 * t);
            const double v = voice * (3000 * std::sin(2 * M_PI * 440 * t) + 1500 * std::sin(2 * M_PI * 1270 * t)) + hiss(rng);
            p[i] = qint16(std::clamp(v, -32768.0, 32767.0));
        }
        QByteArray file = block;
        // The RIFF header of the program's recordings, sized for the whole file.
        const quint32 dataBytes = quint32(wavMb) * quint32(block.size()) - 44;
        QByteArray header("RIFF....WAVEfmt \x10\0\0\0\x01\0\x01\0....\0\0\0\0\x02\0\x10\0data....", 44);
        auto put32 = [&](int at, quint32 v) {
            for (int b = 0; b < 4; ++b) header[at + b] = char((v >> (8 * b)) & 0xFF);
        };
        put32(4, dataBytes + 36);
        put32(24, 11025);
        put32(28, 11025 * 2);
        put32(40, dataBytes);
        file.replace(0, 44, header);
        QFile f(QDir(folder).filePath(QStringLiteral("Rec%1.wav").arg(w, 2, 10, QChar('0'))));
        if (!f.open(QIODevice::WriteOnly) || f.write(file) != file.size()) return false;
        for (int more = 1; more < wavMb; ++more)
            if (f.write(block) != block.size()) return false;
    }
    return true;
}

struct Figures {
    double backupMs = 0, restoreMs = 0;
    long backupGrowthKiB = 0, restoreGrowthKiB = 0;
    qint64 archiveBytes = 0;
    long peakAfterKiB = 0;
};

bool run(int wavs, int wavMb, Figures& f) {
    QTemporaryDir program, target, restored;
    if (!writeFolder(program.path(), wavs, wavMb)) return false;
    const QString archive = target.filePath(QString::fromLatin1(vyx::kBackupArchiveName));
    long before = peakKiB();
    QElapsedTimer t;
    t.start();
    if (!vyx::writeBackup(program.path(), archive).ok) return false;
    f.backupMs = t.nsecsElapsed() / 1e6;
    f.backupGrowthKiB = peakKiB() - before;
    f.archiveBytes = QFileInfo(archive).size();
    before = peakKiB();
    t.restart();
    const vyx::RestoreResult r = vyx::restoreBackup(archive, restored.path());
    f.restoreMs = t.nsecsElapsed() / 1e6;
    f.restoreGrowthKiB = peakKiB() - before;
    f.peakAfterKiB = peakKiB();
    return r.status == vyx::RestoreResult::Restored;
}

// `count` small recordings, each tagged so that the older version differs from the newer.
bool writeEntries(const QString& folder, int count, const QByteArray& tag) {
    for (int i = 0; i < count; ++i) {
        QFile f(QDir(folder).filePath(QStringLiteral("Rec%1.wav").arg(i, 5, 10, QLatin1Char('0'))));
        const QByteArray bytes = tag + QByteArray::number(i) + QByteArray(200, 'r');
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return false;
    }
    return true;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// The restore of an archive of `count` small entries over the older version of each: processor
// and wall time.
bool restoreEntries(int count, double* cpuMs, double* wallMs) {
    QTemporaryDir program, target, archiveFolder;
    if (!writeEntries(program.path(), count, "new ") || !writeEntries(target.path(), count, "old ")) return false;
    const QString archive = archiveFolder.filePath(QString::fromLatin1(vyx::kBackupArchiveName));
    if (!vyx::writeBackup(program.path(), archive).ok) return false;
    QElapsedTimer t;
    t.start();
    const double cpu = threadCpuMs();
    const vyx::RestoreResult r = vyx::restoreBackup(archive, target.path());
    *cpuMs = threadCpuMs() - cpu;
    *wallMs = t.nsecsElapsed() / 1e6;
    return r.status == vyx::RestoreResult::Restored;
}

int usage() {
    std::fprintf(stderr, "usage: vyx-bench-backup [--wavs N] [--wav-mb M] [--entries E]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int wavs = 50, wavMb = 1, entries = 4000;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--wavs") == 0 && hasValue) {
            wavs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--wav-mb") == 0 && hasValue) {
            wavMb = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--entries") == 0 && hasValue) {
            entries = std::atoi(argv[++i]);
        } else {
            return usage();
        }
    }
    if (wavs < 1 || wavMb < 1 || entries < 1) return usage();

    Figures small, whole;
    if (!run(std::max(1, wavs / 10), wavMb, small) || !run(wavs, wavMb, whole)) {
        std::fprintf(stderr, "backup or restore failed\n");
        return 1;
    }
    auto print = [](const char* what, int n, int mb, const Figures& f) {
        std::printf("%-6s %3d WAV x %d MB, archive %7.1f MB: backup %8.1f ms (peak memory +%ld KiB), "
                    "restore %8.1f ms (peak memory +%ld KiB); process peak %ld KiB\n",
                    what, n, mb, f.archiveBytes / 1048576.0, f.backupMs, f.backupGrowthKiB, f.restoreMs,
                    f.restoreGrowthKiB, f.peakAfterKiB);
    };
    print("tenth", std::max(1, wavs / 10), wavMb, small);
    print("whole", wavs, wavMb, whole);
    std::printf("goal: under 2000 ms each; peak memory not growing with the archive\n");
    double cpuMs = 0, wallMs = 0;
    if (!restoreEntries(entries, &cpuMs, &wallMs)) {
        std::fprintf(stderr, "the restore of %d entries failed\n", entries);
        return 1;
    }
    std::printf("restore of %d small entries over their older versions: %.1f ms processor, %.1f ms wall\n", entries,
                cpuMs, wallMs);
    std::printf("goal: well under 2000 ms of processor time for 4000 entries in a Release build\n");
    vyxbench::printMachineLoad(" while it ran");
    return 0;
}
