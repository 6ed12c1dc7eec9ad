// The DTCS, duplex-offset and list pickers, driven through their controls.
#include "memories/MemoryPickers.h"

#include "memories/DlgMem.h"

#include "controls/NumEdit.h"
#include "platform/WinTypes.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs a modal dialog; `act` runs once the dialog is up.
int runModal(CMyFontDialog& dialog, std::function<void()> act) {
    // A zero-delay single shot only fires once DoModal's event loop runs, so act sees a dialog
    // that is already up. Because the dialog is the context, the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, &dialog, [act] { act(); });
    return dialog.DoModal();
}

}  // namespace

// Button 1112, labelled 023, is checked and both polarity combos show N. The value ends as 023-NN
// even though the dialog is cancelled.
TEST(DtcsSelect, EmptyValueShowsCode023AndNormalPolarities) {
    vyx::registerMemoryControls();
    CDtcsSelect dlg;
    const int result = runModal(dlg, [&] {
        EXPECT_TRUE(dlg.DlgItem<QAbstractButton>(1112)->isChecked());
        EXPECT_EQ(dlg.DlgItem<QAbstractButton>(1112)->text(), "023");
        EXPECT_EQ(dlg.DlgItem<QAbstractButton>(1215)->text(), "754");
        EXPECT_FALSE(dlg.DlgItem<QAbstractButton>(1113)->isChecked());
        EXPECT_EQ(dlg.DlgItem<QComboBox>(1285)->currentText(), "N");
        EXPECT_EQ(dlg.DlgItem<QComboBox>(1286)->currentText(), "N");
        vyxtest::screenshot(&dlg, "memories_dtcs_select");
        dlg.reject();
    });
    EXPECT_EQ(result, vyx::IDCANCEL);
    EXPECT_EQ(dlg.value, "023-NN");
}

