// Start-up of the application object on real files in a temporary program folder, with the real
// companion program, and the language dialog.
#include "app/DlgLng.h"
#include "app/IC7000VYXApp.h"
#include "app/KeyHandling.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "memories/BankFile.h"
#include "memories/MemPage.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramThread.h"
#include "platform/WinTypes.h"
#include "setup/IC7000VYXSetup.h"
#include "shared/Language.h"
#include "shared/Registry.h"
#include "shared/ToolTipLoc.h"
#include "tools/Utility.h"

#include "SignalMasks.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QPointer>
#include <QTimer>

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QByteArray languageFile(const char* entries = "\"Ok\"=\"Va bene\"\r\n") {
    return CLanguage::Marker().toLatin1() + "\r\n" + entries;
}

// A program folder with the built program, Zembrak and English.lng, made theApp's.
struct Folder {
    vyxtest::TempProgramFolder dir;
    Folder() {
        theApp.ini.SetPathName(QString());
        theApp.SetUpPaths();
    }
    QByteArray ini() const { return dir.read("IC7000VYX.ini"); }
    void setIni(const QByteArray& bytes) {
        dir.write("IC7000VYX.ini", bytes);
        theApp.SetUpPaths();
    }
    void fakeCompanion(const QByteArray& script) {
        QFile::remove(dir.file("Zembrak"));
        dir.write("Zembrak", "#!/bin/sh\n" + script);
        QFile::setPermissions(dir.file("Zembrak"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }
};

void clearProfile() {
    QSettings s(QStringLiteral("OSTREL"), vyx::profileApplication());
    s.clear();
    s.sync();
}

bool inProfile(const QString& key) {
    QSettings s(QStringLiteral("OSTREL"), vyx::profileApplication());
    return s.contains(key);
}

// Runs `action` on the modal dialog once it is up; should the dialog still be open 3 s later,
// it is ended with -99 so that a failing test cannot hang.
void whenModal(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, [action] {
        QPointer<QWidget> m = QApplication::activeModalWidget();
        if (!m) return;
        QTimer::singleShot(3000, m, [m] {
            if (auto* d = qobject_cast<QDialog*>(m.data()); d && d->isVisible()) d->done(-99);
        });
        action(m);
    });
}

// Settings under which the main window reaches a live link: the simulated IC-7000 through the
// dummy rig driver of the program folder, without byte timing.
const QByteArray kDummyRig =
    "Driver=VyxDummy.dll - Simulated transceiver\r\nRTX=0\r\nIndirizzo=112\r\n[AudioRecorder]\r\nAbilitato=0\r\n";

// Runs `action` on the main window once its start-up is over and it runs modally; should that
// not happen within `boundMs`, every modal window is ended so that a failing test cannot hang.
// The start-up takes some seconds; under the sanitizers on two busy cores it has taken more than
// half a minute.
void whenMainWindowRuns(std::function<void(CIC7000VYXDlg*)> action, int boundMs = 180000) {
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, action, boundMs] {
        CIC7000VYXDlg* main = theApp.mainDialog;
        // The main window runs its own loop without modality: it is up when it is shown, its
        // loop runs and no dialog is open above it.
        const bool up = main && main->isVisible() && main->InModalLoop() && !QApplication::activeModalWidget();
        if (!up && clock->elapsed() < boundMs) return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (up) {
            action(main);
        } else if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            d->done(-99);
        } else if (main) {
            main->EndDialog(vyx::IDCANCEL);
        }
    });
    poll->start(20);
}

}  // namespace

// ---- positions and fonts ------------------------------------------------------------------

TEST(Startup, ResetPositionClearsWhatItsValueSays) {
    struct Case {
        int value;
        bool fontsKept;
        bool positionsKept;
    };
    const Case cases[] = {{0, true, true}, {1, false, false}, {2, true, false}, {-3, true, false}};
    for (const Case& c : cases) {
        clearProfile();
        vyx::writeProfileString("CurrentSet", "FontMain", "DejaVu Serif");
        vyx::writeProfileInt("CurrentSet", "FontSizeOther", 11);
        vyx::writeProfileInt("CurrentSet", "MainTop", 40);
        vyx::writeProfileInt("TxRx", "Left", 5);
        vyx::writeProfileInt("Mini", "Bottom", 9);
        vyx::writeProfileInt("MemorieE", "Right", 7);
        vyx::writeProfileInt("Setup", "Unrelated", 1);
        if (c.value) vyx::writeProfileInt("CurrentSet", "ResetPosition", c.value);
        theApp.ResetPositions();
        EXPECT_EQ(inProfile("CurrentSet/FontMain"), c.fontsKept) << c.value;
        EXPECT_EQ(inProfile("CurrentSet/FontSizeOther"), c.fontsKept) << c.value;
        for (const char* key : {"CurrentSet/MainTop", "TxRx/Left", "Mini/Bottom", "MemorieE/Right"})
            EXPECT_EQ(inProfile(key), c.positionsKept) << c.value << key;
        EXPECT_TRUE(inProfile("Setup/Unrelated"));
        EXPECT_FALSE(inProfile("CurrentSet/ResetPosition")) << c.value;  // the next start resets nothing
    }
    clearProfile();
}

