/*
 * Keeps its own background and text colours in two fields and writes both into every palette group
 * whenever either changes, so the colours hold while the edit is inactive or disabled. Font
 * setters check a font before applying it and report false without touching the widget. A
 * left-button release becomes a notify signal carrying the control id, sent only after the event
 * loop runs again.
 */
#include "controls/ColorEdit.h"

#include "controls/ControlNotify.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

// The starting colours are the palette's own, so a setter that changes only one colour leaves the
// other as the edit already showed it.
CGCColorEdit::CGCColorEdit(QWidget* parent) : QLineEdit(parent) {
    backColor_ = palette().color(QPalette::Base);
    textColor_ = palette().color(QPalette::Text);
}

void CGCColorEdit::applyColours() {
    QPalette p = palette();
    // All three groups get the colours; otherwise an unfocused or disabled edit would fall back to
    // the style's colours.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, backColor_);
        p.setColor(group, QPalette::Window, backColor_);
        p.setColor(group, QPalette::Text, textColor_);
    }
    setPalette(p);
    update();
}

QColor CGCColorEdit::SetBkColor(const QColor& colour) {
    const QColor previous = backColor_;
    backColor_ = colour;
    applyColours();
    return previous;
}

QColor CGCColorEdit::SetTextColor(const QColor& colour) {
    const QColor previous = textColor_;
    textColor_ = colour;
    applyColours();
    return previous;
}

bool CGCColorEdit::SetPointFont(int pointSize, const QString& face) {
    if (face.trimmed().isEmpty() || pointSize < 1) return false;
    QFont f(face);
    f.setPointSize(pointSize);
    setFont(f);
    return true;
}

bool CGCColorEdit::SetLogFont(const QFont& f) {
    if (f.family().isEmpty() || (f.pointSizeF() <= 0 && f.pixelSize() <= 0)) return false;
    setFont(f);
    return true;
}

bool CGCColorEdit::SetFontBold() {
    // Going through SetLogFont means a current font without family or size makes this return
    // false.
    QFont f = GetLogFont();
    f.setWeight(QFont::Black);  // weight 900
    return SetLogFont(f);
}

void CGCColorEdit::sendNotify(int code) { emit notify(vyx::controlIdOf(this), code); }

void CGCColorEdit::postNotify(int code) {
    // The zero-delay timer delivers the notify after this event, QLineEdit's handling included,
    // has finished; the pointer check drops it if the edit is gone by then.
    QPointer<CGCColorEdit> self(this);
    QTimer::singleShot(0, this, [self, code] {
        if (self) self->sendNotify(code);
    });
}

void CGCColorEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) postNotify(vyx::WM_LBUTTONUP);
    QLineEdit::mouseReleaseEvent(e);
}
