// The plug-in page and the plug-in manager on the PlugIn folder of a temporary program folder.
#include "integration/PlugIn.h"
#include "integration/PlugInFile.h"
#include "integration/PlugInGest.h"
#include "mainwindow/StartupPrograms.h"
#include "platform/WinTypes.h"
#include "shared/DataLimits.h"
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>

using namespace vyx;
using namespace vyxtest;

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QByteArray> picture(const QString& folder) {
    QMap<QString, QByteArray> p;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        p.insert(QDir(folder).relativeFilePath(path), get(path));
    }
    return p;
}

class PlugIns : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_unique<FakeMainDialog>(dir.path());
        program = dir.filePath("bin/logger");
        put(program, "#!/bin/sh\n");
    }
    QString plugin(const QString& name) const { return dir.filePath("PlugIn/" + name + ".vyx"); }
    QStringList shownButtons(CPlugIn& page) const {
        QStringList out;
        for (int i = 0; i < CPlugIn::kSlots; ++i) {
            auto* b = page.DlgItem<QAbstractButton>(CPlugIn::kFirstButtonId + i);
            if (b && !b->isHidden()) out << b->text();
        }
        return out;
    }
    QStringList listed(CPlugInGest& m) const {
        QStringList out;
        auto* list = m.DlgItem<QListWidget>(1232);
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<FakeMainDialog> main;
    QString program;
    QWidget parent;
};

}  // namespace

TEST(PlugInFile, Lines) {
    const struct { const char* bytes; int lines; const char* description; const char* program; } cases[] = {
        {"", 0, "", ""},
        {"Logger", 1, "Logger", ""},
        {"Logger\r\n", 1, "Logger", ""},
        {"Logger\r\n/bin/logger\r\n", 2, "Logger", "/bin/logger"},
        {"Logger\n/bin/logger", 2, "Logger", "/bin/logger"},
        {"\r\n\r\n", 2, "", ""},
        {"a\r\nb\r\nc\r\n", 2, "a", "b"},
    };
    for (const auto& c : cases) {
        const PlugInFile f = parsePlugInFile(c.bytes);
        EXPECT_EQ(f.lines, c.lines) << c.bytes;
        EXPECT_EQ(f.description, QString::fromLatin1(c.description)) << c.bytes;
        EXPECT_EQ(f.program, QString::fromLatin1(c.program)) << c.bytes;
    }
    const struct { const char* name; bool valid; } names[] = {
        {"Logger", true}, {"CW keyer 2", true}, {"", false},     {"..", false},  {"../evil", false},
        {"a/b", false},   {"a\\b", false},      {"x\ty", false}, {"C:x", false}, {".hidden", false}};
    for (const auto& n : names) EXPECT_EQ(isValidPlugInName(QString::fromLatin1(n.name)), n.valid) << n.name;
}

TEST_F(PlugIns, PageShowsUsablePlugInsAndStartsTheirPrograms) {
    put(plugin("Logger"), "Writes the log\r\n" + program.toLatin1() + "\r\n");
    put(plugin("OneLine"), "Only a description\r\n");
    put(plugin("Missing"), "Its program is gone\r\n" + dir.filePath("bin/none").toLatin1() + "\r\n");
    CPlugIn page;
    page.mainDialog = main.get();
    QList<QPair<QString, QStringList>> started;
    page.processStarter = [&](const QString& p, const QStringList& args, const QString&) {
        started.append({p, args});
        return true;
    };
    ASSERT_TRUE(page.Create(CPlugIn::kTemplateId, &parent));
    EXPECT_EQ(shownButtons(page), QStringList{"Logger"});
    auto* button = page.DlgItem<QAbstractButton>(CPlugIn::kFirstButtonId);
    EXPECT_EQ(button->toolTip(), "Writes the log");
    button->click();
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].first, program);
    EXPECT_TRUE(started[0].second.isEmpty());
    // A slot without a plug-in starts nothing.
    page.RunPlugIn(5);
    EXPECT_EQ(started.size(), 1);
}

