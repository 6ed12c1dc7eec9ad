/*
 * Implements TtyDevice on a POSIX file descriptor, and the process-wide map from COM numbers to
 * device paths. open takes the device exclusively and puts it in raw, non-blocking mode with flow
 * control off. setLine then sets speed and framing and derives the per-byte time that writeAll
 * uses while it waits for the output queue to drain. The modem-line setters go through
 * setModemLine, which tolerates devices without modem lines. The map functions share one mutex
 * over the user paths, the user path source and the test device list. devicePath looks first at
 * paths set in the process, then at the source, then at the numbered system ports.
 */
#include "app/SerialTty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vyx {

TtyDevice::~TtyDevice() { close(); }

// Any descriptor held before is closed first, so a reopen never leaks one. On failure fd_ stays -1
// and path_ keeps its old value.
int TtyDevice::open(const QString& path) {
    close();
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Falls back to ENOENT if errno is zero, so a failed open always returns non-zero.
    if (fd < 0) return errno ? errno : ENOENT;
    if (!::isatty(fd)) {
        ::close(fd);
        return ENOTTY;
    }
    // Exclusive like a COM port: no second opener, from this program or another one.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        // flock reports a lock held elsewhere as EWOULDBLOCK, which is passed on as EBUSY.
        return e == EWOULDBLOCK ? EBUSY : e;
    }
    ::ioctl(fd, TIOCEXCL);
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    ::cfmakeraw(&t);
    // CLOCAL ignores carrier detect and CREAD enables the receiver. Hardware and software flow
    // control are cleared, so only setRtsControl turns CRTSCTS on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // VMIN and VTIME at 0 make a read return at once with whatever is queued, which matches
    // O_NONBLOCK.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    fd_ = fd;
    path_ = path;
    return 0;
}

// Exclusivity is released before the close. Calling close twice is harmless because fd_ is reset
// to -1.
void TtyDevice::close() {
    if (fd_ >= 0) {
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
    }
    fd_ = -1;
}

// Only rates that have a termios constant are mapped. Any other rate, such as 14400, gives 0, and
// setLine turns that into EINVAL.
unsigned TtyDevice::speedCode(int baud) {
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    default: return 0;
    }
}

int TtyDevice::setLine(int baud, char parity, int dataBits, int stopBits) {
    if (fd_ < 0) return EBADF;
    const unsigned speed = speedCode(baud);
    if (speed == 0) return EINVAL;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return errno;
    // All size, parity and stop bits are cleared first, so a change from 7E2 to 8N1 keeps nothing
    // of the old framing.
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    switch (dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    case 8: t.c_cflag |= CS8; break;
    default: return EINVAL;
    }
    switch (parity) {
    case 'N': case 'n': break;
    case 'O': case 'o': t.c_cflag |= PARENB | PARODD; break;
    case 'E': case 'e': t.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is fixed: PARODD makes it always 1 (mark), and without PARODD it
    // is always 0 (space).
    case 'M': case 'm': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': case 's': t.c_cflag |= PARENB | CMSPAR; break;
    default: return EINVAL;
    }
    // Only 1 or 2 stop bits pass. Every check returns before tcsetattr, so invalid input leaves
    // the device untouched.
    if (stopBits == 2) {
        t.c_cflag |= CSTOPB;
    } else if (stopBits != 1) {
        return EINVAL;
    }
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return errno;
    // line_ and byteUs_ change only after the device has accepted the settings.
    line_ = {baud, char(std::toupper(parity)), dataBits, stopBits};
    // At 9600 baud 8N1 a byte takes 1+8+0+1 = 10 bits, so 1000000*10/9600 = 1041 us. At 1000000
    // baud it takes 10 us. The max keeps the value at least 1.
    const int bitsPerByte = 1 + dataBits + (line_.parity == 'N' ? 0 : 1) + stopBits;
    byteUs_ = std::max(1L, 1000000L * bitsPerByte / baud);
    return 0;
}

int TtyDevice::setModemLine(int bit, bool raised) {
    if (fd_ < 0) return EBADF;
    int bits = bit;
    // TIOCMBIS raises the lines in the mask and TIOCMBIC lowers them; the ioctl takes a pointer to
    // the mask.
    if (::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
        // Pseudo-terminals and some adapters have no modem lines: nothing to switch.
        if (errno == ENOTTY || errno == EINVAL) return 0;
        return errno;
    }
    return 0;
}

