// The dialog base: widgets from the dialog tables, fonts, modal results, keys, F1 help.
#include "controls/DialogBuilder.h"
#include "controls/MyFontDialog.h"
#include "controls/TabPageSSL.h"
#include "platform/WinTypes.h"
#include "resources/DialogTable.h"

#include "TestSupport.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QIntValidator>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDial>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace vyx;

namespace {

// The table covers each kind the builder knows, and its flags set up the edge cases checked below.
// DS_GROUPSTART on 12 and 14 splits the four radios into two groups of two. Item 23 names a class
// that no factory is registered for. Item 26 carries tooltip id 77. The IDC_STATIC label is built
// but cannot be looked up by id.
const DialogItem kItems[] = {
    {10, "button", "&Apply", 0, 5, 5, 50, 14, nullptr, DS_NONE},
    {1, "defbutton", "OK", 0, 60, 5, 50, 14, nullptr, DS_NONE},
    {11, "check", "Check", 0, 5, 25, 50, 10, nullptr, DS_NONE},
    {12, "radio", "R1", 0, 5, 40, 30, 10, nullptr, DS_GROUPSTART},
    {13, "radio", "R2", 0, 40, 40, 30, 10, nullptr, DS_NONE},
    {14, "radio", "R3", 0, 75, 40, 30, 10, nullptr, DS_GROUPSTART},
    {15, "radio", "R4", 0, 110, 40, 30, 10, nullptr, DS_NONE},
    {16, "edit", "text", 0, 5, 55, 60, 12, nullptr, DS_READONLY},
    {17, "edit", "a\nb", 0, 70, 55, 60, 30, nullptr, DS_MULTILINE},
    {18, "dropdown", "", 0, 5, 90, 60, 80, "zulu\nalpha\nmike", DS_SORTED},
    {19, "combo", "typed", 0, 70, 90, 60, 80, "one\ntwo", DS_NONE},
    {20, "list", "", 0, 5, 110, 60, 30, "b\na", DS_SORTED},
    {21, "slider", "", 0, 70, 110, 10, 40, nullptr, DS_VERTICAL},
    {22, "custom:CTestKnob", "", 0, 90, 110, 20, 20, nullptr, DS_NONE},
    {23, "custom:CNobodyMadeThis", "", 0, 115, 110, 20, 20, nullptr, DS_NONE},
    {24, "group", "Group", 0, 0, 0, 150, 160, nullptr, DS_NONE},
    {25, "static", "hidden", 0, 5, 150, 40, 8, nullptr, DS_HIDDEN},
    {26, "edit", "", 77, 50, 150, 40, 12, nullptr, DS_DISABLED},
    {IDC_STATIC, "static", "label", 0, 100, 150, 40, 8, nullptr, DS_NONE},
};
// The item count is derived from the array (19 here), so adding an item needs no other edit. The
// size 160 by 170 is in dialog units, which the geometry test maps through the font.
const DialogTemplate kTemplate = {9001, "Test caption", 160, 170, "MS Shell Dlg", 8, kItems,
                                  sizeof(kItems) / sizeof(kItems[0])};

// Pairs an item id with the exact class name expected. The comparison uses metaObject, so a
// subclass of the expected widget would not match.
struct KindCase {
    int id;
    const char* className;
};

}  // namespace

