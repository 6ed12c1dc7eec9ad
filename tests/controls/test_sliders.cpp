/*
 * Tests the slider controls: thousands grouping of number texts, where the skinned slider draws
 * its thumb, and which mouse and wheel events reach the parent dialog. Host owns a dialog and a
 * ControlNotifications on it. Each notification is recorded as a control and code pair, together
 * with the slider position at that moment. A test calls listen before show, because show places
 * the slider that listen stored. The codes list is compared against the expected order of events.
 */
#include "controls/ControlNotify.h"
#include "controls/Sliders.h"

#include <QDialog>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace vyx;

namespace {

// Holds the dialog, the recorded notifications and the slider under test. The tests read got and
// valueAtNotify in parallel, one entry per notification.
struct Host {
    QDialog window;
    QList<QPair<int, int>> got;
    QList<int> valueAtNotify;
    QSlider* slider = nullptr;
    // The object name set here is the number the tests expect back as the control of each
    // notification. For example, "1110" gives 1110 in the first recorded pair.
    void listen(QSlider* s, const char* id) {
        slider = s;
        s->setObjectName(id);
        // The notifier is a child of the window, so the window deletes it. The lambda reads
        // slider, so listen must have stored it before any event arrives.
        new ControlNotifications(&window, [this](int control, int code) {
            got.append({control, code});
            valueAtNotify.append(slider->sliderPosition());
        });
    }
    // Leaves a 10-pixel margin on every side of the slider. The test waits until the window is
    // exposed, because mouse events sent earlier would not reach a drawn control.
    void show(int w, int h) {
        slider->setGeometry(10, 10, w, h);
        window.resize(w + 20, h + 20);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Drops the control numbers so the order of codes can be compared on its own.
    QList<int> codes() const {
        QList<int> c;
        for (const auto& g : got) c.append(g.second);
        return c;
    }
};

TEST(Sliders, GroupThousands) {
    struct Case { const char* in; const char* out; };
    // A '.' goes before every group of three digits counted from the right. The minus sign stays
    // in front, and texts of three digits or fewer, or empty ones, come back unchanged.
    const Case cases[] = {{"1000000", "1.000.000"}, {"30000", "30.000"}, {"1000", "1.000"}, {"999", "999"},
                          {"", ""}, {"-5000", "-5.000"}};
    for (const auto& c : cases) EXPECT_EQ(GroupThousands(c.in), QString(c.out)) << c.in;
}

TEST(ZipSlider, ThumbPlacementAlongThe300PixelControl) {
    CZipSliderCtl s;
    s.setRange(0, 100);
    s.resize(300, 34);
    s.SetSkin(285);
    struct Case { int pos; int left; };
    // The thumb is 13 pixels wide and its left edge travels from 7 to 280, which is 273 pixels.
    // Position 50 of 100 is half of that, 136.5 pixels, so the left edge is at 7 + 136 = 143.
    for (const Case c : {Case{0, 7}, Case{100, 280}, Case{50, 143}}) {
        s.SetPosAndRedraw(c.pos);
        EXPECT_EQ(s.GetThumbRect().left(), c.left) << c.pos;
        EXPECT_EQ(s.GetThumbRect().width(), 13);
        EXPECT_EQ(s.GetThumbRect().height(), 17);
    }
    s.setRange(5, 5);  // a range of zero width: the thumb sits at the start
    EXPECT_EQ(s.GetThumbRect().left(), 7);
}

TEST(ZipSlider, PressOnTheThumbDragsItAndNotifies) {
    Host h;
    auto* s = new CZipSliderCtl(&h.window);
    h.listen(s, "1110");
    s->setRange(0, 100);
    s->setPageStep(10);
    h.show(300, 34);
    s->SetSkin(285);
    s->SetHandCursor();
    s->EnableMouseNotify();
    s->SetPosAndRedraw(0);
    vyxtest::screenshot(&h.window, "zipslider");

    const QPoint thumb = s->GetThumbRect().center();
    QTest::mousePress(s, Qt::LeftButton, {}, thumb);
    EXPECT_TRUE(s->thumbPressed());
    // At position 0 the thumb's centre is at x 13. Moving 137 pixels, about half the 273-pixel
    // travel, should bring the position to about 50, and the tolerance of 1 absorbs the rounding.
    QTest::mouseMove(s, thumb + QPoint(137, 0));
    EXPECT_NEAR(s->sliderPosition(), 50, 1);
    QTest::mouseRelease(s, Qt::LeftButton, {}, thumb + QPoint(137, 0));
    EXPECT_FALSE(s->thumbPressed());
    EXPECT_NEAR(s->value(), 50, 1);
    // The press is reported first and the release last, with at least one move in between. A wheel
    // code would mean a drag had been taken for a wheel.
    ASSERT_GE(h.got.size(), 3);
    EXPECT_EQ(h.got.front(), qMakePair(1110, int(WM_LBUTTONDOWN)));
    EXPECT_TRUE(h.codes().contains(WM_MOUSEMOVE));
    EXPECT_EQ(h.got.back().second, int(WM_LBUTTONUP));
    EXPECT_FALSE(h.codes().contains(WM_MOUSEWHEEL));

    // Beside the thumb: the trackbar pages, the normal thumb is drawn.
    h.got.clear();
    const int before = s->value();
    // x 290 lies right of the thumb, which now starts near 143. The press does not catch the
    // thumb, and the value moves by one page step of 10.
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(290, 8));
    EXPECT_FALSE(s->thumbPressed());
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(290, 8));
    EXPECT_EQ(s->value(), before + 10);

