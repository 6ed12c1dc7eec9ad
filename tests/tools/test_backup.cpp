// Backup and restore of the program folder: the archive, the refused archives, the utility
// page's buttons around them, and the restore completed by the next start of the built program.
#include "platform/WinTypes.h"
#include "shared/DataLimits.h"
#include "shared/Registry.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolsFixture.h"
#include "tools/Backup.h"
#include "tools/Utility.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace vyxtest;
using namespace vyx;

namespace {

// The files of a small installation, in the spellings users have.
const struct {
    const char* name;
    const char* bytes;
} kInstallation[] = {
    {"MemA.Dat", "memories of bank A\r\n"},
    {"Split.Dat", "Ham ~ +1.500 ~ USB ~ 2\n"},
    {"IC7000VYX.ini", "[Setup]\r\nLanguage=English.lng\r\n"},
    {"Frase1.wav", "RIFF....WAVE"},
    {"MemA.mem", "a copy of bank A\r\n"},
    {"IC7000VYX", "the program itself"},
    {"readme.txt", "not data"},
};

void fillInstallation(const QString& folder) {
    for (const auto& f : kInstallation) writeFile(folder + "/" + f.name, f.bytes);
}

QStringList entriesOf(const QString& archive) {
    const auto names = vyx::archiveEntryNames(archive);
    return names ? *names : QStringList{"<unreadable>"};
}

// Files whose names a restore or backup uses for its temporary work.
QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList({"*.tmp", ".*-*"}, QDir::Files | QDir::Hidden);
}

}  // namespace

TEST(Backup, StoresTheDataFilesUnderPendingNamesInPatternOrder) {
    QTemporaryDir program, target;
    fillInstallation(program.path());
    const QString archive = target.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(vyx::writeBackup(program.path(), archive).ok);
    EXPECT_EQ(entriesOf(archive), (QStringList{"MemA.da_", "Split.da_", "Frase1.wa_", "MemA.mem", "IC7000VYX.bkp"}));
    // Another ZIP reader accepts the archive and finds every CRC right.
    QProcess unzip;
    unzip.start("unzip", {"-t", archive});
    ASSERT_TRUE(unzip.waitForFinished(30000)) << "unzip is needed (scripts/packages.txt)";
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().constData();
    EXPECT_TRUE(leftovers(target.path()).isEmpty()) << leftovers(target.path()).join(' ').toStdString();

    // A second backup replaces the first: only what the folder holds now.
    ASSERT_TRUE(QFile::remove(program.filePath("Split.Dat")));
    writeFile(program.filePath("Skeds.DAT"), "sked");
    ASSERT_TRUE(vyx::writeBackup(program.path(), archive).ok);
    EXPECT_EQ(entriesOf(archive), (QStringList{"MemA.da_", "Skeds.da_", "Frase1.wa_", "MemA.mem", "IC7000VYX.bkp"}));
}

TEST(Backup, AFileThatCannotBeReadKeepsTheOldArchive) {
    QTemporaryDir program, target;
    fillInstallation(program.path());
    const QString archive = target.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(vyx::writeBackup(program.path(), archive).ok);
    const QByteArray before = readFile(archive);
    // A data file that opens but cannot be read (reading this one fails with an I/O error).
    ASSERT_TRUE(QFile::link("/proc/self/mem", program.filePath("Broken.dat")));
    const vyx::BackupResult r = vyx::writeBackup(program.path(), archive);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.file.endsWith("Broken.dat")) << r.file.toStdString();
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(leftovers(target.path()).isEmpty()) << leftovers(target.path()).join(' ').toStdString();
}

TEST(Backup, RestoreWritesThePendingFilesWithTheirBytes) {
    QTemporaryDir program, target, other;
    fillInstallation(program.path());
    const QString archive = target.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(vyx::writeBackup(program.path(), archive).ok);
    writeFile(other.filePath("MemA.MEM"), "older copy");  // replaced, keeping its spelling
    const vyx::RestoreResult r = vyx::restoreBackup(archive, other.path());
    ASSERT_EQ(r.status, vyx::RestoreResult::Restored) << r.entry.toStdString() << ": " << r.error.toStdString();
    const QMap<QString, QByteArray> expected{{"MemA.da_", "memories of bank A\r\n"},
                                             {"Split.da_", "Ham ~ +1.500 ~ USB ~ 2\n"},
                                             {"Frase1.wa_", "RIFF....WAVE"},
                                             {"MemA.MEM", "a copy of bank A\r\n"},
                                             {"IC7000VYX.bkp", "[Setup]\r\nLanguage=English.lng\r\n"}};
    EXPECT_EQ(folderPicture(other.path()), expected);
}

