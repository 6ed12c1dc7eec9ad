// CSV export and import of a bank, and the TravelPlus repeater lists, on the rows alone.
#include "memories/BankFile.h"
#include "memories/MemoryContent.h"
#include "memories/MemoryCsv.h"

#include <gtest/gtest.h>

using namespace vyx;

namespace {

// Lower and upper frequency limits in Hz, passed to every import: 30 kHz to 470 MHz.
const long long kLower = 30000, kUpper = 470000000;
const int kOffsets[4] = {100000, 100000, 600000, 5000000};

// The eighteen column titles, the same as in the header line that csv() writes.
QStringList headers() {
    return {"Nr", "Description", "Rx Freq.", "Rx Mode", "Rx Filter", "Rx Tone", "Rx TSql", "Rx Dtcs", "Rx Ac.T.",
            "^Tx", "Tx Freq.", "Tx Mode", "Tx Filter", "Tx Tone", "Tx TSql", "Tx Dtcs", "Tx Ac.T.", "Sel."};
}

// One empty row per memory, numbered from 1 to kMemoriesPerBank, as an empty bank holds.
QList<MemoryEntry> blankBank() {
    QList<MemoryEntry> rows;
    for (int n = 1; n <= kMemoriesPerBank; ++n) rows << emptyMemory(n);
    return rows;
}

// A filled memory at number n; its description holds the separator ";" so that export has to deal
// with it.
MemoryEntry repeater(int n) {
    MemoryFields f;
    f.number = n;
    f.description = "RPT;A";
    f.duplex = Duplex::Minus;
    f.selected = true;
    f.rx.frequencyHz = 145500000;
    f.rx.mode = "FM";
    f.rx.tone = "88.5";
    f.rx.toneFunction = ToneFunction::Tone;
    f.tx = f.rx;
    f.tx.frequencyHz = 144900000;
    return entryFromFields(f);
}

// A whole import file: the header line, then each given line, with every line ended by CR LF.
QByteArray csv(const QList<QByteArray>& lines) {
    QByteArray out = "Nr;Description;Rx Freq.;Rx Mode;Rx Filter;Rx Tone;Rx TSql;Rx Dtcs;Rx Ac.T.;^Tx;Tx Freq.;Tx Mode;"
                     "Tx Filter;Tx Tone;Tx TSql;Tx Dtcs;Tx Ac.T.;Sel.;\r\n";
    for (const QByteArray& l : lines) out += l + "\r\n";
    return out;
}

}  // namespace

TEST(MemoryCsv, ExportLayout) {
    QList<MemoryEntry> rows = blankBank();
    rows[4] = repeater(5);
    rows[5] = repeater(6);
    rows[5][ColRxTone] = "88,5";
    const QByteArray out = exportMemoryCsv(headers(), rows, ';', '.');
    const QList<QByteArray> lines = out.split('\n');
    ASSERT_EQ(lines.size(), 101);  // header, 99 memories, the empty rest after the last CR LF
    EXPECT_TRUE(lines[0].endsWith("Sel.;\r"));
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
        // Every field, empty or not, is followed by the separator, so the 18 columns give 18
        // separators on each line, the header's included.
        EXPECT_EQ(lines[i].count(';'), 18) << i;
    }
    // The separator inside the description is written as a blank; plain Hz; tones with ".".
    EXPECT_EQ(lines[5], "05;RPT A;145500000;FM;1;88.5;88.5;023-NN;Tone;DUP-;144900000;FM;1;88.5;88.5;023-NN;Tone;1;\r");
    // Row 6 holds its receive tone as 88,5 and still exports 88.5 with "." chosen.
    EXPECT_TRUE(lines[6].startsWith("06;RPT A;145500000;FM;1;88.5;")) << lines[6].constData();
    // An empty memory keeps only its number and a selected flag of 0.
    EXPECT_EQ(lines[1], "01;;;;;;;;;;;;;;;;;0;\r");
}

