#pragma once
// CGCColorEdit: an edit box with its own text colour, background colour and font. The colour
// scheme paints the panel displays through it; the frequency displays use its bold font.
// A left-button release is reported to the parent (posted, after the control has handled the
// click) as notify(id, WM_LBUTTONUP).
#include <QColor>
#include <QFont>
#include <QLineEdit>

class CGCColorEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CGCColorEdit(QWidget* parent = nullptr);

    QColor SetBkColor(const QColor& colour);    // returns the previous colour
    QColor SetTextColor(const QColor& colour);  // returns the previous colour
    QColor BkColor() const { return backColor_; }
    QColor TextColor() const { return textColor_; }

    // A font of `pointSize` points in `face`. False (and nothing applied) when no such font can be
    // made: an empty face or a size below 1.
    bool SetPointFont(int pointSize, const QString& face);
    // Applies a font as given; false when it has no family or no size.
    bool SetLogFont(const QFont& font);
    QFont GetLogFont() const { return font(); }
    // The current font at weight 900.
    bool SetFontBold();

signals:
    void notify(int controlId, int code);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void sendNotify(int code);
    void postNotify(int code);

private:
    void applyColours();
    QColor backColor_;
    QColor textColor_;
};