TEST(Backup, NamesBeyondAsciiComeBackAsTheyWere) {
    QTemporaryDir program, target, other;
    const QString name = QString::fromUtf8("Frase \u00e8 \u00df.wav");
    writeFile(program.filePath(name), "phrase");
    const QString archive = target.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(vyx::writeBackup(program.path(), archive).ok);
    ASSERT_EQ(vyx::restoreBackup(archive, other.path()).status, vyx::RestoreResult::Restored);
    EXPECT_EQ(readFile(other.filePath(QString::fromUtf8("Frase \u00e8 \u00df.wa_"))), "phrase");
    // Archives written elsewhere without the UTF-8 mark hold one-byte names.
    ASSERT_TRUE(writeZip(archive, {{QString::fromLatin1("Nota \xe8.da_"), "x"}}));
    EXPECT_EQ(entriesOf(archive), QStringList{QString::fromLatin1("Nota \xe8.da_")});
}

TEST(Backup, RestoreRefusesABadArchiveAndChangesNothing) {
    const QByteArray good = "memories of bank A\r\n";
    const QByteArray marker = "MARKER-BYTES-OF-THE-SECOND-ENTRY";
    const struct {
        const char* what;
        QList<ZipEntry> entries;
        const char* refused;  // the entry the refusal names (null: one that is not shown as stored)
        int damage;  // 0 none, 1 flip a byte of the marker, 2 cut the archive short, 3 '#' in names -> zero byte
    } cases[] = {
        {"wrong CRC", {{"MemA.da_", good, true}, {"Split.da_", marker, true}}, "Split.da_", 1},
        {"truncated", {{"MemA.da_", good, true}, {"Split.da_", marker, true}}, "IC7000VYX_BACKUP.ZIP", 2},
        {"parent step", {{"MemA.da_", good}, {"../x.dat", good}}, "../x.dat", 0},
        {"absolute path", {{"MemA.da_", good}, {"/etc/x", good}}, "/etc/x", 0},
        {"drive", {{"MemA.da_", good}, {"C:\\x", good}}, "C:\\x", 0},
        {"sub-folder", {{"MemA.da_", good}, {"sub/MemA.da_", good}}, "sub/MemA.da_", 0},
        {"other kind", {{"MemA.da_", good}, {"evil.so", good}}, "evil.so", 0},
        {"parent step, pending name", {{"..\\MemA.da_", good}}, "..\\MemA.da_", 0},
        {"twice", {{"MemA.da_", good}, {"mema.DA_", good}}, "mema.DA_", 0},
        {"zero byte in the name", {{"MemA.da_", good}, {"MemB.da_#/../x.so", good}}, nullptr, 3},
        {"name too long", {{"MemA.da_", good}, {QString(1500, 'n') + ".da_", good}}, nullptr, 0},
    };
    for (const auto& c : cases) {
        QTemporaryDir program, source;
        fillInstallation(program.path());
        const QString archive = source.filePath("IC7000VYX_BACKUP.ZIP");
        ASSERT_TRUE(writeZip(archive, c.entries)) << c.what;
        QByteArray bytes = readFile(archive);
        if (c.damage == 1) {
            const int at = int(bytes.indexOf(marker));
            ASSERT_GT(at, 0) << c.what;
            bytes[at + 3] = char(bytes[at + 3] ^ 0x20);
        }
        if (c.damage == 2) bytes.truncate(bytes.size() / 2);
        if (c.damage == 3) bytes.replace("MemB.da_#", QByteArray("MemB.da_\0", 9));
        writeFile(archive, bytes);
        const QMap<QString, QByteArray> before = folderPicture(program.path());

        const vyx::RestoreResult r = vyx::restoreBackup(archive, program.path());
        EXPECT_EQ(r.status, vyx::RestoreResult::Refused) << c.what;
        if (c.refused) {
            EXPECT_EQ(r.entry, QString::fromLatin1(c.refused)) << c.what;
        } else {
            EXPECT_TRUE(r.entry.contains(QChar(0))) << c.what;
        }
        EXPECT_TRUE(r.written.isEmpty()) << c.what;
        EXPECT_EQ(folderPicture(program.path()), before) << c.what;
        EXPECT_FALSE(QFile::exists(QDir(program.path()).filePath("../x.dat"))) << c.what;
    }
}

TEST(Backup, EntryNames) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {{"MemA.da_", true},   {"Frase1.WA_", true}, {"IC7000VYX.bkp", true}, {"MemA.mem", true},
                 {"MemA.dat", false},  {".da_", false},      {".hidden.da_", false},  {"a\nb.da_", false},
                 {"a/b.da_", false},   {"a\\b.da_", false},  {"C:x.da_", false},      {"", false},
                 {"MemA.da_.so", false}};
    for (const auto& c : cases) EXPECT_EQ(vyx::isRestorableEntryName(QString::fromLatin1(c.name)), c.accepted) << c.name;
}

// ---- the page's buttons ------------------------------------------------------------------------

class UtilityPageBackup : public ::testing::Test {
protected:
    void SetUp() override {
        fillInstallation(program.path());
        main = std::make_unique<FakeMainDialog>(program.path());
        page.mainDialog = main.get();
        page.tools = &tools;
        page.choosePath = [this](const QString&, const QString& prompt, const QString& start) {
            prompts << prompt;
            starts << start;
            return chosen;
        };
        ASSERT_TRUE(page.Create(CUtility::kTemplateId, &parent));
        vyx::deleteProfileValue("CurrentSet", "Backup");
    }

