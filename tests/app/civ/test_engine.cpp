// The command engine against the simulated transceiver, with the window calls handed over to
// this (the UI) thread exactly as the program does it.
#include "app/CivFrame.h"
#include "app/DebugLog.h"
#include "app/GestCommand.h"
#include "app/KeyAnswers.h"
#include "simulator/SimulatedRig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <ctime>
#include <algorithm>
#include <functional>
#include <map>
#include <atomic>
#include <thread>
#include <vector>

using namespace vyx;
using vyxsim::Fault;

namespace {

// Under ThreadSanitizer on two busy cores the engine thread was seen to be held for one to
// three seconds inside Qt's posting of a window call, while the window waited idle; the same
// load never held it in the normal build. The waits for an outcome allow for that there.
// (gcc tells of ThreadSanitizer with __SANITIZE_THREAD__, clang with __has_feature.)
#if defined(__SANITIZE_THREAD__)
#define VYX_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VYX_TEST_UNDER_TSAN 1
#endif
#endif
#if defined(VYX_TEST_UNDER_TSAN)
constexpr int kSlack = 5;
#else
constexpr int kSlack = 1;
#endif
constexpr int kReplyWaitMs = 1000 * kSlack;  // how long a caller waits for the engine

QByteArray hexOf(const QByteArray& b) { return b.toHex(' ').toUpper(); }
QByteArray hexOf(const std::uint8_t* b, int n) { return hexOf(QByteArray(reinterpret_cast<const char*>(b), n)); }

std::vector<std::uint8_t> param(const char* hex) {
    std::vector<std::uint8_t> buf(kParamBufferSize, 0);
    const QByteArray b = QByteArray::fromHex(hex);
    std::copy(b.begin(), b.end(), buf.begin());
    return buf;
}

bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 3000 * kSlack) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The main window's side: receives the two engine calls on its own thread and hosts the sender.
class Window : public QObject, public CommandEngineWindow, public CommandSenderHost {
public:
    void OnAnswersReady() override {
        ++answerCalls;
        onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        std::uint8_t buffer[256];
        int length = sizeof buffer;
        std::uint64_t settled = 0, ahead = 0;
        if (engine && engine->PopAnswer(buffer, length, &settled, nullptr, &ahead)) {
            answers << hexOf(buffer, length);
            settledBefore.push_back(settled);
            aheadSentBefore.push_back(ahead);
        }
        if (onAnswer)
            onAnswer();
    }
    void OnAheadOfReadsSent(std::uint64_t sequence) override {
        aheadSent.push_back(sequence);
        if (onAheadSent)
            onAheadSent(sequence);
    }
    void OnCommandIdle() override {
        idleTimes.push_back(clock.elapsed());
        onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        if (onIdle)
            onIdle();
    }

    int GetFilterNumber() override { return 1; }
    double MainFrequencyValue() override { return 14195000; }
    double DuplexOffsetValue() override { return 600; }
    int LevelPercent(std::uint8_t) override { return 50; }
    bool HasLink() override { return true; }
    bool IsOffline() override { return offline; }
    bool IsClosing() override { return false; }
    void NotifyListeners(int code, int value) override {
        queuedAtNote.push_back(engine->GetCommandCount());
        notes.push_back({code, value});
    }
    void SetDdeFrequency(int) override {}

    CGestCommand* engine = nullptr;
    QElapsedTimer clock;
    QList<QByteArray> answers;
    std::vector<std::uint64_t> settledBefore;  // of each answer: the last frame settled before it came
    std::vector<std::uint64_t> aheadSentBefore;  // of each answer: the last frame sent ahead of reads then
    int answerCalls = 0;
    std::vector<qint64> idleTimes;
    std::function<void()> onAnswer;
    std::function<void()> onIdle;
    bool onUiThread = true;
    bool offline = false;
    std::vector<int> queuedAtNote;  // frames in the send queue when a listener was told
    std::vector<std::pair<int, int>> notes;
    std::vector<std::uint64_t> aheadSent;  // OnAheadOfReadsSent, in order
    std::function<void(std::uint64_t)> onAheadSent;
};

class EngineTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        sim.setEcho(GetParam());
        sim.setFrameSink(&engine);
        window.engine = &engine;
        window.clock.start();
        engine.Configure(&window, &window, false, /*idle*/ 1000, /*answer wait*/ 150, sim.address(), nullptr, false);
        sender.SetRigAddress(sim.address());
        sender.SetReplyWaitMs(kReplyWaitMs);
    }
    void TearDown() override {
        engine.Stop(true);
        sim.setFrameSink(nullptr);
    }
    void start() { ASSERT_TRUE(engine.Start(&sim)); }
    // Sends and waits (pumping) for the engine to be idle with nothing left for the window.
    SendResult send(std::uint8_t cmd, std::uint8_t sub, const char* data) {
        std::vector<std::uint8_t> buf = param(data);
        const SendResult r = sender.SendCommand(cmd, sub, buf.data(), true);
        pumpUntil([this] { return engine.IsIdle(); }, 2000 * kSlack);
        return r;
    }
    QStringList wire() const {
        QStringList out;
        for (const QByteArray& f : sim.framesForRig()) out << QString::fromLatin1(hexOf(f.mid(4)));
        return out;
    }

    vyxsim::SimulatedRig sim;
    Window window;
    CGestCommand engine;
    CommandSender sender{window, engine};
};

}  // namespace

TEST_P(EngineTest, SetsReadsAndRefusalsSettleWithoutRetransmission) {
    start();
    struct Case {
        const char* what;
        std::uint8_t cmd, sub;
        const char* data;
        Fault fault;
        QByteArray answer;  // what reaches the window; empty: nothing
        std::function<void(const vyxsim::RigState&)> check;
    } cases[] = {
        {"set frequency, FB", 0x05, 0x00, "00051400", Fault::None, {},
         [](const vyxsim::RigState& s) { EXPECT_EQ(s.frequency(), 14050000); }},
        {"set mode, FB", 0x06, 0x03, "02", Fault::None, {},
         [](const vyxsim::RigState& s) { EXPECT_EQ(s.mode(), 0x03); EXPECT_EQ(s.filter(), 2); }},
        {"read frequency, data", 0x03, 0x00, "", Fault::None, "FE FE E0 70 03 00 00 05 14 00 FD", nullptr},
        {"read mode, data", 0x04, 0x00, "", Fault::None, "FE FE E0 70 04 03 02 FD", nullptr},
        {"set level, FB", 0x14, 0x01, "0077", Fault::None, {},
         [](const vyxsim::RigState& s) { EXPECT_EQ(s.levels.at(0x01), 77); }},
        {"read level, data", 0x14, 0x01, "FF", Fault::None, "FE FE E0 70 14 01 00 77 FD", nullptr},
        {"set refused, FA", 0x14, 0x01, "0200", Fault::Refuse, {},
         [](const vyxsim::RigState& s) { EXPECT_EQ(s.levels.at(0x01), 77); }},
        {"read refused, FA", 0x03, 0x00, "", Fault::Refuse, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fault != Fault::None)
            sim.setFault(c.fault, 1);
        window.answers.clear();
        const int before = engine.TransmissionCount();
        EXPECT_EQ(send(c.cmd, c.sub, c.data), SendResult::Idle);
        EXPECT_EQ(engine.TransmissionCount() - before, 1);
        if (c.answer.isEmpty())
            EXPECT_TRUE(window.answers.isEmpty()) << window.answers.join('|').constData();
        else
            EXPECT_EQ(window.answers, QList<QByteArray>{c.answer});
        if (c.check)
            c.check(sim.state());
    }
    EXPECT_EQ(engine.DroppedCount(), 0);
    EXPECT_EQ(window.answerCalls, 3);
    EXPECT_TRUE(window.onUiThread);
}

TEST_P(EngineTest, FbToAReadIsHandedOnAndTheReadKeepsWaiting) {
    sim.setFault(Fault::Silence, 1);
    start();
    std::vector<std::uint8_t> buf = param("");
    sender.SendCommand(0x03, 0x00, buf.data(), false);
    ASSERT_TRUE(sim.waitForFrames(1, 1000));
    sim.sendRaw(QByteArray::fromHex("fefee070fbfd"));
    // The read is not settled by the FB: it is sent again, and its data answer settles it.
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle() && window.answers.size() == 2; }));
    EXPECT_EQ(engine.TransmissionCount(), 2);
    EXPECT_EQ(window.answers.value(0), "FE FE E0 70 FB FD");
    EXPECT_EQ(window.answers.value(1), "FE FE E0 70 03 00 50 19 14 00 FD");
}

TEST_P(EngineTest, AnswersForAnotherControllerDoNotSettle) {
    engine.SetRetryCount(300);
    start();
    struct Case {
        const char* what;
        std::uint8_t cmd, sub;
        const char* data;
        const char* foreign;  // the radio's answer to controller E1
        const char* ours;     // then the answer to us
    } cases[] = {
        {"set, FB", 0x14, 0x01, "0128", "fefee170fbfd", "fefee070fbfd"},
        {"read, data", 0x03, 0x00, "", "fefee170030050191400fd", "fefee070030050191400fd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setFault(Fault::Silence, 1);
        const int before = engine.TransmissionCount();
        std::vector<std::uint8_t> buf = param(c.data);
        sim.clearReceived();
        sender.SendCommand(c.cmd, c.sub, buf.data(), false);
        ASSERT_TRUE(sim.waitForFrames(1, 1000));
        sim.sendRaw(QByteArray::fromHex(c.foreign));
        QThread::msleep(40);
        EXPECT_FALSE(engine.IsIdle());
        EXPECT_TRUE(engine.IsInFlight());
        sim.sendRaw(QByteArray::fromHex(c.ours));
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
        EXPECT_EQ(engine.TransmissionCount() - before, 1);
    }
}

TEST_P(EngineTest, UnansweredCommandIsRetriedBoundedThenDroppedAndTheQueueMovesOn) {
    QTemporaryDir dir;
    DebugLog log;
    ASSERT_TRUE(log.Open(dir.filePath("log.txt")));
    engine.Configure(&window, &window, false, 1000, 30, sim.address(), &log, false);
    engine.SetMaxTransmissions(3);
    sim.setFault(Fault::Silence, 3);  // the three transmissions of the first frame
    start();
    std::vector<std::uint8_t> buf = param("");
    sender.SendCommand(0x03, 0x00, buf.data(), false);
    sender.SendCommand(0x04, 0x00, buf.data(), false);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle() && window.answers.size() == 1; }));
    EXPECT_EQ(wire(), QStringList({"03 FD", "03 FD", "03 FD", "04 FD"}));
    EXPECT_EQ(engine.DroppedCount(), 1);
    EXPECT_EQ(window.answers.value(0), "FE FE E0 70 04 01 01 FD");
    engine.Stop(true);
    log.Close();
    QFile f(dir.filePath("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_EQ(text.count("TX:FEFE70E003FD - flagFB=0\r\n"), 3);
    EXPECT_EQ(text.count("TX:FEFE70E004FD - flagFB=0\r\n"), 1);
    EXPECT_EQ(text.count("DROP:FEFE70E003FD - not answered after 3 transmissions\r\n"), 1) << text.constData();
}

// A radio that ignores a poll drops frames many times a second: the debug log keeps a line for
// each, standard error gets at most one line a second with the count.
std::vector<QString> g_warnings;
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtWarningMsg && text.contains(QLatin1String("dropped"))) g_warnings.push_back(text);
}

