/*
 * Simulates a CI-V radio, an IC-7000 or IC-7100, for tests. Bytes the controller sends through
 * feed or SendFrame are timed on a virtual line, cut into frames and answered from a RigState kept
 * under mutex_. Answers and broadcasts pass through scheduleLocked into immediate_, which
 * runLocked delivers on the caller's thread once the lock is released, or into pending_ with due
 * times that deliveryLoop waits for on its own thread. deliver hands bytes to the output handler
 * or the pull buffer and whole frames to a CivFrameSink, holding deliverMutex_ so that
 * setFrameSink can wait for a delivery to finish. Faults, frame records, counters and a scan model
 * advanced on demand all hang off the same frame path.
 */
#include "simulator/SimulatedRig.h"

#include "platform/ProgramThread.h"

#include <algorithm>
#include <pthread.h>
#include <tuple>

namespace vyxsim {

namespace {

using Clock = std::chrono::steady_clock;

// The radio's own BCD helpers. They are written here on purpose and not taken from the
// program: the simulated radio is the test oracle of the program's conversions.
QByteArray bcdLsbFirst(long long value, int bytes) {
    // Two digits per byte, lower pair first, tens in the high nibble: 14100000 over 5 bytes gives
    // 00 00 10 14 00. Digits beyond bytes * 2 are dropped.
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i) {
        const int lo = int(value % 10);
        value /= 10;
        const int hi = int(value % 10);
        value /= 10;
        out[i] = char(hi << 4 | lo);
    }
    return out;
}

QByteArray bcdMsbFirst(int value, int bytes) {
    // Reversed so the most significant pair comes first: memory 15 over two bytes gives 00 15.
    QByteArray out = bcdLsbFirst(value, bytes);
    std::reverse(out.begin(), out.end());
    return out;
}

bool isBcd(std::uint8_t b) { return (b >> 4) <= 9 && (b & 0x0F) <= 9; }

// -1 when a byte is no BCD.
long long readBcdLsbFirst(const QByteArray& bytes, int from, int count) {
    long long value = 0;
    // Walks from the last byte, the most significant, adding two decimal digits per byte: 00 00 10
    // 14 00 reads back as 14100000.
    for (int i = from + count - 1; i >= from; --i) {
        const std::uint8_t b = std::uint8_t(bytes[i]);
        if (!isBcd(b))
            return -1;
        value = value * 100 + (b >> 4) * 10 + (b & 0x0F);
    }
    return value;
}

int readBcdMsbFirst(const QByteArray& bytes, int from, int count) {
    int value = 0;
    // Bytes 01 09 read as 109.
    for (int i = from; i < from + count; ++i) {
        const std::uint8_t b = std::uint8_t(bytes[i]);
        if (!isBcd(b))
            return -1;
        value = value * 100 + (b >> 4) * 10 + (b & 0x0F);
    }
    return value;
}

// The value a set-mode item holds before anything was set, with the item's own size: one byte
// for the switches and list choices, two BCD bytes for numbers, the clock and the duplex
// offsets as the radio keeps them. `item` is the item as the radio numbers it (0xHHLL).
QByteArray defaultSetModeValue(RigModel model, std::uint16_t item) {
    const std::uint8_t hi = std::uint8_t(item >> 8), lo = std::uint8_t(item & 0xFF);
    // The IC-7100's own items are tried first; every other item and model uses the shared
    // numbering below.
    if (model == RigModel::IC7100) {
        switch (item) {
        case 0x0141: case 0x0142: case 0x0143: case 0x0116: case 0x0124: case 0x0125: return QByteArray(1, '\0');
        case 0x0120: return QByteArray::fromHex("20240101");  // date: year, month, day
        case 0x0121: return QByteArray::fromHex("1200");      // time
        case 0x0123: return QByteArray::fromHex("000000");    // second clock offset
        default: break;
        }
    }
    if (hi == 0x00) {
        if ((lo >= 0x03 && lo <= 0x12) || lo == 0x16 || lo == 0x36 || lo == 0x42 || lo == 0x44 || lo == 0x51 ||
            lo == 0x71 || lo == 0x78 || lo == 0x79 || lo == 0x92)
            return QByteArray(1, '\0');
        switch (lo) {
        case 0x37: return QByteArray(10, '\0');
        case 0x39: return QByteArray::fromHex("2024");
        case 0x40: return QByteArray::fromHex("0101");
        case 0x41: return QByteArray::fromHex("1200");
        case 0x43: return QByteArray::fromHex("000000");
        // Duplex offsets in units of 100 Hz, least significant byte first: HF 0.1 MHz,
        // 50 MHz 0.5 MHz, 144 MHz 0.6 MHz, 430 MHz 5 MHz.
        case 0x55: return QByteArray::fromHex("001000");
        case 0x56: return QByteArray::fromHex("005000");
        case 0x57: return QByteArray::fromHex("006000");
        case 0x58: return QByteArray::fromHex("000005");
        default: break;
        }
    }
    if (hi == 0x01 && (lo <= 0x05 || lo == 0x14 || lo == 0x17))
        return QByteArray(1, '\0');
    // Any item not named above holds two zero bytes.
    return QByteArray(2, '\0');
}

// Memory numbers stay below 1000, so bank 2 memory 15 maps to 2015 and no two slots share a key.
int memoryKey(int bank, int number) { return bank * 1000 + number; }

// The single values of the state a radio keeps while switched off (changeCount()).
auto keptValues(const RigState& s) {
    // The tuple compares all these fields at once; handleFrameLocked takes it before and after an
    // answer and counts a change only when one of them moved. Levels, functions, tones and
    // set-mode items are not in it.
    return std::tuple(s.vfoFrequency[0], s.vfoFrequency[1], s.vfoMode[0], s.vfoMode[1], s.vfoFilter[0], s.vfoFilter[1],
                      s.activeVfo, s.memoryMode, s.memoryBank, s.memoryNumber, s.split, s.duplex, s.offsetHundredHz);
}

bool validMemory(int bank, int number) { return bank >= 1 && bank <= 5 && number >= 0 && number <= 109; }

std::uint8_t u8(const QByteArray& b, int i) { return std::uint8_t(b[i]); }

// Default contents of a band-stacking register: a frequency in the band, its mode and filter.
QByteArray defaultBandStack(int band) {
    static const int kBandStart[] = {1800000, 3500000, 7000000, 10100000, 14000000, 18068000, 21000000,
                                     24890000, 28000000, 50000000, 144000000, 430000000, 475000};
    // Bands outside 1-13 fall back to the first entry; band 5 gives 14000000 + 100000 = 14100000
    // Hz, at or above 10 MHz, so mode byte 0x01.
    const int hz = kBandStart[(band >= 1 && band <= 13) ? band - 1 : 0] + 100000;
    QByteArray out = bcdLsbFirst(hz, 5);
    out.append(char(hz < 10000000 ? 0x00 : 0x01));  // mode
    out.append(char(0x01));                          // filter
    // Ten zero bytes close the register: 5 + 1 + 1 + 10 = 17 bytes in all.
    out.append(QByteArray(10, '\0'));
    return out;
}

}  // namespace

