// The built program started over data files far larger than they can be: each reader stops at
// its file's limits and says so once, and the start-up keeps its time and memory.
#include "TestSupport.h"

#include "shared/DataLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

const QByteArray kSettings = "[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated transceiver\r\n"
                             "RTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n";
constexpr qint64 kHundredMb = 100 * 1000 * 1000;
// The first line of a language file of the program (it carries the language-file marker).
const QByteArray kLanguageHead = "#IC7000VYX-LANGUAGE# English\r\n";
// How long one start of the program may take before it counts as hung: some seconds, many times
// that under the sanitizers on two busy cores.
constexpr int kRunMs = 120000;

// Writes `head`, then `unit` again and again until the file holds `size` bytes, without holding
// the whole file in memory.
void writeLarge(const QString& path, const QByteArray& head, const QByteArray& unit, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    QByteArray chunk;
    while (chunk.size() < 1024 * 1024) chunk += unit;
    qint64 written = head.size();
    while (written < size) {
        const qint64 n = std::min<qint64>(chunk.size(), size - written);
        ASSERT_EQ(f.write(chunk.constData(), n), n);
        written += n;
    }
}

QStringList messageBoxes(const QString& err) {
    QStringList boxes;
    for (const QString& line : err.split('\n'))
        if (line.startsWith("message box:")) boxes << line;
    return boxes;
}

}  // namespace

TEST(DataFileBounds, StartUpWithHundredMegabyteFilesStaysQuickAndSmallAndSaysSoOnce) {
    // The program over an ordinary folder: what every other run is compared with.
    QTemporaryDir config;
    vyxtest::ProgramRun baseline;
    {
        vyxtest::TempProgramFolder folder;
        folder.write("IC7000VYX.ini", kSettings);
        baseline = vyxtest::runProgram(folder, config.path(), kRunMs);
        ASSERT_TRUE(baseline.finished);
        ASSERT_TRUE(baseline.out.contains("main window shown")) << baseline.err.toStdString();
        ASSERT_TRUE(messageBoxes(baseline.err).isEmpty()) << baseline.err.toStdString();
    }
    const struct {
        const char* file;
        QByteArray head;
        QByteArray unit;
        const char* told;      // what the one message says
        bool mainWindow;       // the program comes up
    } cases[] = {
        {"MemA.Dat", "IC7000VYX Memory Bank File 1.0\r\n",
         "1\r\nNET\r\n14200000\r\n14200000\r\nUSB\r\nUSB\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n",
         "holds more than the program can read", true},
        {"Split.Dat", "", "Ham ~ +1.500 ~ USB ~ 2\n", "holds more than the program can read", true},
        {"Skeds.Dat", "209901010000 ~ one line ", "x", "holds more than the program can read", true},
        {"QuickSet.dat", "[BUTTON1]\r\nDescrizione=Net\r\n", "; padding of a settings file\r\n", "cannot be read", true},
        // Only what happened: the programs beyond were not started (no editor sets anything aside).
        {"Startup.dat", "", "\"Marker\"=\"/bin/true\"=\"\"\r\n",
         "lists more than the program starts (100 programs, lines of at most 1024 characters): what lies beyond that "
         "was not started. The file is left as it is.",
         true},
        {"IC7000VYX.ini", kSettings, "; padding of a settings file\r\n", "cannot be read", false},
        // The language file the settings name: entries, comment lines, or one line without end.
        {"English.lng", kLanguageHead, "\"Frequency\"=\"Frequenza\"\r\n", "holds more than the program can read", true},
        {"English.lng", kLanguageHead, "; a comment of a language file\r\n", "holds more than the program can read", true},
        {"English.lng", kLanguageHead, "x", "holds more than the program can read", true},
    };
    for (const auto& c : cases) {
        vyxtest::TempProgramFolder folder;
        if (QLatin1String(c.file) != QLatin1String("IC7000VYX.ini")) folder.write("IC7000VYX.ini", kSettings);
        writeLarge(folder.file(c.file), c.head, c.unit, kHundredMb);
        const vyxtest::ProgramRun r = vyxtest::runProgram(folder, config.path(), kRunMs);
        std::printf("%s of 100 MB: %lld ms (processor %lld ms), peak %lld kB (without it %lld ms, processor %lld ms, %lld kB)\n",
                    c.file, r.elapsedMs, r.cpuMs, r.peakRssKb, baseline.elapsedMs, baseline.cpuMs, baseline.peakRssKb);
        ASSERT_TRUE(r.finished) << c.file;
        EXPECT_EQ(r.out.contains("main window shown"), c.mainWindow) << c.file << r.err.toStdString();
        EXPECT_EQ(messageBoxes(r.err).size(), 1) << c.file << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.told)) << r.err.toStdString();
        if (QLatin1String(c.file) == QLatin1String("Startup.dat")) {
            EXPECT_FALSE(r.err.contains(".refused")) << r.err.toStdString();
        }
        EXPECT_TRUE(r.err.contains(folder.file(c.file))) << r.err.toStdString();
        // Under 2 s and 100 MB more than an ordinary start in a Release build; the bounds here
        // leave room for the sanitizers, and still catch a reader that takes in the whole file
        // (tens of seconds and hundreds of megabytes). The time is the program's processor time,
        // which a busy machine leaves nearly as it is (the time on the clock it multiplies):
        // held to twice the ordinary start's and 3 s more.
        EXPECT_LT(r.cpuMs, 2 * baseline.cpuMs + 3000) << c.file;
        EXPECT_LT(r.peakRssKb - baseline.peakRssKb, 60 * 1024) << c.file;
        // The file is kept as it was.
        EXPECT_EQ(QFileInfo(folder.file(c.file)).size(), kHundredMb) << c.file;
    }
}

int main(int argc, char** argv) {
    // Under AddressSanitizer freed memory is held back (up to 256 MB) before it is used again, so
    // the peak would count every allocation; without that the peak is the memory the program holds.
    QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=0");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