TEST_P(EngineTest, DroppedFramesReachStandardErrorAtMostOnceASecond) {
    QTemporaryDir dir;
    DebugLog log;
    ASSERT_TRUE(log.Open(dir.filePath("log.txt")));
    engine.Configure(&window, &window, false, 100000, 5, sim.address(), &log, false);
    engine.SetMaxTransmissions(1);
    sim.setFault(Fault::Silence);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    start();
    QElapsedTimer t;
    t.start();
    std::vector<std::uint8_t> buf = param("");
    for (int i = 0; i < 40; ++i) sender.SendCommand(0x03, 0x00, buf.data(), false);
    const bool allDropped = pumpUntil([this] { return engine.DroppedCount() == 40; }, 10000);
    const qint64 elapsed = t.elapsed();
    engine.Stop(true);  // what is left unreported is reported now
    qInstallMessageHandler(previous);
    ASSERT_TRUE(allDropped);
    EXPECT_EQ(engine.AnsweredCount(), 0u);
    ASSERT_FALSE(g_warnings.empty());
    EXPECT_LE(qint64(g_warnings.size()), 2 + elapsed / 1000) << elapsed << " ms";
    int reported = 0;
    for (const QString& w : g_warnings) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("CI-V: (\\d+) command")).match(w);
        ASSERT_TRUE(m.hasMatch()) << w.toStdString();
        reported += m.captured(1).toInt();
    }
    EXPECT_EQ(reported, 40);
    log.Close();
    QFile f(dir.filePath("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("DROP:FEFE70E003FD - not answered after 1 transmissions\r\n"), 40);
}

// The standard-error line names the frames it counts, in hex: each once with how many times it
// was dropped, a long one cut short with "...", and beyond four of them how many more. Which
// drops a line covers depends on the time (one line a second): the lines are read together.
TEST_P(EngineTest, TheDroppedFramesAreNamedOnStandardError) {
    engine.Configure(&window, &window, false, 100000, 5, sim.address(), nullptr, false);
    engine.SetMaxTransmissions(1);
    sim.setFault(Fault::Silence);
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    start();
    // A memory's contents: 1A 00, the bank, the number and 47 bytes, longer than a name shows.
    QByteArray memory = QByteArray::fromHex("fefe70e01a00010012");
    for (int i = 0; i < 47; ++i) memory.append(char(0x10 + i));
    memory.append(char(0xFD));
    const QByteArray frames[] = {
        QByteArray::fromHex("fefe70e003fd"), QByteArray::fromHex("fefe70e004fd"), QByteArray::fromHex("fefe70e003fd"),
        memory,
        QByteArray::fromHex("fefe70e0140a0128fd"), QByteArray::fromHex("fefe70e0140a0129fd"),
        QByteArray::fromHex("fefe70e0140a0130fd"), QByteArray::fromHex("fefe70e003fd"),
    };
    for (const QByteArray& f : frames)
        ASSERT_TRUE(engine.QueueCommand(reinterpret_cast<const std::uint8_t*>(f.constData()), int(f.size()),
                                        f.at(4) == 0x03 || f.at(4) == 0x04 ? 0 : 1));
    const int count = int(std::size(frames));
    const bool allDropped = pumpUntil([this] { return engine.DroppedCount() == count; }, 10000);
    engine.Stop(true);  // what is left unreported is reported now
    ASSERT_TRUE(allDropped);
    const QRegularExpression line(QStringLiteral("^CI-V: (\\d+) command\\(s\\) not answered after their last "
                                                 "transmission, dropped: (.+)$"));
    const QRegularExpression name(QStringLiteral("^([0-9A-F]+)(\\.\\.\\.)?(?: \\((\\d+) times\\))?$"));
    const QRegularExpression more(QStringLiteral("^and (\\d+) more$"));
    std::map<QString, int> named;  // name -> times
    int counted = 0, beyond = 0;
    for (const QString& w : g_warnings) {
        SCOPED_TRACE(w.toStdString());
        const QRegularExpressionMatch m = line.match(w);
        ASSERT_TRUE(m.hasMatch());
        // Bounded whatever the frames: four names of at most 24 bytes each.
        EXPECT_LE(w.size(), 400);
        int inLine = 0;
        const QStringList parts = m.captured(2).split(QStringLiteral(", "));
        EXPECT_LE(parts.size(), 5);
        for (const QString& part : parts) {
            if (const QRegularExpressionMatch mm = more.match(part); mm.hasMatch()) {
                EXPECT_EQ(&part, &parts.last());
                inLine += mm.captured(1).toInt();
                beyond += mm.captured(1).toInt();
                continue;
            }
            const QRegularExpressionMatch nm = name.match(part);
            ASSERT_TRUE(nm.hasMatch()) << part.toStdString();
            const int times = nm.captured(3).isEmpty() ? 1 : nm.captured(3).toInt();
            named[nm.captured(1) + nm.captured(2)] += times;
            inLine += times;
        }
        EXPECT_EQ(inLine, m.captured(1).toInt());
        counted += inLine;
    }
    EXPECT_EQ(counted, int(std::size(frames)));
    // Every frame is named but those counted among the more; the read of the frequency, dropped
    // three times, and the memory's first 24 bytes always (the first line names the first frame
    // dropped, and a later one has room for four).
    EXPECT_GE(named[QStringLiteral("FEFE70E003FD")], 1);
    EXPECT_EQ(named[QStringLiteral("FEFE70E004FD")], 1);
    EXPECT_EQ(named[QString::fromLatin1(memory.left(24).toHex().toUpper()) + QStringLiteral("...")], 1);
    int total = beyond;
    for (const auto& [n, times] : named) total += times;
    EXPECT_EQ(total, int(std::size(frames)));
    for (const auto& [n, times] : named)
        EXPECT_TRUE(n == QLatin1String("FEFE70E003FD") || n == QLatin1String("FEFE70E004FD") ||
                    n.endsWith(QLatin1String("...")) || n.startsWith(QLatin1String("FEFE70E0140A01")))
            << n.toStdString();
}

// A command counts as answered only by its own answer: data for a read, FB for a set; a
// refusal or a frame given up does not count.
TEST_P(EngineTest, OnlyAnAnswerOfItsOwnCountsAsAnswered) {
    start();
    const std::uint64_t before = engine.AnsweredCount();
    EXPECT_EQ(send(0x03, 0x00, ""), SendResult::Idle);
    EXPECT_EQ(engine.AnsweredCount(), before + 1);
    EXPECT_EQ(send(0x05, 0x00, "50191400"), SendResult::Idle);
    EXPECT_EQ(engine.AnsweredCount(), before + 2);
    sim.setFault(Fault::Refuse, 1);
    EXPECT_EQ(send(0x03, 0x00, ""), SendResult::Idle);
    EXPECT_EQ(engine.AnsweredCount(), before + 2);
}

TEST_P(EngineTest, DebugLogHoldsEachTransmissionAndTheShortAnswerThatSettledIt) {
    QTemporaryDir dir;
    DebugLog log;
    ASSERT_TRUE(log.Open(dir.filePath("log.txt")));
    engine.Configure(&window, &window, false, 1000, 150, sim.address(), &log, false);
    start();
    EXPECT_EQ(send(0x05, 0x00, "50191400"), SendResult::Idle);  // set: FB
    sim.setFault(Fault::Refuse, 1);
    EXPECT_EQ(send(0x03, 0x00, ""), SendResult::Idle);  // read refused: FA
    EXPECT_EQ(send(0x03, 0x00, ""), SendResult::Idle);  // read answered: the data is the window's to log
    engine.Stop(true);
    log.Close();
    QFile f(dir.filePath("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Neither the echo of our frames nor the data answer is the engine's to write.
    EXPECT_EQ(f.readAll().toStdString(), std::string("TX:FEFE70E0050050191400FD - flagFB=1\r\n"
                                                     "RX:FEFEE070FBFD - flagFB=1\r\n"
                                                     "TX:FEFE70E003FD - flagFB=0\r\n"
                                                     "RX:FEFEE070FAFD - flagFB=0\r\n"
                                                     "TX:FEFE70E003FD - flagFB=0\r\n"));
}

TEST_P(EngineTest, LateRepliesAndBroadcastsReachTheWindowOneFramePerCall) {
    // The answer comes after the engine gave up waiting for it.
    engine.SetRetryCount(20);
    engine.SetMaxTransmissions(1);
    sim.setTurnaroundMs(80);
    sim.setTransceive(true);
    start();
    std::vector<std::uint8_t> buf = param("");
    sender.SendCommand(0x03, 0x00, buf.data(), false);
    ASSERT_TRUE(pumpUntil([this] { return window.answers.size() == 1; }));
    EXPECT_EQ(engine.DroppedCount(), 1);
    EXPECT_EQ(window.answers.value(0), "FE FE E0 70 03 00 50 19 14 00 FD");
    // Three transceive broadcasts in a row: three calls, one frame each, in order.
    sim.setTurnaroundMs(0);
    sim.panelSetFrequency(7000000);
    sim.panelSetFrequency(7001000);
    sim.panelSetMode(0x02, 1);
    ASSERT_TRUE(pumpUntil([this] { return window.answers.size() == 4 && engine.IsIdle(); }));
    EXPECT_EQ(window.answers.mid(1), QList<QByteArray>({"FE FE 00 70 00 00 00 00 07 00 FD",
                                                        "FE FE 00 70 00 00 10 00 07 00 FD", "FE FE 00 70 01 02 01 FD"}));
    EXPECT_EQ(window.answerCalls, 4);
}

// A frequency read queued before a frequency setting is answered before the setting reaches the
// radio: its answer is marked as older than the setting, while the read queued after it is not.
// A setting taken back with the queues never reaches the radio: nothing is older than it.
TEST_P(EngineTest, AnswersTellWhetherTheRadioGaveThemBeforeTheLastFrequencySet) {
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(60);
    start();
    std::vector<std::uint8_t> read = param("");
    std::vector<std::uint8_t> set = param("00010700");  // 05 00 00 01 07 00: 7,010,000 Hz
    const QByteArray before = "FE FE E0 70 03 00 50 19 14 00 FD";
    const QByteArray after = "FE FE E0 70 03 00 00 01 07 00 FD";
    sender.SendCommand(0x03, 0x00, read.data(), false);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
    ASSERT_EQ(sender.SendCommand(0x05, 0x00, set.data(), false), SendResult::Queued);  // behind the read
    const std::uint64_t setting = sender.LastFrequencySet();
    EXPECT_GT(setting, 0u);
    sender.SendCommand(0x03, 0x00, read.data(), false);
    ASSERT_TRUE(pumpUntil([this] { return window.answers.size() == 2 && engine.IsIdle(); }));
    EXPECT_EQ(window.answers, QList<QByteArray>({before, after}));
    EXPECT_LT(window.settledBefore.at(0), setting);
    EXPECT_GE(window.settledBefore.at(1), setting);

    // A read on the line, a setting queued behind it and then cleared away with the queues.
    sender.SendCommand(0x03, 0x00, read.data(), false);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
    std::vector<std::uint8_t> other = param("00020700");
    sender.SendCommand(0x05, 0x00, other.data(), false);
    engine.ClearQueues();
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
    sender.SendCommand(0x03, 0x00, read.data(), false);
    ASSERT_TRUE(pumpUntil([this] { return window.answers.size() >= 3 && engine.IsIdle(); }));
    EXPECT_EQ(window.answers.last(), after);
    EXPECT_GE(window.settledBefore.back(), sender.LastFrequencySet());
    EXPECT_FALSE(wire().contains(QStringLiteral("05 00 00 02 07 00 FD"))) << wire().join(", ").toStdString();
}

TEST_P(EngineTest, IdleNoticeComesAfterEachIdlePeriod) {
    engine.SetIdlePeriod(40);
    start();
    ASSERT_TRUE(pumpUntil([this] { return window.idleTimes.size() >= 5; }));
    for (std::size_t i = 1; i < window.idleTimes.size(); ++i)
        EXPECT_GE(window.idleTimes[i] - window.idleTimes[i - 1], 39) << i;
    // Not while the frame on the line waits for its answer.
    sim.setFault(Fault::Silence);
    std::vector<std::uint8_t> buf = param("");
    sender.SendCommand(0x03, 0x00, buf.data(), false);
    ASSERT_TRUE(sim.waitForFrames(1, 1000));
    window.idleTimes.clear();
    pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(window.idleTimes.empty());
    EXPECT_TRUE(window.onUiThread);
}

// Other programs keep the send queue filled: the idle notice still comes every half second, and
// the polling's read goes ahead of the queue, so it reaches the radio at that pace however long
// the queue; the polling never piles up: its read of a turn has gone out before the next turn.
TEST_P(EngineTest, IdleNoticeKeepsItsTurnOnALineKeptBusy) {
    engine.SetIdlePeriod(40);
    sim.setTurnaroundMs(5);  // some 6 ms a frame: 200 queued frames are more than a second
    const QByteArray poll = QByteArray::fromHex("fefe70e01502fd");
    int pollsQueued = 0, mostWaiting = 0;
    window.onIdle = [&] {
        const int onWire = int(wire().count(QStringLiteral("15 02 FD")));
        mostWaiting = std::max(mostWaiting, pollsQueued - onWire);
        if (engine.QueuePolling(reinterpret_cast<const std::uint8_t*>(poll.constData()), int(poll.size()), 0))
            ++pollsQueued;
    };
    start();
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const QByteArray set = QByteArray::fromHex("fefe70e014010128fd");
        while (!stop) {
            if (engine.GetCommandCount() < 200)
                engine.QueueCommand(reinterpret_cast<const std::uint8_t*>(set.constData()), int(set.size()), 1);
            else
                QThread::msleep(1);
        }
    });
    ASSERT_TRUE(pumpUntil([this] { return engine.GetCommandCount() >= 150; }));
    const qint64 from = window.clock.elapsed();
    pumpUntil([] { return false; }, 4000 * kSlack);
    stop = true;
    flood.join();
    std::vector<qint64> notices;
    for (qint64 t : window.idleTimes)
        if (t >= from) notices.push_back(t);
    ASSERT_GE(notices.size(), std::size_t(4 * kSlack - 1)) << "the polling lost its turn";
    for (std::size_t i = 1; i < notices.size(); ++i) {
        EXPECT_LE(notices[i] - notices[i - 1], 1000 * kSlack) << i;
        EXPECT_GE(notices[i] - notices[i - 1], CGestCommand::kBusyNoticeMs - 1) << i;
    }
    EXPECT_EQ(mostWaiting, 0);
    EXPECT_GE(wire().count(QStringLiteral("15 02 FD")), qsizetype(notices.size()) - 1);
    // Each read went out with few of the queue's frames before it: ahead of the queue, not
    // behind it.
    const QStringList heard = wire();
    int since = -1, most = 0;
    for (const QString& f : heard) {
        if (f == QLatin1String("15 02 FD")) {
            if (since >= 0) most = std::max(most, since);
            since = 0;
        } else if (since >= 0) {
            ++since;
        }
    }
    EXPECT_LT(most, 150) << "frames of the queue between two polling reads";
}

// On a slow line (a radio that answers late) the polling's turns leave the queue at least three
// quarters of the line: its reads of a turn take two frames' time, and the next turn waits until
// the queue had three times that.
TEST_P(EngineTest, PollingKeepsAtMostAQuarterOfASlowLine) {
    engine.SetIdlePeriod(40);
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(150);  // a frame takes some 150 ms: a half-second turn would take 60 % of it
    const QByteArray reads[] = {QByteArray::fromHex("fefe70e01502fd"), QByteArray::fromHex("fefe70e01c00fd")};
    window.onIdle = [&] {
        for (const QByteArray& r : reads)
            engine.QueuePolling(reinterpret_cast<const std::uint8_t*>(r.constData()), int(r.size()), 0);
    };
    start();
    const QByteArray set = QByteArray::fromHex("fefe70e014010128fd");
    for (int i = 0; i < 200; ++i)
        engine.QueueCommand(reinterpret_cast<const std::uint8_t*>(set.constData()), int(set.size()), 1);
    pumpUntil([] { return false; }, 6000);
    const QStringList heard = wire();
    const qsizetype polled = heard.count(QStringLiteral("15 02 FD")) + heard.count(QStringLiteral("1C 00 FD"));
    ASSERT_GE(polled, 4) << "the polling lost its turn";
    EXPECT_LE(double(polled) / double(heard.size()), 0.3) << polled << " of " << heard.size() << " frames";
    engine.ClearQueues();
}

// The polling's reads go ahead of the queue, after the frame on the line: the frames of the queue
// have not gone out when one of them is answered, so its answer is older than a setting still
// queued, and the frames before it are not taken for gone.
TEST_P(EngineTest, PollingReadsGoAheadOfTheQueueAndTellWhatHadGoneOut) {
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(150);  // the queue's two frames take more than 300 ms after the polling's read
    start();
    std::vector<std::uint8_t> read = param("");
    std::vector<std::uint8_t> set = param("00010700");  // 05 00 00 01 07 00: 7,010,000 Hz
    std::vector<std::uint8_t> level = param("0077");
    sender.SendCommand(0x03, 0x00, read.data(), false);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
    ASSERT_EQ(sender.SendCommand(0x05, 0x00, set.data(), false), SendResult::Queued);
    const std::uint64_t setting = sender.LastFrequencySet();
    ASSERT_EQ(sender.SendCommand(0x14, 0x01, level.data(), false), SendResult::Queued);
    EXPECT_EQ(engine.GetCommandCount(), 2);
    ASSERT_EQ(sender.SendPolling(0x03, 0x00, read.data()), SendResult::Queued);
    const std::uint64_t polled = engine.LastQueuedSequence();
    EXPECT_EQ(engine.GetCommandCount(), 3);
    EXPECT_FALSE(engine.IsIdle());
    ASSERT_TRUE(pumpUntil([this] { return window.answers.size() == 2; }));
    // The frame on the line, then the polling's read, then the queue.
    EXPECT_EQ(wire().mid(0, 2), QStringList({"03 FD", "03 FD"}));
    EXPECT_LT(window.settledBefore.at(1), setting) << "the polling's read was taken for one after the setting";
    EXPECT_FALSE(engine.HasSettled(polled)) << "the frames before the polling's read are not gone yet";
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
    EXPECT_EQ(wire(), QStringList({"03 FD", "03 FD", "05 00 00 01 07 00 FD", "14 01 00 77 FD"}));
    EXPECT_TRUE(engine.HasSettled(polled));
    EXPECT_TRUE(engine.HasSettled(engine.LastQueuedSequence()));
    // Queued last and gone last: everything is gone with it.
    ASSERT_EQ(sender.SendPolling(0x03, 0x00, read.data()), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle() && engine.HasSettled(engine.LastQueuedSequence()); }));
    EXPECT_EQ(window.answers.last(), QByteArray("FE FE E0 70 03 00 00 01 07 00 FD"));
    EXPECT_GE(window.settledBefore.back(), setting);
}