TEST(Startup, DeleteProfileValueTakesTheRegistryPath) {
    clearProfile();
    vyx::writeProfileInt("QuickSet", "Top", 3);
    vyx::writeProfileInt("QuickSet", "Left", 3);
    DeleteProfileValue("Software\\OSTREL\\" + vyx::profileApplication() + "\\QuickSet", "Top");
    DeleteProfileValue("Software\\ElseWhere\\" + vyx::profileApplication() + "\\QuickSet", "Left");
    DeleteProfileValue("Software\\OSTREL\\" + vyx::profileApplication() + "\\QuickSet", "Missing");
    EXPECT_FALSE(inProfile("QuickSet/Top"));
    EXPECT_TRUE(inProfile("QuickSet/Left"));
    clearProfile();
}

// ---- pending files ------------------------------------------------------------------------

TEST(Startup, PendingFilesReplaceTheirTargetsInAnyCase) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    f.dir.write("a.b.bkp", "new settings");
    f.dir.write("a.b.INI", "old settings");
    f.dir.write("MemA.DA_", "new bank");
    f.dir.write("Frase1.Wa_", "new phrase");
    f.dir.write("MemB.dat", "bank B stays");
    f.dir.write("noextension", "x");
    QDir(f.dir.path()).mkdir("folder.bkp");
    theApp.RenamePendingFiles();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(f.dir.read("a.b.INI"), "new settings");  // the existing spelling is kept
    EXPECT_EQ(f.dir.read("MemA.dat"), "new bank");
    EXPECT_EQ(f.dir.read("Frase1.wav"), "new phrase");
    EXPECT_EQ(f.dir.read("MemB.dat"), "bank B stays");
    const QStringList files = f.files();
    for (const char* gone : {"a.b.bkp", "MemA.DA_", "Frase1.Wa_", "a.b.ini"})
        EXPECT_FALSE(files.contains(gone)) << gone;
    EXPECT_TRUE(files.contains("noextension"));
    // Whatever the pattern finds is put in place, a folder too; one that would take the place of
    // a file is refused, and the file stays.
    EXPECT_FALSE(QFileInfo::exists(f.dir.file("folder.bkp")));
    EXPECT_TRUE(QFileInfo(f.dir.file("folder.ini")).isDir());
}

// The process works in the program folder once it has pending files to put in place (of any of
// the three kinds); without them its working folder stays where it was started.
TEST(Startup, PendingFilesMakeTheProgramFolderTheWorkingFolder) {
    const QString before = QDir::currentPath();
    const struct {
        const char* pending;  // nullptr: none
        bool moves;
    } rows[] = {{nullptr, false}, {"x.bkp", true}, {"MemA.da_", true}, {"Frase2.wa_", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pending ? row.pending : "none");
        Folder f;
        vyxtest::MessageBoxRecorder boxes;
        QTemporaryDir elsewhere;
        ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
        if (row.pending) f.dir.write(row.pending, "pending");
        theApp.RenamePendingFiles();
        EXPECT_EQ(QFileInfo(QDir::currentPath()).canonicalFilePath(),
                  QFileInfo(row.moves ? f.dir.path() : elsewhere.path()).canonicalFilePath());
        QDir::setCurrent(before);
    }
}

TEST(Startup, APendingFolderNeverTakesTheSettingsFilesPlace) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    f.dir.write("Keep.ini", "settings");
    QDir(f.dir.path()).mkdir("Keep.bkp");
    theApp.RenamePendingFiles();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Error: ")) << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(f.dir.read("Keep.ini"), "settings");
    EXPECT_TRUE(QFileInfo(f.dir.file("Keep.bkp")).isDir());
}

TEST(Startup, AFailedRenameLosesNeitherFile) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    f.dir.write("c.bkp", "pending");
    f.dir.write("c.ini/inside", "a folder where the file would go");
    f.dir.write("d.bkp", "next one");
    testing::internal::CaptureStderr();
    theApp.RenamePendingFiles();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("Error: ")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(err.startsWith("IC7000VYX: Error: ")) << err.toStdString();
    EXPECT_GT(boxes.boxes[0].text.size(), 7);
    EXPECT_EQ(f.dir.read("c.bkp"), "pending");
    EXPECT_EQ(f.dir.read("c.ini/inside"), "a folder where the file would go");
    EXPECT_EQ(f.dir.read("d.ini"), "next one");  // the pass went on
}

TEST(Startup, ListFilesMatchesWithoutRegardToCase) {
    Folder f;
    f.dir.write("One.LNG", "x");
    f.dir.write("two.lng", "x");
    f.dir.write("three.txt", "x");
    const int n = theApp.ListFiles(theApp.programFolder + "*.lng");
    EXPECT_EQ(n, theApp.fileList.size());
    EXPECT_TRUE(theApp.fileList.contains("One.LNG"));
    EXPECT_TRUE(theApp.fileList.contains("two.lng"));
    EXPECT_FALSE(theApp.fileList.contains("three.txt"));
    EXPECT_EQ(theApp.ListFiles(f.dir.file("missing-folder/*.lng")), 0);
}

// ---- the write test -----------------------------------------------------------------------

TEST(Startup, WriteTestPassesWithTheCompanionAndLeavesNoProbe) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    f.setIni("[Setup]\r\nTestWrite=77\r\nLanguage=English.lng\r\n");
    const QStringList before = f.files();
    ASSERT_EQ(theApp.WriteTest(), CIC7000VYXApp::StartResult::MainWindowClosed);
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(f.files(), before);  // the probe file is gone again
    const int stored = theApp.ini.GetInt("Setup", "TestWrite", 0);
    EXPECT_GE(stored, 1);
    EXPECT_LE(stored, 32768);
    EXPECT_NE(stored, 77);
    EXPECT_TRUE(f.ini().contains("Language=English.lng"));
}

