#pragma once
// A termios tty used by both serial engines, and the mapping from the program's COM numbers to
// device paths.
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace vyx {

// Line-control values of the DTR and RTS settings: 0 off, 1 on, 2 handshake, 3 (RTS) toggle.
enum : int { LINE_CONTROL_OFF = 0, LINE_CONTROL_ON = 1, LINE_CONTROL_HANDSHAKE = 2, LINE_CONTROL_TOGGLE = 3 };

class TtyDevice {
public:
    TtyDevice() = default;
    ~TtyDevice();
    TtyDevice(const TtyDevice&) = delete;
    TtyDevice& operator=(const TtyDevice&) = delete;

    // Opens the device exclusively, raw, non-blocking. 0 or the errno.
    int open(const QString& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    QString path() const { return path_; }

    // Baud rate, parity letter (N O E M S), data bits 5..8, stop bits 1 or 2. 0 or EINVAL/errno.
    int setLine(int baud, char parity, int dataBits, int stopBits);
    // DTR / RTS line control (values above; only the low two bits count). 0 or the errno. A device
    // without modem lines (a pseudo-terminal) keeps the state without error.
    int setDtrControl(int value);
    int setRtsControl(int value);
    // The settings last applied (a pseudo-terminal keeps only speed and stop bits of them).
    struct Line { int baud = 0; char parity = 'N'; int dataBits = 8; int stopBits = 1; };
    Line line() const { return line_; }
    int dtrControl() const { return dtr_; }
    int rtsControl() const { return rts_; }
    // Whether the line is raised: true for on and handshake.
    bool dtrRaised() const { return dtr_ != LINE_CONTROL_OFF; }
    bool rtsRaised() const { return rts_ != LINE_CONTROL_OFF; }

    int bytesQueued() const;
    // How long one byte takes on the line with the settings last applied (start, data, parity and
    // stop bits), in microseconds; 200 before any were applied. Safe from any thread.
    long byteMicros() const { return byteUs_.load(std::memory_order_relaxed); }
    // The time `bytes` take on the line, and half a byte more: a driver hands the last byte on a
    // little after it has left the wire.
    std::chrono::microseconds lineTime(int bytes) const {
        const long byteUs = byteMicros();
        return std::chrono::microseconds(bytes * byteUs + byteUs / 2);
    }
    // Writes all bytes and waits until they left, at most timeoutMs. 0 or the errno (ETIMEDOUT).
    int writeAll(const std::uint8_t* bytes, int length, int timeoutMs);
    void flushOutput();
    void flushBoth();

    // The termios speed constant of a baud rate; 0 when the rate is not supported.
    static unsigned speedCode(int baud);

private:
    int setModemLine(int bit, bool raised);

    int fd_ = -1;
    QString path_;
    int dtr_ = LINE_CONTROL_OFF;
    int rts_ = LINE_CONTROL_OFF;
    Line line_;
    std::atomic<long> byteUs_{200};
};

// A serial port of the system, with the COM number the program gives it.
struct SystemSerialPort {
    int comNumber = 0;
    QString portName;      // "COM3"
    QString devicePath;    // "/dev/ttyUSB0"
    QString description;   // what the system says of the device; may be empty
    QString enumerator;    // the bus the device hangs on ("usb", "platform", ...); may be empty
};

// COM numbers: a path the user set for a number wins (a pseudo-terminal, or a fixed device);
// otherwise the system's ports are numbered from COM1 in a stable order, USB and ACM adapters
// first (natural order of their names), then the other ports.
class SerialPortMap {
public:
    // Where user paths come from (the settings); returns an empty text for a number without one.
    using UserPathSource = std::function<QString(int comNumber)>;
    static void setUserPathSource(UserPathSource source);
    // Paths set in this process (tests, the pty tool's users); these win over the source.
    static void setUserPath(int comNumber, const QString& path);
    static void clearUserPaths();

    // The system's ports as the enumeration lists them; `devices` overrides the scan (tests).
    static QList<SystemSerialPort> systemPorts();
    static void setSystemDevicesForTest(const QList<SystemSerialPort>* devices);

    // The device path of a COM number; empty when there is none.
    static QString devicePath(int comNumber);
    // The user-set paths known in this process, by COM number.
    static QList<std::pair<int, QString>> userPaths();
};

}  // namespace vyx
