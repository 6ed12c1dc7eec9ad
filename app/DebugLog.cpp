/*
 * Writes the debug log. Callers on any thread format a line, and WriteRaw hands its bytes to the
 * Writer of the open file, whose own detached thread writes them so that no caller waits on the
 * disk. Open creates the file, starts that thread and registers a drain with the end ledger; Close
 * removes that entry, stops the Writer taking lines and waits a bounded time for it to finish. The
 * Writer is shared by the log, its thread and the ledger entry, so it outlives a Close that gives
 * up waiting. Text goes through a settable formatter, which is FormatPlain by default.
 */
#include "app/DebugLog.h"

#include "platform/EndLedger.h"
#include "platform/ProgramThread.h"
#include "shared/TextCodec.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <system_error>
#include <utility>
#include <fcntl.h>
#include <unistd.h>

namespace vyx {

namespace {

using Clock = std::chrono::steady_clock;

// Writes all of `bytes`; what a failing write leaves is lost (write errors of the log are not
// handled).
void writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    std::size_t left = std::size_t(bytes.size());
    // A partial write continues from where it stopped, and EINTR retries the write; a zero return
    // or any other error ends it.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n > 0) {
            data += n;
            left -= std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

}  // namespace

// The file of one Open and the thread that writes it. The log, the thread and the end's list of
// open files share it; the thread alone touches the file, and closes it.
struct DebugLog::Writer {
    explicit Writer(int file) : fd(file) {}

    // Any thread: queues the line, or counts it when the queue is full.
    void put(const QByteArray& bytes) {
        std::lock_guard<std::mutex> l(mutex);
        // Once close has begun, lines are refused without being counted.
        if (closing) return;
        // The limit counts bytes still queued plus the batch being written, so a slow file makes
        // later lines drop instead of growing memory.
        if (queuedBytes + bytes.size() > kQueueBytes) {
            ++unsaid;
            return;
        }
        // Lines dropped earlier are reported just before this line, so the count lands where the
        // gap is.
        if (unsaid > 0) queueCountLocked();
        queue.push_back(bytes);
        queuedBytes += bytes.size();
        // Remembered so that the count line can first end a line left open, such as the text of
        // WriteFrameMessage, which has no line end.
        lineOpen = !bytes.endsWith('\n');
        wake.notify_one();
    }

    // The count of the lines dropped since the last one queued, on a line of its own.
    void queueCountLocked() {
        // The count line itself is queued without the size check.
        QByteArray line = lineOpen ? "\r\n" : "";
        line += QByteArray::number(unsaid) + " line(s) could not be written to the log and were dropped\r\n";
        queuedBytes += line.size();
        queue.push_back(std::move(line));
        unsaid = 0;
        lineOpen = false;
    }

    // The log's thread: writes the lines in order until the log is closed and all is written,
    // then closes the file.
    void run() {
        std::unique_lock<std::mutex> l(mutex);
        for (;;) {
            // Drops with no later line still get their count written once the queue runs dry.
            if (queue.empty() && unsaid > 0) queueCountLocked();
            if (queue.empty()) {
                // The file is closed only after everything queued before the close has been
                // written.
                if (closing) break;
                wake.wait(l, [this] { return !queue.empty() || unsaid > 0 || closing; });
                continue;
            }
            // Whole lines, as many as a pipe takes in one piece (one line alone when longer).
            QByteArray batch = std::move(queue.front());
            queue.pop_front();
            // For example, pieces of 100, 3000 and 2000 bytes with a PIPE_BUF of 4096 go out as
            // 3100 bytes, then 2000.
            while (!queue.empty() && batch.size() + queue.front().size() <= PIPE_BUF) {
                batch += queue.front();
                queue.pop_front();
            }
            writing = true;
            writeSince = Clock::now();
            // The mutex is released during the write, so put never waits for the file.
            l.unlock();
            writeAll(fd, batch);
            l.lock();
            writing = false;
            // Room in the queue budget frees up only after the bytes have been written.
            queuedBytes -= batch.size();
            progress.notify_all();
        }
        ::close(fd);
        closed = true;
        progress.notify_all();
    }