    QTemporaryDir program, target;
    std::unique_ptr<FakeMainDialog> main;
    FakeTools tools;
    QWidget parent;
    CUtility page;
    QString chosen;
    QStringList prompts, starts;
};

TEST_F(UtilityPageBackup, BackupSavesFirstThenRemembersTheFolder) {
    // What the program saves on the way in is what the archive holds.
    tools.onSave = [this] { writeFile(program.filePath("Split.Dat"), "saved just now\n"); };
    chosen = target.path();
    {
        MessageBoxRecorder boxes(IDOK);
        page.OnBackup();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, "Backup archives and configuration performed.");
    }
    EXPECT_EQ(tools.calls, QStringList{"SaveSettings"});
    const QString archive = target.filePath("IC7000VYX_BACKUP.ZIP");
    QTemporaryDir restored;
    ASSERT_EQ(vyx::restoreBackup(archive, restored.path()).status, vyx::RestoreResult::Restored);
    EXPECT_EQ(readFile(restored.filePath("Split.da_")), "saved just now\n");
    EXPECT_EQ(vyx::profileString("CurrentSet", "Backup"), archive);

    // The next chooser, of a backup or a restore, starts in that folder; a failed backup leaves it.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir().mkdir(elsewhere.filePath("IC7000VYX_BACKUP.ZIP")));  // the archive cannot take its place
    chosen = elsewhere.path();
    {
        MessageBoxRecorder boxes(IDOK);
        testing::internal::CaptureStderr();
        page.OnBackup();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith("Error performing backup : ")) << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(boxes.boxes[0].text.contains("IC7000VYX_BACKUP.ZIP")) << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(err.startsWith("IC7000VYX: Error performing backup : ") && err.contains("IC7000VYX_BACKUP.ZIP"))
            << err.toStdString();
    }
    EXPECT_EQ(vyx::profileString("CurrentSet", "Backup"), archive);
    EXPECT_TRUE(leftovers(elsewhere.path()).isEmpty());
    chosen.clear();
    page.OnRestore();
    ASSERT_EQ(starts.size(), 3);
    EXPECT_EQ(starts[0], "");
    EXPECT_EQ(starts[1], QDir(target.path()).absolutePath());
    EXPECT_EQ(starts[2], QDir(target.path()).absolutePath());
    EXPECT_EQ(prompts[2], "Select the folder/file from which to recover the files");
}

TEST_F(UtilityPageBackup, CancelledChooserDoesNothing) {
    MessageBoxRecorder boxes(IDYES);
    page.OnBackup();
    page.OnRestore();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(tools.calls.isEmpty());
}

TEST_F(UtilityPageBackup, RestoreOutcomes) {
    const QString archive = target.filePath("IC7000VYX_BACKUP.ZIP");
    chosen = target.path();
    const QMap<QString, QByteArray> before = folderPicture(program.path());

    // No archive: message 135 naming the folder, no question.
    {
        MessageBoxRecorder boxes(IDYES);
        page.OnRestore();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text,
                  QStringLiteral("Folder < %1 > doesn't contains any files of backup.").arg(target.path()));
        EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(MB_ICONERROR));
    }
    // A file of that name that is no ZIP archive cannot be opened: message 135 too, no question.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("MemA.da_ restored\r\n"), QByteArray("PK\x03\x04 cut short")}) {
        writeFile(archive, bytes);
        MessageBoxRecorder boxes(IDYES);
        page.OnRestore();
        ASSERT_EQ(boxes.boxes.size(), 1) << bytes.constData();
        EXPECT_EQ(boxes.boxes[0].text,
                  QStringLiteral("Folder < %1 > doesn't contains any files of backup.").arg(target.path()));
    }
    EXPECT_EQ(folderPicture(program.path()), before);
    // An empty archive: message 1178, the program keeps running.
    ASSERT_TRUE(writeZip(archive, {}));
    {
        MessageBoxRecorder boxes(IDYES);
        page.OnRestore();
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith("ATTENTION !!!"));
        EXPECT_EQ(boxes.boxes[0].type & 0xF00, unsigned(MB_DEFBUTTON2));
        EXPECT_EQ(boxes.boxes[1].text, "Backup file not valid or damaged");
    }
    EXPECT_FALSE(tools.calls.contains("ShutDown"));
    // A bad entry: message 173 names it, in a box and on standard error.
    ASSERT_TRUE(writeZip(archive, {{"MemA.da_", "x"}, {"evil.so", "x"}}));
    {
        MessageBoxRecorder boxes(IDYES);
        testing::internal::CaptureStderr();
        page.OnRestore();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_TRUE(boxes.boxes[1].text.startsWith("Error performing restore : evil.so")) << boxes.boxes[1].text.toStdString();
        EXPECT_TRUE(err.startsWith("IC7000VYX: Error performing restore : evil.so")) << err.toStdString();
    }
    EXPECT_FALSE(tools.calls.contains("ShutDown"));
    // No to the question: nothing at all.
    ASSERT_TRUE(writeZip(archive, {{"MemA.da_", "restored"}}));
    {
        MessageBoxRecorder boxes(IDNO);
        page.OnRestore();
        EXPECT_EQ(boxes.boxes.size(), 1);
    }
    EXPECT_EQ(folderPicture(program.path()), before);
    // Yes: the bank windows go, the files come, message 1146, the program ends.
    tools.calls.clear();
    {
        MessageBoxRecorder boxes(IDYES);
        page.OnRestore();
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_TRUE(boxes.boxes[1].text.startsWith("Restore archives and configuration performed."));
    }
    EXPECT_EQ(tools.calls, (QStringList{"HideMemoryBanks", "ShutDown"}));
    EXPECT_EQ(readFile(program.filePath("MemA.da_")), "restored");
}

