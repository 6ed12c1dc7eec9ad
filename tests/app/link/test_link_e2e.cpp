// The built program started from a copy of its program folder, linked once to the dummy rig
// driver and once to the simulated transceiver that vyx-simpty serves on a pseudo-terminal,
// with each serial engine. Its message boxes are answered through the message-box service; the
// debug log shows the link that was set up, the measured delay and the frames exchanged.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The settings every run shares: English, the radio at 70h, the recorder off (its question
// would open the audio settings), the debug log in the program folder.
QByteArray settings(const vyxtest::TempProgramFolder& folder, const QByteArray& moreSetup, const QByteArray& moreSections = {}) {
    return "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\nLog=" + folder.file("link.log").toLocal8Bit() +
           "\r\n" + moreSetup + "[AudioRecorder]\r\nAbilitato=0\r\n" + moreSections;
}

// vyx-simpty from the program folder; the first line it prints is the tty.
class SimPty {
public:
    explicit SimPty(const vyxtest::TempProgramFolder& folder) {
        process.start(folder.file("vyx-simpty"), {"--baud", "19200"});
        if (!process.waitForStarted(5000)) return;
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~SimPty() {
        process.terminate();
        if (!process.waitForFinished(3000)) process.kill();
    }
    QProcess process;
    QString path;
};

}  // namespace

TEST(LinkEndToEnd, DummyDriverLinksWithoutMeasuring) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    ASSERT_TRUE(QFile::exists(folder.file("Drivers/VyxDummy.dll")));
    folder.write("IC7000VYX.ini", settings(folder, "Driver=VyxDummy.dll - Dummy driver\r\n"));
    const vyxtest::ProgramRun r = vyxtest::runProgram(folder, config.path(), 30000);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("main window shown")) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("message box:")) << r.err.toStdString();

    const QByteArray log = folder.read("link.log");
    EXPECT_TRUE(log.startsWith("RTX : 0\r\nVersion : ")) << log.constData();
    EXPECT_TRUE(log.contains("\r\nCOM Port : COM0,19200,8,N,1 RTS=1 DTR=1\r\nDelay : 1000ms\r\n")) << log.constData();
    EXPECT_FALSE(log.contains("Timeout calcolato")) << "the dummy driver's delay is not measured";
    // The start-up's reads went out through the driver and the radio answered them.
    EXPECT_TRUE(log.contains("TX:FEFE70E003FD")) << log.constData();
    EXPECT_TRUE(log.contains("RX:FEFEE070")) << log.constData();
    const QByteArray ini = folder.read("IC7000VYX.ini");
    EXPECT_TRUE(ini.contains("Delay=100\r\n")) << ini.constData();
}

class LinkEndToEndSerial : public ::testing::TestWithParam<int> {};

TEST_P(LinkEndToEndSerial, SerialEngineOnThePtyToolMeasuresTheLink) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    SimPty radio(folder);
    ASSERT_TRUE(radio.path.startsWith("/dev/")) << radio.path.toStdString();
    folder.write("IC7000VYX.ini", settings(folder, "Porta=5\r\nBaud=19200\r\nPortaModo=" + QByteArray::number(GetParam()) + "\r\n",
                                           "[SerialDevices]\r\nCOM5=" + radio.path.toLocal8Bit() + "\r\n"));
    const vyxtest::ProgramRun r = vyxtest::runProgram(folder, config.path(), 30000);
    ASSERT_TRUE(r.finished) << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("main window shown")) << r.out.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("message box:")) << r.err.toStdString();

    const QByteArray log = folder.read("link.log");
    EXPECT_TRUE(log.contains("\r\nCOM Port : COM5,19200,8,N,1 RTS=1 DTR=1\r\nDelay : 1000ms\r\n")) << log.constData();
    const QRegularExpression measured(QStringLiteral("\r\nTimeout calcolato:(\\d+)ms\r\n"));
    const auto m = measured.match(QString::fromLatin1(log));
    ASSERT_TRUE(m.hasMatch()) << log.constData();
    const int delay = m.captured(1).toInt();
    // Five frequency reads at 19200 baud (frame, echo and answer) take some tens of ms.
    EXPECT_GE(delay, 5);
    EXPECT_TRUE(log.contains("TX:FEFE70E003FD")) << log.constData();
    EXPECT_TRUE(log.contains("RX:FEFEE070")) << log.constData();
    const QByteArray ini = folder.read("IC7000VYX.ini");
    EXPECT_TRUE(ini.contains("Delay=" + QByteArray::number(delay) + "\r\n")) << ini.constData();
}

INSTANTIATE_TEST_SUITE_P(BothEngines, LinkEndToEndSerial, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("SerialPort") : std::string("SerialEx"); });

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
