// The utility page on the real main window, linked to the simulated transceiver in process: the
// show/hide boxes, the update check, the reset of the window positions and the setup button.
#include "app/IC7000VYXApp.h"
#include "mainwindow/IC7000VYXDlg.h"
#include "memories/QuickSet.h"
#include "platform/WinTypes.h"
#include "shared/Ini.h"
#include "shared/Registry.h"
#include "simulator/SimulatedRig.h"
#include "tests/support/SimWindow.h"
#include "tests/support/TestSupport.h"
#include "audio/AudioRecorder.h"
#include "controls/PrintDialogService.h"
#include "memories/DlgMem.h"
#include "tools/Backup.h"
#include "tools/Utility.h"

#include <QAbstractButton>
#include <QDir>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vyx;

namespace {

struct Started {
    QString program;
    QStringList arguments;
};

class Window : public vyxtest::SimWindow {
public:
    // Program launches are recorded rather than run, and reported as started; the setup dialog is
    // replaced by a counter.
    Window() : SimWindow(options()) {
        dlg->processStarter = [this](const QString& program, const QStringList& args, const QString&) {
            started.append({program, args});
            return true;
        };
        dlg->setupDialogHook = [this] { ++setupRuns; };
    }
    ~Window() override { close(); }
    // Looks the control up on the global utility page, so it works only after StartWindow has run.
    QAbstractButton* button(int id) const { return g_pUtility->DlgItem<QAbstractButton>(id); }

    QList<Started> started;
    int setupRuns = 0;

private:
    static vyxtest::SimWindowOptions options() {
        vyxtest::SimWindowOptions o;
        // All three show settings are on, so every show box starts ticked; message boxes are
        // answered Yes.
        o.ini = QByteArray("[Setup]\r\nQuickSet=1\r\nAudioRec=1\r\nPTT=1\r\n");
        o.boxAnswer = IDYES;
        return o;
    }
};

}  // namespace

TEST(UtilityOnTheWindow, ShowBoxesWriteTheirSettingAndShowOrHideTheWindowAtOnce) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    ASSERT_NE(g_pUtility, nullptr);
    // PTT has no window to check here, only its setting.
    const struct { int id; const char* key; QWidget* window; } boxes[] = {
        {1210, "QuickSet", g_pQuickSet}, {1211, "AudioRec", g_pAudioRecorder}, {1212, "PTT", nullptr}};
    for (const auto& b : boxes) {
        ASSERT_TRUE(w.button(b.id)->isChecked()) << b.key;
        if (b.window) b.window->show();
        w.button(b.id)->click();
        // Reading with a default of 7 means a missing key cannot pass for either 0 or 1.
        EXPECT_EQ(theApp.ini.GetInt("Setup", b.key, 7), 0) << b.key;
        if (b.window) {
            EXPECT_FALSE(b.window->isVisible()) << b.key;
        }
        w.button(b.id)->click();
        EXPECT_EQ(theApp.ini.GetInt("Setup", b.key, 7), 1) << b.key;
        if (b.window) {
            // Placed beside the main window; the recorder only while the recorder is on.
            const bool shown = b.window != g_pAudioRecorder || w.dlg->audioRecorderMode != 0;
            EXPECT_EQ(b.window->isVisible(), shown) << b.key;
        }
    }
    // A change that is saved shows no message box.
    EXPECT_TRUE(w.boxes.boxes.isEmpty());
}

// A show box whose setting cannot be stored tells it at once, in a box and on standard error, and
// changes nothing: the box goes back, the window stays as it was, and so does the file.
TEST(UtilityOnTheWindow, AShowBoxWhoseSettingCannotBeSavedIsToldAndChangesNothing) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    ASSERT_NE(g_pQuickSet, nullptr);
    g_pQuickSet->show();
    // The file's bytes are kept so they can be compared after the failed save.
    const QByteArray before = w.folder.read("IC7000VYX.ini");
    // Boxes shown during start-up are cleared, so only the error box is counted.
    w.boxes.boxes.clear();
    {
        vyxtest::ReadOnlyFolder readOnly(w.folder.path());
        VYX_REQUIRE_MOUNTED(readOnly);
        // Standard error is captured only around the click, so the error line can be counted
        // exactly once.
        testing::internal::CaptureStderr();
        w.button(1210)->click();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
        ASSERT_EQ(w.boxes.boxes.size(), 1);
        EXPECT_TRUE(w.boxes.boxes[0].text.startsWith("The settings could not be saved:\n"))
            << w.boxes.boxes[0].text.toStdString();
        // Masking with 0xF0 keeps only the icon part of the box type.
        EXPECT_EQ(w.boxes.boxes[0].type & 0xF0, unsigned(MB_ICONERROR));
        EXPECT_EQ(err.count("IC7000VYX: The settings could not be saved: "), 1) << err.toStdString();
        EXPECT_TRUE(w.button(1210)->isChecked());
        EXPECT_TRUE(g_pQuickSet->isVisible());
        EXPECT_EQ(w.folder.read("IC7000VYX.ini"), before);
    }
    // Stored, the same click hides the window.
    w.button(1210)->click();
    EXPECT_EQ(theApp.ini.GetInt("Setup", "QuickSet", 7), 0);
    EXPECT_FALSE(g_pQuickSet->isVisible());
    // The count stays at 1 because a successful save adds no box.
    EXPECT_EQ(w.boxes.boxes.size(), 1);
}