// The factory for CTestKnob must be registered before buildDialog runs. Item 23's class has no
// factory, and the test expects a plain QFrame that keeps the class name in its "vyxClass"
// property.
TEST(DialogBuilder, EveryKindBecomesItsWidgetFoundById) {
    registerControlFactory("CTestKnob", [](QWidget* parent, const DialogItem&) { return new QDial(parent); });
    QWidget dlg;
    buildDialog(&dlg, kTemplate);
    EXPECT_EQ(dlg.windowTitle(), "Test caption");
    const KindCase cases[] = {
        {10, "QPushButton"}, {1, "QPushButton"},  {11, "QCheckBox"}, {12, "QRadioButton"},
        {16, "QLineEdit"},   {17, "QPlainTextEdit"}, {18, "QComboBox"}, {19, "QComboBox"},
        {20, "QListWidget"}, {21, "QSlider"},     {22, "QDial"},     {23, "QFrame"},
        {24, "QGroupBox"},   {25, "QLabel"},      {26, "QLineEdit"},
    };
    for (const KindCase& c : cases) {
        QWidget* w = findControl(&dlg, c.id);
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_STREQ(w->metaObject()->className(), c.className) << c.id;
        EXPECT_EQ(controlId(w), c.id);
    }
    // The IDC_STATIC label exists but is not findable, and an id absent from the table (999) also
    // yields null.
    EXPECT_EQ(findControl(&dlg, IDC_STATIC), nullptr);
    EXPECT_EQ(findControl(&dlg, 999), nullptr);

    EXPECT_TRUE(qobject_cast<QPushButton*>(findControl(&dlg, 1))->isDefault());
    EXPECT_FALSE(qobject_cast<QPushButton*>(findControl(&dlg, 10))->isDefault());
    EXPECT_TRUE(qobject_cast<QLineEdit*>(findControl(&dlg, 16))->isReadOnly());
    // DS_SORTED reorders "zulu\nalpha\nmike" to alpha, mike, zulu, so index 0 is alpha and index 2
    // is zulu.
    auto* sorted = qobject_cast<QComboBox*>(findControl(&dlg, 18));
    ASSERT_EQ(sorted->count(), 3);
    EXPECT_EQ(sorted->itemText(0), "alpha");
    EXPECT_EQ(sorted->itemText(2), "zulu");
    auto* editable = qobject_cast<QComboBox*>(findControl(&dlg, 19));
    EXPECT_TRUE(editable->isEditable());
    // An editable combo takes the item text as its current text, even though "typed" is neither of
    // its entries "one" and "two".
    EXPECT_EQ(editable->currentText(), "typed");
    EXPECT_FALSE(qobject_cast<QComboBox*>(findControl(&dlg, 18))->isEditable());
    // The list "b\na" is sorted as well, so its first row is "a".
    EXPECT_EQ(qobject_cast<QListWidget*>(findControl(&dlg, 20))->item(0)->text(), "a");
    EXPECT_EQ(qobject_cast<QSlider*>(findControl(&dlg, 21))->orientation(), Qt::Vertical);
    EXPECT_TRUE(findControl(&dlg, 25)->isHidden());
    EXPECT_FALSE(findControl(&dlg, 26)->isEnabled());
    // The item's tooltip id is kept as a property, not turned into text at this point.
    EXPECT_EQ(findControl(&dlg, 26)->property("vyxTooltipId").toInt(), 77);
    EXPECT_EQ(findControl(&dlg, 23)->property("vyxClass").toString(), "CNobodyMadeThis");
}

// Runs at 8 and 14 points, so a builder that ignored the font would fail at one of them. The
// expected rectangles come from the same dialogUnitsFor mapping, not from fixed pixels.
TEST(DialogBuilder, GeometryFollowsDialogUnitsOfTheFont) {
    for (int points : {8, 14}) {
        QWidget dlg;
        QFont f = dlg.font();
        f.setPointSize(points);
        dlg.setFont(f);
        buildDialog(&dlg, kTemplate);
        const DialogUnits u = dialogUnitsFor(dlg.font());
        EXPECT_EQ(findControl(&dlg, 10)->geometry(), u.map(5, 5, 50, 14)) << points;
        EXPECT_EQ(findControl(&dlg, 11)->geometry(), u.map(5, 25, 50, 10)) << points;
        EXPECT_EQ(dlg.size(), u.map(0, 0, 160, 170).size()) << points;
        // A combo box keeps its own height, not that of its drop-down list.
        EXPECT_LT(findControl(&dlg, 18)->height(), u.map(0, 0, 60, 80).height());
    }
    // Compares two fonts directly: the larger point size must give larger base units in both
    // directions.
    QFont small, big;
    small.setPointSize(8);
    big.setPointSize(16);
    EXPECT_GT(dialogUnitsFor(big).baseX, dialogUnitsFor(small).baseX);
    EXPECT_GT(dialogUnitsFor(big).baseY, dialogUnitsFor(small).baseY);
}

// Clicking 14 after 12 leaves 12 checked, because 14 starts a new group. Clicking 13 then unchecks
// 12, which shares its group, but leaves 14 checked.
TEST(DialogBuilder, RadioGroupsStartAtTheirMark) {
    QWidget dlg;
    buildDialog(&dlg, kTemplate);
    auto radio = [&](int id) { return qobject_cast<QRadioButton*>(findControl(&dlg, id)); };
    radio(12)->click();
    radio(14)->click();
    EXPECT_TRUE(radio(12)->isChecked());  // other group
    radio(13)->click();
    EXPECT_FALSE(radio(12)->isChecked());
    EXPECT_TRUE(radio(14)->isChecked());
}

