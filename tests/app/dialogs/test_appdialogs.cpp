/*
 * Drives the no-port and About dialogs through their modal runs and checks what they show and
 * return. Each test arms whenModal with a callback that runs once DoModal has shown the dialog: it
 * reads control texts, clicks buttons or presses keys, and closes the dialog so DoModal returns.
 * The caller then checks DoModal's result and the fields the dialog filled in. MessageBoxRecorder
 * answers every question box with a fixed button and records the boxes it saw. Controls are
 * reached by their numeric dialog IDs.
 */
#include "app/AboutDlg.h"
#include "app/NoPort.h"
#include "platform/WinTypes.h"
#include "resources/StringTable.h"
#include "shared/Ini.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../../controls/ModalHelper.h"
#include "TestSupport.h"

using namespace vyx;
using vyxtest::whenModal;

namespace {

// ---- CNoPort -----------------------------------------------------------------------------

TEST(NoPort, MessageNamesThePort) {
    // Both port 0 and port 7 are checked, so the number is printed as given, including COM0.
    for (int port : {0, 7}) {
        CNoPort dlg;
        dlg.portNumber = port;
        QString text;
        whenModal([&](QDialog* d) {
            text = static_cast<CNoPort*>(d)->GetDlgItemText(1297);
            if (port == 7) vyxtest::screenshot(d, "noport");
            // Rejecting ends the modal run; without it DoModal would keep the dialog open.
            d->reject();
        });
        dlg.DoModal();
        EXPECT_EQ(text, QString("Serial port COM%1 not working or communication error.").arg(port));
    }
}

// Setup ends with IDOK, while Exit, Escape and the close box all end with IDCANCEL and the Exit
// choice. Work off line ends with IDOK only when the question box is answered Yes.
TEST(NoPort, ChoicesOfButtonsKeysAndCloseBox) {
    struct Case {
        const char* what;
        int offlineAnswer;
        std::function<void(CNoPort*)> act;
        int result, choice;
    };
    const Case cases[] = {
        {"Setup", IDYES, [](CNoPort* d) { QTest::mouseClick(d->GetDlgItem(1), Qt::LeftButton); }, IDOK, CNoPort::Setup},
        {"Exit", IDYES, [](CNoPort* d) { QTest::mouseClick(d->GetDlgItem(2), Qt::LeftButton); }, IDCANCEL, CNoPort::Exit},
        {"Escape", IDYES, [](CNoPort* d) { QTest::keyClick(d, Qt::Key_Escape); }, IDCANCEL, CNoPort::Exit},
        {"close box", IDYES, [](CNoPort* d) { d->close(); }, IDCANCEL, CNoPort::Exit},
        {"Work off line, Yes", IDYES, [](CNoPort* d) { QTest::mouseClick(d->GetDlgItem(1298), Qt::LeftButton); },
         IDOK, CNoPort::Offline},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, so no recorded boxes or answers carry over between
        // cases.
        vyxtest::MessageBoxRecorder boxes(c.offlineAnswer);
        CNoPort dlg;
        whenModal([&](QDialog* d) { c.act(static_cast<CNoPort*>(d)); });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.what;
        EXPECT_EQ(dlg.choice, c.choice) << c.what;
    }
}

// Answering No to the work-offline question must leave the dialog shown with choice still 0.
// Exactly one box is expected: string 175 as a Yes/No question.
TEST(NoPort, WorkOfflineAnsweredNoKeepsTheDialogOpen) {
    vyxtest::MessageBoxRecorder boxes(IDNO);
    CNoPort dlg;
    bool open = false;
    int choiceMeanwhile = -1;
    whenModal([&](QDialog* d) {
        auto* np = static_cast<CNoPort*>(d);
        QTest::mouseClick(np->GetDlgItem(1298), Qt::LeftButton);
        open = np->isVisible();
        choiceMeanwhile = np->choice;
        // The dialog is still open after the No answer, so it has to be closed here.
        np->reject();
    });
    dlg.DoModal();
    EXPECT_TRUE(open);
    EXPECT_EQ(choiceMeanwhile, 0);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].text, loadString(175));
    EXPECT_EQ(boxes.boxes[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
}

// With showSetup false, button 1 is hidden and Return over the text control does not close the
// dialog. Only the off-line button, answered Yes, ends the run with IDOK.
TEST(NoPort, WithoutSetupEnterChoosesNothing) {
    vyxtest::MessageBoxRecorder boxes(IDYES);
    CNoPort dlg;
    dlg.showSetup = false;
    bool setupVisible = true, openAfterEnter = false;
    whenModal([&](QDialog* d) {
        auto* np = static_cast<CNoPort*>(d);
        setupVisible = np->GetDlgItem(1)->isVisible();
        np->GetDlgItem(1297)->setFocus();
        QTest::keyClick(np, Qt::Key_Return);
        openAfterEnter = np->isVisible();
        QTest::mouseClick(np->GetDlgItem(1298), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(setupVisible);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(dlg.choice, CNoPort::Offline);
}

// ---- CAboutDlg ---------------------------------------------------------------------------

TEST(AboutDlg, RunTimeIsDaysHoursMinutes) {
    struct Case { long long minutes; const char* shown; };
    // 1500 minutes is 1 day and 60 minutes, so "1 - 01:00"; 14461 is 10 days and 61 minutes, so
    // "10 - 01:01". A negative count shows as zero.
    const Case cases[] = {{1500, "1 - 01:00"}, {59, "0 - 00:59"}, {0, "0 - 00:00"}, {1439, "0 - 23:59"},
                          {14400 + 61, "10 - 01:01"}, {-5, "0 - 00:00"}};
    for (const auto& c : cases) EXPECT_EQ(CAboutDlg::FormatRunTime(c.minutes), QString(c.shown)) << c.minutes;
}

TEST(AboutDlg, ShowsProductVersionLinksAndRunTime) {
    QTemporaryDir tmp;
    CIni withVita(tmp.filePath("IC7000VYX.ini"));
    withVita.WriteInt("CurrentSet", "Vita", 1500);
    CIni empty(tmp.filePath("none.ini"));
    struct Case { const CIni* ini; const char* runTime; };
    // The run time comes from CurrentSet/Vita in the given ini. A file without that key shows "0 -
    // 00:00".
    for (const Case c : {Case{&withVita, "1 - 01:00"}, Case{&empty, "0 - 00:00"}}) {
        CAboutDlg about;
        // Entry 0 is joined with the version as "name - version". Entry 1 fills the second line,
        // entry 3 becomes a mailto link, and entry 10 the web link.
        about.productTexts = QStringList{"IC7000VYX", "Second line", "", "op@example.org", "", "", "", "", "", "",
                                         "https://example.org/", "https://example.org/forum"};
        about.versionText = "1.2.3";
        about.ini = c.ini;
        QString product, second, runTime, mail, web;
        whenModal([&](QDialog* d) {
            auto* dlg = static_cast<CAboutDlg*>(d);
            product = dlg->GetDlgItemText(1096);
            second = dlg->GetDlgItemText(1097);
            runTime = dlg->GetDlgItemText(1101);
            mail = dlg->GetDlgItemText(1098);
            web = dlg->GetDlgItemText(1100);
            vyxtest::screenshot(d, "about");
            QTest::keyClick(d, Qt::Key_Escape);
        });
        EXPECT_EQ(about.DoModal(), IDCANCEL);
        EXPECT_EQ(product, "IC7000VYX - 1.2.3");
        EXPECT_EQ(second, "Second line");
        EXPECT_EQ(runTime, loadString(1475) + c.runTime);
        EXPECT_TRUE(mail.contains("href=\"mailto:op@example.org\"")) << qPrintable(mail);
        EXPECT_TRUE(web.contains("href=\"https://example.org/\"")) << qPrintable(web);
    }
}

TEST(AboutDlg, TakesTheMainWindowsCaption) {
    QWidget main;
    main.setWindowTitle("IC7000VYX 1.2.3 - COM1");
    // The main window is registered globally for the dialog to copy its caption from. It is
    // cleared before main goes out of scope.
    CMyFontDialog::SetMainWindow(&main);
    CAboutDlg about;
    QString caption;
    whenModal([&](QDialog* d) {
        caption = d->windowTitle();
        QTest::mouseClick(static_cast<CAboutDlg*>(d)->GetDlgItem(1), Qt::LeftButton);
    });
    EXPECT_EQ(about.DoModal(), IDOK);
    CMyFontDialog::SetMainWindow(nullptr);
    EXPECT_EQ(caption, "IC7000VYX 1.2.3 - COM1");
}

}  // namespace