SimulatedRig::SimulatedRig(RigModel model, int address)
    : model_(model),
      address_(address >= 0 ? std::uint8_t(address)
                            : (model == RigModel::IC7100 ? kAddressIC7100 : kAddressIC7000)) {
    if (model_ == RigModel::IC7100)
        state_.upperEdge = 470000000;
    for (std::uint8_t sub : {0x01, 0x02, 0x03, 0x07, 0x08, 0x0A, 0x0B, 0x0D, 0x0E, 0x15, 0x16, 0x17, 0x1A})
        state_.levels[sub] = 128;
    state_.levels[0x03] = 0;
    state_.levels[0x0A] = 255;
    state_.meters[0x01] = 0;
    state_.meters[0x02] = 120;
    // Named, so a benchmark watching the program tells the stand-in's time from the program's.
    thread_ = vyx::startProgramThread("vyx-simradio", [this] { deliveryLoop(); });
}

SimulatedRig::~SimulatedRig() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stopping_ is set under the lock so deliveryLoop sees it when woken; join then also waits
        // for a delivery it has under way.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// ---------------------------------------------------------------- the line

void SimulatedRig::setOutputHandler(OutputHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    handler_ = std::move(handler);
}

void SimulatedRig::setFrameSink(vyx::CivFrameSink* sink) {
    // A delivery under way to the sink before finishes first: once this returns, nothing reaches
    // that sink any more (its owner may go right after).
    std::lock_guard<std::mutex> order(deliverMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
    // The half-cut frame belonged to the old sink and must not reach the new one.
    lineBuffer_.clear();
}

bool SimulatedRig::SendFrame(const std::uint8_t* frame, int length) {
    // Always true: the answer, if any, comes later through deliver.
    feed(frame, length);
    return true;
}

void SimulatedRig::feed(const std::uint8_t* data, int length) {
    if (!data || length <= 0)
        return;
    const QByteArray bytes(reinterpret_cast<const char*>(data), length);
    runLocked([&] {
        const Clock::time_point now = Clock::now();
        counters_.bytesIn += length;
        // The controller's bytes occupy the line; with echo on they come straight back.
        const Clock::time_point start = std::max(now, busFreeAt_);
        // scheduleLocked advances busFreeAt_ by the bytes' length and sends them back only when
        // echo_ is on.
        scheduleLocked(bytes, start, echo_);
        // Assemble frames; each one is handled as its FD passes on the line.
        for (int i = 0; i < length; ++i) {
            const char c = bytes[i];
            // Only FE can begin a frame, and the second byte must be FE as well or the start is
            // dropped.
            if (inBuffer_.isEmpty() && std::uint8_t(c) != 0xFE)
                continue;  // stray byte outside a frame
            inBuffer_.append(c);
            if (inBuffer_.size() == 2 && std::uint8_t(c) != 0xFE) {
                inBuffer_.clear();
                continue;
            }
            // A preamble inside a frame starts it again (the first one was cut short).
            if (inBuffer_.size() > 2 && std::uint8_t(c) == 0xFE &&
                std::uint8_t(inBuffer_[inBuffer_.size() - 2]) == 0xFE) {
                inBuffer_ = QByteArray::fromHex("fefe");
                continue;
            }
            if (std::uint8_t(c) == 0xFD) {
                const QByteArray frame = inBuffer_;
                inBuffer_.clear();
                const Clock::time_point end =
                    byteTimeUs_ > 0 ? start + std::chrono::microseconds(std::int64_t(byteTimeUs_) * (i + 1)) : now;
                handleFrameLocked(frame, end);
            } else if (inBuffer_.size() > 256) {
                // A frame past 256 bytes with no FD is discarded.
                inBuffer_.clear();
            }
        }
    });
}

void SimulatedRig::scheduleLocked(const QByteArray& bytes, Clock::time_point earliest, bool visible) {
    if (bytes.isEmpty())
        return;
    // Untimed output goes at once, unless output timed before (a turnaround since turned off)
    // still waits: the radio answers in the order it was asked.
    if (!timedLocked() && pending_.empty()) {
        if (visible)
            immediate_.push_back(bytes);
        return;
    }
    const Clock::time_point start = std::max(earliest, busFreeAt_);
    const auto byteTime = std::chrono::microseconds(byteTimeUs_);
    // The bus is held even for invisible bytes, so the controller's own transmission still delays
    // the answer.
    busFreeAt_ = start + byteTime * bytes.size();
    if (!visible)
        return;
    if (byteTimeUs_ <= 0) {
        // With a turnaround but no byte time, the whole block is due at start in one piece.
        pending_.push_back({start, bytes});
        return;
    }
    // Byte by byte, each when it has left the line; consecutive bytes are grouped per 1 ms so
    // the delivery thread does not wake more often than a serial driver would deliver.
    const int perChunk = std::max(1, 1000 / std::max(1, byteTimeUs_));
    for (int i = 0; i < bytes.size(); i += perChunk) {
        const int n = std::min<int>(perChunk, int(bytes.size()) - i);
        pending_.push_back({start + byteTime * (i + n), bytes.mid(i, n)});
    }
}

void SimulatedRig::deliver(const QByteArray& bytes) {
    OutputHandler handler;
    vyx::CivFrameSink* sink = nullptr;
    QList<QByteArray> frames;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        counters_.bytesOut += bytes.size();
        // Handler and sink are copied under the lock and called outside it, so they may call back
        // into the rig.
        handler = handler_;
        sink = sink_;
        // With no handler the bytes collect in pullBuffer_ for takeOutput and waitForOutput.
        if (!handler)
            pullBuffer_.append(bytes);
        if (sink) {
            // The same framing as in feed, on its own buffer, so the sink receives whole frames
            // even when chunks split them.
            for (char c : bytes) {
                if (lineBuffer_.isEmpty() && std::uint8_t(c) != 0xFE)
                    continue;
                lineBuffer_.append(c);
                if (lineBuffer_.size() == 2 && std::uint8_t(c) != 0xFE) {
                    lineBuffer_.clear();
                } else if (lineBuffer_.size() > 2 && std::uint8_t(c) == 0xFE &&
                           std::uint8_t(lineBuffer_[lineBuffer_.size() - 2]) == 0xFE) {
                    lineBuffer_ = QByteArray::fromHex("fefe");  // a new frame starts, the old one was cut
                } else if (std::uint8_t(c) == 0xFD) {
                    frames.append(lineBuffer_);
                    lineBuffer_.clear();
                } else if (lineBuffer_.size() > 256) {
                    lineBuffer_.clear();
                }
            }
        }
    }
    // Wakes waitForOutput and waitUntilQuiet before the callbacks run.
    changed_.notify_all();
    // Held over both callbacks, so deliveries reach them one at a time and setFrameSink waits for
    // this one to end.
    std::lock_guard<std::mutex> order(deliverMutex_);
    if (handler)
        handler(reinterpret_cast<const std::uint8_t*>(bytes.constData()), int(bytes.size()));
    // The sink may have been taken away since the frames were cut out.
    if (sink) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked while deliverMutex_ is held: setFrameSink cannot change sink_ until this call
        // returns, so a sink that passes here stays alive for the pushes.
        if (sink_ != sink) sink = nullptr;
    }
    if (sink)
        for (const QByteArray& f : frames)
            sink->PushReceived(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()));
}

