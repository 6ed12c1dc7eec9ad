/*
 * Implements mask-driven overwrite editing: each typed, pasted, dropped or input-method character
 * goes through TypeChar, which tests it with CheckChar and writes it with onChar. CheckChar may
 * first type a literal of the template through SendChar. onChar overwrites one position of both
 * the shown text and currentText_, then fixPair clamps the hour or minute pair. Backspace writes
 * back the character of the owner's text. CTimeEdit presets an hh:mm mask and reads the text back
 * as a QTime.
 */
#include "controls/MaskEdit.h"

#include "controls/ControlNotify.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>

namespace {
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
// isPrint excludes control characters such as '\b', so Backspace never passes as a typed
// character.
bool printable(QChar c) { return c.isPrint(); }
}  // namespace

CMaskEdit::CMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void CMaskEdit::SetMask(const QString& mask) {
    maskText_ = mask;
    literalTemplate_.clear();
    validChars_.clear();
    // It clears the template and the valid characters, so SetMask must come before
    // SetLiteralTemplate and SetValidChars.
    useMask_ = !mask.isEmpty();
}

void CMaskEdit::SetText(const QString& text) {
    defaultText_ = text;
    // currentText_ bounds typing: onChar refuses any position past its end, so the length of this
    // text fixes how far the user can type.
    currentText_ = text;
    setText(text);
}

void CMaskEdit::SetLimits(const QString& hourLimit, const QString& minuteLimit) {
    // A limit not of exactly two characters is ignored and the previous one stays.
    if (hourLimit.size() == 2) hourLimit_ = hourLimit;
    if (minuteLimit.size() == 2) minuteLimit_ = minuteLimit;
}

void CMaskEdit::SendChar(QChar ch) {
    // Saved and restored rather than reset, so a nested call leaves the outer value in place.
    const bool was = ownChar_;
    ownChar_ = true;
    onChar(ch, true);
    ownChar_ = was;
}

bool CMaskEdit::TypeChar(QChar ch) {
    if (!CheckChar(ch)) return false;
    return onChar(ch, false);
}

int CMaskEdit::pairStart(int pos) const {
    // The hour digits are the two '0' positions right before the mask's ':', the minute digits
    // the two right after it ("00:00", "S 00:00").
    const int colon = int(maskText_.indexOf(QLatin1Char(':')));
    if (colon < 0) return -1;
    auto zero = [this](int i) { return i >= 0 && i < maskText_.size() && maskText_.at(i) == QLatin1Char('0'); };
    // Example "S 00:00": the colon is at 4, the hour pair starts at 2 and the minute pair at 5;
    // pos 3 gives 2, the colon itself gives -1.
    for (const int first : {colon - 2, colon + 1})
        if (zero(first) && zero(first + 1) && (pos == first || pos == first + 1)) return first;
    return -1;
}

bool CMaskEdit::maskAccepts(QChar mask, QChar ch, int pos) {
    const QString t = text();
    switch (mask.unicode()) {
    case '0': {
        if (!isAsciiDigit(ch)) return false;
        const int first = pairStart(pos);
        if (first < 0) return true;
        // A pair before the colon is the hours.
        const QString& limit = first < maskText_.indexOf(QLatin1Char(':')) ? hourLimit_ : minuteLimit_;
        // With the limit "23", a first hour digit of '0' to '2' passes and '3' is refused.
        if (pos == first) return ch <= limit.at(0);
        // The second digit is limited while the first one is at (or above) its limit.
        return first >= t.size() || t.at(first) < limit.at(0) || ch <= limit.at(1);
    }
    case '9': return isAsciiDigit(ch) || ch == QLatin1Char(' ');
    case '#': return isAsciiDigit(ch) || ch == QLatin1Char(' ') || ch == QLatin1Char('+') || ch == QLatin1Char('-');
    case 'S': return ch == QLatin1Char('+') || ch == QLatin1Char('-');
    case '&': return printable(ch);
    case '?': return ch.isLetter() || ch == QLatin1Char(' ');
    case 'L': return ch.isLetter();
    case 'A': return ch.isLetter() || isAsciiDigit(ch);
    case 'a': return ch.isLetter() || isAsciiDigit(ch) || ch == QLatin1Char(' ');
    default: return false;
    }
}

