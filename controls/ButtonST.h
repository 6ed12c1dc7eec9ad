#pragma once
// CButtonST: the program's bitmap button. Two bitmaps: a check box shows the first while it is
// checked and the second otherwise; a push button shows the first while it is pressed or the
// mouse is over it, the second otherwise. Colours for the mouse over it, outside it and while it
// has the focus, a hand cursor, the image beside the text (left or right of it) or above it, an
// optional frameless look, an optional drop-down menu and an optional push-like check box
// behaviour (a click toggles the check before clicked() arrives).
//
// CMyBtnST: the two-state panel button. Its on/off state (SetCheck / SetChecked / IsChecked) is
// shown only by the text colour; a click does not change it (the owner's handler does). The menu
// functions edit the button's drop-down menu by command id.
#include <QColor>
#include <QHash>
#include <QPair>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>

class QMenu;

class CButtonST : public QPushButton {
    Q_OBJECT
public:
    // Indexes of the colour table.
    enum ColorIndex { BTNST_COLOR_BK_IN = 0, BTNST_COLOR_FG_IN, BTNST_COLOR_BK_OUT, BTNST_COLOR_FG_OUT,
                      BTNST_COLOR_BK_FOCUS, BTNST_COLOR_FG_FOCUS, BTNST_MAX_COLORS };
    enum Align { ST_ALIGN_HORIZ = 0, ST_ALIGN_VERT = 1, ST_ALIGN_HORIZ_RIGHT = 2 };

    explicit CButtonST(QWidget* parent = nullptr);

    void SetColor(int index, const QColor& colour, bool repaint = true);
    QColor GetColor(int index) const;
    void SetDefaultColors(bool repaint = true);
    // Pressed/checked image first, released image second (either may be null).
    void SetBitmaps(const QPixmap& pressed, const QPixmap& released);
    // The image left of the text (ST_ALIGN_HORIZ, the default), above it or right of it.
    void SetAlign(int align);
    // Without a border the button is only its image and text on the window's background.
    void DrawBorder(bool on = true);
    void SetHandCursor(bool on = true);
    void SetTooltipText(const QString& text) { setToolTip(text); }
    // Makes the button a push-like check box: a click toggles GetCheck before clicked() is emitted.
    void SetCheckBox(bool on);
    void SetCheck(int check);  // only acts on a check-box button
    int GetCheck() const;
    // The drop-down menu shown when the button is pressed; the button does not take ownership
    // unless the menu's parent is the button. Each QAction's data is its command id.
    void SetMenu(QMenu* menu);
    QMenu* GetMenu() const { return menu_; }
    // Adds an item with a command id to the button's menu (creating the menu when needed).
    QAction* AddMenuItem(int id, const QString& text);

    QSize sizeHint() const override;

signals:
    // A menu item was chosen: its command id.
    void menuCommand(int id);

protected:
    void paintEvent(QPaintEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

    QAction* findMenuAction(int id) const;

private:
    // The palette the button is drawn with for a background and a text colour (see paintEvent).
    const QPalette& drawingPalette(const QColor& background, const QColor& text);

    QColor colors_[BTNST_MAX_COLORS];
    QHash<QPair<QRgb, QRgb>, QPalette> drawingPalettes_;
    qint64 drawingPalettesBase_ = 0;  // cacheKey() of the widget palette they were made from
    QPixmap pressed_, released_;
    int align_ = ST_ALIGN_HORIZ;
    bool drawBorder_ = true;
    bool hover_ = false;
    QMenu* menu_ = nullptr;
};

class CMyBtnST : public CButtonST {
    Q_OBJECT
    // The on/off state as an automatic run reads it (the user sees it by the text colour).
    Q_PROPERTY(bool panelChecked READ IsChecked)
public:
    explicit CMyBtnST(QWidget* parent = nullptr);

    void SetCheckColors(const QColor& checkedColour, const QColor& uncheckedColour);
    // Stores the state and sets the foreground colours (hover, outside, focus) to match.
    void SetChecked(bool on);
    void SetCheck(int value) { SetChecked(value != 0); }
    bool IsChecked() const { return checked_; }

    // Menu items by command id; 0 / empty when the button has no menu or no such item.
    bool ModifyMenuItem(int itemId, int unused, int newId, const QString& newText);
    bool RemoveMenuItem(int itemId, int unused = 0);
    QString GetMenuItemText(int itemId, int unused = 0) const;

signals:
    // The on/off state changed (SetChecked with the other state).
    void checkedChanged(bool on);

private:
    QColor checkedColor_ = Qt::black;
    QColor uncheckedColor_ = Qt::black;
    bool checked_ = false;
};