// A plug-in's program is started the way every program the page starts is: in this program's
// current folder, not in its own.
TEST_F(PlugIns, APlugInRunsInTheCurrentFolderOfTheProgram) {
    const QString script = dir.filePath("bin/where");
    const QString out = dir.filePath("where.txt");
    put(script, "#!/bin/sh\npwd > '" + out.toLocal8Bit() + ".part' && mv '" + out.toLocal8Bit() + ".part' '" +
                    out.toLocal8Bit() + "'\n");
    QFile(script).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    put(plugin("Where"), "Tells its folder\r\n" + script.toLocal8Bit() + "\r\n");
    CPlugIn page;
    page.mainDialog = main.get();
    ASSERT_TRUE(page.Create(CPlugIn::kTemplateId, &parent));
    ASSERT_EQ(shownButtons(page), QStringList{"Where"});
    page.DlgItem<QAbstractButton>(CPlugIn::kFirstButtonId)->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
    EXPECT_EQ(QString::fromLocal8Bit(get(out)).trimmed(), QDir::current().canonicalPath());
}

// Each plug-in button shows the program's icon above its name, centred.
TEST_F(PlugIns, TheButtonShowsItsImageAboveItsName) {
    put(plugin("Logger"), "Writes the log\r\n" + program.toLatin1() + "\r\n");
    CPlugIn page;
    page.mainDialog = main.get();
    ASSERT_TRUE(page.Create(CPlugIn::kTemplateId, &parent));
    page.show();
    parent.show();
    auto* button = page.DlgItem<QAbstractButton>(CPlugIn::kFirstButtonId);
    ASSERT_TRUE(button && button->isVisible());
    ASSERT_FALSE(page.pluginSlots[0].icon.isNull()) << "the icon provider gave no icon";
    // The name's pixels: what changes when its letters become blanks.
    const QImage drawn = button->grab().toImage();
    button->setText(QStringLiteral("      "));
    const QImage nameless = button->grab().toImage();
    button->setText(QStringLiteral("Logger"));
    const int w = drawn.width(), h = drawn.height();
    int top = h, bottom = -1, left = w, right = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (drawn.pixel(x, y) != nameless.pixel(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_LE(top, bottom) << "no name drawn";
    // The name lies in the lower half, centred across the button.
    EXPECT_GT(top, h / 2);
    EXPECT_LE(std::abs((left + right) / 2 - w / 2), 3);
    // Above it, the middle of the button shows the image: rows where the middle differs from the
    // button's own face at its left.
    int imageRows = 0;
    for (int y = 2; y < top; ++y) {
        bool differs = false;
        for (int x = w / 2 - 8; x <= w / 2 + 8; ++x) differs = differs || nameless.pixel(x, y) != nameless.pixel(6, y);
        imageRows += differs;
    }
    EXPECT_GE(imageRows, 16);
}

TEST_F(PlugIns, TenPlugInsShowTheFirstEightAndTheManagerListsAll) {
    for (int i = 0; i < 10; ++i) put(plugin(QStringLiteral("P%1").arg(i)), "d\r\n" + program.toLatin1() + "\r\n");
    put(plugin("Q-one-line"), "only\r\n");
    CPlugIn page;
    page.mainDialog = main.get();
    ASSERT_TRUE(page.Create(CPlugIn::kTemplateId, &parent));
    EXPECT_EQ(shownButtons(page), (QStringList{"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7"}));

    CPlugInGest manager;
    manager.mainDialog = main.get();
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    EXPECT_EQ(listed(manager), (QStringList{"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9", "Q-one-line"}));
    manager.DlgItem<QListWidget>(1232)->setCurrentRow(10);
    EXPECT_EQ(manager.GetDlgItemText(1111), "Q-one-line");
    EXPECT_EQ(manager.GetDlgItemText(1219), "only");
    EXPECT_EQ(manager.GetDlgItemText(1223), "");
    // Config. runs the manager and shows what it left.
    page.runManager = [&] { put(plugin("P0"), "d\r\n"); };
    page.DlgItem<QAbstractButton>(CPlugIn::kConfigId)->click();
    EXPECT_EQ(shownButtons(page), (QStringList{"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"}));
}

TEST_F(PlugIns, ManagerSaveAsksBeforeReplacingAndRefusesBadNames) {
    const QByteArray original = "Writes the log\n" + program.toLatin1() + "\n";  // LF: a rewrite would show
    put(plugin("Logger"), original);
    CPlugInGest manager;
    manager.mainDialog = main.get();
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    ASSERT_EQ(manager.GetDlgItemText(1111), "Logger");
    {
        // Unchanged: nothing written, nothing asked.
        MessageBoxRecorder boxes(IDYES);
        manager.OnSave();
        EXPECT_TRUE(boxes.boxes.isEmpty());
        EXPECT_EQ(get(plugin("Logger")), original);
    }
    {
        // Changed, No to the question: the file stays.
        MessageBoxRecorder boxes(IDNO);
        manager.SetDlgItemText(1219, "Another description");
        manager.OnSave();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, "Replace <Logger> PlugIn with the introduced data");
        EXPECT_EQ(get(plugin("Logger")), original);
        boxes.answer = IDYES;
        manager.OnSave();
        EXPECT_EQ(get(plugin("Logger")), "Another description\r\n" + program.toLatin1() + "\r\n");
        // The list is filled anew and nothing in it is selected; the fields keep what was saved.
        EXPECT_EQ(listed(manager), QStringList{"Logger"});
        EXPECT_EQ(manager.DlgItem<QListWidget>(1232)->currentRow(), -1);
        EXPECT_TRUE(manager.DlgItem<QListWidget>(1232)->selectedItems().isEmpty());
        EXPECT_EQ(manager.GetDlgItemText(1219), "Another description");
    }
    {
        // A program that does not exist.
        MessageBoxRecorder boxes(IDYES);
        manager.SetDlgItemText(1111, "New");
        manager.SetDlgItemText(1223, dir.filePath("bin/none"));
        manager.OnSave();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, dir.filePath("bin/none") + " is not a valid path");
        EXPECT_FALSE(QFile::exists(plugin("New")));
    }
    // Names that are no file names of the plug-in folder.
    const QMap<QString, QByteArray> before = picture(dir.path());
    // (A tab typed or pasted into the name is a blank there: the field holds one line.)
    for (const QString name : {"", "../evil", "a/b", "a\\b", ".."}) {
        MessageBoxRecorder boxes(IDYES);
        manager.SetDlgItemText(1111, name);
        manager.SetDlgItemText(1223, program);
        manager.OnSave();
        ASSERT_EQ(boxes.boxes.size(), 1) << name.toStdString();
        EXPECT_TRUE(boxes.boxes[0].text.contains("<" + name + ">")) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(MB_ICONERROR));
    }
    EXPECT_EQ(picture(dir.path()), before);
    EXPECT_FALSE(QFile::exists(dir.filePath("evil.vyx")));
}