bool CMaskEdit::CheckChar(QChar ch) {
    // Without a mask, and for non-printable characters, nothing is refused here; onChar deals with
    // them.
    if (!useMask_ || !printable(ch)) return true;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    // A selection collapses to its start, so typing over it overwrites only its first position.
    setCursorPosition(start);
    int pos = start;
    if (pos >= maskText_.size()) {
        vyx::controlBeep();
        return false;
    }
    // '_' in the template marks a position the user types; any other character is typed by the
    // control itself. Example "__:__" with the caret at 2: ':' is typed and the character is
    // tested at 3.
    if (!literalTemplate_.isEmpty() && pos < literalTemplate_.size() && literalTemplate_.at(pos) != QLatin1Char('_')) {
        SendChar(literalTemplate_.at(pos));
        pos = cursorPosition();
        if (pos >= maskText_.size()) {
            vyx::controlBeep();
            return false;
        }
    }
    // A valid character passes at any position, whatever the mask says there.
    if (!validChars_.isEmpty() && validChars_.contains(ch)) return true;
    if (maskAccepts(maskText_.at(pos), ch, pos)) return true;
    vyx::controlBeep();
    return false;
}

void CMaskEdit::fixPair(int firstPos) {
    if (pairStart(firstPos) != firstPos) return;
    const QString& limit = firstPos < maskText_.indexOf(QLatin1Char(':')) ? hourLimit_ : minuteLimit_;
    const int second = firstPos + 1;
    QString t = text();
    // Example with the limit "23": "19:00" with '2' typed at 0 becomes "29:00", and the second
    // digit is reset to give "20:00".
    if (second >= t.size() || t.at(firstPos) < limit.at(0) || t.at(second) <= limit.at(1)) return;
    t[second] = QLatin1Char('0');
    // currentText_ is changed too, so it keeps matching the shown text.
    if (second < currentText_.size()) currentText_[second] = QLatin1Char('0');
    // setText moves the caret to the end; it is put back.
    const int caret = cursorPosition();
    setText(t);
    setCursorPosition(caret);
}

bool CMaskEdit::onChar(QChar ch, bool own) {
    if (useMask_ && printable(ch)) {
        const int caret = hasSelectedText() ? selectionStart() : cursorPosition();
        // Past the end of currentText_ there is nothing to overwrite; a character fed by SendChar
        // is refused without a beep.
        if (caret >= currentText_.size()) {
            if (!own) vyx::controlBeep();
            return false;
        }
        currentText_[caret] = ch;
        QString t = text();
        // Appends where the shown text is shorter than currentText_.
        if (caret < t.size()) t[caret] = ch;
        else t.append(ch);
        setText(t);
        setCursorPosition(caret + 1);
        // fixPair acts only when the caret was the first digit of a pair.
        fixPair(caret);
    } else if (useMask_ && ch == QLatin1Char('\b')) {
        // Returns before the literal step below, so Backspace types no literal.
        backspace();
        return true;
    } else if (!useMask_ && printable(ch)) {
        // Without a mask a printable character is inserted as a plain line edit would.
        insert(QString(ch));
    }
    // After a user character, a literal at the new caret is typed at once, so the caret passes the
    // ':' by itself; characters fed by SendChar do not chain further literals.
    if (!own && useMask_ && !literalTemplate_.isEmpty()) {
        const int c = cursorPosition();
        if (c < literalTemplate_.size() && literalTemplate_.at(c) != QLatin1Char('_')) SendChar(literalTemplate_.at(c));
    }
    return true;
}

void CMaskEdit::backspace() {
    const int caret = cursorPosition();
    // Refused with a selection, at the start, or past the end of either text.
    if (hasSelectedText() || caret == 0 || caret > currentText_.size() || caret - 1 >= defaultText_.size()) {
        vyx::controlBeep();
        return;
    }
    setCursorPosition(caret - 1);
    // SendChar advances the caret; setting it back leaves it on the restored position, so repeated
    // Backspace walks left.
    SendChar(defaultText_.at(caret - 1));
    setCursorPosition(caret - 1);
}

void CMaskEdit::pasteText(const QString& pasted) {
    for (const QChar ch : pasted) {
        if (!printable(ch)) continue;
        // The control types its literals itself.
        if (!literalTemplate_.isEmpty() && ch != QLatin1Char('_') && literalTemplate_.contains(ch)) continue;
        // A literal of the shown text at a position that cannot be typed is stepped over.
        const int pos = cursorPosition();
        if (pos < maskText_.size() && !isMaskChar(maskText_.at(pos)) && pos < text().size() && text().at(pos) == ch) {
            setCursorPosition(pos + 1);
            continue;
        }
        // The first refused character ends the paste; the rest is dropped.
        if (!TypeChar(ch)) break;
    }
}

bool CMaskEdit::isMaskChar(QChar c) {
    return QStringLiteral("09#S&?LAa").contains(c);
}

