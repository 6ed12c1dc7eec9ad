#include "app/CivFrame.h"
#include "app/DebugLog.h"
#include "app/GestCommand.h"
#include "shared/PumpWait.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <thread>
#include <vector>

using namespace vyx;

namespace {

class FakeHost : public CommandSenderHost {
public:
    int GetFilterNumber() override { return filter; }
    double MainFrequencyValue() override { return 14195000.7; }
    double DuplexOffsetValue() override { return 600.9; }
    int LevelPercent(std::uint8_t sub) override {
        switch (sub) {
        case 0x01: return 40;
        case 0x02: return 73;
        case 0x03: return 10;
        case 0x0A: return 100;
        default: return -99;
        }
    }
    bool HasLink() override { return link; }
    bool IsOffline() override { return offline; }
    bool IsClosing() override { return closing; }
    void NotifyListeners(int code, int value) override { notes.push_back({code, value}); }
    void SetDdeFrequency(int hz) override { ddeHz = hz; }

    int filter = 2;
    bool link = true, offline = false, closing = false;
    int ddeHz = -1;
    std::vector<std::pair<int, int>> notes;
};

// What a wait of the sender did with the event loop: a call posted before it ran (the wait
// handled the events), and how often the thread went to sleep in it.
class LoopWatch {
public:
    LoopWatch() {
        QMetaObject::invokeMethod(&target_, [this] { posted = true; }, Qt::QueuedConnection);
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &target_,
                         [this] { ++sleeps; });
    }
    bool posted = false;
    int sleeps = 0;

private:
    QObject target_;
};

QByteArray hexOf(const std::uint8_t* b, int n) { return QByteArray(reinterpret_cast<const char*>(b), n).toHex(' ').toUpper(); }

// Buffer of 255 bytes with the given data at the start, as the callers' parameter buffer.
std::vector<std::uint8_t> param(const char* hex) {
    std::vector<std::uint8_t> buf(kParamBufferSize, 0);
    const QByteArray b = QByteArray::fromHex(hex);
    std::copy(b.begin(), b.end(), buf.begin());
    return buf;
}

}  // namespace

