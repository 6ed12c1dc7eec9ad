#pragma once
// The serial engine with its own event thread (Setup\PortaModo non-zero): one thread waits for
// port events, reads what the line holds into the frame assembly and does the writes handed to
// it.
#include "app/SerialFrameRing.h"
#include "app/SerialTty.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vyx {

class CSerialPort : public CivTransport {
public:
    CSerialPort();
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Non-zero when the port is open. Line settings that the device refuses leave the port open
    // and post WM_SERIAL_ERROR to the owner. `ignoredSize` is ignored (512-byte write buffer).
    int Open(SerialOwner* owner, int port, int baud, char parity, int dataBits, int stopBits,
             std::uint32_t eventMask, int ignoredSize, int rtsControl, int dtrControl);
    bool StartEventThread();
    // Hands the bytes to the event thread and waits at most 200 ms for the write (at most 512).
    void Write(const std::uint8_t* bytes, int length);
    bool SetRtsControl(int value);
    bool SetDtrControl(int value);
    // CivTransport: the command engine writes its frames here.
    bool SendFrame(const std::uint8_t* frame, int length) override { Write(frame, length); return isOpen(); }
    // Stops taking bytes from the port until the object is deleted.
    void SuspendEventThread();

    int portNumber() const { return portNumber_; }
    QString settingsText() const;
    const TtyDevice& device() const { return tty_; }
    bool isOpen() const { return tty_.isOpen(); }

    static constexpr int kWriteBufferSize = 512;
    static constexpr int kWriteWaitMs = 200;
    static constexpr int kWriteTimeoutMs = 5000;
    // Bytes taken from the line by one read.
    static constexpr int kReadBlock = 256;

private:
    void eventThread();
    // Posts the port events of the mask and reads what the line holds (EV_RXCHAR); 0 or the
    // errno of a failed read.
    int lineEvent(int& bytesRead);
    // Reads what the line holds into the frame assembly; 0 or the errno of a failed read.
    int readQueued(int& bytesRead);
    // When the rest of the frame under way will have come, after a read of `bytesRead` bytes,
    // the rest beginning to come at `from`; the clock's epoch when no frame is under way, its
    // length is unknown, or the read brought nothing.
    std::chrono::steady_clock::time_point restOfFrameDue(int bytesRead, std::chrono::steady_clock::time_point from) const;
    // Writes the frame handed over; when it began (the clock's epoch when the write failed).
    std::chrono::steady_clock::time_point doWrite();
    void post(unsigned message, std::uintptr_t wParam);
    void endThread();
    int applyLine();

    CivFrameRing ring_;
    std::thread thread_;
    mutable std::mutex lock_;
    std::atomic<bool> threadAlive_{false};
    std::atomic<bool> suspended_{false};
    int shutdownFd_ = -1;
    int writeFd_ = -1;
    std::mutex doneMutex_;
    std::condition_variable doneCv_;
    bool writeDone_ = false;
    TtyDevice tty_;
    QString settingsText_;
    SerialOwner* owner_ = nullptr;
    int portNumber_ = 0;
    std::uint8_t writeBuffer_[kWriteBufferSize] = {};
    int writeLength_ = 0;
    std::uint32_t eventMask_ = 0;
    int baud_ = 0;
    char parity_ = 'N';
    int dataBits_ = 8;
    int stopBits_ = 1;
};

}  // namespace vyx
