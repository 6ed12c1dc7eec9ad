// The serial engines on a real pseudo-terminal, and the frame assembly they share.
#include "PtyPair.h"
#include "app/SerialEx.h"
#include "app/SerialPort.h"
#include "app/SerialTty.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <atomic>
#include <poll.h>
#include <thread>
#include <termios.h>

using namespace vyx;
using linktest::PtyPair;
using linktest::RecordingOwner;
using linktest::RecordingSink;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

void feed(CivFrameRing& ring, const QByteArray& bytes, SerialOwner* owner) {
    for (char c : bytes) ring.assemble(std::uint8_t(c), owner);
}

struct AssemblyCase {
    const char* name;
    QByteArray input;
    std::vector<QByteArray> expected;  // an empty entry: a frame discarded for length
};

QByteArray frameOfLength(int n) {
    QByteArray f = hex("fefe94e0");
    while (f.size() < n - 1) f.append(char(0x11));
    f.append(char(0xFD));
    return f;
}

}  // namespace

TEST(CivFrameAssembly, FramesCutFromTheByteStream) {
    const QByteArray f256 = frameOfLength(256);
    QByteArray f257 = frameOfLength(256);
    f257.insert(10, char(0x11));
    const std::vector<AssemblyCase> cases = {
        {"leading 00 dropped", hex("00fefe94e003fd"), {hex("fefe94e003fd")}},
        {"three preamble bytes kept", hex("fefefe94e0fbfd"), {hex("fefefe94e0fbfd")}},
        {"lone FD", hex("fd"), {hex("fd")}},
        {"FE FD", hex("fefd"), {hex("fefd")}},
        {"noise between frames", hex("fefe94e003fd12a5fefee094fbfd"), {hex("fefe94e003fd"), hex("fefee094fbfd")}},
        {"lost FD joins two frames", hex("fefe94e003fefee094fbfd"), {hex("fefe94e003fefee094fbfd")}},
        {"256 bytes delivered", f256, {f256}},
        {"257 bytes discarded, next frame fine", f257 + hex("fefe94e003fd"), {QByteArray(), hex("fefe94e003fd")}},
        {"bytes after a single FE are dropped", hex("fe94e0fefe94e003fd"), {hex("fefefe94e003fd")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CivFrameRing ring;
        RecordingOwner owner;
        feed(ring, c.input, &owner);
        // A discarded frame comes as one empty notice; an overlong frame's tail may add a stray
        // one-byte delivery, which the receivers drop as they do every short frame.
        std::vector<QByteArray> got = owner.frames();
        ASSERT_GE(got.size(), c.expected.size());
        if (c.expected.front().isEmpty()) {
            EXPECT_TRUE(got.front().isEmpty());
            EXPECT_EQ(got.back(), c.expected.back());
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST(CivFrameAssembly, SinkTakesFramesAndNoticesGoNowhere) {
    RecordingSink sink;
    SetCivFrameSink(&sink);
    CivFrameRing ring;
    RecordingOwner owner;
    QByteArray overlong = frameOfLength(256);
    overlong.insert(5, char(0x11));
    feed(ring, hex("fefe94e003fd") + overlong, &owner);
    SetCivFrameSink(nullptr);
    ASSERT_FALSE(sink.frames().empty());
    EXPECT_EQ(sink.frames().front(), hex("fefe94e003fd"));
    for (const auto& f : owner.frames()) ADD_FAILURE() << "owner got " << f.toHex().constData();
}

// How long the reader may sleep before the frame under way can have ended: never past the end of
// a frame, and only on lengths the line has shown twice.
TEST(CivFrameAssembly, BytesToFrameEndComeFromWhatTheLineShowed) {
    const QByteArray read = hex("fefe70e01502fd"), answer = hex("fefee07015020120fd");
    const QByteArray set = hex("fefe70e0150201fd"), other = hex("fefee0701502002000fd");
    struct Step {
        char op;  // 'w' the program wrote the frame, 'f' the bytes came from the line
        QByteArray bytes;
    };
    const auto exchange = [&](const QByteArray& command, const QByteArray& reply) {
        return std::vector<Step>{{'w', command}, {'f', command}, {'f', reply}};
    };
    const auto join = [](std::initializer_list<std::vector<Step>> parts) {
        std::vector<Step> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int expected;
    };
    const std::vector<Case> cases = {
        {"nothing under way", {}, 0},
        {"first byte of a frame: the rest of the shortest frame", {{'f', hex("fe")}}, 5},
        {"echo of the written frame", {{'w', read}, {'f', hex("fefe70")}}, 4},
        {"an answer seen twice is awaited whole after the echo", join({exchange(read, answer), exchange(read, answer), {{'w', read}, {'f', read}}}), 9},
        {"and its first byte waits for the rest", join({exchange(read, answer), exchange(read, answer), {{'w', read}, {'f', read + hex("fe")}}}), 8},
        {"an answer seen once is not trusted", join({exchange(read, answer), {{'w', read}, {'f', read}}}), 0},
        {"answers of two lengths are not trusted", join({exchange(read, answer), exchange(read, hex("fefee070150201fd")), {{'w', read}, {'f', read}}}), 0},
        {"a set of the same item is not taken for its read", join({exchange(read, answer), exchange(read, answer), {{'w', set}, {'f', set + hex("fe")}}}), 5},
        {"a head seen twice gives its frame's length", {{'f', answer}, {'f', answer}, {'f', answer.left(6)}}, 3},
        {"a frame longer than its head's known length is read as it comes", {{'f', answer}, {'f', answer}, {'f', other.left(9)}}, 0},
        {"a line without echo: the answer comes first", join({{{'w', read}, {'f', answer}}, {{'w', read}, {'f', answer}}, {{'w', read}, {'f', hex("fe")}}}), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CivFrameRing ring;
        RecordingOwner owner;
        for (const Step& step : c.steps) {
            if (step.op == 'w')
                ring.wrote(reinterpret_cast<const std::uint8_t*>(step.bytes.constData()), int(step.bytes.size()));
            else
                feed(ring, step.bytes, &owner);
        }
        EXPECT_EQ(ring.bytesToFrameEnd(), c.expected);
    }
}

// Both engines, behind one face for the table-driven tests.
class Engine {
public:
    virtual ~Engine() = default;
    virtual bool open(SerialOwner* owner, int com, int baud, char parity, int bits, int stop, int rts, int dtr) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    virtual const TtyDevice& device() const = 0;
    virtual bool setDtr(int v) = 0;
    virtual bool setRts(int v) = 0;
};

class PortEngine : public Engine {
public:
    bool open(SerialOwner* owner, int com, int baud, char parity, int bits, int stop, int rts, int dtr) override {
        return port.Open(owner, com, baud, parity, bits, stop, 0x1D, 512, rts, dtr) && port.StartEventThread();
    }
    void write(const QByteArray& b) override { port.Write(reinterpret_cast<const std::uint8_t*>(b.constData()), int(b.size())); }
    const TtyDevice& device() const override { return port.device(); }
    bool setDtr(int v) override { return port.SetDtrControl(v); }
    bool setRts(int v) override { return port.SetRtsControl(v); }
    CSerialPort port;
};

class ExEngine : public Engine {
public:
    bool open(SerialOwner* owner, int com, int baud, char parity, int bits, int stop, int rts, int dtr) override {
        return ex.OpenCiv(owner, com, baud, parity, bits, stop, 512, 512, rts, dtr) && ex.StartListener() == 0;
    }
    void write(const QByteArray& b) override { ex.Write(reinterpret_cast<const std::uint8_t*>(b.constData()), int(b.size())); }
    const TtyDevice& device() const override { return ex.device(); }
    bool setDtr(int v) override { return ex.SetDtrControl(v) == 0; }
    bool setRts(int v) override { return ex.SetRtsControl(v) == 0; }
    CSerialEx ex;
};

class SerialEngineTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { SerialPortMap::setUserPath(7, pty.slavePath()); }
    void TearDown() override {
        engine.reset();
        SerialPortMap::clearUserPaths();
        SetCivFrameSink(nullptr);
    }
    std::unique_ptr<Engine> make() {
        if (GetParam() == 1) return std::make_unique<PortEngine>();
        return std::make_unique<ExEngine>();
    }
    PtyPair pty;
    // Declared before the engine, so the serial thread has ended before they go away, also when
    // a test stops early.
    RecordingOwner owner;
    RecordingSink sink;
    std::unique_ptr<Engine> engine;
};

TEST_P(SerialEngineTest, ExchangesFramesWithTheRadioEnd) {
    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 19200, 'N', 8, 1, 1, 1));
    const QByteArray command = hex("fefe70e003fd");
    engine->write(command);
    EXPECT_EQ(pty.read(command.size()), command);

    // The answer arrives in pieces with noise in front, as a line delivers it.
    pty.write(hex("00fefe"));
    QThread::msleep(20);
    pty.write(hex("e07003001020140000fd") + hex("fefee070fbfd"));
    ASSERT_TRUE(owner.waitFrames(2));
    EXPECT_EQ(owner.frames()[0], hex("fefee07003001020140000fd"));
    EXPECT_EQ(owner.frames()[1], hex("fefee070fbfd"));
}

TEST_P(SerialEngineTest, RegisteredSinkGetsTheFramesOnTheSerialThread) {
    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 9600, 'N', 8, 1, 0, 0));
    SetCivFrameSink(&sink);
    pty.write(hex("fefee070fbfd"));
    ASSERT_TRUE(sink.waitFrames(1));
    EXPECT_EQ(sink.frames()[0], hex("fefee070fbfd"));
    EXPECT_TRUE(owner.frames().empty());
    engine.reset();
    SetCivFrameSink(nullptr);
}

TEST_P(SerialEngineTest, LineSettingsReachTheTty) {
    // A pseudo-terminal keeps speed, stop bits and the odd/mark flags but always reads 8 bits
    // without parity enable; the engine's applied settings show the rest.
    struct Case { int baud; char parity; int bits; int stop; speed_t speed; tcflag_t parityFlags; bool twoStop; };
    const Case cases[] = {
        {19200, 'N', 8, 1, B19200, 0, false},
        {9600, 'E', 7, 2, B9600, 0, true},
        {4800, 'O', 8, 1, B4800, PARODD, false},
        {115200, 'S', 8, 1, B115200, CMSPAR, false},
        {1200, 'M', 6, 1, B1200, CMSPAR | PARODD, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        engine = make();
        ASSERT_TRUE(engine->open(&owner, 7, c.baud, c.parity, c.bits, c.stop, 1, 0));
        termios t{};
        ASSERT_EQ(::tcgetattr(engine->device().fd(), &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityFlags);
        EXPECT_EQ(engine->device().line().parity, c.parity);
        EXPECT_EQ(engine->device().line().dataBits, c.bits);
        EXPECT_EQ(bool(t.c_cflag & CSTOPB), c.twoStop);
        EXPECT_TRUE(engine->device().rtsRaised());
        EXPECT_FALSE(engine->device().dtrRaised());
        engine.reset();
    }
}

TEST_P(SerialEngineTest, DtrAndRtsSwitch) {
    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 19200, 'N', 8, 1, 0, 0));
    EXPECT_TRUE(engine->setDtr(1));
    EXPECT_TRUE(engine->setRts(1));
    EXPECT_TRUE(engine->device().dtrRaised());
    EXPECT_TRUE(engine->device().rtsRaised());
    EXPECT_TRUE(engine->setDtr(0));
    EXPECT_FALSE(engine->device().dtrRaised());
    EXPECT_TRUE(engine->device().rtsRaised());
    EXPECT_TRUE(engine->setRts(2));  // handshake: hardware flow control on the tty
    termios t{};
    ASSERT_EQ(::tcgetattr(engine->device().fd(), &t), 0);
    EXPECT_TRUE(t.c_cflag & CRTSCTS);
    engine.reset();
}

TEST_P(SerialEngineTest, PortThatCannotBeOpenedIsRefused) {
    engine = make();
    EXPECT_FALSE(engine->open(&owner, 99, 19200, 'N', 8, 1, 1, 1)) << "COM99 maps to nothing";
    SerialPortMap::setUserPath(8, QStringLiteral("/dev/null"));
    engine = make();
    EXPECT_FALSE(engine->open(&owner, 8, 19200, 'N', 8, 1, 1, 1)) << "not a tty";
    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 19200, 'N', 8, 1, 1, 1));
    auto second = make();
    EXPECT_FALSE(second->open(&owner, 7, 19200, 'N', 8, 1, 1, 1)) << "a port is opened once";
    second.reset();
    engine.reset();
}