// ---- with the built program ----------------------------------------------------------------------

TEST(BackupEndToEnd, TheNextStartPutsTheRestoredFilesInPlace) {
    // A backup of an installation in the program's own file formats.
    QTemporaryDir source, archiveFolder, config;
    const QByteArray ini = "; restored settings\r\n[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - "
                           "Simulated transceiver\r\nRTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n";
    const QByteArray split = "Restored preset ~ +0.600 ~ FM ~ 1\n";
    const QByteArray wav = "RIFF restored phrase";
    TempProgramFolder folder;
    writeFile(source.filePath("IC7000VYX.ini"), ini);
    writeFile(source.filePath("Split.Dat"), split);
    writeFile(source.filePath("Frase1.wav"), wav);
    writeFile(source.filePath("MemA.mem"), "bank copy");
    const QString archive = archiveFolder.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(vyx::writeBackup(source.path(), archive).ok);

    // The running program's folder holds other versions of them.
    folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated "
                                  "transceiver\r\nRTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n");
    folder.write("Split.Dat", "Old preset ~ +1.500 ~ USB ~ 2\n");
    folder.write("frase1.WAV", "RIFF old phrase");
    ASSERT_EQ(vyx::restoreBackup(archive, folder.path()).status, vyx::RestoreResult::Restored);

    const ProgramRun r = runProgram(folder, config.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("main window shown")) << r.out.toStdString() << r.err.toStdString();
    // The program adds its own keys to the restored settings as it runs.
    EXPECT_TRUE(folder.read("IC7000VYX.ini").startsWith(ini.left(ini.indexOf("RTX=")))) << folder.read("IC7000VYX.ini").constData();
    EXPECT_EQ(folder.read("Split.Dat"), split);
    EXPECT_EQ(folder.read("frase1.WAV"), wav);  // the file it replaced keeps its spelling
    EXPECT_EQ(folder.read("MemA.mem"), "bank copy");
    EXPECT_TRUE(QDir(folder.path()).entryList({"*.da_", "*.wa_", "*.bkp"}, QDir::Files).isEmpty());
}

// ---- bounds: entries, sizes, kills ---------------------------------------------------------------

namespace {

// A program folder holding `count` recordings, each of its own bytes.
void fillRecordings(const QString& folder, int count, const QByteArray& tag) {
    for (int i = 0; i < count; ++i)
        writeFile(QDir(folder).filePath(QStringLiteral("Rec%1.wav").arg(i, 5, 10, QLatin1Char('0'))),
                  tag + QByteArray::number(i) + QByteArray(200, 'r'));
}

// The processor time a restore takes (what grows with a quadratic restore); its wall time, which
// on a busy disk also holds the file system's flushes of replaced files, in `wallMs`.
qint64 timedRestore(const QString& archive, const QString& folder, vyx::RestoreResult* r, qint64* wallMs) {
    QElapsedTimer t;
    t.start();
    const qint64 cpu = vyxtest::threadCpuUs();
    *r = vyx::restoreBackup(archive, folder);
    *wallMs = t.elapsed();
    return (vyxtest::threadCpuUs() - cpu) / 1000;
}

// The sizes an entry's headers declare.
enum class Declared { Uncompressed, Compressed };

// Sets a size an archive declares for the entry `name`, in its directory and (when asked) in its
// local header too.
void declareSize(QByteArray& zip, const QByteArray& name, quint32 size, bool localToo,
                 Declared which = Declared::Uncompressed) {
    const auto patch = [&](const QByteArray& signature, int nameLengthAt, int nameAt, int sizeAt) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1)) {
            const int length = quint8(zip[at + nameLengthAt]) | (quint8(zip[at + nameLengthAt + 1]) << 8);
            if (zip.mid(at + nameAt, length) != name) continue;
            for (int i = 0; i < 4; ++i) zip[at + sizeAt + i] = char((size >> (8 * i)) & 0xFF);
        }
    };
    const int back = which == Declared::Compressed ? 4 : 0;
    patch(QByteArray("PK\x01\x02", 4), 28, 46, 24 - back);
    if (localToo) patch(QByteArray("PK\x03\x04", 4), 26, 30, 22 - back);
}

}  // namespace

