// The built program, started from a copy of its program folder as a user starts it.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

TEST(StartupEndToEnd, ReachesTheMainWindowAndPutsPendingSettingsInPlace) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    ASSERT_TRUE(QFile::exists(folder.file("IC7000VYX")));
    folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=Missing.lng\r\n");
    // A restored settings file waits as IC7000VYX.BKP and takes the place of the old one.
    folder.write("IC7000VYX.BKP",
                 "; restored\r\n[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated transceiver\r\n"
                 "RTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n");
    const vyxtest::ProgramRun r = vyxtest::runProgram(folder, config.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("main window shown: IC7000VYX - 1.25.0")) << r.out.toStdString();
    EXPECT_FALSE(r.err.contains("message box:")) << r.err.toStdString();
    const QByteArray ini = folder.read("IC7000VYX.ini");
    EXPECT_TRUE(ini.startsWith("; restored\r\n[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll")) << ini.constData();
    EXPECT_TRUE(ini.contains("TestWrite=")) << ini.constData();
    EXPECT_TRUE(ini.contains("LastPath=" + folder.path().toLocal8Bit() + "/")) << ini.constData();
    EXPECT_FALSE(QFile::exists(folder.file("IC7000VYX.BKP")));
    // Only the settings file is new or changed among the .ini files: no probe is left over.
    EXPECT_EQ(QDir(folder.path()).entryList({"*.ini"}, QDir::Files), QStringList{"IC7000VYX.ini"});
}

TEST(StartupEndToEnd, WithoutTheCompanionItSaysSoAndEnds) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    ASSERT_TRUE(QFile::remove(folder.file("Zembrak")));
    const QByteArray settings = "[Setup]\r\nLanguage=English.lng\r\nIndirizzo=112\r\n";
    folder.write("IC7000VYX.ini", settings);
    const vyxtest::ProgramRun r = vyxtest::runProgram(folder, config.path());
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.out.contains("main window shown")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("The companion program Zembrak cannot be started")) << r.err.toStdString();
    const QByteArray ini = folder.read("IC7000VYX.ini");
    EXPECT_TRUE(ini.contains("Indirizzo=112")) << ini.constData();
    EXPECT_FALSE(ini.contains("TestWrite")) << ini.constData();
}

namespace {
// Starts the program in `folder` through scripts/desktop.sh as ./run does on a machine without a
// desktop (no display, no runtime folder), its temporary files in `tmp`, with `more` in its
// environment.
void startOnADesktopOfItsOwn(QProcess& p, const vyxtest::TempProgramFolder& folder, const QTemporaryDir& config,
                             const QTemporaryDir& tmp, const QStringList& more) {
    QFile::copy(VYX_FIRST_RUN_INI, folder.file("IC7000VYX.ini"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"}) env.remove(name);
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("TMPDIR", tmp.path());
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    for (const QString& pair : more) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.path());
    p.start(QStringLiteral(VYX_SOURCE_DIR "/scripts/desktop.sh"), {folder.file("IC7000VYX")});
}
}  // namespace

// What ./run does on a machine without a desktop: the program gets an X server and a runtime
// folder of its own, so the console holds only what the program says (no toolkit complaint of a
// missing runtime folder), and neither is left behind.
TEST(StartupEndToEnd, OnADesktopOfItsOwnTheConsoleHoldsOnlyWhatTheProgramSays) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    QTemporaryDir tmp;
    QProcess p;
    startOnADesktopOfItsOwn(p, folder, config, tmp, {QStringLiteral("VYX_TEST_CLOSE_MAIN=1")});
    ASSERT_TRUE(p.waitForFinished(120000)) << "still running after 120 s";
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(out.contains("main window shown")) << out.toStdString() << err.toStdString();
    // The one line that is not the program's: where it runs.
    EXPECT_TRUE(QRegularExpression("^No display: the program runs under Xvfb on :[0-9]+\\n").match(err).hasMatch())
        << err.toStdString();
    EXPECT_FALSE(err.contains("XDG_RUNTIME_DIR")) << err.toStdString();
    EXPECT_FALSE(err.contains("QStandardPaths")) << err.toStdString();
    // The runtime folder and the display's file are gone with the program.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
}

// A service manager or a terminal that ends ./run (which runs the program through desktop.sh)
// ends the program through its own shutdown, and the desktop it got goes with it: the script's
// status is the program's, and neither the program nor its X server runs on.
TEST(StartupEndToEnd, AnEndAskedOfTheScriptEndsTheProgramAndItsDesktop) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        vyxtest::TempProgramFolder folder;
        QTemporaryDir config;
        QTemporaryDir tmp;
        QProcess p;
        startOnADesktopOfItsOwn(p, folder, config, tmp, {QStringLiteral("VYX_TEST_STDIN=1")});
        ASSERT_TRUE(p.waitForStarted(10000));
        // The main window is up once it tells where it is drawn (its standard input is the script's).
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (!QRegularExpression("where CIC7000VYXDlg \\d").match(QString::fromLatin1(out)).hasMatch() &&
               t.elapsed() < 180000 && p.state() == QProcess::Running) {
            p.write("where CIC7000VYXDlg\n");
            p.waitForReadyRead(500);
            out += p.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("where CIC7000VYXDlg ")) << out.constData() << p.readAllStandardError().constData();
        // The script's children: the program and its X server.
        const QStringList children = vyxtest::childProcesses(p.processId());
        ASSERT_GE(children.size(), 2) << children.join(' ').toStdString();
        ASSERT_EQ(::kill(pid_t(p.processId()), signal), 0);
        ASSERT_TRUE(p.waitForFinished(30000)) << "the script still runs 30 s after the signal";
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(vyxtest::stillRunning(children).join(", ").toStdString(), "") << "still running";
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
