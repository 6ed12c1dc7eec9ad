#pragma once
// The program's trackbars.
//
// CMySliderControl: the level slider. It lets the window behind it show through, draws a sunken
// channel and a filled rounded thumb in two colours (normal and pressed; an invalid or black
// colour means the system's button-face / highlight colour), can show a hand cursor and, after
// EnableMouseNotify, reports to its parent: WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN and
// WM_RBUTTONUP before its own handling, WM_MOUSEMOVE and WM_MOUSEWHEEL after it.
//
// CMySlider: a plain trackbar with its own cursor that emits pressedNotify() (WM_SLIDER_PRESSED)
// when the left button goes down on it, before the trackbar moves.
//
// CZipSliderCtl: the bitmap-skinned frequency slider: a channel image stretched over the face
// with a margin of 7 pixels, a 13 x 17 thumb image (another while the thumb is dragged), and the
// range limits as labels grouped with '.' (30.000 ... 1.000.000). The thumb's middle sits
// 13 + (length - 27) x fraction pixels from the start. Mouse notifications as CMySliderControl
// without the wheel.
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSlider>

namespace vyx {
enum : int { WM_USER = 0x400, WM_SLIDER_PRESSED = WM_USER + 14 };
// "1000000" -> "1.000.000"; up to 3 characters unchanged (a leading '-' is kept in front).
QString GroupThousands(const QString& text);
// The program's slider images: channels 285 and 286 (732 x 17), thumb 287 and pressed thumb 288
// (13 x 17, the top-left pixel's colour is transparent). A null image for other ids.
QImage sliderBitmap(int id);
}  // namespace vyx

class CMySliderControl : public QSlider {
    Q_OBJECT
public:
    explicit CMySliderControl(QWidget* parent = nullptr);
    explicit CMySliderControl(Qt::Orientation o, QWidget* parent = nullptr);

    void SetThumbColors(const QColor& normal, const QColor& pressed);
    // Repaints on the current background (after the panel's colour changed).
    void ResetBackground();
    void SetHandCursor();
    void EnableMouseNotify();
    bool mouseNotifyOn() const { return mouseNotify_; }

    // The thumb colour now (pressed or not), with the system colours in place of unset ones.
    QColor ThumbColour(bool pressed) const;
    QRect ThumbRect() const;
    QRect ChannelRect() const;  // the sunken channel as drawn

signals:
    void notify(int controlId, int code);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void send(int code);
    QColor thumbColor_;
    QColor thumbPressedColor_;
    bool mouseNotify_ = false;
};

class CMySlider : public QSlider {
    Q_OBJECT
public:
    explicit CMySlider(QWidget* parent = nullptr);
    explicit CMySlider(Qt::Orientation o, QWidget* parent = nullptr);

signals:
    // WM_SLIDER_PRESSED: the left button went down on the slider (before it moves).
    void pressedNotify();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

// A bitmap with a transparency mask made from its top-left pixel's colour.
class CZipTransBitmap {
public:
    bool LoadWithMask(int resourceId);
    bool LoadWithMask(const QImage& image);
    void DrawTransparent(class QPainter& p, int x, int y) const;
    int GetWidth() const { return pixmap_.width(); }
    int GetHeight() const { return pixmap_.height(); }
    bool isNull() const { return pixmap_.isNull(); }

private:
    QPixmap pixmap_;
};

// The whole face of a CZipSliderCtl: button-face colour with the stretched channel image.
class CZipBackGroundBitmap {
public:
    void Build(const QRect& rect, int channelBitmapId, int thumbWidth, const QColor& face);
    void CopyTo(class QPainter& p, const QRect& rect) const;
    const QPixmap& pixmap() const { return pixmap_; }
    QRect channelRect() const { return channel_; }

private:
    QPixmap pixmap_;
    QRect channel_;
};

class CZipSliderCtl : public QSlider {
    Q_OBJECT
public:
    explicit CZipSliderCtl(QWidget* parent = nullptr);
    explicit CZipSliderCtl(Qt::Orientation o, QWidget* parent = nullptr);
    ~CZipSliderCtl() override;

    // Builds the skin for the control's present size with channel image 285 or 286.
    void SetSkin(int channelBitmapId, int = 0, int = 0, int = 0);
    void SetHandCursor();
    void EnableMouseNotify();
    void SetPosAndRedraw(int pos);
    QRect GetThumbRect() const;
    bool thumbPressed() const { return thumbPressed_; }
    bool skinned() const { return channelBackground_ != nullptr; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void notify(int controlId, int code);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void send(int code);
    int valueAt(const QPoint& thumbMiddle) const;
    int thumbWidth() const;
    int thumbHeight() const;

    CZipTransBitmap* thumbBitmap_ = nullptr;
    CZipTransBitmap* thumbPressedBitmap_ = nullptr;
    CZipBackGroundBitmap* channelBackground_ = nullptr;
    int channelId_ = 0;
    bool buttonDown_ = false;
    bool thumbPressed_ = false;
    bool vertical_ = false;
    bool showLabels_ = true;
    QRect clientRect_;
    bool mouseNotify_ = false;
    QPoint dragOffset_;
};
