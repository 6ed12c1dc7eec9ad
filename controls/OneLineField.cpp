#include "controls/OneLineField.h"

#include "shared/TextCodec.h"

#include <QLineEdit>

namespace vyx {

QValidator::State OneLineValidator::validate(QString& input, int&) const {
    // The same length: the caret stays where it was.
    input = oneLineText(input);
    return validText(input);
}

void keepOneLine(QLineEdit* field) {
    if (field) field->setValidator(new OneLineValidator(field));
}

}  // namespace vyx
