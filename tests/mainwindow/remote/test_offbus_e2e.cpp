// The built program, run from a copy of its program folder with the dummy rig driver, where it
// cannot put its services on the session bus: without a bus, beside another copy of the program
// that holds both names, and beside another program that holds the rig service's name. It says
// so once on its standard error, with why, and runs all the same; with both services on the bus it
// says nothing of the kind.
#include "RemoteBus.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

using remotebus::kService;
using remotebus::waitFor;

const QString kRigService = QStringLiteral("net.ostrel.ZID_Ozizizaro");
const QByteArray kSettings = "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\nRTX=0\r\n"
                             "Driver=VyxDummy.dll - Dummy driver\r\n[AudioRecorder]\r\nAbilitato=0\r\n";

// The lines of the program's standard error that say a service is not on the bus.
QStringList offBusLines(const QString& errors) {
    QStringList lines;
    for (const QString& line : errors.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("not on the session bus"))) lines << line;
    return lines;
}

// The program from a fresh copy of its folder, offscreen, closing its main window once shown;
// `withoutBus`: no session bus named, none in its runtime folder and no display to start one on.
vyxtest::ProgramRun runOnce(bool withoutBus) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    QTemporaryDir runtime;
    folder.write("IC7000VYX.ini", kSettings);
    const QStringList noBus = {QStringLiteral("-DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("-DISPLAY"),
                               QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()};
    return vyxtest::runProgram(folder, config.path(), 120000, withoutBus ? noBus : QStringList());
}

bool busThere() {
    if (QDBusConnection::sessionBus().isConnected()) return true;
    if (qEnvironmentVariableIsSet("VYX_IN_SESSION")) ADD_FAILURE() << "no session bus";
    return false;
}

}  // namespace

TEST(OffTheBus, WithoutASessionBusTheProgramSaysSoOnceAndRuns) {
    const vyxtest::ProgramRun r = runOnce(true);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("main window shown")) << r.out.toStdString();
    const QStringList lines = offBusLines(r.err);
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    EXPECT_TRUE(QRegularExpression("^The remote control \\(net\\.ostrel\\.IC7000VYX\\) and the rig service "
                                   "\\(net\\.ostrel\\.ZID_Ozizizaro\\) are not on the session bus: no session bus")
                    .match(lines[0])
                    .hasMatch())
        << lines[0].toStdString();
}

// Another copy of the program runs on the bus and holds both names: the second copy says whose
// they are; the first keeps them and says nothing of the kind.
TEST(OffTheBus, BesideAnotherCopyTheSecondSaysWhoHoldsTheNames) {
    if (!busThere()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    folder.write("IC7000VYX.ini", kSettings);
    QProcess first;
    remotebus::startProgram(first, folder.file("IC7000VYX"), config.path());
    first.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_TRUE(first.waitForStarted(10000));
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    ASSERT_TRUE(waitFor([&] { return bus->isServiceRegistered(kService).value() && bus->isServiceRegistered(kRigService).value(); },
                        120000));
    const qint64 firstPid = first.processId();

    const vyxtest::ProgramRun second = runOnce(false);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    const QStringList lines = offBusLines(second.err);
    ASSERT_EQ(lines.size(), 1) << second.err.toStdString();
    EXPECT_EQ(lines[0].toStdString(),
              QStringLiteral("The remote control (net.ostrel.IC7000VYX) and the rig service (net.ostrel.ZID_Ozizizaro) are "
                             "not on the session bus: another copy of the program holds the name (process %1)")
                  .arg(firstPid)
                  .toStdString());
    EXPECT_EQ(bus->servicePid(kService).value(), uint(firstPid));
    EXPECT_EQ(bus->servicePid(kRigService).value(), uint(firstPid));

    ASSERT_EQ(::kill(pid_t(firstPid), SIGTERM), 0);
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(offBusLines(QString::fromLocal8Bit(first.readAllStandardError())), QStringList{});
}

// Another program holds the rig service's name: only that service is named, with the holder;
// the remote control is on the bus.
TEST(OffTheBus, ARigServiceNameHeldByAnotherProgramIsNamedAlone) {
    if (!busThere()) GTEST_SKIP() << "no session bus (run under scripts/test-services.sh)";
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerService(kRigService));
    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    const QString self = QString::fromLocal8Bit(comm.readAll()).trimmed();

    const vyxtest::ProgramRun r = runOnce(false);
    bus.unregisterService(kRigService);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = offBusLines(r.err);
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    EXPECT_EQ(lines[0].toStdString(), QStringLiteral("The rig service (net.ostrel.ZID_Ozizizaro) is not on the session bus: "
                                                     "process %1 (%2) holds the name")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(self)
                                          .toStdString());
}
