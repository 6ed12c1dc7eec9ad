#include "platform/Diagnostics.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyx {

namespace {

enum class Way {
    Unknown,  // not looked at yet
    Plain,    // a file or a device that takes a write without waiting for a reader
    OwnOpen,  // the terminal or pipe opened again without waiting
    Socket,   // a socket, written without waiting
    Polled,   // could not be opened again: written only when it takes a small write now
    None,     // nothing there
};

std::mutex g_mutex;
Way g_way = Way::Unknown;  // under g_mutex
int g_fd = -1;             // under g_mutex
// What standard error was when it was looked at (it may be replaced later: dup2 onto it).
dev_t g_dev = 0;           // under g_mutex
ino_t g_ino = 0;           // under g_mutex
int g_unsaid = 0;          // under g_mutex: dropped since the last count said
bool g_midLine = false;    // under g_mutex: a line was cut short; the next begins on a line of its own
std::atomic<int> g_dropped{0};

// Looks at standard error again when it is another file than last time.
void lookLocked() {
    struct stat st {};
    const bool there = ::fstat(STDERR_FILENO, &st) == 0;
    if (g_way != Way::Unknown && there == (g_way != Way::None) && st.st_dev == g_dev && st.st_ino == g_ino) return;
    if (g_way == Way::OwnOpen) ::close(g_fd);
    g_fd = -1;
    g_dev = st.st_dev;
    g_ino = st.st_ino;
    if (!there) {
        g_way = Way::None;
        return;
    }
    if (S_ISSOCK(st.st_mode)) {
        g_way = Way::Socket;
        g_fd = STDERR_FILENO;
        return;
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
        // A file of its own on the same terminal or pipe: O_NONBLOCK there changes nothing for the
        // shell or the other programs that share standard error's.
        const int fd = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat again {};
        if (fd >= 0 && ::fstat(fd, &again) == 0 && again.st_dev == st.st_dev && again.st_ino == st.st_ino &&
            again.st_rdev == st.st_rdev) {
            g_way = Way::OwnOpen;
            g_fd = fd;
            return;
        }
        if (fd >= 0) ::close(fd);
        g_way = Way::Polled;
        g_fd = STDERR_FILENO;
        return;
    }
    g_way = Way::Plain;
    g_fd = STDERR_FILENO;
}

// Bytes written, without waiting for a reader.
qsizetype writeNowLocked(const QByteArray& bytes) {
    const char* data = bytes.constData();
    const std::size_t size = std::size_t(bytes.size());
    for (;;) {
        ssize_t n = -1;
        switch (g_way) {
        case Way::Socket:
            n = ::send(g_fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            break;
        case Way::Polled: {
            // A write no larger than PIPE_BUF into a pipe that reports room goes in whole.
            pollfd p{g_fd, POLLOUT, 0};
            if (size > PIPE_BUF || ::poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) return 0;
            n = ::write(g_fd, data, size);
            break;
        }
        case Way::Plain:
        case Way::OwnOpen:
            n = ::write(g_fd, data, size);
            break;
        default:
            return 0;
        }
        if (n >= 0) return qsizetype(n);
        if (errno != EINTR) return 0;
    }
}

}  // namespace

bool writeDiagnosticLine(QByteArrayView line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    lookLocked();
    QByteArray out;
    if (g_midLine) out += '\n';
    if (g_unsaid > 0)
        out += QByteArray(program_invocation_short_name) + ": " + QByteArray::number(g_unsaid) +
               " line(s) could not be written to standard error at once and were dropped\n";
    const qsizetype before = out.size();
    out += line;
    if (!out.endsWith('\n')) out += '\n';
    const qsizetype written = writeNowLocked(out);
    if (written == out.size()) {
        g_unsaid = 0;
        g_midLine = false;
        return true;
    }
    // The count went out whole: what is unsaid now is this line alone.
    if (written >= before) g_unsaid = 0;
    ++g_unsaid;
    ++g_dropped;
    if (written > 0) g_midLine = out.at(written - 1) != '\n';
    return false;
}

int droppedDiagnosticLines() { return g_dropped.load(); }

namespace {

void onToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    writeDiagnosticLine(qFormatLogMessage(type, context, message).toLocal8Bit());
}

}  // namespace

void installDiagnosticWriter() { qInstallMessageHandler(onToolkitMessage); }

}  // namespace vyx
