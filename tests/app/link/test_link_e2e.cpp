// The built program started from a copy of its program folder, linked once to the dummy rig
// driver and once to the simulated transceiver that vyx-simpty serves on a pseudo-terminal,
// with each serial engine. Its message boxes are answered through the message-box service; the
// debug log shows the link that was set up, the measured delay and the frames exchanged.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// How long the program may take to reach a state of its start-up (the main window, the link
// test's question, a dialog): seconds on a quiet machine, minutes under the sanitizers on two
// busy cores.
constexpr int kReachMs = 180000;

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

// A radio on a pseudo-terminal of the test that hears the program and answers as `answer`
// says: nothing at all, or only to another controller (E1) on the bus.
class BrokenRadio {
public:
    enum Kind { Silent, AnswersOnlyE1 };
    explicit BrokenRadio(Kind kind) : kind_(kind) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        path = QString::fromLocal8Bit(::ptsname(master_));
        // Held open so that the program's open and close never hang the line up.
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        thread_ = std::thread([this] { serve(); });
    }
    ~BrokenRadio() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }
    QString path;
    std::atomic<int> framesHeard{0};
    QByteArray lastFrame() {
        std::lock_guard<std::mutex> guard(lastMutex_);
        return last_;
    }

private:
    void serve() {
        QByteArray frame;
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN)) continue;
            char buf[256];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            for (ssize_t i = 0; i < n; ++i) {
                const char b = buf[i];
                if (b == char(0xFE) && !frame.startsWith("\xFE\xFE")) frame = frame == "\xFE" ? "\xFE\xFE" : "\xFE";
                else if (!frame.isEmpty()) frame.append(b);
                if (b == char(0xFD) && frame.size() >= 5) {
                    ++framesHeard;
                    {
                        std::lock_guard<std::mutex> guard(lastMutex_);
                        last_ = frame;
                    }
                    if (kind_ == AnswersOnlyE1 && frame.at(4) == 0x03) {
                        const QByteArray answer = QByteArray("\xFE\xFE\xE1", 3) + frame.at(2) +
                                                  QByteArray("\x03\x00\x50\x19\x14\x00\xFD", 7);
                        (void)!::write(master_, answer.constData(), size_t(answer.size()));
                    }
                    frame.clear();
                }
            }
        }
    }
    Kind kind_;
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lastMutex_;
    QByteArray last_;
};

}  // namespace

// The program's debug log holds the radio's answers as the main window handles them: for each
// read of the frequency, the mode and the S-meter sent out, the answer's line follows.
TEST(LinkEndToEnd, DebugLogHoldsTheAnswerToEachRead) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", settings(folder, "Driver=VyxDummy.dll - Dummy driver\r\n"));
    // The program runs until polling has read the S-meter and its answer was handled.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    p.setProcessEnvironment(env);
    p.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(p.waitForStarted(5000));
    const QRegularExpression sMeterAnswered(QStringLiteral("TX:FEFE70E01502FD[^\n]*\n(.*\n)*RX:FEFEE0701502"));
    QElapsedTimer t;
    t.start();
    while (!sMeterAnswered.match(QString::fromLatin1(folder.read("link.log"))).hasMatch() && t.elapsed() < kReachMs &&
           p.state() == QProcess::Running)
        p.waitForFinished(100);
    p.kill();
    p.waitForFinished(3000);
    const QString log = QString::fromLatin1(folder.read("link.log"));
    struct Read {
        const char* what;
        const char* sent;      // the TX line's frame
        const char* answered;  // the answer's line: "RX:", the frame, CR LF
    };
    const Read reads[] = {
        {"frequency", "FEFE70E003FD", "RX:FEFEE07003[0-9]{10}FD\r\n"},
        {"mode", "FEFE70E004FD", "RX:FEFEE07004[0-9A-F]{4}FD\r\n"},
        {"S-meter", "FEFE70E01502FD", "RX:FEFEE0701502[0-9]{4}FD\r\n"},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.what);
        const int tx = log.indexOf(QStringLiteral("TX:%1 - flagFB=0\r\n").arg(QLatin1String(read.sent)));
        ASSERT_GE(tx, 0) << log.toStdString();
        // The answer's line comes after its read, whole: nothing else on it.
        const QRegularExpression answer(QStringLiteral("(^|\n)") + QLatin1String(read.answered));
        const auto m = answer.match(log, tx);
        EXPECT_TRUE(m.hasMatch()) << log.toStdString();
    }
    // The engine's own lines for the answers it settled stay as they are.
    EXPECT_FALSE(log.contains(QRegularExpression(QStringLiteral("RX:FEFEE07003[0-9]{10}FD - flagFB"))));
}

// A radio that never answers the link test, or answers only another controller: the test read
// times out, the log says so, no delay is stored, and the user is asked at once; Exit ends the
// program promptly.
class LinkTestOnABrokenRadio : public ::testing::TestWithParam<BrokenRadio::Kind> {};

