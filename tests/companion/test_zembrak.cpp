// The companion program, run as the start-up runs it: a real process on real files.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The finished flag is false when the program did not end within the wait. Its exit code is then
// not meaningful, which is why tests assert finished before they compare codes.
struct CompanionRun {
    int exitCode = -1;
    bool finished = false;
};

// Runs the built Zembrak binary as a separate process and blocks for up to 10 seconds, so no event
// loop has to run.
CompanionRun zembrak(const QStringList& args) {
    QProcess p;
    p.setProgram(vyxtest::builtProgramFolder() + "/Zembrak");
    p.setArguments(args);
    p.start();
    CompanionRun r;
    // This wait also returns false when the process could not be started at all.
    r.finished = p.waitForFinished(10000);
    r.exitCode = p.exitCode();
    return r;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    // A file that is missing or unreadable reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A failed assertion here only returns from this helper; the calling test still carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace

TEST(Zembrak, CreatesTheFileItIsGiven) {
    QTemporaryDir dir;
    const QString f = dir.filePath("12345.ini");
    const CompanionRun r = zembrak({f, ""});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(QFile::exists(f));

    // An existing file is not emptied.
    writeAll(f, "keep me\r\n");
    EXPECT_EQ(zembrak({f, ""}).exitCode, 0);
    EXPECT_EQ(readAll(f), "keep me\r\n");

    // A folder without write rights: the file cannot be made, and that is reported.
    QDir(dir.path()).mkdir("ro");
    // This leaves the folder readable and enterable but not writable. The open below detects a
    // user such as root, who can write regardless, and in that case the check is skipped.
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
    const QString inRo = dir.filePath("ro/1.ini");
    if (!QFile(inRo).open(QIODevice::WriteOnly)) {  // not root
        EXPECT_EQ(zembrak({inRo, ""}).exitCode, 1);
        EXPECT_FALSE(QFile::exists(inRo));
    }
    // Write rights are restored so that the temporary folder can be removed afterwards.
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(Zembrak, ControllaIniStoresTestWriteAndKeepsTheRest) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("IC7000VYX.ini");
    writeAll(ini,
             "; my settings\r\n"
             "[SETUP]\r\n"
             "Porta=3\r\n"
             "testwrite=17\r\n"
             "[CurrentSet]\r\n"
             "ResetScannerTime=1\r\n");
    // The key is stored in lower case beforehand, and afterwards it must appear exactly once, in
    // either spelling, with its value replaced. The comment line, the other keys and the CRLF line
    // endings must stay as they were.
    const CompanionRun r = zembrak({"ControllaIni", ini, "4242"});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    const QByteArray after = readAll(ini);
    EXPECT_TRUE(after.contains("=4242")) << after.constData();
    EXPECT_FALSE(after.contains("=17")) << after.constData();
    EXPECT_TRUE(after.startsWith("; my settings\r\n[SETUP]\r\nPorta=3\r\n")) << after.constData();
    EXPECT_TRUE(after.contains("[CurrentSet]\r\nResetScannerTime=1")) << after.constData();
    EXPECT_EQ(after.count("TestWrite") + after.count("testwrite"), 1);
}

TEST(Zembrak, WrongArgumentsAndUpdateCheckChangeNothing) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("IC7000VYX.ini");
    const QByteArray original = "[Setup]\r\nTestWrite=9\r\n";
    writeAll(ini, original);
    struct Case {
        QStringList args;
        int exitCode;
    };
    // A missing argument, a number with trailing letters or an empty path exits with 2, and the
    // update check exits with 0. In every case the ini file stays byte for byte unchanged.
    const Case cases[] = {
        {{}, 2},
        {{"ControllaIni", ini}, 2},
        {{"ControllaIni", ini, "12abc"}, 2},
        {{"ControllaIni", "", "5"}, 2},
        {{"GetUpdateFromWeb", ini}, 0},
    };
    for (const Case& c : cases) {
        const CompanionRun r = zembrak(c.args);
        ASSERT_TRUE(r.finished) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
        EXPECT_EQ(readAll(ini), original) << c.args.join(' ').toStdString();
    }
    // No backup or temporary file is left beside the ini.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"IC7000VYX.ini"});
}

int main(int argc, char** argv) {
    // The application object exists for the whole run, before any test starts a process.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