TEST(Startup, WriteTestFindsTheSettingsFileInAnyCase) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    f.dir.write("ic7000vyx.INI", "[Setup]\r\nPorta=2\r\n");
    theApp.SetUpPaths();
    ASSERT_EQ(theApp.WriteTest(), CIC7000VYXApp::StartResult::MainWindowClosed);
    EXPECT_TRUE(f.dir.read("ic7000vyx.INI").contains("TestWrite="));
    EXPECT_FALSE(f.files().contains("IC7000VYX.ini"));
    EXPECT_FALSE(f.files().contains("IC7000VYX.INI"));
}

TEST(Startup, WriteTestFailuresEndWithAClearMessage) {
    struct Case {
        const char* what;
        QByteArray companion;  // empty: no companion at all
        CIC7000VYXApp::StartResult result;
        const char* messageStart;
    };
    const Case cases[] = {
        {"missing companion", "", CIC7000VYXApp::StartResult::CompanionMissing, "The companion program Zembrak"},
        // A companion that does nothing: the old TestWrite in the file must not pass.
        {"companion does nothing", "exit 0\n", CIC7000VYXApp::StartResult::WriteTestFailed,
         "The program is installed to a folder without writing rights."},
        {"creates the file only", "[ \"$1\" = ControllaIni ] || : > \"$1\"\n",
         CIC7000VYXApp::StartResult::WriteTestFailed, "The program is installed to a folder without writing rights."},
    };
    for (const Case& c : cases) {
        Folder f;
        vyxtest::MessageBoxRecorder boxes;
        const QByteArray ini = "[Setup]\r\nTestWrite=1\r\nPorta=4\r\n";
        f.setIni(ini);
        if (c.companion.isEmpty())
            QFile::remove(f.dir.file("Zembrak"));
        else
            f.fakeCompanion(c.companion);
        // Every number the old value could be: a stale value never passes.
        EXPECT_EQ(theApp.WriteTest(), c.result) << c.what;
        ASSERT_EQ(boxes.boxes.size(), 1) << c.what;
        EXPECT_TRUE(boxes.boxes[0].text.startsWith(c.messageStart)) << c.what << ": " << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(vyx::MB_ICONERROR)) << c.what;
        EXPECT_EQ(f.ini(), ini) << c.what;  // nothing lost
    }
}

// The companion starts as a program started from a shell does, with no signal blocked, though
// every thread of the program blocks the signals that end it (its signal thread takes them).
TEST(Startup, TheCompanionStartsWithNoSignalBlocked) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    f.setIni("[Setup]\r\nTestWrite=1\r\n");
    // A companion that copies its own status into the folder.
    QFile::remove(f.dir.file("Zembrak"));
    ASSERT_TRUE(vyxtest::writeStatusCopier(f.dir.file("Zembrak"), f.dir.file("status.txt")));
    const sigset_t ends = vyx::endSignalSet();
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &ends, &before), 0);
    theApp.WriteTest();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    const vyxtest::SignalMasks m = vyxtest::copiedSignalMasks(f.dir.file("status.txt"));
    ASSERT_TRUE(m.read) << "the companion did not run";
    EXPECT_EQ(m.blocked, 0u);
}

// ---- language -----------------------------------------------------------------------------

TEST(LanguageDialog, ListsSortedAndStoresTheChosenName) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    for (const QString& n : f.files())
        if (n.endsWith(".lng", Qt::CaseInsensitive)) QFile::remove(f.dir.file(n));
    f.dir.write("Zulu.lng", languageFile("\"Ok\"=\"Zulu ok\"\r\n\"Abort\"=\"Zulu abort\"\r\n"
                                         "\"Select language\"=\"Zulu select\"\r\n"
                                         "\"IC7000VYX - Select Language\"=\"Zulu caption\"\r\n"));
    f.dir.write("Alpha.LNG", languageFile("\"Ok\"=\"Alpha ok\"\r\n"));
    f.dir.write("english.lng", languageFile("\"Ok\"=\"english ok\"\r\n"));
    f.dir.write("NotOne.lng", "no marker here\r\n");
    f.setIni("[Setup]\r\nPorta=1\r\n");
    // A language already loaded (the dialog opened from the setup) leaves the dialog's own texts
    // as they are.
    ASSERT_EQ(theApp.language.Load(f.dir.file("Zulu.lng"), false), 0);
    CDlgLng dlg;
    QStringList listed;
    QStringList texts;
    QString first;
    whenModal([&](QWidget* d) {
        auto* dl = static_cast<CDlgLng*>(d);
        auto* combo = dl->DlgItem<QComboBox>(1003);
        for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
        first = combo->currentText();
        texts << d->windowTitle() << dl->GetDlgItemText(1004) << dl->GetDlgItemText(1000);
        for (QLabel* l : d->findChildren<QLabel*>()) texts << l->text();
        vyxtest::screenshot(d, "dialog_101_language_selection");
        // Enter and Escape do nothing here.
        QTest::keyClick(d, Qt::Key_Escape);
        QTest::keyClick(d, Qt::Key_Return);
        combo->setCurrentIndex(combo->findText("Zulu"));
        QTest::mouseClick(dl->GetDlgItem(1004), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), vyx::IDOK);
    // In alphabetical order whatever the letter case, the first one chosen at first.
    EXPECT_EQ(listed, QStringList({"Alpha", "english", "Zulu"}));
    EXPECT_EQ(first, "Alpha");
    EXPECT_EQ(texts, QStringList({"IC7000VYX - Select Language", "Ok", "Abort", "Select language"}));
    EXPECT_EQ(theApp.language.Translate("Ok"), "Zulu ok");
    EXPECT_EQ(theApp.ini.GetString("Setup", "Language", ""), "Zulu.lng");
    EXPECT_TRUE(boxes.boxes.isEmpty());
    theApp.language.Load(QString(), false);
}