TEST_P(LinkTestOnABrokenRadio, TimesOutAndOffersTheChoices) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    BrokenRadio radio(GetParam());
    ASSERT_TRUE(radio.path.startsWith("/dev/")) << radio.path.toStdString();
    folder.write("IC7000VYX.ini", settings(folder, "Porta=5\r\nBaud=19200\r\n",
                                           "[SerialDevices]\r\nCOM5=" + radio.path.toLocal8Bit() + "\r\n"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    env.insert("VYX_TEST_LINK_FAILURE", "exit");
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(p.waitForStarted(5000));
    QByteArray err;
    while (!err.contains("link failure:") && clock.elapsed() < kReachMs && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    const qint64 choiceAt = clock.elapsed();
    ASSERT_TRUE(err.contains("link failure:")) << "no choice after " << choiceAt << " ms\n" << err.constData();
    EXPECT_LT(choiceAt, kReachMs);
    EXPECT_TRUE(err.contains("Serial port COM5 not working or communication error. [Exit|Work off line]")) << err.constData();
    // Ten times the end's 3 s promise (bench/end measures it): room for a busy machine.
    const bool ended = p.waitForFinished(30000);
    const qint64 endedAfter = clock.elapsed() - choiceAt;
    std::printf("ended %lld ms after Exit\n", static_cast<long long>(endedAfter));
    if (!ended) {
        p.kill();
        p.waitForFinished(3000);
    }
    EXPECT_TRUE(ended) << "still running " << endedAfter << " ms after Exit";
    EXPECT_GT(radio.framesHeard.load(), 0);
    // The transmitter is released on the way out, although the radio never answered.
    EXPECT_EQ(radio.lastFrame().toHex(' ').toStdString(), "fe fe 70 e0 1c 00 00 fd");

    const QByteArray log = folder.read("link.log");
    EXPECT_TRUE(log.contains("Timeout invio comando nel test di velocit\xE0\r\n")) << log.constData();
    EXPECT_FALSE(log.contains("Timeout calcolato")) << log.constData();
    const QByteArray ini = folder.read("IC7000VYX.ini");
    EXPECT_FALSE(ini.contains("\r\nDelay=")) << ini.constData();
}

INSTANTIATE_TEST_SUITE_P(SilentAndDeaf, LinkTestOnABrokenRadio,
                         ::testing::Values(BrokenRadio::Silent, BrokenRadio::AnswersOnlyE1),
                         [](const auto& info) {
                             return info.param == BrokenRadio::Silent ? std::string("NeverAnswers")
                                                                      : std::string("AnswersOnlyControllerE1");
                         });

// The PTT window, the recorder and the quick set are on the screen before the link test: they are
// there while its failure asks what to do.
TEST(LinkEndToEnd, FloatingWindowsAreUpWhenTheLinkTestFails) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    BrokenRadio radio(BrokenRadio::Silent);
    ASSERT_TRUE(radio.path.startsWith("/dev/")) << radio.path.toStdString();
    QByteArray ini = settings(folder, "Porta=5\r\nBaud=19200\r\n", "[SerialDevices]\r\nCOM5=" + radio.path.toLocal8Bit() + "\r\n");
    ini.replace("[AudioRecorder]\r\nAbilitato=0\r\n", "[AudioRecorder]\r\nAbilitato=1\r\n");
    folder.write("IC7000VYX.ini", ini);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_REPORT_DIALOGS", "1");
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    env.insert("VYX_TEST_STDIN", "1");
    env.remove("VYX_TEST_LINK_FAILURE");
    p.setProcessEnvironment(env);
    p.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(p.waitForStarted(5000));
    auto killer = qScopeGuard([&p] {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(3000);
        }
    });
    QElapsedTimer clock;
    clock.start();
    QByteArray err;
    while (!err.contains("- Warning") && clock.elapsed() < kReachMs && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    ASSERT_TRUE(err.contains("- Warning")) << err.constData();
    p.readAllStandardOutput();
    p.write("windows\n");
    QByteArray out;
    clock.restart();
    while (!out.contains("windows end") && clock.elapsed() < 10000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("windows end")) << out.constData();
    for (const char* window : {"\nwindow CTxRx ", "\nwindow CAudioRecorder ", "\nwindow CQuickSet "})
        EXPECT_TRUE(("\n" + out).contains(window)) << window + 1 << " not shown:\n" << out.constData();
    EXPECT_TRUE(out.contains("window CNoPort ")) << out.constData();
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGTERM), 0);
    EXPECT_TRUE(p.waitForFinished(30000));
}

// A signal while a dialog of the start-up waits for the user ends the program as the dialog's
// Cancel or Exit would, and no further dialog opens. The settings are written only once the main
// window holds them (the link test runs after it has loaded them). The promise is an end within
// 3 s, which bench/end measures; here the end is held to ten times that, so that a busy two-core
// machine passes and an end that hangs still fails.
struct SignalInDialog {
    const char* name;
    QByteArray setup;           // [Setup] lines after the language, or the whole file after "*";
                                // COM5 is a radio that answers nothing, COM6 a port that is not there
    const char* dialog;         // what the reported dialog line holds
    int signal;
    bool settingsSaved;
};