// Every rectangle and the template size are zero, so the builder must place the controls itself.
// show() runs first so the layout assigns geometry before positions are read.
TEST(DialogBuilder, WithoutRectanglesControlsAreLaidOut) {
    const DialogItem items[] = {
        {IDC_STATIC, "static", "Name", 0, 0, 0, 0, 0, nullptr, DS_NONE},
        {5, "edit", "", 0, 0, 0, 0, 0, nullptr, DS_NONE},
        {1, "button", "OK", 0, 0, 0, 0, 0, nullptr, DS_NONE},
        {2, "button", "Cancel", 0, 0, 0, 0, 0, nullptr, DS_NONE},
    };
    // A null font name with size 0 exercises the path where the template names no font.
    const DialogTemplate t = {9002, "Laid out", 0, 0, nullptr, 0, items, 4};
    QWidget dlg;
    buildDialog(&dlg, t);
    dlg.show();
    QWidget* edit = findControl(&dlg, 5);
    QWidget* ok = findControl(&dlg, 1);
    QWidget* cancel = findControl(&dlg, 2);
    EXPECT_GT(edit->width(), 0);
    // Equal y and no overlap mean the two buttons sit side by side in one row, below the edit.
    EXPECT_EQ(ok->y(), cancel->y());       // one row of buttons
    EXPECT_GT(ok->y(), edit->y());         // below the edit
    EXPECT_FALSE(ok->geometry().intersects(cancel->geometry()));
}

// ---- CMyFontDialog ------------------------------------------------------------------------

namespace {

// Runs `action` on the modal dialog once it is up; should the dialog still be open 3 s later,
// it is ended with -99 so that a failing test cannot hang.
void whenModal(std::function<void(QWidget*)> action) {
    // The zero-delay timer fires only once DoModal's event loop is running, so the active modal
    // widget is the dialog by then. If no modal widget is up, the action is skipped.
    QTimer::singleShot(0, [action] {
        QPointer<QWidget> m = QApplication::activeModalWidget();
        if (!m) return;
        // The guard timer's context is the dialog, so the timer goes away with it. done(-99) runs
        // only if the dialog still exists and is visible.
        QTimer::singleShot(3000, m, [m] {
            if (auto* d = qobject_cast<QDialog*>(m.data()); d && d->isVisible()) d->done(-99);
        });
        action(m);
    });
}

// Derives from the dialog base to count OnInitDialog calls and to bind command 1004 to ending with
// 1234. This lets the tests tell a handled button apart from the built-in OK and Cancel results.
class LanguageLikeDialog : public CMyFontDialog {
public:
    LanguageLikeDialog() : CMyFontDialog(101, nullptr) {}
    int inits = 0;
    // Starts at 101, the template id. The tests set it to 230 or 0 to check that F1 uses this
    // value and that 0 means no help.
    int helpContext = 101;

protected:
    bool OnInitDialog() override {
        ++inits;
        // The handler is bound again in each OnInitDialog, so a rebuilt dialog keeps it; the
        // run-twice test expects inits to reach 2.
        onCommand(1004, [this] { EndDialog(1234); });
        return true;
    }
    int HelpContextId() const override { return helpContext; }
};

}  // namespace

// Template 31999 is not in the table: DoModal returns -1 without showing anything, and Create
// returns false.
TEST(MyFontDialog, UnknownTemplateGivesMinusOne) {
    CMyFontDialog dlg(31999, nullptr);
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.Create(31999, nullptr));
}