TEST(LanguageDialog, ChoosingTheLanguageAlreadySetIsASuccess) {
    // The setting is left alone only when it holds the file's full path (in any case); a name
    // in another spelling becomes the file's own name.
    for (const bool fullPath : {false, true}) {
        Folder f;
        f.dir.write("Italiano.lng", languageFile());
        const QByteArray stored = fullPath ? f.dir.file("ITALIANO.lng").toLatin1() : QByteArray("italiano.LNG");
        const QByteArray ini = "[Setup]\r\nLanguage=" + stored + "\r\n";
        const QByteArray after = fullPath ? ini : QByteArray("[Setup]\r\nLanguage=Italiano.lng\r\n");
        f.setIni(ini);
        CDlgLng dlg;
        whenModal([](QWidget* d) {
            auto* dl = static_cast<CDlgLng*>(d);
            auto* combo = dl->DlgItem<QComboBox>(1003);
            combo->setCurrentIndex(combo->findText("Italiano"));
            QTest::mouseClick(dl->GetDlgItem(1004), Qt::LeftButton);
        });
        EXPECT_EQ(dlg.DoModal(), vyx::IDOK) << fullPath;
        EXPECT_EQ(f.ini(), after) << fullPath;
        theApp.language.Load(QString(), false);
    }
}

TEST(LanguageDialog, UnloadableFileKeepsTheDialogOpen) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    f.dir.write("Gone.lng", languageFile());
    f.setIni("[Setup]\r\n");
    CDlgLng dlg;
    bool stillOpen = false;
    whenModal([&](QWidget* d) {
        auto* dl = static_cast<CDlgLng*>(d);
        dl->DlgItem<QComboBox>(1003)->setCurrentIndex(dl->DlgItem<QComboBox>(1003)->findText("Gone"));
        QFile::remove(f.dir.file("Gone.lng"));
        QTest::mouseClick(dl->GetDlgItem(1004), Qt::LeftButton);
        stillOpen = d->isVisible();
        QTest::mouseClick(dl->GetDlgItem(1000), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), vyx::IDCANCEL);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, "Error in the language file.\n\nPlease try again.");
    EXPECT_EQ(theApp.ini.GetString("Setup", "Language", ""), "");
}

// ---- the whole start-up -------------------------------------------------------------------

TEST(Startup, RunsTheMainWindowWithTheSavedFontAndEndsWhenItCloses) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    clearProfile();
    vyx::writeProfileString("CurrentSet", "FontMain", "DejaVu Serif");
    vyx::writeProfileInt("CurrentSet", "FontSizeMain", 12);
    vyx::writeProfileString("CurrentSet", "FontOther", "DejaVu Sans Mono");
    vyx::writeProfileInt("CurrentSet", "FontSizeOther", 10);
    f.setIni("[Setup]\r\nLanguage=English.lng\r\nScannerTime=900\r\n");
    f.dir.write("IC7000VYX.bkp", "[Setup]\r\nLanguage=English.lng\r\nScannerTime=900\r\nRestored=1\r\n" + kDummyRig);
    QString caption;
    int points = 0;
    QString otherFace;
    whenMainWindowRuns([&](CIC7000VYXDlg* d) {
        caption = d->windowTitle();
        points = d->font().pointSize();
        otherFace = d->otherFontFace;
        vyxtest::screenshot(d, "startup_main_window");
        d->EndDialog(vyx::IDCANCEL);
    });
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(theApp.lastResult(), CIC7000VYXApp::StartResult::MainWindowClosed);
    for (const auto& b : boxes.boxes) ADD_FAILURE() << "message box: " << b.text.toStdString();
    EXPECT_TRUE(caption.startsWith("IC7000VYX - ")) << caption.toStdString();
    EXPECT_EQ(points, 12);
    EXPECT_EQ(otherFace, "DejaVu Sans Mono");
    EXPECT_EQ(theApp.mainDialog, nullptr);
    EXPECT_EQ(theApp.productTexts.size(), 20);
    EXPECT_EQ(theApp.productTexts[0], "IC7000VYX");
    EXPECT_EQ(theApp.bitmaps[1].size(), QSize(14, 5));
    // The pending settings file was put in place, then the start-up wrote its own keys.
    const CIni& ini = theApp.ini;
    EXPECT_EQ(ini.GetInt("Setup", "Restored", 0), 1);
    EXPECT_EQ(ini.GetString("Setup", "LastPath", ""), theApp.programFolder);
    EXPECT_FALSE(ini.KeyExists("Setup", "ScannerTime"));
    EXPECT_EQ(ini.GetInt("CurrentSet", "ResetScannerTime", 0), 1);
    EXPECT_EQ(vyx::profileString("Setup", "LastPath"), theApp.programFolder);
    EXPECT_TRUE(theApp.programFolder.endsWith('/'));
    clearProfile();
}

TEST(Startup, TheToolTipSwitchIsTheOneEveryTooltipObeys) {
    EXPECT_EQ(static_cast<int>(theApp.toolTipsOn), 1);  // on until the settings say otherwise
    theApp.toolTipsOn = 0;
    EXPECT_FALSE(CToolTipLoc::ToolTipsOn());
    EXPECT_EQ(static_cast<int>(theApp.toolTipsOn), 0);
    theApp.toolTipsOn = 1;
    EXPECT_TRUE(CToolTipLoc::ToolTipsOn());
}