TEST(CivFrame, LayoutTable) {
    struct Case {
        std::uint8_t cmd, sub;
        const char* data;
        int model;
        const char* frame;  // whole frame
        int tag;
        int code, value;    // notification, code -1 none
    } cases[] = {
        {0x03, 0x00, "", 0, "FE FE 70 E0 03 FD", 0, -1, 0},
        {0x04, 0x00, "", 0, "FE FE 70 E0 04 FD", 0, -1, 0},
        {0x05, 0x00, "50191400", 0, "FE FE 70 E0 05 00 50 19 14 00 FD", 1, 0, 14195000},
        {0x06, 0x05, "FD", 0, "FE FE 70 E0 06 05 FD", 1, 2, 6},
        {0x06, 0x05, "00", 0, "FE FE 70 E0 06 05 02 FD", 1, 2, 6},  // the Filter button's number
        {0x06, 0x01, "03", 0, "FE FE 70 E0 06 01 03 FD", 1, 2, 2},
        {0x07, 0xF9, "", 0, "FE FE 70 E0 07 FD", 1, 8, 1},
        {0x07, 0x00, "", 0, "FE FE 70 E0 07 00 FD", 1, 9, 1},
        {0x07, 0xA0, "", 0, "FE FE 70 E0 07 A0 FD", 1, 10, 1},
        {0x08, 0x00, "", 0, "FE FE 70 E0 08 FD", 1, -1, 0},
        {0x08, 0xFD, "", 0, "FE FE 70 E0 08 FD", 1, -1, 0},
        {0x08, 0xF9, "0012", 0, "FE FE 70 E0 08 00 12 FD", 1, -1, 0},
        {0x08, 0xA0, "02", 0, "FE FE 70 E0 08 A0 02 FD", 1, -1, 0},
        {0x09, 0x00, "", 0, "FE FE 70 E0 09 FD", 1, -1, 0},
        {0x0B, 0x33, "", 0, "FE FE 70 E0 0B FD", 1, -1, 0},
        {0x0D, 0x00, "6000", 0, "FE FE 70 E0 0D 00 60 00 FD", 1, 56, 600},
        {0x0E, 0x01, "", 0, "FE FE 70 E0 0E 01 FD", 1, -1, 0},
        {0x0F, 0x11, "", 0, "FE FE 70 E0 0F 11 FD", 1, 55, 1},
        {0x0F, 0x12, "", 0, "FE FE 70 E0 0F 12 FD", 1, 53, 1},
        {0x0F, 0x01, "", 0, "FE FE 70 E0 0F 01 FD", 1, 6, 1},
        {0x11, 0xFF, "", 0, "FE FE 70 E0 11 FD", 0, -1, 0},
        {0x11, 0x12, "", 0, "FE FE 70 E0 11 12 FD", 1, 22, 1},
        {0x11, 0x00, "", 0, "FE FE 70 E0 11 00 FD", 1, 22, 0},
        {0x14, 0x01, "FF", 0, "FE FE 70 E0 14 01 FD", 0, -1, 0},
        {0x14, 0x01, "0128", 0, "FE FE 70 E0 14 01 01 28 FD", 1, 69, 40},
        {0x14, 0x0A, "0255", 0, "FE FE 70 E0 14 0A 02 55 FD", 1, 67, 100},
        {0x14, 0x07, "0128", 0, "FE FE 70 E0 14 07 01 28 FD", 1, -1, 0},
        {0x15, 0x02, "", 0, "FE FE 70 E0 15 02 FD", 0, -1, 0},
        {0x16, 0x02, "FF", 0, "FE FE 70 E0 16 02 FD", 0, -1, 0},
        {0x16, 0x40, "01", 0, "FE FE 70 E0 16 40 01 FD", 1, -1, 0},
        {0x16, 0x42, "01", 0, "FE FE 70 E0 16 42 01 FD", 1, 39, 1},
        {0x16, 0x12, "02", 0, "FE FE 70 E0 16 12 02 FD", 1, 26, 2},
        {0x19, 0x00, "", 0, "FE FE 70 E0 19 00 FD", 0, -1, 0},
        {0x1A, 0x03, "FF", 0, "FE FE 70 E0 1A 03 FD", 0, -1, 0},
        {0x1A, 0x00, "010012FF", 0, "FE FE 70 E0 1A 00 01 00 12 FD", 0, -1, 0},
        {0x1A, 0x01, "0501FF", 0, "FE FE 70 E0 1A 01 05 01 FD", 0, -1, 0},
        {0x1A, 0x02, "03FF", 0, "FE FE 70 E0 1A 02 03 FD", 0, -1, 0},
        {0x1A, 0x04, "07", 0, "FE FE 70 E0 1A 04 07 FD", 1, -1, 0},
        {0x1A, 0x05, "0065FF", 0, "FE FE 70 E0 1A 05 00 65 FD", 0, -1, 0},
        {0x1A, 0x05, "001001", 0, "FE FE 70 E0 1A 05 00 10 01 FD", 1, -1, 0},   // one-byte item
        {0x1A, 0x05, "011701", 0, "FE FE 70 E0 1A 05 01 17 01 FD", 1, -1, 0},
        {0x1A, 0x05, "00650128", 0, "FE FE 70 E0 1A 05 00 65 01 28 FD", 1, -1, 0},
        {0x1A, 0x05, "0040031520", 0, "FE FE 70 E0 1A 05 00 40 03 15 FD", 1, -1, 0},  // IC-7000 date
        {0x1A, 0x05, "004020240315", 1, "FE FE 88 E0 1A 05 01 20 20 24 03 15 FD", 1, -1, 0},  // IC-7100 date
        {0x1A, 0x05, "0043123456", 0, "FE FE 70 E0 1A 05 00 43 12 34 56 FD", 1, -1, 0},
        {0x1A, 0x05, "0037010203040506070809101112", 0,
         "FE FE 70 E0 1A 05 00 37 01 02 03 04 05 06 07 08 09 10 FD", 1, -1, 0},
        {0x1A, 0x05, "00FF", 0, "FE FE 70 E0 1A 05 00 FD", 0, -1, 0},
        {0x1A, 0x06, "02", 0, "FE FE 70 E0 1A 06 02 FD", 1, -1, 0},
        {0x1B, 0x00, "FF", 0, "FE FE 70 E0 1B 00 FD", 0, -1, 0},
        {0x1B, 0x00, "000885", 0, "FE FE 70 E0 1B 00 00 08 85 FD", 1, -1, 0},
        {0x1C, 0x00, "FF", 0, "FE FE 70 E0 1C 00 FD", 0, -1, 0},
        {0x1C, 0x00, "01", 0, "FE FE 70 E0 1C 00 01 FD", 1, 15, 1},
        {0x1C, 0x01, "02", 0, "FE FE 70 E0 1C 01 02 FD", 1, -1, 0},
        {0x02, 0x00, "", 0, "FE FE 70 E0 02 FD", 0, -1, 0},
        {0x0C, 0x00, "", 0, "FE FE 70 E0 0C FD", 0, -1, 0},
    };
    for (const Case& c : cases) {
        FakeHost panel;
        std::vector<std::uint8_t> data = param(c.data);
        const std::uint8_t address = c.model == 1 ? 0x88 : 0x70;
        BuiltFrame f = BuildCivFrame(address, c.model, c.cmd, c.sub, data.data(), &panel);
        int length = f.length;
        ASSERT_TRUE(FilterForModel(c.model, f.bytes, length));
        const QByteArray what = QByteArray::number(c.cmd, 16) + " " + QByteArray::number(c.sub, 16) + " " + c.data;
        EXPECT_EQ(hexOf(f.bytes, length), QByteArray(c.frame)) << what.constData();
        EXPECT_EQ(f.expectOk, c.tag) << what.constData();
        EXPECT_EQ(f.notification.code, c.code) << what.constData();
        if (c.code >= 0) {
            EXPECT_EQ(f.notification.value, c.value) << what.constData();
        }
    }
}

