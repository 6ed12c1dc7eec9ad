#include "app/DebugLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace vyx;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const std::uint8_t kRead[] = {0xFE, 0xFE, 0x94, 0xE0, 0x03, 0xFD};
const std::uint8_t kOk[] = {0xFE, 0xFE, 0xE0, 0x94, 0xFB, 0xFD};
const std::uint8_t kFreq[] = {0xFE, 0xFE, 0xE0, 0x94, 0x03, 0x00, 0x50, 0x19, 0x14, 0x00, 0xFD};

}  // namespace

TEST(DebugLog, LinesByteForByte) {
    QTemporaryDir dir;
    const QString path = dir.filePath("civ.log");
    DebugLog log;
    ASSERT_TRUE(log.Open(path));
    log.WriteHeader(0, "1.25.0", 3, 19200, 8, 'N', 1, 0, 1, 1000);
    log.WriteEngineFrame(true, kRead, 6, 0);
    log.WriteEngineFrame(false, kOk, 6, 1);
    log.WriteFrameMessage(kFreq, 11);  // shares its line with the next entry
    log.WriteAnswer(kFreq, 11);
    log.WriteReceiveError();
    log.WriteCommandTimeout();
    log.WriteDrainTimeout();
    log.WriteTestReadTimeout();
    log.WriteMeasuredDelay(123);
    log.Close();
    const QByteArray expected =
        "RTX : 0\r\n"
        "Version : 1.25.0\r\n"
        "COM Port : COM3,19200,8,N,1 RTS=0 DTR=1\r\n"
        "Delay : 1000ms\r\n"
        "TX:FEFE94E003FD - flagFB=0\r\n"
        "RX:FEFEE094FBFD - flagFB=1\r\n"
        "RX:FEFEE0940300501914" "00FD "
        "RX:FEFEE0940300501914" "00FD\r\n"
        "RX:Error "
        "Timeout invio comando\r\n"
        "Timeout attesa svuotamento buffer nel test di velocit\xE0\r\n"
        "Timeout invio comando nel test di velocit\xE0\r\n"
        "\r\nTimeout calcolato:123ms\r\n";
    EXPECT_EQ(readAll(path), expected);
}

TEST(DebugLog, ClosedOrUncreatableLogWritesNothing) {
    QTemporaryDir dir;
    DebugLog log;
    EXPECT_FALSE(log.Open(""));
    EXPECT_FALSE(log.Open(dir.filePath("no/such/folder/civ.log")));
    EXPECT_FALSE(log.IsOpen());
    log.WriteEngineFrame(true, kRead, 6, 0);  // no crash, nothing written
    log.WriteCommandTimeout();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(DebugLog, SecondOpenEmptiesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("civ.log");
    DebugLog log;
    ASSERT_TRUE(log.Open(path));
    log.WriteHeader(1, "v", 1, 9600, 8, 'N', 1, 1, 1, 1000);
    ASSERT_TRUE(log.Open(path));  // a second set-up: a fresh log
    log.WriteHeader(0, "v", 2, 4800, 8, 'E', 2, 0, 0, 1000);
    log.Close();
    EXPECT_EQ(readAll(path), QByteArray("RTX : 0\r\nVersion : v\r\nCOM Port : COM2,4800,8,E,2 RTS=0 DTR=0\r\nDelay : 1000ms\r\n"));
}

TEST(DebugLog, FormatterTranslatesTheTranslatableLinesOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("civ.log");
    DebugLog log;
    log.SetFormatter([](const QString& format, const QVariantList& args) {
        QString f = format;
        f.replace("Timeout invio comando", "Command timeout");
        f.replace("Delay : %dms", "Wait: %d ms");
        return DebugLog::FormatPlain(f, args);
    });
    ASSERT_TRUE(log.Open(path));
    log.WriteCommandTimeout();
    log.WriteEngineFrame(true, kRead, 6, 1);
    log.WriteHeader(0, "v", 1, 9600, 8, 'N', 1, 0, 0, 250);
    log.Close();
    EXPECT_EQ(readAll(path), QByteArray("Command timeout\r\nTX:FEFE94E003FD - flagFB=1\r\n"
                                        "RTX : 0\r\nVersion : v\r\nCOM Port : COM1,9600,8,N,1 RTS=0 DTR=0\r\nWait: 250 ms\r\n"));
}

TEST(DebugLog, FormatPlain) {
    struct Case {
        const char* format;
        QVariantList args;
        const char* out;
    } cases[] = {
        {"%02X", {10}, "0A"},
        {"%d%%", {50}, "50%"},
        {"%5d|%-4d|%05d", {42, 7, -3}, "   42|7   |-0003"},
        {"%c%s", {int('N'), QString("ab")}, "Nab"},
        {"%d %s", {}, "0 "},  // missing arguments: 0 and empty
        {"%q", {1}, "%q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugLog::FormatPlain(c.format, c.args), QString::fromLatin1(c.out)) << c.format;
}

TEST(DebugLog, LinesOfThreadsNeverInterleave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("civ.log");
    DebugLog log;
    ASSERT_TRUE(log.Open(path));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 300; ++i) {
                if (t % 2)
                    log.WriteAnswer(kFreq, 11);
                else
                    log.WriteEngineFrame(true, kRead, 6, 0);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    log.Close();
    const QList<QByteArray> lines = readAll(path).split('\n');
    ASSERT_EQ(lines.size(), 1201);  // 1200 lines and the empty rest after the last LF
    for (int i = 0; i < 1200; ++i) {
        const QByteArray& l = lines[i];
        ASSERT_TRUE(l == "TX:FEFE94E003FD - flagFB=0\r" || l == "RX:FEFEE094030050191400FD\r") << l.constData();
    }
}
