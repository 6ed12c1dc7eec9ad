// Tooltips with texts by string id, translated, shown only while tooltips are on.
#include "shared/ToolTipLoc.h"

#include "shared/Language.h"
#include "resources/StringTable.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHelpEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

// The first plain text of the program's string table.
bool anyString(int* id, QString* text) {
    // Walks every block of the string table in order and returns the first entry that is not empty
    // and has no backslash, double quote or line break, since that text is later written between
    // quotes on a single line of a language file; false when no entry qualifies.
    std::size_t blocks = 0;
    const vyx::StringBlock* all = vyx::stringBlocks(&blocks);
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t i = 0; i < all[b].count; ++i) {
            // Entries are read as Latin-1, the same encoding the language file below is written in
            // with toLatin1.
            const QString t = QString::fromLatin1(all[b].entries[i].text);
            if (!t.isEmpty() && !t.contains('\\') && !t.contains('"') && !t.contains('\n')) {
                *id = all[b].entries[i].id;
                *text = t;
                return true;
            }
        }
    return false;
}

void hover(QWidget* w) {
    // A tooltip help event at local point (2, 2), with its screen point, is what a widget gets
    // when the pointer rests on it.
    QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &e);
}

class ToolTipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The font is set before Create, so the font test can see that the tip keeps this 15-point
        // size.
        dialog.setFont(QFont("DejaVu Sans", 15));
        button = new QPushButton("Band", &dialog);
        dialog.show();
    }
    void TearDown() override {
        // Whether tooltips are on is set through a static call, so it is set back on here for the
        // next test, and any tip left showing is hidden.
        CToolTipLoc::SetToolTipsOn(true);
        QToolTip::hideText();
    }
    QDialog dialog;
    QPushButton* button = nullptr;
    CLanguage lang;
};

TEST_F(ToolTipTest, ToolTextsComeFromTheStringTableAndAreTranslated) {
    int id = 0;
    QString english;
    if (!anyString(&id, &english)) GTEST_SKIP() << "the string table is still empty";
    CToolTipLoc tips;
    EXPECT_FALSE(tips.AddTool(button, id)) << "no tool before Create";
    ASSERT_TRUE(tips.Create(&dialog, &lang, 0x40));
    ASSERT_TRUE(tips.AddTool(button, id));
    EXPECT_EQ(tips.ToolText(button), english) << "inactive table: the string-table text";

    QTemporaryDir dir;
    QFile f(dir.filePath("it.lng"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The language file is the marker line and then one "text"="translation" line for each text,
    // with CR LF endings.
    f.write(CLanguage::Marker().toLatin1() + "\r\n\"" + english.toLatin1() + "\"=\"Tradotto\"\r\n\"Band\"=\"Banda\"\r\n");
    f.close();
    // Load returns 0 when the file is read.
    ASSERT_EQ(lang.Load(f.fileName(), false), 0);
    EXPECT_EQ(tips.ToolText(button), english) << "a tool keeps the text it was added with";
    // Only adding the tool again picks up the translation that was loaded.
    ASSERT_TRUE(tips.AddTool(button, id));
    EXPECT_EQ(tips.ToolText(button), "Tradotto");
    ASSERT_TRUE(tips.AddToolText(button, "Band"));
    EXPECT_EQ(tips.ToolText(button), "Banda");
    ASSERT_TRUE(tips.AddTool(button, 987654321));
    EXPECT_EQ(tips.ToolText(button), "") << "an unknown id gives an empty tool";
}

TEST_F(ToolTipTest, TipsShowOnlyWhileTooltipsAreOnInTheDialogsFont) {
    CToolTipLoc tips;
    ASSERT_TRUE(tips.Create(&dialog, &lang, 0x40));
    EXPECT_EQ(tips.Style(), 0u) << "the program's build always creates with style 0";
    // The dialog's font changes after Create, so the tip must still use the 15-point font it was
    // created with.
    dialog.setFont(QFont("DejaVu Sans", 20));  // changed after Create: the tip keeps the old font
    ASSERT_TRUE(tips.AddToolText(button, "Band up"));
    EXPECT_TRUE(tips.HasOwnFont());
    EXPECT_EQ(tips.Font().pointSize(), 15);

    // With tooltips off, the help event shows nothing even though the button has a tool.
    CToolTipLoc::SetToolTipsOn(false);
    hover(button);
    EXPECT_FALSE(QToolTip::isVisible());

    CToolTipLoc::SetToolTipsOn(true);
    hover(button);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "Band up");
    EXPECT_EQ(QToolTip::font().pointSize(), 15);
}

TEST_F(ToolTipTest, CreateNeedsAParentAndDeletedToolsAreForgotten) {
    CToolTipLoc tips;
    EXPECT_FALSE(tips.Create(nullptr, &lang, 0));
    ASSERT_TRUE(tips.Create(&dialog, &lang, 0));
    auto* gone = new QPushButton("x", &dialog);
    ASSERT_TRUE(tips.AddToolText(gone, "tip"));
    // The widget is deleted while it is still a tool; hovering the other button, which has no
    // tool, must show nothing.
    delete gone;
    hover(button);  // no tool: nothing shown, nothing touched
    EXPECT_FALSE(QToolTip::isVisible());
}

}  // namespace