TEST(CivFrame, LongBlocksAndWriteBack) {
    FakeHost panel;
    // 1A 00 write: 47 data bytes, 54 bytes in all.
    std::vector<std::uint8_t> data(kParamBufferSize, 0);
    for (int i = 0; i < 47; ++i)
        data[i] = std::uint8_t(i + 1);
    BuiltFrame f = BuildCivFrame(0x70, 0, 0x1A, 0x00, data.data(), &panel);
    EXPECT_EQ(f.length, 54);
    EXPECT_EQ(f.bytes[6], 1);
    EXPECT_EQ(f.bytes[52], 47);
    EXPECT_EQ(f.bytes[53], 0xFD);
    EXPECT_EQ(f.expectOk, 1);
    // 1A 02 keyer text: 56 data bytes, the longest frame (63 bytes).
    std::fill(data.begin(), data.end(), 'A');
    f = BuildCivFrame(0x70, 0, 0x1A, 0x02, data.data(), &panel);
    EXPECT_EQ(f.length, 63);
    EXPECT_EQ(f.bytes[62], 0xFD);
    // 1A 01 band stacking write: 19 data bytes.
    f = BuildCivFrame(0x70, 0, 0x1A, 0x01, data.data(), &panel);
    EXPECT_EQ(f.length, 26);

    // 06 with 00: the Filter button's number is written back into the caller's buffer.
    std::vector<std::uint8_t> mode = param("00");
    panel.filter = 3;
    f = BuildCivFrame(0x70, 0, 0x06, 0x05, mode.data(), &panel);
    EXPECT_EQ(mode[0], 3);
    EXPECT_EQ(f.bytes[6], 3);

    // A short buffer reads as zeros beyond its end, never past it.
    std::uint8_t two[2] = {0x01, 0x28};
    f = BuildCivFrame(0x70, 0, 0x1A, 0x00, two, &panel, 2);
    EXPECT_EQ(f.length, 54);
    EXPECT_EQ(f.bytes[7], 0x28);
    EXPECT_EQ(f.bytes[8], 0x00);
    // Null data for a layout without data.
    f = BuildCivFrame(0x70, 0, 0x03, 0x00, nullptr, nullptr);
    EXPECT_EQ(hexOf(f.bytes, f.length), QByteArray("FE FE 70 E0 03 FD"));
}

