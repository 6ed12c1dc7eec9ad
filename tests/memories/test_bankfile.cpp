// The bank file format: what the program writes, what it reads back, and which files it refuses.
#include "memories/BankFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

using namespace vyx;

namespace {

// Values vary with n so that neighbouring records differ: n = 7 gives Rx 144.087.500, Tx
// 143.487.500, tone function "Tone" (odd), offset "DUP-" (7 % 3 = 1) and selected "0" (7 % 4 = 3).
MemoryEntry sampleMemory(int n) {
    MemoryEntry e = emptyMemory(n);
    e[ColDescription] = QString::fromLatin1("M\xe9m %1").arg(n);  // a Latin-1 letter
    e[ColRxFreq] = groupedFrequencyText(144000000LL + n * 12500);
    e[ColRxMode] = "FM";
    e[ColRxFilter] = "1";
    e[ColRxTone] = "88.5";
    e[ColRxTsql] = "100.0";
    e[ColRxDtcs] = "023-NN";
    e[ColRxToneFunction] = n % 2 ? "Tone" : " ";
    e[ColOffset] = n % 3 ? "DUP-" : " ";
    e[ColTxFreq] = groupedFrequencyText(143400000LL + n * 12500);
    e[ColTxMode] = "FM";
    e[ColTxFilter] = "2";
    e[ColTxTone] = "88.5";
    e[ColTxTsql] = "100.0";
    e[ColTxDtcs] = "754-RN";
    e[ColTxToneFunction] = n % 2 ? "Tone" : " ";
    e[ColSelected] = n % 4 ? "0" : "1";
    return e;
}

// Each case then lists only the lines after the signature; every line ends in CR LF.
QByteArray fileOf(const QList<QByteArray>& lines) {
    QByteArray out = bankFileSignature() + "\r\n";
    for (const QByteArray& l : lines) out += l + "\r\n";
    return out;
}

// One record's 18 lines with a description and a receive frequency, the rest empty.
QList<QByteArray> record(const QByteArray& number, const QByteArray& description, const QByteArray& freq = "145.500.000",
                         const QByteArray& selected = "0") {
    // Eighteen lines: number, description, frequency, fourteen empty lines and the selected flag
    // last.
    QList<QByteArray> lines = {number, description, freq};
    for (int i = 3; i < 17; ++i) lines.append(QByteArray());
    lines.append(selected);
    return lines;
}

}  // namespace

TEST(BankFile, WrittenFileHas1783CrLfLinesAndReadsBackIdentically) {
    // Display order after a sort: descending numbers, one memory left empty.
    QList<MemoryEntry> rows;
    // Memory 50 is empty but is still written as a record, so 99 records of 18 lines plus the
    // signature give 99 * 18 + 1 = 1783 lines.
    for (int n = 99; n >= 1; --n) rows.append(n == 50 ? emptyMemory(n) : sampleMemory(n));
    const QByteArray bytes = formatBankFile(rows);

    EXPECT_EQ(bytes.count("\r\n"), 1783);
    // Equal counts of LF and CR LF show that every LF follows a CR.
    EXPECT_EQ(bytes.count('\n'), 1783);  // no bare LF
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The file starts with memory 99 because rows are written in the order given; 144000000 + 99 *
    // 12500 = 145237500, written grouped as 145.237.500.
    EXPECT_TRUE(bytes.startsWith(bankFileSignature() + "\r\n99\r\nM\xe9m 99\r\n145.237.500"));

    const BankFileContent back = parseBankFile(bytes);
    ASSERT_EQ(back.status, BankLoadStatus::Loaded);
    ASSERT_EQ(back.records.size(), 99u);
    // Records are keyed by number, so the comparison does not depend on the order in the file.
    for (const MemoryEntry& row : rows) EXPECT_EQ(back.records.at(int(leadingInteger(row[ColNumber]))), row);
    // Written again in the same display order, the bytes are the same.
    QList<MemoryEntry> again;
    for (int n = 99; n >= 1; --n) again.append(back.records.at(n));
    EXPECT_EQ(formatBankFile(again), bytes);
}