TEST_F(PlugIns, ManagerDeleteAndCopyInStartUp) {
    put(plugin("Logger"), "Writes the log\r\n" + program.toLatin1() + "\r\n");
    put(plugin("Keyer"), "CW\r\n" + program.toLatin1() + "\r\n");
    CPlugInGest manager;
    manager.mainDialog = main.get();
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    ASSERT_EQ(manager.GetDlgItemText(1111), "Keyer");
    {
        MessageBoxRecorder boxes(IDOK);
        manager.SetDlgItemText(1223, "typed but not saved");  // not taken
        manager.OnCopyToStartup();
        manager.OnCopyToStartup();
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_EQ(boxes.boxes[0].text, "PlugIn <Keyer>  has correctly been inserted in the startup program");
    }
    const QByteArray line = "\"Keyer\"=\"" + program.toLatin1() + "\"=\"\"\r\n";
    EXPECT_EQ(get(dir.filePath("Startup.dat")), line + line);
    // Nothing goes beyond the programs the start-up reads, and the user is told.
    QByteArray full;
    for (int i = 0; i < 100; ++i) full += "\"P" + QByteArray::number(i) + "\"=\"/bin/p\"=\"\"\r\n";
    put(dir.filePath("Startup.dat"), full);
    {
        MessageBoxRecorder boxes(IDOK);
        manager.OnCopyToStartup();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].text, "Startup.dat holds at most 100 entries: delete one before adding another.");
        EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(MB_ICONERROR));
    }
    EXPECT_EQ(get(dir.filePath("Startup.dat")), full);
    {
        MessageBoxRecorder boxes(IDNO);
        manager.OnDelete();
        EXPECT_TRUE(QFile::exists(plugin("Keyer")));
        boxes.answer = IDYES;
        manager.OnDelete();
        ASSERT_EQ(boxes.boxes.size(), 2);
        EXPECT_EQ(boxes.boxes[1].text, "Delete <Keyer> Plug-In ?");
    }
    EXPECT_FALSE(QFile::exists(plugin("Keyer")));
    EXPECT_EQ(listed(manager), QStringList{"Logger"});
    EXPECT_EQ(manager.GetDlgItemText(1111), "Logger");
}

