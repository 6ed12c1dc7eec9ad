#pragma once
// CNumEdit: the number field. It holds a number as text that it keeps formatted at every
// keystroke (fixed decimals, '.' grouping of thousands, minimum and maximum digit counts, an
// optional sign) and hands the value to its owner as a double.
//
// Typing: digits and Backspace/Delete edit, then the text is formatted again (digits enter from
// the right through a fixed decimal point); '+' and '-' set the sign; every other character is
// dropped. A text with more digits than the maximum is refused and the last valid text stays.
// Cut, Copy and Paste (context menu, Shift+Del, Ctrl+Ins, Shift+Ins) go through the same rules;
// pasted or dropped text keeps its digits only.
//
// Notifications (notify(id, code)): WM_LBUTTONUP after every left click (posted); with
// EnableRightClickNotify WM_RBUTTONDOWN and WM_RBUTTONUP in place of the context menu; with Enter
// notification on, NOTIFY_ENTER (13) when the Enter key is released.
#include "controls/ColorEdit.h"
#include "controls/NumFormat.h"

class CNumEdit : public CGCColorEdit {
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr);

    // decimals, decimal separator (0 = none), unused, minimum and maximum digits, show sign,
    // sign first, Enter notify (1 = on). Does not reformat the text by itself.
    void SetFormat(int decimals, char decimalSeparator, char unused, int minDigits, int maxDigits,
                   int showSign, int signFirst, int enterNotify);
    void SetValue(double value);
    double GetValue() const;
    void EnableRightClickNotify() { rightClickNotify_ = true; }
    // A word in place of the number ("OFF LINE"): shown as it stands, not laid out as digits,
    // until a value, a text or a key replaces it.
    void ShowMessage(const QString& text);

    // The owner's SetWindowText: a text equal to the shown one changes nothing (false); otherwise
    // it is taken as digits (the sign is not taken) and formatted; too many digits leave the
    // field as it was. Returns true when the text was handled.
    bool SetWindowText(const QString& text);

    // Clipboard operations, as the context menu and the keyboard run them.
    void Cut();
    void Copy();
    void Paste();

    const vyx::NumFormat& format() const { return fmt_; }
    // Where the text is drawn: inside the frame, the text margins and the edit's own margin.
    QRect TextArea() const;
    QChar signChar() const { return signChar_; }
    QString lastValidText() const { return lastValidText_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void reformat();
    void selection(int* start, int* end) const;
    void writeOwn(const QString& text);
    // Puts `inserted` in place of the selection [start, end) and formats the result; too many
    // digits restore the last valid text and the selection.
    void replaceRange(int start, int end, const QString& inserted);
    QString digitsOnly(const QString& text);

    vyx::NumFormat fmt_;
    bool enterNotify_ = false;
    QChar signChar_ = QLatin1Char('+');
    QString lastValidText_;
    bool rightClickNotify_ = false;
    bool message_ = false;
};
