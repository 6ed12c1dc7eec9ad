/*
 * Sets up the program's custom controls for the dialog tables and implements three small dialogs.
 * registerProgramControls maps class names to factories that build each custom widget, with the
 * orientation taken from the item style. CManualInput reads the number at the start of each limit
 * text with leadingNumber, formats the limits through a second CNumEdit so they look like the
 * field, and returns the field's value in result. CSceltaVFO closes only through its two buttons,
 * and CInProgress is an empty tab page.
 */
#include "controls/SmallDialogs.h"

#include "controls/ButtonST.h"
#include "controls/ColorEdit.h"
#include "controls/DialogBuilder.h"
#include "controls/MaskEdit.h"
#include "controls/MyGridCtrl.h"
#include "controls/NumEdit.h"
#include "controls/ODrawCombo.h"
#include "controls/OneLineField.h"
#include "controls/Sliders.h"
#include "platform/WinTypes.h"
#include "shared/Language.h"

#include <QLabel>
#include <QPushButton>

namespace vyx {

void registerProgramControls() {
    // A function-local static initialiser runs exactly once, so later calls register nothing new.
    static const bool done = [] {
        auto slider = [](const DialogItem& item) {
            // The DS_VERTICAL style bit picks the orientation for all three slider kinds.
            return (item.style & DS_VERTICAL) ? Qt::Vertical : Qt::Horizontal;
        };
        registerControlFactory("CGCColorEdit", [](QWidget* p, const DialogItem&) {
            auto* e = new CGCColorEdit(p);
            keepOneLine(e);
            return e;
        });
        registerControlFactory("CNumEdit", [](QWidget* p, const DialogItem&) { return new CNumEdit(p); });
        registerControlFactory("CButtonST", [](QWidget* p, const DialogItem& i) {
            auto* b = new CButtonST(p);
            // A null item text gives an empty caption rather than a crash in fromLatin1.
            b->setText(QString::fromLatin1(i.text ? i.text : ""));
            return b;
        });
        registerControlFactory("CMyBtnST", [](QWidget* p, const DialogItem& i) {
            auto* b = new CMyBtnST(p);
            b->setText(QString::fromLatin1(i.text ? i.text : ""));
            // The item's DS_DISABLED bit starts this button disabled.
            b->setEnabled(!(i.style & DS_DISABLED));
            return b;
        });
        registerControlFactory("CMaskEdit", [](QWidget* p, const DialogItem&) { return new CMaskEdit(p); });
        registerControlFactory("CTimeEdit", [](QWidget* p, const DialogItem&) { return new CTimeEdit(p); });
        registerControlFactory("CODrawCombo", [](QWidget* p, const DialogItem&) { return new CODrawCombo(p); });
        registerControlFactory("CMyGridCtrl", [](QWidget* p, const DialogItem&) { return new CMyGridCtrl(p); });
        // Level sliders run 0..100 (percent) until their owner says otherwise.
        registerControlFactory("CMySliderControl", [slider](QWidget* p, const DialogItem& i) {
            auto* s = new CMySliderControl(slider(i), p);
            s->setRange(0, 100);
            return s;
        });
        registerControlFactory("CMySlider",
                               [slider](QWidget* p, const DialogItem& i) { return new CMySlider(slider(i), p); });
        registerControlFactory("CZipSliderCtl",
                               [slider](QWidget* p, const DialogItem& i) { return new CZipSliderCtl(slider(i), p); });
        return true;
    }();
    (void)done;
}

double leadingNumber(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    // Reading past the end yields 0, which no test matches, so every loop below stops without a
    // separate bounds check.
    auto at = [&](int k) { return k < n ? text.at(k).unicode() : char16_t(0); };
    auto digit = [](char16_t c) { return c >= '0' && c <= '9'; };
    while (i < n && (at(i) == ' ' || at(i) == '\t')) ++i;
    const int start = i;
    if (at(i) == '+' || at(i) == '-') ++i;
    bool any = false;
    while (digit(at(i))) ++i, any = true;
    if (at(i) == '.') {
        ++i;
        while (digit(at(i))) ++i, any = true;
    }
    // A sign with no digits, or "." alone, gives 0.
    if (!any) return 0;
    int end = i;
    // An exponent counts only when a digit follows it. "12.5e3 Hz" reads as 12500, while "1e"
    // reads as 1.
    if (at(i) == 'e' || at(i) == 'E') {
        int k = i + 1;
        if (at(k) == '+' || at(k) == '-') ++k;
        if (digit(at(k))) {
            while (digit(at(k))) ++k;
            end = k;
        }
    }
    return text.mid(start, end - start).toDouble();
}

}  // namespace vyx

