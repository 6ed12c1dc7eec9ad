// The scan presets and the scan log viewer opened from the scanner page over files of 100 MB:
// each reader stops at its file's limits and says so once, and the dialog is up within its time
// and memory bounds. Closing the presets sets the file aside whole before the shown part is
// written; closing the log viewer, which shows the newest entries, keeps the older ones in place.
#include "controls/MyGridCtrl.h"
#include "scanner/DlgLogSQL.h"
#include "scanner/Scan.h"
#include "scanner/ScanPreset.h"
#include "shared/DataLimits.h"
#include "tests/scanner/ScanPageFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace vyxtest;

namespace {

constexpr qint64 kHundredMb = 100 * 1000 * 1000;

// Fills `path` with `unit` again and again up to `size` bytes, a megabyte at a time.
void writeLarge(const QString& path, const QByteArray& unit, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray chunk;
    while (chunk.size() < 1024 * 1024) chunk += unit;
    qint64 written = 0;
    while (written < size) {
        const qint64 n = std::min<qint64>(chunk.size(), size - written);
        ASSERT_EQ(f.write(chunk.constData(), n), n);
        written += n;
    }
}

// A field of /proc/self/status in kB.
qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts a new peak of the resident memory from what the process holds now.
void resetPeakMemory() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << "the kernel's clear_refs is needed to measure the peak";
    ASSERT_EQ(f.write("5"), 1);
}

qint64 lineCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    qint64 n = 0;
    while (!f.atEnd()) {
        f.readLine(4096);
        ++n;
    }
    return n;
}

struct Opened {
    bool shown = false;
    qint64 elapsedMs = -1;
    qint64 peakGrowthKb = -1;
    int rows = -1;
};

// Clicks `buttonId` on the page, waits for the modal dialog of type T to be shown, reads how long
// that took and how much memory the process took meanwhile, then ends the dialog with `end`.
template <class T>
Opened openFromPage(CScan& page, int buttonId, const std::function<void(T*)>& end) {
    Opened o;
    QElapsedTimer clock;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || o.shown) return;
        o.shown = true;
        poll.stop();
        o.elapsedMs = clock.elapsed();
        o.peakGrowthKb = statusKb("VmHWM:");
        o.rows = dlg->grid()->GetRowCount() - 1;
        end(dlg);
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) dlg->EndDialog(2);
    });
    resetPeakMemory();
    const qint64 before = statusKb("VmRSS:");
    poll.start();
    giveUp.start(120000);
    clock.start();
    page.OnCommand(buttonId, 0);
    if (o.peakGrowthKb >= 0) o.peakGrowthKb -= before;
    return o;
}

struct LargeFile {
    const char* file;
    QByteArray line;
    int limit;
    const char* told;  // what the one message says
    std::function<Opened(CScan&)> open;
};

TEST(ScanFilesOfHundredMegabytes, DialogsOpenQuicklyAndSmallSayOnceAndKeepTheFileWhole) {
    const LargeFile cases[] = {
        {"ScanPreset.Dat", "2 m band ~ 144.000.000 ~ 146.000.000 ~ FM ~ 2 ~ 12.5 KHz ~ \n", vyx::limits::kScanPresets,
         "holds more than the program can read", [](CScan& page) {
             // The close box: nothing was changed, nothing is written.
             return openFromPage<CScanPreset>(page, CScan::kPresetId, [](CScanPreset* d) { d->close(); });
         }},
        {"ScanLog.dat", "03 ~ 02 ~ 2024 ~ 14:05:09 ~ 145500000 ~ S 9+20 ~ 20240203_140509_145500000_S 9+20.wav ~ \n",
         vyx::limits::kScanLogEntries, "shows the newest", [](CScan& page) {
             return openFromPage<CDlgLogSQL>(page, CScan::kViewLogId, [](CDlgLogSQL* d) { d->OnClose(); });
         }},
    };
    for (const LargeFile& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir dir;
        SimMainWindow main(dir.path());
        MessageBoxRecorder boxes;
        QWidget window;
        CScan page;
        page.mainDialog = &main;
        page.scanHost = &main;
        page.logFilePath = dir.filePath("ScanLog.dat");
        page.recordingFolder = dir.filePath("ScanLog/");
        ASSERT_TRUE(page.Create(CScan::kTemplateId, &window));
        const QString path = dir.filePath(c.file);

        // The same dialog over the largest file it reads whole: what the large one is compared
        // with. Nothing is said about it.
        writeLarge(path, c.line, c.line.size() * qint64(c.limit));
        const Opened atLimit = c.open(page);
        ASSERT_TRUE(atLimit.shown);
        EXPECT_EQ(atLimit.rows, c.limit);
        EXPECT_TRUE(boxes.boxes.isEmpty());

        writeLarge(path, c.line, kHundredMb);
        const Opened large = c.open(page);
        std::printf("%s of 100 MB: dialog up in %lld ms, peak +%lld kB (%d entries: %lld ms, +%lld kB)\n", c.file,
                    large.elapsedMs, large.peakGrowthKb, c.limit, atLimit.elapsedMs, atLimit.peakGrowthKb);
        ASSERT_TRUE(large.shown);
        EXPECT_EQ(large.rows, c.limit);
        // The time and the memory do not grow with the file: the 100 MB file costs about what
        // the largest file read whole costs (well under 2 s and a few megabytes in a Release
        // build). The bounds leave room for the sanitizers and two busy cores, and still catch a
        // reader that takes in the whole file (minutes and hundreds of megabytes).
        EXPECT_LT(large.elapsedMs, 2 * atLimit.elapsedMs + 2000);
        EXPECT_LT(large.peakGrowthKb, 60 * 1024);

        // Told once; closing the dialog, which changed nothing, kept every line of the file
        // where it is.
        const qint64 lines = (kHundredMb + c.line.size() - 1) / c.line.size();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains(c.told)) << boxes.boxes[0].text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(path + ".refused"));
        EXPECT_EQ(lineCount(path), lines);

        // Opened again: as much is shown and nothing more is said.
        boxes.boxes.clear();
        const Opened again = c.open(page);
        EXPECT_EQ(again.rows, c.limit);
        EXPECT_TRUE(boxes.boxes.isEmpty());
        EXPECT_EQ(lineCount(path), lines);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Under AddressSanitizer freed memory is held back before it is used again, so the peak would
    // count every allocation: the test runs itself again without that hold.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    if (!asan.contains("quarantine_size_mb=0")) {
        qputenv("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "quarantine_size_mb=0");
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