TEST_P(SerialEngineTest, BurstLongerThanOneReadIsTakenWhole) {
    // Everything queued is read at one wake-up, whatever else the port reports with it.
    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 19200, 'N', 8, 1, 1, 1));
    QByteArray burst;
    std::vector<QByteArray> expected;
    for (int i = 0; i < 12; ++i) {
        const QByteArray f = hex("fefee070030000001400fd");
        burst += f;
        expected.push_back(f);
    }
    ASSERT_GT(burst.size(), CSerialEx::kReadBlock);
    pty.write(burst);
    ASSERT_TRUE(owner.waitFrames(12));
    EXPECT_EQ(owner.frames(), expected);
}

// Frames as a line delivers them: cut anywhere, several in one piece, the end of one and the
// start of the next together. Each piece is taken by the reader before the next one comes.
TEST_P(SerialEngineTest, FramesSplitAcrossReadsAreAssembledWhole) {
    const QByteArray a = hex("fefee07003001020140000fd"), b = hex("fefee070fbfd");
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
    };
    std::vector<Case> cases;
    for (int cut = 1; cut < a.size(); ++cut) cases.push_back({"one frame cut in two", {a.left(cut), a.mid(cut)}});
    cases.push_back({"byte by byte", {}});
    for (char c : a + b) cases.back().pieces.push_back(QByteArray(1, c));
    cases.push_back({"two frames in one piece", {a + b}});
    cases.push_back({"the end of one with the start of the next", {a.left(5), a.mid(5) + b.left(3), b.mid(3)}});
    cases.push_back({"noise between the pieces", {hex("00") + a.left(7), a.mid(7) + hex("1122"), b}});

    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 19200, 'N', 8, 1, 1, 1));
    SetCivFrameSink(&sink);
    std::size_t expectedCount = 0;
    for (const Case& c : cases) {
        QByteArray all;
        for (const QByteArray& piece : c.pieces) {
            pty.write(piece);
            all += piece;
            // The reader has taken the piece (bounded wait).
            for (int i = 0; i < 400 && engine->device().bytesQueued() > 0; ++i) QThread::msleep(1);
        }
        expectedCount += std::size_t(all.count(char(0xFD)));
        ASSERT_TRUE(sink.waitFrames(int(expectedCount))) << c.name;
        const std::vector<QByteArray> frames = sink.frames();
        const std::size_t tail = all.contains(b) ? 2 : 1;
        ASSERT_EQ(frames.size(), expectedCount) << c.name;
        EXPECT_EQ(frames[expectedCount - tail], a) << c.name;
        if (tail == 2) {
            EXPECT_EQ(frames.back(), b) << c.name;
        }
    }
    engine.reset();
    SetCivFrameSink(nullptr);
}

