// The start-up programs editor on a Startup.dat of a temporary program folder, and the file's
// reading and writing.
#include "platform/WinTypes.h"
#include "shared/DataLimits.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ToolsFixture.h"
#include "tools/Startup.h"
#include "tools/StartupFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>
#include <QAbstractButton>
#include <QFileDialog>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vyx;
using namespace vyxtest;

namespace {

const QByteArray kFile =
    "\"Logger\"=\"/opt/log/logger\"=\"-v\"\r\n"
    "\"No closing quote\"=\"/bin/a\"=\"x\r\n"
    "\"\"=\"/bin/empty-description\"=\"\"\r\n"
    "\"Two fields\"=\"/bin/two\"\r\n"
    "plain text line\r\n"
    "\"From plug-in\"=\"/opt/cw/keyer\"=\"\"\n"
    "\"Digital modes\"=\"/opt/dm/dm\"=\"--port \"=\" 2\"\r\n";

// Opens the editor on `host`'s folder and saves an entry into its list, as typed in its fields.
void openAndSave(CStartup& dialog, FakeMainDialog* host, const QString& description, const QString& program) {
    dialog.mainDialog = host;
    ASSERT_TRUE(dialog.Create(CStartup::kTemplateId, nullptr));
    dialog.SetDlgItemText(1219, description);
    dialog.SetDlgItemText(1223, program);
    dialog.SetDlgItemText(1220, QString());
    dialog.OnSave();
}

// A Startup.dat of `count` programs.
QByteArray programs(int count) {
    QByteArray file;
    for (int i = 0; i < count; ++i)
        file += "\"P" + QByteArray::number(i) + "\"=\"/bin/p" + QByteArray::number(i) + "\"=\"-x\"\r\n";
    return file;
}

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_unique<FakeMainDialog>(dir.path());
        writeFile(dir.filePath("Startup.dat"), kFile);
        dlg.mainDialog = main.get();
        ASSERT_TRUE(dlg.Create(CStartup::kTemplateId, nullptr));
    }
    QStringList listed() const {
        QStringList out;
        auto* list = dlg.DlgItem<QListWidget>(1218);
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    int selected() const { return dlg.DlgItem<QListWidget>(1218)->currentRow(); }
    void fill(const QString& d, const QString& p, const QString& c) {
        dlg.SetDlgItemText(1219, d);
        dlg.SetDlgItemText(1223, p);
        dlg.SetDlgItemText(1220, c);
    }

    QTemporaryDir dir;
    std::unique_ptr<FakeMainDialog> main;
    CStartup dlg;
};

}  // namespace

TEST(StartupFile, ReadingRule) {
    const QList<StartupEntryLine> entries = parseStartupEntries(kFile);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].description, "Logger");
    EXPECT_EQ(entries[0].program, "/opt/log/logger");
    EXPECT_EQ(entries[0].commandLine, "-v");
    EXPECT_EQ(entries[1].description, "From plug-in");
    EXPECT_EQ(entries[1].commandLine, "");
    // The rest of the line is the command line, separators and all.
    EXPECT_EQ(entries[2].commandLine, "--port \"=\" 2");
}

TEST(StartupFile, AppendEndsALastLineFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Startup.dat");
    writeFile(path, "\"Logger\"=\"/opt/log/logger\"=\"-v\"");  // no line end
    QString error;
    ASSERT_TRUE(appendStartupEntry(path, {"Keyer", "/opt/cw/keyer", ""}, &error)) << error.toStdString();
    ASSERT_TRUE(appendStartupEntry(path, {"Keyer", "/opt/cw/keyer", ""}, &error));
    EXPECT_EQ(readFile(path), "\"Logger\"=\"/opt/log/logger\"=\"-v\"\r\n\"Keyer\"=\"/opt/cw/keyer\"=\"\"\r\n"
                              "\"Keyer\"=\"/opt/cw/keyer\"=\"\"\r\n");
    const struct { const char* field; bool storable; } fields[] = {
        {"Logger", true}, {"a \"b\" c", true}, {"a=b", true}, {"a\"=b", false}, {"a\nb", false}, {"a\rb", false}};
    for (const auto& f : fields) EXPECT_EQ(startupFieldStorable(QString::fromLatin1(f.field)), f.storable) << f.field;
}

