/*
 * Draws and drives the program's three trackbar kinds and the bitmaps that skin one of them.
 * CMySliderControl leaves the groove and handle to its own painting, draws a sunken channel and a
 * rounded thumb, and forwards mouse events as codes through notify() once EnableMouseNotify has
 * been called. CMySlider only adds a cursor and a press signal. CZipSliderCtl replaces QSlider's
 * drawing and mouse handling: SetSkin builds a face pixmap (CZipBackGroundBitmap) and two
 * colour-keyed thumb pixmaps (CZipTransBitmap) from sliderBitmap, and GetThumbRect and valueAt map
 * value to pixels and back with the same 13-pixel margins.
 */
#include "controls/Sliders.h"

#include "controls/ControlNotify.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>
#include <qdrawutil.h>

namespace vyx {

// The sign is set aside before grouping, so "-1234567" has body "1234567"; dots go in at 4 and
// then 1, giving "-1.234.567". A body of three characters or fewer, such as "-123", returns the
// input unchanged.
QString GroupThousands(const QString& text) {
    QString sign, body = text;
    if (body.startsWith(QLatin1Char('-')) && body.size() > 1) {
        sign = QStringLiteral("-");
        body.remove(0, 1);
    }
    if (body.size() <= 3) return text;
    for (int i = int(body.size()) - 3; i > 0; i -= 3) body.insert(i, QLatin1Char('.'));
    return sign + body;
}

// Images are painted in code each time they are asked for, so every call returns a fresh image.
QImage sliderBitmap(int id) {
    switch (id) {
    case 285:
    case 286: {
        QImage img(732, 17, QImage::Format_RGB32);
        const QColor face = id == 285 ? QColor(212, 208, 200) : QColor(200, 212, 224);
        const QColor groove = id == 285 ? QColor(40, 80, 40) : QColor(30, 50, 110);
        img.fill(face);
        QPainter p(&img);
        p.fillRect(QRect(0, 6, 732, 5), groove);
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, 5, 731, 5);
        p.setPen(Qt::white);
        p.drawLine(0, 11, 731, 11);
        p.setPen(Qt::black);
        for (int x = 0; x < 732; x += 61) p.drawLine(x, 13, x, 16);
        return img;
    }
    case 287:
    case 288: {
        QImage img(13, 17, QImage::Format_RGB32);
        // Magenta fills everything outside the path, so CZipTransBitmap::LoadWithMask turns it
        // fully transparent.
        img.fill(QColor(255, 0, 255));  // the transparent colour (top-left pixel)
        QPainter p(&img);
        QPainterPath path;
        path.moveTo(0.5, 0.5);
        path.lineTo(11.5, 0.5);
        path.lineTo(11.5, 11.5);
        path.lineTo(6, 16);
        path.lineTo(0.5, 11.5);
        path.closeSubpath();
        p.setPen(Qt::black);
        p.setBrush(id == 287 ? QColor(192, 192, 192) : QColor(255, 160, 0));
        p.drawPath(path);
        return img;
    }
    default:
        return {};
    }
}

}  // namespace vyx

// ---------------------------------------------------------------- CMySliderControl

CMySliderControl::CMySliderControl(QWidget* parent) : CMySliderControl(Qt::Horizontal, parent) {}

CMySliderControl::CMySliderControl(Qt::Orientation o, QWidget* parent) : QSlider(o, parent) {
    setAutoFillBackground(false);
    // With the opaque flag off, Qt paints the parent behind the widget first, so the parts this
    // control leaves unpainted show the window beneath.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CMySliderControl::SetThumbColors(const QColor& normal, const QColor& pressed) {
    thumbColor_ = normal;
    thumbPressedColor_ = pressed;
    update();
}

void CMySliderControl::ResetBackground() {
    // The control paints nothing behind its marks, so the parent's new background shows at the
    // next paint.
    update();
}

void CMySliderControl::SetHandCursor() { setCursor(Qt::PointingHandCursor); }