TEST(Startup, ScannerTimeStaysOnceReset) {
    Folder f;
    f.setIni("[Setup]\r\nScannerTime=900\r\n[CurrentSet]\r\nResetScannerTime=1\r\n");
    theApp.ResetScannerTime();
    EXPECT_EQ(theApp.ini.GetInt("Setup", "ScannerTime", 0), 900);
}

TEST(Startup, CancelledLanguageEndsBeforeTheWriteTest) {
    struct Case {
        const char* what;
        QByteArray file;  // empty: the named file does not exist
    };
    const Case cases[] = {
        {"missing file", ""},
        // No box before the choice: the language dialog is the answer to a file that cannot be used.
        {"damaged file without the marker", "\"Ok\"=\"Va bene\"\r\n"},
    };
    for (const Case& c : cases) {
        Folder f;
        vyxtest::MessageBoxRecorder boxes;
        const QByteArray ini = "[Setup]\r\nLanguage=Broken.lng\r\n";
        f.setIni(ini);
        if (!c.file.isEmpty()) f.dir.write("Broken.lng", c.file);
        bool dialogShown = false;
        int boxesBeforeTheDialog = -1;
        whenModal([&](QWidget* d) {
            dialogShown = qobject_cast<CDlgLng*>(d) != nullptr;
            boxesBeforeTheDialog = int(boxes.boxes.size());
            QTest::mouseClick(static_cast<CMyFontDialog*>(d)->GetDlgItem(1000), Qt::LeftButton);
        });
        EXPECT_FALSE(theApp.InitInstance()) << c.what;
        EXPECT_TRUE(dialogShown) << c.what;
        EXPECT_EQ(boxesBeforeTheDialog, 0) << c.what;
        EXPECT_TRUE(boxes.boxes.isEmpty()) << c.what;
        EXPECT_EQ(theApp.lastResult(), CIC7000VYXApp::StartResult::LanguageCancelled) << c.what;
        EXPECT_FALSE(theApp.ini.KeyExists("Setup", "TestWrite")) << c.what;
        EXPECT_TRUE(f.ini().startsWith(ini)) << c.what;  // the setting stays as it was
        if (!c.file.isEmpty()) {
            EXPECT_EQ(f.dir.read("Broken.lng"), c.file) << c.what;
        }
    }
}

TEST(Startup, UnreadableSettingsFileIsLeftAlone) {
    struct Case {
        const char* what;
        bool folderInItsPlace;
    };
    std::vector<Case> cases = {{"a folder in its place", true}};
    if (::geteuid() != 0) cases.push_back({"no read permission", false});  // root reads every file
    for (const Case& c : cases) {
        Folder f;
        vyxtest::MessageBoxRecorder boxes;
        const QByteArray ini = "[Setup]\r\nLanguage=English.lng\r\n";
        if (c.folderInItsPlace) {
            f.dir.write("IC7000VYX.ini/settings", ini);
        } else {
            f.setIni(ini);
            QFile::setPermissions(f.dir.file("IC7000VYX.ini"), QFileDevice::Permissions());
        }
        EXPECT_FALSE(theApp.InitInstance()) << c.what;
        EXPECT_EQ(theApp.lastResult(), CIC7000VYXApp::StartResult::IniUnreadable) << c.what;
        ASSERT_EQ(boxes.boxes.size(), 1) << c.what;
        EXPECT_TRUE(boxes.boxes[0].text.contains("IC7000VYX.ini")) << c.what;
        if (c.folderInItsPlace) {
            EXPECT_EQ(f.dir.read("IC7000VYX.ini/settings"), ini);
        } else {
            QFile::setPermissions(f.dir.file("IC7000VYX.ini"), QFile::ReadOwner | QFile::WriteOwner);
            EXPECT_EQ(f.ini(), ini) << c.what;
        }
    }
}

// ---- what the user had is kept -----------------------------------------------------------

namespace {

// The lines of the settings file that name the link to the radio, as the file holds them.
QList<QByteArray> linkLines(const QByteArray& ini) {
    static const QList<QByteArray> keys = {"porta=", "driver=", "baud=", "bit=", "parita=", "stop=",
                                           "rts=", "dtr=", "portamodo="};
    QList<QByteArray> out;
    for (const QByteArray& line : ini.split('\n'))
        for (const QByteArray& k : keys)
            if (line.toLower().startsWith(k)) out << line;
    return out;
}

// Runs `action` on the modal dialog of type T once it is the active modal window.
template <class T>
void whenModalOf(std::function<void(T*)> action) {
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, action] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!d && clock->elapsed() < 30000) return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (d) action(d);
    });
    poll->start(20);
}

void click(CMyFontDialog* d, int id) {
    auto* b = qobject_cast<QAbstractButton*>(d->GetDlgItem(id));
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isVisible()) << id;
    b->click();
}

// Brings a page of the main window to the front, as a click on its tab does.
void showPage(CIC7000VYXDlg* d, QWidget* page) {
    auto* tabs = d->findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(tabs->indexOf(page), 0);
    tabs->setCurrentWidget(page);
    ASSERT_TRUE(page->isVisible());
}

}  // namespace

// The shipped first-start settings give the simulated radio a byte time of 19200 baud: its
// start-up takes longer than the others.
constexpr int kSlowStartMs = 120000;

