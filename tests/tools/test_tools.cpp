// The about page's running time.
#include "tests/integration/FakeMainDialog.h"
#include "tests/support/TestSupport.h"
#include "tools/AboutBox.h"
#include "tools/Utility.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(AboutBox, RunTimeText) {
    const struct { long long minutes; const char* text; } cases[] = {
        {0, "0 - 00:00"}, {59, "0 - 00:59"}, {60, "0 - 01:00"}, {1505, "1 - 01:05"},
        {1439, "0 - 23:59"}, {1440, "1 - 00:00"}, {100 * 1440 + 61, "100 - 01:01"}, {-5, "0 - 00:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(CAboutBox::RunTimeText(c.minutes), QString::fromLatin1(c.text)) << c.minutes;
}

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
    page.ShowRunTime();
    EXPECT_EQ(page.GetDlgItemText(1101), "Total run (Days - Hours:Minutes) : 1 - 01:06");
    vyxtest::screenshot(&page, "about_page");
}

TEST(Utility, PageIsCreatedFromItsTemplate) {
    QWidget parent;
    CUtility page;
    EXPECT_TRUE(page.Create(CUtility::kTemplateId, &parent));
    EXPECT_FALSE(page.isVisible());
}