TEST(UtilityOnTheWindow, UpdateCheckStartsTheHelperWithoutAShell) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    // Launches made during start-up are dropped, so only the update helper is counted.
    w.started.clear();
    w.button(1114)->click();
    ASSERT_EQ(w.started.size(), 1);
    // The helper is given as the program, with its arguments in a list rather than a single
    // command line; the second argument is the settings file's path.
    EXPECT_EQ(QFileInfo(w.started[0].program).fileName(), "Zembrak");
    ASSERT_EQ(w.started[0].arguments.size(), 2);
    EXPECT_EQ(w.started[0].arguments[0], "GetUpdateFromWeb");
    EXPECT_EQ(QFileInfo(w.started[0].arguments[1]).absoluteFilePath(),
              QFileInfo(w.folder.file("IC7000VYX.ini")).absoluteFilePath());
    EXPECT_TRUE(w.button(1114)->isEnabled());
}

TEST(UtilityOnTheWindow, ConfigurationRunsTheSetupDialog) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    w.button(1026)->click();
    EXPECT_EQ(w.setupRuns, 1);
    EXPECT_FALSE(w.dlg->state.shuttingDown);
}

TEST(UtilityOnTheWindow, ResetWindowPositionAsksThenEndsTheProgram) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    // With the key deleted and a default of -1, it shows whether answering No wrote anything.
    deleteProfileValue("CurrentSet", "ResetPosition");
    w.boxes.answer = IDNO;
    w.button(1115)->click();
    EXPECT_EQ(profileInt("CurrentSet", "ResetPosition", -1), -1);
    EXPECT_FALSE(w.dlg->state.shuttingDown);
    w.boxes.answer = IDYES;
    w.boxes.boxes.clear();
    w.button(1115)->click();
    // Answering Yes stores 2, shows a second box and starts shutting the program down.
    EXPECT_EQ(profileInt("CurrentSet", "ResetPosition", -1), 2);
    ASSERT_EQ(w.boxes.boxes.size(), 2);
    EXPECT_EQ(w.boxes.boxes[0].text, "Reset the window default position ?");
    EXPECT_TRUE(w.boxes.boxes[1].text.startsWith("For enable the new configuration"));
    EXPECT_TRUE(w.dlg->state.shuttingDown);
}

TEST(UtilityOnTheWindow, MemoryBanksPrintFromTheirFiles) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    QTemporaryDir out;
    QStringList files;
    // Each print job gets the next PDF file in turn (bank1.pdf, bank2.pdf and so on), so every job
    // leaves its own file.
    setPrintDialogHook([&](QPrinter& printer) {
        files << out.filePath(QStringLiteral("bank%1.pdf").arg(files.size() + 1));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(files.last());
        return true;
    });
    for (int id : {1128, 1133, 1131}) w.button(id)->setChecked(false);
    // Only 1129 is ticked, yet five jobs are expected from this single print click.
    w.button(1129)->setChecked(true);
    w.button(1124)->click();
    // The hook is removed so that later prints use the normal dialog.
    setPrintDialogHook({});
    ASSERT_EQ(files.size(), 5);
    // More than 500 bytes shows each PDF holds more than an empty page.
    for (const QString& f : files) EXPECT_GT(QFileInfo(f).size(), 500) << f.toStdString();
}

TEST(UtilityOnTheWindow, RestoreHidesTheBankEditorsAndEndsTheProgram) {
    Window w;
    ASSERT_TRUE(w.dlg->StartWindow());
    QTemporaryDir source, archiveFolder;
    QFile settings(source.filePath("IC7000VYX.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Setup]\r\nLanguage=English.lng\r\n");
    settings.close();
    // The archive is built from a folder that holds only a settings file.
    ASSERT_TRUE(writeBackup(source.path(), archiveFolder.filePath("IC7000VYX_BACKUP.ZIP")).ok);
    // Bank editor 0 is shown so the test can check that the restore hides it.
    w.dlg->ShowMemoryBank(true, 1, 0);
    ASSERT_TRUE(g_pDlgMem[0]->isVisible());
    // The folder choice returns the archive's folder, so no file dialog opens.
    g_pUtility->choosePath = [&](const QString&, const QString&, const QString&) { return archiveFolder.path(); };
    w.button(1027)->click();
    EXPECT_FALSE(g_pDlgMem[0]->isVisible());
    // After the restore, an IC7000VYX.bkp file appears in the program's folder.
    EXPECT_TRUE(QFile::exists(w.folder.file("IC7000VYX.bkp")));
    ASSERT_EQ(w.boxes.boxes.size(), 2);
    EXPECT_TRUE(w.boxes.boxes[1].text.startsWith("Restore archives and configuration performed."));
    EXPECT_TRUE(w.dlg->state.shuttingDown);
}