// A program in a folder named in Cyrillic, Greek and Chinese letters: its plug-in, saved by the
// manager, shows its button and starts the program, and its line in Startup.dat starts it when
// the program starts. The program leaves a marker file where it lies.
TEST_F(PlugIns, AProgramInAFolderNamedInAnyScriptIsShownAndStarted) {
    const QString folder = dir.filePath(QString::fromUtf8("Программы Προγράμματα 程序"));
    const QString script = folder + "/logbook.sh";
    put(script, "#!/bin/sh\necho started >> \"$(dirname \"$0\")/ran\"\n");
    QFile(script).setPermissions(QFile::permissions(script) | QFileDevice::ExeOwner);
    const QString marker = folder + "/ran";
    auto startedOnce = [&] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            if (get(marker) == "started\n") return QFile::remove(marker);
            QTest::qWait(20);
        }
        return false;
    };
    const QString description = QString::fromUtf8("Журнал · Ημερολόγιο · 日志");
    CPlugInGest manager;
    manager.mainDialog = main.get();
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    {
        MessageBoxRecorder boxes(IDYES);
        manager.SetDlgItemText(1111, QString::fromUtf8("Λογότυπο"));
        manager.SetDlgItemText(1219, description);
        manager.SetDlgItemText(1223, script);
        manager.OnSave();
        EXPECT_TRUE(boxes.boxes.isEmpty()) << boxes.boxes.value(0).text.toStdString();
    }

    CPlugIn page;
    page.mainDialog = main.get();
    ASSERT_TRUE(page.Create(CPlugIn::kTemplateId, &parent));
    ASSERT_EQ(shownButtons(page), QStringList{QString::fromUtf8("Λογότυπο")});
    auto* button = page.DlgItem<QAbstractButton>(CPlugIn::kFirstButtonId);
    EXPECT_EQ(button->toolTip(), description);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(startedOnce()) << "the plug-in's program did not run";

    {
        MessageBoxRecorder boxes(IDOK);
        manager.OnCopyToStartup();
        ASSERT_EQ(boxes.boxes.size(), 1);
    }
    EXPECT_EQ(runStartupPrograms(dir.path()), 1);
    EXPECT_TRUE(startedOnce()) << "the start-up program did not run";
}

