#include "controls/ButtonST.h"
#include "controls/ODrawCombo.h"

#include <QAbstractItemView>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstddef>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator takes the place of malloc's: its own count of the bytes in use.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

TEST(MyBtnST, StateShowsAsTheTextColourAndAClickLeavesIt) {
    QWidget w;
    auto* b = new CMyBtnST(&w);
    b->setText("ATT");
    b->resize(60, 24);
    w.show();
    EXPECT_FALSE(b->IsChecked());
    EXPECT_EQ(b->GetColor(CButtonST::BTNST_COLOR_FG_OUT), QColor(Qt::black));
    b->SetCheckColors(Qt::red, QColor(90, 230, 90));
    const QColor background = b->GetColor(CButtonST::BTNST_COLOR_BK_OUT);
    struct Case { int value; bool checked; QColor colour; };
    for (const Case c : {Case{2, true, Qt::red}, Case{0, false, QColor(90, 230, 90)}, Case{1, true, Qt::red}}) {
        b->SetCheck(c.value);
        EXPECT_EQ(b->IsChecked(), c.checked) << c.value;
        for (int i : {CButtonST::BTNST_COLOR_FG_IN, CButtonST::BTNST_COLOR_FG_OUT, CButtonST::BTNST_COLOR_FG_FOCUS})
            EXPECT_EQ(b->GetColor(i), c.colour) << c.value;
        EXPECT_EQ(b->GetColor(CButtonST::BTNST_COLOR_BK_OUT), background);
    }
    // The owner's handler switches the state, not the click.
    int clicks = 0;
    QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->IsChecked());
    vyxtest::screenshot(b, "mybtnst");
}

TEST(MyBtnST, DropDownMenuItemsByCommandId) {
    CMyBtnST b;
    EXPECT_FALSE(b.ModifyMenuItem(10, 0, 11, "x"));
    EXPECT_FALSE(b.RemoveMenuItem(10));
    EXPECT_TRUE(b.GetMenuItemText(10).isEmpty());

    b.AddMenuItem(10, "USB");
    b.AddMenuItem(20, "LSB");
    QSignalSpy chosen(&b, &CButtonST::menuCommand);
    EXPECT_EQ(b.GetMenuItemText(20), "LSB");
    EXPECT_TRUE(b.ModifyMenuItem(10, 0, 15, "USB-D"));
    EXPECT_TRUE(b.GetMenuItemText(10).isEmpty());
    EXPECT_EQ(b.GetMenuItemText(15), "USB-D");
    EXPECT_FALSE(b.ModifyMenuItem(99, 0, 1, "none"));
    EXPECT_TRUE(b.RemoveMenuItem(20));
    EXPECT_TRUE(b.GetMenuItemText(20).isEmpty());
    ASSERT_EQ(b.GetMenu()->actions().size(), 1);
    b.GetMenu()->actions().front()->trigger();
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen[0][0].toInt(), 15);
}

TEST(ButtonST, CheckBoxButtonTogglesBeforeTheClickArrives) {
    CButtonST b;
    b.SetCheck(1);
    EXPECT_EQ(b.GetCheck(), 0);  // not a check box yet
    b.SetCheckBox(true);
    QList<int> seen;
    QObject::connect(&b, &QPushButton::clicked, [&] { seen.append(b.GetCheck()); });
    b.show();
    QTest::mouseClick(&b, Qt::LeftButton);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(seen, (QList<int>{1, 0}));
}

class RecordingDrawer : public CDrawC {
public:
    QList<int> drawn;
    QList<bool> focus;
    int measured = 0;
    void DrawItem(const DrawItemInfo& item, bool hasFocus) override {
        drawn.append(item.itemId);
        focus.append(hasFocus);
        item.painter->fillRect(item.rect, item.selected ? Qt::darkBlue : Qt::white);
        item.painter->drawText(item.rect, Qt::AlignVCenter, "[" + item.text + "]");
    }
    void MeasureItem(MeasureItemInfo& item) override {
        ++measured;
        item.itemHeight = 30;
    }
};

// The bytes the process holds on its heap now (through the sanitizer's allocator when it runs).
std::size_t heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A panel button redrawn over and over while its state changes (as a flood of Set Split and Set
// Mode requests redraws the panel) keeps the heap where it was: whatever the style caches for
// it, it caches once per look, not once per paint.
TEST(MyBtnST, RepaintsInEveryStateKeepTheHeapBounded) {
    QWidget w;
    auto* b = new CMyBtnST(&w);
    b->setText("SPLIT");
    b->resize(60, 24);
    b->SetCheckColors(Qt::red, QColor(90, 230, 90));
    for (int i : {CButtonST::BTNST_COLOR_BK_IN, CButtonST::BTNST_COLOR_BK_OUT, CButtonST::BTNST_COLOR_BK_FOCUS})
        b->SetColor(i, QColor(80, 80, 80), false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The paints really happen (a window not yet shown would draw nothing).
    struct PaintCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++count;
            return false;
        }
    } counter;
    b->installEventFilter(&counter);
    auto paints = [&](int count) {
        for (int i = 0; i < count; ++i) {
            b->SetChecked(i % 2 == 0);
            b->setText(i % 3 == 0 ? "SPLIT" : "SPL");
            b->repaint();
        }
    };
    paints(200);  // what the first paints of each look allocate for good
    const std::size_t before = heapInUse();
    paints(10000);
    const std::size_t after = heapInUse();
    ASSERT_GE(counter.count, 10200);
    // A palette made anew for each paint left a picture and its key in the style's pixmap cache
    // for each paint: 13 MB in 10 000 paints.
    EXPECT_LT(after, before + 512 * 1024) << "grew by " << (after - before) << " bytes in 10 000 paints";
}

TEST(ODrawCombo, TheDrawerDrawsAndMeasuresTheItems) {
    QWidget w;
    auto* other = new QPushButton("x", &w);
    auto* combo = new CODrawCombo(&w);
    combo->setGeometry(0, 30, 200, 26);
    combo->addItems({"Courier", "Helvetica", "Times"});
    combo->setCurrentIndex(1);
    RecordingDrawer drawer;
    combo->SetDrawer(&drawer);
    w.resize(220, 70);
    w.show();
    QApplication::setActiveWindow(&w);

    other->setFocus();
    combo->grab();
    ASSERT_FALSE(drawer.drawn.isEmpty());
    EXPECT_EQ(drawer.drawn.back(), 1);
    EXPECT_FALSE(drawer.focus.back());
    combo->setFocus();
    combo->grab();
    EXPECT_TRUE(drawer.focus.back());

    EXPECT_EQ(combo->view()->sizeHintForRow(0), 30);
    EXPECT_GT(drawer.measured, 0);
    drawer.drawn.clear();
    combo->showPopup();
    combo->view()->grab();
    combo->hidePopup();
    EXPECT_TRUE(drawer.drawn.contains(0));
    EXPECT_TRUE(drawer.drawn.contains(2));
    vyxtest::screenshot(&w, "odrawcombo");
}

}  // namespace
