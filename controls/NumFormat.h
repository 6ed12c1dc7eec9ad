#pragma once
// The text rules of the number field, without a widget: a number is kept as a string of digits
// and shown with a fixed number of decimals, '.' grouping of thousands, a minimum and a maximum
// digit count and an optional sign. Positions (the caret, a selection) are carried through the
// conversions so the caret stays next to the digit it was next to.
#include <QChar>
#include <QString>

namespace vyx {

struct NumFormat {
    QChar decimalSeparator = QLatin1Char(',');  // before the last `decimals` digits; null = none
    QChar groupSeparator = QLatin1Char('.');    // after every third integer digit; null = none
    int minDigits = 1;
    int maxDigits = 11;
    int decimals = 0;
    bool showSign = false;
    bool signFirst = false;

    // The owner's format call: decimals only count with a separator, the minimum is raised to
    // decimals + 1 and the maximum to the given minimum.
    void setFormat(int decimals, char decimalSeparator, int minDigits, int maxDigits, bool showSign,
                   bool signFirst);

    // Shows a digit string: pads to minDigits, puts the separators and the sign. `caret`, when
    // given, is an index into `digits` and comes back as the matching index into the result.
    QString format(const QString& digits, QChar signChar, int* caret = nullptr) const;

    // The digit string of a shown text: separators and signs removed, then every leading '0'.
    // Other characters stay. Positions left of a removed character move left.
    QString strip(const QString& text, int* pos1 = nullptr, int* pos2 = nullptr) const;

    // The digits of a value rounded to `decimals` places (no point, no leading zeros: 0 gives an
    // empty string); *negative tells the sign of the value.
    static QString valueDigits(double value, int decimals, bool* negative);

    // The value of a shown text. Negative when the text begins with '-', or ends with it when the
    // sign is shown after the number.
    double valueOf(const QString& text) const;
};

}  // namespace vyx
