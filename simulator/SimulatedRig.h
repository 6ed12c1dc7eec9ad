#pragma once
// The simulated transceiver: an IC-7000 or IC-7100 that speaks CI-V in process.
//
// Bytes from the controller go in through feed() (or SendFrame(), the CivTransport side);
// bytes the radio puts on the line come out through an output handler, a frame sink, or the
// pull API takeOutput()/waitForOutput(). The line is the one-wire CI-V bus: with echo on every
// byte the controller sends comes back to it before the radio's answer.
//
// Timing: with a byte time (setBaudRate or setByteTimeUs) and/or a turnaround delay the output
// is delivered by the simulator's own delivery thread at the moment each byte would have left
// the line; without either it is delivered at once, on the thread that called feed(), after
// the simulator released its lock, unless output timed before still waits (the timing was
// turned off meanwhile): it then follows that output, as a radio answers in the order it was
// asked.
//
// The state the program reads and sets is kept in RigState; the five memory banks hold the
// data blocks of 1A 00. Every complete frame seen on the line is recorded for tests.
//
// All public members are thread-safe. Handlers and sinks are called without any lock held.
#include "app/CivTransport.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vyxsim {

enum class RigModel { IC7000 = 0, IC7100 = 1 };

constexpr std::uint8_t kAddressIC7000 = 0x70;
constexpr std::uint8_t kAddressIC7100 = 0x88;
constexpr std::uint8_t kControllerAddress = 0xE0;

// Faults on request. Each applies to the next `count` frames addressed to the radio
// (count -1: until cleared).
enum class Fault {
    None,
    Silence,  // frames are received (and echoed) but never answered
    Refuse,   // every frame is answered FA
    LoseFd,   // the answer goes out without its closing FD
    Noise,    // stray bytes (not FE) on the line before the answer
    JamFc,    // the answer is replaced by a jam of FC bytes
};

// The noise bytes the Noise fault sends before an answer.
inline const QByteArray kNoiseBytes = QByteArray::fromHex("0012a5ff33");
// The jam the JamFc fault sends in place of an answer.
inline const QByteArray kJamBytes = QByteArray::fromHex("fcfcfcfc");

struct RigState {
    // Frequencies in Hz, mode code and filter 1-3 of each VFO.
    int vfoFrequency[2] = {14195000, 7050000};
    std::uint8_t vfoMode[2] = {0x01, 0x00};
    std::uint8_t vfoFilter[2] = {1, 2};
    int activeVfo = 0;          // 0 VFO A, 1 VFO B
    bool memoryMode = false;    // 08 selects memory mode, 07 the VFO mode
    int memoryBank = 1;         // 1-5 (A-E)
    int memoryNumber = 1;       // selected memory
    int lowerEdge = 30000;      // band edges of 02
    int upperEdge = 470000000;
    bool split = false;
    std::uint8_t duplex = 0x10; // 0F: 10 simplex, 11 DUP-, 12 DUP+
    int offsetHundredHz = 6000; // duplex offset in units of 100 Hz (0D / 0C), 600 kHz
    std::uint8_t attenuator = 0x00;  // 11: 00 off, 12 on
    std::uint8_t tuningStep = 0x00;  // 10
    int scan = 0;                    // last 0E sub-command (00 = stopped)
    std::map<std::uint8_t, int> levels;           // 14 sub -> 0-255
    std::map<std::uint8_t, int> meters;           // 15 sub -> 0-255 (15 01: 0 closed, 1 open)
    std::map<std::uint8_t, std::uint8_t> functions;  // 16 sub -> value
    std::uint8_t toneData[3][3] = {{0x00, 0x08, 0x85}, {0x00, 0x08, 0x85}, {0x00, 0x00, 0x23}};  // 1B 00, 01, 02
    bool transmitting = false;  // 1C 00
    bool tunerOn = false;       // 1C 01
    std::uint8_t filterWidth = 0x40;   // 1A 03 (BCD index)
    std::uint8_t agcTimeConstant = 0x05;  // 1A 04
    std::uint8_t txBandwidth = 0x01;   // 1A 06 of the IC-7000
    std::uint8_t dataMode = 0x00;      // 1A 06 of the IC-7100: data mode 00-03 and its filter 00-03
    std::uint8_t dataFilter = 0x00;
    std::uint8_t filterShape = 0x00;   // 1A 07
    std::map<std::uint16_t, QByteArray> setModeItems;  // 1A 05: item bytes (0xHHLL as sent) -> value bytes
    std::map<std::uint16_t, QByteArray> bandStack;     // 1A 01: (band << 8 | register) -> data after band, register
    std::map<std::uint8_t, QByteArray> keyerMemories;  // 1A 02: memory -> text bytes

    int frequency() const { return vfoFrequency[activeVfo]; }
    std::uint8_t mode() const { return vfoMode[activeVfo]; }
    std::uint8_t filter() const { return vfoFilter[activeVfo]; }
};

