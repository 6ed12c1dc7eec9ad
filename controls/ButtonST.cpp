#include "controls/ButtonST.h"

#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

CButtonST::CButtonST(QWidget* parent) : QPushButton(parent) { SetDefaultColors(false); }

void CButtonST::SetDefaultColors(bool repaint) {
    const QPalette p = palette();
    colors_[BTNST_COLOR_BK_IN] = colors_[BTNST_COLOR_BK_OUT] = colors_[BTNST_COLOR_BK_FOCUS] =
        p.color(QPalette::Button);
    colors_[BTNST_COLOR_FG_IN] = colors_[BTNST_COLOR_FG_OUT] = colors_[BTNST_COLOR_FG_FOCUS] =
        p.color(QPalette::ButtonText);
    if (repaint) update();
}

void CButtonST::SetColor(int index, const QColor& colour, bool repaint) {
    if (index < 0 || index >= BTNST_MAX_COLORS) return;
    // The same colour again (a poll answer that confirms a button's state) draws nothing.
    if (colors_[index] == colour) return;
    colors_[index] = colour;
    if (repaint) update();
}

QColor CButtonST::GetColor(int index) const {
    return index >= 0 && index < BTNST_MAX_COLORS ? colors_[index] : QColor();
}

void CButtonST::SetBitmaps(const QPixmap& pressed, const QPixmap& released) {
    pressed_ = pressed;
    released_ = released;
    updateGeometry();
    update();
}

void CButtonST::SetAlign(int align) {
    align_ = align;
    updateGeometry();
    update();
}

void CButtonST::DrawBorder(bool on) {
    drawBorder_ = on;
    setFlat(!on);
    update();
}

void CButtonST::SetHandCursor(bool on) {
    if (on) setCursor(Qt::PointingHandCursor);
    else unsetCursor();
}

void CButtonST::SetCheckBox(bool on) { setCheckable(on); }

void CButtonST::SetCheck(int check) {
    if (isCheckable()) setChecked(check != 0);
}

int CButtonST::GetCheck() const { return isCheckable() && isChecked() ? 1 : 0; }

void CButtonST::SetMenu(QMenu* menu) {
    if (menu_) disconnect(menu_, nullptr, this, nullptr);
    menu_ = menu;
    setMenu(menu);
    if (menu_)
        connect(menu_, &QMenu::triggered, this, [this](QAction* a) { emit menuCommand(a->data().toInt()); });
}

QAction* CButtonST::AddMenuItem(int id, const QString& text) {
    if (!menu_) SetMenu(new QMenu(this));
    QAction* a = menu_->addAction(text);
    a->setData(id);
    return a;
}

QAction* CButtonST::findMenuAction(int id) const {
    if (!menu_) return nullptr;
    for (QAction* a : menu_->actions())
        if (!a->isSeparator() && a->data().isValid() && a->data().toInt() == id) return a;
    return nullptr;
}

void CButtonST::enterEvent(QEnterEvent* e) {
    hover_ = true;
    update();
    QPushButton::enterEvent(e);
}

void CButtonST::leaveEvent(QEvent* e) {
    hover_ = false;
    update();
    QPushButton::leaveEvent(e);
}

QSize CButtonST::sizeHint() const {
    const QSize text = QPushButton::sizeHint();
    const QPixmap& img = released_.isNull() ? pressed_ : released_;
    if (img.isNull()) return text;
    const QSize is = img.deviceIndependentSize().toSize();
    if (align_ == ST_ALIGN_VERT)
        return {std::max(text.width(), is.width() + 8), is.height() + (this->text().isEmpty() ? 8 : text.height())};
    return {text.width() + is.width() + 4, std::max(text.height(), is.height() + 8)};
}

// The style keeps what it draws in the process's pixmap cache, under a key that holds the
// palette's identity (its cacheKey) among others. A palette coloured anew for each paint has a
// new identity each time, so each paint added an entry; the cache drops the oldest pictures at
// its limit but keeps the key of every one it ever held, and a flood of requests that redraw the
// panel's buttons grew the program without end. The button keeps one palette per pair of colours
// it is drawn with instead, so the style finds its picture again: a handful of pairs (hover,
// focus, checked or not).
const QPalette& CButtonST::drawingPalette(const QColor& background, const QColor& text) {
    constexpr qsizetype kMaxPalettes = 16;
    const qint64 base = palette().cacheKey();
    if (base != drawingPalettesBase_ || drawingPalettes_.size() >= kMaxPalettes) {
        drawingPalettes_.clear();
        drawingPalettesBase_ = base;
    }
    const QPair<QRgb, QRgb> key(background.rgba(), text.rgba());
    auto it = drawingPalettes_.find(key);
    if (it == drawingPalettes_.end()) {
        QPalette p = palette();
        p.setColor(QPalette::Button, background);
        p.setColor(QPalette::ButtonText, text);
        p.setColor(QPalette::WindowText, text);
        it = drawingPalettes_.insert(key, p);
    }
    return *it;
}