TEST(CivFrame, ModelFilter) {
    struct Case {
        int model;
        const char* in;
        bool pass;
        const char* out;
    } cases[] = {
        {1, "FE FE 88 E0 1A 05 00 10 01 FD", true, "FE FE 88 E0 1A 05 01 41 01 FD"},
        {1, "FE FE 88 E0 1A 05 00 11 01 FD", true, "FE FE 88 E0 1A 05 01 42 01 FD"},
        {1, "FE FE 88 E0 1A 05 00 12 01 FD", true, "FE FE 88 E0 1A 05 01 43 01 FD"},
        {1, "FE FE 88 E0 1A 05 00 36 01 FD", true, "FE FE 88 E0 1A 05 01 16 01 FD"},
        {1, "FE FE 88 E0 1A 05 00 39 20 24 FD", true, "FE FE 88 E0 1A 05 01 20 20 24 FD"},
        {1, "FE FE 88 E0 1A 05 00 41 12 30 FD", true, "FE FE 88 E0 1A 05 01 21 12 30 FD"},
        {1, "FE FE 88 E0 1A 05 00 42 01 FD", true, "FE FE 88 E0 1A 05 01 24 01 FD"},
        {1, "FE FE 88 E0 1A 05 00 43 01 02 03 FD", true, "FE FE 88 E0 1A 05 01 23 01 02 03 FD"},
        {1, "FE FE 88 E0 1A 05 00 44 01 FD", true, "FE FE 88 E0 1A 05 01 25 01 FD"},
        {1, "FE FE 88 E0 1A 05 00 92 01 FD", false, ""},
        {1, "FE FE 88 E0 16 51 01 FD", false, ""},
        {1, "FE FE 88 E0 FD", false, ""},                                        // shorter than 6
        {1, "FE FE 88 E0 1A 05 00 65 FD", true, "FE FE 88 E0 1A 05 00 65 FD"},   // not renumbered
        {1, "FE FE 88 E0 1A 05 00 10 FD", true, "FE FE 88 E0 1A 05 01 41 FD"},   // a read, length 9
        {1, "FE FE 88 E0 1A 05 01 10 01 FD", true, "FE FE 88 E0 1A 05 01 10 01 FD"},
        {0, "FE FE 70 E0 1A 05 00 92 01 FD", true, "FE FE 70 E0 1A 05 00 92 01 FD"},
        {0, "FE FE 70 E0 16 51 01 FD", true, "FE FE 70 E0 16 51 01 FD"},
        {2, "FE FE 70 E0 1A 05 00 10 01 FD", true, "FE FE 70 E0 1A 05 00 10 01 FD"},
    };
    for (const Case& c : cases) {
        QByteArray frame = QByteArray::fromHex(QByteArray(c.in).replace(' ', ""));
        int length = int(frame.size());
        const bool pass = FilterForModel(c.model, reinterpret_cast<std::uint8_t*>(frame.data()), length);
        EXPECT_EQ(pass, c.pass) << c.in;
        EXPECT_EQ(length, frame.size()) << c.in;  // never changes the length
        if (pass) {
            EXPECT_EQ(frame.toHex(' ').toUpper(), QByteArray(c.out)) << c.in;
        }
    }
}

TEST(CivFrame, OneByteItems) {
    for (int b = 0x03; b <= 0x12; ++b)
        EXPECT_TRUE(IsOneByteSetModeItem(0x00, std::uint8_t(b))) << b;
    for (std::uint8_t b : {0x16, 0x36, 0x42, 0x44, 0x51, 0x71, 0x78, 0x79, 0x92})
        EXPECT_TRUE(IsOneByteSetModeItem(0x00, b)) << int(b);
    for (std::uint8_t b : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x17})
        EXPECT_TRUE(IsOneByteSetModeItem(0x01, b)) << int(b);
    for (auto [a, b] : {std::pair{0x00, 0x02}, {0x00, 0x13}, {0x00, 0x65}, {0x01, 0x06}, {0x01, 0x13}, {0x02, 0x03}})
        EXPECT_FALSE(IsOneByteSetModeItem(std::uint8_t(a), std::uint8_t(b))) << a << " " << b;
}

// The sender against an engine that is not started: frames stay in its send queue.
class SenderTest : public ::testing::Test {
protected:
    QByteArray popQueued(std::uint8_t* tag = nullptr) {
        std::uint8_t buf[256];
        std::int32_t len = sizeof buf;
        std::uint8_t t = 0;
        if (!engine.commandQueue.PopTagged(buf, len, t))
            return QByteArray();
        if (tag)
            *tag = t;
        return hexOf(buf, len);
    }
    FakeHost host;
    CGestCommand engine;
    CommandSender sender{host, engine};
};