struct Counters {
    int framesReceived = 0;   // complete frames seen from the controller (any destination)
    int framesForRig = 0;     // of them addressed to this radio
    int framesIgnored = 0;    // addressed elsewhere, or malformed
    int okSent = 0;           // FB
    int ngSent = 0;           // FA
    int dataAnswers = 0;      // answers carrying data
    int broadcasts = 0;       // transceive frames to 00
    int faultsApplied = 0;
    std::int64_t bytesIn = 0;   // bytes fed by the controller
    std::int64_t bytesOut = 0;  // bytes delivered on the line (echo included)
    std::int64_t sMeterReads = 0;  // 15 02 addressed to this radio
};

// One line for benchmarks that watch a program from outside, "frames <N> smeter <M> bytes-out
// <B> byte-us <U>": the frames the radio received, the S-meter reads among them, the bytes it
// put on the line (echo included) and its byte time in microseconds (0: no byte timing).
QByteArray statsLine(const Counters& counters, int byteTimeUs);

// A station on the air for the scan (a test-set signal): while it is open, a scan that reaches
// its frequency stops there with the squelch open, and 15 02 reads its level.
struct ScanSignal {
    int frequency = 0;  // Hz
    int level = 0;      // 15 02 reading, 0-255 (0x78 ~ S 9+20 with the program's default scale)
    int openFromMs = 0; // open from .. to, in ms after setScanSignals(); to -1: for ever
    int openToMs = -1;
};

struct ScanCounters {
    int starts = 0;    // scans started (0E 02, 22, 23 while not scanning)
    int stops = 0;     // stops on an open signal
    int resumes = 0;   // moves on after a stop (scan command, or the radio's own resume)
    int selfResumes = 0;  // of them by the radio's own resume (0E D3)
    int stopCommands = 0; // 0E 00
    std::chrono::steady_clock::time_point lastStop{};  // when the last stop happened
};

class SimulatedRig : public vyx::CivTransport {
public:
    // address -1 takes the model's default (70h IC-7000, 88h IC-7100).
    explicit SimulatedRig(RigModel model = RigModel::IC7000, int address = -1);
    ~SimulatedRig() override;
    SimulatedRig(const SimulatedRig&) = delete;
    SimulatedRig& operator=(const SimulatedRig&) = delete;

    RigModel model() const { return model_; }
    std::uint8_t address() const { return address_; }