void CMySliderControl::EnableMouseNotify() {
    mouseNotify_ = true;
    setMouseTracking(true);
    // The right button is the control's own (its parent opens the value entry on its release):
    // no context menu of the window behind takes the click away.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

QColor CMySliderControl::ThumbColour(bool pressed) const {
    const QColor c = pressed ? thumbPressedColor_ : thumbColor_;
    // Black counts as unset in the same way as an invalid colour, so a pure black thumb cannot be
    // chosen; the palette's Light or Button colour is used instead.
    if (c.isValid() && c.rgb() != qRgb(0, 0, 0)) return c;
    return palette().color(pressed ? QPalette::Light : QPalette::Button);
}

QRect CMySliderControl::ThumbRect() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
}

QRect CMySliderControl::ChannelRect() const {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = ThumbRect();
    // The trackbar's channel: a thin line through the middle of the groove, from the first to
    // the last thumb centre; widened like a trackbar's sunken channel.
    if (orientation() == Qt::Vertical) {
        const int cx = groove.center().x();
        // The channel runs between the first and last thumb centres. For example, a 200-pixel
        // groove with a 20-pixel handle gives a 180-pixel channel that starts 10 pixels in.
        QRect r(cx - 2, groove.top() + handle.height() / 2, 4, groove.height() - handle.height());
        return r.adjusted(-1, 0, 1, 0);
    }
    const int cy = groove.center().y();
    QRect r(groove.left() + handle.width() / 2, cy - 2, groove.width() - handle.width(), 4);
    // The 4-pixel line is grown by 2 pixels on each side, so the horizontal channel is 8 pixels
    // high; the vertical one grows by 1 pixel per side, to 6 pixels wide.
    return r.adjusted(0, -2, 0, 2);
}

void CMySliderControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // Limiting subControls to the tick marks keeps the style from drawing its groove and handle
    // under the custom ones.
    if (tickPosition() != NoTicks) {
        // Only the tic marks come from the trackbar; everything else shows the parent.
        opt.subControls = QStyle::SC_SliderTickmarks;
        style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
    }
    qDrawShadePanel(&p, ChannelRect(), palette(), true, 1);
    // The rect shrinks by one pixel at the right and bottom so that the 1-pixel outline stays
    // inside the style's handle rect.
    const QRect thumb = ThumbRect().adjusted(0, 0, -1, -1);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.setBrush(ThumbColour(isSliderDown()));
    p.drawRoundedRect(thumb, 3, 3);
}

void CMySliderControl::send(int code) {
    // Nothing is emitted until EnableMouseNotify has set mouseNotify_.
    if (mouseNotify_) emit notify(vyx::controlIdOf(this), code);
}

void CMySliderControl::mousePressEvent(QMouseEvent* e) {
    // Button presses are reported before QSlider handles them, so the parent sees the press before
    // any value change it causes.
    if (e->button() == Qt::LeftButton) send(vyx::WM_LBUTTONDOWN);
    else if (e->button() == Qt::RightButton) send(vyx::WM_RBUTTONDOWN);
    QSlider::mousePressEvent(e);
}

void CMySliderControl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) send(vyx::WM_LBUTTONUP);
    else if (e->button() == Qt::RightButton) send(vyx::WM_RBUTTONUP);
    QSlider::mouseReleaseEvent(e);
}

void CMySliderControl::mouseMoveEvent(QMouseEvent* e) {
    // Moves and wheel turns are reported after QSlider has handled them, so the value the parent
    // reads is already updated.
    QSlider::mouseMoveEvent(e);
    send(vyx::WM_MOUSEMOVE);
}

void CMySliderControl::wheelEvent(QWheelEvent* e) {
    QSlider::wheelEvent(e);
    send(vyx::WM_MOUSEWHEEL);
}

void CMySliderControl::keyPressEvent(QKeyEvent* e) {
    QSlider::keyPressEvent(e);
    // A full repaint follows, because the thumb is drawn here rather than by the style.
    update();
}

// ---------------------------------------------------------------- CMySlider

CMySlider::CMySlider(QWidget* parent) : CMySlider(Qt::Horizontal, parent) {}