// Setup opened and confirmed without a change on the settings a first start ships with (the
// dummy driver, no port number): the dialog shows that driver and the link stays the one the
// file names.
TEST(SettingsKept, SetupOkWithoutChangeKeepsTheLink) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    clearProfile();
    QFile shipped(QStringLiteral(VYX_FIRST_RUN_INI));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    const QByteArray firstRun = shipped.readAll();
    ASSERT_FALSE(firstRun.toLower().contains("porta=")) << "the shipped settings name no port";
    f.setIni(firstRun);
    const QList<QByteArray> before = linkLines(firstRun);

    QString portLine;
    bool setupShown = false;
    whenMainWindowRuns([&](CIC7000VYXDlg* d) {
        showPage(d, g_pUtility);
        whenModalOf<CIC7000VYXSetup>([&](CIC7000VYXSetup* s) {
            setupShown = true;
            portLine = s->GetDlgItemText(1184);
            click(s, vyx::IDOK);
        });
        click(g_pUtility, 1026);  // Configuration
    }, kSlowStartMs);
    EXPECT_FALSE(theApp.InitInstance());
    ASSERT_TRUE(setupShown);
    EXPECT_TRUE(portLine.startsWith("VyxDummy.dll - ")) << portLine.toStdString();
    // OK stores every key of the link: what the shipped file names keeps its value, and the keys
    // it leaves out are written with the values the program used without them.
    const QList<QByteArray> after = linkLines(f.ini());
    for (const QByteArray& line : before) EXPECT_TRUE(after.contains(line)) << line.constData() << f.ini().constData();
    static const QList<QByteArray> defaults = {"Bit=8", "RTS=1", "DTR=1", "PortaModo=0", "Parita=N", "Porta=0", "Stop=1"};
    for (const QByteArray& line : after) {
        if (!before.contains(line)) {
            EXPECT_TRUE(defaults.contains(line.trimmed())) << line.constData();
        }
    }
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("For enable the new configuration")) << boxes.boxes[0].text.toStdString();

    clearProfile();
}

// The memory page's bank names and its bank and memory choice are saved at Exit.
TEST(SettingsKept, MemoryPageNamesAndSelectionAreSavedAtExit) {
    Folder f;
    vyxtest::MessageBoxRecorder boxes;
    clearProfile();
    f.setIni("[Setup]\r\nLanguage=English.lng\r\n" + kDummyRig);
    ASSERT_TRUE(vyx::writeBankFile(f.dir.file("MemC.Dat"), vyx::rowsFromContent({})));
    whenMainWindowRuns([&](CIC7000VYXDlg* d) {
        showPage(d, g_pMem);
        auto* nameA = g_pMem->DlgItem<QLineEdit>(CMem::kFirstBankNameId);
        auto* nameC = g_pMem->DlgItem<QLineEdit>(CMem::kFirstBankNameId + 2);
        QTest::keyClicks(nameA, "Repeaters");
        QTest::keyClicks(nameC, "Contest");
        auto* banks = g_pMem->DlgItem<QComboBox>(CMem::kBankListId);
        banks->setCurrentIndex(2);
        emit banks->activated(2);
        auto* memories = g_pMem->DlgItem<QComboBox>(CMem::kMemoryListId);
        ASSERT_EQ(memories->count(), 99);
        memories->setCurrentIndex(6);
        emit memories->activated(6);
        click(d, 1094);  // Exit
    });
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(theApp.ini.GetString("Memorie", "NomeBanco1", ""), "Repeaters");
    EXPECT_EQ(theApp.ini.GetString("Memorie", "NomeBanco3", ""), "Contest");

    // What the next start puts back into the page.
    EXPECT_EQ(theApp.ini.GetInt("Memorie", "SelBanco", -1), 2);
    EXPECT_EQ(theApp.ini.GetInt("Memorie", "SelMem", -1), 6);
    for (const auto& b : boxes.boxes) ADD_FAILURE() << "message box: " << b.text.toStdString();
    clearProfile();
}

// A settings file without a link (empty, binary, only carriage returns) asks whether to set it
// now; a setup that is cancelled brings the question back, and No ends the program.
TEST(SettingsKept, ConfigurationNotValidIsAskedAgainAfterACancelledSetup) {
    QByteArray binary;
    for (int i = 0; i < 512; ++i) binary += char((i * 37 + 11) % 256);
    binary.replace('\n', '\x01');
    struct Case {
        const char* what;
        QByteArray file;
    };
    const Case cases[] = {{"empty", ""}, {"binary", binary}, {"carriage returns only", QByteArray(300, '\r')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        vyxtest::MessageBoxRecorder boxes(vyx::IDYES);
        clearProfile();
        f.setIni(c.file);
        // The language is chosen (the file has none); then every setup dialog is cancelled at
        // once. The question is answered Yes, and No once the second setup has run.
        int setups = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* lng = qobject_cast<CDlgLng*>(modal)) {
                auto* list = lng->DlgItem<QComboBox>(1003);
                ASSERT_NE(list, nullptr);
                list->setCurrentIndex(list->findText("English"));
                click(lng, 1004);
            } else if (auto* setup = qobject_cast<CIC7000VYXSetup*>(modal)) {
                if (++setups >= 2) boxes.answer = vyx::IDNO;
                click(setup, vyx::IDCANCEL);
            }
        });
        user.start(20);
        EXPECT_FALSE(theApp.InitInstance());
        user.stop();
        EXPECT_EQ(setups, 2);
        QStringList asked;
        for (const auto& b : boxes.boxes) asked << b.text;
        const QString question = QStringLiteral("Configuration not valid.\n\nSet now ?");
        EXPECT_EQ(asked, (QStringList{question, question, question, "Configuration not valid."}));
        clearProfile();
    }
}