void CMaskEdit::keyPressEvent(QKeyEvent* e) {
    if (!useMask_) return QLineEdit::keyPressEvent(e);
    if (e->matches(QKeySequence::Paste)) return pasteText(QApplication::clipboard()->text());
    // Cut only copies, so in overwrite mode it never removes text.
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut)) return copy();
    // Swallowed, so the text changes only through onChar and backspace.
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) return;
    // Selected whole, the next digit typed goes to the first position and the rest follow.
    if (e->matches(QKeySequence::SelectAll)) return selectAll();
    const int key = e->key();
    if (key == Qt::Key_Insert || key == Qt::Key_Delete) return;
    if (key == Qt::Key_Backspace) {
        onChar(QLatin1Char('\b'), false);
        return;
    }
    const QString t = e->text();
    // Shift and keypad do not count, so capitals and keypad digits are typed; other modifier
    // combinations fall through to QLineEdit.
    const auto mods = e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (!t.isEmpty() && printable(t.at(0)) && mods == Qt::NoModifier) {
        TypeChar(t.at(0));
        return;
    }
    // Control characters with Ctrl that no shortcut above matched are swallowed.
    if (!t.isEmpty() && !printable(t.at(0)) && (mods & Qt::ControlModifier)) return;  // other control characters
    QLineEdit::keyPressEvent(e);
}

void CMaskEdit::keyReleaseEvent(QKeyEvent* e) {
    // On release and not auto-repeated, so one press of Enter reports once.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && enterNotify_ && !e->isAutoRepeat())
        emit notify(vyx::controlIdOf(this), vyx::NOTIFY_ENTER);
    QLineEdit::keyReleaseEvent(e);
}

void CMaskEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The masked field's own menu offers only Copy, Paste and Select All; its Paste goes through
    // pasteText.
    if (!useMask_) return QLineEdit::contextMenuEvent(e);
    e->accept();
    QMenu menu(this);
    menu.addAction(tr("&Copy"), this, &QLineEdit::copy)->setEnabled(hasSelectedText());
    menu.addAction(tr("&Paste"), this, [this] { pasteText(QApplication::clipboard()->text()); })
        ->setEnabled(!isReadOnly() && !QApplication::clipboard()->text().isEmpty());
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, &QLineEdit::selectAll);
    menu.exec(e->globalPos());
}

void CMaskEdit::dragEnterEvent(QDragEnterEvent* e) {
    if (!useMask_) return QLineEdit::dragEnterEvent(e);
    // A drag is accepted only by an editable field and only for text.
    if (!isReadOnly() && e->mimeData()->hasText()) e->acceptProposedAction();
    else e->ignore();
}

void CMaskEdit::dragMoveEvent(QDragMoveEvent* e) {
    if (!useMask_) return QLineEdit::dragMoveEvent(e);
    if (!isReadOnly() && e->mimeData()->hasText()) e->acceptProposedAction();
    else e->ignore();
}

void CMaskEdit::dropEvent(QDropEvent* e) {
    if (!useMask_) return QLineEdit::dropEvent(e);
    if (isReadOnly() || !e->mimeData()->hasText()) return e->ignore();
    // Dropped text is typed at the drop point through the same checks as the keyboard.
    setCursorPosition(cursorPositionAt(e->position().toPoint()));
    pasteText(e->mimeData()->text());
    e->acceptProposedAction();
}

void CMaskEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!useMask_) return QLineEdit::inputMethodEvent(e);
    // Each committed character is typed in turn; the first refusal drops the rest, and pre-edit
    // text is not shown.
    for (const QChar ch : e->commitString())
        if (!TypeChar(ch)) break;
    e->accept();
}

CTimeEdit::CTimeEdit(QWidget* parent) : CMaskEdit(parent) {
    // The fields are set directly; SetMask would clear the template.
    useMask_ = true;
    maskText_ = QStringLiteral("00:00");
    literalTemplate_ = QStringLiteral("__:__");
}

void CTimeEdit::SetTime(const QDateTime& dt) { SetTime(dt.isValid() ? dt.time() : QTime()); }

// An invalid time sets an empty text, which also empties currentText_, so nothing can be typed
// until a time is set.
void CTimeEdit::SetTime(const QTime& t) { SetText(t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString()); }

QTime CTimeEdit::GetTime() const {
    // Allows one-digit hours and surrounding spaces, so " 7:05 " gives 07:05.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const auto m = re.match(text());
    if (!m.hasMatch()) return QTime();
    const int h = m.captured(1).toInt(), mi = m.captured(2).toInt();
    // The pattern allows values such as 99, so the range is checked here.
    if (h > 23 || mi > 59) return QTime();
    return QTime(h, mi);
}

// Returns the text as shown, spaces included, not a reformatted time.
QString CTimeEdit::GetTimeStr() const { return GetTime().isValid() ? text() : QString(); }