TEST_F(SenderTest, QueuesAndNotifiesAfterQueueing) {
    std::vector<std::uint8_t> data = param("50191400");
    EXPECT_EQ(sender.SendCommand(0x05, 0x00, data.data(), false), SendResult::Queued);
    std::uint8_t tag = 9;
    EXPECT_EQ(popQueued(&tag), QByteArray("FE FE 70 E0 05 00 50 19 14 00 FD"));
    EXPECT_EQ(tag, 1);
    ASSERT_EQ(host.notes.size(), 1u);
    EXPECT_EQ(host.notes[0], std::make_pair(0, 14195000));
    EXPECT_EQ(host.ddeHz, 14195000);
}

TEST_F(SenderTest, OfflineOrWithoutLinkNothingHappens) {
    for (auto [link, offline] : {std::pair{false, false}, {true, true}}) {
        host.link = link;
        host.offline = offline;
        std::vector<std::uint8_t> data = param("01");
        const LoopWatch loop;
        EXPECT_EQ(sender.SendCommand(0x1C, 0x00, data.data(), true), SendResult::NoLink);
        EXPECT_EQ(engine.commandQueue.GetCount(), 0);
        EXPECT_TRUE(host.notes.empty());
        EXPECT_FALSE(loop.posted);  // a waiting caller does not wait
        QCoreApplication::processEvents();
    }
}

TEST_F(SenderTest, Ic7100FilterDropsBeforeQueueAndNotification) {
    sender.SetRigModel(1);
    sender.SetRigAddress(0x88);
    std::vector<std::uint8_t> data = param("009201");
    {
        const LoopWatch loop;
        EXPECT_EQ(sender.SendCommand(0x1A, 0x05, data.data(), true), SendResult::Filtered);
        EXPECT_EQ(engine.commandQueue.GetCount(), 0);
        EXPECT_FALSE(loop.posted);
    }
    // 16 51 is dropped for the IC-7100; no listener hears of a set that never goes out.
    data = param("01");
    EXPECT_EQ(sender.SendCommand(0x16, 0x51, data.data(), false), SendResult::Filtered);
    EXPECT_TRUE(host.notes.empty());

    data = param("001001");
    EXPECT_EQ(sender.SendCommand(0x1A, 0x05, data.data(), false), SendResult::Queued);
    EXPECT_EQ(popQueued(), QByteArray("FE FE 88 E0 1A 05 01 41 01 FD"));
    data = param("004020240315");
    EXPECT_EQ(sender.SendCommand(0x1A, 0x05, data.data(), false), SendResult::Queued);
    EXPECT_EQ(popQueued(), QByteArray("FE FE 88 E0 1A 05 01 20 20 24 03 15 FD"));
}

TEST_F(SenderTest, WaitTimesOutOnABusyEngineAndLogs) {
    QTemporaryDir dir;
    DebugLog log;
    ASSERT_TRUE(log.Open(dir.filePath("log.txt")));
    sender.SetLog(&log);
    sender.SetReplyWaitMs(0);
    std::vector<std::uint8_t> data(kParamBufferSize, 0);
    // The engine is not running: it stays busy with the queued frame.
    {
        const LoopWatch loop;
        EXPECT_EQ(sender.SendCommand(0x03, 0x00, data.data(), true), SendResult::TimedOut);
        EXPECT_TRUE(loop.posted);  // one pass, which handles what waits
        EXPECT_EQ(loop.sleeps, 0);
    }
    // The wait sleeps until an event comes (here one timer, as an answer handed over would be)
    // and handles it at once; it does not wake every millisecond to look. The wait is long beside
    // the timer, so that an event handled only at its end stands apart from one handled late on a
    // busy machine.
    sender.SetReplyWaitMs(600);
    const LoopWatch loop;
    QElapsedTimer waited;
    qint64 handledAt = -1;
    // A precise timer started after the clock: a coarse one may fire a millisecond early.
    waited.start();
    QTimer::singleShot(20, Qt::PreciseTimer, [&] { handledAt = waited.elapsed(); });
    EXPECT_EQ(sender.SendCommand(0x03, 0x00, data.data(), true), SendResult::TimedOut);
    EXPECT_GE(waited.elapsed(), 600);
    EXPECT_GE(handledAt, 20);
    EXPECT_LT(handledAt, 300) << "the event waited for the end of the wait";
    EXPECT_LE(loop.sleeps, 5) << "the wait looked again and again instead of sleeping";
    log.Close();
    QFile f(dir.filePath("log.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Timeout invio comando\r\nTimeout invio comando\r\n"));
}