    h.got.clear();
    QTest::mouseClick(s, Qt::RightButton, {}, QPoint(150, 8));
    EXPECT_EQ(h.codes(), (QList<int>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
}

TEST(SliderControl, NotificationsInTheirOrder) {
    Host h;
    auto* s = new CMySliderControl(&h.window);
    h.listen(s, "1029");
    s->setRange(0, 100);
    s->setPageStep(10);
    h.show(200, 24);
    // Without mouse notifications nothing reaches the parent.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(190, 12));
    EXPECT_TRUE(h.got.isEmpty());

    s->EnableMouseNotify();
    s->setValue(0);
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(190, 12));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(190, 12));
    ASSERT_EQ(h.codes().mid(0, 1), QList<int>{WM_LBUTTONDOWN});
    EXPECT_EQ(h.valueAtNotify.front(), 0);  // sent before the trackbar moved
    EXPECT_EQ(h.got.back(), qMakePair(1029, int(WM_LBUTTONUP)));

    h.got.clear();
    h.valueAtNotify.clear();
    const int before = s->value();
    // A delta of 120 is one wheel notch. It is sent directly so no cursor position or focus is
    // involved.
    QWheelEvent wheel(QPointF(100, 12), s->mapToGlobal(QPointF(100, 12)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &wheel);
    ASSERT_EQ(h.codes(), QList<int>{WM_MOUSEWHEEL});
    EXPECT_NE(h.valueAtNotify.front(), before);  // sent after the trackbar moved

    h.got.clear();
    QTest::mouseClick(s, Qt::RightButton, {}, QPoint(100, 12));
    EXPECT_EQ(h.codes(), (QList<int>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
}

TEST(SliderControl, ThumbColoursFallBackToTheSystemColours) {
    CMySliderControl s;
    // With black and an invalid colour passed in, both thumb states read from the palette. Two
    // valid colours are returned as given.
    s.SetThumbColors(QColor(0, 0, 0), QColor());
    EXPECT_EQ(s.ThumbColour(false), s.palette().color(QPalette::Button));
    EXPECT_EQ(s.ThumbColour(true), s.palette().color(QPalette::Light));
    s.SetThumbColors(QColor(50, 190, 50), QColor(130, 255, 130));
    EXPECT_EQ(s.ThumbColour(false), QColor(50, 190, 50));
    EXPECT_EQ(s.ThumbColour(true), QColor(130, 255, 130));
}

TEST(SliderControl, ThePanelShowsThroughTheSlider) {
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette p = panel.palette();
    p.setColor(QPalette::Window, QColor(0, 0, 80));
    panel.setPalette(p);
    auto* s = new CMySliderControl(&panel);
    s->setGeometry(0, 0, 200, 30);
    panel.resize(200, 30);
    panel.show();
    const QImage shot = panel.grab().toImage();
    // The slider paints no background of its own at this pixel, so the panel's dark blue must
    // show.
    EXPECT_EQ(QColor(shot.pixel(1, 1)), QColor(0, 0, 80));
    vyxtest::screenshot(&panel, "slidercontrol");
}

TEST(Slider, LeftPressIsReportedOnceBeforeTheTrackbarMoves) {
    QWidget owner;
    auto* s = new CMySlider(&owner);
    s->setRange(0, 100);
    s->setGeometry(0, 0, 200, 24);
    owner.resize(200, 24);
    owner.show();
    QList<int> valuesAtPress;
    // The connection counts left presses only: a right click on the same spot must not add a
    // second entry.
    QObject::connect(s, &CMySlider::pressedNotify, [&] { valuesAtPress.append(s->value()); });
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(190, 12));
    QTest::mouseClick(s, Qt::RightButton, {}, QPoint(190, 12));
    ASSERT_EQ(valuesAtPress.size(), 1);
    EXPECT_EQ(valuesAtPress[0], 0);
    EXPECT_GT(s->value(), 0);
    // Pins the message number the slider sends, so code comparing against it keeps matching.
    EXPECT_EQ(int(WM_SLIDER_PRESSED), 0x400 + 14);
}

}  // namespace