// Read system calls of this process so far.
static long long readCalls() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

// What the line holds is taken in a few reads, not one call per byte.
TEST_P(SerialEngineTest, ALineFullOfBytesIsTakenInAFewReads) {
    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 19200, 'N', 8, 1, 1, 1));
    SetCivFrameSink(&sink);
    QByteArray burst;
    for (int i = 0; i < 16; ++i) burst += hex("fefee070030000001400fd");
    const long long before = readCalls();
    ASSERT_GE(before, 0) << "no /proc/self/io";
    pty.write(burst);
    ASSERT_TRUE(sink.waitFrames(16));
    const long long reads = readCalls() - before;
    EXPECT_LT(reads, 20) << reads << " reads for " << burst.size() << " bytes";
    engine.reset();
    SetCivFrameSink(nullptr);
}

// Read system calls of the calling thread so far.
static long long threadReadCalls() {
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

namespace {
// A frame sink that notes when each frame arrived.
class TimedSink : public CivFrameSink {
public:
    using Clock = std::chrono::steady_clock;
    bool PushReceived(const std::uint8_t* frame, int length) override {
        {
            std::lock_guard<std::mutex> l(mutex_);
            frames_.emplace_back(reinterpret_cast<const char*>(frame), length);
            times_.push_back(Clock::now());
        }
        cv_.notify_all();
        return true;
    }
    bool waitFrames(int count, int timeoutMs = 30000) {
        std::unique_lock<std::mutex> l(mutex_);
        return cv_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return int(frames_.size()) >= count; });
    }
    QByteArray frame(int i) {
        std::lock_guard<std::mutex> l(mutex_);
        return frames_.at(std::size_t(i));
    }
    Clock::time_point time(int i) {
        std::lock_guard<std::mutex> l(mutex_);
        return times_.at(std::size_t(i));
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<QByteArray> frames_;
    std::vector<Clock::time_point> times_;
};

// The radio's side of one exchange on the line: the command's echo, then the answer, each byte
// on its own as a UART hands them on, `gap` apart. Returns when the last byte was written.
std::chrono::steady_clock::time_point playRadio(PtyPair& pty, const QByteArray& echo, const QByteArray& answer,
                                                std::chrono::microseconds gap) {
    auto due = std::chrono::steady_clock::now();
    for (char c : echo + answer) {
        std::this_thread::sleep_until(due);
        pty.write(QByteArray(1, c));
        due += gap;
    }
    return std::chrono::steady_clock::now();
}
}  // namespace

