// Every data file the program writes, through the program's own writers and readers on files in
// a temporary folder: a text in any script reads back as typed, and a file written before (in
// the single-byte code page) reads as it did and keeps its bytes when it is written again.
#include "integration/PlugInFile.h"
#include "mainwindow/StartupPrograms.h"
#include "memories/BankFile.h"
#include "memories/MemoryCsv.h"
#include "memories/SplitFile.h"
#include "platform/ProgramFolder.h"
#include "scanner/ScanFiles.h"
#include "scanner/ScanLogic.h"
#include "shared/Ini.h"
#include "skeds/SkedEntry.h"
#include "tools/StartupFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Texts print as texts in failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace vyx;

namespace {

// The first text fits the single-byte code page; the others do not, or look like UTF-8 in it.
const QStringList kTexts = {
    QString::fromUtf8("Café ü 25°"),       QString::fromUtf8("Москва Αθήνα"),   QString::fromUtf8("東京 무선"),
    QString::fromUtf8("Ñandú Ж 北 📻"),    QString::fromUtf8("€ “Ã©”"),         QString::fromUtf8("Ελλάδα")};
// "Café ü 25°" as the files have always held it.
const QByteArray kOld = "Caf\xE9 \xFC 25\xB0";

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString program(const QString& text) { return QStringLiteral("/opt/") + text + QStringLiteral("/run"); }

QList<MemoryEntry> bankWith(const QStringList& descriptions) {
    QList<MemoryEntry> rows;
    for (int n = 1; n <= kMemoriesPerBank; ++n) rows.append(emptyMemory(n));
    for (int i = 0; i < descriptions.size(); ++i) rows[i][ColDescription] = descriptions[i];
    return rows;
}

QStringList bankDescriptions(const QList<MemoryEntry>& rows, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i) out << rows[i][ColDescription];
    return out;
}

// A bank file of the program with these description lines (the other lines empty).
QByteArray oldBank(const QByteArray& description) {
    QByteArray out = bankFileSignature() + "\r\n";
    for (int n = 1; n <= kMemoriesPerBank; ++n) {
        out += QByteArray::number(n).rightJustified(2, '0') + "\r\n";
        out += (n == 1 ? description : QByteArray()) + "\r\n";
        for (int line = 0; line < 15; ++line) out += "\r\n";
        out += "0\r\n";
    }
    return out;
}

const QDateTime kStop(QDate(2024, 3, 10), QTime(12, 30, 5), QTimeZone::utc());

struct Format {
    const char* name;
    QString file;  // the file that holds the first text
    std::function<void(const QDir&, const QStringList&)> write;
    std::function<QStringList(const QDir&, int count)> read;
    QByteArray old;  // that file as the program wrote it before, holding kOld
};