// Each case gets a fresh dialog built from template 101. Control 1004 is the button bound to 1234,
// and 1003 is the control that the enter case calls the list.
TEST(MyFontDialog, ResultsOfButtonsKeysAndCloseBox) {
    struct Case {
        const char* what;
        std::function<void(QWidget*)> act;
        int expected;
    };
    const Case cases[] = {
        {"button with a handler", [](QWidget* d) { QTest::mouseClick(static_cast<CMyFontDialog*>(d)->GetDlgItem(1004), Qt::LeftButton); }, 1234},
        {"escape", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, IDCANCEL},
        {"close box", [](QWidget* d) { d->close(); }, IDCANCEL},
        // No default button and focus on the list: Enter is the OK command.
        {"enter", [](QWidget* d) { static_cast<CMyFontDialog*>(d)->GetDlgItem(1003)->setFocus(); QTest::keyClick(d, Qt::Key_Return); }, IDOK},
        {"enter on a focused button", [](QWidget* d) { static_cast<CMyFontDialog*>(d)->GetDlgItem(1004)->setFocus(); QTest::keyClick(d, Qt::Key_Return); }, 1234},
    };
    for (const Case& c : cases) {
        LanguageLikeDialog dlg;
        whenModal(c.act);
        // inits staying at 1 shows that one DoModal initializes the dialog exactly once.
        EXPECT_EQ(dlg.DoModal(), c.expected) << c.what;
        EXPECT_EQ(dlg.inits, 1) << c.what;
    }
}

// On its first run the dialog takes the owner's 14-point font and keeps it. After the owner moves
// to 20 points, the second run still shows 14, and the controls are rebuilt rather than added a
// second time.
TEST(MyFontDialog, RunTwiceBuildsAgainAndKeepsItsFont) {
    QWidget owner;
    QFont f = owner.font();
    f.setPointSize(14);
    owner.setFont(f);
    // SetMainWindow is static, so it is reset to null at the end; otherwise the owner would carry
    // over into later tests.
    CMyFontDialog::SetMainWindow(&owner);
    LanguageLikeDialog dlg;
    int seen = 0;
    whenModal([&](QWidget* d) { seen = d->font().pointSize(); static_cast<QDialog*>(d)->done(5); });
    EXPECT_EQ(dlg.DoModal(), 5);
    EXPECT_EQ(seen, 14);  // the owner's font
    EXPECT_EQ(dlg.fontSize(), 14);

    f.setPointSize(20);
    owner.setFont(f);
    whenModal([&](QWidget* d) { seen = d->font().pointSize(); static_cast<QDialog*>(d)->done(6); });
    EXPECT_EQ(dlg.DoModal(), 6);
    EXPECT_EQ(seen, 14);  // still the font it took first
    EXPECT_EQ(dlg.inits, 2);
    ASSERT_NE(dlg.GetDlgItem(1003), nullptr);
    EXPECT_EQ(dlg.findChildren<QComboBox*>().size(), 1);  // rebuilt, not doubled
    CMyFontDialog::SetMainWindow(nullptr);
}

// An empty face or a zero size is rejected and leaves fontSize at 0. With no owner, the reported
// size falls back to 8.
TEST(MyFontDialog, SetDialogFontAndWhatItReports) {
    CMyFontDialog dlg(101, nullptr);
    EXPECT_FALSE(dlg.SetDialogFont("", 12));
    EXPECT_FALSE(dlg.SetDialogFont("DejaVu Serif", 0));
    EXPECT_EQ(dlg.fontSize(), 0);
    // No owner window at all: 8 points.
    EXPECT_EQ(dlg.GetDialogFontSize(), 8);

    // A valid face and size are reported at once and then applied to the window by Create.
    EXPECT_TRUE(dlg.SetDialogFont("DejaVu Serif", 12));
    EXPECT_EQ(dlg.GetDialogFontFace(), "DejaVu Serif");
    EXPECT_EQ(dlg.GetDialogFontSize(), 12);
    ASSERT_TRUE(dlg.Create(101, nullptr));
    EXPECT_EQ(dlg.font().pointSize(), 12);
    EXPECT_EQ(dlg.font().family(), "DejaVu Serif");

    // A one-letter stored face is no face: the window's own is reported.
    CMyFontDialog one(101, nullptr);
    // A one-letter face is accepted when set but not reported afterwards: GetDialogFontFace gives
    // the window's family instead, while the size 9 is kept.
    EXPECT_TRUE(one.SetDialogFont("X", 9));
    ASSERT_TRUE(one.Create(101, nullptr));
    EXPECT_EQ(one.GetDialogFontFace(), one.font().family());
    EXPECT_EQ(one.GetDialogFontSize(), 9);
}

// With no chosen font and no owner, Create applies the template's 8 points and its caption.
TEST(MyFontDialog, TemplateFontWhenNothingChosen) {
    CMyFontDialog dlg(101, nullptr);
    ASSERT_TRUE(dlg.Create(101, nullptr));
    EXPECT_EQ(dlg.font().pointSize(), 8);  // the template's own size
    EXPECT_EQ(dlg.windowTitle(), "IC7000VYX - Select Language");
}

