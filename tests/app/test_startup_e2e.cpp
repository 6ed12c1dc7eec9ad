// The built program, started from a copy of its program folder as a user starts it.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const vyxtest::TempProgramFolder& folder, const QTemporaryDir& config) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("VYX_TEST_CLOSE_MAIN", "1");
    env.insert("VYX_TEST_MESSAGE_BOXES", "1");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QDir::tempPath());  // not the program folder: the program finds it itself
    p.start(folder.file("IC7000VYX"), {});
    ProgramRun r;
    r.finished = p.waitForFinished(60000);
    if (!r.finished) p.kill();
    r.exitCode = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

}  // namespace

TEST(StartupEndToEnd, ReachesTheMainWindowAndPutsPendingSettingsInPlace) {
    vyxtest::TempProgramFolder folder;
    QTemporaryDir config;
    ASSERT_TRUE(QFile::exists(folder.file("IC7000VYX")));
    folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=Missing.lng\r\n");
    // A restored settings file waits as IC7000VYX.BKP and takes the place of the old one.
    folder.write("IC7000VYX.BKP",
                 "; restored\r\n[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated transceiver\r\n"
                 "RTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n");
    const ProgramRun r = runProgram(folder, config);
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
    const ProgramRun r = runProgram(folder, config);
    ASSERT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_FALSE(r.out.contains("main window shown")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("The companion program Zembrak cannot be started")) << r.err.toStdString();
    const QByteArray ini = folder.read("IC7000VYX.ini");
    EXPECT_TRUE(ini.contains("Indirizzo=112")) << ini.constData();
    EXPECT_FALSE(ini.contains("TestWrite")) << ini.constData();
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