TEST(BackupBounds, RestoreTimeGrowsLinearlyWithTheEntries) {
    // Restores over a folder that holds the older version of every file, as a real restore does.
    // The small and the large restore take turns, three times: on a busy machine one restore may
    // lose the processor's caches or wait on the file system's locks at any moment, so the growth
    // counts by the round whose two restores, measured next to each other, grew the least. A
    // quadratic restore grows sixteenfold in every round.
    const int counts[2] = {1000, 4000};
    constexpr int kRounds = 3;
    double leastGrowth = 1e9;
    QStringList runs;
    for (int round = 0; round < kRounds; ++round) {
        qint64 took[2] = {0, 0};
        for (int size = 0; size < 2; ++size) {
            QTemporaryDir program, target, archiveFolder;
            fillRecordings(program.path(), counts[size], "new ");
            fillRecordings(target.path(), counts[size], "old ");
            const QString archive = archiveFolder.filePath("IC7000VYX_BACKUP.ZIP");
            ASSERT_TRUE(vyx::writeBackup(program.path(), archive).ok);
            vyx::RestoreResult r;
            qint64 wall = 0;
            const qint64 cpu = timedRestore(archive, target.path(), &r, &wall);
            ASSERT_EQ(r.status, vyx::RestoreResult::Restored) << r.entry.toStdString() << ": " << r.error.toStdString();
            EXPECT_EQ(r.written.size(), counts[size]);
            EXPECT_EQ(readFile(target.filePath("Rec00007.wa_")).left(5), "new 7");
            EXPECT_TRUE(leftovers(target.path()).isEmpty());
            took[size] = cpu;
            runs << QStringLiteral("%1: %2 ms (%3 ms wall)").arg(counts[size]).arg(cpu).arg(wall);
        }
        leastGrowth = std::min(leastGrowth, double(took[1]) / double(std::max<qint64>(took[0], 50)));
    }
    std::printf("restores, processor time: %s (load %s)\n", qPrintable(runs.join(QStringLiteral(", "))),
                readFile("/proc/loadavg").trimmed().constData());
    // Four times the entries, about four times the time; a quadratic restore takes sixteen. How
    // long a restore takes is measured by bench/backup.
    EXPECT_LT(leastGrowth, 8.0) << qPrintable(runs.join(QStringLiteral(", ")));
}

TEST(BackupBounds, MoreEntriesThanABackupHoldsAreRefused) {
    QTemporaryDir program, source;
    fillInstallation(program.path());
    const QMap<QString, QByteArray> before = folderPicture(program.path());
    QList<ZipEntry> entries;
    for (int i = 0; i <= vyx::limits::kBackupEntries; ++i)
        entries.append({QStringLiteral("R%1.wa_").arg(i), "x", true});
    const QString archive = source.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(writeZip(archive, entries));
    const vyx::RestoreResult r = vyx::restoreBackup(archive, program.path());
    EXPECT_EQ(r.status, vyx::RestoreResult::Refused);
    EXPECT_TRUE(r.error.contains(QString::number(vyx::limits::kBackupEntries))) << r.error.toStdString();
    EXPECT_EQ(folderPicture(program.path()), before);

    // And a backup never writes an archive that its restore would refuse.
    fillRecordings(source.path(), vyx::limits::kBackupEntries + 1, "");
    QTemporaryDir archiveFolder;
    const vyx::BackupResult b = vyx::writeBackup(source.path(), archiveFolder.filePath("IC7000VYX_BACKUP.ZIP"));
    EXPECT_FALSE(b.ok);
    EXPECT_TRUE(b.error.contains(QString::number(vyx::limits::kBackupEntries))) << b.error.toStdString();
    EXPECT_TRUE(QDir(archiveFolder.path()).isEmpty());
}

