// vyx-simpty started as a user starts it, with a serial engine of the program on its tty.
#include "../../app/link/PtyPair.h"
#include "TestSupport.h"
#include "app/SerialEx.h"
#include "app/SerialPort.h"
#include "app/SerialTty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace vyx;

namespace {

// The tool is taken from the folder where the build puts its programs, so these tests run the
// freshly built vyx-simpty.
QString toolPath() { return QDir(vyxtest::builtProgramFolder()).filePath(QStringLiteral("vyx-simpty")); }

// Starts the tool and reads the device path it prints.
class SimPty {
public:
    // Starts the tool and takes the first line it prints on stdout as the tty path; if the process
    // never starts, path stays empty and the tests' checks on it fail.
    explicit SimPty(const QStringList& args) {
        process.setProgram(toolPath());
        process.setArguments(args);
        process.start();
        if (!process.waitForStarted(5000)) return;
        // Waits in 5 s steps until a whole line is buffered, giving up as soon as waitForReadyRead
        // fails, for instance because the tool exited.
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~SimPty() {
        // Terminate comes first so the tool can end on its own, which the link test relies on when
        // it checks the link is gone; kill follows only after 3 s without an exit.
        process.terminate();
        if (!process.waitForFinished(3000)) process.kill();
    }
    QProcess process;
    QString path;
};

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

}  // namespace

TEST(SimPtyTool, ServesTheRadioWithTheChosenModelAddressAndEcho) {
    // In each case the command is sent from e0 to the radio's address, and the expected answer's
    // head has the two addresses swapped: with --address 5a, fefe5ae003fd is answered by
    // fefee05a03.
    const struct {
        QStringList args;
        const char* command;
        std::vector<QByteArray> expected;  // echo first when on; answers compared by their head
    } cases[] = {
        {{}, "fefe70e003fd", {hex("fefe70e003fd"), hex("fefee07003")}},
        {{"--echo", "off"}, "fefe70e003fd", {hex("fefee07003")}},
        {{"--model", "7100", "--echo", "off"}, "fefe88e004fd", {hex("fefee08804")}},
        {{"--address", "5a", "--echo", "off", "--baud", "19200"}, "fefe5ae003fd", {hex("fefee05a03")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        SimPty tool(c.args);
        ASSERT_TRUE(tool.path.startsWith(QLatin1String("/dev/"))) << tool.path.toStdString();
        // Port number 5 is mapped to the tool's tty so the engines can open it by number; the
        // mapping is cleared at the end of each case so it does not carry over.
        SerialPortMap::setUserPath(5, tool.path);
        linktest::RecordingOwner owner;
        CSerialEx port;
        ASSERT_TRUE(port.OpenCiv(&owner, 5, 19200, 'N', 8, 1, 512, 512, 1, 1));
        ASSERT_EQ(port.StartListener(), 0);
        const QByteArray command = hex(c.command);
        ASSERT_EQ(port.Write(reinterpret_cast<const std::uint8_t*>(command.constData()), int(command.size())), 0);
        ASSERT_TRUE(owner.waitFrames(int(c.expected.size())));
        const auto frames = owner.frames();
        // Only as many leading bytes as each expected entry holds are compared, so the data that
        // follows them is free.
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(frames[i].left(c.expected[i].size()), c.expected[i]);
        port.StopListener(-1);
        SerialPortMap::clearUserPaths();
    }
}

TEST(SimPtyTool, PortCanBeClosedAndOpenedAgainWithTheOtherEngine) {
    SimPty tool({"--echo", "off"});
    SerialPortMap::setUserPath(5, tool.path);
    {
        linktest::RecordingOwner owner;
        CSerialEx ex;
        // The engine is destroyed at the closing brace, so the port is reopened below by a
        // different engine on the same running tool.
        ASSERT_TRUE(ex.OpenCiv(&owner, 5, 19200, 'N', 8, 1, 512, 512, 1, 1));
    }
    linktest::RecordingOwner owner;
    CSerialPort port;
    // Open reports success as 1 here, while OpenCiv above returns a bool.
    ASSERT_EQ(port.Open(&owner, 5, 19200, 'N', 8, 1, 0x1D, 512, 1, 1), 1);
    ASSERT_TRUE(port.StartEventThread());
    const QByteArray command = hex("fefe70e003fd");
    port.Write(reinterpret_cast<const std::uint8_t*>(command.constData()), int(command.size()));
    ASSERT_TRUE(owner.waitFrames(1));
    EXPECT_EQ(owner.frames()[0].left(5), hex("fefee07003"));
    SerialPortMap::clearUserPaths();
}

TEST(SimPtyTool, LinkNamesTheTtyWhileTheToolRuns) {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("rig"));
    {
        SimPty tool({"--link", link});
        ASSERT_FALSE(tool.path.isEmpty());
        // The link must point at the printed tty while the tool runs, and be removed once the
        // SimPty destructor has stopped it.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), tool.path);
    }
    EXPECT_FALSE(QFileInfo::exists(link));
}

// Each option set here must make the tool exit with code 2 and print nothing on stdout, so no tty
// path is ever announced.
TEST(SimPtyTool, RefusesBadOptions) {
    for (const QStringList& args : {QStringList{"--model", "706"}, QStringList{"--address", "zz"},
                                    QStringList{"--echo", "maybe"}, QStringList{"--bogus", "1"}, QStringList{"--baud"}}) {
        QProcess p;
        p.start(toolPath(), args);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

// The frame log holds each frame the controller sent, one hex line each, as soon as it is on the
// line: frames split over writes are whole, bytes outside frames and an endless frame are not.
TEST(SimPtyTool, FrameLogHoldsEachFrameFromTheController) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("frames.log"));
    SimPty tool({"--echo", "off", "--frame-log", log});
    ASSERT_TRUE(tool.path.startsWith(QLatin1String("/dev/"))) << tool.path.toStdString();
    QFile tty(tool.path);
    ASSERT_TRUE(tty.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    // Starts a frame but never ends it within 2000 bytes; the expected log shows it is not logged,
    // and the frame after it still is.
    const QByteArray endless = "\xFE\xFE" + QByteArray(2000, '\x01');
    for (const QByteArray& piece : {hex("0011fefe70e0"), hex("03fd"), hex("42fefe70e01c0001fd"), endless, hex("fd"),
                                    hex("fefe70e01c0000fd")}) {
        // With the file unbuffered, each piece reaches the tty in its own write, so a frame like
        // fefe70e0 | 03fd really arrives split.
        ASSERT_EQ(tty.write(piece), piece.size());
    }
    const QByteArray expected = "FEFE70E003FD\nFEFE70E01C0001FD\nFEFE70E01C0000FD\n";
    QByteArray seen;
    // Polls up to 100 times, 50 ms apart, since the tool writes the log on its own schedule; the
    // file is reopened each time to see its current contents.
    for (int i = 0; i < 100 && seen != expected; ++i) {
        QThread::msleep(50);
        QFile f(log);
        if (f.open(QIODevice::ReadOnly)) seen = f.readAll();
    }
    EXPECT_EQ(seen, expected);
}