// A radio hands each byte on by itself; the reader takes the echo and the answer of an exchange
// in a few reads each, not one read per byte, and every frame whole.
TEST_P(SerialEngineTest, FramesThatComeByteByByteAreTakenInAFewReads) {
    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 19200, 'N', 8, 1, 1, 1));
    TimedSink timed;
    SetCivFrameSink(&timed);
    const QByteArray command = hex("fefe70e01502fd"), answer = hex("fefee07015020120fd");
    ASSERT_GE(readCalls(), 0) << "no /proc/self/io";
    ASSERT_GE(threadReadCalls(), 0) << "no /proc/thread-self/io";
    const int rounds = 8;
    long long readerReads = 0;
    for (int round = 0; round < rounds; ++round) {
        const long long p0 = readCalls(), own0 = threadReadCalls();
        engine->write(command);
        ASSERT_EQ(pty.read(int(command.size())), command);
        // Faster than the line's byte time, so no byte comes later than the reader expects it.
        playRadio(pty, command, answer, std::chrono::microseconds(100));
        ASSERT_TRUE(timed.waitFrames(2 * (round + 1))) << "round " << round;
        EXPECT_EQ(timed.frame(2 * round), command);
        EXPECT_EQ(timed.frame(2 * round + 1), answer);
        // The first rounds teach the reader the answer's length; the rest are counted.
        if (round >= 3) readerReads += (readCalls() - p0) - (threadReadCalls() - own0);
    }
    const int counted = rounds - 3;
    const long long bytes = counted * (command.size() + answer.size());
    std::printf("%lld reads for %lld bytes\n", readerReads, bytes);
    // Two reads a frame (its first byte, then the rest) and a spare: one read a byte would be 16.
    EXPECT_LE(readerReads, counted * 6) << readerReads << " reads for " << bytes << " bytes";
    engine.reset();
    SetCivFrameSink(nullptr);
}