// ---- keys ---------------------------------------------------------------------------------

namespace {
struct FakeRig : vyx::KeyTarget {
    bool tx = false;
    int key = 0x50;  // 'P'
    bool enabled = true;  // the main window takes input
    QStringList log;
    bool transmitting() const override { return tx; }
    bool takesSteps() const override { return enabled; }
    int pttKey() const override { return key; }
    void setPtt(bool on) override {
        tx = on;
        log << (on ? "ptt on" : "ptt off");
    }
    void step(int index, bool up) override { log << QString("step %1 %2").arg(index).arg(up ? "up" : "down"); }
};
}  // namespace

TEST(Keys, PttAndFrequencySteps) {
    struct Ev {
        bool press;
        int vk;
        bool repeat;
        bool used;
        bool shift = false;  // Shift held, as the event says
        bool alt = false;    // Alt held, as the event says
    };
    struct Case {
        const char* what;
        bool transmitting;
        std::vector<Ev> events;
        QStringList log;
        // The display may repeat a held key as release and press pairs (the toolkit's repeat
        // mark on a release counts); false: it repeats with presses alone (X with its keyboard
        // extension asked), where the toolkit marks a release followed at once by a press of the
        // same key as a repeat although it is real.
        bool repeatReleases = true;
    };
    const int P = 0x50, SHIFT = 0x10, F2 = 0x71, F4 = 0x73, F5 = 0x74, F8 = 0x77, F9 = 0x78, F1 = 0x70;
    const Ev LOST{false, 0, false, false};  // no key: the program loses the keyboard here
    // No key: the main window is disabled here (a sked's countdown), or enabled again.
    const Ev DISABLED{false, -1, false, false}, ENABLED{false, -2, false, false};
    const Case cases[] = {
        {"ptt press and release", false, {{true, P, false, true}, {false, P, false, true}}, {"ptt on", "ptt off"}},
        {"held ptt key repeats", false,
         {{true, P, false, true}, {false, P, true, false}, {true, P, true, false}, {false, P, false, true}},
         {"ptt on", "ptt off"}},
        {"transmitting elsewhere: press passes, release ends", true,
         {{true, P, false, false}, {false, P, false, true}}, {"ptt off"}},
        {"F5 released: down 10 kHz", false, {{true, F5, false, false}, {false, F5, false, true}}, {"step 3 down"}},
        {"Shift+F5 released: up 10 kHz", false,
         {{true, SHIFT, false, false, true},
          {true, F5, false, false, true},
          {false, F5, false, true, true},
          {false, SHIFT, false, false}},
         {"step 3 up"}},
        {"a quick Shift+F5 lets Shift go first: still up", false,
         {{true, SHIFT, false, false, true},
          {true, F5, false, false, true},
          {false, SHIFT, false, false},
          {false, F5, false, true}},
         {"step 3 up"}},
        {"an earlier Shift+F5 does not make the next F5 go up", false,
         {{true, F5, false, false, true},
          {false, F5, false, true, true},
          {true, F5, false, false},
          {false, F5, false, true}},
         {"step 3 up", "step 3 down"}},
        {"Shift pressed while the program did not see it: up", false, {{false, F5, false, true, true}}, {"step 3 up"}},
        {"F2 and F9 are the ends", false, {{false, F2, false, true}, {false, F9, false, true}},
         {"step 0 down", "step 7 down"}},
        {"F1 and letters pass", false, {{false, F1, false, false}, {false, 0x41, false, false}}, {}},
        {"held F9 repeated as release and press pairs: one step", false,
         {{true, F9, false, false}, {false, F9, true, false}, {true, F9, true, false}, {false, F9, true, false},
          {true, F9, true, false}, {false, F9, false, true}},
         {"step 7 down"}},
        {"taps in a burst on a display that repeats with presses alone: a step for each", false,
         {{true, F9, false, false}, {false, F9, true, true}, {true, F9, true, false}, {false, F9, true, true},
          {true, F9, true, false}, {false, F9, false, true}},
         {"step 7 down", "step 7 down", "step 7 down"}, false},
        {"held F9 repeated with presses alone: one step", false,
         {{true, F9, false, false}, {true, F9, false, false}, {true, F9, false, false}, {false, F9, false, true}},
         {"step 7 down"}, false},
        {"Shift let go while F8 repeats: still up", false,
         {{true, SHIFT, false, false, true},
          {true, F8, false, false, true},
          {false, SHIFT, false, false},
          {true, F8, false, false},
          {true, F8, false, false},
          {false, F8, false, true}},
         {"step 6 up"}, false},
        {"a burst of Shift+F8 taps with Shift held: each up", false,
         {{true, F8, false, false, true}, {false, F8, true, true, true}, {true, F8, true, false, true},
          {false, F8, false, true, true}},
         {"step 6 up", "step 6 up"}, false},
        {"held ptt key repeated with presses alone", false,
         {{true, P, false, true}, {true, P, false, false}, {true, P, false, false}, {false, P, false, true}},
         {"ptt on", "ptt off"}, false},
        // The keyboard lost (LOST): what is let go meanwhile is let go where the program does not
        // see it.
        {"Shift+F8 let go while another program had the keyboard, then F8: down", false,
         {{true, SHIFT, false, false, true}, {true, F8, false, false, true}, LOST, {true, F8, false, false},
          {false, F8, false, true}},
         {"step 6 down"}, false},
        {"the same where a display repeats with release and press pairs", false,
         {{true, SHIFT, false, false, true}, {true, F8, false, false, true}, LOST, {true, F8, false, false},
          {false, F8, false, true}},
         {"step 6 down"}},
        {"F8 held as the keyboard went and let go back in the program: its step", false,
         {{true, F8, false, false}, LOST, {false, F8, false, true}}, {"step 6 down"}, false},
        {"ptt key held as the keyboard went: transmit off at once, its later release passes", false,
         {{true, P, false, true}, LOST, {false, P, false, false}, LOST}, {"ptt on", "ptt off"}, false},
        {"transmitting from elsewhere: the keyboard lost leaves it on", true,
         {LOST, {true, P, false, false}, LOST}, {}, false},
        {"ptt key let go before the keyboard went: nothing more", false,
         {{true, P, false, true}, {false, P, false, true}, LOST}, {"ptt on", "ptt off"}, false},
        // An F-key with Alt is a system key (Alt+F4 closes the window): it never steps.
        {"Alt+F4", false, {{true, F4, false, false, false, true}, {false, F4, false, false, false, true}}, {}},
        {"Alt+F4 with Alt let go first", false,
         {{true, F4, false, false, false, true}, {false, F4, false, false, false, false}}, {}, false},
        {"Alt pressed while F5 is down", false, {{true, F5, false, false}, {false, F5, false, false, false, true}}, {}},
        {"Alt+Shift+F5", false,
         {{true, F5, false, false, true, true}, {false, F5, false, false, true, true}}, {}},
        {"F4 after an Alt+F4: steps down", false,
         {{true, F4, false, false, false, true}, {false, F4, false, false, false, true}, {true, F4, false, false},
          {false, F4, false, true}},
         {"step 2 down"}},
        {"F4 held, Alt at one of its repeats: no step", false,
         {{true, F4, false, false}, {true, F4, false, false, false, true}, {false, F4, false, false}}, {}, false},
        // The main window takes no input: no step, however the key goes.
        {"disabled main window: no step; enabled again: a step", false,
         {DISABLED, {true, F5, false, false}, {false, F5, false, false}, {true, F5, false, false, true},
          {false, F5, false, false, true}, ENABLED, {true, F5, false, false}, {false, F5, false, true}},
         {"step 3 down"}},
        {"F5 pressed while enabled, let go while disabled: no step", false,
         {{true, F5, false, false}, DISABLED, {false, F5, false, false}, ENABLED, {true, F9, false, false},
          {false, F9, false, true}},
         {"step 7 down"}},
    };
    for (const Case& c : cases) {
        FakeRig rig;
        rig.tx = c.transmitting;
        vyx::KeyHandling keys;
        keys.setRepeatReleases(c.repeatReleases);
        keys.setTarget(&rig);
        for (const Ev& e : c.events) {
            if (e.vk == 0) {
                keys.forgetHeldKeys();
                continue;
            }
            if (e.vk < 0) {
                rig.enabled = e.vk == ENABLED.vk;
                continue;
            }
            EXPECT_EQ(keys.handleKey(e.press, e.vk, e.repeat, e.shift, e.alt), e.used) << c.what;
        }
        EXPECT_EQ(rig.log, c.log) << c.what;
    }
    // No PTT key set: nothing keys the transmitter.
    FakeRig rig;
    rig.key = 0;
    vyx::KeyHandling keys;
    keys.setTarget(&rig);
    EXPECT_FALSE(keys.handleKey(true, 0, false, false));
    EXPECT_TRUE(rig.log.isEmpty());
}

