// Backup and restore of the program folder: the archive, the refused archives, the utility
// page's buttons around them, and the restore completed by the next start of the built program.
#include "platform/WinTypes.h"
#include "shared/Registry.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolsFixture.h"
#include "tools/Backup.h"
#include "tools/Utility.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
        page.OnBackup();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.startsWith("Error performing backup : ")) << boxes.boxes[0].text.toStdString();
        EXPECT_TRUE(boxes.boxes[0].text.contains("IC7000VYX_BACKUP.ZIP")) << boxes.boxes[0].text.toStdString();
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
    // A bad entry: message 173 names it.
    ASSERT_TRUE(writeZip(archive, {{"MemA.da_", "x"}, {"evil.so", "x"}}));
    {
        MessageBoxRecorder boxes(IDYES);
        page.OnRestore();
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_TRUE(boxes.boxes[1].text.startsWith("Error performing restore : evil.so")) << boxes.boxes[1].text.toStdString();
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