// A folder that takes no new file: the manager's Save, Copy in StartUp and Delete tell at once,
// in a box and on standard error, that nothing was changed.
TEST_F(PlugIns, ManagerSavesThatFailAreToldInABoxAndOnStandardError) {
    put(plugin("Keyer"), "CW\r\n" + program.toLatin1() + "\r\n");
    CPlugInGest manager;
    manager.mainDialog = main.get();
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    const QMap<QString, QByteArray> before = picture(dir.path());
    vyxtest::ReadOnlyFolder readOnly(dir.path());
    VYX_REQUIRE_MOUNTED(readOnly);
    const struct {
        const char* name;
        std::function<void()> act;
        const char* told;
        int questions;  // asked before
    } cases[] = {
        {"Save",
         [&] {
             manager.SetDlgItemText(1111, "New");
             manager.SetDlgItemText(1223, program);
             manager.OnSave();
         },
         "the PlugIn New has not been saved", 0},
        // A plug-in whose file cannot be written: replaced after the question, it stays.
        {"Save over a plug-in",
         [&] {
             manager.SetDlgItemText(1111, "Keyer");
             manager.SetDlgItemText(1219, "A new description");
             manager.SetDlgItemText(1223, program);
             manager.OnSave();
         },
         "the PlugIn Keyer has not been saved", 1},
        {"Copy in StartUp", [&] { manager.OnCopyToStartup(); }, "Read-only file system", 0},
        {"Delete",
         [&] {
             manager.SetDlgItemText(1111, "Keyer");
             manager.OnDelete();
         },
         "Read-only file system", 1},
    };
    for (const auto& c : cases) {
        MessageBoxRecorder boxes(IDYES);
        testing::internal::CaptureStderr();
        c.act();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_EQ(boxes.boxes.size(), 1 + c.questions) << c.name;
        EXPECT_TRUE(boxes.boxes.last().text.contains(c.told)) << boxes.boxes.last().text.toStdString();
        EXPECT_EQ(boxes.boxes.last().type & 0xF0, unsigned(MB_ICONERROR)) << c.name;
        EXPECT_TRUE(err.startsWith("IC7000VYX: ") && err.contains(c.told)) << err.toStdString();
    }
    EXPECT_EQ(picture(dir.path()), before);
    EXPECT_EQ(listed(manager), QStringList{"Keyer"});
}

// What the manager saves reads back as it was saved: a plug-in file as large as the reader reads
// is saved; a larger one, or a field with a line break, is refused and told, and nothing is written.
TEST_F(PlugIns, WhatTheManagerSavesReadsBackOrIsRefused) {
    const QString lineBreak = dir.filePath("bin/two\nlines");
    put(lineBreak, "#!/bin/sh\n");
    CPlugInGest manager;
    manager.mainDialog = main.get();
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    const QString wide(20000, QChar(0x6771));  // three bytes a letter: 60,000 bytes
    const QString tooWide(25000, QChar(0x6771));
    const struct {
        const char* name;
        QString description, program;
        const char* told;  // empty: saved
        bool failedSave;   // told on standard error too
    } cases[] = {
        {"Large", wide, program, "", false},
        {"TooLarge", tooWide, program, "a plug-in file holds at most 65536 bytes", true},
        // The field holds one line: the path it shows, a blank for the line break, names no program.
        {"Broken", "Two lines", lineBreak, "is not a valid path", false},
    };
    for (const auto& c : cases) {
        MessageBoxRecorder boxes(IDYES);
        manager.SetDlgItemText(1111, c.name);
        manager.SetDlgItemText(1219, c.description);
        manager.SetDlgItemText(1223, c.program);
        testing::internal::CaptureStderr();
        manager.OnSave();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        if (!*c.told) {
            EXPECT_TRUE(boxes.boxes.isEmpty()) << c.name << ": " << boxes.boxes.value(0).text.toStdString();
            const auto back = readPlugInFile(plugin(c.name));
            ASSERT_TRUE(back.has_value()) << c.name;
            EXPECT_EQ(back->description, c.description) << c.name;
            EXPECT_EQ(back->program, c.program) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.boxes.size(), 1) << c.name;
        EXPECT_TRUE(boxes.boxes[0].text.contains(c.told)) << boxes.boxes[0].text.left(200).toStdString();
        EXPECT_EQ(err.contains(c.told), c.failedSave) << err.left(200).toStdString();
        EXPECT_FALSE(QFile::exists(plugin(c.name))) << c.name;
    }
}

