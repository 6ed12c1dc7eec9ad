/*
 * Turns three user colours into a six-colour scheme, stores that scheme on the window as a
 * property so AppliedColourScheme can read it back, and colours the window's direct child widgets
 * by class. The window's background is filled by a BackgroundPainter child that is found again by
 * object name, so applying a scheme repeatedly reuses one event filter. Each child takes the first
 * matching branch, so the order of the class tests decides which settings a subclass gets.
 */
#include "controls/ColourScheme.h"

#include "controls/ButtonST.h"
#include "controls/ColorEdit.h"
#include "controls/ControlNotify.h"
#include "controls/NumEdit.h"
#include "controls/PeakMeter.h"
#include "controls/Sliders.h"
#include "shared/Ini.h"
#include "shared/SettingKeys.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace vyx {

namespace {

// The six colours are stored under this property as a QList<QColor> in struct order;
// AppliedColourScheme reads them back in that order.
constexpr const char* kSchemeProperty = "_vyxColourScheme";

// Masking also keeps negative values in range: -1 becomes 255.
QColor rgbLow8(const int c[3]) { return QColor(c[0] & 0xFF, c[1] & 0xFF, c[2] & 0xFF); }

QColor shifted(const QColor& c, int delta) {
    // Each channel is clamped: the default text 90,230,90 gives 130,255,130 at +40 and 50,190,50
    // at -40.
    auto one = [delta](int v) { return std::clamp(v + delta, 0, 255); };
    return QColor(one(c.red()), one(c.green()), one(c.blue()));
}

// Paints the window's background before the window paints itself; the colour does not spread
// to pages and frames inside the window, which keep their own.
class BackgroundPainter : public QObject {
public:
    // The name lets `of` find an existing painter, so a second apply changes the colour instead of
    // installing another filter.
    static constexpr const char* kName = "_vyxBackgroundPainter";
    explicit BackgroundPainter(QWidget* window) : QObject(window) {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }
    static BackgroundPainter* of(QWidget* window) {
        return static_cast<BackgroundPainter*>(
            window->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
    }
    QColor colour;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only paints of the window itself are filled; returning false lets the window paint over
        // the fill afterwards.
        if (event->type() == QEvent::Paint && watched == parent()) {
            auto* w = static_cast<QWidget*>(watched);
            QPainter p(w);
            p.fillRect(w->rect(), colour);
        }
        return false;
    }
};

void colourWidget(QWidget* w, QPalette::ColorRole backRole, const QColor& back, const QColor& text) {
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, backRole, back);
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
    }
    w->setPalette(p);
    // Auto-fill makes the widget fill its rectangle with the back role, the Window role for
    // labels.
    w->setAutoFillBackground(true);
}

int sliderMaximum(int id) {
    switch (id) {
        case 1021: return 20;
        case 1280: return 15;
        case 1281:
        case 1293: return 255;
        default: return 100;
    }
}

}  // namespace

ColourScheme ColourScheme::FromComponents(const int background[3], const int text[3], const int checkedOn[3]) {
    ColourScheme s;
    s.text = rgbLow8(text);
    s.textLight = shifted(s.text, 40);
    s.textDark = shifted(s.text, -40);
    s.background = rgbLow8(background);
    // With the default black background this gives 80,80,80.
    s.backgroundLight = shifted(s.background, 80);
    s.checked = rgbLow8(checkedOn);
    return s;
}

ColourScheme ColourScheme::Defaults() {
    const int bkg[3] = {0, 0, 0}, text[3] = {90, 230, 90}, checked[3] = {255, 0, 0};
    return FromComponents(bkg, text, checked);
}

ColourScheme ColourScheme::FromIni(const CIni& ini) {
    int bkg[3], text[3], checked[3];
    vyx::setting::read(ini, vyx::setting::kBackgroundColour, bkg);
    vyx::setting::read(ini, vyx::setting::kTextColour, text);
    vyx::setting::read(ini, vyx::setting::kCheckedColour, checked);
    return FromComponents(bkg, text, checked);
}

QImage buttonBitmap(int id) {
    // Any other id returns a null image, which SetBitmaps accepts as no picture.
    if (id != 219 && id != 220 && id != 221 && id != 222 && id != 325) return {};
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    if (id == 219 || id == 220) {
        // A round lamp for a check button, lit while it is checked.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(id == 220 ? QColor(255, 60, 40) : QColor(90, 90, 90));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        return img;
    }
    // A square lamp for a push button, lit under the mouse; a red one with a white bar across
    // (a no-entry sign) while the scan skips some frequencies.
    const QColor fill = id == 222 ? QColor(255, 200, 40) : id == 221 ? QColor(60, 75, 100) : QColor(200, 30, 30);
    p.setBrush(fill);
    p.drawRect(2, 2, 11, 11);
    if (id == 325) p.fillRect(4, 7, 8, 2, Qt::white);
    return img;
}

