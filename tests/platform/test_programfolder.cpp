#include "platform/ProgramFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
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
