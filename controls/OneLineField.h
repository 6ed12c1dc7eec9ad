#pragma once
// A one-line text field takes no line break nor any other control character: whether typed,
// pasted (Ctrl+V, Shift+Ins, the middle button, the context menu), dropped or set by the program,
// each one becomes a blank (oneLineText). Its text goes into a line of a data file or a setting,
// where a line break would split the record.
#include <QValidator>

class QLineEdit;

namespace vyx {

class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Turns the control characters of `input` into blanks; then validText decides.
    State validate(QString& input, int& pos) const final;

protected:
    // What the field takes of a text without control characters; every text by default.
    virtual State validText(const QString&) const { return Acceptable; }
};

// Gives `field` a OneLineValidator (replacing the validator it had).
void keepOneLine(QLineEdit* field);

}  // namespace vyx
