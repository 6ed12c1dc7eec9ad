// The about page's running time.
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"
#include "tools/AboutBox.h"
#include "setup/Limiti.h"
#include "tests/controls/ModalHelper.h"
#include "tools/Startup.h"
#include "tools/Utility.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AboutBox, RunTimeText) {
    const struct { long long minutes; const char* text; } cases[] = {
        {0, "0 - 00:00"}, {59, "0 - 00:59"}, {60, "0 - 01:00"}, {1505, "1 - 01:05"},
        {1439, "0 - 23:59"}, {1440, "1 - 00:00"}, {100 * 1440 + 61, "100 - 01:01"}, {-5, "0 - 00:00"}};
    // Each failed comparison is tagged with its minute count, so the case that broke can be seen
    // in the output.
    for (const auto& c : cases)
        EXPECT_EQ(CAboutBox::RunTimeText(c.minutes), QString::fromLatin1(c.text)) << c.minutes;
}

// The label's text comes from CurrentSet/Vita, read once when the page is created and again
// whenever ShowRunTime is called.
TEST(AboutBox, ShowsTheStoredRunningTimeBehindItsLabel) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    main.ini().WriteInt("CurrentSet", "Vita", 1505);
    QWidget parent;
    CAboutBox page;
    page.mainDialog = &main;
    ASSERT_TRUE(page.Create(CAboutBox::kTemplateId, &parent));
    EXPECT_EQ(page.GetDlgItemText(1101), "Total run (Days - Hours:Minutes) : 1 - 01:05");
    // The timer adds a minute and asks for the new text.
    main.ini().WriteInt("CurrentSet", "Vita", 1506);
    // ShowRunTime reads the stored value again, so writing 1506 first is enough to move the label
    // on by one minute.
    page.ShowRunTime();
    EXPECT_EQ(page.GetDlgItemText(1101), "Total run (Days - Hours:Minutes) : 1 - 01:06");
    // The picture is saved for a visual check and asserts nothing.
    vyxtest::screenshot(&page, "about_page");
}

TEST(AboutBox, TitleLinksAndNotice) {
    // The title is the name, " - " and the version, with " BETA n" added for any nonzero Beta
    // value, negative ones included.
    const struct { int beta; const char* title; } cases[] = {
        {0, "IC7000VYX - 1.25.0"}, {3, "IC7000VYX - 1.25.0 BETA 3"}, {-1, "IC7000VYX - 1.25.0 BETA -1"}};
    for (const auto& c : cases) {
        // Each case has its own folder and fake main window, so the Beta value of one case cannot
        // reach the next.
        QTemporaryDir dir;
        vyxtest::FakeMainDialog main(dir.path());
        main.ini().WriteInt("Setup", "Beta", c.beta);
        QWidget parent;
        CAboutBox page;
        page.mainDialog = &main;
        page.versionText = "1.25.0";
        page.noticeText = "Free for amateur radio use";
        page.mailAddress = "op@example.org";
        page.webAddress = "https://example.org/vyx";
        page.forumAddress = "https://example.org/forum";
        ASSERT_TRUE(page.Create(CAboutBox::kTemplateId, &parent));
        EXPECT_EQ(page.GetDlgItemText(1096), QString::fromLatin1(c.title)) << c.beta;
        EXPECT_EQ(page.GetDlgItemText(1097), "Free for amateur radio use");
        // The links and the running time do not depend on Beta, so they are checked in one case
        // only.
        if (c.beta != 3) continue;
        // The links show their address, underlined, and open their target.
        const struct { int id; const char* shown; const char* target; } links[] = {
            {1098, "op@example.org", "mailto:op@example.org"},
            {1100, "https://example.org/vyx", "https://example.org/vyx"},
            {1102, "https://example.org/forum", "https://example.org/forum"}};
        for (const auto& l : links) {
            auto* label = page.DlgItem<QLabel>(l.id);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->openExternalLinks());
            // Only the mail address gains a "mailto:" prefix in its target; the web and forum
            // addresses are used unchanged.
            EXPECT_TRUE(label->text().contains(QStringLiteral("href=\"%1\"").arg(l.target))) << label->text().toStdString();
            EXPECT_TRUE(label->text().contains("underline"));
            EXPECT_TRUE(label->text().contains(QStringLiteral(">%1</a>").arg(l.shown)));
        }
        // No Vita value was written in this folder, so the running time reads as zero.
        EXPECT_EQ(page.GetDlgItemText(1101), "Total run (Days - Hours:Minutes) : 0 - 00:00");
    }
}

TEST(Utility, PageIsCreatedFromItsTemplate) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    main.ini().WriteInt("Setup", "QuickSet", 0);
    main.ini().WriteInt("Setup", "PTT", 1);
    QWidget parent;
    CUtility page;
    page.mainDialog = &main;
    EXPECT_TRUE(page.Create(CUtility::kTemplateId, &parent));
    // Create builds the page without showing it.
    EXPECT_FALSE(page.isVisible());
    // The show boxes follow the settings (missing means shown); the print jobs start unticked.
    EXPECT_FALSE(page.DlgItem<QAbstractButton>(1210)->isChecked());
    EXPECT_TRUE(page.DlgItem<QAbstractButton>(1211)->isChecked());
    EXPECT_TRUE(page.DlgItem<QAbstractButton>(1212)->isChecked());
    // The four print job boxes start unticked, whatever the settings hold.
    for (int id : {1128, 1133, 1129, 1131}) EXPECT_FALSE(page.DlgItem<QAbstractButton>(id)->isChecked()) << id;
    EXPECT_TRUE(page.GetDlgItem(1132)->isHidden());
}

TEST(Utility, ButtonsOpenTheLimitsAndTheStartupPrograms) {
    QTemporaryDir dir;
    vyxtest::FakeMainDialog main(dir.path());
    // Every message box is answered with IDYES, so a confirmation cannot block the clicks.
    vyxtest::MessageBoxRecorder boxes(6 /* IDYES */);
    QWidget parent;
    CUtility page;
    page.mainDialog = &main;
    ASSERT_TRUE(page.Create(CUtility::kTemplateId, &parent));
    const struct { int button; const char* dialog; } cases[] = {{1050, "CLimiti"}, {1028, "CStartup"}};
    for (const auto& c : cases) {
        QString opened;
        vyx::MainDialogHost* host = nullptr;
        // The handler runs when the next modal dialog opens: it records the dialog's class and the
        // main window it was given, then ends it with done(2) so that click can return.
        vyxtest::whenModal([&](QDialog* d) {
            opened = QString::fromLatin1(d->metaObject()->className());
            if (auto* l = qobject_cast<CLimiti*>(d)) host = l->mainDialog;
            if (auto* s = qobject_cast<CStartup*>(d)) host = s->mainDialog;
            d->done(2);
        });
        // click returns only after the modal dialog has ended, so opened and host are set before
        // they are checked.
        page.DlgItem<QAbstractButton>(c.button)->click();
        EXPECT_EQ(opened, QString::fromLatin1(c.dialog));
        // The dialog must be handed the same main window as the page that opened it.
        EXPECT_EQ(host, &main) << c.dialog;
    }
}