namespace {
// How late a thread of this process wakes from a timed sleep of a few milliseconds, as the
// reader's own sleeps do: sampled over and over on a thread of its own while it runs. A quiet
// machine wakes it some tens of microseconds late, a busy one milliseconds.
class WakeLateness {
public:
    WakeLateness()
        : thread_([this] {
              using Clock = std::chrono::steady_clock;
              for (int i = 0; !stop_; ++i) {
                  const auto asked = std::chrono::microseconds(2000 + 500 * (i % 7));
                  const auto due = Clock::now() + asked;
                  const timespec t{0, long(std::chrono::nanoseconds(asked).count())};
                  ::ppoll(nullptr, 0, &t, nullptr);
                  const long long late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
                  std::lock_guard<std::mutex> l(mutex_);
                  samples_.push_back(std::max(0LL, late));
              }
          }) {}
    ~WakeLateness() { stopAndJoin(); }
    // The median lateness in microseconds.
    long long medianUs() {
        stopAndJoin();
        std::lock_guard<std::mutex> l(mutex_);
        if (samples_.empty()) return 0;
        std::sort(samples_.begin(), samples_.end());
        return samples_[samples_.size() / 2];
    }

private:
    void stopAndJoin() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<long long> samples_;
    std::thread thread_;
};
}  // namespace