void SimulatedRig::deliveryLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        if (stopping_)
            return;
        if (pending_.empty()) {
            // Nothing timed is waiting: sleep until something is scheduled or stopping_ is set.
            changed_.wait(lock);
            continue;
        }
        const Clock::time_point due = pending_.front().due;
        if (Clock::now() < due) {
            // A new schedule may wake this early; the loop reads the front again.
            changed_.wait_until(lock, due);
            continue;
        }
        QByteArray bytes = std::move(pending_.front().bytes);
        pending_.pop_front();
        // delivering_ makes waitUntilQuiet wait for bytes already off the queue but not yet handed
        // on.
        ++delivering_;
        lock.unlock();
        deliver(bytes);
        lock.lock();
        --delivering_;
        changed_.notify_all();
    }
}

QByteArray SimulatedRig::takeOutput() {
    std::lock_guard<std::mutex> lock(mutex_);
    QByteArray out;
    // swap empties the buffer, so each byte is returned once.
    out.swap(pullBuffer_);
    return out;
}

bool SimulatedRig::waitForOutput(int minBytes, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // pullBuffer_ grows only while no output handler is set.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return pullBuffer_.size() >= minBytes; });
}

bool SimulatedRig::waitUntilQuiet(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return pending_.empty() && immediate_.empty() && delivering_ == 0; });
}

// ---------------------------------------------------------------- switches

void SimulatedRig::setEcho(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    echo_ = on;
}

bool SimulatedRig::echo() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return echo_;
}

// Ten bits per byte (start, eight data, stop): 9600 baud gives 10000000 / 9600 = 1041 µs. Zero or
// a negative baud rate turns timing off.
void SimulatedRig::setBaudRate(int baud) { setByteTimeUs(baud > 0 ? int(10'000'000LL / baud) : 0); }

void SimulatedRig::setByteTimeUs(int microseconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Negative times clamp to 0, which means untimed.
    byteTimeUs_ = std::max(0, microseconds);
}

int SimulatedRig::byteTimeUs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byteTimeUs_;
}

void SimulatedRig::setTurnaroundMs(int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    turnaroundMs_ = std::max(0, ms);
}

void SimulatedRig::setTransceive(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    transceive_ = on;
}

void SimulatedRig::setRefuseVfoChangeWhileTransmitting(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseVfoWhileTransmitting_ = on;
}

void SimulatedRig::setFault(Fault fault, int count) { setFault(fault, count, nullptr); }

void SimulatedRig::setFault(Fault fault, int count, FrameMatch onlyFor) {
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = fault;
    // A count of 0 never fires, a positive count fires that many times, and a negative one fires
    // on every matching frame until cleared.
    faultCount_ = count;
    faultFilter_ = std::move(onlyFor);
}

void SimulatedRig::clearFault() { setFault(Fault::None, 0); }

Fault SimulatedRig::fault() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fault_;
}

// ---------------------------------------------------------------- the radio's own actions

void SimulatedRig::broadcastLocked(const QByteArray& body) {
    // With transceive off the radio announces nothing.
    if (!transceive_)
        return;
    // Destination 00, then the radio's own address as source.
    QByteArray frame = QByteArray::fromHex("fefe00");
    frame.append(char(address_));
    frame.append(body);
    frame.append(char(0xFD));
    ++counters_.broadcasts;
    // Broadcasts start now, behind whatever already holds the line.
    scheduleLocked(frame, Clock::now(), true);
}

void SimulatedRig::panelSetFrequency(int hz) {
    runLocked([&] {
        state_.vfoFrequency[state_.activeVfo] = hz;
        // Counted here because no frame passes through handleFrameLocked's comparison.
        ++changes_;
        broadcastLocked(QByteArray(1, '\0') + bcdLsbFirst(hz, 5));
    });
}

void SimulatedRig::panelSetMode(std::uint8_t mode, std::uint8_t filter) {
    runLocked([&] {
        state_.vfoMode[state_.activeVfo] = mode;
        state_.vfoFilter[state_.activeVfo] = filter;
        ++changes_;
        QByteArray body(1, char(0x01));
        body.append(char(mode));
        body.append(char(filter));
        broadcastLocked(body);
    });
}

