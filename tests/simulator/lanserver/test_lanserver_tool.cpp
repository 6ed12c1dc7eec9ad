// vyx-lanserver started as a user starts it: the simulated transceiver answers framed CI-V on a
// real TCP connection, the log shows what the client sent, and "drop" closes the connection.
#include "TestSupport.h"
#include "netdriver/LanFrame.h"
#include "netdriver/Password.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace vyx::net;

namespace {

class Tool {
public:
    explicit Tool(const QStringList& args) {
        process.setProgram(QDir(vyxtest::builtProgramFolder()).filePath(QStringLiteral("vyx-lanserver")));
        process.setArguments(QStringList{"--port", "0", "--log"} + args);
        process.start();
        if (!waitForLine("listening on "))
            return;
        port = quint16(lastLine.mid(lastLine.lastIndexOf(':') + 1).toUInt());
    }
    ~Tool() {
        process.write("quit\n");
        process.waitForBytesWritten(1000);
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // Reads lines until one starts with `prefix`; everything read stays in `log`.
    bool waitForLine(const QByteArray& prefix, int timeoutMs = 3000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            while (process.canReadLine()) {
                lastLine = process.readLine().trimmed();
                log.append(lastLine);
                if (lastLine.startsWith(prefix))
                    return true;
            }
            process.waitForReadyRead(50);
        }
        return false;
    }
    QProcess process;
    quint16 port = 0;
    QByteArray lastLine;
    QList<QByteArray> log;
};

// The frames in `bytes` (type, payload).
QList<QPair<int, QByteArray>> parse(LanFrameQueue& q, const QByteArray& bytes) {
    q.PutBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    QList<QPair<int, QByteArray>> out;
    while (LanFrameSlot* s = q.Pop()) {
        out.append({s->type(), s->payloadBytes()});
        q.Release(s);
    }
    return out;
}

// Reads frames from the socket until one of `type` came.
QByteArray waitForFrame(QTcpSocket& s, LanFrameQueue& q, int type) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        if (!s.waitForReadyRead(100))
            continue;
        for (const auto& f : parse(q, s.readAll()))
            if (f.first == type)
                return f.second.isEmpty() ? QByteArray("") : f.second;
    }
    return QByteArray();
}

}  // namespace

TEST(LanServerTool, LogsInRelaysCivAndDropsOnRequest) {
    Tool tool({"--password", "s3cret"});
    ASSERT_NE(tool.port, 0) << tool.log.join('\n').constData();
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), tool.port);
    ASSERT_TRUE(s.waitForConnected(3000));
    ASSERT_TRUE(tool.waitForLine("client connected"));
    LanFrameQueue q;

    // A wrong password is refused with '0', the right one accepted and followed by CONNECTED.
    s.write(BuildFrame(LAN_LOGIN, ScramblePassword("wrong", defaultScrambleTable())));
    EXPECT_EQ(waitForFrame(s, q, LAN_LOGIN), "0");
    s.write(BuildFrame(LAN_LOGIN, ScramblePassword("s3cret", defaultScrambleTable())));
    EXPECT_EQ(waitForFrame(s, q, LAN_LOGIN), "1");
    EXPECT_FALSE(waitForFrame(s, q, LAN_CONNECTED).isNull());

    // A frequency read reaches the radio; its echo and answer come back as LAN_CIV frames.
    s.write(BuildFrame(LAN_CIV, QByteArray::fromHex("fefe70e003fd")));
    QByteArray civ;
    QElapsedTimer t;
    t.start();
    while (!civ.contains(QByteArray::fromHex("fefee07003")) && t.elapsed() < 3000)
        civ += waitForFrame(s, q, LAN_CIV);
    EXPECT_TRUE(civ.contains(QByteArray::fromHex("fefee07003"))) << civ.toHex().constData();
    EXPECT_TRUE(tool.waitForLine("frame 5 fefe70e003fd"));

    tool.process.write("drop\n");
    tool.process.waitForBytesWritten(1000);
    EXPECT_TRUE(s.waitForDisconnected(3000) || s.state() == QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(tool.waitForLine("client gone"));
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
