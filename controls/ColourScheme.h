#pragma once
// The colours of the front panel. The user picks three colours, kept in the INI [Setup] section
// as BkgR/G/B (background, default black), TextR/G/B (text, default 90,230,90) and
// CheckOnR/G/B (the text of a pressed two-state button, default red); only the low 8 bits of each
// value count, so 300 acts as 44. From them come six colours: the text, a lighter (+40) and a
// darker (-40) text, the background, a lighter background (+80) and the checked colour.
//
// ApplyColourScheme gives every control that lies directly on a window its colours by its class
// (controls inside pages and frames keep theirs) and paints the window's own background:
//   CMyBtnST          hand cursor; background light background; text colour text (textLight when
//                     hovered); checked / unchecked text colours checked / text
//   QLabel            background and text colours (the coloured labels of the panel)
//   CNumEdit          background; textLight for the main frequency display (1000), text for others
//   CGCColorEdit      background and text
//   CPeakMeterCtrl    background light background
//   CMySliderControl  thumb colours textDark and textLight, background reset, hand cursor, mouse
//                     notifications on; range by control id: 1021 0..20, 1280 0..15, 1281 and
//                     1293 0..255, any other 0..100
//   CButtonST         bitmaps 220 (pressed) and 219 (released), hand cursor, image above the text
#include <QColor>
#include <QImage>

class CButtonST;
class CIni;
class QWidget;

namespace vyx {

struct ColourScheme {
    QColor text;
    QColor textLight;
    QColor textDark;
    QColor background;
    QColor backgroundLight;
    QColor checked;

    // From the three user colours (each component's low 8 bits).
    static ColourScheme FromComponents(const int background[3], const int text[3], const int checkedOn[3]);
    // From the INI [Setup] keys with their defaults.
    static ColourScheme FromIni(const CIni& ini);
    static ColourScheme Defaults();

    bool operator==(const ColourScheme& o) const {
        return text == o.text && textLight == o.textLight && textDark == o.textDark && background == o.background &&
               backgroundLight == o.backgroundLight && checked == o.checked;
    }
};

// Colours the direct children of `window` and its background. `startingUp` skips the repaint.
void ApplyColourScheme(QWidget* window, const ColourScheme& scheme, bool startingUp = false);
// Repaints the window and lets every slider on it take the new background.
void RepaintAll(QWidget* window);
// The scheme last applied to a window (Defaults() when none was).
ColourScheme AppliedColourScheme(const QWidget* window);

// The program's button images, 16x16: the lamp of a check button (219 off, 220 on), the lamp of a
// push button (221 dark, 222 lit) and 325, the scanner's frequencies-to-ignore button while some
// are set. A null image for other ids.
QImage buttonBitmap(int id);
// Gives a bitmap button two of those images: `pressed` first, `released` second.
void SetButtonBitmaps(CButtonST* button, int pressed, int released);

}  // namespace vyx
