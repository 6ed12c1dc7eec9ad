// The built program with its debug log (Setup\Log) on a FIFO of one page, the radio on a pty,
// keyed by another program and ended by SIGTERM. Once keyed, the FIFO's reader stops reading: the
// log's writes block for good, as on a hung network mount. Neither the command engine nor the end
// waits for the log: the release is on the line and the process is gone as with a log that
// takes every line (the control, whose reader reads on and then holds the whole log, the release
// among its lines).
#include "TestSupport.h"
#include "ProgramServices.h"

#include "tests/mainwindow/shutdown/PtyRadio.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using e2e::PtyRadio;
using e2e::waitUntil;

namespace {

const QByteArray kUnkey = QByteArray::fromHex("fefe70e01c0000fd");

// The bounds from the SIGTERM: the release on the line, and the process gone.
constexpr int kReleaseMs = 5000;
constexpr int kGoneMs = 15000;

// The reading end of a FIFO of one page (4096 bytes), made at `path`: reads while told to, and
// keeps the FIFO open when told to stop, so that a writer finds it full and waits.
class FifoReader {
public:
    explicit FifoReader(const QString& path) {
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) return;
        // Without waiting for a writer; the program opens it for writing at its connection set-up.
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0) return;
        pipeSize = ::fcntl(fd_, F_SETPIPE_SZ, 4096);
        thread_ = std::thread([this] { loop(); });
    }
    ~FifoReader() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    void stopReading() { reading_ = false; }
    // Bytes in the pipe, not read.
    int waiting() const {
        int n = 0;
        return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
    }
    QByteArray bytes() const {
        std::lock_guard<std::mutex> l(mutex_);
        return bytes_;
    }
    // The writer closed the FIFO after it had written to it.
    bool writerGone() const { return writerGone_; }

    int pipeSize = -1;

private:
    void loop() {
        while (!stop_) {
            if (!reading_) {
                ::usleep(10000);
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard<std::mutex> l(mutex_);
                bytes_.append(buffer, n);
            } else if (n == 0) {
                // No writer: before the program opened it, or after it closed it.
                if (!bytes().isEmpty()) writerGone_ = true;
                ::usleep(10000);
            }
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reading_{true};
    std::atomic<bool> writerGone_{false};
    mutable std::mutex mutex_;
    QByteArray bytes_;
    std::thread thread_;
};

// The process's threads, each as its name and where it waits in the kernel ("vyx-engine:pipe_write").
QStringList threadWaits(qint64 pid) {
    QStringList out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char* name) {
            QFile f(tasks.filePath(tid + QLatin1Char('/') + QLatin1String(name)));
            return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().trimmed()) : QString();
        };
        out << read("comm") + QLatin1Char(':') + read("wchan");
    }
    return out;
}

// The names of the process's threads that wait to write into a full pipe.
QStringList threadsInPipeWrite(qint64 pid) {
    QStringList names;
    for (const QString& wait : threadWaits(pid))
        if (wait.endsWith(QLatin1String("pipe_write")))  // anon_pipe_write on newer kernels
            names << wait.section(QLatin1Char(':'), 0, 0);
    return names;
}

struct Case {
    const char* name;
    bool readerStops;  // once keyed
};