    // Waits until `done`, at most `waitMs`, and no longer once the thread has been in one write
    // for kStuckWriteMs. True when `done`.
    template <class Done>
    bool waitFor(std::unique_lock<std::mutex>& l, Done done, int waitMs) {
        const auto stuck = std::chrono::milliseconds(kStuckWriteMs);
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            if (done()) return true;
            const auto now = Clock::now();
            if (now >= deadline || (writing && now - writeSince >= stuck)) return false;
            // Sleeps until the deadline or until the moment a running write would count as stuck.
            // With no write running, it rechecks after at most kStuckWriteMs.
            progress.wait_until(l, std::min(deadline, writing ? writeSince + stuck : now + stuck));
        }
    }

    // What is queued is written (the file stays open).
    bool drain(int waitMs) {
        std::unique_lock<std::mutex> l(mutex);
        // Done once nothing is queued, no count is pending and no write is running, or once the
        // file is already closed.
        return waitFor(l, [this] { return closed || (queue.empty() && unsaid == 0 && !writing); }, waitMs);
    }

    // No line is taken any more; what is queued is written, then the file closed.
    bool close(int waitMs) {
        std::unique_lock<std::mutex> l(mutex);
        closing = true;
        wake.notify_one();
        // A false return leaves the thread running; it still writes the rest and closes the file,
        // and its own shared pointer keeps the Writer alive.
        return waitFor(l, [this] { return closed; }, waitMs);
    }

    // Guards every field below except fd, which only the thread uses.
    std::mutex mutex;
    std::condition_variable wake;      // the thread: a line, a count or the close
    std::condition_variable progress;  // the waits: a write done, the file closed
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0;  // queued and being written
    int unsaid = 0;             // dropped since the last line queued
    bool lineOpen = false;      // the last piece queued did not end its line
    bool closing = false;
    bool closed = false;
    bool writing = false;
    Clock::time_point writeSince;
    const int fd;
};

DebugLog::DebugLog() = default;

DebugLog::~DebugLog() { Close(); }

QString DebugLog::FormatPlain(const QString& format, const QVariantList& args) {
    QString out;
    int next = 0;
    const int n = int(format.size());
    // Expands a printf-like subset: the flags -0+ #, a width, skipped length modifiers, and the
    // conversions d i u x X c s and %. Each conversion except % takes the next argument. Past the
    // end of args it gets an empty QVariant, which prints 0 or an empty text.
    for (int i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        int j = i + 1;
        bool zero = false, left = false;
        while (j < n && QStringLiteral("-0+ #").contains(format.at(j))) {
            zero |= format.at(j) == QLatin1Char('0');
            left |= format.at(j) == QLatin1Char('-');
            ++j;
        }
        int width = 0;
        while (j < n && format.at(j).isDigit())
            width = width * 10 + format.at(j++).digitValue();
        while (j < n && QStringLiteral("hlLqjzt").contains(format.at(j)))
            ++j;
        // A specifier cut off by the end of the format is copied as it stands.
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const QChar conv = format.at(j);
        QString piece;
        const QVariant arg = next < args.size() ? args.at(next) : QVariant();
        switch (conv.toLatin1()) {
        case '%': piece = QStringLiteral("%"); break;
        case 'd': case 'i': piece = QString::number(arg.toLongLong()); ++next; break;
        case 'u': piece = QString::number(arg.toULongLong()); ++next; break;
        case 'x': piece = QString::number(arg.toULongLong(), 16); ++next; break;
        case 'X': piece = QString::number(arg.toULongLong(), 16).toUpper(); ++next; break;
        // Only the low byte is used, read as a Latin-1 character.
        case 'c': piece = QChar(arg.toInt() & 0xFF); ++next; break;
        case 's': piece = arg.toString(); ++next; break;
        default: piece = format.mid(i, j - i + 1); break;  // unknown: kept as it stands
        }
        // Zero fill applies only to numeric conversions without '-', and a minus sign stays in
        // front: "%05d" of -42 gives "-0042", and "%02X" of 5 gives "05".
        if (piece.size() < width) {
            const bool numeric = QStringLiteral("diuxX").contains(conv);
            const QChar fill = (zero && !left && numeric) ? QLatin1Char('0') : QLatin1Char(' ');
            if (left)
                piece = piece.leftJustified(width, QLatin1Char(' '));
            else if (fill == QLatin1Char('0') && piece.startsWith(QLatin1Char('-')))
                piece = QLatin1Char('-') + piece.mid(1).rightJustified(width - 1, fill);
            else
                piece = piece.rightJustified(width, fill);
        }
        out += piece;
        i = j;
    }
    return out;
}

