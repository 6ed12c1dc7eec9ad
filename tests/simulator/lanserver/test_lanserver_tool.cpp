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

// Frames read from the socket (type, payload). Frames that came in one read with the one asked
// for stay for the next call.
class FrameReader {
public:
    explicit FrameReader(QTcpSocket& s) : s_(s) {}
    // The payload of the next frame of `type` (frames of other types before it are passed over),
    // or a null array after 3 s.
    QByteArray next(int type) {
        QElapsedTimer t;
        t.start();
        for (;;) {
            while (!pending_.isEmpty()) {
                const auto f = pending_.takeFirst();
                if (f.first == type)
                    return f.second.isEmpty() ? QByteArray("") : f.second;
            }
            if (t.elapsed() >= 3000)
                return QByteArray();
            if (s_.bytesAvailable() == 0 && !s_.waitForReadyRead(100))
                continue;
            const QByteArray bytes = s_.readAll();
            q_.PutBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
            while (LanFrameSlot* slot = q_.Pop()) {
                pending_.append({slot->type(), slot->payloadBytes()});
                q_.Release(slot);
            }
        }
    }

private:
    QTcpSocket& s_;
    LanFrameQueue q_;
    QList<QPair<int, QByteArray>> pending_;
};

}  // namespace

TEST(LanServerTool, LogsInRelaysCivAndDropsOnRequest) {
    Tool tool({"--password", "s3cret"});
    ASSERT_NE(tool.port, 0) << tool.log.join('\n').constData();
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), tool.port);
    ASSERT_TRUE(s.waitForConnected(3000));
    ASSERT_TRUE(tool.waitForLine("client connected"));
    FrameReader frames(s);

    // A wrong password is refused with '0', the right one accepted and followed by CONNECTED.
    s.write(BuildFrame(LAN_LOGIN, ScramblePassword("wrong", defaultScrambleTable())));
    EXPECT_EQ(frames.next(LAN_LOGIN), "0");
    s.write(BuildFrame(LAN_LOGIN, ScramblePassword("s3cret", defaultScrambleTable())));
    EXPECT_EQ(frames.next(LAN_LOGIN), "1");
    EXPECT_FALSE(frames.next(LAN_CONNECTED).isNull());

    // A frequency read reaches the radio; its echo and answer come back as LAN_CIV frames.
    s.write(BuildFrame(LAN_CIV, QByteArray::fromHex("fefe70e003fd")));
    QByteArray civ;
    QElapsedTimer t;
    t.start();
    while (!civ.contains(QByteArray::fromHex("fefee07003")) && t.elapsed() < 3000)
        civ += frames.next(LAN_CIV);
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