    // ---- the line ----
    using OutputHandler = std::function<void(const std::uint8_t* data, int length)>;
    // Raw bytes as they leave the line (echo, answers, broadcasts, noise). Replaces the pull buffer.
    void setOutputHandler(OutputHandler handler);
    // Frames (FE FE .. FD) assembled from the line's bytes, as a serial class would deliver them;
    // stray bytes between frames are dropped. May be used together with the output handler.
    void setFrameSink(vyx::CivFrameSink* sink);
    // Bytes from the controller; any split of a frame over calls is fine.
    void feed(const std::uint8_t* data, int length);
    void feed(const QByteArray& bytes) { feed(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size())); }
    // CivTransport: feed() of one frame; always true.
    bool SendFrame(const std::uint8_t* frame, int length) override;
    // Pull API (when no output handler is set): the bytes delivered so far, then cleared.
    QByteArray takeOutput();
    // Waits until at least minBytes are in the pull buffer; false on time-out.
    bool waitForOutput(int minBytes, int timeoutMs);
    // Waits until everything scheduled has been delivered; false on time-out.
    bool waitUntilQuiet(int timeoutMs);

    // ---- switches ----
    void setEcho(bool on);
    bool echo() const;
    // Byte time of a baud rate (10 bits per byte); 0 = no byte timing.
    void setBaudRate(int baud);
    void setByteTimeUs(int microseconds);
    int byteTimeUs() const;
    // Quiet time between the end of a frame and the first byte of the radio's answer.
    void setTurnaroundMs(int ms);
    // Transceive: panel changes are broadcast (FE FE 00 addr 00/01 ... FD).
    void setTransceive(bool on);
    // While it transmits the radio refuses (FA) a change of the VFO in use (07 00, 07 01, 07 B0),
    // as real radios do.
    void setRefuseVfoChangeWhileTransmitting(bool on);
    void setFault(Fault fault, int count = -1);
    // The same, applied only to the frames (FE FE .. FD, as received) for which onlyFor is true;
    // the others are answered as usual and do not count. onlyFor runs under the simulator's lock.
    using FrameMatch = std::function<bool(const QByteArray& frame)>;
    void setFault(Fault fault, int count, FrameMatch onlyFor);
    void clearFault();
    Fault fault() const;

    // ---- the radio's own actions ----
    // The operator turns the dial / presses a mode key: state changes, broadcast with transceive on.
    void panelSetFrequency(int hz);
    void panelSetMode(std::uint8_t mode, std::uint8_t filter);
    // The operator presses (on) or lets go of the microphone's PTT: the radio transmits; it
    // tells nobody (1C 00 has no transceive broadcast), a controller learns it by reading 1C 00.
    void panelPtt(bool on);
    // Puts any bytes on the line from the radio's side.
    void sendRaw(const QByteArray& bytes);

    // ---- state ----
    RigState state() const;
    void setState(const RigState& state);
    void modifyState(const std::function<void(RigState&)>& change);
    // Memory blocks of 1A 00 (bank 1-5, number 0-109); an empty QByteArray = empty memory.
    QByteArray memory(int bank, int number) const;
    void setMemory(int bank, int number, const QByteArray& block);
    void clearMemory(int bank, int number);
    int memoryCount() const;  // memories that hold data, all banks
    // Goes up whenever what a radio keeps while switched off may have changed: the VFOs'
    // frequencies, modes and filters, the VFO in use, the memory mode and the memory selected,
    // split, duplex and its offset, the memories and the set-mode items (by a frame, or through
    // this interface). Who keeps them elsewhere (the dummy driver's file) compares it.
    std::uint64_t changeCount() const;

    // ---- scanning ----
    // 0E 02 steps from memory 100 to memory 101 of bank 1 by the tuning step (10), 0E 22 walks
    // the memories of the selected bank, 0E 23 the selected ones of it; 1A 05 00 71 chooses the
    // slow or fast rate. A channel with an open signal stops the scan with the squelch open;
    // with 0E D3 the radio resumes by itself after the resume time, a scan command resumes
    // from the next channel and 0E 00 ends the scan.
    void setScanSignals(const QList<ScanSignal>& signalList);
    // Time per channel at the slow and the fast rate, and the time of the radio's own resume.
    void setScanTiming(int slowStepMs, int fastStepMs, int resumeMs);
    ScanCounters scanCounters() const;
    bool scanning() const;

    // ---- records ----
    QList<QByteArray> receivedFrames() const;   // every complete frame from the controller, in order
    QList<QByteArray> framesForRig() const;     // the ones addressed to this radio, echo excluded
    void clearReceived();
    // Whether the two lists above are kept (default on). A radio that runs for hours (the dummy
    // driver, the pty tool) turns them off; the counters go on counting.
    void setKeepFrames(bool on);
    bool waitForFrames(int count, int timeoutMs);  // until framesForRig() holds at least count
    Counters counters() const;
    void resetCounters();

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        QByteArray bytes;
    };
    void handleFrameLocked(const QByteArray& frame, std::chrono::steady_clock::time_point end);
    QByteArray answerLocked(const QByteArray& frame);
    QByteArray answer1ALocked(const QByteArray& frame, const QByteArray& data);
    void scheduleLocked(const QByteArray& bytes, std::chrono::steady_clock::time_point earliest, bool visible);
    void broadcastLocked(const QByteArray& frameBody);
    bool timedLocked() const { return byteTimeUs_ > 0 || turnaroundMs_ > 0; }
    // Runs an action under the lock, then delivers untimed output on this thread.
    void runLocked(const std::function<void()>& action);
    void deliver(const QByteArray& bytes);
    void deliveryLoop();
    QByteArray frameToController(const QByteArray& body) const;
    // The scan up to `now`: channels stepped, stops and the radio's own resumes.
    void advanceScanLocked(std::chrono::steady_clock::time_point now);
    void startScanLocked(std::uint8_t kind, std::chrono::steady_clock::time_point now);
    int channelFrequencyLocked(int index) const;
    // The signal open on `hz` at `t`; null when none.
    const ScanSignal* openSignalLocked(int hz, std::chrono::steady_clock::time_point t) const;
    int scanStepMsLocked() const;

    struct ScanRun {
        bool running = false;
        bool stopped = false;
        std::uint8_t kind = 0;
        int programmedStart = 0;
        int programmedStep = 0;
        std::vector<int> memoryChannels;  // frequencies of the memories walked
        int count = 0;
        int index = 0;
        std::chrono::steady_clock::time_point arrived{};
        std::chrono::steady_clock::time_point stoppedAt{};
    };
    ScanRun scan_;
    bool scanResumeOn_ = false;  // 0E D3
    QList<ScanSignal> signals_;
    std::chrono::steady_clock::time_point signalsBase_{};
    int slowStepMs_ = 60;
    int fastStepMs_ = 20;
    int resumeMs_ = 3000;
    ScanCounters scanCounters_;

    const RigModel model_;
    const std::uint8_t address_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::mutex deliverMutex_;  // keeps deliveries in order when they run on feeding threads
    RigState state_;
    std::map<int, QByteArray> memories_;
    std::uint64_t changes_ = 0;  // changeCount()
    QByteArray inBuffer_;
    QByteArray lineBuffer_;    // bytes on the way to the frame sink
    QByteArray pullBuffer_;
    QList<QByteArray> received_;
    QList<QByteArray> forRig_;
    bool keepFrames_ = true;
    Counters counters_;
    bool echo_ = true;
    int byteTimeUs_ = 0;
    int turnaroundMs_ = 0;
    bool transceive_ = false;
    bool refuseVfoWhileTransmitting_ = false;
    Fault fault_ = Fault::None;
    int faultCount_ = 0;
    FrameMatch faultFilter_;
    OutputHandler handler_;
    vyx::CivFrameSink* sink_ = nullptr;
    std::chrono::steady_clock::time_point busFreeAt_{};
    std::deque<Pending> pending_;
    std::deque<QByteArray> immediate_;
    int delivering_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vyxsim
