#pragma once
// CMaskEdit: an edit box that takes characters position by position against a mask, in overwrite
// mode, typing its literal characters (such as the ':' of hh:mm) by itself. Backspace puts back
// the character of the text the owner set last; Insert and Delete do nothing; a refused character
// beeps. Pasted and dropped text is typed character by character through the same checks.
//
// Mask characters: 0 digit, 9 digit or space, # digit, space, '+' or '-', S '+' or '-', & any
// printable character, ? letter or space, L letter, A letter or digit, a letter, digit or space;
// any other character marks a position that cannot be typed. The two '0' digits before the
// mask's ':' are the hours and the two after it the minutes ("00:00", "S 00:00"); each pair is
// checked against its limit (23 and 59 unless changed): a first digit that would make the pair
// too big resets the second digit to 0, so the field never shows an impossible time.
//
// CTimeEdit: the hh:mm field ("00:00" mask, "__:__" template).
#include <QLineEdit>
#include <QTime>

class CMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CMaskEdit(QWidget* parent = nullptr);

    void SetMask(const QString& mask);
    // The owner's text: shown, kept as the text Backspace restores from.
    void SetText(const QString& text);
    void SetLiteralTemplate(const QString& tmpl) { literalTemplate_ = tmpl; }
    void SetValidChars(const QString& chars) { validChars_ = chars; }
    void SetLimits(const QString& hourLimit, const QString& minuteLimit);
    void EnableEnterNotify() { enterNotify_ = true; }

    // Feeds a character to the control as if typed, without the acceptance test.
    void SendChar(QChar ch);
    // The acceptance test of a typed character at the caret (may type a literal first).
    bool CheckChar(QChar ch);
    // Types a character as the user would: test, then overwrite.
    bool TypeChar(QChar ch);

    bool useMask() const { return useMask_; }
    QString currentText() const { return currentText_; }
    QString defaultText() const { return defaultText_; }

signals:
    void notify(int controlId, int code);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

    bool useMask_ = false;
    QString currentText_;
    QString maskText_;
    QString literalTemplate_;
    QString validChars_;
    QString hourLimit_ = QStringLiteral("23");
    QString minuteLimit_ = QStringLiteral("59");
    QString defaultText_;
    bool enterNotify_ = false;

private:
    bool onChar(QChar ch, bool own);
    void backspace();
    void pasteText(const QString& text);
    bool maskAccepts(QChar mask, QChar ch, int pos);
    // The first position of the hour or minute pair that `pos` belongs to, or -1.
    int pairStart(int pos) const;
    static bool isMaskChar(QChar c);
    // The second digit of a pair that the new first digit makes too big becomes '0'.
    void fixPair(int firstPos);
    bool ownChar_ = false;
};

class CTimeEdit : public CMaskEdit {
    Q_OBJECT
public:
    explicit CTimeEdit(QWidget* parent = nullptr);

    // "%H:%M" of the time; an invalid date-time shows an empty field.
    void SetTime(const QDateTime& dt);
    void SetTime(const QTime& t);
    // The time shown; invalid when the text is not a time of 00:00 to 23:59.
    QTime GetTime() const;
    // The text when it is such a time, else an empty text.
    QString GetTimeStr() const;
};