// A code button closes with IDOK and joins its own label to the polarities currently shown.
// Setting combo 1285 to R before clicking 754 gives 754-RN, so combo 1285 supplies the first
// letter.
TEST(DtcsSelect, CodeButtonKeepsThePolaritiesShown) {
    struct Case { const char* given; int button; const char* txPolarity; const char* picked; };
    const Case cases[] = {
        {"754-RN", 1112, nullptr, "023-RN"},
        {"023-NN", 1215, "R", "754-RN"},
        {"131-NR", 1140, nullptr, nullptr},  // filled below from the label
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        CDtcsSelect dlg;
        dlg.value = c.given;
        QString label;
        const int result = runModal(dlg, [&] {
            if (c.txPolarity) dlg.DlgItem<QComboBox>(1285)->setCurrentText(c.txPolarity);
            auto* b = dlg.DlgItem<QAbstractButton>(c.button);
            label = b->text();
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(result, vyx::IDOK);
        // The third case has no fixed expectation: it is the label read at click time plus the NR
        // from the given value.
        EXPECT_EQ(dlg.value, c.picked ? QString(c.picked) : label + "-NR");
    }
}

// The field starts at offsetKhz 5, and typing replaces the selected text. As digits are typed, the
// field groups thousands with a dot, so 9999 shows as 9.999. Values 1 to 9999 close with IDOK and
// no message. Values 0 and 10000 leave the dialog open after OK with one error box quoting the
// shown text, and the test then cancels.
TEST(DupSet, AcceptsOneTo9999Khz) {
    vyx::registerMemoryControls();
    // The message names the field's text as the field shows it, digits grouped.
    struct Case { const char* typed; bool accepted; int offset; const char* shown; };
    const Case cases[] = {{"600", true, 600, "600"}, {"1", true, 1, "1"}, {"9999", true, 9999, "9.999"},
                          {"10000", false, 0, "10.000"}, {"0", false, 0, "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        vyxtest::MessageBoxRecorder boxes;
        CDupSet dlg;
        dlg.offsetKhz = 5;
        bool openAfterOk = false;
        const int result = runModal(dlg, [&] {
            auto* field = dlg.DlgItem<CNumEdit>(1103);
            EXPECT_EQ(field->text(), "5");
            field->selectAll();
            QTest::keyClicks(field, c.typed);
            EXPECT_EQ(field->text(), c.shown);
            QTest::mouseClick(dlg.DlgItem<QAbstractButton>(1), Qt::LeftButton);
            // Whether the dialog is still visible right after the click tells if OK was refused.
            openAfterOk = dlg.isVisible();
            if (openAfterOk) dlg.reject();
        });
        if (c.accepted) {
            EXPECT_EQ(result, vyx::IDOK);
            EXPECT_EQ(dlg.offsetKhz, c.offset);
            EXPECT_TRUE(boxes.boxes.isEmpty());
        } else {
            EXPECT_TRUE(openAfterOk);
            EXPECT_EQ(result, vyx::IDCANCEL);
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].text, QString("%1 KHz :  Not valid value for duplex function").arg(c.shown));
            // Only the icon bits of the box type are compared.
            EXPECT_EQ(boxes.boxes[0].type & 0xF0, unsigned(vyx::MB_ICONERROR));
        }
    }
}

// The kind chooses the list, and the value selects the matching entry regardless of letter case.
// Return then stores the entry's own text, so usb becomes USB and tsql becomes TSql.
TEST(Liste, SelectsByPrefixAndReturnsThePickedText) {
    struct Case { int kind; const char* value; const char* selected; };
    const Case cases[] = {
        {1, "CW", "CW"}, {1, "RTTY", "RTTY"}, {1, "usb", "USB"}, {4, "dup+", "DUP+"}, {2, "3", "3"},
        {3, "tsql", "TSql"}, {3, " ", " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + c.value);
        CListe dlg;
        dlg.listKind = c.kind;
        dlg.value = c.value;
        const int result = runModal(dlg, [&] {
            auto* list = dlg.DlgItem<QListWidget>(1329);
            ASSERT_TRUE(list->currentItem());
            EXPECT_EQ(list->currentItem()->text(), c.selected);
            QTest::keyClick(list, Qt::Key_Return);
        });
        EXPECT_EQ(result, vyx::IDOK);
        EXPECT_EQ(dlg.value, c.selected);
    }
}

// Kind 4 lists four entries, and double-clicking SPLIT accepts it. Escape returns IDCANCEL and
// leaves the value untouched. Kind 9 lists nothing, so Return leaves the dialog open until it is
// rejected.
TEST(Liste, DoubleClickPicksAndEscapeKeepsTheValue) {
    CListe dlg;
    dlg.listKind = 4;
    dlg.value = "DUP-";
    int result = runModal(dlg, [&] {
        auto* list = dlg.DlgItem<QListWidget>(1329);
        EXPECT_EQ(list->count(), 4);
        QListWidgetItem* split = list->findItems("SPLIT", Qt::MatchExactly).value(0);
        ASSERT_TRUE(split);
        const QRect r = list->visualItemRect(split);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_EQ(result, vyx::IDOK);
    EXPECT_EQ(dlg.value, "SPLIT");

    CListe other;
    other.listKind = 1;
    other.value = "FM";
    result = runModal(other, [&] { QTest::keyClick(other.DlgItem<QListWidget>(1329), Qt::Key_Escape); });
    EXPECT_EQ(result, vyx::IDCANCEL);
    EXPECT_EQ(other.value, "FM");

    CListe none;  // an unknown kind has nothing to pick
    none.listKind = 9;
    result = runModal(none, [&] {
        EXPECT_EQ(none.DlgItem<QListWidget>(1329)->count(), 0);
        QTest::keyClick(none.DlgItem<QListWidget>(1329), Qt::Key_Return);
        EXPECT_TRUE(none.isVisible());
        none.reject();
    });
    EXPECT_EQ(result, vyx::IDCANCEL);
}
