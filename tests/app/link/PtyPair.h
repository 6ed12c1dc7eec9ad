#pragma once
// A pseudo-terminal for the serial engine tests: the engine opens the slave by its path (mapped
// to a COM number), the test plays the radio on the master.
#include "app/SerialFrameRing.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace linktest {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    QString slavePath() const { return slavePath_; }
    int master() const { return master_; }
    void write(const QByteArray& bytes);
    // Reads from the master until `count` bytes came or the time is up.
    QByteArray read(int count, int timeoutMs = 2000);
    void closeMaster();

private:
    int master_ = -1;
    int slaveKeep_ = -1;  // keeps the pty alive while the engine opens and closes it
    QString slavePath_;
};

// Collects what a port object hands its owner, from any thread.
class RecordingOwner : public vyx::SerialOwner {
public:
    struct Message { unsigned message; std::uintptr_t wParam; std::intptr_t lParam; };
    void sendCivFrame(const std::uint8_t* bytes, int length) override;
    void postSerialMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    bool waitFrames(int count, int timeoutMs = 30000);
    bool waitMessage(unsigned message, int timeoutMs = 2000);
    std::vector<QByteArray> frames();
    std::vector<Message> messages();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<QByteArray> frames_;
    std::vector<Message> messages_;
};

// Collects what the frame sink receives.
class RecordingSink : public vyx::CivFrameSink {
public:
    bool PushReceived(const std::uint8_t* frame, int length) override;
    bool waitFrames(int count, int timeoutMs = 30000);
    std::vector<QByteArray> frames();

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<QByteArray> frames_;
};

}  // namespace linktest