TEST_P(EngineTest, WaitFlagReturnsWhenIdleOrWhenTheReplyWaitHasPassed) {
    start();
    QElapsedTimer t;
    t.start();
    std::vector<std::uint8_t> buf = param("");
    EXPECT_EQ(sender.SendCommand(0x03, 0x00, buf.data(), true), SendResult::Idle);
    EXPECT_LT(t.elapsed(), 500);
    // The radio is silent: the wait ends after the reply wait, the engine still busy.
    sim.setFault(Fault::Silence);
    sender.SetReplyWaitMs(120);
    t.restart();
    EXPECT_EQ(sender.SendCommand(0x03, 0x00, buf.data(), true), SendResult::TimedOut);
    EXPECT_GE(t.elapsed(), 115);
    EXPECT_LT(t.elapsed(), 600);
    EXPECT_FALSE(engine.IsIdle());
}

TEST_P(EngineTest, OfflineNothingIsSent) {
    start();
    window.offline = true;
    std::vector<std::uint8_t> buf = param("01");
    EXPECT_EQ(sender.SendCommand(0x1C, 0x00, buf.data(), true), SendResult::NoLink);
    pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(sim.framesForRig().isEmpty());
    EXPECT_TRUE(window.notes.empty());
    EXPECT_FALSE(sim.state().transmitting);
}

