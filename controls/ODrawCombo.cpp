/*
 * Lets an owner-supplied drawer paint and size the items of a combo box. The item delegate turns
 * each list row into a DrawItemInfo or MeasureItemInfo (the row as id, the display text, the
 * UserRole data) and passes it through DrawItem and MeasureItem to the drawer. paintEvent does the
 * same for the edit field of the closed box. Without a drawer, each path falls back to the
 * standard Qt drawing.
 */
#include "controls/ODrawCombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {
class DrawerDelegate : public QStyledItemDelegate {
public:
    explicit DrawerDelegate(CODrawCombo* combo) : QStyledItemDelegate(combo), combo_(combo) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        // The drawer is checked on every paint, so SetDrawer takes effect at the next repaint
        // without replacing the delegate.
        if (!combo_->drawer()) return QStyledItemDelegate::paint(p, opt, index);
        DrawItemInfo info;
        info.painter = p;
        info.rect = opt.rect;
        info.itemId = index.row();
        info.text = index.data(Qt::DisplayRole).toString();
        info.data = index.data(Qt::UserRole);
        info.selected = opt.state & QStyle::State_Selected;
        info.disabled = !(opt.state & QStyle::State_Enabled);
        info.option = &opt;
        combo_->DrawItem(info);
    }
    QSize sizeHint(const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        if (!combo_->drawer()) return QStyledItemDelegate::sizeHint(opt, index);
        MeasureItemInfo info;
        info.itemId = index.row();
        info.text = index.data(Qt::DisplayRole).toString();
        info.data = index.data(Qt::UserRole);
        // The option's width and the font's line height are defaults; the drawer may change either
        // before they become the size hint.
        info.itemWidth = opt.rect.width();
        info.itemHeight = opt.fontMetrics.height();
        combo_->MeasureItem(info);
        return {info.itemWidth, info.itemHeight};
    }

private:
    CODrawCombo* combo_;
};
}  // namespace

CODrawCombo::CODrawCombo(QWidget* parent) : QComboBox(parent) { setItemDelegate(new DrawerDelegate(this)); }

void CODrawCombo::SetDrawer(CDrawC* drawer) {
    drawer_ = drawer;
    update();
}

void CODrawCombo::DrawItem(DrawItemInfo& item) {
    if (!drawer_) return;
    // The box has the focus when the focus widget is the combo box itself (or its own edit).
    const QWidget* f = QApplication::focusWidget();
    // The popup list is also a child of the box; excluding view() keeps an open list from counting
    // as focus on the box.
    const bool hasFocus = f == this || (f && f->parentWidget() == this && f != view());
    drawer_->DrawItem(item, hasFocus);
}

void CODrawCombo::MeasureItem(MeasureItemInfo& item) {
    if (drawer_) drawer_->MeasureItem(item);
}

void CODrawCombo::paintEvent(QPaintEvent* e) {
    if (!drawer_) return QComboBox::paintEvent(e);
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // With the text and icon cleared, the style draws only the frame and the arrow, and the edit
    // field is left to the drawer.
    opt.currentText.clear();
    opt.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    DrawItemInfo info;
    info.painter = &p;
    info.rect = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    info.itemId = currentIndex();
    info.text = currentText();
    info.data = currentData();
    // The closed box shows its item as selected while the box has the focus.
    info.selected = hasFocus();
    info.disabled = !isEnabled();
    DrawItem(info);
}
