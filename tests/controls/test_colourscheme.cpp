/*
 * Tests how colours read from the ini become a colour scheme and how that scheme is applied to a
 * panel's controls according to their class, plus how the LED bar turns a value into lit segments.
 * The first test writes keys into a fresh ini file for each case and compares every derived
 * colour. The panel tests build one real window and apply the defaults and then a second scheme.
 * They check each control's colours, its cursor and, for sliders, its range, and they grab the
 * window to see the painted background.
 */
#include "controls/ButtonST.h"
#include "controls/ColorEdit.h"
#include "controls/ColourScheme.h"
#include "controls/NumEdit.h"
#include "controls/PeakMeter.h"
#include "controls/Sliders.h"
#include "shared/Ini.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "TestSupport.h"

using vyx::ColourScheme;

namespace {

// The expected values follow one pattern: the light text is each component plus 40, capped at 255,
// and the dark text is each minus 40, floored at 0, so 40,216,0 gives 80,255,40 and 0,176,0. The
// light background is each component plus 80, so 44,200,0 gives 124,255,80.
TEST(ColourScheme, DerivedColoursFromTheIni) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("IC7000VYX.ini");
    struct Case {
        QList<QPair<const char*, int>> keys;
        QColor text, textLight, textDark, background, backgroundLight, checked;
    };
    const Case cases[] = {
        {{}, {90, 230, 90}, {130, 255, 130}, {50, 190, 50}, {0, 0, 0}, {80, 80, 80}, {255, 0, 0}},
        {{{"TextR", 40}, {"TextG", 216}, {"TextB", 0}}, {40, 216, 0}, {80, 255, 40}, {0, 176, 0}, {0, 0, 0},
         {80, 80, 80}, {255, 0, 0}},
        // Only the low 8 bits count: 300 acts as 44.
        {{{"BkgR", 300}, {"BkgG", 200}, {"BkgB", 256}, {"CheckOnG", 300}}, {90, 230, 90}, {130, 255, 130},
         {50, 190, 50}, {44, 200, 0}, {124, 255, 80}, {255, 44, 0}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty file, so keys written by the previous case cannot carry
        // over into this one.
        QFile::remove(path);
        CIni ini(path);
        for (const auto& [key, value] : c.keys) ini.WriteInt("Setup", key, value);
        const ColourScheme s = ColourScheme::FromIni(ini);
        EXPECT_EQ(s.text, c.text);
        EXPECT_EQ(s.textLight, c.textLight);
        EXPECT_EQ(s.textDark, c.textDark);
        EXPECT_EQ(s.background, c.background);
        EXPECT_EQ(s.backgroundLight, c.backgroundLight);
        EXPECT_EQ(s.checked, c.checked);
    }
    // A file that does not exist yields exactly the default scheme.
    EXPECT_EQ(ColourScheme::FromIni(CIni(tmp.filePath("missing.ini"))), ColourScheme::Defaults());
}

// A panel with one control of every kind directly on it and a page with its own controls.
struct Panel {
    QWidget window;
    CMyBtnST* button = new CMyBtnST(&window);
    CButtonST* plain = new CButtonST(&window);
    QLabel* label = new QLabel("S9+20", &window);
    CNumEdit* frequency = new CNumEdit(&window);
    CNumEdit* offset = new CNumEdit(&window);
    CGCColorEdit* display = new CGCColorEdit(&window);
    QList<CMySliderControl*> sliders;
    CPeakMeterCtrl* meter = new CPeakMeterCtrl(&window);
    QWidget* page = new QWidget(&window);
    CNumEdit* pageField = new CNumEdit(page);
    Panel() {
        // The object names are control ids, and the id decides the colour: the field named 1000
        // takes the light text colour, while the field named 1040 takes the plain one.
        frequency->setObjectName("1000");
        offset->setObjectName("1040");
        button->setText("ATT");
        button->setGeometry(5, 5, 60, 24);
        plain->setText("NB");
        plain->setGeometry(70, 5, 60, 40);
        label->setGeometry(140, 5, 60, 20);
        frequency->setGeometry(5, 50, 150, 24);
        offset->setGeometry(160, 50, 80, 24);
        display->setGeometry(250, 50, 80, 24);
        int y = 80;
        // These ids set each slider's range: in this order the maxima are 20, 15, 255, 255 and
        // 100, as checked against the list below.
        for (const char* id : {"1021", "1280", "1281", "1293", "1029"}) {
            auto* s = new CMySliderControl(&window);
            s->setObjectName(id);
            s->setGeometry(5, y, 200, 22);
            y += 24;
            sliders.append(s);
        }
        page->setGeometry(220, 80, 120, 100);
        pageField->setGeometry(5, 5, 100, 24);
        window.resize(350, 210);
        window.show();
    }
};

TEST(ColourScheme, ControlsOnTheWindowTakeTheirColoursByClass) {
    Panel p;
    // The field on the inner page is sampled first, because only controls placed directly on the
    // window may change.
    const QColor pageBefore = p.pageField->BkColor();
    const ColourScheme s = ColourScheme::Defaults();
    vyx::ApplyColourScheme(&p.window, s);

    EXPECT_EQ(p.button->GetColor(CButtonST::BTNST_COLOR_BK_OUT), s.backgroundLight);
    EXPECT_EQ(p.button->GetColor(CButtonST::BTNST_COLOR_FG_IN), s.textLight);
    EXPECT_EQ(p.button->GetColor(CButtonST::BTNST_COLOR_FG_OUT), s.text);
    EXPECT_EQ(p.button->cursor().shape(), Qt::PointingHandCursor);
    // The checked colours take effect with the next state.
    p.button->SetCheck(2);
    EXPECT_TRUE(p.button->IsChecked());
    EXPECT_EQ(p.button->GetColor(CButtonST::BTNST_COLOR_FG_OUT), s.checked);
    p.button->SetCheck(0);
    EXPECT_EQ(p.button->GetColor(CButtonST::BTNST_COLOR_FG_OUT), s.text);

    EXPECT_EQ(p.label->palette().color(QPalette::WindowText), s.text);
    EXPECT_EQ(p.label->palette().color(QPalette::Window), s.background);
    EXPECT_EQ(p.frequency->TextColor(), s.textLight);
    EXPECT_EQ(p.offset->TextColor(), s.text);
    EXPECT_EQ(p.offset->BkColor(), s.background);
    EXPECT_EQ(p.display->TextColor(), s.text);
    EXPECT_EQ(p.meter->BackgroundColour(), s.backgroundLight);
    EXPECT_EQ(p.pageField->BkColor(), pageBefore);  // inside a page: untouched

    const int maxima[] = {20, 15, 255, 255, 100};
    for (int i = 0; i < p.sliders.size(); ++i) {
        auto* sl = p.sliders[i];
        EXPECT_EQ(sl->minimum(), 0);
        EXPECT_EQ(sl->maximum(), maxima[i]) << qPrintable(sl->objectName());
        EXPECT_EQ(sl->ThumbColour(false), s.textDark);
        EXPECT_EQ(sl->ThumbColour(true), s.textLight);
        EXPECT_TRUE(sl->mouseNotifyOn());
        EXPECT_EQ(sl->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(p.plain->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_GT(p.plain->sizeHint().height(), 16);  // image above the text

    // The window's own background is painted in the scheme's colour.
    const QImage shot = p.window.grab().toImage();
    // The point 348,208 lies outside every control: the last slider ends at y 198 and the page
    // ends at x 340, so this pixel shows the window's own background.
    EXPECT_EQ(QColor(shot.pixel(p.window.width() - 2, p.window.height() - 2)), s.background);
    EXPECT_EQ(vyx::AppliedColourScheme(&p.window), s);
    vyxtest::screenshot(&p.window, "colourscheme");

    // A new scheme replaces the old one everywhere.
    const int bkg[3] = {0, 0, 80}, text[3] = {255, 255, 0}, checked[3] = {0, 255, 255};
    const ColourScheme blue = ColourScheme::FromComponents(bkg, text, checked);
    vyx::ApplyColourScheme(&p.window, blue);
    // The window is repainted before the second grab so that it shows the new background rather
    // than the old one.
    vyx::RepaintAll(&p.window);
    const QImage again = p.window.grab().toImage();
    EXPECT_EQ(QColor(again.pixel(p.window.width() - 2, p.window.height() - 2)), blue.background);
    EXPECT_EQ(p.offset->TextColor(), blue.text);
}

}  // namespace

// The LED bar lights the share of its range a value stands for: none at the bottom, at least one
// segment for anything above it, all at or beyond the top.
TEST(PeakMeter, LitSegmentsFollowTheValueWithinTheRange) {
    CPeakMeterCtrl m;
    m.SetSegments(30);
    m.SetRange(0, 15);
    struct Case {
        int value;
        int lit;
    };
    // With 30 segments over 0..15 each unit lights 2, so 1 lights 2 and 8 lights 16. Values below
    // the range light none, and values above the top are clamped to all 30.
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{1, 2}, Case{8, 16}, Case{15, 30}, Case{40, 30}}) {
        m.SetValue(c.value);
        EXPECT_EQ(m.LitSegments(), c.lit) << c.value;
    }
    // A small value on a wide range still lights one segment; a new range re-reads the value.
    m.SetRange(0, 1000);
    m.SetValue(1);
    EXPECT_EQ(m.LitSegments(), 1);
    m.SetRange(0, 2);
    // The stored value 1 is now half of 0..2, which lights 15 of the 30 segments.
    EXPECT_EQ(m.LitSegments(), 15);
    // An empty range is widened rather than divided by.
    m.SetRange(5, 5);
    // Equal bounds 5..5 are widened so that the top becomes 6.
    EXPECT_EQ(m.Maximum(), 6);
}