void SimulatedRig::panelPtt(bool on) {
    // Transmitting is not one of the kept values, so no change is counted.
    runLocked([&] { state_.transmitting = on; });
}

void SimulatedRig::sendRaw(const QByteArray& bytes) {
    runLocked([&] { scheduleLocked(bytes, Clock::now(), true); });
}

void SimulatedRig::runLocked(const std::function<void()>& action) {
    bool runNow = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        action();
        // Queued bytes are delivered on this thread only when no delivery is counted; delivering_
        // is raised under the lock, so a second caller leaves the queue to the first.
        runNow = !immediate_.empty() && delivering_ == 0;
        if (runNow)
            ++delivering_;
    }
    changed_.notify_all();
    if (!runNow)
        return;
    // Drains until empty, taking in order the bytes other threads queue meanwhile.
    for (;;) {
        QByteArray bytes;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (immediate_.empty()) {
                --delivering_;
                break;
            }
            bytes = std::move(immediate_.front());
            immediate_.pop_front();
        }
        deliver(bytes);
    }
    changed_.notify_all();
}

// ---------------------------------------------------------------- state

RigState SimulatedRig::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void SimulatedRig::setState(const RigState& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
    // Counted as a change whatever differs.
    ++changes_;
}

void SimulatedRig::modifyState(const std::function<void(RigState&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(state_);
    ++changes_;
}

QByteArray SimulatedRig::memory(int bank, int number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = memories_.find(memoryKey(bank, number));
    return it == memories_.end() ? QByteArray() : it->second;
}

void SimulatedRig::setMemory(int bank, int number, const QByteArray& block) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Slots outside bank 1-5 and memory 0-109 are ignored and count no change.
    if (!validMemory(bank, number))
        return;
    // An empty block frees the slot, so memory() and the files treat empty as free.
    if (block.isEmpty())
        memories_.erase(memoryKey(bank, number));
    else
        memories_[memoryKey(bank, number)] = block;
    ++changes_;
}

void SimulatedRig::clearMemory(int bank, int number) { setMemory(bank, number, QByteArray()); }

int SimulatedRig::memoryCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(memories_.size());
}

std::uint64_t SimulatedRig::changeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
}

// ---------------------------------------------------------------- records

void SimulatedRig::setKeepFrames(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    keepFrames_ = on;
    // Turning records off also drops what was kept.
    if (!on) {
        received_.clear();
        forRig_.clear();
    }
}

QList<QByteArray> SimulatedRig::receivedFrames() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

QList<QByteArray> SimulatedRig::framesForRig() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return forRig_;
}

void SimulatedRig::clearReceived() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    forRig_.clear();
}

bool SimulatedRig::waitForFrames(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return forRig_.size() >= count; });
}

Counters SimulatedRig::counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

void SimulatedRig::resetCounters() {
    std::lock_guard<std::mutex> lock(mutex_);
    counters_ = Counters();
}

// ---------------------------------------------------------------- answering

QByteArray statsLine(const Counters& counters, int byteTimeUs) {
    // One line of counters, such as "frames 12 smeter 3 bytes-out 240 byte-us 1041".
    return QByteArray("frames ") + QByteArray::number(counters.framesReceived) + " smeter " +
           QByteArray::number(counters.sMeterReads) + " bytes-out " + QByteArray::number(qint64(counters.bytesOut)) +
           " byte-us " + QByteArray::number(byteTimeUs) + "\n";
}

QByteArray SimulatedRig::frameToController(const QByteArray& body) const {
    QByteArray frame = QByteArray::fromHex("fefe");
    frame.append(char(kControllerAddress));
    frame.append(char(address_));
    frame.append(body);
    frame.append(char(0xFD));
    return frame;
}

void SimulatedRig::handleFrameLocked(const QByteArray& frame, Clock::time_point end) {
    ++counters_.framesReceived;
    if (keepFrames_) received_.append(frame);
    // Byte 2 is the destination and byte 3 the source; frames shorter than FE FE, two addresses,
    // command and FD, frames for another address and frames sent under the radio's own address are
    // counted and dropped.
    if (frame.size() < 6 || u8(frame, 2) != address_ || u8(frame, 3) == address_) {
        ++counters_.framesIgnored;
        return;
    }
    ++counters_.framesForRig;
    if (keepFrames_) forRig_.append(frame);
    // Counts the 15 02 reads that statsLine reports.
    if (frame.size() >= 7 && u8(frame, 4) == 0x15 && u8(frame, 5) == 0x02) ++counters_.sMeterReads;

    Fault fault = Fault::None;
    // A set filter limits which frames use up the count; other frames are answered normally.
    if (fault_ != Fault::None && faultCount_ != 0 && (!faultFilter_ || faultFilter_(frame))) {
        fault = fault_;
        ++counters_.faultsApplied;
        // Only positive counts run down: a count of 2 fails two frames, then clears the fault.
        if (faultCount_ > 0 && --faultCount_ == 0)
            fault_ = Fault::None;
    }
    // Silence takes the frame with no answer and no state change.
    if (fault == Fault::Silence)
        return;

    QByteArray answer;
    if (fault == Fault::Refuse) {
        // Refuse answers FA without touching the state.
        answer = frameToController(QByteArray(1, char(0xFA)));
    } else {
        const auto kept = keptValues(state_);
        const QByteArray body = answerLocked(frame);
        // answerLocked counts memory and set-mode changes itself; here only kept values moved by
        // the answer count.
        if (keptValues(state_) != kept)
            ++changes_;
        if (body.isEmpty())
            return;  // commands the radio takes without answering
        answer = frameToController(body);
    }
    // Byte 4 is the first body byte: FB, FA or the command echoed with data.
    const std::uint8_t kind = u8(answer, 4);
    if (kind == 0xFB)
        ++counters_.okSent;
    else if (kind == 0xFA)
        ++counters_.ngSent;
    else
        ++counters_.dataAnswers;

    switch (fault) {
    // The faults change only what is sent, after the counters recorded the answer.
    case Fault::LoseFd: answer.chop(1); break;
    case Fault::Noise: answer.prepend(kNoiseBytes); break;
    case Fault::JamFc: answer = kJamBytes; break;
    default: break;
    }
    // The answer starts turnaroundMs_ after the request's FD, and not before the line is free.
    scheduleLocked(answer, end + std::chrono::milliseconds(turnaroundMs_), true);
}