TEST_F(SenderTest, WaitEndsWhenClosing) {
    host.closing = true;
    sender.SetReplyWaitMs(5000);
    EXPECT_EQ(sender.SendCommand(0x03, 0x00, nullptr, true), SendResult::Closing);
    EXPECT_EQ(engine.commandQueue.GetCount(), 1);
}

TEST_F(SenderTest, FullQueueIsReported) {
    for (int i = 0; i < CFrameFifo::kCapacity; ++i)
        ASSERT_EQ(sender.SendCommand(0x03, 0x00, nullptr, false), SendResult::Queued);
    EXPECT_EQ(sender.SendCommand(0x03, 0x00, nullptr, false), SendResult::Refused);
    EXPECT_EQ(engine.commandQueue.GetCount(), CFrameFifo::kCapacity);
}

// Other programs' requests (each served under an OutsideRequests::Serving, as the bus services
// do) may hold only their share of the send queue, which the engine (not started here, so every
// frame stays queued) sizes from the line's pace; beyond it every request is refused, while the
// program's own frames are never held to it. Once the line has taken some of theirs, requests
// are taken again.
TEST_F(SenderTest, OtherProgramsHoldOnlyTheirShareOfTheQueue) {
    const int share = sender.OutsideShare();
    ASSERT_GT(share, CommandSender::kOutsideShareLeast);
    ASSERT_LT(share, CFrameFifo::kCapacity / 2);
    std::vector<std::uint8_t> data = param("00501914");
    auto request = [&] {
        const OutsideRequests::Serving serving;
        return sender.SendCommand(0x05, 0x00, data.data(), false);
    };
    auto own = [&] { return sender.SendCommand(0x05, 0x00, data.data(), false); };
    auto outside = [&] { return engine.commandQueue.OwnedCount(CommandSender::kOutsideOwner); };

    int queued = 0;
    while (request() == SendResult::Queued && queued <= share) ++queued;
    EXPECT_EQ(queued, share);
    EXPECT_EQ(sender.RefusedOnUiThread(), 1u);  // the caller hears -1
    EXPECT_EQ(request(), SendResult::Refused);
    // The program's own frames are never held to the share.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(own(), SendResult::Queued);

    // Nor are the frames of another thread (the scanner's) while a request is served, nor those
    // of the program's own events handled in a wait inside the request; the request's own frames
    // after the wait count again.
    {
        const OutsideRequests::Serving serving;
        SendResult scanner = SendResult::NoLink;
        std::thread([&] { scanner = sender.SendCommand(0x03, 0x00, nullptr, false); }).join();
        EXPECT_EQ(scanner, SendResult::Queued);
        SendResult click = SendResult::NoLink;
        QTimer::singleShot(0, [&] { click = own(); });
        pumpWait(200, [&] { return click != SendResult::NoLink; });
        EXPECT_EQ(click, SendResult::Queued);
        EXPECT_EQ(sender.SendCommand(0x05, 0x00, data.data(), false), SendResult::Refused);
    }
    EXPECT_EQ(outside(), share);
    EXPECT_EQ(engine.commandQueue.GetCount(), share + 6);

    // The line takes their first frame: the next request fits again, and only one.
    ASSERT_FALSE(popQueued().isEmpty());
    EXPECT_EQ(outside(), share - 1);
    EXPECT_EQ(request(), SendResult::Queued);
    EXPECT_EQ(request(), SendResult::Refused);
}