void SetButtonBitmaps(CButtonST* button, int pressed, int released) {
    if (button) button->SetBitmaps(QPixmap::fromImage(buttonBitmap(pressed)), QPixmap::fromImage(buttonBitmap(released)));
}

void ApplyColourScheme(QWidget* window, const ColourScheme& s, bool startingUp) {
    if (!window) return;
    window->setProperty(kSchemeProperty, QVariant::fromValue(QList<QColor>{s.text, s.textLight, s.textDark,
                                                                          s.background, s.backgroundLight, s.checked}));
    auto* painter = BackgroundPainter::of(window);
    // Created once per window as its child, so it is deleted with the window.
    if (!painter) painter = new BackgroundPainter(window);
    painter->colour = s.background;

    const auto children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        // Child widgets that are windows of their own (dialogs parented to this window) are
        // skipped.
        if (w->isWindow()) continue;
        // CMyBtnST must be tested before CButtonST, its base; otherwise panel buttons would fall
        // into the last branch and get lamp bitmaps.
        if (auto* b = qobject_cast<CMyBtnST*>(w)) {
            b->SetHandCursor(true);
            for (int i : {CButtonST::BTNST_COLOR_BK_IN, CButtonST::BTNST_COLOR_BK_OUT, CButtonST::BTNST_COLOR_BK_FOCUS})
                b->SetColor(i, s.backgroundLight);
            b->SetColor(CButtonST::BTNST_COLOR_FG_IN, s.textLight);
            b->SetColor(CButtonST::BTNST_COLOR_FG_OUT, s.text);
            b->SetColor(CButtonST::BTNST_COLOR_FG_FOCUS, s.text);
            // This only stores the two colours; the foreground set just above shows the unchecked
            // text until the button's next SetChecked.
            b->SetCheckColors(s.checked, s.text);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            colourWidget(l, QPalette::Window, s.background, s.text);
        } else if (auto* n = qobject_cast<CNumEdit*>(w)) {
            n->SetBkColor(s.background);
            n->SetTextColor(controlIdOf(n) == 1000 ? s.textLight : s.text);
        } else if (auto* e = qobject_cast<CGCColorEdit*>(w)) {
            e->SetBkColor(s.background);
            e->SetTextColor(s.text);
        } else if (auto* m = qobject_cast<CPeakMeterCtrl*>(w)) {
            m->SetBackgroundColour(s.backgroundLight);
        } else if (auto* sl = qobject_cast<CMySliderControl*>(w)) {
            sl->SetThumbColors(s.textDark, s.textLight);
            sl->ResetBackground();
            sl->SetHandCursor();
            sl->EnableMouseNotify();
            // Signals are blocked because setRange may clamp the current value and emit
            // valueChanged; the earlier blocking state is restored afterwards.
            const bool blocked = sl->blockSignals(true);
            sl->setRange(0, sliderMaximum(controlIdOf(sl)));
            sl->blockSignals(blocked);
        } else if (auto* k = qobject_cast<CButtonST*>(w)) {
            SetButtonBitmaps(k, 220, 219);
            k->SetHandCursor(true);
            k->SetAlign(CButtonST::ST_ALIGN_VERT);
        }
    }
    // The setters already scheduled repaints of the children; this repaints the window's own
    // background.
    if (!startingUp) window->update();
}

void RepaintAll(QWidget* window) {
    if (!window) return;
    window->update();
    // Like ApplyColourScheme, this reaches only sliders lying directly on the window.
    for (auto* s : window->findChildren<CMySliderControl*>(Qt::FindDirectChildrenOnly)) s->ResetBackground();
}

ColourScheme AppliedColourScheme(const QWidget* window) {
    const QVariant v = window ? window->property(kSchemeProperty) : QVariant();
    const auto list = v.value<QList<QColor>>();
    // A window never coloured has no property, giving an empty list and so the defaults.
    if (list.size() != 6) return ColourScheme::Defaults();
    return ColourScheme{list[0], list[1], list[2], list[3], list[4], list[5]};
}

}  // namespace vyx