TEST(Keys, TheAltGrKeyOfThePttSettingIsTheRightHandKeyOnly) {
    // "ALT GR" is stored as 18: AltGr, and the right Alt of a keyboard without AltGr, key with
    // it; the left Alt (menus, window switching) has no key code at all.
    const struct {
        const char* what;
        int qtKey;
        std::uint32_t keysym;
        int vk;
    } cases[] = {
        {"AltGr", Qt::Key_AltGr, 0xfe03, 18},
        {"right Alt", Qt::Key_Alt, 0xffea, 18},
        {"left Alt", Qt::Key_Alt, 0xffe9, 0},
        {"Alt of unknown side", Qt::Key_Alt, 0, 0},
        {"Ctrl", Qt::Key_Control, 0xffe3, 17},
        {"F11", Qt::Key_F11, 0xffc8, 122},
        {"F12", Qt::Key_F12, 0xffc9, 123},
    };
    for (const auto& c : cases) EXPECT_EQ(vyx::virtualKeyOf(c.qtKey, c.keysym), c.vk) << c.what;
}

TEST(Keys, UsedKeysDoNotReachTheFocusedControl) {
    FakeRig rig;
    vyx::KeyHandling keys;
    keys.setTarget(&rig);
    qApp->installEventFilter(&keys);
    CMyFontDialog dlg(101, nullptr);
    ASSERT_TRUE(dlg.Create(101, nullptr));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    auto* combo = dlg.DlgItem<QComboBox>(1003);
    combo->setEditable(true);
    combo->setFocus();
    QTest::keyClick(dlg.windowHandle(), Qt::Key_P);
    QTest::keyClick(dlg.windowHandle(), Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(dlg.windowHandle(), Qt::Key_X);
    qApp->removeEventFilter(&keys);
    EXPECT_EQ(rig.log, QStringList({"ptt on", "ptt off", "step 3 up"}));
    EXPECT_EQ(combo->currentText(), "x");  // only the unused key was typed
}

int main(int argc, char** argv) {
    // The registry profile of these tests lives in a folder of their own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName("IC7000VYX");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