TEST_F(Editor, ListsTheEntriesTheReadingRuleAccepts) {
    EXPECT_EQ(listed(), (QStringList{"Logger", "From plug-in", "Digital modes"}));
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(dlg.GetDlgItemText(1223), "/opt/log/logger");
    // A plug-in's line without a command line shows a blank one.
    dlg.DlgItem<QListWidget>(1218)->setCurrentRow(1);
    EXPECT_EQ(dlg.GetDlgItemText(1220), " ");
}

// "..." offers the system's programs under the name "Program Files" and puts the chosen path into
// the program field.
TEST_F(Editor, TheProgramChooserOffersProgramFiles) {
    const QString program = dir.filePath("keyer");
    writeFile(program, "#!/bin/sh\n");
    QStringList filters;
    onNextModal([&](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(chooser);
        filters = chooser->nameFilters();
        chooser->selectFile(program);
        QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
    });
    dlg.DlgItem<QAbstractButton>(1184)->click();
    EXPECT_EQ(filters, QStringList{"Program Files (*)"});
    EXPECT_EQ(dlg.GetDlgItemText(1223), program);
}

TEST_F(Editor, SaveReplacesTheSameDescriptionInAnyCase) {
    MessageBoxRecorder boxes(IDYES);
    fill("LOGGER", "/opt/log/logger2", "-q");
    dlg.OnSave();
    fill("Digital", "/opt/dm/other", "");
    dlg.OnSave();
    EXPECT_EQ(listed(), (QStringList{"From plug-in", "Digital modes", "LOGGER", "Digital"}));
    EXPECT_EQ(selected(), 3);
    // An empty description and a field that would break the line are refused.
    fill("", "/bin/x", "");
    dlg.OnSave();
    fill("Evil", "/bin/x", "a\"=b");
    dlg.OnSave();
    EXPECT_EQ(listed().size(), 4);
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].text, "Invalid description.");
    EXPECT_TRUE(boxes.boxes[1].text.contains("a\"=b"));
    EXPECT_EQ(readFile(dir.filePath("Startup.dat")), kFile);  // nothing written before OK
}

TEST_F(Editor, DeleteSelectsTheEntryThatTakesThePlace) {
    MessageBoxRecorder boxes(IDYES);
    fill("digital MODES", "", "");
    dlg.OnDelete();
    EXPECT_EQ(listed(), (QStringList{"Logger", "From plug-in"}));
    EXPECT_EQ(selected(), 1);  // the new last entry
    EXPECT_EQ(dlg.GetDlgItemText(1219), "digital MODES");  // the fields keep their text
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Delete <digital MODES> from startup program group ?");
    boxes.answer = IDNO;
    fill("Logger", "", "");
    dlg.OnDelete();
    EXPECT_EQ(listed().size(), 2);
}

TEST_F(Editor, OkWritesTheListAbortLeavesTheFile) {
    {
        MessageBoxRecorder boxes(IDNO);
        fill("New", "/bin/new", "");
        dlg.OnSave();
        dlg.OnCommand(1115, 0);  // Abort, answered No: the dialog stays
        EXPECT_TRUE(boxes.boxes.size() == 1 && boxes.boxes[0].text == "Exit without saving");
        boxes.answer = IDYES;
        dlg.OnCommand(1115, 0);
        EXPECT_EQ(dlg.result(), IDCANCEL);
    }
    EXPECT_EQ(readFile(dir.filePath("Startup.dat")), kFile);

    // OK with nothing changed leaves the file as it is.
    {
        CStartup again;
        again.mainDialog = main.get();
        ASSERT_TRUE(again.Create(CStartup::kTemplateId, nullptr));
        const QDateTime written = QFileInfo(dir.filePath("Startup.dat")).lastModified();
        QThread::msleep(20);
        again.OnCommand(1, 0);
        EXPECT_EQ(again.result(), IDOK);
        EXPECT_EQ(readFile(dir.filePath("Startup.dat")), kFile);
        EXPECT_EQ(QFileInfo(dir.filePath("Startup.dat")).lastModified(), written);
    }
    // OK after a change writes the list, the entry added by the plug-in manager with a blank.
    CStartup again;
    openAndSave(again, main.get(), "New", "/bin/new");
    again.OnCommand(1, 0);
    EXPECT_EQ(again.result(), IDOK);
    EXPECT_EQ(readFile(dir.filePath("Startup.dat")).toStdString(),
              "\"Logger\"=\"/opt/log/logger\"=\"-v\"\r\n\"From plug-in\"=\"/opt/cw/keyer\"=\" \"\r\n"
              "\"Digital modes\"=\"/opt/dm/dm\"=\"--port \"=\" 2\"\r\n\"New\"=\"/bin/new\"=\"\"\r\n");
}