CMySlider::CMySlider(Qt::Orientation o, QWidget* parent) : QSlider(o, parent) {
    setCursor(Qt::PointingHandCursor);
}

void CMySlider::mousePressEvent(QMouseEvent* e) {
    // Only the left button emits, and it does so before QSlider moves the value.
    if (e->button() == Qt::LeftButton) emit pressedNotify();
    QSlider::mousePressEvent(e);
}

// ---------------------------------------------------------------- bitmaps

bool CZipTransBitmap::LoadWithMask(int resourceId) { return LoadWithMask(vyx::sliderBitmap(resourceId)); }

bool CZipTransBitmap::LoadWithMask(const QImage& image) {
    if (image.isNull()) return false;
    // Converting to ARGB32 gives every scan line one QRgb per pixel and an alpha channel to clear.
    // The key colour is read after the conversion, so it compares like with like.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = img.pixel(0, 0);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (line[x] == transparent) line[x] = qRgba(0, 0, 0, 0);
    }
    pixmap_ = QPixmap::fromImage(img);
    return true;
}

void CZipTransBitmap::DrawTransparent(QPainter& p, int x, int y) const {
    // Drawing is skipped while nothing is loaded, for example after LoadWithMask got an id other
    // than 285–288.
    if (!pixmap_.isNull()) p.drawPixmap(x, y, pixmap_);
}

void CZipBackGroundBitmap::Build(const QRect& rect, int channelBitmapId, int thumbWidth, const QColor& face) {
    // The 1-pixel floor keeps the pixmap valid when the control has no size yet.
    pixmap_ = QPixmap(std::max(rect.width(), 1), std::max(rect.height(), 1));
    pixmap_.fill(face);
    // The old channel rect is cleared first, so after id 0 or an unknown id paintEvent falls back
    // to its own 7-pixel label margins.
    channel_ = QRect();
    if (channelBitmapId == 0) return;
    const QImage channel = vyx::sliderBitmap(channelBitmapId);
    if (channel.isNull()) return;
    // With a 13-pixel thumb, x = 13 - 6 = 7. On a 200-pixel face the 732-pixel image is scaled
    // into 7..192, which is 186 pixels wide and as tall as the image.
    const int x = 13 - thumbWidth / 2;
    channel_ = QRect(x, 0, rect.width() - 2 * x, channel.height());
    QPainter p(&pixmap_);
    p.drawImage(channel_, channel);
}

void CZipBackGroundBitmap::CopyTo(QPainter& p, const QRect& rect) const {
    // Source and target use the same rect, so pixmap coordinates equal widget coordinates and only
    // the damaged area is copied.
    p.drawPixmap(rect, pixmap_, rect);
}

// ---------------------------------------------------------------- CZipSliderCtl

CZipSliderCtl::CZipSliderCtl(QWidget* parent) : CZipSliderCtl(Qt::Horizontal, parent) {}

CZipSliderCtl::CZipSliderCtl(Qt::Orientation o, QWidget* parent) : QSlider(o, parent) {}

CZipSliderCtl::~CZipSliderCtl() {
    delete thumbBitmap_;
    delete thumbPressedBitmap_;
    delete channelBackground_;
}

// Only the channel id is used. Old bitmaps are deleted before new ones are made, so calling
// SetSkin again replaces the skin without piling up objects. The present rect() is stored as
// clientRect_, which all later geometry uses.
void CZipSliderCtl::SetSkin(int channelBitmapId, int, int, int) {
    vertical_ = orientation() == Qt::Vertical;
    if (vertical_) setInvertedControls(true);  // the minimum is at the top, as the thumb is drawn
    clientRect_ = rect();
    channelId_ = channelBitmapId;
    delete thumbPressedBitmap_;
    delete thumbBitmap_;
    thumbPressedBitmap_ = new CZipTransBitmap;
    thumbPressedBitmap_->LoadWithMask(288);
    thumbBitmap_ = new CZipTransBitmap;
    thumbBitmap_->LoadWithMask(287);
    delete channelBackground_;
    channelBackground_ = new CZipBackGroundBitmap;
    channelBackground_->Build(clientRect_, channelBitmapId, thumbBitmap_->GetWidth(), palette().color(QPalette::Button));
    update();
}