// ---------------------------------------------------------------- CManualInput

namespace {
constexpr int kIdValue = 1103;
constexpr int kIdLimits = 1050;
constexpr int kIdLow = 1315;
constexpr int kIdMiddle = 1316;
constexpr int kIdHigh = 1317;
constexpr int kIdFormatter = 1306;
}  // namespace

// The factories are registered as soon as the dialog object exists; repeat calls do nothing.
CManualInput::CManualInput(QWidget* parent) : CMyFontDialog(314, parent) { vyx::registerProgramControls(); }

QString CManualInput::formatted(double value, const QString& unit) {
    // Without a formatter field the value falls back to QString::number, which ignores the number
    // of decimals.
    if (!formatter_) return QString::number(value) + unit;
    formatter_->SetValue(value);
    return formatter_->text() + unit;
}

bool CManualInput::OnInitDialog() {
    field_ = DlgItem<CNumEdit>(kIdValue);
    formatter_ = DlgItem<CNumEdit>(kIdFormatter);
    lowValue = middleValue = highValue = 0;
    // Limits apply only when both texts are present; otherwise the limits line is blanked and the
    // three buttons keep value 0.
    const bool limited = !lowLimitText.isEmpty() && !highLimitText.isEmpty();
    if (limited) {
        lowValue = vyx::leadingNumber(lowLimitText);
        highValue = vyx::leadingNumber(highLimitText);
        middleValue = (lowValue + highValue) * 0.5;
    }
    // A field without its sign would show -900 as 900 and read a typed -500 as 500: wherever
    // the values may lie below zero the sign is shown, and typed with the '-' and '+' keys.
    const bool sign = showSign || (limited && lowValue < 0);
    // Both edits get the same format, so the limit labels look exactly like the value being typed.
    for (CNumEdit* e : {field_, formatter_})
        if (e) e->SetFormat(decimals, '.', 0, 0, 9, sign ? 1 : 0, sign ? 1 : 0, 0);
    if (field_) {
        field_->SetValue(initialValue);
        field_->setFocus();
        field_->selectAll();
    }
    if (limited) {
        const int blank = int(lowLimitText.lastIndexOf(QLatin1Char(' ')));
        // The unit keeps its leading blank: "1000 Hz" gives " Hz", so "1.000 Hz" can be rebuilt.
        // With limits of 1000 and 2000 the middle is 1500.
        const QString unit = blank >= 0 ? lowLimitText.mid(blank) : QString();
        const QString low = formatted(lowValue, unit);
        const QString middle = formatted(middleValue, unit);
        const QString high = formatted(highValue, unit);
        SetDlgItemText(kIdLimits, theLanguage().FormatString2(176, low, high));
        SetDlgItemText(kIdLow, low);
        SetDlgItemText(kIdMiddle, middle);
        SetDlgItemText(kIdHigh, high);
    } else {
        SetDlgItemText(kIdLimits, QString());
    }
    // Each button puts its value into the field and closes the dialog through Choose and OnOK.
    onCommand(kIdLow, [this] { Choose(lowValue); });
    onCommand(kIdMiddle, [this] { Choose(middleValue); });
    onCommand(kIdHigh, [this] { Choose(highValue); });
    return true;
}

void CManualInput::Choose(double value) {
    if (field_) field_->SetValue(value);
    OnOK();
}

void CManualInput::OnOK() {
    // Whatever the field holds is the result: each caller applies its own limits (drops the
    // value, or clamps it) after the box has closed.
    result = field_ ? field_->GetValue() : 0.0;
    EndDialog(vyx::IDOK);
}

// ---------------------------------------------------------------- CSceltaVFO

CSceltaVFO::CSceltaVFO(QWidget* parent) : CMyFontDialog(139, parent) {}

bool CSceltaVFO::OnInitDialog() {
    // These two buttons set selectedVfo and close the dialog; OnOK and OnCancel do nothing, so
    // there is no other way out.
    onCommand(1031, [this] {
        selectedVfo = 1;
        EndDialog(vyx::IDOK);
    });
    onCommand(1032, [this] {
        selectedVfo = 0;
        EndDialog(vyx::IDOK);
    });
    return true;
}

// ---------------------------------------------------------------- CInProgress

CInProgress* g_pInProgress = nullptr;

CInProgress::CInProgress(QWidget* parent) : CTabPageSSL(4002, parent) {}

bool CInProgress::OnInitDialog() {
    return true;
}