// The answer's body (from the command byte on, without FD) for one frame addressed to the radio.
// Empty for the commands that the radio takes silently.
QByteArray SimulatedRig::answerLocked(const QByteArray& frame) {
    static const QByteArray kOk(1, char(0xFB));
    static const QByteArray kNg(1, char(0xFA));
    const std::uint8_t cmd = u8(frame, 4);
    // Everything between the command byte and FD.
    const QByteArray d = frame.mid(5, frame.size() - 6);
    const int n = int(d.size());
    RigState& s = state_;
    // Read once: commands that switch VFOs write activeVfo, but this answer keeps using the value
    // taken here.
    const int vfo = s.activeVfo;
    auto withCmd = [&](const QByteArray& rest) { return QByteArray(1, char(cmd)) + rest; };
    auto validMode = [&](std::uint8_t mode) { return mode <= 0x08 || (mode == 0x17 && model_ == RigModel::IC7100); };

    switch (cmd) {
    case 0x00:  // frequency without answer (transceive form)
    case 0x05: {
        // The 00 form never answers, not even when refused; 05 answers FB or FA.
        if (n != 5)
            return cmd == 0x05 ? kNg : QByteArray();
        const long long hz = readBcdLsbFirst(d, 0, 5);
        if (hz < s.lowerEdge || hz > s.upperEdge)
            return cmd == 0x05 ? kNg : QByteArray();
        s.vfoFrequency[vfo] = int(hz);
        return cmd == 0x05 ? kOk : QByteArray();
    }
    case 0x01:  // mode without answer
    case 0x06: {
        // One or two data bytes: the mode alone keeps the filter, and a given filter must be 1-3.
        if (n < 1 || n > 2 || !validMode(u8(d, 0)) || (n == 2 && (u8(d, 1) < 1 || u8(d, 1) > 3)))
            return cmd == 0x06 ? kNg : QByteArray();
        s.vfoMode[vfo] = u8(d, 0);
        if (n == 2)
            s.vfoFilter[vfo] = u8(d, 1);
        return cmd == 0x06 ? kOk : QByteArray();
    }
    case 0x02:
        if (n != 0)
            return kNg;
        // The band edges answer as two 5-byte BCD frequencies joined by '-'.
        return withCmd(bcdLsbFirst(s.lowerEdge, 5) + QByteArray(1, '-') + bcdLsbFirst(s.upperEdge, 5));
    case 0x03:
        // Caught up first, so the frequency answered is where the scan has got to by now.
        advanceScanLocked(Clock::now());
        if (n != 0)
            return kNg;
        return withCmd(bcdLsbFirst(s.frequency(), 5));
    case 0x04: {
        if (n != 0)
            return kNg;
        QByteArray r;
        r.append(char(s.mode()));
        r.append(char(s.filter()));
        return withCmd(r);
    }
    case 0x07:
        if (n == 0) {
            s.memoryMode = false;
            return kOk;
        }
        if (n != 1)
            return kNg;
        // With the refusal on, selecting VFO 0 or 1 or exchanging them (B0) is refused while
        // transmitting; copying (A0) is not.
        if (refuseVfoWhileTransmitting_ && s.transmitting &&
            (u8(d, 0) == 0x00 || u8(d, 0) == 0x01 || u8(d, 0) == 0xB0))
            return kNg;
        switch (u8(d, 0)) {
        case 0x00: s.activeVfo = 0; s.memoryMode = false; return kOk;
        case 0x01: s.activeVfo = 1; s.memoryMode = false; return kOk;
        case 0xA0:
            s.vfoFrequency[1 - vfo] = s.vfoFrequency[vfo];
            s.vfoMode[1 - vfo] = s.vfoMode[vfo];
            s.vfoFilter[1 - vfo] = s.vfoFilter[vfo];
            return kOk;
        case 0xB0: s.activeVfo = 1 - vfo; return kOk;
        default: return kNg;
        }
    case 0x08:
        if (n == 0) {
            s.memoryMode = true;
            return kOk;
        }
        // 08 A0 bb selects bank bb (1-5); any other two-byte form is a BCD memory number in the
        // current bank.
        if (n == 2 && u8(d, 0) == 0xA0) {
            if (u8(d, 1) < 1 || u8(d, 1) > 5)
                return kNg;
            s.memoryBank = u8(d, 1);
            return kOk;
        }
        if (n == 2) {
            // Bytes 01 05 give 105, which is valid; 01 10 give 110, which is refused.
            const int number = readBcdMsbFirst(d, 0, 2);
            if (!validMemory(s.memoryBank, number))
                return kNg;
            s.memoryNumber = number;
            s.memoryMode = true;
            return kOk;
        }
        return kNg;
    case 0x09: {  // VFO into the selected memory
        if (n != 0)
            return kNg;
        // 47 bytes: bank, two BCD number bytes, a flag byte, then two identical 17-byte halves at
        // 4 and 21 (5 frequency bytes, mode, filter, duplex byte and three 3-byte tone fields),
        // and 9 zero bytes after 38.
        QByteArray block(47, '\0');
        block[0] = char(s.memoryBank);
        const QByteArray number = bcdMsbFirst(s.memoryNumber, 2);
        block[1] = number[0];
        block[2] = number[1];
        block[3] = char(s.split ? 0x10 : 0x00);
        const QByteArray freq = bcdLsbFirst(s.frequency(), 5);
        // Duplex 11 becomes 0x10, 12 becomes 0x20, and any other value 0x00.
        const char dup = char(s.duplex == 0x11 ? 0x10 : s.duplex == 0x12 ? 0x20 : 0x00);
        for (int base : {4, 21}) {
            block.replace(base, 5, freq);
            block[base + 5] = char(s.mode());
            block[base + 6] = char(s.filter());
            block[base + 7] = dup;
            block.replace(base + 8, 3, QByteArray(reinterpret_cast<const char*>(s.toneData[0]), 3));
            block.replace(base + 11, 3, QByteArray(reinterpret_cast<const char*>(s.toneData[1]), 3));
            block.replace(base + 14, 3, QByteArray(reinterpret_cast<const char*>(s.toneData[2]), 3));
        }
        memories_[memoryKey(s.memoryBank, s.memoryNumber)] = block;
        ++changes_;
        return kOk;
    }
    case 0x0A: {  // memory into the VFO
        auto it = memories_.find(memoryKey(s.memoryBank, s.memoryNumber));
        if (n != 0 || it == memories_.end())
            return kNg;
        const QByteArray& block = it->second;
        // A block shorter than 11 bytes leaves the VFO as it is but still leaves memory mode; a
        // zero or non-BCD frequency keeps the VFO's frequency.
        if (block.size() >= 11) {
            const long long hz = readBcdLsbFirst(block, 4, 5);
            if (hz > 0)
                s.vfoFrequency[vfo] = int(hz);
            s.vfoMode[vfo] = u8(block, 9);
            s.vfoFilter[vfo] = u8(block, 10);
        }
        s.memoryMode = false;
        return kOk;
    }
    case 0x0B:
        if (n != 0)
            return kNg;
        memories_.erase(memoryKey(s.memoryBank, s.memoryNumber));
        ++changes_;
        return kOk;
    case 0x0C:
        if (n != 0)
            return kNg;
        // Three BCD bytes, lower pair first: 6000 gives 00 60 00.
        return withCmd(bcdLsbFirst(s.offsetHundredHz, 3));
    case 0x0D: {
        if (n != 3)
            return kNg;
        const long long v = readBcdLsbFirst(d, 0, 3);
        // A non-BCD byte is refused; every three-byte BCD value, 0-999999, fits.
        if (v < 0)
            return kNg;
        s.offsetHundredHz = int(v);
        return kOk;
    }
    case 0x0E: {
        if (n != 1)
            return kNg;
        const std::uint8_t sub = u8(d, 0);
        const Clock::time_point now = Clock::now();
        // Caught up to now first, so a stop or a resume acts from the channel the scan has
        // reached.
        advanceScanLocked(now);
        switch (sub) {
        case 0x00:
            scan_.running = false;
            scan_.stopped = false;
            ++scanCounters_.stopCommands;
            break;
        case 0xD0: scanResumeOn_ = false; break;
        case 0xD3: scanResumeOn_ = true; break;
        case 0x02: case 0x22: case 0x23:
            // The same kind again resumes a stopped scan from the next channel and leaves a moving
            // one alone.
            if (scan_.running && scan_.kind == sub) {
                if (scan_.stopped) {  // on from the next channel
                    scan_.stopped = false;
                    scan_.index = (scan_.index + 1) % std::max(1, scan_.count);
                    scan_.arrived = now;
                    ++scanCounters_.resumes;
                }
            } else {
                startScanLocked(sub, now);
                // No edges or no channels: refused, and s.scan keeps its value.
                if (!scan_.running)
                    return kNg;
            }
            break;
        default:
            break;
        }
        // Every accepted sub-command, unknown ones included, is recorded in s.scan.
        s.scan = sub;
        return kOk;
    }
    case 0x0F:
        if (n == 0)
            return withCmd(QByteArray(1, char(s.split ? 0x01 : 0x00)));
        if (n != 1)
            return kNg;
        switch (u8(d, 0)) {
        case 0x00: s.split = false; return kOk;
        case 0x01: s.split = true; return kOk;
        case 0x10: case 0x11: case 0x12: s.duplex = u8(d, 0); return kOk;
        default: return kNg;
        }
    case 0x10:
        if (n == 0)
            return withCmd(QByteArray(1, char(s.tuningStep)));
        if (n != 1)
            return kNg;
        s.tuningStep = u8(d, 0);
        return kOk;
    case 0x11:
        if (n == 0)
            return withCmd(QByteArray(1, char(s.attenuator)));
        // Only 00 and 12 are accepted.
        if (n != 1 || (u8(d, 0) != 0x00 && u8(d, 0) != 0x12))
            return kNg;
        s.attenuator = u8(d, 0);
        return kOk;
    case 0x13:
        // Accepted with one data byte, without effect.
        return n == 1 ? kOk : kNg;
    case 0x14: {
        if (n < 1)
            return kNg;
        const std::uint8_t sub = u8(d, 0);
        if (n == 1)
            return withCmd(QByteArray(1, char(sub)) + bcdMsbFirst(s.levels.count(sub) ? s.levels[sub] : 0, 2));
        if (n != 3)
            return kNg;
        const int v = readBcdMsbFirst(d, 1, 2);
        // Non-BCD bytes and values above 255, such as 02 56, are refused.
        if (v < 0 || v > 255)
            return kNg;
        s.levels[sub] = v;
        return kOk;
    }
    case 0x15: {
        if (n != 1)
            return kNg;
        const std::uint8_t sub = u8(d, 0);
        int v = s.meters.count(sub) ? s.meters[sub] : 0;
        // With a scan running or signals set, meters 01 and 02 follow the signal model instead of
        // the stored values.
        if ((sub == 0x01 || sub == 0x02) && (scan_.running || !signals_.isEmpty())) {
            // On the air: the squelch and the S-meter follow the signal the radio sits on.
            const Clock::time_point now = Clock::now();
            advanceScanLocked(now);
            const bool moving = scan_.running && !scan_.stopped;
            // Moving between channels, nothing is heard; a stopped scan or a fixed frequency hears
            // a signal open on exactly its frequency.
            const ScanSignal* sig = moving ? nullptr : openSignalLocked(s.frequency(), now);
            v = sub == 0x01 ? (sig ? 1 : 0) : (sig ? sig->level : 0);
        }
        if (sub == 0x01)
            return withCmd(QByteArray(1, char(sub)) + QByteArray(1, char(v ? 0x01 : 0x00)));
        return withCmd(QByteArray(1, char(sub)) + bcdMsbFirst(v, 2));
    }
    case 0x16: {
        if (n < 1)
            return kNg;
        const std::uint8_t sub = u8(d, 0);
        if (n == 1)
            return withCmd(QByteArray(1, char(sub)) + QByteArray(1, char(s.functions.count(sub) ? s.functions[sub] : 0)));
        if (n != 2)
            return kNg;
        s.functions[sub] = u8(d, 1);
        return kOk;
    }
    case 0x19:
        if (n == 1 && u8(d, 0) == 0x00)
            return withCmd(QByteArray(1, '\0') + QByteArray(1, char(address_)));
        return kNg;
    case 0x1A:
        return answer1ALocked(frame, d);
    case 0x1B: {
        // Only 00-02 index toneData; higher sub-commands are refused before indexing.
        if (n < 1 || u8(d, 0) > 0x02)
            return kNg;
        const std::uint8_t sub = u8(d, 0);
        if (n == 1)
            return withCmd(QByteArray(1, char(sub)) + QByteArray(reinterpret_cast<const char*>(s.toneData[sub]), 3));
        if (n != 4)
            return kNg;
        for (int i = 0; i < 3; ++i)
            s.toneData[sub][i] = u8(d, 1 + i);
        return kOk;
    }
    case 0x1C: {
        if (n < 1 || u8(d, 0) > 0x01)
            return kNg;
        const std::uint8_t sub = u8(d, 0);
        // 00 is transmit, 01 the tuner; the tuner accepts 00-02 and transmit 00-01, and any
        // non-zero value sets the flag.
        bool& flag = sub == 0x00 ? s.transmitting : s.tunerOn;
        if (n == 1)
            return withCmd(QByteArray(1, char(sub)) + QByteArray(1, char(flag ? 0x01 : 0x00)));
        if (n != 2 || u8(d, 1) > (sub == 0x01 ? 0x02 : 0x01))
            return kNg;
        flag = u8(d, 1) != 0;
        return kOk;
    }
    default:
        return kNg;
    }
}