void CZipSliderCtl::resizeEvent(QResizeEvent* e) {
    QSlider::resizeEvent(e);
    // A control laid out after its skin was made gets a face of its new size.
    if (channelBackground_ && rect() != clientRect_) {
        clientRect_ = rect();
        channelBackground_->Build(clientRect_, channelId_, thumbWidth(), palette().color(QPalette::Button));
    }
}

void CZipSliderCtl::SetHandCursor() { setCursor(Qt::PointingHandCursor); }

void CZipSliderCtl::EnableMouseNotify() {
    mouseNotify_ = true;
    setMouseTracking(true);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

// Before SetSkin these fall back to 13 × 17, the size of the thumb images, so geometry stays the
// same either way.
int CZipSliderCtl::thumbWidth() const { return thumbBitmap_ ? thumbBitmap_->GetWidth() : 13; }
int CZipSliderCtl::thumbHeight() const { return thumbBitmap_ ? thumbBitmap_->GetHeight() : 17; }

QRect CZipSliderCtl::GetThumbRect() const {
    const QRect cl = clientRect_.isNull() ? rect() : clientRect_;
    const double range = double(maximum()) - double(minimum());
    // An empty range gives fraction 0 instead of a division by zero. sliderPosition is used rather
    // than value, so the thumb follows a drag even with tracking off.
    const double fraction = range == 0 ? 0.0 : (double(sliderPosition()) - minimum()) / range;
    const int tw = thumbWidth(), th = thumbHeight();
    if (vertical_) {
        const int top = cl.top() + 13 + int((cl.height() - 27) * fraction) - th / 2;
        return QRect(QPoint(cl.left(), top), QPoint(tw - 1, top + th - 1));
    }
    // For a width of 200, range 0..100 and position 50: 13 + int(173 × 0.5) = 99 is the middle,
    // and 99 - 6 = 93 is the left edge. The middle runs from 13 at the minimum to 186 at the
    // maximum.
    const int left = cl.left() + 13 + int((cl.width() - 27) * fraction) - tw / 2;
    return QRect(QPoint(left, cl.top()), QPoint(left + tw - 1, th - 1));
}

void CZipSliderCtl::SetPosAndRedraw(int pos) {
    const QRect before = GetThumbRect();
    setValue(pos);
    // Only the union of the old and new thumb areas is repainted.
    update(before.united(GetThumbRect()));
}

QSize CZipSliderCtl::sizeHint() const {
    const int label = fontMetrics().height();
    // The horizontal height leaves room for the limit labels below the thumb.
    return orientation() == Qt::Vertical ? QSize(thumbWidth() + 40, 200) : QSize(200, thumbHeight() + label + 2);
}

QSize CZipSliderCtl::minimumSizeHint() const {
    return orientation() == Qt::Vertical ? QSize(thumbWidth(), 40) : QSize(40, thumbHeight());
}

void CZipSliderCtl::paintEvent(QPaintEvent* e) {
    // An empty damaged area draws nothing.
    if (e->rect().isEmpty()) return;
    QPainter p(this);
    if (channelBackground_) channelBackground_->CopyTo(p, e->rect());
    else p.fillRect(e->rect(), palette().color(QPalette::Button));
    const QRect thumb = GetThumbRect();
    // The pressed image shows only while the thumb itself is held, not during a click beside it.
    const CZipTransBitmap* img = thumbPressed_ && thumbPressedBitmap_ ? thumbPressedBitmap_ : thumbBitmap_;
    if (img) img->DrawTransparent(p, thumb.left(), thumb.top());
    if (showLabels_ && !vertical_) {
        p.setPen(palette().color(QPalette::ButtonText));
        const QRect channel = channelBackground_ && channelBackground_->channelRect().isValid()
                                  ? channelBackground_->channelRect()
                                  : rect().adjusted(7, 0, -7, 0);
        // Placing the baseline one descent above the bottom keeps descenders inside the widget.
        const int baseline = rect().bottom() - fontMetrics().descent();
        const QString lo = vyx::GroupThousands(QString::number(minimum()));
        const QString hi = vyx::GroupThousands(QString::number(maximum()));
        p.drawText(QPoint(channel.left(), baseline), lo);
        // The upper label is right-aligned to the channel's end; right() + 1 is the channel's
        // exclusive edge.
        p.drawText(QPoint(channel.right() + 1 - fontMetrics().horizontalAdvance(hi), baseline), hi);
    }
}

void CZipSliderCtl::send(int code) {
    if (mouseNotify_) emit notify(vyx::controlIdOf(this), code);
}

int CZipSliderCtl::valueAt(const QPoint& middle) const {
    const QRect cl = clientRect_.isNull() ? rect() : clientRect_;
    // This is the inverse of GetThumbRect. For a width of 200 and a middle at x = 99: length 173,
    // along 86, fraction 0.497, which rounds to value 50. Points past either end clamp to the
    // range limits.
    const int length = (vertical_ ? cl.height() : cl.width()) - 27;
    const int along = (vertical_ ? middle.y() - cl.top() : middle.x() - cl.left()) - 13;
    if (length <= 0) return minimum();
    const double fraction = std::clamp(double(along) / length, 0.0, 1.0);
    return minimum() + int(std::lround(fraction * (double(maximum()) - minimum())));
}

void CZipSliderCtl::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        send(vyx::WM_RBUTTONDOWN);
        // The right button is consumed here and never reaches QSlider.
        return e->accept();
    }
    if (e->button() != Qt::LeftButton) return QSlider::mousePressEvent(e);
    const QPoint pos = e->position().toPoint();
    buttonDown_ = true;
    const QRect thumb = GetThumbRect();
    thumbPressed_ = thumb.contains(pos);
    send(vyx::WM_LBUTTONDOWN);
    update(thumb);
    if (thumbPressed_) {
        // The offset from the thumb centre is kept, so the thumb does not jump to the pointer;
        // moves subtract it to get the thumb's middle.
        dragOffset_ = pos - thumb.center();
        setSliderDown(true);
    } else {
        // A click beside the thumb pages towards the click.
        const bool before = vertical_ ? pos.y() < thumb.top() : pos.x() < thumb.left();
        triggerAction(before ? SliderPageStepSub : SliderPageStepAdd);
    }
    // The old thumb area was repainted above and the new one is repainted here, covering a page
    // step.
    update(GetThumbRect());
    e->accept();
}