class StuckLog : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(StuckLog, SigtermKeyedReleasesAndEnds) {
    const Case& c = GetParam();
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) FAIL() << "no session bus";
        GTEST_SKIP() << "no session bus (run through ctest or scripts/test-services.sh)";
    }
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    PtyRadio radio;
    ASSERT_TRUE(radio.path.startsWith("/dev/"));
    const QString logPath = folder.file("link.log");
    FifoReader log(logPath);
    ASSERT_EQ(log.pipeSize, 4096) << "no FIFO of one page at " << logPath.toStdString();
    folder.write("IC7000VYX.ini",
                 e2e::ptyIni(radio.path).replace("[Setup]\r\n", "[Setup]\r\nLog=" + QFile::encodeName(logPath) + "\r\n"));

    e2e::OffscreenProgram program(config.path());
    program.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    ASSERT_TRUE(vyxtest::waitProgramServices(60000)) << "the start-up never ended";
    ASSERT_TRUE(waitUntil([&] { return radio.frames(0x15, 0x02).size() >= 2; }, 30000)) << "no polling";
    ASSERT_TRUE(log.bytes().startsWith("RTX : 0\r\n")) << "no log on the FIFO:\n" << log.bytes().left(200).constData();

    ASSERT_EQ(vyxtest::remoteRequest(15, 1), 0);
    ASSERT_TRUE(waitUntil([&] { return radio.sim.state().transmitting; }, 20000)) << "not keyed";
    if (c.readerStops) {
        log.stopReading();
        // The polling's lines fill the pipe; then a thread of the program waits in its write.
        QStringList held;
        const bool full = waitUntil(
            [&] {
                held = threadsInPipeWrite(program.processId());
                return !held.isEmpty();
            },
            30000);
        ASSERT_TRUE(full) << "nothing waits to write the log; " << log.waiting() << " bytes in the pipe; threads: "
                          << threadWaits(program.processId()).join(QStringLiteral(", ")).toStdString();
        std::printf("[ %s ] %d bytes in the pipe; waiting in its write: %s\n", c.name, log.waiting(),
                    qPrintable(held.join(QStringLiteral(", "))));
        // Long enough for the engine to come to its next line.
        const qsizetype heard = radio.sim.framesForRig().size();
        waitUntil([&] { return radio.sim.framesForRig().size() >= heard + 4; }, 2000);
    } else {
        const qsizetype logged = log.bytes().size();
        ASSERT_TRUE(waitUntil([&] { return log.bytes().size() >= logged + 8192; }, 30000)) << "the log does not flow";
    }

    const qsizetype endAt = radio.sim.framesForRig().size();
    QElapsedTimer ending;
    ending.start();
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGTERM), 0);
    qint64 releaseMs = -1;
    waitUntil(
        [&] {
            if (radio.sim.framesForRig().indexOf(kUnkey, endAt) < 0) return false;
            releaseMs = ending.elapsed();
            return true;
        },
        kGoneMs);
    const bool gone = program.waitForFinished(int(std::max<qint64>(0, kGoneMs - ending.elapsed())));
    const qint64 goneMs = ending.elapsed();
    std::printf("[ %s ] 1C 00 00 on the line %lld ms after SIGTERM; %s %lld ms after it\n", c.name,
                static_cast<long long>(releaseMs), gone ? "gone" : "still running", static_cast<long long>(goneMs));
    EXPECT_GE(releaseMs, 0) << "no release on the line";
    EXPECT_LE(releaseMs, kReleaseMs);
    ASSERT_TRUE(gone) << "the program still runs " << goneMs << " ms after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    radio.sim.waitUntilQuiet(3000);
    QList<QByteArray> ptt = radio.frames(0x1C, 0x00);
    ptt.removeIf([](const QByteArray& f) { return f.size() != kUnkey.size(); });  // the reads of the state
    ASSERT_FALSE(ptt.isEmpty());
    EXPECT_EQ(ptt.last().toHex(' ').toStdString(), kUnkey.toHex(' ').toStdString());
    EXPECT_FALSE(radio.sim.state().transmitting);

    if (!c.readerStops) {
        // The lines written up to the end reach a log that takes them: the key's and the
        // release's among them, in this order.
        ASSERT_TRUE(waitUntil([&] { return log.writerGone(); }, 5000)) << "the log was never closed";
        const QByteArray text = log.bytes();
        const qsizetype key = text.indexOf("TX:FEFE70E01C0001FD - flagFB=");
        const qsizetype release = text.indexOf("TX:FEFE70E01C0000FD - flagFB=", key);
        EXPECT_GE(key, 0);
        EXPECT_GT(release, key) << text.right(600).constData();
    }
}

INSTANTIATE_TEST_SUITE_P(Log, StuckLog,
                         ::testing::Values(Case{"ReaderStopsOnceKeyed", true}, Case{"ReaderReads", false}),
                         [](const auto& info) { return std::string(info.param.name); });

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