QByteArray SimulatedRig::answer1ALocked(const QByteArray& frame, const QByteArray& d) {
    static const QByteArray kOk(1, char(0xFB));
    static const QByteArray kNg(1, char(0xFA));
    Q_UNUSED(frame);
    const int n = int(d.size());
    if (n < 1)
        return kNg;
    RigState& s = state_;
    const std::uint8_t sub = u8(d, 0);
    const QByteArray head = QByteArray(1, char(0x1A)) + QByteArray(1, char(sub));
    switch (sub) {
    case 0x00: {  // memory contents
        // A read is 1A 00 <bank> <two BCD number bytes>; anything longer writes the memory.
        if (n < 4)
            return kNg;
        const int bank = u8(d, 1);
        const int number = readBcdMsbFirst(d, 2, 2);
        if (!validMemory(bank, number))
            return kNg;
        if (n == 4) {
            auto it = memories_.find(memoryKey(bank, number));
            if (it == memories_.end())
                return head + d.mid(1, 3) + QByteArray(1, char(0xFF));
            return head + it->second;
        }
        // Stored from the bank byte on, the form a read answers with.
        memories_[memoryKey(bank, number)] = d.mid(1);
        ++changes_;
        return kOk;
    }
    case 0x01: {  // band-stacking register
        if (n < 3)
            return kNg;
        // The two bytes after the sub-command form the key: 05 01 gives 0x0501.
        const std::uint16_t key = std::uint16_t(u8(d, 1) << 8 | u8(d, 2));
        if (n == 3) {
            auto it = s.bandStack.find(key);
            // A default reads the first byte as BCD: 05 gives band 5 and 14100000 Hz; 12 gives
            // band 12.
            const QByteArray data = it != s.bandStack.end() ? it->second : defaultBandStack(readBcdMsbFirst(d, 1, 1));
            return head + d.mid(1, 2) + data;
        }
        s.bandStack[key] = d.mid(3);
        return kOk;
    }
    case 0x02: {  // keyer memory
        if (n < 2)
            return kNg;
        const std::uint8_t mem = u8(d, 1);
        if (n == 2) {
            QByteArray text = s.keyerMemories.count(mem) ? s.keyerMemories[mem] : QByteArray();
            // A missing or empty keyer memory answers a single blank.
            if (text.isEmpty())
                text = " ";
            return head + QByteArray(1, char(mem)) + text;
        }
        s.keyerMemories[mem] = d.mid(2);
        return kOk;
    }
    case 0x06:
        // On the IC-7100, 06 is the data mode; on other models it falls through and keeps one byte
        // in txBandwidth.
        if (model_ == RigModel::IC7100) {
            // The IC-7100's data mode: two bytes, the data mode (00 off, 01-03 D1-D3) and the
            // filter (00-03).
            if (n == 1)
                return head + QByteArray(1, char(s.dataMode)) + QByteArray(1, char(s.dataFilter));
            if (n != 3 || u8(d, 1) > 0x03 || u8(d, 2) > 0x03)
                return kNg;
            s.dataMode = u8(d, 1);
            s.dataFilter = u8(d, 2);
            return kOk;
        }
        [[fallthrough]];
    case 0x03: case 0x04: case 0x07: {
        // Picks the byte that each remaining sub-command reads and writes.
        std::uint8_t& value = sub == 0x03 ? s.filterWidth : sub == 0x04 ? s.agcTimeConstant
                              : sub == 0x06 ? s.txBandwidth : s.filterShape;
        if (n == 1)
            return head + QByteArray(1, char(value));
        if (n != 2)
            return kNg;
        value = u8(d, 1);
        return kOk;
    }
    case 0x05: {  // set-mode items
        if (n < 3)
            return kNg;
        const std::uint16_t item = std::uint16_t(u8(d, 1) << 8 | u8(d, 2));
        if (n == 3) {
            auto it = s.setModeItems.find(item);
            // An unset item answers its model's default, after the item's two bytes.
            const QByteArray value = it != s.setModeItems.end() ? it->second : defaultSetModeValue(model_, item);
            return head + d.mid(1, 2) + value;
        }
        s.setModeItems[item] = d.mid(3);
        // Set-mode writes count as changes; the single-byte settings above do not.
        ++changes_;
        return kOk;
    }
    default:
        return kNg;
    }
}

