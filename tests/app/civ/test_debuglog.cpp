#include "app/DebugLog.h"
#include "platform/EndLedger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vyx;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const std::uint8_t kRead[] = {0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD};
const std::uint8_t kOk[] = {0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD};
const std::uint8_t kFreq[] = {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x50, 0x19, 0x14, 0x00, 0xFD};

// The reading end of a FIFO of one page (4096 bytes) made at `path`: a log on it is a file whose
// writes block while nothing reads (a reader that stopped, a hung network mount). Reads nothing
// until told; then everything at once, or a page each 20 ms.
class Fifo {
public:
    enum class Pace { Stopped, Slow, Full };

    explicit Fifo(const QString& path) {
        std::signal(SIGPIPE, SIG_IGN);  // as in the program: a write the reader left reports EPIPE
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) return;
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ < 0 || ::fcntl(fd_, F_SETPIPE_SZ, 4096) != 4096) return;
        ok = true;
        thread_ = std::thread([this] { loop(); });
    }
    ~Fifo() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    void read(Pace pace) { pace_ = pace; }
    QByteArray bytes() const {
        std::lock_guard<std::mutex> l(mutex_);
        return bytes_;
    }
    // Bytes in the pipe, not read yet.
    int waiting() const {
        int n = 0;
        return ::ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
    }
    // Bytes written into the FIFO so far: read, or in the pipe.
    qsizetype received() const {
        std::lock_guard<std::mutex> l(mutex_);
        return bytes_.size() + waiting();
    }
    // The writer has closed the FIFO (after writing to it).
    bool writerGone() const { return writerGone_; }

    bool ok = false;

private:
    void loop() {
        while (!stop_) {
            const Pace pace = pace_;
            if (pace == Pace::Stopped) {
                ::usleep(5000);
                continue;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            ssize_t n = 0;
            {
                // Read and kept in one step: received() never misses what is read meanwhile.
                std::lock_guard<std::mutex> l(mutex_);
                char buffer[4096];
                n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0) bytes_.append(buffer, n);
                if (n == 0 && !bytes_.isEmpty()) writerGone_ = true;
            }
            if (pace == Pace::Slow || n == 0) ::usleep(20000);
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<Pace> pace_{Pace::Stopped};
    std::atomic<bool> writerGone_{false};
    mutable std::mutex mutex_;
    QByteArray bytes_;
    std::thread thread_;
};

// The log's own thread waits in a write to a full pipe.
bool logThreadWaitsInItsWrite() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const auto read = [&](const char* name) {
            QFile f(tasks.filePath(tid + QLatin1Char('/') + QLatin1String(name)));
            return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
        };
        if (read("comm") == "vyx-debuglog" && read("wchan").endsWith("pipe_write")) return true;  // or anon_pipe_write
    }
    return false;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QThread::msleep(5);
    }
    return true;
}

// Runs `work` on a thread of its own: true when it returned within `timeoutMs`. When it did not,
// `letGo` frees it and it is waited for, so that the test fails rather than hangs.
bool returnsWithin(int timeoutMs, const std::function<void()>& work, const std::function<void()>& letGo) {
    std::promise<void> done;
    std::future<void> returned = done.get_future();
    std::thread t([&] {
        work();
        done.set_value();
    });
    const bool inTime = returned.wait_for(std::chrono::milliseconds(timeoutMs)) == std::future_status::ready;
    if (!inTime) letGo();
    t.join();
    return inTime;
}

QByteArray numbered(int n) { return "line " + QByteArray::number(n) + "\r\n"; }

// Reads lines "line <n>" and counts of dropped lines: every line in order, and each one dropped
// counted at the place where it would have been. How many lines are accounted for, and how many
// counts there were.
struct Sequence {
    int accounted = 0;
    int counts = 0;
    std::string fault;
};
Sequence readSequence(const QByteArray& text) {
    static const QByteArray kDropped = " line(s) could not be written to the log and were dropped";
    Sequence s;
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QByteArray& raw : lines) {
        if (!raw.endsWith('\r')) {
            s.fault = "a line without its end: " + raw.toStdString();
            return s;
        }
        const QByteArray line = raw.chopped(1);
        bool number = false;
        if (line.endsWith(kDropped)) {
            const int n = line.chopped(kDropped.size()).toInt(&number);
            if (!number || n <= 0) {
                s.fault = "a bad count: " + line.toStdString();
                return s;
            }
            s.accounted += n;
            ++s.counts;
        } else {
            const int n = line.startsWith("line ") ? line.mid(5).toInt(&number) : -1;
            if (!number || n != s.accounted) {
                s.fault = "line " + std::to_string(s.accounted) + " expected, read: " + line.toStdString();
                return s;
            }
            ++s.accounted;
        }
    }
    return s;
}

// More than the queue and the pipe hold together.
constexpr int kManyLines = 2 * DebugLog::kQueueBytes / 12;
// Writing them takes well under a second; a busy machine with sanitizers takes some more.
constexpr int kWritesMs = 20000;
// Ten times what the log promises: Close and the end's finishing give up on a write that has
// taken kStuckWriteMs.
constexpr int kNotHeldMs = 10 * DebugLog::kStuckWriteMs;

}  // namespace