QList<Format> formats() {
    return {
        {"settings file", "IC7000VYX.ini",
         [](const QDir& d, const QStringList& texts) {
             CIni ini(d.filePath("IC7000VYX.ini"));
             for (int i = 0; i < texts.size(); ++i) ini.WriteString("Setup", QStringLiteral("Text%1").arg(i), texts[i]);
         },
         [](const QDir& d, int count) {
             CIni ini(d.filePath("IC7000VYX.ini"));
             QStringList out;
             for (int i = 0; i < count; ++i) out << ini.GetString("Setup", QStringLiteral("Text%1").arg(i));
             return out;
         },
         "[Setup]\r\nText0=" + kOld + "\r\n"},
        {"bank file", "MemA.Dat",
         [](const QDir& d, const QStringList& texts) { ASSERT_TRUE(writeBankFile(d.filePath("MemA.Dat"), bankWith(texts))); },
         [](const QDir& d, int count) {
             const BankFileContent content = readBankFile(d.filePath("MemA.Dat"));
             EXPECT_EQ(content.status, BankLoadStatus::Loaded);
             return bankDescriptions(rowsFromContent(content), count);
         },
         oldBank(kOld)},
        {"split presets", "Split.Dat",
         [](const QDir& d, const QStringList& texts) {
             QStringList lines;
             for (const QString& t : texts) lines << t + " ~ +1.500 ~ USB ~ 2";
             ASSERT_TRUE(writeFileAtomically(d.filePath("Split.Dat"), FormatSplitFile(lines)));
         },
         [](const QDir& d, int) {
             QStringList out;
             for (const QString& line : ParseSplitFile(read(d.filePath("Split.Dat")))) out << ParseSplitLine(line).description;
             return out;
         },
         kOld + " ~ +1.500 ~ USB ~ 2\n"},
        {"scan presets", "ScanPreset.Dat",
         [](const QDir& d, const QStringList& texts) {
             QList<ScanPresetEntry> presets;
             for (const QString& t : texts) presets.append({t, "7.000.000", "7.200.000", "LSB", "1", "100"});
             ASSERT_TRUE(writeFileAtomically(d.filePath("ScanPreset.Dat"), WriteScanPresets(presets)));
         },
         [](const QDir& d, int) {
             QStringList out;
             for (const ScanPresetEntry& p : ReadScanPresets(read(d.filePath("ScanPreset.Dat")))) out << p.description;
             return out;
         },
         kOld + " ~ 7.000.000 ~ 7.200.000 ~ LSB ~ 1 ~ 100 ~ \n"},
        // The scan thread appends a line per stop; the recording it names may lie in any folder.
        {"scan log, appended", "ScanLog.dat",
         [](const QDir& d, const QStringList& texts) {
             QFile f(d.filePath("ScanLog.dat"));
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             for (const QString& t : texts) f.write(ScanLogLine(kStop, 145500000, "S 9", t));
         },
         [](const QDir& d, int) {
             QStringList out;
             for (const ScanLogRow& row : ReadScanLog(read(d.filePath("ScanLog.dat")))) out << row.value(6);
             return out;
         },
         "10 ~ 03 ~ 2024 ~ 12:30:05 ~ 145500000 ~ S 9 ~ " + kOld + " ~ \n"},
        // The scan log viewer writes the file back whole.
        {"scan log, rewritten", "ScanLog.dat",
         [](const QDir& d, const QStringList& texts) {
             QList<ScanLogRow> rows;
             for (const QString& t : texts) rows.append({"10", "03", "2024", "12:30:05", "145.500.000", "S 9", t});
             ASSERT_TRUE(writeFileAtomically(d.filePath("ScanLog.dat"), WriteScanLog(rows)));
         },
         [](const QDir& d, int) {
             QStringList out;
             for (const ScanLogRow& row : ReadScanLog(read(d.filePath("ScanLog.dat")))) out << row.value(6);
             return out;
         },
         "10 ~ 03 ~ 2024 ~ 12:30:05 ~ 145.500.000 ~ S 9 ~ " + kOld + " ~ \n"},
        // The start-up programs editor writes the list; the main window starts what it reads.
        {"start-up programs", "Startup.dat",
         [](const QDir& d, const QStringList& texts) {
             QList<StartupEntryLine> entries;
             for (const QString& t : texts) entries.append({t, program(t), QString()});
             QString error;
             ASSERT_TRUE(writeStartupEntries(d.filePath("Startup.dat"), entries, &error)) << error.toStdString();
         },
         [](const QDir& d, int) {
             QStringList out;
             const QList<StartupLaunch> launches = readStartupPlan(d.path()).launches;
             const QList<StartupEntryLine> entries = readStartupEntries(d.filePath("Startup.dat"));
             EXPECT_EQ(launches.size(), entries.size());
             for (int i = 0; i < entries.size() && i < launches.size(); ++i) {
                 EXPECT_EQ(launches[i].program, program(entries[i].description));
                 out << entries[i].description;
             }
             return out;
         },
         "\"" + kOld + "\"=\"/opt/" + kOld + "/run\"=\"\"\r\n"},
        // The plug-in manager's Copy in StartUp adds a line.
        {"start-up programs, appended", "Startup.dat",
         [](const QDir& d, const QStringList& texts) {
             QFile::remove(d.filePath("Startup.dat"));
             for (const QString& t : texts) {
                 QString error;
                 ASSERT_TRUE(appendStartupEntry(d.filePath("Startup.dat"), {t, program(t), QString()}, &error));
             }
         },
         [](const QDir& d, int) {
             QStringList out;
             for (const StartupEntryLine& e : readStartupEntries(d.filePath("Startup.dat"))) out << e.description;
             return out;
         },
         "\"" + kOld + "\"=\"/opt/" + kOld + "/run\"=\"\"\r\n"},
        {"plug-in files", "PlugIn/P0.vyx",
         [](const QDir& d, const QStringList& texts) {
             for (int i = 0; i < texts.size(); ++i) {
                 QString error;
                 ASSERT_TRUE(writePlugInFile(plugInFolder(d.path()), QStringLiteral("P%1").arg(i),
                                             {texts[i], program(texts[i]), 2}, &error));
             }
         },
         [](const QDir& d, int count) {
             QStringList out;
             for (int i = 0; i < count; ++i) {
                 const auto file = readPlugInFile(plugInFolder(d.path()) + QStringLiteral("P%1.vyx").arg(i));
                 EXPECT_TRUE(file.has_value());
                 if (!file) continue;
                 EXPECT_EQ(file->program, program(file->description));
                 out << file->description;
             }
             return out;
         },
         kOld + "\r\n/opt/" + kOld + "/run\r\n"},
    };
}

}  // namespace

TEST(TextFiles, TextsInEveryScriptReadBackAsTyped) {
    for (const Format& f : formats()) {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        f.write(folder, kTexts);
        EXPECT_EQ(f.read(folder, int(kTexts.size())), kTexts) << f.name;
        // The text that fits the old code page is still written in it, beside the others.
        EXPECT_TRUE(read(folder.filePath(f.file)).contains(kOld)) << f.name;
    }
}