int TtyDevice::setDtrControl(int value) {
    // Only the low two bits count, so 4 acts as off and 5 as on. For DTR, handshake and toggle
    // raise the line just as on does.
    value &= 3;
    const int e = setModemLine(TIOCM_DTR, value != LINE_CONTROL_OFF);
    // The value is stored only when the switch succeeded, or when the device has no modem lines.
    if (e == 0) dtr_ = value;
    return e;
}

int TtyDevice::setRtsControl(int value) {
    value &= 3;
    if (fd_ < 0) return EBADF;
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) return errno;
    // Only handshake hands RTS to the driver's CRTSCTS flow control. Toggle is stored and raises
    // the line as on does.
    if (value == LINE_CONTROL_HANDSHAKE) {
        t.c_cflag |= CRTSCTS;
    } else {
        t.c_cflag &= ~CRTSCTS;
    }
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return errno;
    const int e = setModemLine(TIOCM_RTS, value != LINE_CONTROL_OFF);
    // rts_ changes only when both the termios change and the line switch succeeded.
    if (e == 0) rts_ = value;
    return e;
}

int TtyDevice::bytesQueued() const {
    if (fd_ < 0) return 0;
    int n = 0;
    // A failed FIONREAD counts as nothing queued, the same as a closed device.
    if (::ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

int TtyDevice::writeAll(const std::uint8_t* bytes, int length, int timeoutMs) {
    if (fd_ < 0) return EBADF;
    using Clock = std::chrono::steady_clock;
    // The one deadline covers both the write loop and the drain wait that follows it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int done = 0;
    while (done < length) {
        const ssize_t n = ::write(fd_, bytes + done, length - done);
        if (n > 0) {
            done += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EINTR retries at once. Any error other than EAGAIN is returned as it is. EAGAIN, or a
        // write of 0 bytes, falls through to poll for room.
        if (n < 0 && errno != EAGAIN) return errno;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // The clock is checked only while the driver refuses bytes, so a write that keeps making
        // progress runs until it stalls.
        if (left <= 0) return ETIMEDOUT;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, int(left));
        // An error or hang-up on the descriptor ends the write with EIO.
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return EIO;
    }
    // Wait until the bytes left the port (tcdrain without a time limit would block on a
    // stalled line).
    // The thread sleeps for the time the bytes still queued take on the line (at least 200 us),
    // instead of looking every 200 us for as long as a frame takes at a low baud rate.
    const long byteUs = byteMicros();
    for (;;) {
        int pending = 0;
        // TIOCOUTQ gives the bytes still in the output queue. If the ioctl fails, the wait ends as
        // though the queue had drained.
        if (::ioctl(fd_, TIOCOUTQ, &pending) != 0 || pending <= 0) break;
        if (Clock::now() >= deadline) return ETIMEDOUT;
        ::usleep(useconds_t(std::clamp(pending * byteUs, 200L, 100000L)));
    }
    return 0;
}

void TtyDevice::flushOutput() {
    // TCOFLUSH drops output not yet sent. TCIOFLUSH in flushBoth also drops received input that
    // has not been read.
    if (fd_ >= 0) ::tcflush(fd_, TCOFLUSH);
}

void TtyDevice::flushBoth() {
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
}

// ---- COM numbers ----

namespace {
// One mutex guards the three globals below. Functions copy what they need while holding it, and
// call the source and the system scan after releasing it.
std::mutex g_mapMutex;
SerialPortMap::UserPathSource g_userSource;
std::map<int, QString> g_userPaths;
// The list is not owned. It must outlive its use until it is reset to nullptr.
const QList<SystemSerialPort>* g_testDevices = nullptr;

QString enumeratorOf(const QString& deviceName) {
    // The sysfs subsystem link of the tty's device names its bus; for example, a link ending in
    // bus/usb gives "usb". A missing link gives an empty text.
    const QFileInfo sub(QStringLiteral("/sys/class/tty/%1/device/subsystem").arg(deviceName));
    const QString target = sub.symLinkTarget();
    return target.isEmpty() ? QString() : QFileInfo(target).fileName();
}

// Device names compare by their stem, then by the number they end in (ttyUSB2 before ttyUSB10).
bool naturalLess(const QString& a, const QString& b) {
    auto split = [](const QString& n) {
        int i = int(n.size());
        while (i > 0 && n.at(i - 1).isDigit()) --i;
        // "ttyUSB10" splits to ("ttyUSB", 10). A name without trailing digits gets -1, so it sorts
        // before the same stem with a number.
        return std::pair<QString, qlonglong>(n.left(i), i < n.size() ? n.mid(i).toLongLong() : -1);
    };
    return split(a) < split(b);
}

int adapterRank(const QString& name) {
    return (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("ttyACM"))) ? 0 : 1;
}
}  // namespace

void SerialPortMap::setUserPathSource(UserPathSource source) {
    std::lock_guard<std::mutex> l(g_mapMutex);
    g_userSource = std::move(source);
}

void SerialPortMap::setUserPath(int comNumber, const QString& path) {
    std::lock_guard<std::mutex> l(g_mapMutex);
    if (path.isEmpty()) {
        g_userPaths.erase(comNumber);
    } else {
        g_userPaths[comNumber] = path;
    }
}

void SerialPortMap::clearUserPaths() {
    std::lock_guard<std::mutex> l(g_mapMutex);
    g_userPaths.clear();
}

void SerialPortMap::setSystemDevicesForTest(const QList<SystemSerialPort>* devices) {
    std::lock_guard<std::mutex> l(g_mapMutex);
    g_testDevices = devices;
}

QList<SystemSerialPort> SerialPortMap::systemPorts() {
    QList<SystemSerialPort> ports;
    {
        std::lock_guard<std::mutex> l(g_mapMutex);
        if (g_testDevices) ports = *g_testDevices;
    }
    // A test list that is set but empty falls through to the real scan.
    if (ports.isEmpty()) {
        for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
            SystemSerialPort p;
            p.devicePath = info.systemLocation();
            p.description = info.description();
            // The manufacturer is put in front of the description unless the description already
            // contains it.
            if (!info.manufacturer().isEmpty() && !p.description.contains(info.manufacturer()))
                p.description = p.description.isEmpty() ? info.manufacturer()
                                                        : info.manufacturer() + QLatin1Char(' ') + p.description;
            p.enumerator = enumeratorOf(info.portName());
            ports.append(p);
        }
    }
    // ttyS0, ttyUSB10 and ttyUSB2 become COM1 ttyUSB2, COM2 ttyUSB10, COM3 ttyS0. The numbers
    // follow what is plugged in, so adding an adapter can shift the others.
    std::stable_sort(ports.begin(), ports.end(), [&](const SystemSerialPort& a, const SystemSerialPort& b) {
        const QString na = QFileInfo(a.devicePath).fileName();
        const QString nb = QFileInfo(b.devicePath).fileName();
        if (adapterRank(na) != adapterRank(nb)) return adapterRank(na) < adapterRank(nb);
        return naturalLess(na, nb);
    });
    for (int i = 0; i < ports.size(); ++i) {
        ports[i].comNumber = i + 1;
        ports[i].portName = QStringLiteral("COM%1").arg(i + 1);
    }
    return ports;
}

