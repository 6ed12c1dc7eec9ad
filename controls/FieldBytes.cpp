#include "controls/FieldBytes.h"

#include "controls/OneLineField.h"

#include <QLineEdit>

namespace vyx {

namespace {
class ByteLengthValidator : public OneLineValidator {
public:
    ByteLengthValidator(int maxBytes, TextEncoder encode, QLineEdit* field)
        : OneLineValidator(field), maxBytes_(maxBytes), encode_(std::move(encode)) {
        shown_ = int(encode_(field->text()).size());
        connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = int(encode_(text).size()); });
    }
    // A text within the room; or one that shortens what the program put there beyond it.
    State validText(const QString& input) const override {
        const int bytes = int(encode_(input).size());
        return bytes <= maxBytes_ || bytes < shown_ ? Acceptable : Invalid;
    }

private:
    int maxBytes_;
    TextEncoder encode_;
    int shown_ = 0;  // the bytes of the text the field holds now
};
}  // namespace

void capFieldBytes(QLineEdit* field, int maxBytes, TextEncoder encode) {
    if (!field) return;
    field->setValidator(new ByteLengthValidator(maxBytes, std::move(encode), field));
}

}  // namespace vyx