TEST(TextFiles, AFileWrittenBeforeReadsAsItDidAndIsWrittenBackByteForByte) {
    for (const Format& f : formats()) {
        QTemporaryDir dir;
        const QDir folder(dir.path());
        put(folder.filePath(f.file), f.old);
        const QStringList texts = f.read(folder, 1);
        EXPECT_EQ(texts, QStringList{QString::fromUtf8("Café ü 25°")}) << f.name;
        f.write(folder, texts);
        EXPECT_EQ(read(folder.filePath(f.file)).toHex(' ').toStdString(), f.old.toHex(' ').toStdString()) << f.name;
    }
}

// A character of two code units (outside the Basic Multilingual Plane) typed by hand where a
// "~" between fields has its blank: every reader drops the character whole. Half of it would be
// written back as "?", and the file would change again at the next save.
TEST(TextFiles, ACharacterOfTwoCodeUnitsBesideATildeGoesWhole) {
    const QString radio = QString::fromUtf8("\xF0\x9F\x93\xBB");
    const QString line = "40 m" + radio + "~" + radio + "up" + radio + " ~" + radio + "USB ~ 2";
    const vyx::SplitLineFields split = ParseSplitLine(line);
    const struct {
        const char* reader;
        QStringList fields;
        QStringList expected;
    } rows[] = {
        {"scan presets and log", SplitTildeLine(line, 3), {"40 m", "up" + radio, "USB"}},
        {"skeds", vyx::SkedFields(line), {"40 m", "up" + radio, "USB"}},
        {"sked stamp and description", {vyx::SkedStamp(line), vyx::SkedDescription(line)}, {"40 m", "up" + radio}},
        {"split presets", {split.description, split.split, split.mode, split.filter}, {"40 m", "up" + radio, "USB", "2"}},
    };
    for (const auto& row : rows) EXPECT_EQ(row.fields, row.expected) << row.reader;
}

// The CSV export is read by spreadsheets: the whole file in one encoding, the single-byte code
// page while everything fits it. An import reads either, and a file of the old program.
TEST(TextFiles, MemoryCsvExportAndImport) {
    QStringList headers;
    for (int c = 0; c < MemoryColumnCount; ++c) headers << QStringLiteral("H%1").arg(c);
    const struct {
        const char* name;
        QStringList descriptions;
        bool singleByte;
    } cases[] = {
        {"fits the code page", {kTexts[0], "Net"}, true},
        {"every script", kTexts, false},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = exportMemoryCsv(headers, bankWith(c.descriptions), ';', ',');
        EXPECT_EQ(bytes.contains(kOld), c.singleByte) << c.name;
        EXPECT_EQ(bytes.contains(kTexts[0].toUtf8()), !c.singleByte) << c.name;
        QList<MemoryEntry> rows = bankWith({});
        importMemoryCsv(bytes, ';', ',', 30000, 470000000, rows);
        // A description comes in whole, as it was exported.
        EXPECT_EQ(bankDescriptions(rows, int(c.descriptions.size())), c.descriptions) << c.name;
    }
    QList<MemoryEntry> rows = bankWith({});
    importMemoryCsv("Nr;Description;\r\n01;" + kOld + ";\r\n", ';', ',', 30000, 470000000, rows);
    EXPECT_EQ(rows[0][ColDescription], kTexts[0]);
}

// A text with a line break, a tab or another control character in it, however it reached a
// writer (an import, a file of another program, a recording's file name, a field of a dialog that
// let it through): the writer puts a blank in each such place, and at the next reading every
// record is there whole, the one after it too.
TEST(TextFiles, ALineBreakOrTabInATextNeverSplitsItsRecord) {
    const struct {
        const char* what;
        QString separator;
        const char* blanks;
    } separators[] = {
        {"LF", "\n", " "},
        {"CR LF", "\r\n", "  "},
        {"CR", "\r", " "},
        {"TAB", "\t", " "},
        {"another C0 control", QString(QChar(0x1B)), " "},
        {"DEL", QString(QChar(0x7F)), " "},
        {"C1 control NEL", QString(QChar(0x85)), " "},
        {"C1 control without a letter of the code page", QString(QChar(0x81)), " "},
        {"line separator", QString(QChar(0x2028)), " "},
        {"paragraph separator", QString(QChar(0x2029)), " "},
    };
    for (const Format& f : formats()) {
        for (const auto& s : separators) {
            QTemporaryDir dir;
            const QDir folder(dir.path());
            f.write(folder, {QStringLiteral("One") + s.separator + QStringLiteral("two"), QStringLiteral("Next")});
            const QStringList expected{QStringLiteral("One") + QLatin1String(s.blanks) + QStringLiteral("two"),
                                       QStringLiteral("Next")};
            EXPECT_EQ(f.read(folder, 2), expected) << f.name << ", " << s.what;
        }
    }
}
