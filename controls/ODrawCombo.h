#pragma once
// CODrawCombo: a combo box whose items are drawn and measured by a drawer (CDrawC) that the
// owner sets before the box is first drawn; the box does not own the drawer. Without a drawer
// the items are drawn as plain texts.
#include "controls/DrawC.h"

#include <QComboBox>

class CODrawCombo : public QComboBox {
    Q_OBJECT
public:
    explicit CODrawCombo(QWidget* parent = nullptr);
    void SetDrawer(CDrawC* drawer);
    CDrawC* drawer() const { return drawer_; }

    // Called for every item drawn / measured; they hand the request to the drawer.
    void DrawItem(DrawItemInfo& item);
    void MeasureItem(MeasureItemInfo& item);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CDrawC* drawer_ = nullptr;
};