void CZipSliderCtl::mouseMoveEvent(QMouseEvent* e) {
    // Only a drag that started on the thumb changes the position; a click beside it pages once and
    // does not repeat.
    if (buttonDown_) {
        const QRect before = GetThumbRect();
        if (thumbPressed_) {
            setSliderPosition(valueAt(e->position().toPoint() - dragOffset_));
        }
        update(before.united(GetThumbRect()));
    }
    // The notification goes out even with no button down, since EnableMouseNotify turns on mouse
    // tracking.
    send(vyx::WM_MOUSEMOVE);
    e->accept();
}

void CZipSliderCtl::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        send(vyx::WM_RBUTTONUP);
        return e->accept();
    }
    if (e->button() != Qt::LeftButton) return QSlider::mouseReleaseEvent(e);
    const bool dragging = thumbPressed_;
    buttonDown_ = false;
    thumbPressed_ = false;
    send(vyx::WM_LBUTTONUP);
    // setSliderDown(false) runs only when a drag set it, which pairs with the setSliderDown(true)
    // in mousePressEvent.
    if (dragging) setSliderDown(false);
    update();
    e->accept();
}

void CZipSliderCtl::keyPressEvent(QKeyEvent* e) {
    QSlider::keyPressEvent(e);
    // A full repaint follows, because QSlider's own key handling moves the value but does not draw
    // this control's thumb.
    update();
}