TEST(BankFile, LineBreaksInsideATextNeverShiftTheRecords) {
    QList<MemoryEntry> rows;
    for (int n = 1; n <= 99; ++n) rows.append(sampleMemory(n));
    // Texts that came in with line breaks, as from a pasted cell; the last line of the break
    // would otherwise be read as the number of another memory.
    rows[4][ColDescription] = "RPT\r\n1";
    rows[4][ColRxMode] = "FM\n";
    rows[7][ColTxDtcs] = "\r";
    const QByteArray bytes = formatBankFile(rows);
    EXPECT_EQ(bytes.count('\n'), 1783);
    // Equal counts of CR and LF, both 1783, show that no break from a text reached the file.
    EXPECT_EQ(bytes.count('\r'), 1783);
    const BankFileContent back = parseBankFile(bytes);
    ASSERT_EQ(back.records.size(), 99u);
    EXPECT_EQ(back.records.at(5)[ColDescription], "RPT  1");
    EXPECT_EQ(back.records.at(5)[ColRxMode], "FM ");
    EXPECT_EQ(back.records.at(5)[ColRxFreq], rows[4][ColRxFreq]);
    EXPECT_EQ(back.records.at(8)[ColTxDtcs], " ");
    EXPECT_EQ(back.records.at(1), rows[0]);
    for (int n : {6, 9, 99}) EXPECT_EQ(back.records.at(n), rows[n - 1]) << n;
}

// A text longer than a line of the file is written as much as a line holds: the file reads back
// whole, with every memory after it.
TEST(BankFile, ATextLongerThanALineNeverHidesTheMemoriesAfterIt) {
    QList<MemoryEntry> rows;
    for (int n = 1; n <= 99; ++n) rows.append(sampleMemory(n));
    // The code point takes two bytes in UTF-8, so 700 * 2 + 4 = 1404 bytes, more than one line of
    // the file holds.
    const QString longText = QString(700, QChar(0x416)) + "tail";  // 1404 bytes
    // Every text column of memory 10, from the description up to but not including the selected
    // flag.
    for (int c = ColDescription; c < ColSelected; ++c) rows[9][c] = longText;
    QTemporaryDir dir;
    const QString path = dir.filePath("MemA.Dat");
    ASSERT_TRUE(writeBankFile(path, rows));
    const BankFileContent back = readBankFile(path);
    ASSERT_EQ(back.status, BankLoadStatus::Loaded);
    EXPECT_FALSE(back.cutShort);
    ASSERT_EQ(back.records.size(), 99u);
    // Each column reads back as its first 512 characters, all of them the repeated letter, so
    // "tail" is lost.
    for (int c = ColDescription; c < ColSelected; ++c) EXPECT_EQ(back.records.at(10)[c], longText.left(512)) << c;
    for (int n : {11, 50, 99}) EXPECT_EQ(back.records.at(n), rows[n - 1]) << n;
}

// A case expects as many records as its larger map has entries, so each map must name every memory
// the case reads.
TEST(BankFile, LoaderVariants) {
    struct Case {
        const char* name;
        QList<QByteArray> lines;  // after the signature
        std::map<int, QString> descriptions;  // memory -> expected description
        std::map<int, QString> selected;      // memory -> expected column 17
    };
    // Joins record lines and single stray lines into one list after the signature.
    auto cat = [](std::initializer_list<QList<QByteArray>> parts) {
        QList<QByteArray> all;
        for (const auto& p : parts) all += p;
        return all;
    };
    const Case cases[] = {
        {"signature only", {}, {}, {}},
        {"number without leading zero", record("7", "SEVEN"), {{7, "SEVEN"}}, {{7, "0"}}},
        {"numbers outside 1-99 skipped alone",
         cat({{"0"}, {"100"}, record("05", "FIVE")}), {{5, "FIVE"}}, {}},
        {"empty lines between records", cat({{""}, record("01", "ONE"), {"", ""}, record("02", "TWO")}),
         {{1, "ONE"}, {2, "TWO"}}, {}},
        {"later duplicate wins", cat({record("03", "FIRST"), record("03", "SECOND")}), {{3, "SECOND"}}, {}},
        {"long description kept", record("04", "ABCDEFGHIJKLMNOP"), {{4, "ABCDEFGHIJKLMNOP"}}, {}},
        {"selected 1, 0 and empty", cat({record("10", "A", "145.000.000", "1"), record("11", "B", "145.000.000", "0"),
                                         record("12", "C", "145.000.000", "")}),
         {}, {{10, "1"}, {11, "0"}, {12, "0"}}},
        {"truncated last record", {"09", "CUT", "145.500.000", "FM"}, {{9, "CUT"}}, {{9, "0"}}},
    };
    // E.g. "numbers outside 1-99 skipped alone": the lines "0" and "100" are each dropped on their
    // own, so "05" still starts a record and one record is read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BankFileContent content = parseBankFile(fileOf(c.lines));
        ASSERT_EQ(content.status, BankLoadStatus::Loaded);
        EXPECT_EQ(content.records.size(), std::max(c.descriptions.size(), c.selected.size()));
        for (const auto& [n, d] : c.descriptions) EXPECT_EQ(content.records.at(n)[ColDescription], d);
        for (const auto& [n, s] : c.selected) EXPECT_EQ(content.records.at(n)[ColSelected], s);
        // Whatever the file holds, even the signature alone, the rows come out as 99 in number
        // order, with the memories the file lacks filled in.
        const QList<MemoryEntry> rows = rowsFromContent(content);
        ASSERT_EQ(rows.size(), 99);
        for (int i = 0; i < 99; ++i) EXPECT_EQ(rows[i][ColNumber], memoryNumberText(i + 1));
    }
}