TEST(MemoryCsv, TonesTakeTheChosenDecimalSeparatorWhicheverTheGridHolds) {
    // The grid holds tones written by the editor ("88.5") and by the synchronisation ("88,5");
    // an exported file has one mark, so it reads back the same.
    QList<MemoryEntry> rows = blankBank();
    rows[0] = repeater(1);
    rows[0][ColRxTone] = "67.0";
    rows[0][ColRxTsql] = "88,5";
    rows[0][ColTxTone] = "67,0";
    rows[0][ColTxTsql] = "88.5";
    // Each mark is tried in turn: the line must carry only that mark, and importing it into a
    // blank bank and exporting again must give the same line.
    for (const QChar decimal : {QChar('.'), QChar(',')}) {
        const QByteArray out = exportMemoryCsv(headers(), rows, ';', decimal);
        const QByteArray line = out.split('\n').value(1);
        const QByteArray d = QString(decimal).toLatin1();
        EXPECT_TRUE(line.contains(";67" + d + "0;88" + d + "5;")) << line.constData();
        EXPECT_FALSE(line.contains(decimal == '.' ? "," : ".")) << line.constData();
        QList<MemoryEntry> back = blankBank();
        importMemoryCsv(out, ';', decimal, kLower, kUpper, back);
        EXPECT_EQ(exportMemoryCsv(headers(), back, ';', decimal).split('\n').value(1), line);
    }
}

TEST(MemoryCsv, ExportThenImportGivesTheSameBankFile) {
    QList<MemoryEntry> rows = blankBank();
    rows[0] = repeater(1);
    rows[0][ColDescription] = "HOME";
    rows[41] = repeater(42);
    rows[41][ColDescription] = "LAKE, N";
    rows[41][ColOffset] = "SPLIT";
    rows[41][ColSelected] = "0";
    rows[41][ColRxDtcs] = "754-NR";
    std::reverse(rows.begin(), rows.end());  // the grid's display order, sorted down
    for (QChar decimal : {QChar(','), QChar('.')}) {
        const QByteArray file = exportMemoryCsv(headers(), rows, ';', decimal);
        QList<MemoryEntry> back = blankBank();
        // The import places each line by its number, not by its position, so the reversed file
        // still fills all 99 rows in order.
        const CsvImportResult r = importMemoryCsv(file, ';', decimal, kLower, kUpper, back);
        EXPECT_EQ(r.imported, 99);
        QList<MemoryEntry> byNumber = rows;
        // Sorting a copy by its first column puts the expected rows in the same order as the
        // imported bank.
        std::sort(byNumber.begin(), byNumber.end(),
                  [](const MemoryEntry& a, const MemoryEntry& b) { return a[0] < b[0]; });
        // An empty memory's blank tones and codes come back as the tables' first entries; it
        // stays empty (no frequency).
        for (MemoryEntry& e : byNumber) {
            if (!e[ColRxFreq].isEmpty()) continue;
            for (int c : {int(ColRxTone), int(ColRxTsql), int(ColTxTone), int(ColTxTsql)}) e[c] = "67.0";
            e[ColRxDtcs] = e[ColTxDtcs] = "023-NN";
        }
        // Both banks are compared as the text formatBankFile gives, so any column that differs
        // shows in the failure.
        EXPECT_EQ(QString::fromLatin1(formatBankFile(back)), QString::fromLatin1(formatBankFile(byNumber)))
            << decimal.toLatin1();
    }
}

