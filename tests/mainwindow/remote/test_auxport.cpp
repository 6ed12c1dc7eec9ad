// The auxiliary port that other programs open through the remote control, with the program's own
// link: on pseudo-terminals (the radio served by vyx-simpty, the auxiliary port a second pty),
// and through the dummy rig driver, whose auxiliary-port exports can be made to fail.
#include "app/RigDriver.h"
#include "integration/RemoteControl.h"
#include "tests/mainwindow/remote/RemoteWindow.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace vyx;
using vyxtest::pumpUntil;
using vyxtest::RemoteWindow;

namespace {

enum : int { RC_SET_PTT = 15, RC_OPEN_AUX = 60, RC_CLOSE_AUX = 61, RC_SET_DTR = 62, RC_SET_RTS = 63 };

// Selector in the low 16 bits, line control value in the high 16 bits.
int line(int selector, int value) { return selector | (value << 16); }

// A pseudo-terminal nobody speaks on: a port that opens.
class Pty {
public:
    Pty() {
        char name[256] = {};
        int slave = -1;
        if (::openpty(&master_, &slave, name, nullptr, nullptr) == 0) {
            path = QString::fromLocal8Bit(name);
            ::close(slave);
        }
    }
    ~Pty() {
        if (master_ >= 0) ::close(master_);
    }
    QString path;

private:
    int master_ = -1;
};

// vyx-simpty of the built program folder, the radio on a pty; its first line is the tty.
class SimPty {
public:
    SimPty() {
        process.start(vyxtest::builtProgramFolder() + QStringLiteral("/vyx-simpty"),
                      {QStringLiteral("--baud"), QStringLiteral("19200")});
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

template <class F>
F dummyExport(const char* name) {
    return g_rigDriver.module ? reinterpret_cast<F>(::dlsym(g_rigDriver.module, name)) : nullptr;
}

}  // namespace

class AuxPortOnPty : public ::testing::TestWithParam<int> {};

TEST_P(AuxPortOnPty, OpensAnotherPortOnceAndSwitchesItsLines) {
    Pty aux;
    ASSERT_FALSE(aux.path.isEmpty());
    SimPty radio;
    ASSERT_TRUE(radio.path.startsWith(QLatin1String("/dev/"))) << radio.path.toStdString();
    RemoteWindow w("[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\nPorta=5\r\nBaud=19200\r\nPortaModo=" +
                       QByteArray::number(GetParam()) + "\r\n[AudioRecorder]\r\nAbilitato=0\r\n[SerialDevices]\r\nCOM5=" +
                       radio.path.toLocal8Bit() + "\r\nCOM6=" + aux.path.toLocal8Bit() + "\r\n",
                   RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    ASSERT_NE(w.dlg->link(), nullptr);
    ASSERT_TRUE(w.dlg->link()->HasLink());
    EXPECT_EQ(w.dlg->OnRemoteControl(58, 0), 5) << "the CAT port";

    const struct {
        int code, value, result;
    } steps[] = {
        {RC_OPEN_AUX, 5, 2},    // the CAT port itself
        {RC_OPEN_AUX, 0, 1},    // below 1
        {RC_OPEN_AUX, 250, 4},  // no such device
        {RC_OPEN_AUX, 6, 0},
        {RC_OPEN_AUX, 6, 3},  // already open
        {RC_SET_DTR, line(0, 1), 0},
        {RC_SET_DTR, line(1, 1), 0},
        {RC_SET_DTR, line(2, 1), -1},
        {RC_SET_RTS, line(0, 1), -1},  // RTS only on the CAT port
        {RC_SET_RTS, line(1, 1), 0},
        {RC_CLOSE_AUX, 0, 0},
        {RC_SET_DTR, line(0, 1), -1},  // closed
        {RC_OPEN_AUX, 6, 0},           // given back
    };
    for (const auto& s : steps)
        EXPECT_EQ(w.dlg->OnRemoteControl(s.code, s.value), s.result) << s.code << " " << (s.value & 0xFFFF);
    EXPECT_EQ(w.dlg->link()->AuxPortNumber(), 6);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, AuxPortOnPty, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("SerialPort") : std::string("SerialEx"); });

TEST(AuxPortThroughDriver, TheDriversAnswerCountsAndPttKeysTheDriverToo) {
    RemoteWindow w("[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\nDriver=VyxDummy.dll - Dummy driver\r\n"
                   "[AudioRecorder]\r\nAbilitato=0\r\n",
                   RemoteWindow::Link::Program);
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(w.dlg->link()->DriverMode());
    auto setFails = dummyExport<void (*)(int)>("VyxDummySetAuxPortFails");
    auto auxPort = dummyExport<int (*)()>("VyxDummyAuxPort");
    auto auxDtr = dummyExport<int (*)()>("VyxDummyAuxDtr");
    auto auxRts = dummyExport<int (*)()>("VyxDummyAuxRts");
    auto transmitting = dummyExport<int (*)()>("VyxDummyTransmitting");
    ASSERT_TRUE(setFails && auxPort && auxDtr && auxRts && transmitting);
    setFails(0);

    EXPECT_EQ(w.dlg->OnRemoteControl(58, 0), 0) << "no COM port with a driver";
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_OPEN_AUX, 0), 1);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_OPEN_AUX, 7), 0);
    EXPECT_EQ(auxPort(), 7);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_OPEN_AUX, 8), 3);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_SET_DTR, line(0, 1)), 0);
    EXPECT_EQ(auxDtr(), 1);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_SET_RTS, line(1, 2)), 0);
    EXPECT_EQ(auxRts(), 2);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_CLOSE_AUX, 0), 0);
    EXPECT_EQ(auxPort(), 0);

    // A driver that refuses: reported, and no port is taken for open.
    setFails(1);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_OPEN_AUX, 7), 4);
    EXPECT_EQ(w.dlg->link()->AuxPortNumber(), 0);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_SET_DTR, line(0, 1)), -1);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_SET_RTS, line(1, 1)), -1);
    setFails(0);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_OPEN_AUX, 7), 0) << "nothing was left half open";

    // The dummy driver keys the rig itself: the PTT request calls its key and sends 1C 00 too.
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_SET_PTT, 1), 0);
    EXPECT_TRUE(pumpUntil([&] { return transmitting() == 1; }));
    EXPECT_EQ(g_pTxRx->transmitting, 1);
    EXPECT_EQ(w.dlg->OnRemoteControl(RC_SET_PTT, 0), 0);
    EXPECT_TRUE(pumpUntil([&] { return transmitting() == 0; }));
}
