/*
 * Keeps a line edit's text in the layout that vyx::NumFormat gives it. An edit reaches the text
 * first; then reformat or replaceRange reads the digits back with fmt_.strip and lays them out
 * again with fmt_.format, carrying the caret through both steps so it stays beside the same digit.
 * lastValidText_ holds the last text that passed the maxDigits check and is put back when an edit
 * goes over it. signChar_ is the sign used in every layout; sign keys, pasted or dropped text and
 * SetValue change it. message_ marks a shown message, which focus-in leaves untouched until a key
 * or a value clears it.
 */
#include "controls/NumEdit.h"

#include "controls/ControlNotify.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>

CNumEdit::CNumEdit(QWidget* parent) : CGCColorEdit(parent) {
    // Characters only arrive as key presses, so an input method cannot slip letters in.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Empty digits give zeros padded to the minimum digit count, with the current sign.
    lastValidText_ = fmt_.format(QString(), signChar_);
    QLineEdit::setText(lastValidText_);
}

QRect CNumEdit::TextArea() const {
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins());
    // QLineEdit keeps two pixels between its contents rectangle and the text.
    return r.adjusted(2, 0, -2, 0);
}

void CNumEdit::SetFormat(int decimals, char decimalSeparator, char, int minDigits, int maxDigits,
                         int showSign, int signFirst, int enterNotify) {
    // The third argument is ignored; showSign and signFirst count as on for any nonzero value,
    // while Enter notification needs exactly 1.
    fmt_.setFormat(decimals, decimalSeparator, minDigits, maxDigits, showSign != 0, signFirst != 0);
    enterNotify_ = enterNotify == 1;
}

void CNumEdit::selection(int* start, int* end) const {
    // The range is [start, end) in text positions; without a selection both are the cursor, so
    // callers treat start == end as nothing selected.
    if (hasSelectedText()) {
        *start = selectionStart();
        *end = *start + int(selectedText().size());
    } else {
        *start = *end = cursorPosition();
    }
}

void CNumEdit::writeOwn(const QString& text) {
    // Writing an equal text would still move QLineEdit's cursor to the end; skipping it keeps the
    // caret and selection where they are.
    if (QLineEdit::text() != text) QLineEdit::setText(text);
}

void CNumEdit::reformat() {
    int start = 0, end = 0;
    selection(&start, &end);
    int caret = start;
    // Example with 2 decimals, ',' as decimal separator and the sign after (minDigits is then at
    // least 3): '5' typed before the sign of "0,00+" gives "0,005+" with caret 5; strip gives "5"
    // with caret 1, and format pads it to "005" and lays out "0,05+" with caret 4, just after the
    // 5.
    const QString digits = fmt_.strip(text(), &caret);
    // Too many digits put the last accepted text back, and lastValidText_ keeps its value.
    if (digits.size() > fmt_.maxDigits) {
        writeOwn(lastValidText_);
        setSelection(start, end - start);
        return;
    }
    const QString shown = fmt_.format(digits, signChar_, &caret);
    writeOwn(shown);
    lastValidText_ = shown;
    setCursorPosition(caret);
}

void CNumEdit::ShowMessage(const QString& text) {
    // While message_ is set, focus-in does not reformat, so the word stays as written.
    message_ = true;
    QLineEdit::setText(text);
}

void CNumEdit::SetValue(double value) {
    message_ = false;
    bool negative = false;
    // 12.5 with 2 decimals gives "1250"; a non-finite value gives no digits, which shows as zeros,
    // and zero never counts as negative.
    const QString digits = vyx::NumFormat::valueDigits(value, fmt_.decimals, &negative);
    const QChar sign = negative ? QLatin1Char('-') : QLatin1Char('+');
    // The value the field already shows (each poll answer brings it again) changes nothing and
    // draws nothing.
    if (sign == signChar_ && !hasSelectedText() && cursorPosition() == int(digits.size()) &&
        text() == fmt_.format(fmt_.strip(digits), sign))
        return;
    signChar_ = sign;
    // The raw digits go in first so that reformat, starting from the cursor at their end, lays
    // them out and records them in lastValidText_.
    QLineEdit::setText(digits);
    reformat();
    setCursorPosition(int(digits.size()));
}