TEST(BankFile, TruncatedRecordKeepsWhatWasRead) {
    const BankFileContent c = parseBankFile(fileOf({"09", "CUT", "145.500.000", "FM"}));
    const MemoryEntry& e = c.records.at(9);
    EXPECT_EQ(e[ColRxFreq], "145.500.000");
    EXPECT_EQ(e[ColRxMode], "FM");
    for (int col = ColRxFilter; col < ColSelected; ++col) EXPECT_TRUE(e[col].isEmpty()) << col;
}

TEST(BankFile, CommaTonesAndLfOnlyLinesAreRead) {
    QList<QByteArray> lines = record("06", "RPT");
    // The index is the column because a record's lines follow the column order.
    lines[ColRxTone] = "88,5";
    QByteArray bytes = fileOf(lines);
    // Every CR LF becomes a bare LF, as a file edited with LF-only line ends would have.
    bytes.replace("\r\n", "\n");
    const BankFileContent c = parseBankFile(bytes);
    ASSERT_EQ(c.status, BankLoadStatus::Loaded);
    EXPECT_DOUBLE_EQ(toneFromText(c.records.at(6)[ColRxTone]), 88.5);
    EXPECT_EQ(c.records.at(6)[ColDescription], "RPT");  // no CR left on the text
}

TEST(BankFile, ForeignFilesAreRefused) {
    // An empty file, a blank first line, the signature with a trailing space, the signature in
    // lower case and a semicolon table: the first line must be the signature exactly.
    const QByteArray cases[] = {
        QByteArray(),
        "\r\n01\r\nX\r\n",
        bankFileSignature() + " \r\n01\r\n",
        bankFileSignature().toLower() + "\r\n",
        "Nr;Description;Rx Freq.\r\n1;A;145.500.000\r\n",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        const BankFileContent c = parseBankFile(bytes);
        EXPECT_EQ(c.status, BankLoadStatus::Refused);
        EXPECT_TRUE(c.records.empty());
    }
}

TEST(BankFile, RecordsPastTheHundredthAreReadUntilTheFileIsLargerThanABankFile) {
    QList<MemoryEntry> rows;
    for (int n = 1; n <= 99; ++n) rows << sampleMemory(n);
    // full holds memories 1 to 99; laterRecord cuts the signature and its CR LF (two bytes) off a
    // one-record file, leaving a bare record of memory 7 to append.
    const QByteArray full = formatBankFile(rows);
    MemoryEntry later = sampleMemory(7);
    later[ColDescription] = "LATER";
    const QByteArray laterRecord = formatBankFile({later}).mid(bankFileSignature().size() + 2);
    QByteArray longLine = formatBankFile(rows.mid(0, 3));
    // A fourth record whose description line is 5000 bytes: reading stops there, so three records
    // are kept and cutShort is set.
    longLine += "4\r\n" + QByteArray(5000, 'L') + "\r\n";
    const struct {
        const char* what;
        QByteArray bytes;
        std::size_t records;
        bool cutShort;
        QString seventh;  // the description memory 7 is read with; empty: not read
    } cases[] = {
        {"a whole bank", full, 99, false, sampleMemory(7)[ColDescription]},
        {"a 100th record, a later one of memory 7", full + laterRecord, 99, false, "LATER"},
        {"a line longer than a line can be", longLine, 3, true, QString()},
        // Read up to the size of a bank file, later records winning; the last record cut by
        // that size is no record.
        {"megabytes of records", full + laterRecord.repeated(40000), 99, true, "LATER"},
    };
    QTemporaryDir dir;
    // Each case overwrites the same MemA.Dat, truncating what the previous case wrote.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath("MemA.Dat");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const BankFileContent content = readBankFile(path);
        EXPECT_EQ(content.status, BankLoadStatus::Loaded);
        EXPECT_EQ(content.records.size(), c.records);
        EXPECT_EQ(content.cutShort, c.cutShort);
        if (c.seventh.isEmpty()) {
            EXPECT_EQ(content.records.count(7), 0u);
        } else {
            ASSERT_EQ(content.records.count(7), 1u);
            EXPECT_EQ(content.records.at(7)[ColDescription], c.seventh);
            // Memory 8 stays as written, so a later record of memory 7 changes memory 7 only.
            EXPECT_EQ(content.records.at(8), sampleMemory(8));
        }
    }
}

