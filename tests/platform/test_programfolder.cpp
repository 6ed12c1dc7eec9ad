#include "platform/ProgramFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

TEST(ProgramFolder, FileNamesMatchWithoutRegardToCase) {
    vyxtest::TempProgramFolder pf(false);
    pf.write("MEMA.DAT", "x");
    pf.write("PlugIn/Tool.ini", "y");
    struct Case { const char* asked; const char* found; } cases[] = {
        {"MemA.Dat", "MEMA.DAT"},
        {"plugin\\tool.INI", "PlugIn/Tool.ini"},
        {"MemB.Dat", "MemB.Dat"},  // a new file takes the spelling asked for
    };
    for (const Case& c : cases)
        EXPECT_EQ(vyx::programFile(c.asked), pf.file(c.found)) << c.asked;
}

TEST(ProgramFolder, AtomicWriteReplacesWholeFileOrLeavesItAlone) {
    vyxtest::TempProgramFolder pf(false);
    const QString path = pf.file("Split.Dat");
    ASSERT_TRUE(vyx::writeFileAtomically(path, "old"));
    ASSERT_TRUE(vyx::writeFileAtomically(path, "new contents"));
    EXPECT_EQ(pf.read("Split.Dat"), QByteArray("new contents"));
    QString err;
    EXPECT_FALSE(vyx::writeFileAtomically(pf.file("no/such/dir/x.dat"), "z", &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(QDir(pf.path()).entryList(QDir::Files), QStringList{"Split.Dat"}) << "no temporary file left";
}

// A disk that fills up while the file is written: the write fails with the reason, and the old
// file keeps every byte (the data reach the disk in one flush that the final rename cannot see).
TEST(ProgramFolder, AtomicWriteOnAFullDiskLeavesTheOldFile) {
    vyxtest::TempProgramFolder pf(false);
    vyxtest::SmallFolder small(pf.path(), 8 * 1024);
    VYX_REQUIRE_MOUNTED(small);
    const QString path = pf.file("MemA.Dat");
    ASSERT_TRUE(vyx::writeFileAtomically(path, "the old memories\r\n"));
    for (const qsizetype size : {qsizetype(6000), qsizetype(20000)}) {
        QString err;
        EXPECT_FALSE(vyx::writeFileAtomically(path, QByteArray(size, 'x'), &err)) << size;
        EXPECT_EQ(err, QString::fromLocal8Bit(std::strerror(ENOSPC))) << size;
        EXPECT_EQ(pf.read("MemA.Dat"), "the old memories\r\n") << size;
        EXPECT_EQ(QDir(pf.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"MemA.Dat"}) << size;
    }
}