TEST(MemoryCsv, ImportLines) {
    struct Case {
        const char* name;
        QByteArray line;
        QChar decimal;
        int column;
        QString expected;
    };
    // A short line changes only the columns it carries and keeps the rest of the row (tone 88.5,
    // Tx 144.900.000, DUP-); mode, tone function and ^Tx are kept as written, even unknown ones,
    // while a frequency over 470 MHz leaves the column empty and a tone or DTCS that does not fit
    // falls back to 67.0 or 023-NN.
    const Case cases[] = {
        {"short line: frequency", "05;NEW;145.600.000;fm;2;", ',', ColRxFreq, "145.600.000"},
        {"short line: mode as written", "05;NEW;145600000;fm;2;", ',', ColRxMode, "fm"},
        {"short line: filter", "05;NEW;145600000;fm;2;", ',', ColRxFilter, "2"},
        {"short line: description", "05;NEW;145600000;fm;2;", ',', ColDescription, "NEW"},
        {"description longer than the field, whole", "05;Springfield 2 m;145600000;fm;2;", ',', ColDescription,
         "Springfield 2 m"},
        {"short line: tone kept", "05;NEW;145600000;fm;2;", ',', ColRxTone, "88.5"},
        {"short line: Tx kept", "05;NEW;145600000;fm;2;", ',', ColTxFreq, "144.900.000"},
        {"short line: ^Tx kept", "05;NEW;145600000;fm;2;", ',', ColOffset, "DUP-"},
        {"line without its last separator", "05;NEW;145600000;FM;3", ',', ColRxFilter, "3"},
        {"frequency above the upper limit", "05;X;470000001;FM;1;", ',', ColRxFreq, ""},
        {"three digits without a separator", "05;X;145600000;FM;1;885;", ',', ColRxTone, "67.0"},
        {"tone in Hz", "05;X;145600000;FM;1;100;", ',', ColRxTone, "100.0"},
        {"tone with the other separator", "05;X;145600000;FM;1;88.5;", ',', ColRxTone, "88.5"},
        {"tone with the chosen separator", "05;X;145600000;FM;1;123.0;", '.', ColRxTone, "123.0"},
        {"DTCS of five characters", "05;X;145600000;FM;1;88,5;88,5;25-NR;", ',', ColRxDtcs, "023-NN"},
        {"DTCS of six characters", "05;X;145600000;FM;1;88,5;88,5;025-RN;", ',', ColRxDtcs, "025-RN"},
        {"empty tone", "05;X;145600000;FM;1;;", ',', ColRxTone, "67.0"},
        {"blank tone squelch", "05;X;145600000;FM;1;88,5; ;", ',', ColRxTsql, "67.0"},
        {"empty DTCS", "05;X;145600000;FM;1;88,5;88,5;;", ',', ColRxDtcs, "023-NN"},
        {"empty transmit DTCS", "05;X;145600000;FM;1;88,5;88,5;023-NN;Tone;DUP-;144.9;FM;1;88,5;88,5;;", ',',
         ColTxDtcs, "023-NN"},
        {"tone function as written", "05;X;145600000;FM;1;88,5;88,5;023-NN;tsql;", ',', ColRxToneFunction, "tsql"},
        {"^Tx as written", "05;X;145600000;FM;1;88,5;88,5;023-NN;Tone;split;", ',', ColOffset, "split"},
        {"unknown mode", "05;X;145600000;DV;1;", ',', ColRxMode, "DV"},
        {"unknown filter", "05;X;145600000;FM;4;", ',', ColRxFilter, "4"},
        {"unknown tone function", "05;X;145600000;FM;1;88,5;88,5;023-NN;Tone2;", ',', ColRxToneFunction, "Tone2"},
        {"unknown ^Tx", "05;X;145600000;FM;1;88,5;88,5;023-NN;Tone;DUP;", ',', ColOffset, "DUP"},
        {"unknown transmit mode", "05;X;145600000;FM;1;88,5;88,5;023-NN;Tone;DUP-;144.9;C4FM;", ',', ColTxMode,
         "C4FM"},
        {"empty ^Tx", "05;X;145600000;FM;1;88,5;88,5;023-NN;Tone;;", ',', ColOffset, ""},
        {"selected", "05;X;145600000;FM;1;88,5;88,5;023-NN;Tone;DUP-;144.9;FM;1;88,5;88,5;023-NN;Tone;0;", ',',
         ColSelected, "0"},
    };
    // Each case imports one line for memory 5 over a filled repeater row and checks one column of
    // that row.
    for (const Case& c : cases) {
        QList<MemoryEntry> rows = blankBank();
        rows[4] = repeater(5);
        const CsvImportResult r = importMemoryCsv(csv({c.line}), ';', c.decimal, kLower, kUpper, rows);
        EXPECT_EQ(r.imported, 1) << c.name;
        EXPECT_EQ(rows[4][c.column], c.expected) << c.name;
        // Only row index 4 may change; every other row must still equal an empty memory.
        for (int other = 0; other < kMemoriesPerBank; ++other) {
            if (other == 4) continue;
            EXPECT_EQ(rows[other], emptyMemory(other + 1)) << c.name;
        }
    }
}

TEST(MemoryCsv, LinesThatChangeNothing) {
    struct Case {
        const char* name;
        QByteArray line;
    };
    // Numbers 00 and 100 lie outside 1 to 99, and the third line has no number at all.
    const Case cases[] = {
        {"number with no row", "00;X;145600000;FM;1;"},
        {"number beyond the bank", "100;X;145600000;FM;1;"},
        {"no number", ";X;145600000;FM;1;"},
    };
    for (const Case& c : cases) {
        QList<MemoryEntry> rows = blankBank();
        rows[4] = repeater(5);
        const QList<MemoryEntry> before = rows;
        const CsvImportResult r = importMemoryCsv(csv({c.line}), ';', ',', kLower, kUpper, rows);
        EXPECT_EQ(r.imported, 0) << c.name;
        // Nothing is counted as imported and no row changes.
        EXPECT_EQ(rows, before) << c.name;
    }
}

TEST(MemoryCsv, DefaultPath) {
    // The extension is replaced by .csv, or .csv is added when there is none.
    EXPECT_EQ(defaultCsvPath("/home/op/vyx/MemA.Dat"), "/home/op/vyx/MemA.csv");
    EXPECT_EQ(defaultCsvPath("MemA"), "MemA.csv");
}