// What another program's request starts after its answer (the rig read again, Split's visit) is
// theirs: its frames count in their share, so that a request is refused once they fill it, and
// its reads wait apart (as do the reads that refresh the panel); while the radio is away from the
// user's choice reads keep their place in the queue. A refused request takes back only theirs.
TEST_F(SenderTest, WhatOtherProgramsRequestsStartIsTheirs) {
    std::vector<std::uint8_t> set = param("00501914"), read = param("FF");
    auto outside = [&] { return engine.commandQueue.OwnedCount(CommandSender::kOutsideOwner); };
    sender.SetActingForOthers(true);
    EXPECT_EQ(sender.SendCommand(0x05, 0x00, set.data(), false), SendResult::Queued);
    EXPECT_EQ(sender.SendCommand(0x14, 0x01, read.data(), false), SendResult::Queued);
    sender.SetActingForOthers(false);
    EXPECT_EQ(outside(), 1);
    EXPECT_EQ(engine.DeferredCount(), 1) << "their read waits apart";
    // The program's own read keeps its place; one that refreshes the panel waits apart.
    EXPECT_EQ(sender.SendCommand(0x14, 0x02, read.data(), false), SendResult::Queued);
    EXPECT_EQ(engine.commandQueue.GetCount(), 2);
    sender.SetRefreshingPanel(true);
    EXPECT_EQ(sender.SendCommand(0x14, 0x03, read.data(), false), SendResult::Queued);
    sender.SetRefreshingPanel(false);
    EXPECT_EQ(engine.DeferredCount(), 2);
    EXPECT_EQ(outside(), 1);
    // A frame another thread queues meanwhile (the scanner's) is not theirs.
    sender.SetActingForOthers(true);
    std::thread([&] { sender.SendCommand(0x14, 0x07, read.data(), false); }).join();
    // Away from the user's choice their reads keep their place among the frames.
    engine.HoldDeferred(true);
    EXPECT_EQ(sender.SendCommand(0x14, 0x08, read.data(), false), SendResult::Queued);
    engine.HoldDeferred(false);
    sender.SetActingForOthers(false);
    EXPECT_EQ(engine.commandQueue.GetCount(), 4);
    EXPECT_EQ(outside(), 2);
    EXPECT_EQ(engine.DeferredCount(), 2);
    // Refused requests take back theirs only, queued or waiting apart.
    EXPECT_EQ(engine.DiscardQueued(CommandSender::kOutsideOwner), 3);
    EXPECT_EQ(engine.commandQueue.GetCount(), 2);
    EXPECT_EQ(engine.DeferredCount(), 1);

    // What they start fills their share like their requests: the next request is refused.
    const int share = sender.OutsideShare();
    sender.SetActingForOthers(true);
    for (int i = 0; i < share; ++i) ASSERT_EQ(sender.SendCommand(0x05, 0x00, set.data(), false), SendResult::Queued);
    sender.SetActingForOthers(false);
    {
        const OutsideRequests::Serving serving;
        EXPECT_FALSE(sender.TakeOutsideRequest());
    }
    EXPECT_EQ(sender.RefusedOutsideRequests(), 1u);
}

// A request is taken whole or refused whole. One taken while the share has room keeps all its
// frames; one whose frame the full queue refused has its frames still queued taken back, and
// the rest of it refused although room came meanwhile, so it leaves nothing for the radio.
TEST_F(SenderTest, ARequestIsTakenOrRefusedWhole) {
    const int share = sender.OutsideShare();
    auto outside = [&] { return engine.commandQueue.OwnedCount(CommandSender::kOutsideOwner); };
    std::vector<std::uint8_t> data = param("00501914");
    for (int i = 0; i < share - 1; ++i) {
        const OutsideRequests::Serving serving;
        ASSERT_EQ(sender.SendCommand(0x05, 0x00, data.data(), false), SendResult::Queued);
    }
    {
        const OutsideRequests::Serving serving;
        for (std::uint8_t mode : {0x01, 0x02, 0x03})
            EXPECT_EQ(sender.SendCommand(0x06, mode, data.data(), false), SendResult::Queued);
    }
    EXPECT_EQ(outside(), share + 2);
    {
        const OutsideRequests::Serving serving;
        EXPECT_EQ(sender.SendCommand(0x06, 0x01, data.data(), false), SendResult::Refused);
    }
    engine.commandQueue.Clear();
    EXPECT_EQ(outside(), 0);

    // The queue full of the program's own frames but for the room a request needs to be taken;
    // while it is served another thread (the scanner's) fills it but for two.
    while (engine.commandQueue.GetCount() < CFrameFifo::kCapacity - CommandSender::kOutsideRequestMost)
        ASSERT_EQ(sender.SendCommand(0x03, 0x00, nullptr, false), SendResult::Queued);
    {
        const OutsideRequests::Serving serving;
        EXPECT_EQ(sender.SendCommand(0x06, 0x01, data.data(), false), SendResult::Queued);
        std::thread([&] {
            while (engine.commandQueue.GetCount() < CFrameFifo::kCapacity - 1)
                ASSERT_EQ(sender.SendCommand(0x03, 0x00, nullptr, false), SendResult::Queued);
        }).join();
        EXPECT_EQ(sender.SendCommand(0x06, 0x02, data.data(), false), SendResult::Queued);
        EXPECT_EQ(sender.SendCommand(0x06, 0x03, data.data(), false), SendResult::Refused);
        EXPECT_EQ(engine.commandQueue.GetCount(), CFrameFifo::kCapacity - 2);
        ASSERT_FALSE(popQueued().isEmpty());
        EXPECT_EQ(sender.SendCommand(0x06, 0x04, data.data(), false), SendResult::Refused);
    }
    EXPECT_EQ(engine.commandQueue.GetCount(), CFrameFifo::kCapacity - 3);
    EXPECT_EQ(outside(), 0);
    // The next request is served again once the queue has its room.
    while (engine.commandQueue.GetCount() > CFrameFifo::kCapacity - CommandSender::kOutsideRequestMost)
        ASSERT_FALSE(popQueued().isEmpty());
    const OutsideRequests::Serving serving;
    EXPECT_EQ(sender.SendCommand(0x06, 0x01, data.data(), false), SendResult::Queued);
    EXPECT_EQ(outside(), 1);
}