// ---------------------------------------------------------------- scanning

void SimulatedRig::setScanSignals(const QList<ScanSignal>& signalList) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Caught up under the old signals before they are replaced; the new signals' times count from
    // now.
    advanceScanLocked(Clock::now());
    signals_ = signalList;
    signalsBase_ = Clock::now();
}

void SimulatedRig::setScanTiming(int slowStepMs, int fastStepMs, int resumeMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    advanceScanLocked(Clock::now());
    // At least 1 ms each, so advanceScanLocked always moves time forward.
    slowStepMs_ = std::max(1, slowStepMs);
    fastStepMs_ = std::max(1, fastStepMs);
    resumeMs_ = std::max(1, resumeMs);
}

ScanCounters SimulatedRig::scanCounters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Advances the scan before reading, so the counters stand for now.
    const_cast<SimulatedRig*>(this)->advanceScanLocked(Clock::now());
    return scanCounters_;
}

bool SimulatedRig::scanning() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return scan_.running;
}

int SimulatedRig::scanStepMsLocked() const {
    auto it = state_.setModeItems.find(0x0071);
    // Item 0071 with a non-zero first byte selects the fast step.
    const bool fast = it != state_.setModeItems.end() && !it->second.isEmpty() && it->second.at(0) != 0;
    return fast ? fastStepMs_ : slowStepMs_;
}