// A save that fails is told at once, in a box and on standard error; the file stays as it was.
TEST_F(Editor, AFileThatCannotBeWrittenStaysAsItWas) {
    // Startup.dat cannot be replaced (here a folder stands in its place).
    QTemporaryDir other;
    FakeMainDialog blocked(other.path());
    writeFile(other.filePath("Startup.dat/keep"), "kept");
    CStartup dialog;
    openAndSave(dialog, &blocked, "New", "/bin/new");
    MessageBoxRecorder boxes(IDOK);
    testing::internal::CaptureStderr();
    dialog.OnCommand(1, 0);
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Error ")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.endsWith("The changes won't be saved"));
    EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(MB_ICONERROR));
    // Told on standard error too, on one line.
    EXPECT_TRUE(err.startsWith("IC7000VYX: Error ") && err.endsWith(" The changes won't be saved\n")) << err.toStdString();
    EXPECT_EQ(readFile(other.filePath("Startup.dat/keep")), "kept");
    EXPECT_EQ(dialog.result(), IDOK);  // the dialog closes all the same
    EXPECT_TRUE(QDir(other.path()).entryList({"*.tmp", ".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(StartupEditorBounds, AFileLongerThanTheListIsShownAsFarAsItGoesAndKeptAtOk) {
    QTemporaryDir dir;
    FakeMainDialog host(dir.path());
    const QByteArray file = programs(limits::kStartupPrograms + 20);
    writeFile(dir.filePath("Startup.dat"), file);
    MessageBoxRecorder boxes(IDOK);
    CStartup dialog;
    dialog.mainDialog = &host;
    ASSERT_TRUE(dialog.Create(CStartup::kTemplateId, nullptr));
    EXPECT_EQ(dialog.entries.size(), limits::kStartupPrograms);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.contains("holds more than the program can read")) << boxes.boxes[0].text.toStdString();
    dialog.OnCommand(1, 0);  // OK, nothing changed: the file stays whole
    EXPECT_EQ(readFile(dir.filePath("Startup.dat")), file);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Startup.dat.refused")));
    EXPECT_EQ(boxes.boxes.size(), 1);

    CStartup again;
    openAndSave(again, &host, "P0", "/bin/changed");
    again.OnCommand(1, 0);  // OK after a change
    // The whole file is kept beside the list the editor wrote.
    EXPECT_EQ(readFile(dir.filePath("Startup.dat.refused")), file);
    EXPECT_EQ(readStartupEntries(dir.filePath("Startup.dat")).size(), limits::kStartupPrograms);
    EXPECT_EQ(boxes.boxes.size(), 2);  // told where the file went
}

// The editor stops where the start-up stops reading, and says so: no program beyond the count
// (one replacing an entry of its description still goes in), no line beyond a line's length. A
// file the editor wrote reads back whole.
TEST(StartupEditorBounds, SaveStopsWhereTheStartUpStopsReading) {
    QTemporaryDir dir;
    FakeMainDialog host(dir.path());
    writeFile(dir.filePath("Startup.dat"), programs(limits::kStartupPrograms));
    MessageBoxRecorder boxes(IDOK);
    CStartup dialog;
    dialog.mainDialog = &host;
    ASSERT_TRUE(dialog.Create(CStartup::kTemplateId, nullptr));
    ASSERT_EQ(dialog.entries.size(), limits::kStartupPrograms);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    const struct {
        const char* what;
        QString description, program;
        const char* told;  // empty: saved
    } cases[] = {
        {"one more", "One more", "/bin/more", "Startup.dat holds at most 100 entries: delete one before adding another."},
        {"a line too long", "p1", "/opt/" + QString(1100, 'l'),
         "Startup.dat holds lines of at most 1024 characters, and this one would have 1117: shorten it."},
        {"replacing one", "p1", "/opt/new", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.boxes.clear();
        dialog.SetDlgItemText(1219, c.description);
        dialog.SetDlgItemText(1223, c.program);
        dialog.SetDlgItemText(1220, "-y");
        dialog.OnSave();
        EXPECT_EQ(dialog.entries.size(), limits::kStartupPrograms);
        if (*c.told) {
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].text, c.told);
        } else {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            EXPECT_EQ(dialog.entries.last().program, c.program);
        }
    }
    dialog.OnCommand(1, 0);  // OK
    bool cutShort = true;
    EXPECT_EQ(readStartupEntries(dir.filePath("Startup.dat"), &cutShort).size(), limits::kStartupPrograms);
    EXPECT_FALSE(cutShort);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Startup.dat.refused")));
}