// ---- TravelPlus ------------------------------------------------------------------------------

namespace {
// Seven column titles, each quoted and separated by ",".
const QByteArray kTravelHeader =
    "\"Sequence\",\"Location\",\"Output Freq\",\"Input Freq\",\"Call Sign\",\"CTCSS Tone\",\"Notes\"\r\n";
}

TEST(TravelPlus, Repeaters) {
    const QByteArray file = kTravelHeader +
                            "\"7\",\"Springfield, IL\",\"146.9400\",\"+\",\"W9ABC\",\"100.0\",\"\"\r\n"
                            "\"12\",\"Lake\",\"439.0000\",\"431.4000\",\"K9XYZ\",\"\",\"\"\r\n"
                            "\"13\",\"Hill\",\"145.31\",\"145.31\",\"N9Q\",\"88.5\",\"\"\r\n"
                            "\"14\",\"Town\",\"147.0000\",\"+\",\"WB9ABCDEF/R\",\"\",\"\"\r\n";
    QList<MemoryEntry> rows = blankBank();
    // With true, rows follow the Sequence column, so sequence 7 lands in row index 6 and sequence
    // 14 in row index 13.
    const TravelPlusResult r = importTravelPlus(file, ',', '.', true, kLower, kUpper, kOffsets, rows);
    ASSERT_EQ(r.missingColumnMessage, 0);
    EXPECT_EQ(r.imported, 4);
    // The call sign goes into the description whole, although it is longer than nine characters.
    EXPECT_EQ(rows[13][ColDescription], "WB9ABCDEF/R");  // the call sign whole
    const MemoryEntry& a = rows[6];
    EXPECT_EQ(a[ColRxFreq], "146.940.000");
    // An input of "+" adds the offset: 146.94 MHz plus 600 kHz gives 147.54 MHz, shown as DUP+.
    EXPECT_EQ(a[ColTxFreq], "147.540.000");
    EXPECT_EQ(a[ColOffset], "DUP+");
    EXPECT_EQ(a[ColDescription], "W9ABC");
    EXPECT_EQ(a[ColRxTone], "100.0");
    EXPECT_EQ(a[ColTxTone], "100.0");
    // The tone squelch column is expected as 88,5 even with "." as the decimal mark.
    EXPECT_EQ(a[ColRxTsql], "88,5");
    EXPECT_EQ(a[ColRxToneFunction], "Tone");
    EXPECT_EQ(a[ColTxToneFunction], "Tone");
    EXPECT_EQ(a[ColRxMode], "FM");
    const MemoryEntry& b = rows[11];
    // An explicit input frequency, 431.4 MHz against 439 MHz out, is written as SPLIT.
    EXPECT_EQ(b[ColOffset], "SPLIT");
    EXPECT_EQ(b[ColTxFreq], "431.400.000");
    EXPECT_EQ(b[ColRxTone], "67.0");
    // An empty CTCSS field gives the tone 67.0 and a blank tone function.
    EXPECT_EQ(b[ColRxToneFunction], " ");
    const MemoryEntry& c = rows[12];
    EXPECT_EQ(c[ColRxFreq], "145.310.000");  // decimal MHz with two decimals
    // Equal input and output frequencies give an empty ^Tx.
    EXPECT_EQ(c[ColOffset], "");
}

TEST(TravelPlus, NumberingFromOne) {
    const QByteArray file = kTravelHeader + "\"40\",\"a\",\"146.9400\",\"-\",\"A1\",\"\",\"\"\r\n"
                                            "\"\",\"b\",\"146.9400\",\"-\",\"B1\",\"\",\"\"\r\n"
                                            "\"77\",\"c\",\"147.0000\",\"+\",\"C1\",\"\",\"\"\r\n"
                                            "\"3\",\"d\",\"147.1000\",\"+\",\"D1\",\"\",\"\"\r\n";
    QList<MemoryEntry> rows = blankBank();
    // With false the Sequence column is not used: rows are filled from the first one, in file
    // order.
    importTravelPlus(file, ',', '.', false, kLower, kUpper, kOffsets, rows);
    EXPECT_EQ(rows[0][ColDescription], "A1");
    // A1 is 146.94 MHz with "-": 600 kHz below gives 146.34 MHz.
    EXPECT_EQ(rows[0][ColTxFreq], "146.340.000");
    // The second line, whose Sequence is empty, takes no row, so C1 and D1 follow A1 and row 4
    // stays empty.
    EXPECT_EQ(rows[1][ColDescription], "C1");
    EXPECT_EQ(rows[2][ColDescription], "D1");
    EXPECT_EQ(rows[3], emptyMemory(4));
}

