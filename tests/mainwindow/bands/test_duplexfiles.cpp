// Transmit frequency and reverse of a duplex setting, and the rewrite of the duplex memories in
// real bank files when the radio's offsets changed.
#include "mainwindow/PanelDuplex.h"
#include "memories/BankFile.h"
#include "shared/Ini.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vyx;

TEST(Duplex, TransmitFrequencyAndReverse) {
    EXPECT_EQ(duplexTxFrequency(145000000, 600, true, false), 145600000);
    EXPECT_EQ(duplexTxFrequency(145600000, 600, false, true), 145000000);
    EXPECT_EQ(duplexTxFrequency(145000000, 600.5, true, false), 145600500);
    EXPECT_EQ(duplexTxFrequency(145000000, 600, false, false), 145000000);

    struct Case {
        int hz;
        double offsetKHz;
        bool plus, minus;
        bool active, send;
        int receive;
        bool plusAfter, minusAfter;
    };
    const Case cases[] = {
        {145000000, 600, true, false, true, true, 145600000, false, true},
        {145600000, 600, false, true, true, true, 145000000, true, false},
        {145000000, 600.9, true, false, true, true, 145600000, false, true},  // whole kHz
        {469800000, 600, true, false, true, false, 470400000, true, false},  // beyond the radio: nothing sent
        {145000000, 600, false, false, false, false, 0, false, false},
    };
    for (const Case& c : cases) {
        const ReversePlan p = planReverse(c.hz, c.offsetKHz, c.plus, c.minus, 30000, 469999999);
        EXPECT_EQ(p.active, c.active) << c.hz;
        EXPECT_EQ(p.send, c.send) << c.hz;
        if (c.active) {
            EXPECT_EQ(p.receiveHz, c.receive) << c.hz;
        }
        EXPECT_EQ(p.dupPlus, c.plusAfter) << c.hz;
        EXPECT_EQ(p.dupMinus, c.minusAfter) << c.hz;
    }
}

namespace {

MemoryEntry memory(int number, const char* rx, const char* dir, const char* tx) {
    MemoryEntry e = emptyMemory(number);
    e[ColDescription] = QStringLiteral("M%1").arg(number);
    e[ColRxFreq] = QString::fromLatin1(rx);
    e[ColRxMode] = QStringLiteral("FM");
    e[ColOffset] = QString::fromLatin1(dir);
    e[ColTxFreq] = QString::fromLatin1(tx);
    return e;
}

QList<MemoryEntry> bank(const QList<MemoryEntry>& used) {
    QList<MemoryEntry> rows;
    for (int n = 1; n <= kMemoriesPerBank; ++n) rows << emptyMemory(n);
    for (const MemoryEntry& e : used) rows[leadingInteger(e[ColNumber]) - 1] = e;
    return rows;
}

}  // namespace