TEST_P(EngineTest, ListenersHearOfASetAfterItWasQueued) {
    // The engine is not running yet, so the send queue shows what was queued when.
    std::vector<std::uint8_t> on = param("01"), freq = param("00501914");
    sender.SendCommand(0x16, 0x02, on.data(), false);
    sender.SendCommand(0x05, 0x00, freq.data(), false);
    EXPECT_EQ(window.notes, (std::vector<std::pair<int, int>>{{24, 1}, {0, 14195000}}));
    EXPECT_EQ(window.queuedAtNote, (std::vector<int>{1, 2}));
    // The engine empties its queues as it starts: sets go out once it runs.
    start();
    EXPECT_EQ(send(0x16, 0x02, "01"), SendResult::Idle);
    EXPECT_EQ(sim.state().functions[0x02], 0x01);
    EXPECT_EQ(wire(), QStringList({"16 02 01 FD"}));
}

TEST_P(EngineTest, EngineWaitsForTheWindowToHandleEachAnswer) {
    // The UI thread is busy (not pumping) when the answer to the first read arrives: the engine
    // hands it over and waits, so the next read stays queued until the window has taken it.
    start();
    std::vector<std::uint8_t> buf = param("");
    sender.SendCommand(0x03, 0x00, buf.data(), false);
    ASSERT_TRUE(sim.waitForFrames(1, 1000));
    QThread::msleep(60);
    sender.SendCommand(0x04, 0x00, buf.data(), false);
    QThread::msleep(60);
    EXPECT_EQ(sim.framesForRig().size(), 1);
    EXPECT_EQ(window.answerCalls, 0);
    EXPECT_EQ(engine.GetCommandCount(), 1);
    // Once the window runs, it takes the answer, and only then does the next read go out.
    ASSERT_TRUE(pumpUntil([this] { return window.answers.size() == 2 && engine.IsIdle(); }));
    EXPECT_EQ(wire(), QStringList({"03 FD", "04 FD"}));
    EXPECT_EQ(window.answers.value(0), "FE FE E0 70 03 00 50 19 14 00 FD");
    EXPECT_EQ(window.answers.value(1), "FE FE E0 70 04 01 01 FD");
    EXPECT_TRUE(window.onUiThread);
}

// The window's thread held (a display that stalls, a call that never returns) while the engine
// wants to hand it an answer: a release queued then goes on the line at once, and the engine does
// not wait for that thread beyond its bound either: the next frame goes out, and once the window
// runs again it gets every answer, in order.
TEST_P(EngineTest, AHeldWindowHoldsNeitherTheReleaseNorTheLine) {
    for (const bool release : {true, false}) {
        SCOPED_TRACE(release ? "a release queued" : "no release");
        engine.Stop(true);
        sim.clearReceived();
        window.answers.clear();
        window.answerCalls = 0;
        start();
        std::vector<std::uint8_t> buf = param("");
        sender.SendCommand(0x03, 0x00, buf.data(), false);
        ASSERT_TRUE(sim.waitForFrames(1, 1000 * kSlack));
        QThread::msleep(60);  // its answer came: the engine waits for the window now
        ASSERT_EQ(window.answerCalls, 0);
        QElapsedTimer t;
        t.start();
        auto waitWire = [&](const char* frame) {
            while (!wire().contains(frame) && t.elapsed() < 10 * CGestCommand::kWindowCallBoundMs) QThread::msleep(2);
            return t.elapsed();
        };
        if (release) {
            std::vector<std::uint8_t> off = param("00");
            ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
            EXPECT_LT(waitWire("1C 00 00 FD"), CGestCommand::kWindowCallBoundMs / 2) << wire().join(" / ").toStdString();
        }
        // A read queued now goes out while the window's thread stays held: at once after a
        // release, after the engine's bound otherwise.
        sender.SendCommand(0x04, 0x00, buf.data(), false);
        const qint64 readMs = waitWire("04 FD");
        EXPECT_TRUE(wire().contains("04 FD")) << wire().join(" / ").toStdString();
        if (!release) EXPECT_GE(readMs, CGestCommand::kWindowCallBoundMs - 100);
        EXPECT_LT(readMs, 2 * CGestCommand::kWindowCallBoundMs + 1000 * kSlack);
        EXPECT_EQ(window.answerCalls, 0);
        // The window runs again: each answer reaches it once, in the order the radio gave them.
        ASSERT_TRUE(pumpUntil([this] { return window.answers.size() >= 2 && engine.IsIdle(); }));
        EXPECT_EQ(window.answers.value(0), "FE FE E0 70 03 00 50 19 14 00 FD");
        EXPECT_EQ(window.answers.value(1), "FE FE E0 70 04 01 01 FD");
        EXPECT_EQ(window.answers.size(), 2) << window.answers.join(" / ").toStdString();
    }
    EXPECT_TRUE(window.onUiThread);
}

TEST_P(EngineTest, StopNeverDeadlocksWhileTheWindowWaits) {
    // The UI thread is busy (not pumping) while the engine wants to hand over an answer.
    start();
    std::vector<std::uint8_t> buf = param("");
    sender.SendCommand(0x03, 0x00, buf.data(), false);
    ASSERT_TRUE(sim.waitForFrames(1, 1000));
    QThread::msleep(30);
    QElapsedTimer t;
    t.start();
    engine.Stop(true);
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_FALSE(engine.HasThread());
    EXPECT_EQ(window.answerCalls, 0);
    QCoreApplication::processEvents();  // the abandoned hand-over is skipped
    EXPECT_EQ(window.answerCalls, 0);

    // Stop called by the window's own handler, inside the engine's call.
    ASSERT_TRUE(engine.Start(&sim));
    window.onAnswer = [this] { engine.Stop(true); };
    sender.SendCommand(0x03, 0x00, buf.data(), false);
    ASSERT_TRUE(pumpUntil([this] { return window.answerCalls == 1; }));
    ASSERT_TRUE(pumpUntil([this] { return !engine.HasThread(); }, 1000 * kSlack));
    window.onAnswer = nullptr;

    // A second Start while the body runs is refused; after a stop it runs one body again.
    ASSERT_TRUE(engine.Start(&sim));
    EXPECT_FALSE(engine.Start(&sim));
    EXPECT_EQ(send(0x03, 0x00, ""), SendResult::Idle);
    engine.Stop(true);
    EXPECT_FALSE(engine.HasThread());
}

// A release goes at once: the frame on the line stops waiting for its answer, a release never
// waits for an answer, and its state tells whether the radio answered it. The frame it cut short
// is given up on purpose, not as one the radio did not answer: neither counted nor reported on
// standard error, and its late answer still reaches the window; a release it cut short goes
// again after it, as often as it had transmissions left, and is reported once the radio left its
// last transmission unanswered.
TEST_P(EngineTest, ReleaseGoesAtOnceWhileAFrameOnTheLineWaitsForItsAnswer) {
    struct Case {
        const char* name;
        const char* onLine;        // the frame on the line when the release comes (command on)
        bool onLineFirst;          // it went before the queue itself (a release)
        bool silent;               // the radio never answers it (else: late)
        QStringList wire;          // what the radio heard, in order
        int dropped;               // dropped as not answered after its last transmission
        int unanswered;            // went out and was settled without its answer (dropped or cut short)
        const char* lateAnswer;    // what the window gets of its answer ("" none)
    };
    const Case cases[] = {
        {"a read the radio never answers", "15 02 FD", false, true, {"15 02 FD", "1C 00 00 FD"}, 0, 1, ""},
        {"a read the radio answers late", "15 02 FD", false, false, {"15 02 FD", "1C 00 00 FD"}, 0, 1,
         "FE FE E0 70 15 02 01 20 FD"},
        {"the tuner's stop the radio never answers", "1C 01 00 FD", true, true,
         {"1C 01 00 FD", "1C 00 00 FD", "1C 01 00 FD"}, 1, 1, ""},
    };
    constexpr int kLongReplyWaitMs = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFault();
        sim.clearReceived();
        sim.setTurnaroundMs(0);
        window.answers.clear();
        engine.SetMaxTransmissions(2);
        engine.SetRetryCount(kLongReplyWaitMs);
        const QByteArray onLine = QByteArray::fromHex(QByteArray(c.onLine).replace(' ', ""));
        if (c.silent)
            sim.setFault(Fault::Silence, -1, [onLine](const QByteArray& f) { return f.mid(4) == onLine; });
        else
            sim.setTurnaroundMs(600);  // the answer comes while the release is on its way
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
        auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        start();
        const int droppedBefore = engine.DroppedCount();
        const int unansweredBefore = engine.UnansweredCount();
        std::vector<std::uint8_t> read = param("FF");
        std::vector<std::uint8_t> off = param("00");
        if (c.onLineFirst) {
            ASSERT_EQ(sender.SendFirst(0x1C, 0x01, off.data()), SendResult::Queued);
        } else {
            ASSERT_EQ(sender.SendCommand(0x15, 0x02, read.data(), false), SendResult::Queued);
        }
        ASSERT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 1; }));
        QElapsedTimer released;
        released.start();
        EXPECT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
        ASSERT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 2; }, kLongReplyWaitMs * kSlack));
        // On the line well within the reply wait the frame before it had.
        EXPECT_LT(released.elapsed(), kLongReplyWaitMs / 2);
        ASSERT_TRUE(pumpUntil([this] { return engine.FirstFrameState() != CGestCommand::FirstState::Pending; },
                              kLongReplyWaitMs * kSlack));
        EXPECT_EQ(engine.FirstFrameState(), CGestCommand::FirstState::Answered);
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }, 4 * kLongReplyWaitMs * kSlack));
        if (*c.lateAnswer)
            EXPECT_TRUE(pumpUntil([&] { return window.answers.contains(c.lateAnswer); })) << window.answers.join(" / ").toStdString();
        EXPECT_EQ(wire(), c.wire) << wire().join(" / ").toStdString();
        EXPECT_EQ(engine.DroppedCount() - droppedBefore, c.dropped);
        // Whoever waits on such a frame learns that the radio may have acted on it.
        EXPECT_EQ(engine.UnansweredCount() - unansweredBefore, c.unanswered);
        EXPECT_FALSE(sim.state().transmitting);
        engine.Stop(true);  // what is left unreported is reported now
        int reported = 0;
        for (const QString& w : g_warnings) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("CI-V: (\\d+) command")).match(w);
            reported += m.hasMatch() ? m.captured(1).toInt() : 1000;
        }
        EXPECT_EQ(reported, c.dropped) << g_warnings.size() << " line(s) on standard error";
    }
}