void CButtonST::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const bool focus = hasFocus();
    const QColor bk = colors_[hover_ ? BTNST_COLOR_BK_IN : (focus ? BTNST_COLOR_BK_FOCUS : BTNST_COLOR_BK_OUT)];
    const QColor fg = colors_[hover_ ? BTNST_COLOR_FG_IN : (focus ? BTNST_COLOR_FG_FOCUS : BTNST_COLOR_FG_OUT)];
    opt.palette = drawingPalette(bk, fg);
    // A check box shows its state, lit also while the mouse button holds it down; a push button
    // lights up under the mouse and while pressed.
    const bool first = isDown() || (isCheckable() ? isChecked() : hover_ && isEnabled());
    const QPixmap& img = first && !pressed_.isNull() ? pressed_ : released_;
    if (img.isNull() || align_ == ST_ALIGN_HORIZ) {
        if (!img.isNull()) {
            opt.icon = QIcon(img);
            opt.iconSize = img.deviceIndependentSize().toSize();
        }
        if (drawBorder_) {
            p.drawControl(QStyle::CE_PushButton, opt);
            return;
        }
        p.drawControl(QStyle::CE_PushButtonLabel, opt);
    } else {
        if (drawBorder_) p.drawControl(QStyle::CE_PushButtonBevel, opt);
        const QRect r = rect().adjusted(2, 2, -2, -2);
        const QSize is = img.deviceIndependentSize().toSize();
        p.setPen(fg);
        if (align_ == ST_ALIGN_VERT) {
            // Image above the text.
            const int textH = text().isEmpty() ? 0 : fontMetrics().height();
            const int top = r.top() + std::max(0, (r.height() - is.height() - textH) / 2);
            p.drawPixmap(r.left() + (r.width() - is.width()) / 2, top, img);
            if (textH) p.drawText(QRect(r.left(), top + is.height(), r.width(), textH), Qt::AlignCenter, text());
        } else {
            // Image right of the text.
            constexpr int kGap = 4;
            const int textW = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + kGap;
            const int left = r.left() + std::max(0, (r.width() - textW - is.width()) / 2);
            if (textW) p.drawText(QRect(left, r.top(), textW - kGap, r.height()), Qt::AlignCenter, text());
            p.drawPixmap(left + textW, r.top() + (r.height() - is.height()) / 2, img);
        }
    }
    if (!drawBorder_ && focus) {
        QStyleOptionFocusRect f;
        f.initFrom(this);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, f);
    }
}

CMyBtnST::CMyBtnST(QWidget* parent) : CButtonST(parent) {
    for (int i : {BTNST_COLOR_FG_IN, BTNST_COLOR_FG_OUT, BTNST_COLOR_FG_FOCUS}) SetColor(i, Qt::black, false);
}

void CMyBtnST::SetCheckColors(const QColor& checkedColour, const QColor& uncheckedColour) {
    checkedColor_ = checkedColour;
    uncheckedColor_ = uncheckedColour;
}

void CMyBtnST::SetChecked(bool on) {
    const bool changed = checked_ != on;
    checked_ = on;
    const QColor c = on ? checkedColor_ : uncheckedColor_;
    SetColor(BTNST_COLOR_FG_IN, c);
    SetColor(BTNST_COLOR_FG_OUT, c);
    SetColor(BTNST_COLOR_FG_FOCUS, c);
    if (changed) emit checkedChanged(on);
}

bool CMyBtnST::ModifyMenuItem(int itemId, int, int newId, const QString& newText) {
    QAction* a = findMenuAction(itemId);
    if (!a) return false;
    a->setData(newId);
    a->setText(newText);
    return true;
}

bool CMyBtnST::RemoveMenuItem(int itemId, int) {
    QAction* a = findMenuAction(itemId);
    if (!a) return false;
    GetMenu()->removeAction(a);
    if (a->parent() == GetMenu()) delete a;
    return true;
}

QString CMyBtnST::GetMenuItemText(int itemId, int) const {
    QAction* a = findMenuAction(itemId);
    return a ? a->text() : QString();
}
