#pragma once
// The default serial engine (Setup\PortaModo 0): a listener thread waits for received bytes and
// reads them in blocks into the frame assembly; the writer waits for each frame to go out.
#include "app/SerialFrameRing.h"
#include "app/SerialTty.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace vyx {

class CSerialEx : public CivTransport {
public:
    CSerialEx();
    ~CSerialEx() override;
    CSerialEx(const CSerialEx&) = delete;
    CSerialEx& operator=(const CSerialEx&) = delete;

    // Opens the port with its line settings, DTR and RTS; the listener is not started. False
    // (and the port closed) on the first failing step; stop bits other than 1 and 2 are refused.
    bool OpenCiv(SerialOwner* owner, int port, int baud, char parity, int dataBits, int stopBits,
                 int ignored1, int ignored2, int rtsControl, int dtrControl);
    // 0 on success, else an error code (also kept as the last error).
    long StartListener();
    // Stops the listener; timeoutMs -1 waits without limit.
    long StopListener(int timeoutMs = -1);
    long Close();
    // Writes one frame and waits until it went out.
    long Write(const std::uint8_t* bytes, int length);
    long SetDtrControl(int value);
    // CivTransport: the command engine writes its frames here.
    bool SendFrame(const std::uint8_t* frame, int length) override { return Write(frame, length) == 0; }
    long SetRtsControl(int value);
    long GetLastError() const { return lastError_; }

    bool IsOpen() const { return tty_.isOpen(); }
    bool IsListening() const { return listening_; }
    int portNumber() const { return portNumber_; }
    const TtyDevice& device() const { return tty_; }

    static constexpr int kReadBlock = 100;
    static constexpr int kWriteTimeoutMs = 5000;

private:
    void listener();
    // Reads what the line holds into the frame assembly; the number of bytes taken.
    int readQueued();

    CivFrameRing ring_;
    TtyDevice tty_;
    SerialOwner* owner_ = nullptr;
    int portNumber_ = 0;
    std::thread thread_;
    std::atomic<bool> listening_{false};
    std::atomic<bool> stop_{false};
    int stopFd_ = -1;
    std::atomic<long> lastError_{0};
    std::mutex writeMutex_;
    // The frame written last, for the listener (its echo comes back).
    std::mutex writtenMutex_;
    std::array<std::uint8_t, CivFrameRing::kSlotSize> written_{};
    int writtenLength_ = 0;
    std::atomic<bool> wrotePending_{false};
};

}  // namespace vyx