QList<std::pair<int, QString>> SerialPortMap::userPaths() {
    std::map<int, QString> all;
    UserPathSource source;
    {
        std::lock_guard<std::mutex> l(g_mapMutex);
        source = g_userSource;
        all = g_userPaths;
    }
    if (source) {
        // The source is asked for every number from 1 to 256 that has no in-process path, so
        // in-process paths win.
        for (int n = 1; n <= 256; ++n) {
            if (all.count(n)) continue;
            const QString p = source(n);
            if (!p.isEmpty()) all[n] = p;
        }
    }
    QList<std::pair<int, QString>> out;
    // std::map iterates by key, so the list comes out in ascending COM order.
    for (const auto& [n, p] : all) out.append({n, p});
    return out;
}

QString SerialPortMap::devicePath(int comNumber) {
    // Zero or a negative number gives an empty path without asking anything.
    if (comNumber <= 0) return {};
    UserPathSource source;
    {
        std::lock_guard<std::mutex> l(g_mapMutex);
        auto it = g_userPaths.find(comNumber);
        if (it != g_userPaths.end()) return it->second;
        source = g_userSource;
    }
    // The source runs after the non-recursive mutex is released, so a source may itself call into
    // the map.
    if (source) {
        const QString p = source(comNumber);
        if (!p.isEmpty()) return p;
    }
    // The fallback rescans and renumbers the system ports on every call.
    for (const SystemSerialPort& p : systemPorts())
        if (p.comNumber == comNumber) return p.devicePath;
    return {};
}

}  // namespace vyx