// A request of another program that sets something asks before it changes anything: it is taken
// while other programs' share has room and the send queue has room for a whole request, and
// then its frames are queued, all of them; one refused is refused whole, before any frame, and
// counted apart from the frames the queue refused (nothing needs reading again after it). The
// program's own actions are always taken.
TEST_F(SenderTest, ARequestIsTakenOnlyWhileItsFramesFit) {
    const int share = sender.OutsideShare();
    std::vector<std::uint8_t> data = param("00501914");
    auto fill = [&](int own, int outside) {
        engine.commandQueue.Clear();
        for (int i = 0; i < own; ++i) ASSERT_EQ(sender.SendCommand(0x03, 0x00, nullptr, false), SendResult::Queued);
        for (int i = 0; i < outside; ++i) {
            const OutsideRequests::Serving serving;
            ASSERT_EQ(sender.SendCommand(0x05, 0x00, data.data(), false), SendResult::Queued);
        }
    };
    const struct {
        const char* name;
        int own, outside;
        bool taken;
    } cases[] = {
        {"empty queue", 0, 0, true},
        {"the share but one", 0, share - 1, true},
        {"the share full", 0, share, false},
        {"room for a whole request", CFrameFifo::kCapacity - CommandSender::kOutsideRequestMost, 0, true},
        {"room for less", CFrameFifo::kCapacity - CommandSender::kOutsideRequestMost + 1, 0, false},
    };
    for (const auto& c : cases) {
        fill(c.own, c.outside);
        const std::uint64_t framesRefused = sender.RefusedOnUiThread();
        const std::uint64_t requestsRefused = sender.RefusedOutsideRequests();
        const int queued = engine.commandQueue.GetCount();
        {
            const OutsideRequests::Serving serving;
            EXPECT_EQ(sender.TakeOutsideRequest(), c.taken) << c.name;
            EXPECT_EQ(sender.TakeOutsideRequest(), c.taken) << c.name << ": asked again";
            // A request taken keeps all its frames, also beyond the share.
            if (c.taken)
                for (int i = 0; i < 20; ++i)
                    EXPECT_EQ(sender.SendCommand(0x16, 0x22, data.data(), false), SendResult::Queued) << c.name;
        }
        EXPECT_EQ(engine.commandQueue.GetCount(), queued + (c.taken ? 20 : 0)) << c.name;
        EXPECT_EQ(sender.RefusedOutsideRequests() - requestsRefused, c.taken ? 0u : 2u) << c.name;
        EXPECT_EQ(sender.RefusedOnUiThread(), framesRefused) << c.name;
        // The program's own action is taken whatever other programs hold.
        EXPECT_TRUE(sender.TakeOutsideRequest()) << c.name;
    }
}