// At the line's own pace the reader sleeps while a frame's bytes come, and hands the frame on
// about when its last byte has come: the answer is not kept waiting.
TEST_P(SerialEngineTest, AFrameAtTheLinesPaceIsHandedOnWhenItsLastByteCame) {
    engine = make();
    ASSERT_TRUE(engine->open(&owner, 7, 19200, 'N', 8, 1, 1, 1));
    TimedSink timed;
    SetCivFrameSink(&timed);
    const long byteUs = engine->device().byteMicros();
    ASSERT_EQ(byteUs, 520);
    const QByteArray command = hex("fefe70e003fd"), answer = hex("fefee070030040071400fd");
    std::vector<long long> delays;
    WakeLateness wakeLate;
    for (int round = 0; round < 13; ++round) {
        engine->write(command);
        ASSERT_EQ(pty.read(int(command.size())), command);
        const auto lastByte = playRadio(pty, command, answer, std::chrono::microseconds(byteUs));
        ASSERT_TRUE(timed.waitFrames(2 * (round + 1))) << "round " << round;
        ASSERT_EQ(timed.frame(2 * round + 1), answer);
        if (round >= 3)
            delays.push_back(std::chrono::duration_cast<std::chrono::microseconds>(timed.time(2 * round + 1) - lastByte).count());
    }
    const long long lateUs = wakeLate.medianUs();
    std::sort(delays.begin(), delays.end());
    const long long median = delays[delays.size() / 2];
    std::printf("answer handed on %lld us (median) after its last byte, longest %lld us; a timed sleep woke %lld us late "
                "(median)\n",
                median, delays.back(), lateUs);
    // About a byte time (the reader's own allowance) and a millisecond, and twice as late as a
    // timed sleep of this process woke meanwhile (tens of microseconds on a quiet machine,
    // milliseconds on a busy one): a frame length guessed a few bytes too long would show here.
    // bench/serial prints the figures against their goal.
    EXPECT_LE(median, 2 * byteUs + 1000 + 2 * lateUs)
        << "median delay " << median << " us, longest " << delays.back() << " us, a timed sleep " << lateUs << " us late";
    engine.reset();
    SetCivFrameSink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, SerialEngineTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 1 ? std::string("SerialPort") : std::string("SerialEx"); });

TEST(SerialPortEngine, RefusedSettingsLeaveThePortOpenAndTellTheOwner) {
    PtyPair pty;
    SerialPortMap::setUserPath(7, pty.slavePath());
    RecordingOwner owner;
    CSerialPort port;
    EXPECT_EQ(port.Open(&owner, 7, 19200, 'N', 8, 3, 0x1D, 512, 1, 1), 1);
    EXPECT_EQ(port.settingsText(), QStringLiteral("baud=19200 parity=N data=8 stop=3"));
    ASSERT_TRUE(owner.waitMessage(WM_SERIAL_ERROR));
    EXPECT_EQ(owner.messages().front().lParam, 7);

    CSerialEx ex;
    PtyPair other;
    SerialPortMap::setUserPath(8, other.slavePath());
    EXPECT_FALSE(ex.OpenCiv(&owner, 8, 19200, 'N', 8, 3, 512, 512, 1, 1));
    EXPECT_FALSE(ex.IsOpen());
    SerialPortMap::clearUserPaths();
}