// The URL handler catches what QDesktopServices would open, so the test can inspect it. The help
// file must exist, hence the empty file written into a temporary directory.
TEST(MyFontDialog, F1OpensTheHelpFileAtTheContext) {
    vyxtest::UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QTemporaryDir helpDir;
    const QString help = helpDir.filePath("IC7000VYX.html");
    QFile(help).open(QIODevice::WriteOnly);
    CMyFontDialog::SetHelpFile(help);
    LanguageLikeDialog dlg;
    dlg.helpContext = 230;
    ASSERT_TRUE(dlg.Create(101, nullptr));
    dlg.show();
    // F1 on a child control reaches the dialog, which opens the help file with the context id as
    // the URL fragment (230 here). The dialog stays open afterwards.
    QTest::keyClick(dlg.GetDlgItem(1003), Qt::Key_F1);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile(), help);
    EXPECT_EQ(catcher.urls[0].fragment(), "230");
    EXPECT_TRUE(dlg.isVisible());

    // A window without help of its own leaves F1 alone.
    dlg.helpContext = 0;
    // With context 0, the catcher still holds a single URL, so nothing new was opened.
    QTest::keyClick(&dlg, Qt::Key_F1);
    EXPECT_EQ(catcher.urls.size(), 1);

    // A help file that is not there: the user is told which one, nothing is opened.
    {
        vyxtest::MessageBoxRecorder boxes;
        // For a missing file, exactly one message box appears and names the file, and the URL
        // count stays at 1.
        CMyFontDialog::SetHelpFile(helpDir.filePath("Missing.html"));
        dlg.helpContext = 230;
        QTest::keyClick(&dlg, Qt::Key_F1);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_TRUE(boxes.boxes[0].text.contains("Missing.html")) << boxes.boxes[0].text.toStdString();
        EXPECT_EQ(catcher.urls.size(), 1);
    }

    // No help file named: nothing to open.
    CMyFontDialog::SetHelpFile(QString());
    // OpenHelp is static and returns false when no help file is set.
    EXPECT_FALSE(CMyFontDialog::OpenHelp(101));
    QDesktopServices::unsetUrlHandler("file");
}

// A queued call runs only when events are processed, and PumpMessages must process them without
// any modal loop.
TEST(MyFontDialog, PumpMessagesRunsWhatWaits) {
    CMyFontDialog dlg(101, nullptr);
    bool ran = false;
    QMetaObject::invokeMethod(&dlg, [&] { ran = true; }, Qt::QueuedConnection);
    dlg.PumpMessages();
    EXPECT_TRUE(ran);
}

// Text set by id replaces the previous text. Control 1000 is set twice, so the screenshot shows
// "Abort".
TEST(MyFontDialog, ItemTextsByIdAndScreenshot) {
    CMyFontDialog dlg(101, nullptr);
    ASSERT_TRUE(dlg.Create(101, nullptr));
    EXPECT_EQ(dlg.GetDlgItemText(1004), "Ok");
    dlg.SetDlgItemText(1000, "Stop");
    EXPECT_EQ(dlg.GetDlgItemText(1000), "Stop");
    dlg.SetDlgItemText(1000, "Abort");
    dlg.show();
    vyxtest::screenshot(&dlg, "dialog_101_select_language");
}

// ---- CTabPageSSL --------------------------------------------------------------------------

namespace {
// Records each command id before passing it to the base, so tests can see whether a page forwarded
// it. Built with the default constructor, it has no controls of its own.
class HostDialog : public CMyFontDialog {
public:
    HostDialog() : CMyFontDialog() {}
    QList<int> commands;
    bool OnCommand(int id, int code) override {
        commands.append(id);
        return CMyFontDialog::OnCommand(id, code);
    }
};
}  // namespace