// A release that takes nothing off the air (SendFirstAfterExchange: the program holds no key) does
// not cut short the frame on the line: that frame has its answer, then the release goes, still
// ahead of the frame queued behind. One that cuts short (SendFirst) stops the frame's wait at once,
// also when it merges with an equal release that waits to go after the exchange; and one of those
// merging with a release that cuts short cuts short too.
TEST_P(EngineTest, AReleaseThatTakesNothingOffTheAirWaitsForTheExchangeOnTheLine) {
    struct Case {
        const char* name;
        std::vector<bool> cutShort;  // the releases asked for in turn: true through SendFirst
        int unanswered;              // frames settled without their answer
    };
    const Case cases[] = {
        {"after the exchange", {false}, 0},
        {"at once", {true}, 1},
        {"after the exchange, then at once", {false, true}, 1},
        {"at once, then after the exchange", {true, false}, 1},
    };
    constexpr int kLongReplyWaitMs = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearReceived();
        engine.SetRetryCount(kLongReplyWaitMs);
        // The radio answers the read while the releases are asked for.
        sim.setTurnaroundMs(1000);
        start();
        const int unansweredBefore = engine.UnansweredCount();
        const int droppedBefore = engine.DroppedCount();
        const std::uint64_t answeredBefore = engine.AnsweredCount();
        std::vector<std::uint8_t> read = param("FF");
        std::vector<std::uint8_t> off = param("00");
        ASSERT_EQ(sender.SendCommand(0x15, 0x02, read.data(), false), SendResult::Queued);
        ASSERT_EQ(sender.SendCommand(0x15, 0x01, read.data(), false), SendResult::Queued);
        ASSERT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 1; }));
        for (const bool atOnce : c.cutShort)
            EXPECT_EQ(atOnce ? sender.SendFirst(0x1C, 0x00, off.data()) : sender.SendFirstAfterExchange(0x1C, 0x00, off.data()),
                      SendResult::Queued);
        ASSERT_TRUE(pumpUntil([this] { return engine.FirstFrameState() == CGestCommand::FirstState::Answered; },
                              kLongReplyWaitMs * kSlack));
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }, 2 * kLongReplyWaitMs * kSlack));
        // The release once, ahead of the read queued behind.
        EXPECT_EQ(wire(), (QStringList{"15 02 FD", "1C 00 00 FD", "15 01 FD"})) << wire().join(" / ").toStdString();
        EXPECT_EQ(engine.UnansweredCount() - unansweredBefore, c.unanswered);
        EXPECT_EQ(engine.DroppedCount(), droppedBefore);
        // Each frame settled by its own answer, but the one cut short.
        EXPECT_EQ(engine.AnsweredCount() - answeredBefore, std::uint64_t(3 - c.unanswered));
        engine.Stop(true);
    }
}

// A stop that comes while a frame on the line waits for its answer settles it as one the radio
// may have acted on (as the bank editor's clear when the program ends): counted as unanswered, not
// as dropped. A frame the radio answered before the stop is not.
TEST_P(EngineTest, AStopWhileAFrameWaitsForItsAnswerLeavesItUnanswered) {
    const struct {
        const char* name;
        bool silent;     // the radio never answers the frame
        int unanswered;  // counted as settled without its answer
    } cases[] = {
        {"stopped while the frame waits for its answer", true, 1},
        {"stopped after the radio answered it", false, 0},
    };
    constexpr int kLongReplyWaitMs = 4000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFault();
        sim.clearReceived();
        engine.SetMaxTransmissions(1);
        engine.SetRetryCount(kLongReplyWaitMs);
        if (c.silent) sim.setFault(Fault::Silence, -1);
        start();
        const int unansweredBefore = engine.UnansweredCount();
        const int droppedBefore = engine.DroppedCount();
        const std::uint64_t answeredBefore = engine.AnsweredCount();
        std::vector<std::uint8_t> read = param("FF");
        ASSERT_EQ(sender.SendCommand(0x15, 0x02, read.data(), false), SendResult::Queued);
        const std::uint64_t sequence = engine.LastQueuedSequence();
        ASSERT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 1; }));
        if (!c.silent) ASSERT_TRUE(pumpUntil([&] { return engine.HasSettled(sequence); }));
        QElapsedTimer stopping;
        stopping.start();
        engine.Stop(true);
        EXPECT_LT(stopping.elapsed(), kLongReplyWaitMs) << "the stop waited for the answer";
        EXPECT_TRUE(engine.HasSettled(sequence));
        EXPECT_EQ(wire(), QStringList{"15 02 FD"});
        EXPECT_EQ(engine.UnansweredCount() - unansweredBefore, c.unanswered);
        EXPECT_EQ(engine.AnsweredCount() - answeredBefore, c.silent ? 0u : 1u);
        EXPECT_EQ(engine.DroppedCount(), droppedBefore) << "a frame the stop cut short is no frame the radio dropped";
    }
}

TEST_P(EngineTest, FirstFrameUnansweredIsSentAsOftenAsAnyFrameThenReported) {
    engine.SetMaxTransmissions(3);
    sim.setFault(Fault::Silence, -1);
    start();
    std::vector<std::uint8_t> off = param("00");
    ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.FirstFrameState() != CGestCommand::FirstState::Pending; }));
    EXPECT_EQ(engine.FirstFrameState(), CGestCommand::FirstState::Unanswered);
    EXPECT_EQ(wire(), QStringList({"1C 00 00 FD", "1C 00 00 FD", "1C 00 00 FD"}));
    EXPECT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));

    // Without a running engine nothing is taken, and a stop ends a first frame still waiting.
    engine.Stop(true);
    EXPECT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Refused);
    sim.clearFault();
    sim.setFault(Fault::Silence, -1);
    start();
    ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
    engine.Stop(true);
    EXPECT_EQ(engine.FirstFrameState(), CGestCommand::FirstState::Unanswered);
}

// The releases of the transmitter and of the tuner go ahead of a full send queue in the order
// they came, are never refused, are sent once however often they are asked for while waiting,
// and take back the key or the tuning still queued: nothing keys the radio after its release.
TEST_P(EngineTest, ReleasesGoAheadOfAFullQueueAndTakeBackTheKeysQueuedBeforeThem) {
    // The radio answers slowly: the queue stays full, and the first release still waits for its
    // answer, while the releases are asked for.
    // Well within the reply wait: a busy machine's late turn must not make a frame go twice.
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(100);
    start();
    std::vector<std::uint8_t> read = param("FF");
    std::vector<std::uint8_t> level = param("0077");
    std::vector<std::uint8_t> on = param("01");
    std::vector<std::uint8_t> tune = param("02");
    std::vector<std::uint8_t> off = param("00");
    ASSERT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 1; }));
    // Settings queued before the key keep it waiting (it passes reads only).
    for (int i = 0; i < 5; ++i) ASSERT_EQ(sender.SendCommand(0x14, 0x01, level.data(), false), SendResult::Queued);
    ASSERT_EQ(sender.SendCommand(0x1C, 0x00, on.data(), false), SendResult::Queued);
    ASSERT_EQ(sender.SendCommand(0x1C, 0x01, tune.data(), false), SendResult::Queued);
    while (sender.SendCommand(0x14, 0x01, read.data(), false) == SendResult::Queued) {
    }
    EXPECT_EQ(engine.GetCommandCount(), CFrameFifo::kCapacity);
    EXPECT_EQ(sender.SendCommand(0x1C, 0x00, on.data(), false), SendResult::Refused) << "a key waits its turn";
    EXPECT_EQ(sender.SendFirst(0x1C, 0x01, off.data()), SendResult::Queued);
    EXPECT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
    EXPECT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
    EXPECT_EQ(engine.GetCommandCount(), CFrameFifo::kCapacity - 2) << "the queued key and tuning were taken back";
    ASSERT_TRUE(pumpUntil([this] { return engine.FirstFrameState() == CGestCommand::FirstState::Answered; }, 3000 * kSlack));
    // The read on the line gave way; then the two releases, each once.
    engine.ClearQueues();
    const QStringList sent = wire();
    ASSERT_GE(sent.size(), 3);
    EXPECT_EQ(sent.mid(0, 3), (QStringList{"14 01 FD", "1C 01 00 FD", "1C 00 00 FD"})) << sent.join(" / ").toStdString();
    EXPECT_EQ(sent.count("1C 00 00 FD"), 1) << sent.join(" / ").toStdString();
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }, 3000 * kSlack));
    EXPECT_FALSE(wire().contains("1C 00 01 FD"));
    EXPECT_FALSE(wire().contains("1C 01 02 FD"));
}