TEST(SerialPortEngine, WriteKeepsReceivedBytesThatWaitToBeRead) {
    PtyPair pty;
    SerialPortMap::setUserPath(7, pty.slavePath());
    RecordingOwner owner;
    CSerialPort port;
    ASSERT_EQ(port.Open(&owner, 7, 19200, 'N', 8, 1, 0x1D, 512, 1, 1), 1);
    ASSERT_TRUE(port.StartEventThread());
    port.SuspendEventThread();  // nothing is read from the port from now on
    const QByteArray answer = hex("fefee070fbfd");
    pty.write(answer);
    for (int i = 0; i < 200 && port.device().bytesQueued() < answer.size(); ++i) QThread::msleep(5);
    ASSERT_EQ(port.device().bytesQueued(), answer.size());
    const QByteArray command = hex("fefe70e003fd");
    port.Write(reinterpret_cast<const std::uint8_t*>(command.constData()), int(command.size()));
    EXPECT_EQ(pty.read(command.size()), command);
    EXPECT_EQ(port.device().bytesQueued(), answer.size()) << "a write must not throw away what the radio sent";
    SerialPortMap::clearUserPaths();
}

TEST(SerialPortEngine, HangUpPostsSerialErrorOnce) {
    // Between frames, and while the reader sleeps for the rest of a frame that has begun.
    for (const QByteArray& before : {QByteArray(), hex("fefe")}) {
        SCOPED_TRACE(before.isEmpty() ? "between frames" : "in a frame");
        PtyPair pty;
        SerialPortMap::setUserPath(7, pty.slavePath());
        RecordingOwner owner;
        {
            CSerialPort port;
            ASSERT_EQ(port.Open(&owner, 7, 19200, 'N', 8, 1, 0x1D, 512, 1, 1), 1);
            ASSERT_TRUE(port.StartEventThread());
            if (!before.isEmpty()) {
                pty.write(before);
                for (int i = 0; i < 400 && port.device().bytesQueued() > 0; ++i) QThread::msleep(1);
            }
            pty.closeMaster();
            ASSERT_TRUE(owner.waitMessage(WM_SERIAL_ERROR));
            QThread::msleep(300);
        }
        int errors = 0;
        for (const auto& m : owner.messages())
            if (m.message == WM_SERIAL_ERROR) {
                ++errors;
                EXPECT_EQ(m.lParam, 7);
            }
        EXPECT_EQ(errors, 1) << "a hung-up line must not flood the window";
        SerialPortMap::clearUserPaths();
    }
}

TEST(SerialPortEngine, EveryPortEventPostsTheMaskedMessages) {
    PtyPair pty;
    SerialPortMap::setUserPath(7, pty.slavePath());
    RecordingOwner owner;
    CSerialPort port;
    ASSERT_EQ(port.Open(&owner, 7, 19200, 'N', 8, 1, 0x1D, 512, 1, 1), 1);
    ASSERT_TRUE(port.StartEventThread());
    pty.write(hex("fefee070fbfd"));
    ASSERT_TRUE(owner.waitFrames(1));
    EXPECT_TRUE(owner.waitMessage(WM_SERIAL_CTS));
    for (const auto& m : owner.messages()) EXPECT_NE(m.message, unsigned(WM_SERIAL_BREAK));
    SerialPortMap::clearUserPaths();
}

TEST(SerialWindowOwner, FrameIsHandledOnTheWindowThreadWhileTheSerialThreadWaits) {
    PtyPair pty;
    SerialPortMap::setUserPath(7, pty.slavePath());
    QObject window;
    QByteArray got;
    bool onWindowThread = false;
    WindowSerialOwner owner(
        &window,
        [&](const std::uint8_t* b, int n) {
            got = QByteArray(reinterpret_cast<const char*>(b), n);
            onWindowThread = QThread::currentThread() == window.thread();
        },
        nullptr);
    CSerialEx ex;
    ASSERT_TRUE(ex.OpenCiv(&owner, 7, 19200, 'N', 8, 1, 512, 512, 1, 1));
    ASSERT_EQ(ex.StartListener(), 0);
    pty.write(hex("fefee07003fd"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.isEmpty() && std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(got, hex("fefee07003fd"));
    EXPECT_TRUE(onWindowThread);
    owner.stop();  // a listener waiting on the window is released before it goes
    ex.StopListener(-1);
    SerialPortMap::clearUserPaths();
}