double CNumEdit::GetValue() const { return fmt_.valueOf(text()); }

bool CNumEdit::SetWindowText(const QString& textIn) {
    // Only a text equal to both the last accepted text and the shown text returns false; any other
    // text counts as handled, even one refused for too many digits.
    if (textIn == lastValidText_ && text() == lastValidText_) return false;
    QString digits;
    // Only ASCII digits are kept, so a sign in the text is dropped and signChar_ keeps its value.
    for (const QChar c : textIn)
        if (c.unicode() >= '0' && c.unicode() <= '9') digits.append(c);
    digits = fmt_.strip(digits);
    if (digits.size() > fmt_.maxDigits) return true;
    message_ = false;
    lastValidText_ = fmt_.format(digits, signChar_);
    writeOwn(lastValidText_);
    setCursorPosition(int(lastValidText_.size()));
    return true;
}

QString CNumEdit::digitsOnly(const QString& textIn) {
    QString digits;
    for (const QChar c : textIn) {
        // Unlike the loop in SetWindowText, a '+' or '-' here sets signChar_, and the last one in
        // the text wins.
        if (c.unicode() >= '0' && c.unicode() <= '9') digits.append(c);
        else if (c == QLatin1Char('+') || c == QLatin1Char('-')) signChar_ = c;
    }
    return digits;
}

void CNumEdit::replaceRange(int start, int end, const QString& inserted) {
    const QString old = text();
    const QString merged = old.left(start) + inserted + old.mid(end);
    int caret = start;
    // The caret starts at the insertion point and is mapped through strip and format, as in
    // reformat.
    const QString digits = fmt_.strip(merged, &caret);
    if (digits.size() > fmt_.maxDigits) {
        writeOwn(lastValidText_);
        setSelection(start, end - start);
        return;
    }
    lastValidText_ = fmt_.format(digits, signChar_, &caret);
    writeOwn(lastValidText_);
    setCursorPosition(caret + 1);
}

void CNumEdit::Copy() {
    int start = 0, end = 0;
    selection(&start, &end);
    QClipboard* cb = QApplication::clipboard();
    if (start == end) {
        // Copying with nothing selected empties the clipboard instead of leaving its old contents.
        cb->clear();
        return;
    }
    // Only the raw digits reach the clipboard: "1.234,56" copies as "123456", and leading zeros
    // are dropped.
    cb->setText(fmt_.strip(text().mid(start, end - start)));
}

void CNumEdit::Cut() {
    int start = 0, end = 0;
    selection(&start, &end);
    if (start == end) return;
    // Copy has to run before the range is removed, because it reads the selected text.
    Copy();
    replaceRange(start, end, QString());
}

void CNumEdit::Paste() {
    const QString clip = QApplication::clipboard()->text();
    if (clip.isEmpty()) return;
    int start = 0, end = 0;
    selection(&start, &end);
    replaceRange(start, end, digitsOnly(clip));
}