// The key of the transmitter goes out ahead of the reads queued before it, the polling's too, as
// soon as no setting queued before it waits; the window hears of it once its transmission has
// ended, and only then do the listeners hear of the key and does the sender say it is on the air.
// A release that comes while it still waits takes it back: it never goes, and nobody is told of it.
TEST_P(EngineTest, AKeyGoesAheadOfReadsAndIsToldOnceItWentOut) {
    struct Case {
        const char* name;
        bool settingBefore;  // a setting waits before the key
        bool released;       // a release comes while the key still waits
        QStringList wire;    // the first frames on the line
    };
    const Case cases[] = {
        {"reads before it", false, false, {"03 FD", "1C 00 01 FD", "15 02 FD", "14 01 FD", "14 01 FD"}},
        {"a setting before it", true, false, {"03 FD", "15 02 FD", "14 01 00 77 FD", "1C 00 01 FD", "14 01 FD"}},
        {"released while it waits", true, true, {}},
    };
    // The frames queue up; well within the reply wait, so that none goes twice on a busy machine.
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(100);
    start();
    std::vector<std::uint8_t> plain = param(""), read = param("FF"), level = param("0077"), on = param("01"),
                              off = param("00");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
        sim.clearReceived();
        window.aheadSent.clear();
        window.notes.clear();
        const qsizetype answersBefore = window.answers.size();
        bool settledWhenSent = true, onAirWhenSent = false;
        window.onAheadSent = [&](std::uint64_t sequence) {
            settledWhenSent = engine.HasSettled(sequence);
            onAirWhenSent = sender.OnAheadOfReadsSent(sequence);
        };
        ASSERT_EQ(sender.SendCommand(0x03, 0x00, plain.data(), false), SendResult::Queued);
        ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
        if (c.settingBefore) ASSERT_EQ(sender.SendCommand(0x14, 0x01, level.data(), false), SendResult::Queued);
        ASSERT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
        ASSERT_EQ(sender.SendPolling(0x15, 0x02, read.data()), SendResult::Queued);
        ASSERT_EQ(sender.SendCommand(0x1C, 0x00, on.data(), false), SendResult::Queued);
        const std::uint64_t key = sender.LastKey();
        ASSERT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
        EXPECT_FALSE(sender.KeyOnAir());
        EXPECT_EQ(std::count(window.notes.begin(), window.notes.end(), std::make_pair(15, 1)), 0)
            << "the listeners heard of the key while it waited";
        if (c.released) ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
        const QStringList sent = wire();
        EXPECT_EQ(sent.mid(0, c.wire.size()), c.wire) << sent.join(" / ").toStdString();
        if (c.released) {
            EXPECT_FALSE(sent.contains("1C 00 01 FD"));
            EXPECT_LT(sent.indexOf("1C 00 00 FD"), sent.indexOf("14 01 00 77 FD")) << sent.join(" / ").toStdString();
            EXPECT_TRUE(window.aheadSent.empty());
            EXPECT_FALSE(sender.KeyOnAir());
            EXPECT_EQ(std::count(window.notes.begin(), window.notes.end(), std::make_pair(15, 1)), 0);
            EXPECT_EQ(std::count(window.notes.begin(), window.notes.end(), std::make_pair(15, 0)), 1);
            continue;
        }
        EXPECT_EQ(window.aheadSent, std::vector<std::uint64_t>{key});
        EXPECT_TRUE(onAirWhenSent);
        // Gone out while the reads queued before it still waited: the age of the radio's answers
        // still counts them.
        EXPECT_FALSE(settledWhenSent);
        EXPECT_TRUE(engine.HasGoneOut(key));
        // The radio's answer to the polling's read, given after the key went out (with only reads
        // before it), tells the window so: what it says of the transmitter is not older than the
        // key, although older reads still waited then.
        if (!c.settingBefore) {
            qsizetype polled = -1;
            for (qsizetype i = answersBefore; i < window.answers.size() && polled < 0; ++i)
                if (window.answers.at(i).startsWith("FE FE E0 70 15 02")) polled = i;
            EXPECT_GE(polled, 0) << window.answers.join(" / ").toStdString();
            if (polled >= 0) {
                EXPECT_LT(window.settledBefore.at(std::size_t(polled)), key);
                EXPECT_GE(window.aheadSentBefore.at(std::size_t(polled)), key);
            }
        }
        EXPECT_TRUE(sender.KeyOnAir());
        EXPECT_EQ(std::count(window.notes.begin(), window.notes.end(), std::make_pair(15, 1)), 1);
        // The next release follows it: it is no longer on the air.
        ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
        EXPECT_FALSE(sender.KeyOnAir());
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
    }
    window.onAheadSent = nullptr;
}

// Other programs' reads (and those that refresh the panel) wait apart: they enter the send queue
// two at a time, at its end, so that a setting queued after them (the user's click) goes out
// behind two of them at most; a read asked for again while the same one waits apart is not added
// twice; none enters while the radio is away from the user's choice (held), where the reads
// keep their place among the frames; a refused request takes its reads back.
TEST_P(EngineTest, OtherProgramsReadsWaitBehindWhatIsQueuedAfterThem) {
    // The frames queue up; well within the reply wait, so that none goes twice on a busy machine.
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(100);
    start();
    std::vector<std::uint8_t> plain = param(""), read = param("FF"), freq = param("00501914"), vfo = param("");
    const std::uint8_t reads[] = {0x01, 0x02, 0x03, 0x07, 0x08};
    auto theirReads = [&] {
        sender.SetActingForOthers(true);
        for (std::uint8_t sub : reads) EXPECT_EQ(sender.SendCommand(0x14, sub, read.data(), false), SendResult::Queued);
        EXPECT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);  // again
        sender.SetActingForOthers(false);
    };

    // While a frame of the program's own is on the line: five different reads wait apart.
    ASSERT_EQ(sender.SendCommand(0x03, 0x00, plain.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
    theirReads();
    EXPECT_EQ(engine.DeferredCount(), 5) << "a read asked for again was added twice";
    EXPECT_FALSE(engine.IsIdle());
    // The user's setting, queued after them, goes right after the frame on the line.
    ASSERT_EQ(sender.SendCommand(0x05, 0x00, freq.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
    EXPECT_EQ(wire(), QStringList({"03 FD", "05 00 00 50 19 14 FD", "14 01 FD", "14 02 FD", "14 03 FD", "14 07 FD", "14 08 FD"}));
    EXPECT_EQ(engine.DeferredCount(), 0);

    // Behind a long queue of settings they enter two at a time: the next setting waits behind two
    // of them at most.
    sim.clearReceived();
    for (int i = 0; i < 6; ++i) ASSERT_EQ(sender.SendCommand(0x05, 0x00, freq.data(), false), SendResult::Queued);
    theirReads();
    ASSERT_TRUE(pumpUntil([this] { return engine.commandQueue.OwnedCount(CGestCommand::kDeferredOwner) == 2; }));
    EXPECT_LE(engine.commandQueue.OwnedCount(CGestCommand::kDeferredOwner), CGestCommand::kDeferredAtOnce);
    ASSERT_EQ(sender.SendCommand(0x07, 0x01, vfo.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
    QStringList sent = wire();
    const int reached = int(sent.indexOf("07 01 FD"));
    EXPECT_LE(sent.mid(0, reached).filter(QRegularExpression("^14 ")).size(), CGestCommand::kDeferredAtOnce)
        << sent.join(" / ").toStdString();
    EXPECT_EQ(sent.filter(QRegularExpression("^14 ")).size(), 5) << sent.join(" / ").toStdString();

    // Held (the radio away from the user's choice): those waiting apart stay there until it ends,
    // and reads queued meanwhile keep their place among the frames.
    sim.clearReceived();
    ASSERT_EQ(sender.SendCommand(0x03, 0x00, plain.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
    theirReads();
    engine.HoldDeferred(true);
    ASSERT_EQ(sender.SendCommand(0x07, 0x01, vfo.data(), false), SendResult::Queued);
    sender.SetActingForOthers(true);
    ASSERT_EQ(sender.SendCommand(0x14, 0x0A, read.data(), false), SendResult::Queued);
    sender.SetActingForOthers(false);
    ASSERT_EQ(sender.SendCommand(0x07, 0x00, vfo.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.GetCommandCount() == engine.DeferredCount() && !engine.IsInFlight(); }));
    EXPECT_EQ(wire(), QStringList({"03 FD", "07 01 FD", "14 0A FD", "07 00 FD"}));
    EXPECT_EQ(engine.DeferredCount(), 5);
    engine.HoldDeferred(false);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
    EXPECT_EQ(wire().size(), 9);

    // A request refused takes its reads waiting apart back.
    sim.clearReceived();
    ASSERT_EQ(sender.SendCommand(0x03, 0x00, plain.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
    theirReads();
    EXPECT_EQ(engine.DiscardQueued(CommandSender::kOutsideOwner), 5);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
    EXPECT_EQ(wire(), QStringList({"03 FD"}));
}

// A read asked for again once the same one has left the reads waiting apart for the send queue,
// but has not gone yet, is covered by it: the engine feeds reads between two requests of the same
// caller, so this is what a busy machine sees.
TEST_P(EngineTest, AReadAskedAgainBeforeTheSameOneWentGoesOnce) {
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(100);
    start();
    std::vector<std::uint8_t> read = param("FF"), freq = param("00501914");
    for (int i = 0; i < 4; ++i) ASSERT_EQ(sender.SendCommand(0x05, 0x00, freq.data(), false), SendResult::Queued);
    sender.SetActingForOthers(true);
    EXPECT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] {
        return engine.DeferredCount() == 0 && engine.commandQueue.OwnedCount(CGestCommand::kDeferredOwner) == 1;
    }));
    EXPECT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
    sender.SetActingForOthers(false);
    EXPECT_EQ(engine.DeferredCount(), 0) << "the read asked for again waits apart beside the same one queued";
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
    const QStringList sent = wire();
    EXPECT_EQ(sent.filter(QRegularExpression("^14 ")).join(" / ").toStdString(), "14 01 FD") << sent.join(" / ").toStdString();
}

// A read waiting apart (another program's) keeps waiting there while the send queue is full,
// and enters it once there is room: the full queue never drops it.
TEST_P(EngineTest, AReadWaitingApartWaitsWhileTheSendQueueIsFull) {
    // Each frame keeps the line a while; well within the reply wait, so that none goes twice.
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(50);
    start();
    std::vector<std::uint8_t> plain = param(""), read = param("FF");
    ASSERT_EQ(sender.SendCommand(0x03, 0x00, plain.data(), false), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
    // The program's own reads fill the send queue while a frame is on the line.
    while (sender.SendCommand(0x19, 0x00, plain.data(), false) == SendResult::Queued) {
    }
    ASSERT_EQ(engine.commandQueue.GetCount(), CFrameFifo::kCapacity);
    sender.SetActingForOthers(true);
    ASSERT_EQ(sender.SendCommand(0x14, 0x0A, read.data(), false), SendResult::Queued);
    sender.SetActingForOthers(false);
    ASSERT_EQ(engine.DeferredCount(), 1);
    // The frame on the line ends while the queue is full, and the next one goes.
    const qsizetype heard = sim.framesForRig().size();
    ASSERT_TRUE(pumpUntil([&] { return sim.framesForRig().size() >= heard + 2; }));
    const QByteArray theirRead = QByteArray::fromHex("FEFE70E0140AFD");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(theirRead.constData());
    EXPECT_TRUE(engine.deferredQueue.Contains(bytes, int(theirRead.size()), 0) ||
                engine.commandQueue.Contains(bytes, int(theirRead.size()), 0))
        << "the read waiting apart was dropped";
    // It reaches the radio behind the queue.
    sim.setTurnaroundMs(0);
    ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }, 60000 * kSlack));
    EXPECT_TRUE(wire().contains("14 0A FD"));
}

// Another program's key is answered once the radio has taken it (true), or as not keyed (false):
// the radio refused it (FA) or never answered it before the engine gave it up, or it will not go
// (a release took it back, the queues were cleared, or it still waited behind a setting the radio
// does not answer after KeyAnswers::kPatienceMs, when it is taken back). The radio has heard the
// key when it is answered, except when it will not go: then the radio never hears it.
TEST_P(EngineTest, AKeyIsAnsweredByTheRadiosWordOrOnceItWillNotGo) {
    struct Case {
        const char* name;
        bool settingBefore;   // a setting waits before the key (a key passes reads only)
        bool silentSetting;   // the radio does not answer that setting
        std::function<void()> then;
        bool keyed;           // the answer
        bool heard;           // the radio heard the key when it was answered
        Fault keyFault = Fault::None;  // what the radio makes of the key
    };
    std::vector<std::uint8_t> plain = param(""), read = param("FF"), level = param("0077"), on = param("01"),
                              off = param("00");
    const Case cases[] = {
        {"reads before it", false, false, [] {}, true, true},
        {"a setting before it", true, false, [] {}, true, true},
        {"taken back by a release", true, false, [&] { sender.SendFirst(0x1C, 0x00, off.data()); }, false, false},
        {"the queues cleared", true, false, [&] { engine.ClearQueues(); }, false, false},
        {"behind a setting the radio does not answer", true, true, [] {}, false, false},
        {"refused by the radio", true, false, [] {}, false, true, Fault::Refuse},
        {"never answered by the radio", false, false, [] {}, false, true, Fault::Silence},
    };
    // The frames queue up; well within the reply wait, so that none goes twice on a busy machine.
    engine.SetRetryCount(kReplyWaitMs);
    sim.setTurnaroundMs(100);
    start();
    KeyAnswers answers(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
        sim.clearReceived();
        ASSERT_EQ(sender.SendCommand(0x03, 0x00, plain.data(), false), SendResult::Queued);
        ASSERT_TRUE(pumpUntil([this] { return engine.IsInFlight(); }));
        if (c.silentSetting) {
            // The setting keeps the line, sent again and again, longer than the key's patience.
            sim.setFault(Fault::Silence, -1, [](const QByteArray& f) { return f.size() > 5 && std::uint8_t(f[4]) == 0x14; });
            engine.SetMaxTransmissions(1000);
        }
        if (c.keyFault != Fault::None)
            sim.setFault(c.keyFault, -1, [](const QByteArray& f) {
                return f.size() == 8 && std::uint8_t(f[4]) == 0x1C && std::uint8_t(f[6]) == 0x01;
            });
        if (c.settingBefore) ASSERT_EQ(sender.SendCommand(0x14, 0x01, level.data(), false), SendResult::Queued);
        ASSERT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
        ASSERT_EQ(sender.SendCommand(0x1C, 0x00, on.data(), false), SendResult::Queued);
        const std::uint64_t key = sender.LastKey();
        int answered = -1;
        bool heardWhenAnswered = false;
        QElapsedTimer waited;
        waited.start();
        answers.Add(key, [&](bool keyed) {
            answered = keyed ? 1 : 0;
            heardWhenAnswered = wire().contains("1C 00 01 FD");
        });
        c.then();
        ASSERT_TRUE(pumpUntil([&] { return answered >= 0; }, (KeyAnswers::kPatienceMs + 3000) * kSlack));
        EXPECT_EQ(answered, c.keyed ? 1 : 0);
        EXPECT_EQ(heardWhenAnswered, c.heard);
        if (c.keyFault != Fault::None) {
            // Answered once the radio refused it, or once its last transmission went unanswered.
            EXPECT_EQ(int(wire().count("1C 00 01 FD")), c.keyFault == Fault::Silence ? engine.MaxTransmissions() : 1);
            EXPECT_FALSE(sim.state().transmitting);
            sim.clearFault();
        }
        if (c.silentSetting) {
            EXPECT_GE(waited.elapsed(), KeyAnswers::kPatienceMs) << "taken back before its time";
            sim.clearFault();
            engine.SetMaxTransmissions(CGestCommand::kDefaultMaxTransmissions);
        }
        if (!c.heard) {
            // Nothing sends it later.
            ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }, 10000 * kSlack));
            EXPECT_FALSE(wire().contains("1C 00 01 FD")) << wire().join(" / ").toStdString();
        }
        sender.SendFirst(0x1C, 0x00, off.data());
    }
}