TEST(TravelPlus, SeparatorInsideQuotesIsData) {
    // Field indexes count from 0, and a separator inside quotes belongs to the field.
    EXPECT_EQ(QuotedCsvField("\"1\",\"Springfield, IL\",\"146.9400\",", 1, ','), "Springfield, IL");
    EXPECT_EQ(QuotedCsvField("\"1\",\"Springfield, IL\",\"146.9400\",", 2, ','), "146.9400");
    // A doubled quote inside a quoted field reads as one quote.
    EXPECT_EQ(QuotedCsvField("\"1\",\"say \"\"hi\"\"\"", 1, ','), "say \"hi\"");
    // An index past the last field gives an empty text.
    EXPECT_EQ(QuotedCsvField("\"1\",\"2\"", 2, ','), "");
}

TEST(TravelPlus, LinesPassedOverChangeNothing) {
    // The first output, 1146.94 MHz, is above the 470 MHz limit; the second input, 600 MHz, is
    // above it too; sequence 120 has no row in a 99-memory bank.
    const QByteArray file = kTravelHeader + "\"5\",\"a\",\"1146.9400\",\"+\",\"FAR\",\"100.0\",\"\"\r\n"
                                            "\"6\",\"b\",\"146.9400\",\"600.0000\",\"FAR\",\"100.0\",\"\"\r\n"
                                            "\"120\",\"c\",\"146.9400\",\"+\",\"FAR\",\"100.0\",\"\"\r\n";
    QList<MemoryEntry> rows = blankBank();
    rows[4] = repeater(5);
    rows[5] = repeater(6);
    const QList<MemoryEntry> before = rows;
    const TravelPlusResult r = importTravelPlus(file, ',', '.', true, kLower, kUpper, kOffsets, rows);
    EXPECT_EQ(r.imported, 0);
    // All three lines are counted as skipped, and the filled rows stay as they were.
    EXPECT_EQ(r.skipped, 3);
    EXPECT_EQ(rows, before);
}

TEST(TravelPlus, MissingColumns) {
    struct Case {
        QByteArray header;
        int message;
    };
    // Each header lacks one required title; each missing column reports its own message number,
    // and the bank stays blank.
    const Case cases[] = {
        {"\"Seq\",\"Output Freq\",\"Input Freq\",\"Call Sign\",\"CTCSS Tone\"", 1476},
        {"\"Sequence\",\"Output\",\"Input Freq\",\"Call Sign\",\"CTCSS Tone\"", 1480},
        {"\"Sequence\",\"Output Freq\",\"Input\",\"Call Sign\",\"CTCSS Tone\"", 1477},
        {"\"Sequence\",\"Output Freq\",\"Input Freq\",\"Call\",\"CTCSS Tone\"", 1478},
        {"\"Sequence\",\"Output Freq\",\"Input Freq\",\"Call Sign\",\"Tone\"", 1479},
    };
    for (const Case& c : cases) {
        QList<MemoryEntry> rows = blankBank();
        const TravelPlusResult r = importTravelPlus(c.header + "\r\n\"1\",\"146.94\",\"+\",\"X\",\"\"\r\n", ',', '.',
                                                    true, kLower, kUpper, kOffsets, rows);
        EXPECT_EQ(r.missingColumnMessage, c.message);
        EXPECT_EQ(rows, blankBank());
    }
}

TEST(TravelPlus, Frequencies) {
    EXPECT_EQ(megahertzTextToHz("146.94", '.'), 146940000);
    EXPECT_EQ(megahertzTextToHz("146.9400", '.'), 146940000);
    EXPECT_EQ(megahertzTextToHz("146,9400", ','), 146940000);
    // Digits past whole hertz are dropped: 7.0551234 MHz gives 7055123 Hz.
    EXPECT_EQ(megahertzTextToHz("7.0551234", '.'), 7055123);
    EXPECT_EQ(megahertzTextToHz("146", '.'), 146000000);
    // Text that is not a number gives 0, and so does empty text.
    EXPECT_EQ(megahertzTextToHz("abc", '.'), 0);
    EXPECT_EQ(megahertzTextToHz("", '.'), 0);
    // At 29.62 MHz, "-" takes the 100 kHz offset; at 440 MHz, "+" takes 5 MHz.
    EXPECT_EQ(TravelPlusInputFrequency("-", 29620000, kOffsets, '.'), 29520000);
    EXPECT_EQ(TravelPlusInputFrequency("+", 440000000, kOffsets, '.'), 445000000);
}