// The page is a child widget, not a window. Escape, Return and reject() all leave both the page
// and its host visible.
TEST(TabPageSSL, IsAChildThatIgnoresEnterAndEscape) {
    HostDialog host;  // a window of its own, without controls
    host.show();
    CTabPageSSL page(101, &host);
    ASSERT_TRUE(page.Create(101, &host));
    EXPECT_FALSE(page.isWindow());
    EXPECT_EQ(page.parentWidget(), &host);
    page.show();
    QTest::keyClick(&page, Qt::Key_Escape);
    QTest::keyClick(&page, Qt::Key_Return);
    page.reject();
    EXPECT_TRUE(page.isVisible());
    EXPECT_TRUE(host.isVisible());
    // The page's controls are its own, not the host's.
    EXPECT_NE(page.GetDlgItem(1004), nullptr);
    EXPECT_EQ(host.GetDlgItem(1004), nullptr);
}

// A command bound on the page stays on the page. Only with forwardCommands set does a click on
// 1000, which has no page handler, reach the host's OnCommand.
TEST(TabPageSSL, CommandsReachTheParentOnlyWhenForwarded) {
    HostDialog host;
    CTabPageSSL page(101, &host);
    ASSERT_TRUE(page.Create(101, &host));
    page.show();
    int own = 0;
    page.onCommand(1004, [&] { ++own; });
    QTest::mouseClick(page.GetDlgItem(1004), Qt::LeftButton);
    EXPECT_EQ(own, 1);
    EXPECT_TRUE(host.commands.isEmpty());
    page.forwardCommands = true;
    QTest::mouseClick(page.GetDlgItem(1000), Qt::LeftButton);
    EXPECT_EQ(host.commands, QList<int>({1000}));
}


// Every one-line text field of the program's dialogs (and the text of every editable list) holds
// one line: a text with a line break or a tab pasted into it, or set by the program, shows a blank
// in each such place. Its text goes into a line of a data file or a setting.
TEST(DialogBuilder, EveryOneLineFieldTurnsPastedLineBreaksIntoBlanks) {
    // Each line break or tab character becomes one blank. So CR LF gives two blanks, NEL and
    // U+2028 give one each, and the trailing separator leaves a trailing blank.
    const struct {
        const char* what;
        const char* pasted;
        const char* shows;
    } pastes[] = {
        {"LF", "one\ntwo", "one two"}, {"CR LF", "one\r\ntwo", "one  two"}, {"CR", "one\rtwo", "one two"},
        {"TAB", "one\ttwo", "one two"}, {"NEL and a line separator", "one\u0085two\u2028", "one two "},
    };
    // dialogTemplates fills count and returns the whole table, so every dialog of the program is
    // checked, not only the test template.
    std::size_t count = 0;
    QStringList fields;
    const DialogTemplate* const* templates = dialogTemplates(&count);
    for (std::size_t t = 0; t < count; ++t) {
        QWidget dlg;
        buildDialog(&dlg, *templates[t]);
        QList<QLineEdit*> edits;
        // Not the number fields, nor the text of a date, time or number box.
        for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
            if (!e->isReadOnly() && !qobject_cast<const QIntValidator*>(e->validator()) &&
                !qobject_cast<QAbstractSpinBox*>(e->parentWidget()))
                edits << e;
        // Fields are recorded as "templateId/objectName" so the final loop can confirm that known
        // fields were reached.
        for (QLineEdit* e : edits) {
            fields << QStringLiteral("%1/%2").arg(templates[t]->id).arg(e->objectName());
            for (const auto& p : pastes) {
                e->clear();
                // Both paths are checked after clearing: a paste through the clipboard, and
                // setText as the program would call it.
                QApplication::clipboard()->setText(QString::fromUtf8(p.pasted));
                e->paste();
                EXPECT_EQ(e->text(), QString::fromUtf8(p.shows))
                    << "dialog " << templates[t]->id << ", field " << e->objectName().toStdString() << " "
                    << e->parentWidget()->metaObject()->className() << ", " << p.what;
                // setText replaces the whole text, so no clear is needed before it.
                e->setText(QString::fromUtf8(p.pasted));
                EXPECT_EQ(e->text(), QString::fromUtf8(p.shows)) << "dialog " << templates[t]->id << ", set, " << p.what;
            }
        }
    }
    // Among them the descriptions of a quick set, a split preset, a sked, a scan preset and a memory,
    // the plug-in manager's and the start-up editor's fields.
    for (const char* field : {"4005/1103", "144/1068", "227/1153", "322/1056", "230/1075", "278/1111", "278/1219",
                              "278/1223", "272/1219", "272/1223", "272/1220"})
        EXPECT_TRUE(fields.contains(QLatin1String(field))) << field << " is not among " << fields.join(' ').toStdString();
}