// An end of the process that skips the window's shutdown: the window's thread handles no event
// any more (it is inside exit(), or in a signal's handler) while the engine waits for it with an
// answer in hand. The unkey goes all the same, its answer is awaited without the event loop, and
// a frame queued after the end began (a key) never goes.
TEST_P(EngineTest, LastFrameGoesWithoutTheWindowsThread) {
    start();
    std::vector<std::uint8_t> read = param("");
    ASSERT_EQ(sender.SendCommand(0x03, 0x00, read.data(), false), SendResult::Queued);
    QElapsedTimer waited;
    waited.start();
    while (engine.WindowCallsBegun() == 0 && waited.elapsed() < 3000 * kSlack) QThread::msleep(1);
    ASSERT_GT(engine.WindowCallsBegun(), 0u) << "the engine never turned to the window";

    engine.EndWithFirstFrame();
    std::vector<std::uint8_t> key = param("01");
    EXPECT_EQ(sender.SendCommand(0x1C, 0x00, key.data(), false), SendResult::Refused);
    engine.ClearQueues();
    std::vector<std::uint8_t> off = param("00");
    ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
    EXPECT_TRUE(engine.WaitFirstSettled(2000 * kSlack));
    EXPECT_EQ(engine.FirstFrameState(), CGestCommand::FirstState::Answered);
    const QStringList sent = wire();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(sent.last(), "1C 00 00 FD") << sent.join(" / ").toStdString();
    EXPECT_FALSE(sent.contains("1C 00 01 FD")) << sent.join(" / ").toStdString();
}

// The end clears the queues while a frame is on the line: what is queued behind it is settled at
// once, the frame on the line only once its transmission has ended, cut short by the release, so
// whoever waits on it then learns that it went out unanswered (the radio may have acted on it),
// not that it never went out.
TEST_P(EngineTest, AFrameOnTheLineAtTheEndIsSettledOnlyOnceItsTransmissionEnded) {
    engine.SetMaxTransmissions(3);
    engine.SetRetryCount(3000);
    sim.setTurnaroundMs(800);  // the answer comes well after the release
    start();
    std::vector<std::uint8_t> none = param("");
    std::vector<std::uint8_t> off = param("00");
    ASSERT_EQ(sender.SendCommand(0x0B, 0xF9, none.data(), false), SendResult::Queued);
    const std::uint64_t onLine = engine.LastQueuedSequence();
    ASSERT_EQ(sender.SendCommand(0x14, 0x01, none.data(), false), SendResult::Queued);
    const std::uint64_t behind = engine.LastQueuedSequence();
    ASSERT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 1; }));
    const int unansweredBefore = engine.UnansweredCount();
    const std::uint64_t answeredBefore = engine.AnsweredCount();

    engine.CloseForEnd();
    EXPECT_TRUE(engine.HasSettled(behind)) << "a frame that never went out is settled at once";
    EXPECT_FALSE(engine.HasSettled(onLine)) << "the frame on the line was taken as settled before its outcome";
    ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
    ASSERT_TRUE(pumpUntil([&] { return engine.HasSettled(onLine); }, 3000 * kSlack));
    EXPECT_EQ(engine.UnansweredCount() - unansweredBefore, 1) << "settled, yet not told as gone out unanswered";
    EXPECT_EQ(engine.AnsweredCount(), answeredBefore);
    // The release follows on the line once the frame it cut short is done with.
    EXPECT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 2; }));
    EXPECT_EQ(wire(), QStringList({"0B FD", "1C 00 00 FD"}));
}

// The end of the program: the queue closes to everything but the release and the frames that put
// the radio back. Whatever was queued or comes later (polling's reads, another program's set, a
// key) never goes; the release goes first, also ahead of a put-back queued before it and of one on
// the line; then the put-backs in the order given, each as often as any frame until answered.
TEST_P(EngineTest, AtTheEndOnlyTheReleaseThenThePutBacksGoOut) {
    struct Case {
        const char* name;
        bool putBackFirst;      // the put-backs are queued before the release
        bool silentPutBack;     // the radio never answers the first put-back
        bool releaseOnPutBack;  // a second release comes while the first put-back waits on the line
        QStringList wire;       // what the radio hears after the end began
    };
    const Case cases[] = {
        {"release, then put-backs", false, false, false, {"1C 00 00 FD", "07 00 FD", "0E 00 FD"}},
        {"put-backs queued first", true, false, false, {"1C 00 00 FD", "07 00 FD", "0E 00 FD"}},
        {"a put-back the radio never answers", false, true, false,
         {"1C 00 00 FD", "07 00 FD", "07 00 FD", "07 00 FD", "0E 00 FD"}},
        {"a release while a put-back is on the line", false, true, true,
         {"1C 00 00 FD", "07 00 FD", "1C 00 00 FD", "07 00 FD", "07 00 FD", "0E 00 FD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFault();
        sim.clearReceived();
        engine.SetMaxTransmissions(3);
        engine.SetRetryCount(c.silentPutBack ? 300 : 150);
        if (c.silentPutBack)
            sim.setFault(Fault::Silence, -1, [](const QByteArray& f) { return f.mid(4) == QByteArray::fromHex("0700fd"); });
        // The radio answers slowly: what is queued stays queued while the end begins.
        sim.setTurnaroundMs(60);
        start();
        std::vector<std::uint8_t> read = param("FF");
        std::vector<std::uint8_t> off = param("00");
        ASSERT_EQ(sender.SendCommand(0x03, 0x00, read.data(), false), SendResult::Queued);
        for (int i = 0; i < 20; ++i) ASSERT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
        ASSERT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 1; }));
        const qsizetype endAt = sim.framesForRig().size();

        engine.CloseForEnd();
        EXPECT_TRUE(engine.ClosedForEnd());
        EXPECT_EQ(engine.GetCommandCount(), 0) << "what was queued is dropped";
        const QByteArray vfoA = QByteArray::fromHex("fefe" + QByteArray::number(sim.address(), 16) + "e00700fd");
        const QByteArray scanStop = QByteArray::fromHex("fefe" + QByteArray::number(sim.address(), 16) + "e00e00fd");
        auto putBacks = [&] {
            EXPECT_TRUE(engine.QueuePutBack(reinterpret_cast<const std::uint8_t*>(vfoA.constData()), int(vfoA.size()), 1));
            EXPECT_TRUE(engine.QueuePutBack(reinterpret_cast<const std::uint8_t*>(scanStop.constData()), int(scanStop.size()), 1));
        };
        if (c.putBackFirst) putBacks();
        ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
        if (!c.putBackFirst) putBacks();
        // Nothing else is taken from here on: a read of the polling, a setting, a key.
        EXPECT_EQ(sender.SendPolling(0x15, 0x02, read.data(), kParamBufferSize, nullptr), SendResult::Refused);
        EXPECT_EQ(sender.SendCommand(0x05, 0x00, param("0000140700").data(), false), SendResult::Refused);
        std::vector<std::uint8_t> on = param("01");
        EXPECT_EQ(sender.SendCommand(0x1C, 0x00, on.data(), false), SendResult::Refused);
        if (c.releaseOnPutBack) {
            ASSERT_TRUE(pumpUntil([&] { return sim.framesForRig().mid(endAt).contains(vfoA); }));
            ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
        }
        // The window's thread handles the answers meanwhile, as in the orderly shutdown.
        EXPECT_TRUE(pumpUntil([this] { return engine.PutBacksPending() == 0; }, 5000 * kSlack));
        EXPECT_TRUE(engine.WaitPutBacksDone(0));
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }));
        QStringList after;
        for (const QByteArray& f : sim.framesForRig().mid(endAt)) after << QString::fromLatin1(hexOf(f.mid(4)));
        EXPECT_EQ(after, c.wire) << after.join(" / ").toStdString();
        EXPECT_FALSE(sim.state().transmitting);
        engine.Stop(true);
        // A new link takes frames again.
        start();
        EXPECT_FALSE(engine.ClosedForEnd());
        EXPECT_EQ(sender.SendCommand(0x03, 0x00, read.data(), false), SendResult::Queued);
        engine.Stop(true);
    }
}