TEST(DebugLog, LinesByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("civ.log");
    DebugLog log;
    ASSERT_TRUE(log.Open(path));
    log.WriteHeader(0, "1.25.0", 3, 19200, 8, 'N', 1, 0, 1, 1000);
    log.WriteEngineFrame(true, kRead, 6, 0);
    log.WriteEngineFrame(false, kOk, 6, 1);
    log.WriteFrameMessage(kFreq, 11);  // shares its line with the next entry
    log.WriteAnswer(kFreq, 11);
    log.WriteReceiveError();
    log.WriteCommandTimeout();
    log.WriteDrainTimeout();
    log.WriteTestReadTimeout();
    log.WriteMeasuredDelay(123);
    log.Close();
    const QByteArray expected =
        "RTX : 0\r\n"
        "Version : 1.25.0\r\n"
        "COM Port : COM3,19200,8,N,1 RTS=0 DTR=1\r\n"
        "Delay : 1000ms\r\n"
        "TX:FEFE94E003FD - flagFB=0\r\n"
        "RX:FEFEE094FBFD - flagFB=1\r\n"
        "RX:FEFEE0940300501914" "00FD "
        "RX:FEFEE0940300501914" "00FD\r\n"
        "RX:Error "
        "Timeout invio comando\r\n"
        "Timeout attesa svuotamento buffer nel test di velocit\xE0\r\n"
        "Timeout invio comando nel test di velocit\xE0\r\n"
        "\r\nTimeout calcolato:123ms\r\n";
    EXPECT_EQ(readAll(path), expected);
}

TEST(DebugLog, ClosedOrUncreatableLogWritesNothing) {
    QTemporaryDir dir;
    DebugLog log;
    EXPECT_FALSE(log.Open(""));
    EXPECT_FALSE(log.Open(dir.filePath("no/such/folder/civ.log")));
    EXPECT_FALSE(log.IsOpen());
    log.WriteEngineFrame(true, kRead, 6, 0);  // no crash, nothing written
    log.WriteCommandTimeout();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DebugLog, SecondOpenEmptiesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("civ.log");
    DebugLog log;
    ASSERT_TRUE(log.Open(path));
    log.WriteHeader(1, "v", 1, 9600, 8, 'N', 1, 1, 1, 1000);
    ASSERT_TRUE(log.Open(path));  // a second set-up: a fresh log
    log.WriteHeader(0, "v", 2, 4800, 8, 'E', 2, 0, 0, 1000);
    log.Close();
    EXPECT_EQ(readAll(path), QByteArray("RTX : 0\r\nVersion : v\r\nCOM Port : COM2,4800,8,E,2 RTS=0 DTR=0\r\nDelay : 1000ms\r\n"));
}

TEST(DebugLog, FormatterTranslatesTheTranslatableLinesOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("civ.log");
    DebugLog log;
    log.SetFormatter([](const QString& format, const QVariantList& args) {
        QString f = format;
        f.replace("Timeout invio comando", "Command timeout");
        f.replace("Delay : %dms", "Wait: %d ms");
        return DebugLog::FormatPlain(f, args);
    });
    ASSERT_TRUE(log.Open(path));
    log.WriteCommandTimeout();
    log.WriteEngineFrame(true, kRead, 6, 1);
    log.WriteHeader(0, "v", 1, 9600, 8, 'N', 1, 0, 0, 250);
    log.Close();
    EXPECT_EQ(readAll(path), QByteArray("Command timeout\r\nTX:FEFE94E003FD - flagFB=1\r\n"
                                        "RTX : 0\r\nVersion : v\r\nCOM Port : COM1,9600,8,N,1 RTS=0 DTR=0\r\nWait: 250 ms\r\n"));
}