// The plug-in writer writes only what its reader reads back as written: two lines (a line break
// or a tab in a field becomes a blank), within the bytes the reader reads. A file too large is
// refused with the reason, and a file already there keeps what it held.
TEST_F(PlugIns, TheWriterWritesOnlyWhatReadsBack) {
    const QString folder = plugInFolder(dir.path());
    const QByteArray old = "Old\r\n" + program.toLatin1() + "\r\n";
    // Description and program with their two CR LF fill the file to the byte.
    const QString filling(int(limits::kPlugInFileBytes) - 4 - int(program.size()), 'd');
    const struct {
        const char* name;
        QString description, program;
        const char* refused;  // empty: written
        QString readsDescription, readsProgram;
    } cases[] = {
        {"line feed in the description", "Two\nlines", program, "", "Two lines", program},
        {"carriage return in the description", "Two\rlines", program, "", "Two lines", program},
        {"line break in the program", "Logger", program + "\r\n--evil", "", "Logger", program + "  --evil"},
        {"tab in the description", "Two\tlines", program, "", "Two lines", program},
        {"one byte over", filling + "d", program, "a plug-in file holds at most 65536 bytes, and this one would have 65537", {}, {}},
        {"to the byte", filling, program, "", filling, program},
        {"in any script", QString::fromUtf8("Журнал 日志"), program, "", QString::fromUtf8("Журнал 日志"), program},
    };
    for (const auto& c : cases) {
        put(plugin("P"), old);
        QString error;
        const bool written = writePlugInFile(folder, "P", {c.description, c.program, 2}, &error);
        EXPECT_EQ(written, !*c.refused) << c.name;
        if (*c.refused) {
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.refused))) << c.name << ": " << error.toStdString();
            EXPECT_EQ(get(plugin("P")), old) << c.name;
            continue;
        }
        const auto back = readPlugInFile(plugin("P"));
        ASSERT_TRUE(back.has_value()) << c.name;
        EXPECT_EQ(back->lines, 2) << c.name;
        EXPECT_EQ(back->description, c.readsDescription) << c.name;
        EXPECT_EQ(back->program, c.readsProgram) << c.name;
    }
    EXPECT_EQ(QFileInfo(plugin("P")).size(), 4 + program.size() + QString::fromUtf8("Журнал 日志").toUtf8().size());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden) == QStringList{"P.vyx"});
}

// The manager saves a plug-in whose program the user changed: the description line, which the
// user left as it was, keeps the bytes an older program wrote it with in the single-byte code
// page, though they happen to form UTF-8 ("Caf" C3 A9 reads as "Café").
TEST_F(PlugIns, TheLineTheUserDidNotChangeKeepsItsBytes) {
    const QString other = dir.filePath("bin/keyer");
    put(other, "#!/bin/sh\n");
    put(plugin("Logger"), "Caf\xC3\xA9 log\r\n" + program.toLatin1() + "\r\n");
    CPlugInGest manager;
    manager.mainDialog = main.get();
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    ASSERT_EQ(manager.GetDlgItemText(1219), QString::fromUtf8("Café log"));
    MessageBoxRecorder boxes(IDYES);
    manager.SetDlgItemText(1223, other);
    manager.OnSave();
    EXPECT_EQ(get(plugin("Logger")).toHex(' ').toStdString(),
              ("Caf\xC3\xA9 log\r\n" + other.toUtf8() + "\r\n").toHex(' ').toStdString());
}

// "..." offers the system's programs under the name "Program Files" and puts the chosen path into
// the program field.
TEST_F(PlugIns, TheProgramChooserOffersProgramFiles) {
    CPlugInGest manager;
    manager.mainDialog = main.get();
    ASSERT_TRUE(manager.Create(CPlugInGest::kTemplateId, nullptr));
    QStringList filters;
    onNextModal([&](QWidget* w) {
        auto* chooser = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(chooser);
        filters = chooser->nameFilters();
        chooser->selectFile(program);
        QMetaObject::invokeMethod(chooser, "accept", Qt::DirectConnection);
    });
    manager.DlgItem<QAbstractButton>(1184)->click();
    EXPECT_EQ(filters, QStringList{"Program Files (*)"});
    EXPECT_EQ(manager.GetDlgItemText(1223), program);
}