// The program takes its end: from that moment the engine begins nothing of its queues, neither a
// queued frame nor another transmission of the frame on the line, so the release is the next frame
// the radio hears. What was queued stays queued (not taken for gone out) until the queues are
// emptied; what went on the line until then is told, with the last frame.
TEST_P(EngineTest, OnceTheEndIsTakenTheReleaseIsTheNextFrameOnTheLine) {
    struct Case {
        const char* name;
        bool silent;  // the radio answers nothing: the frame on the line would go again
    };
    qsizetype earlier = 0;  // frames of the cases before (the engine counts since it was made)
    for (const Case& c : {Case{"a slow radio", false}, Case{"a silent radio", true}}) {
        SCOPED_TRACE(c.name);
        sim.clearFault();
        earlier += sim.framesForRig().size();
        sim.clearReceived();
        engine.SetMaxTransmissions(3);
        engine.SetRetryCount(150);
        sim.setTurnaroundMs(60);
        if (c.silent) sim.setFault(Fault::Silence, -1);
        start();
        std::vector<std::uint8_t> read = param("FF");
        std::vector<std::uint8_t> off = param("00");
        ASSERT_EQ(sender.SendCommand(0x03, 0x00, read.data(), false), SendResult::Queued);
        std::uint64_t queued = 0;
        for (int i = 0; i < 10; ++i) {
            ASSERT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
            if (i == 9) queued = engine.LastQueuedSequence();
        }
        ASSERT_TRUE(pumpUntil([this] { return sim.framesForRig().size() >= 1; }));

        const CGestCommand::LineSoFar line = engine.TakeLineForEnd();
        EXPECT_TRUE(engine.LineTakenForEnd());
        // Several answers' time: nothing more goes on the line, and nothing queued is taken for gone.
        pumpUntil([] { return false; }, 600);
        const QList<QByteArray> heard = sim.framesForRig();
        ASSERT_EQ(qsizetype(line.frames), earlier + heard.size()) << "frames went on the line after the end was taken";
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(line.last), line.lastLength), heard.last());
        EXPECT_GT(engine.GetCommandCount(), 0);
        EXPECT_FALSE(engine.HasSettled(queued));

        ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
        engine.CloseForEnd();
        ASSERT_TRUE(pumpUntil([&] { return sim.framesForRig().size() > heard.size(); }, 2000 * kSlack));
        pumpUntil([] { return false; }, 300);
        QStringList after;
        for (const QByteArray& f : sim.framesForRig().mid(heard.size())) after << QString::fromLatin1(hexOf(f.mid(4)));
        EXPECT_EQ(after.value(0), QStringLiteral("1C 00 00 FD")) << after.join(" / ").toStdString();
        EXPECT_EQ(after.filter(QRegularExpression(QStringLiteral("^(03|14)"))), QStringList()) << after.join(" / ").toStdString();
        engine.Stop(true);
        // A new link sends again.
        start();
        EXPECT_FALSE(engine.LineTakenForEnd());
        const qsizetype before = sim.framesForRig().size();
        sim.clearFault();
        ASSERT_EQ(sender.SendCommand(0x03, 0x00, read.data(), false), SendResult::Queued);
        EXPECT_TRUE(pumpUntil([&] { return sim.framesForRig().size() > before; }));
        engine.Stop(true);
    }
}

// A radio that has answered nothing will not answer the last unkey either: the wait for it ends
// once it is on the line, long before the engine would give it up.
TEST_P(EngineTest, LastFrameToASilentRadioIsWaitedForOnlyUntilItIsOnTheLine) {
    sim.setFault(Fault::Silence, -1);
    engine.SetRetryCount(5000);
    start();
    const std::uint64_t sentBefore = engine.FirstFrameTransmissions();
    std::vector<std::uint8_t> off = param("00");
    ASSERT_EQ(sender.SendFirst(0x1C, 0x00, off.data()), SendResult::Queued);
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(engine.WaitFirstSettled(10000, sentBefore)) << "not answered";
    EXPECT_LT(waited.elapsed(), 4000);
    EXPECT_EQ(engine.FirstFrameState(), CGestCommand::FirstState::Pending);
    EXPECT_EQ(wire(), QStringList{"1C 00 00 FD"});
}

TEST_P(EngineTest, NoBusyLoopWhileIdle) {
    engine.SetIdlePeriod(5000);
    start();
    pumpUntil([] { return false; }, 50);
    const double cpu0 = processCpuMs();
    QThread::msleep(400);
    const double used = processCpuMs() - cpu0;
    EXPECT_LT(used, 20.0) << "CPU while idle: " << used << " ms in 400 ms";
}

INSTANTIATE_TEST_SUITE_P(Echo, EngineTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "EchoOn" : "EchoOff"; });

// The engine through the frame faults of a real line: noise, a lost FD, a jam.
TEST(EngineLine, NoiseLostFdAndJamNeverSettleAWrongCommand) {
    vyxsim::SimulatedRig sim;
    Window window;
    CGestCommand engine;
    window.engine = &engine;
    window.clock.start();
    sim.setFrameSink(&engine);
    engine.Configure(&window, &window, false, 1000, 40, sim.address(), nullptr, false);
    engine.SetMaxTransmissions(3);
    ASSERT_TRUE(engine.Start(&sim));
    CommandSender sender(window, engine);
    std::vector<std::uint8_t> buf = param("");
    struct Case {
        Fault fault;
        int transmissions;
    } cases[] = {{Fault::Noise, 1}, {Fault::LoseFd, 2}, {Fault::JamFc, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.fault));
        window.answers.clear();
        sim.setFault(c.fault, 1);
        const int before = engine.TransmissionCount();
        sender.SendCommand(0x03, 0x00, buf.data(), false);
        ASSERT_TRUE(pumpUntil([&] { return engine.IsIdle() && !window.answers.isEmpty(); }));
        EXPECT_EQ(engine.TransmissionCount() - before, c.transmissions);
        EXPECT_EQ(window.answers.last(), "FE FE E0 70 03 00 50 19 14 00 FD");
    }
    engine.Stop(true);
    sim.setFrameSink(nullptr);
}

// A caller that waits for its command is told "idle" only once the command was sent and settled,
// even while the engine is busy with the radio's own broadcasts as the command is queued.
TEST_P(EngineTest, IdleIsNeverReportedForACommandStillQueued) {
    sim.setTransceive(true);
    start();
    std::atomic<bool> stop{false};
    std::thread panel([&] {
        for (int hz = 7000000; !stop.load(); hz += 1000) {
            sim.panelSetFrequency(hz);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::vector<std::uint8_t> buf = param("");
    int early = 0, idle = 0;
    for (int i = 0; i < 300; ++i) {
        const int before = engine.TransmissionCount();
        if (sender.SendCommand(0x03, 0x00, buf.data(), true) != SendResult::Idle)
            continue;
        ++idle;
        early += engine.TransmissionCount() == before;
    }
    stop = true;
    panel.join();
    EXPECT_EQ(early, 0) << "of " << idle << " waits that ended idle";
    EXPECT_GT(idle, 200);
}

// The engine measures how long the line takes for a frame (its echo and the radio's answer
// included) and tells how many frames a second of line time holds, within the caller's bounds:
// many on a fast line, few on a slow one, the same frames either way.
TEST_P(EngineTest, FramesInASecondFollowTheLinesPace) {
    engine.SetRetryCount(2000);  // a frame at 300 baud takes some 400 ms
    start();
    struct Case {
        const char* what;
        int baud;       // 0: no byte timing
        int frames;     // sent to measure the line (the first one sets the measure)
        int low, high;  // frames in a second of line time
    } cases[] = {
        // The radio's answer to 03 FD alone is 11 bytes of 33 ms: under three frames in a
        // second, raised to the least share.
        {"300 baud", 300, 6, CommandSender::kOutsideShareLeast, CommandSender::kOutsideShareLeast},
        // 03 FD, its echo and the radio's answer: at most 23 bytes of 0.52 ms, and the engine's
        // own time.
        {"19200 baud", 19200, 160, 40, 115},
        {"no byte time", 0, 200, 100, CommandSender::kOutsideShareMost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.setBaudRate(c.baud);
        for (int i = 0; i < c.frames; ++i)
            ASSERT_EQ(sender.SendCommand(0x03, 0x00, nullptr, false), SendResult::Queued);
        ASSERT_TRUE(pumpUntil([this] { return engine.IsIdle(); }, 30000));
        const int frames = engine.FramesInLineTime(1000, CommandSender::kOutsideShareLeast, CommandSender::kOutsideShareMost);
        EXPECT_GE(frames, c.low) << engine.FrameLineTimeUs() << " us a frame";
        EXPECT_LE(frames, c.high) << engine.FrameLineTimeUs() << " us a frame";
        EXPECT_EQ(sender.OutsideShare(), engine.FramesInLineTime(CommandSender::kOutsideShareMs, CommandSender::kOutsideShareLeast,
                                                                 CommandSender::kOutsideShareMost));
    }
    EXPECT_EQ(engine.DroppedCount(), 0);
}