TEST(Duplex, RewriteOfTheBankFiles) {
    vyxtest::TempProgramFolder folder(false);
    folder.write(QStringLiteral("IC7000VYX.ini"), QByteArray());
    CIni ini;
    ini.SetPathName(folder.file(QStringLiteral("IC7000VYX.ini")));
    // Bank A: a 70 cm repeater, a 2 m one while the 2 m offset is 0, an HF one, a simplex memory.
    ASSERT_TRUE(writeBankFile(folder.file(QStringLiteral("MemA.Dat")),
                              bank({memory(1, "438.650.000", "DUP-", "438.650.000"),
                                    memory(2, "145.500.000", "DUP+", "145.500.000"),
                                    memory(3, "29.620.000", "DUP-", "29.620.000"),
                                    memory(4, "144.300.000", " ", "144.300.000")})));
    // Bank C in lower case, as a user may have copied it; bank D with another signature.
    ASSERT_TRUE(writeBankFile(folder.file(QStringLiteral("memc.dat")), bank({memory(7, "51.000.000", "DUP+", "")})));
    const QByteArray foreign = "Not a bank file\r\n01\r\nx\r\n438.650.000\r\n";
    folder.write(QStringLiteral("MemD.Dat"), foreign);
    folder.write(QStringLiteral("MemB.Dat"), formatBankFile(bank({memory(5, "145.000.000", " ", "")})));
    const QByteArray bankB = folder.read(QStringLiteral("MemB.Dat"));
    // Bank E holds a line longer than any the program writes (from another program): it is read
    // only up to there, and written back it would lose the memories after it.
    QByteArray bankE = formatBankFile(bank({memory(1, "438.650.000", "DUP-", "438.650.000"),
                                            memory(30, "145.000.000", " ", ""),
                                            memory(60, "438.700.000", "DUP-", "438.700.000")}));
    bankE.replace("M30", QByteArray(2000, 'L'));
    folder.write(QStringLiteral("MemE.Dat"), bankE);

    QList<int> saved, loaded, progress;
    DuplexRewriteHooks hooks;
    hooks.saveBank = [&](int b) {
        saved << b;
        return true;
    };
    hooks.loadBank = [&](int b) { loaded << b; };
    hooks.progress = [&](int p) { progress << p; };
    const DuplexOffsets offsets{100000, 500000, 0, 7600000};
    const DuplexRewriteResult r = rewriteDuplexMemories(folder.path(), offsets, ini, hooks);
    EXPECT_TRUE(r.ran);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.memoriesChanged, 3);
    EXPECT_EQ(r.banksWritten, 2);
    EXPECT_EQ(saved, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(loaded, (QList<int>{1, 3}));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 0);
    for (int p : progress) EXPECT_LE(p, 495);

    const BankFileContent a = readBankFile(folder.file(QStringLiteral("MemA.Dat")));
    ASSERT_EQ(a.status, BankLoadStatus::Loaded);
    EXPECT_EQ(a.records.at(1)[ColTxFreq], QStringLiteral("431.050.000"));
    EXPECT_EQ(a.records.at(2)[ColTxFreq], QStringLiteral("145.500.000"));  // 2 m offset 0: unchanged
    EXPECT_EQ(a.records.at(3)[ColTxFreq], QStringLiteral("29.520.000"));
    EXPECT_EQ(a.records.at(4)[ColTxFreq], QStringLiteral("144.300.000"));
    EXPECT_EQ(a.records.at(1)[ColDescription], QStringLiteral("M1"));
    const BankFileContent c = readBankFile(folder.file(QStringLiteral("memc.dat")));
    EXPECT_EQ(c.records.at(7)[ColTxFreq], QStringLiteral("51.500.000"));
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("MemC.Dat"))));
    EXPECT_EQ(folder.read(QStringLiteral("MemD.Dat")), foreign);
    EXPECT_EQ(folder.read(QStringLiteral("MemB.Dat")), bankB);
    EXPECT_EQ(folder.read(QStringLiteral("MemE.Dat")), bankE);
    EXPECT_EQ(ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("DUP430"), 0), 7600000);
    EXPECT_EQ(ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("DUP144"), -1), 0);

    // The same offsets again: nothing is read, nothing is written.
    const QByteArray afterA = folder.read(QStringLiteral("MemA.Dat"));
    saved.clear();
    progress.clear();
    const DuplexRewriteResult again = rewriteDuplexMemories(folder.path(), offsets, ini, hooks);
    EXPECT_FALSE(again.ran);
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("MemA.Dat")), afterA);

    // New offsets, and an editor that cannot save its bank (it tells why): the rewrite stops
    // there, and the offsets stay to be applied at the next start.
    hooks.saveBank = [](int) { return false; };
    const DuplexRewriteResult stopped = rewriteDuplexMemories(folder.path(), {100000, 500000, 0, 5000000}, ini, hooks);
    EXPECT_TRUE(stopped.ran);
    EXPECT_TRUE(stopped.error.isEmpty());
    EXPECT_EQ(stopped.banksWritten, 0);
    EXPECT_EQ(stopped.memoriesChanged, 0);
    EXPECT_EQ(folder.read(QStringLiteral("MemA.Dat")), afterA);
    EXPECT_EQ(ini.GetInt(QStringLiteral("CurrentSet"), QStringLiteral("DUP430"), 0), 7600000);
}