TEST(DebugLog, FormatPlain) {
    struct Case {
        const char* format;
        QVariantList args;
        const char* out;
    } cases[] = {
        {"%02X", {10}, "0A"},
        {"%d%%", {50}, "50%"},
        {"%5d|%-4d|%05d", {42, 7, -3}, "   42|7   |-0003"},
        {"%c%s", {int('N'), QString("ab")}, "Nab"},
        {"%d %s", {}, "0 "},  // missing arguments: 0 and empty
        {"%q", {1}, "%q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugLog::FormatPlain(c.format, c.args), QString::fromLatin1(c.out)) << c.format;
}

TEST(DebugLog, LinesOfThreadsNeverInterleave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("civ.log");
    DebugLog log;
    ASSERT_TRUE(log.Open(path));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 300; ++i) {
                if (t % 2)
                    log.WriteAnswer(kFreq, 11);
                else
                    log.WriteEngineFrame(true, kRead, 6, 0);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    log.Close();
    const QList<QByteArray> lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 1201);  // 1200 lines and the empty rest after the last LF
    for (int i = 0; i < 1200; ++i) {
        const QByteArray& l = lines[i];
        ASSERT_TRUE(l == "TX:FEFE94E003FD - flagFB=0\r" || l == "RX:FEFEE094030050191400FD\r") << l.constData();
    }
}

TEST(DebugLog, AFileThatTakesNoWritesHoldsNoWriterNorTheClose) {
    QTemporaryDir dir;
    Fifo fifo(dir.filePath("fifo"));
    ASSERT_TRUE(fifo.ok) << "no FIFO of one page";
    const auto letGo = [&fifo] { fifo.read(Fifo::Pace::Full); };
    DebugLog log;
    ASSERT_TRUE(log.Open(dir.filePath("fifo")));

    // The writers (the engine's thread among them) each queue their line, or count it, and go on.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(returnsWithin(
        kWritesMs, [&log] { for (int i = 0; i < kManyLines; ++i) log.WriteRaw(numbered(i)); }, letGo))
        << "the writers waited for the file";
    std::printf("%d lines written in %lld ms\n", kManyLines, static_cast<long long>(clock.elapsed()));
    ASSERT_TRUE(waitUntil(logThreadWaitsInItsWrite, 5000)) << fifo.waiting() << " bytes in the pipe";

    // Neither an end's finishing of the open files nor the close waits for the stuck write, nor
    // does a new log.
    clock.restart();
    EXPECT_TRUE(returnsWithin(kNotHeldMs, [] { vyx::endledger::finishFiles(); }, letGo));
    EXPECT_TRUE(returnsWithin(kNotHeldMs, [&log] { log.Close(); }, letGo));
    EXPECT_FALSE(log.IsOpen());
    const QString next = dir.filePath("next.log");
    EXPECT_TRUE(returnsWithin(kNotHeldMs, [&] { EXPECT_TRUE(log.Open(next)); }, letGo));
    std::printf("end's finishing, close and open: %lld ms\n", static_cast<long long>(clock.elapsed()));
    log.WriteEngineFrame(true, kRead, 6, 0);
    log.Close();
    EXPECT_EQ(readAll(next), QByteArray("TX:FEFE94E003FD - flagFB=0\r\n"));

    // Once the file takes writes again, what was queued goes in, then the count of the dropped
    // lines, and the file is closed.
    fifo.read(Fifo::Pace::Full);
    ASSERT_TRUE(waitUntil([&] { return fifo.writerGone(); }, 30000)) << "the old log was never closed";
    const Sequence s = readSequence(fifo.bytes());
    EXPECT_EQ(s.fault, "");
    EXPECT_EQ(s.accounted, kManyLines);
    EXPECT_EQ(s.counts, 1);
}

TEST(DebugLog, DroppedLinesAreCountedWhereTheyWouldHaveBeen) {
    QTemporaryDir dir;
    Fifo fifo(dir.filePath("fifo"));
    ASSERT_TRUE(fifo.ok) << "no FIFO of one page";
    DebugLog log;
    ASSERT_TRUE(log.Open(dir.filePath("fifo")));
    int written = 0;
    const auto write = [&](int lines) {
        return returnsWithin(
            kWritesMs, [&] { for (int i = 0; i < lines; ++i) log.WriteRaw(numbered(written++)); },
            [&fifo] { fifo.read(Fifo::Pace::Full); });
    };
    ASSERT_TRUE(write(kManyLines)) << "the writers waited for the file";
    // The file takes writes again, slowly and then at once, while lines come: some are taken
    // while others are still queued, some dropped again.
    fifo.read(Fifo::Pace::Slow);
    ASSERT_TRUE(waitUntil([&] { return !fifo.bytes().isEmpty(); }, 5000));
    ASSERT_TRUE(write(2000));
    fifo.read(Fifo::Pace::Full);
    ASSERT_TRUE(write(2000));
    log.Close();
    ASSERT_TRUE(waitUntil([&] { return fifo.writerGone(); }, 30000)) << "the log was never closed";
    const Sequence s = readSequence(fifo.bytes());
    EXPECT_EQ(s.fault, "");
    EXPECT_EQ(s.accounted, written);
    EXPECT_GE(s.counts, 1);
}

// A file that takes writes slowly (a page each 20 ms) holds all that was written once the close
// or an end's finishing of the open files returns.
TEST(DebugLog, WhatWasWrittenIsInASlowFileOnceTheCloseOrTheEndReturns) {
    struct Case {
        const char* name;
        std::function<void(DebugLog&)> end;
    } cases[] = {
        {"the close", [](DebugLog& log) { log.Close(); }},
        {"an end that skips the shutdown", [](DebugLog&) { vyx::endledger::finishFiles(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Fifo fifo(dir.filePath("fifo"));
        ASSERT_TRUE(fifo.ok) << "no FIFO of one page";
        fifo.read(Fifo::Pace::Slow);
        DebugLog log;
        ASSERT_TRUE(log.Open(dir.filePath("fifo")));
        QByteArray all;
        for (int i = 0; i < 2500; ++i) {  // some 30 KiB: eight pages
            log.WriteRaw(numbered(i));
            all += numbered(i);
        }
        c.end(log);
        EXPECT_EQ(fifo.received(), all.size());
        fifo.read(Fifo::Pace::Full);
        log.Close();
        ASSERT_TRUE(waitUntil([&] { return fifo.writerGone(); }, 10000));
        EXPECT_EQ(fifo.bytes(), all);
    }
}