class SignalDuringStartUp : public ::testing::TestWithParam<SignalInDialog> {};

TEST_P(SignalDuringStartUp, EndsThroughTheDialogsCancel) {
    const SignalInDialog& c = GetParam();
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    BrokenRadio radio(BrokenRadio::Silent);
    ASSERT_TRUE(radio.path.startsWith("/dev/")) << radio.path.toStdString();
    QByteArray ini;
    if (c.setup.startsWith('*'))
        ini = c.setup.mid(1);
    else
        ini = settings(folder, c.setup,
                       "[SerialDevices]\r\nCOM5=" + radio.path.toLocal8Bit() + "\r\nCOM6=/dev/vyx-no-such-tty\r\n");
    folder.write("IC7000VYX.ini", ini);
    folder.write("Broken.lng", QByteArray("not a language file\r\n"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_REPORT_DIALOGS", "1");
    env.remove("VYX_TEST_MESSAGE_BOXES");
    env.remove("VYX_TEST_LINK_FAILURE");
    p.setProcessEnvironment(env);
    p.start(folder.file("IC7000VYX"), {});
    ASSERT_TRUE(p.waitForStarted(5000));
    auto killer = qScopeGuard([&p] {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(3000);
        }
    });
    QElapsedTimer clock;
    clock.start();
    QByteArray err;
    while (!err.contains(c.dialog) && clock.elapsed() < kReachMs && p.state() == QProcess::Running) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
    }
    ASSERT_TRUE(err.contains(c.dialog)) << err.constData();
    const QByteArray iniBefore = folder.read("IC7000VYX.ini");
    const int dialogsBefore = int(err.count("dialog shown:"));
    ASSERT_EQ(::kill(pid_t(p.processId()), c.signal), 0);
    clock.restart();
    constexpr int kEndPromiseMs = 3000;
    const bool ended = p.waitForFinished(10 * kEndPromiseMs);
    const qint64 took = clock.elapsed();
    err += p.readAllStandardError();
    ASSERT_TRUE(ended) << "still running " << took << " ms after the signal\n" << err.constData();
    std::printf("%s: ended %lld ms after the signal\n", c.name, static_cast<long long>(took));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.constData();
    EXPECT_EQ(int(err.count("dialog shown:")), dialogsBefore) << "no dialog after the signal\n" << err.constData();
    const QByteArray iniAfter = folder.read("IC7000VYX.ini");
    if (c.settingsSaved)
        EXPECT_TRUE(iniAfter.contains("\r\nChild=")) << iniAfter.constData();
    else
        EXPECT_EQ(iniAfter, iniBefore) << "nothing written before the main window held the settings";
    EXPECT_FALSE(iniAfter.contains("\r\nDelay=")) << iniAfter.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SignalDuringStartUp,
    ::testing::Values(
        SignalInDialog{"LanguageChoice", "*[Setup]\r\nIndirizzo=112\r\n", "Select Language", SIGTERM, false},
        // A damaged language file: the choice of a language comes straight away.
        SignalInDialog{"LanguageChoiceForADamagedFile", "*[Setup]\r\nLanguage=Broken.lng\r\n", "Select Language",
                       SIGHUP, false},
        SignalInDialog{"ConfigurationQuestion", "*[Setup]\r\nLanguage=English.lng\r\n[AudioRecorder]\r\nAbilitato=0\r\n",
                       "Set now", SIGINT, false},
        SignalInDialog{"DriverQuestion", "Driver=Missing.dll - Gone\r\n", "Set now", SIGTERM, false},
        SignalInDialog{"PortThatIsNotThere", "Porta=6\r\nBaud=19200\r\n", "- Warning", SIGHUP, false},
        // The main window is there, the link test under way: no dialog yet, none afterwards.
        SignalInDialog{"LinkTestUnderWay", "Porta=5\r\nBaud=19200\r\n", "dialog shown: IC7000VYX - 1.25", SIGTERM, true},
        SignalInDialog{"LinkFailureRadioOffSigterm", "Porta=5\r\nBaud=19200\r\n", "- Warning", SIGTERM, true},
        SignalInDialog{"LinkFailureRadioOffSigint", "Porta=5\r\nBaud=19200\r\n", "- Warning", SIGINT, true},
        SignalInDialog{"LinkFailureRadioOffSighup", "Porta=5\r\nBaud=19200\r\n", "- Warning", SIGHUP, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LinkEndToEnd, DummyDriverLinksWithoutMeasuring) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    ASSERT_TRUE(QFile::exists(folder.file("Drivers/VyxDummy.dll")));
    folder.write("IC7000VYX.ini", settings(folder, "Driver=VyxDummy.dll - Dummy driver\r\n"));
    const vyxtest::ProgramRun r = vyxtest::runProgram(folder, config.path(), kReachMs);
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
    const vyxtest::ProgramRun r = vyxtest::runProgram(folder, config.path(), kReachMs);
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
