#pragma once
// A text field whose text goes into a line of a data file: it takes no more than the bytes the
// line has room for, counted as the file holds them (`encode` is the file's own writer of text).
// A keystroke or a paste that would pass the room is refused as a whole, as the number fields
// refuse a digit too many. Text set by the program is not cut; when it is longer than the room,
// the user can shorten it (and the writer refuses to store it as it is). The field stays one line
// (controls/OneLineField.h).
#include <QByteArray>
#include <QString>

#include <functional>

class QLineEdit;

namespace vyx {

using TextEncoder = std::function<QByteArray(const QString&)>;

// Caps `field` at `maxBytes` bytes of `encode(text)`.
void capFieldBytes(QLineEdit* field, int maxBytes, TextEncoder encode);

}  // namespace vyx