void CNumEdit::keyPressEvent(QKeyEvent* e) {
    message_ = false;
    const int key = e->key();
    // Keypad keys carry KeypadModifier; masking it lets numeric-pad keys match the checks below.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Insert && mods == Qt::ShiftModifier) return Paste();
    if (key == Qt::Key_Insert && mods == Qt::ControlModifier) return Copy();
    if (key == Qt::Key_Delete && mods == Qt::ShiftModifier) return Cut();
    // QLineEdit deletes, then reformat lays out what remains; deleting only a separator removes no
    // digit, so the same text comes back.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        QLineEdit::keyPressEvent(e);
        reformat();
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape || key == Qt::Key_Tab ||
        key == Qt::Key_Backtab) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        selectAll();
        e->accept();
        return;
    }
    const QString t = e->text();
    if (t.isEmpty() || (mods & (Qt::AltModifier | Qt::MetaModifier))) {
        // Navigation and the like: the edit's own handling.
        QLineEdit::keyPressEvent(e);
        return;
    }
    const QChar c = t.at(0);
    // The key is accepted before the checks, so a dropped character does not reach the parent
    // widget either.
    e->accept();
    if (c.unicode() >= '0' && c.unicode() <= '9' && !(mods & Qt::ControlModifier)) {
        QLineEdit::keyPressEvent(e);
        reformat();
    } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !(mods & Qt::ControlModifier)) {
        // QLineEdit also inserts the sign key; reformat strips it from the digits and shows
        // signChar_ where the format puts the sign.
        signChar_ = c;
        QLineEdit::keyPressEvent(e);
        reformat();
    }
    // Every other character (letters, the decimal key, the clipboard shortcuts) does nothing.
}

void CNumEdit::keyReleaseEvent(QKeyEvent* e) {
    // Only a release that is not auto-repeated counts, so holding Enter gives one notification.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && enterNotify_ && !e->isAutoRepeat())
        sendNotify(vyx::NOTIFY_ENTER);
    QLineEdit::keyReleaseEvent(e);
}

void CNumEdit::focusInEvent(QFocusEvent* e) {
    // A value shown selected (a value entry opens so) stays selected: what is typed replaces it.
    const bool whole = hasSelectedText() && selectedText() == text();
    // reformat may rewrite the text and move the caret, so the whole-text selection taken before
    // it is restored after the base handler.
    if (!message_) reformat();
    QLineEdit::focusInEvent(e);
    if (whole) selectAll();
}

void CNumEdit::mousePressEvent(QMouseEvent* e) {
    // With right-click notification on, the press and release are reported instead of handled, and
    // contextMenuEvent shows no menu.
    if (e->button() == Qt::RightButton && rightClickNotify_) {
        sendNotify(vyx::WM_RBUTTONDOWN);
        e->accept();
        return;
    }
    CGCColorEdit::mousePressEvent(e);
}

void CNumEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton && rightClickNotify_) {
        sendNotify(vyx::WM_RBUTTONUP);
        e->accept();
        return;
    }
    CGCColorEdit::mouseReleaseEvent(e);
}

void CNumEdit::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    if (rightClickNotify_) return;
    QMenu menu(this);
    const bool sel = hasSelectedText();
    menu.addAction(tr("Cu&t"), this, &CNumEdit::Cut)->setEnabled(sel && !isReadOnly());
    menu.addAction(tr("&Copy"), this, &CNumEdit::Copy)->setEnabled(sel);
    menu.addAction(tr("&Paste"), this, &CNumEdit::Paste)
        ->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, &QLineEdit::selectAll)->setEnabled(!text().isEmpty());
    menu.exec(e->globalPos());
}

void CNumEdit::dragEnterEvent(QDragEnterEvent* e) {
    // Only text is accepted, and nothing in a read-only field.
    if (!isReadOnly() && e->mimeData()->hasText()) e->acceptProposedAction();
    else e->ignore();
}

void CNumEdit::dragMoveEvent(QDragMoveEvent* e) {
    if (!isReadOnly() && e->mimeData()->hasText()) e->acceptProposedAction();
    else e->ignore();
}

void CNumEdit::dropEvent(QDropEvent* e) {
    if (isReadOnly() || !e->mimeData()->hasText()) return e->ignore();
    // The drop lands at the character under the pointer, not at the selection, and replaceRange
    // applies the maxDigits rule to it.
    const int at = cursorPositionAt(e->position().toPoint());
    replaceRange(at, at, digitsOnly(e->mimeData()->text()));
    e->acceptProposedAction();
}