// What the program writes comes back whatever its size: a recording of over 93 minutes at 48 kHz,
// 16-bit stereo (more than a gibibyte; a sparse file here, as silence is) and a scan log of years.
TEST(BackupBounds, EveryFileTheProgramWritesComesBackWhateverItsSize) {
    QTemporaryDir program, archiveFolder, restored;
    const qint64 recordingSize = (qint64(1) << 30) + 4096;
    {
        QFile f(program.filePath("VYX240203140509.WAV"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("RIFF\x04\x10\x00\x40WAVEfmt ", 16), 16);
        ASSERT_TRUE(f.resize(recordingSize));
        ASSERT_TRUE(f.seek(recordingSize / 2));
        ASSERT_EQ(f.write("middle"), 6);
        ASSERT_TRUE(f.seek(recordingSize - 4));
        ASSERT_EQ(f.write("tail"), 4);
    }
    QByteArray log;
    for (int i = 0; log.size() < 12 * 1000 * 1000; ++i)
        log += QStringLiteral("03 ~ 02 ~ 2024 ~ 14:05:09 ~ %1 ~ S 9+20 ~  ~ \n").arg(140000000 + i, 9).toLatin1();
    writeFile(program.filePath("ScanLog.dat"), log);

    const QString archive = archiveFolder.filePath("IC7000VYX_BACKUP.ZIP");
    const vyx::BackupResult b = vyx::writeBackup(program.path(), archive);
    ASSERT_TRUE(b.ok) << b.file.toStdString() << ": " << b.error.toStdString();
    const vyx::RestoreResult r = vyx::restoreBackup(archive, restored.path());
    ASSERT_EQ(r.status, vyx::RestoreResult::Restored) << r.entry.toStdString() << ": " << r.error.toStdString();
    EXPECT_EQ(r.written, (QStringList{"ScanLog.da_", "VYX240203140509.wa_"}));
    EXPECT_EQ(readFile(restored.filePath("ScanLog.da_")), log);
    QFile wav(restored.filePath("VYX240203140509.wa_"));
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    EXPECT_EQ(wav.size(), recordingSize);
    EXPECT_EQ(wav.read(16), QByteArray("RIFF\x04\x10\x00\x40WAVEfmt ", 16));
    EXPECT_EQ(wav.read(64 * 1024), QByteArray(64 * 1024, '\0'));
    ASSERT_TRUE(wav.seek(recordingSize / 2 - 2));
    EXPECT_EQ(wav.read(10), QByteArray("\0\0middle\0\0", 10));
    ASSERT_TRUE(wav.seek(recordingSize - 6));
    EXPECT_EQ(wav.read(10), QByteArray("\0\0tail", 6));
}

// An archive that is no backup of ours claims sizes its data cannot have: refused, naming the
// entry, before anything is written.
TEST(BackupBounds, AnEntryClaimingMoreThanItsDataHoldsIsRefusedBeforeAnythingIsWritten) {
    const struct {
        const char* what;
        const char* name;
        qint64 size;       // the bytes the entry really holds
        bool stored;       // not compressed
        Declared which;    // the size its headers misstate
        qint64 declared;   // -1: none
    } cases[] = {
        {"a bomb: a little data declaring gigabytes", "Frase1.wa_", 1000, false, Declared::Uncompressed, 0x7FFFFFFF},
        {"inflates beyond what it declares", "MemB.da_", 3 * 1024 * 1024, false, Declared::Uncompressed, 100},
        {"stored, declaring more than it holds", "Skeds.da_", 1000, true, Declared::Uncompressed, 5000},
        {"data beyond the end of the archive", "ScanLog.da_", 1000, false, Declared::Compressed, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program, source;
        fillInstallation(program.path());
        const QMap<QString, QByteArray> before = folderPicture(program.path());
        const QString archive = source.filePath("IC7000VYX_BACKUP.ZIP");
        // A good entry first: it must not be written either when the second is refused.
        ASSERT_TRUE(writeZip(archive, {{"Split.da_", "good\n"}, {c.name, QByteArray(c.size, 'z'), c.stored}}));
        QByteArray bytes = readFile(archive);
        declareSize(bytes, c.name, quint32(c.declared), true, c.which);
        writeFile(archive, bytes);
        const vyx::RestoreResult r = vyx::restoreBackup(archive, program.path());
        EXPECT_EQ(r.status, vyx::RestoreResult::Refused);
        EXPECT_EQ(r.entry, QString::fromLatin1(c.name)) << r.error.toStdString();
        EXPECT_EQ(folderPicture(program.path()), before);
        EXPECT_TRUE(leftovers(program.path()).isEmpty());
    }
}

// What a restore would refuse, the backup refuses first, naming the file.
TEST(BackupBounds, ABackupRefusesWhatItsRestoreWouldRefuse) {
    const struct {
        const char* what;
        QStringList files;
        QStringList named;  // the file the refusal may name
    } cases[] = {
        {"names differing only in case", {"Frase1.wav", "frase1.WAV"}, {"Frase1.wav", "frase1.WAV"}},
        {"a colon", {"MemA.Dat", "net:40m.dat"}, {"net:40m.dat"}},
        {"a backslash", {"MemA.Dat", "a\\b.wav"}, {"a\\b.wav"}},
        {"a line break", {"MemA.Dat", "two\nlines.ini"}, {"two\nlines.ini"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir program, archiveFolder;
        for (const QString& f : c.files) writeFile(program.filePath(f), "bytes");
        const vyx::BackupResult b = vyx::writeBackup(program.path(), archiveFolder.filePath("IC7000VYX_BACKUP.ZIP"));
        EXPECT_FALSE(b.ok);
        EXPECT_TRUE(c.named.contains(QFileInfo(b.file).fileName())) << b.file.toStdString() << ": " << b.error.toStdString();
        EXPECT_TRUE(QDir(archiveFolder.path()).isEmpty());
    }
}

TEST(BackupBounds, RestoredFilesHaveTheFolderUsualPermissions) {
    QTemporaryDir program, source;
    const QString archive = source.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(writeZip(archive, {{"MemA.da_", "bank"}, {"Frase1.wa_", "RIFF"}}));
    for (const mode_t mask : {mode_t(022), mode_t(027)}) {
        const mode_t old = ::umask(mask);
        const vyx::RestoreResult r = vyx::restoreBackup(archive, program.path());
        ::umask(old);
        ASSERT_EQ(r.status, vyx::RestoreResult::Restored);
        for (const char* name : {"MemA.da_", "Frase1.wa_"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(program.filePath(name)).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name << " umask " << std::oct << mask;
        }
    }
}

TEST(BackupBounds, AFullDiskGivesTheSystemReasonAndChangesNothing) {
    QTemporaryDir program, source;
    // A real file system that fills up: a small tmpfs.
    const QByteArray mountPoint = QFile::encodeName(program.path());
    if (::mount("vyxfull", mountPoint.constData(), "tmpfs", 0, "size=256k") != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (!qEnvironmentVariableIsSet("VYX_IN_SESSION")) GTEST_SKIP() << "cannot mount a tmpfs: " << why.toStdString();
        FAIL() << "a full disk needs a small tmpfs (root): " << why.toStdString();
    }
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    writeFile(program.filePath("MemA.da_"), "old bank");
    const QMap<QString, QByteArray> before = folderPicture(program.path());
    const QString archive = source.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(writeZip(archive, {{"MemA.da_", "new bank"}, {"Frase1.wa_", QByteArray(600 * 1024, 's')}}));
    const vyx::RestoreResult r = vyx::restoreBackup(archive, program.path());
    EXPECT_EQ(r.status, vyx::RestoreResult::Refused);
    // Known before anything is written: the files need more room than the folder has.
    EXPECT_TRUE(r.error.startsWith(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << r.error.toStdString();
    EXPECT_EQ(folderPicture(program.path()), before);
}

// The restore or the backup ($VYX_CHILD_WORK) that a kill test runs in a process of its own.
TEST(BackupBounds, DISABLED_Child) {
    const QString archive = qEnvironmentVariable("VYX_CHILD_ARCHIVE");
    const QString folder = qEnvironmentVariable("VYX_CHILD_FOLDER");
    ASSERT_FALSE(archive.isEmpty());
    const bool backup = qEnvironmentVariable("VYX_CHILD_WORK") == QLatin1String("backup");
    std::printf("working\n");
    std::fflush(stdout);
    bool done = false;
    if (backup) done = vyx::writeBackup(folder, archive).ok;
    else done = vyx::restoreBackup(archive, folder).status == vyx::RestoreResult::Restored;
    std::printf(done ? "done\n" : "refused\n");
    std::fflush(stdout);
}

namespace {
// Starts that child on `archive` and `folder`; true once it has begun its work.
bool startChild(QProcess& child, const char* work, const QString& archive, const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VYX_CHILD_WORK", work);
    env.insert("VYX_CHILD_ARCHIVE", archive);
    env.insert("VYX_CHILD_FOLDER", folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=BackupBounds.DISABLED_Child"});
    QByteArray out;
    while (!out.contains("working") && child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
    }
    return out.contains("working");
}
}  // namespace

TEST(BackupBounds, ARestoreKilledAtAnyMomentLeavesOldOrNewFilesAfterTheNextStart) {
    QTemporaryDir newer, archiveFolder;
    fillRecordings(newer.path(), 400, "new ");
    writeFile(newer.filePath("MemA.Dat"), "new bank");
    const QString archive = archiveFolder.filePath("IC7000VYX_BACKUP.ZIP");
    ASSERT_TRUE(vyx::writeBackup(newer.path(), archive).ok);
    // The folder before a restore holds an older version of every file; after it, the new ones.
    QMap<QString, QByteArray> oldPicture, newPicture;
    for (const vyx::BackupItem& item : vyx::backupItems(newer.path())) {
        newPicture.insert(item.stored, readFile(newer.filePath(item.source)));
        oldPicture.insert(item.stored, "old " + item.stored.toLatin1());
    }

    auto runChild = [&](const QString& folder, int killAfterMs) {
        QProcess child;
        EXPECT_TRUE(startChild(child, "restore", archive, folder));
        QElapsedTimer t;
        t.start();
        if (killAfterMs >= 0) {
            QThread::usleep(ulong(killAfterMs) * 1000);
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        EXPECT_TRUE(child.waitForFinished(60000));
        return t.elapsed();
    };
    auto copyOld = [&](const QString& to) {
        for (auto it = oldPicture.cbegin(); it != oldPicture.cend(); ++it) writeFile(QDir(to).filePath(it.key()), it.value());
    };

    // How long a whole restore takes here, to spread the kills over it.
    QTemporaryDir whole;
    copyOld(whole.path());
    const qint64 restoreMs = std::max<qint64>(runChild(whole.path(), -1), 20);
    const QMap<QString, QByteArray>& expectedNew = newPicture;
    EXPECT_EQ(folderPicture(whole.path()), expectedNew);

    int oldSeen = 0, newSeen = 0;
    for (int i = 0; i < 12; ++i) {
        QTemporaryDir folder;
        copyOld(folder.path());
        const int at = int(QRandomGenerator::global()->bounded(int(restoreMs * 6 / 5) + 1));
        runChild(folder.path(), at);
        EXPECT_EQ(vyx::finishInterruptedRestore(folder.path()), QString());
        const QMap<QString, QByteArray> after = folderPicture(folder.path());
        const bool isOld = after == oldPicture, isNew = after == expectedNew;
        oldSeen += isOld;
        newSeen += isNew;
        EXPECT_TRUE(isOld || isNew) << "killed " << at << " ms into a restore of " << restoreMs << " ms";
    }
    std::printf("kills: %d left the old files, %d the new (restore %lld ms)\n", oldSeen, newSeen, restoreMs);
}

TEST(BackupBounds, WhatAKilledRestoreLeftIsSettledAtTheNextStart) {
    const struct {
        const char* what;
        bool journal;          // killed after its journal was saved
        const char* expected;  // Split.Dat after the start
    } cases[] = {
        {"killed while extracting", false, "Old preset ~ +1.500 ~ USB ~ 2\n"},
        {"killed while renaming", true, "New preset ~ +0.600 ~ FM ~ 1\n"},
    };
    for (const auto& c : cases) {
        TempProgramFolder folder;
        QTemporaryDir config;
        folder.write("IC7000VYX.ini", "[Setup]\r\nLanguage=English.lng\r\nDriver=VyxDummy.dll - Simulated "
                                      "transceiver\r\nRTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n");
        folder.write("Split.Dat", "Old preset ~ +1.500 ~ USB ~ 2\n");
        // One file already renamed, one still in its temporary, one temporary of the journal's save.
        folder.write("MemA.mem", c.journal ? "new copy" : "old copy");
        folder.write(".vyxrestore-split1.tmp", "New preset ~ +0.600 ~ FM ~ 1\n");
        folder.write(".vyxrestore.journal.Ab12Cd", "half");
        if (c.journal)
            folder.write(".vyxrestore.journal", ".vyxrestore-mema1.tmp\tMemA.mem\n.vyxrestore-split1.tmp\tSplit.da_\n");
        const ProgramRun r = runProgram(folder, config.path());
        ASSERT_TRUE(r.finished) << c.what;
        EXPECT_EQ(r.exitCode, 0) << c.what << r.err.toStdString();
        EXPECT_EQ(folder.read("Split.Dat"), c.expected) << c.what;
        EXPECT_EQ(folder.read("MemA.mem"), c.journal ? "new copy" : "old copy") << c.what;
        EXPECT_TRUE(QDir(folder.path()).entryList({".vyxrestore*", "*.da_"}, QDir::Files | QDir::Hidden).isEmpty())
            << c.what << " " << QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }
}

// A backup killed while it writes leaves its hidden temporary archive in the folder (here the
// program folder, where the user keeps the archive). The next Backup of the utility page removes
// it, and nothing else: files whose names only look like one of its temporaries stay.
TEST_F(UtilityPageBackup, TheNextBackupRemovesWhatABackupKilledWhileItWroteLeft) {
    const QDir folder(program.path());
    const QString archive = folder.filePath("IC7000VYX_BACKUP.ZIP");
    const QStringList notOurs = {
        ".IC7000VYX_BACKUP-0123456789abcdeg.tmp",       // not a hexadecimal digit
        ".IC7000VYX_BACKUP-0123456789ABCDEF.tmp",       // upper case
        ".IC7000VYX_BACKUP-0123456789abcde.tmp",        // one digit short
        "IC7000VYX_BACKUP-0123456789abcdef.tmp",        // not hidden
        ".IC7000VYX_BACKUP-0123456789abcdef.tmp.keep",  // another file's name
        ".ic7000vyx_backup-0123456789abcdef.tmp",       // another spelling
    };
    for (const QString& name : notOurs) writeFile(folder.filePath(name), "someone else's");
    auto temporaries = [&] {
        QStringList found;
        for (const QString& name : folder.entryList({".IC7000VYX_BACKUP-*.tmp"}, QDir::Files | QDir::Hidden))
            if (!notOurs.contains(name) && QFileInfo(folder.filePath(name)).size() > 0) found << name;
        return found;
    };

    // A backup killed once its archive has begun to grow. Recordings that do not compress give it
    // a while to write; when it ended before the kill, it is tried again with more of them.
    int recordings = 0;
    QStringList left;
    for (int attempt = 0; attempt < 5 && left.isEmpty(); ++attempt) {
        for (int i = 0; i < 4 << attempt; ++i, ++recordings) {
            QByteArray noise(2 * 1024 * 1024, Qt::Uninitialized);
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
            writeFile(program.filePath(QStringLiteral("Rec%1.wav").arg(recordings)), noise);
        }
        QFile::remove(archive);
        QProcess child;
        ASSERT_TRUE(startChild(child, "backup", archive, program.path()));
        while (temporaries().isEmpty() && child.state() != QProcess::NotRunning) QThread::usleep(200);
        if (child.state() != QProcess::NotRunning) ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));
        left = temporaries();
    }
    ASSERT_EQ(left.size(), 1) << "no backup was killed while it wrote";
    EXPECT_FALSE(QFileInfo::exists(archive)) << "the killed backup left an archive";

    chosen = program.path();
    {
        MessageBoxRecorder boxes(IDOK);
        page.OnBackup();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, "Backup archives and configuration performed.");
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(left[0]))) << left[0].toStdString() << " is still there";
    EXPECT_EQ(temporaries(), QStringList());
    for (const QString& name : notOurs)
        EXPECT_EQ(readFile(folder.filePath(name)), "someone else's") << name.toStdString();
    EXPECT_EQ(entriesOf(archive).size(), recordings + 5);
}