int SimulatedRig::channelFrequencyLocked(int index) const {
    if (scan_.kind == 0x02)
        return scan_.programmedStart + index * scan_.programmedStep;
    return index >= 0 && index < int(scan_.memoryChannels.size()) ? scan_.memoryChannels[std::size_t(index)] : 0;
}

const ScanSignal* SimulatedRig::openSignalLocked(int hz, Clock::time_point t) const {
    // Milliseconds since setScanSignals; an openToMs below 0 keeps the signal open for good.
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(t - signalsBase_).count();
    for (const ScanSignal& sig : signals_)
        if (sig.frequency == hz && since >= sig.openFromMs && (sig.openToMs < 0 || since < sig.openToMs))
            return &sig;
    return nullptr;
}

void SimulatedRig::startScanLocked(std::uint8_t kind, Clock::time_point now) {
    static const int kStepHz[] = {10, 100, 1000, 5000, 9000, 10000, 12500, 20000, 25000, 100000};
    ScanRun run;
    run.kind = kind;
    if (kind == 0x02) {
        auto edge = [&](int number) {
            auto it = memories_.find(memoryKey(1, number));
            // The edges are the frequencies of bank 1 memories 100 and 101; a missing or short
            // block counts as 0.
            return it != memories_.end() && it->second.size() >= 9 ? int(readBcdLsbFirst(it->second, 4, 5)) : 0;
        };
        const int lo = edge(100);
        const int hi = edge(101);
        // The tuning step indexes the table; a value of 10 or more falls back to 5000 Hz.
        const int step = kStepHz[state_.tuningStep < 10 ? state_.tuningStep : 3];
        if (lo <= 0 || hi <= lo)
            return;  // no edges: the radio does not scan
        run.programmedStart = lo;
        run.programmedStep = step;
        // 145000000 to 145100000 at 5000 Hz gives 21 channels, both edges included.
        run.count = (hi - lo) / step + 1;
    } else {
        // Memory scans take the current bank's memories 0-99 in order, skipping empty, short or
        // zero-frequency ones.
        for (int number = 0; number < 100; ++number) {
            auto it = memories_.find(memoryKey(state_.memoryBank, number));
            if (it == memories_.end() || it->second.size() < 9)
                continue;
            // Kind 23 keeps only memories whose byte 3 has bit 0x01 set.
            if (kind == 0x23 && !(std::uint8_t(it->second[3]) & 0x01))
                continue;
            const int hz = int(readBcdLsbFirst(it->second, 4, 5));
            if (hz > 0)
                run.memoryChannels.push_back(hz);
        }
        run.count = int(run.memoryChannels.size());
        // Nothing to scan: returns without changing scan_.
        if (run.count == 0)
            return;
    }
    run.running = true;
    run.arrived = now;
    scan_ = run;
    ++scanCounters_.starts;
    // The radio tunes to the first channel at once.
    state_.vfoFrequency[state_.activeVfo] = channelFrequencyLocked(0);
}

void SimulatedRig::advanceScanLocked(Clock::time_point now) {
    if (!scan_.running)
        return;
    const auto step = std::chrono::milliseconds(scanStepMsLocked());
    const auto resume = std::chrono::milliseconds(resumeMs_);
    // Each pass handles one event, a resume, a stop on an open signal or one step, until the next
    // event lies after now; the guard bounds the passes.
    for (int guard = 0; guard < 1000000; ++guard) {
        if (scan_.stopped) {
            // With resume off, a stopped scan stays on its channel until a 0E command.
            if (!scanResumeOn_ || now < scan_.stoppedAt + resume)
                break;
            // The radio's own resume: on to the next channel.
            scan_.stopped = false;
            // Dated when the resume fell due, not now, so the steps after it keep their spacing.
            scan_.arrived = scan_.stoppedAt + resume;
            scan_.index = (scan_.index + 1) % scan_.count;
            ++scanCounters_.resumes;
            ++scanCounters_.selfResumes;
            continue;
        }
        const int hz = channelFrequencyLocked(scan_.index);
        state_.vfoFrequency[state_.activeVfo] = hz;
        // A signal is judged at the moment of arrival, so one that opens while the scan sits on
        // another channel is not heard.
        if (openSignalLocked(hz, scan_.arrived)) {
            scan_.stopped = true;
            scan_.stoppedAt = scan_.arrived;
            scanCounters_.lastStop = scan_.arrived;
            ++scanCounters_.stops;
            continue;
        }
        // The next step lies after now: the scan stays on this channel.
        if (scan_.arrived + step > now)
            break;
        scan_.arrived += step;
        scan_.index = (scan_.index + 1) % scan_.count;
    }
    state_.vfoFrequency[state_.activeVfo] = channelFrequencyLocked(scan_.index);
}

}  // namespace vyxsim