void DebugLog::SetFormatter(Formatter formatter) {
    std::lock_guard<std::mutex> guard(lock_);
    formatter_ = std::move(formatter);
}

QString DebugLog::format(const QString& fmt, const QVariantList& args) const {
    // The formatter is copied under lock_ and called outside it, so it runs without lock_ held,
    // and a concurrent SetFormatter does not affect this call.
    Formatter f;
    {
        std::lock_guard<std::mutex> guard(lock_);
        f = formatter_;
    }
    return f ? f(fmt, args) : FormatPlain(fmt, args);
}

bool DebugLog::Open(const QString& path) {
    // Any earlier file is closed first and the path is cleared, so a failed Open leaves the log
    // closed with an empty Path.
    Close();
    {
        std::lock_guard<std::mutex> guard(lock_);
        path_.clear();
    }
    if (path.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    auto writer = std::make_shared<Writer>(fd);
    try {
        // The thread holds its own reference to the Writer and is detached. If it cannot start, no
        // thread will close the descriptor, so the catch closes it.
        startProgramThread("vyx-debuglog", [writer] { writer->run(); }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
        return false;
    }
    // The ledger entry's callback drains the queue, waiting at most kCloseWaitMs, without closing
    // the file.
    const std::uint64_t entry = endledger::addFile("the debug log", [writer] { writer->drain(kCloseWaitMs); });
    std::lock_guard<std::mutex> guard(lock_);
    writer_ = std::move(writer);
    endEntry_ = entry;
    path_ = path;
    return true;
}

void DebugLog::Close() {
    std::shared_ptr<Writer> writer;
    std::uint64_t entry = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Taken out under lock_, so later WriteRaw calls see no writer at once; the wait then runs
        // without lock_ held.
        writer = std::move(writer_);
        entry = std::exchange(endEntry_, 0);
    }
    // Nothing to do when the log was never opened or is already closed.
    if (!writer)
        return;
    endledger::remove(entry);
    writer->close(kCloseWaitMs);
}

bool DebugLog::IsOpen() const {
    std::lock_guard<std::mutex> guard(lock_);
    return writer_ != nullptr;
}

QString DebugLog::Path() const {
    std::lock_guard<std::mutex> guard(lock_);
    return path_;
}

void DebugLog::WriteRaw(const QByteArray& bytes) {
    // put only queues and never waits on the file, so holding lock_ across it stays short.
    std::lock_guard<std::mutex> guard(lock_);
    if (!writer_ || bytes.isEmpty())
        return;
    writer_->put(bytes);
}

QByteArray DebugLog::hex(const std::uint8_t* frame, int length) {
    // Uppercase hex with no separators, so 01 AB gives "01AB"; the result is empty for a null
    // frame or a length of 0 or less.
    QByteArray out;
    if (frame && length > 0)
        out = QByteArray(reinterpret_cast<const char*>(frame), length).toHex().toUpper();
    return out;
}

void DebugLog::WriteHeader(int rigModel, const QString& version, int comPort, int baud, int dataBits, char parity,
                           int stopBits, int rtsControl, int dtrControl, int delayMs) {
    if (!IsOpen())
        return;
    // Each header line goes through format, so a formatter may replace its text. By default the
    // port line reads, for example, "COM Port : COM3,19200,8,N,1 RTS=1 DTR=1".
    QString text = format(QStringLiteral("RTX : %d\r\n"), {rigModel});
    text += format(QStringLiteral("Version : %s\r\n"), {version});
    // Parity passes through unsigned char so that '%c' prints the letter.
    text += format(QStringLiteral("COM Port : COM%d,%d,%d,%c,%d RTS=%d DTR=%d\r\n"),
                   {comPort, baud, dataBits, int(std::uint8_t(parity)), stopBits, rtsControl, dtrControl});
    text += format(QStringLiteral("Delay : %dms\r\n"), {delayMs});
    WriteRaw(vyx::encodeText(text));
}

void DebugLog::WriteEngineFrame(bool sent, const std::uint8_t* frame, int length, int expectOk) {
    if (!IsOpen())
        return;
    // Built directly in ASCII, without the formatter.
    QByteArray line = sent ? "TX:" : "RX:";
    line += hex(frame, length);
    line += " - flagFB=" + QByteArray::number(expectOk) + "\r\n";
    WriteRaw(line);
}

void DebugLog::WriteAnswer(const std::uint8_t* frame, int length) {
    if (!IsOpen())
        return;
    // Each byte goes through format as "%02X", unlike the direct hex of the other frame lines.
    QString line = QStringLiteral("RX:");
    for (int i = 0; i < length; ++i)
        line += format(QStringLiteral("%02X"), {int(frame[i])});
    line += QStringLiteral("\r\n");
    WriteRaw(vyx::encodeText(line));
}

void DebugLog::WriteFrameMessage(const std::uint8_t* frame, int length) {
    if (!IsOpen())
        return;
    // No line end, so the next piece written continues this line.
    WriteRaw("RX:" + hex(frame, length) + " ");
}

void DebugLog::WriteReceiveError() { WriteRaw("RX:Error "); }

void DebugLog::WriteCommandTimeout() {
    // The timeout lines go through format with no arguments, so a formatter can replace their
    // text.
    if (IsOpen())
        WriteRaw(vyx::encodeText(format(QStringLiteral("Timeout invio comando\r\n"), {})));
}

void DebugLog::WriteDrainTimeout() {
    if (IsOpen())
        WriteRaw(
            vyx::encodeText(format(QStringLiteral("Timeout attesa svuotamento buffer nel test di velocit\u00e0\r\n"), {})));
}

void DebugLog::WriteTestReadTimeout() {
    if (IsOpen())
        WriteRaw(vyx::encodeText(format(QStringLiteral("Timeout invio comando nel test di velocit\u00e0\r\n"), {})));
}

void DebugLog::WriteMeasuredDelay(int totalMs) {
    // Starts with a line break, which ends any line left open by earlier frame text.
    if (IsOpen())
        WriteRaw(vyx::encodeText(format(QStringLiteral("\r\nTimeout calcolato:%dms\r\n"), {totalMs})));
}

void DebugLog::WriteCommandDropped(const std::uint8_t* frame, int length, int transmissions) {
    // A frame 01 02 dropped after 3 transmissions gives "DROP:0102 - not answered after 3
    // transmissions".
    if (IsOpen())
        WriteRaw("DROP:" + hex(frame, length) + " - not answered after " + QByteArray::number(transmissions) +
                 " transmissions\r\n");
}

void DebugLog::WriteQueueFull(const std::uint8_t* frame, int length) {
    if (IsOpen())
        WriteRaw("DROP:" + hex(frame, length) + " - send queue full\r\n");
}

}  // namespace vyx
