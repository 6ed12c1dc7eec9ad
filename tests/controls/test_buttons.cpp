#include "controls/ButtonST.h"
#include "controls/ODrawCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <cstddef>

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

// Pixels of one colour in a picture, and the rectangle they cover.
QRect pixelsOf(const QImage& img, QColor colour, int* count = nullptr) {
    QRect box;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF)) {
                box |= QRect(x, y, 1, 1);
                ++n;
            }
    if (count) *count = n;
    return box;
}

QPixmap square(QColor colour) {
    QPixmap p(16, 16);
    p.fill(colour);
    return p;
}

// A check box shows its first picture while checked or held down, a push button while it is
// pressed or the mouse is over it; otherwise the second.
TEST(ButtonST, ShowsItsFirstPictureWhileCheckedOrForAPushButtonUnderTheMouse) {
    const QColor first(255, 0, 0), second(0, 0, 255);
    const struct {
        const char* what;
        bool checkBox, checked, mouseOver, down, showsFirst;
    } rows[] = {
        {"check box, off", true, false, false, false, false},
        {"check box, on", true, true, false, false, true},
        {"check box, off, under the mouse", true, false, true, false, false},
        {"check box, on, under the mouse", true, true, true, false, true},
        {"check box, off, held down", true, false, true, true, true},
        {"push button", false, false, false, false, false},
        {"push button under the mouse", false, false, true, false, true},
        {"push button pressed", false, false, false, true, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (bool border : {true, false}) {
            SCOPED_TRACE(border ? "with a border" : "without a border");
            CButtonST b;
            b.setText(QStringLiteral("Caption"));
            b.resize(120, 40);
            b.SetCheckBox(r.checkBox);
            b.SetCheck(r.checked);
            b.DrawBorder(border);
            b.SetBitmaps(square(first), square(second));
            b.show();
            if (r.mouseOver) {
                QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                QApplication::sendEvent(&b, &enter);
            }
            b.setDown(r.down);
            const QImage img = b.grab().toImage();
            int firstPixels = 0, secondPixels = 0;
            pixelsOf(img, first, &firstPixels);
            pixelsOf(img, second, &secondPixels);
            EXPECT_EQ(firstPixels, r.showsFirst ? 256 : 0);
            EXPECT_EQ(secondPixels, r.showsFirst ? 0 : 256);
        }
    }
}

// The picture lies left of the caption, above it or right of it; without a border the button is
// the window's background with its picture and caption, checked or not.
TEST(ButtonST, PlacesItsPictureByItsAlignment) {
    const QColor lamp(255, 0, 0);
    const struct {
        int align;
        const char* what;
    } rows[] = {{CButtonST::ST_ALIGN_HORIZ, "left"}, {CButtonST::ST_ALIGN_VERT, "above"},
                {CButtonST::ST_ALIGN_HORIZ_RIGHT, "right"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        for (bool border : {true, false}) {
            SCOPED_TRACE(border ? "with a border" : "without a border");
            QWidget window;
            window.resize(200, 80);
            auto* b = new CButtonST(&window);
            b->setText(QStringLiteral("Memory Mode"));
            b->setGeometry(10, 10, 160, 44);
            b->DrawBorder(border);
            b->SetAlign(r.align);
            b->SetBitmaps(square(lamp), square(lamp));
            // Checked, where a style frames even a flat button.
            b->SetCheckBox(true);
            b->SetCheck(1);
            window.show();
            const QImage img = b->grab().toImage();
            const QRect picture = pixelsOf(img, lamp);
            ASSERT_EQ(picture.size(), QSize(16, 16));
            // The caption: the pixels darker than the button's face, outside the picture.
            QRect caption;
            for (int y = 3; y < img.height() - 3; ++y)
                for (int x = 3; x < img.width() - 3; ++x)
                    if (!picture.contains(x, y) && qGray(img.pixel(x, y)) < 100) caption |= QRect(x, y, 1, 1);
            ASSERT_FALSE(caption.isEmpty());
            if (r.align == CButtonST::ST_ALIGN_HORIZ) EXPECT_LT(picture.right(), caption.left());
            if (r.align == CButtonST::ST_ALIGN_HORIZ_RIGHT) EXPECT_GT(picture.left(), caption.right());
            if (r.align == CButtonST::ST_ALIGN_VERT) EXPECT_LT(picture.bottom(), caption.top());
            const QRgb face = window.grab().toImage().pixel(5, 5);
            EXPECT_EQ(img.pixel(1, img.height() / 2) == face, !border) << "the edge of the button";
        }
    }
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
    const std::size_t before = vyxtest::heapInUse();
    paints(10000);
    const std::size_t after = vyxtest::heapInUse();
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
