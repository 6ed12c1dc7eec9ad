#pragma once
// CDrawC: the drawer of an owner-drawn combo box (CODrawCombo). It has no code of its own: a
// drawer (the setup dialog's font drawer, for one) derives from it and draws and measures the
// combo box's items.
#include <QRect>
#include <QString>
#include <QVariant>

class QPainter;
class QStyleOptionViewItem;

struct DrawItemInfo {
    QPainter* painter = nullptr;
    QRect rect;              // the item's rectangle
    int itemId = -1;         // index of the item; -1 for the empty edit part
    QString text;            // the item's text
    QVariant data;           // the item's data (Qt::UserRole)
    bool selected = false;
    bool disabled = false;
    const QStyleOptionViewItem* option = nullptr;
};

struct MeasureItemInfo {
    int itemId = -1;
    QString text;
    QVariant data;
    int itemWidth = 0;   // filled by the drawer
    int itemHeight = 0;  // filled by the drawer
};

class CDrawC {
public:
    virtual ~CDrawC() = default;
    // First: draw one item; hasFocus is true when the combo box has the keyboard focus.
    virtual void DrawItem(const DrawItemInfo& item, bool hasFocus) = 0;
    // Second: measure one item.
    virtual void MeasureItem(MeasureItemInfo& item) = 0;
};