// The plug-in manager's copy appends only what the start-up then reads.
TEST(StartupFile, AppendRefusesWhatTheStartUpWouldNotRead) {
    const QByteArray full = programs(limits::kStartupPrograms);
    const QByteArray longLine = "\"L\"=\"/opt/" + QByteArray(1100, 'l') + "\"=\"\"\r\n";
    const struct {
        const char* what;
        QByteArray file;
        StartupEntryLine entry;
        StartupAppendRefusal refusal;
    } cases[] = {
        {"the start-up's count reached", full, {"Keyer", "/opt/cw/keyer", ""}, StartupAppendRefusal::Full},
        {"a file holding a line it skips", longLine, {"Keyer", "/opt/cw/keyer", ""}, StartupAppendRefusal::ReadInPart},
        {"a line too long", "", {"Keyer", "/opt/" + QString(1100, 'k'), ""}, StartupAppendRefusal::LineTooLong},
        {"room left", full.left(full.lastIndexOf("\"P")), {"Keyer", "/opt/cw/keyer", ""}, StartupAppendRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("Startup.dat");
        writeFile(path, c.file);
        QString error;
        StartupAppendRefusal refusal = StartupAppendRefusal::Full;
        const bool appended = appendStartupEntry(path, c.entry, &error, &refusal);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(appended, c.refusal == StartupAppendRefusal::None) << error.toStdString();
        if (!appended) {
            EXPECT_EQ(readFile(path), c.file);
            continue;
        }
        bool cutShort = true;
        const QList<StartupEntryLine> read = readStartupEntries(path, &cutShort);
        EXPECT_FALSE(cutShort);
        ASSERT_EQ(read.size(), limits::kStartupPrograms);
        EXPECT_EQ(read.last().description, "Keyer");
    }
}

// OK writes every entry the user did not change back in the bytes it was read with (code-page
// lines whose bytes happen to form UTF-8, a tab), an empty command line as a blank while the line
// still fits on a line of the file (the one of the longest length keeps its empty command line);
// only the entry changed in the dialog is written from its fields.
TEST(StartupEditor, EntriesNotChangedKeepTheirBytes) {
    QTemporaryDir dir;
    FakeMainDialog main(dir.path());
    QByteArray longest = "\"L\"=\"/bin/l\"=\"\"";
    longest.insert(2, QByteArray(limits::kLineBytes - longest.size(), 'l'));
    ASSERT_EQ(longest.size(), limits::kLineBytes);
    const QByteArray file = "\"Caf\xC3\xA9\"=\"/opt/caf/run\"=\"-v\"\r\n\"Fu\xDF\x93\"=\"/opt/fu/run\"=\"-v\"\r\n"
                            "\"Tab\there\"=\"/bin/t\"=\"\"\r\n" +
                            longest + "\r\n\"Change me\"=\"/bin/c\"=\"-a\"\r\n";
    writeFile(dir.filePath("Startup.dat"), file);
    CStartup dlg;
    dlg.mainDialog = &main;
    ASSERT_TRUE(dlg.Create(CStartup::kTemplateId, nullptr));
    dlg.SetDlgItemText(1219, "Change me");
    dlg.SetDlgItemText(1223, "/bin/c");
    dlg.SetDlgItemText(1220, "-b");
    dlg.OnSave();
    dlg.OnCommand(1, 0);
    EXPECT_EQ(dlg.result(), IDOK);
    const QByteArray expected = "\"Caf\xC3\xA9\"=\"/opt/caf/run\"=\"-v\"\r\n\"Fu\xDF\x93\"=\"/opt/fu/run\"=\"-v\"\r\n"
                                "\"Tab\there\"=\"/bin/t\"=\" \"\r\n" +
                                longest + "\r\n\"Change me\"=\"/bin/c\"=\"-b\"\r\n";
    EXPECT_EQ(readFile(dir.filePath("Startup.dat")).toHex(' ').toStdString(), expected.toHex(' ').toStdString());
}