TEST(BankFile, ReadingRules) {
    // Digits are read with the grouping dots ignored, trailing text dropped and a leading space
    // allowed; text with no digits or an empty text gives 0.
    struct { const char* text; long long freq; } freqs[] = {
        {"145.500.000", 145500000}, {"", 0}, {"7.050.000 Hz", 7050000}, {"abc", 0}, {" 1.296.000.000", 1296000000},
    };
    for (const auto& f : freqs) EXPECT_EQ(frequencyFromText(f.text), f.freq) << f.text;
    struct { const char* text; double tone; } tones[] = {{"88.5", 88.5}, {"88,5", 88.5}, {"", 0.0}, {"100", 100.0}};
    for (const auto& t : tones) EXPECT_DOUBLE_EQ(toneFromText(t.text), t.tone) << t.text;
    EXPECT_EQ(groupedFrequencyText(145500000), "145.500.000");
    EXPECT_EQ(groupedFrequencyText(0), "0");
    EXPECT_EQ(groupedFrequencyText(30000), "30.000");
    // Only a single letter A to E maps to 1 to 5; any other letter or a longer string gives 0.
    EXPECT_EQ(BankLetterToNumber("A"), 1);
    EXPECT_EQ(BankLetterToNumber("E"), 5);
    EXPECT_EQ(BankLetterToNumber("F"), 0);
    EXPECT_EQ(BankLetterToNumber("AB"), 0);
}

TEST(BankFile, SaveReplacesWholeFileAndFailureKeepsOldOne) {
    vyxtest::TempProgramFolder folder(false);
    const QString path = folder.file("MemA.Dat");
    QList<MemoryEntry> rows;
    for (int n = 1; n <= 99; ++n) rows.append(sampleMemory(n));
    QString error;
    ASSERT_TRUE(writeBankFile(path, rows, &error)) << error.toStdString();
    const QByteArray first = folder.read("MemA.Dat");
    EXPECT_EQ(first, formatBankFile(rows));
    const BankFileContent back = readBankFile(path);
    // A whole bank read back gives exactly the rows written, in number order.
    EXPECT_EQ(rowsFromContent(back), rows);

    // A path whose folder does not exist: failure with the system's reason, nothing written.
    EXPECT_FALSE(writeBankFile(folder.file("no/such/folder/MemA.Dat"), rows, &error));
    // The message comes from the failed write, so a test can only expect it to be non-empty.
    EXPECT_FALSE(error.isEmpty());

    // The target exists as a folder: the write fails and leaves no stray temporary file.
    QDir(folder.path()).mkdir("MemB.Dat");
    // The target path names a folder, so replacing it must fail.
    EXPECT_FALSE(writeBankFile(folder.file("MemB.Dat"), rows, &error));
    // Only MemA.Dat is a file in the folder, so the failed write left no temporary file behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"MemA.Dat"});
    EXPECT_EQ(folder.read("MemA.Dat"), first);

    // A file that does not exist is reported as Missing, distinct from a Refused one.
    const BankFileContent missing = readBankFile(folder.file("MemC.Dat"));
    EXPECT_EQ(missing.status, BankLoadStatus::Missing);
}

TEST(BankFile, FullDiskKeepsTheOldFile) {
    vyxtest::TempProgramFolder folder(false);
    const QString path = folder.file("MemA.Dat");
    QList<MemoryEntry> rows;
    for (int n = 1; n <= 99; ++n) rows.append(sampleMemory(n));
    ASSERT_TRUE(writeBankFile(path, rows));
    const QByteArray before = folder.read("MemA.Dat");
    rows[0][ColDescription] = "CHANGED";
    // No file may grow beyond 1000 bytes: the write fails part-way, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    tiny.rlim_cur = 1000;
    // 1000 bytes is far less than the 1783 lines of a bank file, so the write must fail part way.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    QString error;
    const bool written = writeBankFile(path, rows, &error);
    // The limit is restored straight after the write, so later files of the test run are not cut
    // short.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    // The old file's bytes are unchanged and no temporary file remains next to it.
    EXPECT_EQ(folder.read("MemA.Dat"), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"MemA.Dat"});
}
