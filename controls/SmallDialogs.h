#pragma once
// Small dialogs the rest of the program opens:
//
// CManualInput: the value-entry popup of a slider or a number field (right-button release).
//     CManualInput in;
//     in.initialValue = 1500; in.decimals = 0; in.showSign = 0;
//     in.lowLimitText = "1000 Hz"; in.highLimitText = "2000 Hz";
//     if (in.DoModal() == IDOK && in.result >= 1000 && in.result <= 2000) apply(in.result);
//   The dialog shows the limits ("Valid value from 1.000 Hz to 2.000 Hz") and offers the lower,
//   middle and upper value on three buttons; it does not refuse a value outside the limits: the
//   caller checks `result`. With a lower limit below zero the values show their sign ("-900 Hz",
//   "+900 Hz") and the field takes a sign typed with '-' or '+', as with `showSign`.
//
// CSceltaVFO: "Choose the VFO in Use". DoModal returns IDOK after either button; selectedVfo is
//   1 for VFO A and 0 for VFO B. Escape and the close box do nothing: the question must be
//   answered.
//
// CInProgress: the "Work in progress ..." page of the main window's tab control.
#include "controls/TabPageSSL.h"

class CNumEdit;

namespace vyx {
// Registers the dialog-table factories of the program's own controls ("custom:CNumEdit",
// "custom:CMyBtnST", ...). Safe to call more than once.
void registerProgramControls();
// The leading number of a text as the C library's atof reads it (blanks, sign, digits, one
// point, exponent); 0 when the text does not start with a number.
double leadingNumber(const QString& text);
}  // namespace vyx

class CManualInput : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CManualInput(QWidget* parent = nullptr);

    double result = 0;
    QString lowLimitText;   // "<number> <unit>", for example "1000 Hz"
    QString highLimitText;
    double initialValue = 0;
    int decimals = 0;
    int showSign = 0;       // the field shows a sign, before the number
    double lowValue = 0, middleValue = 0, highValue = 0;

    // Puts a value into the field and ends the dialog as Enter does.
    void Choose(double value);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    QString formatted(double value, const QString& unit);
    CNumEdit* field_ = nullptr;
    CNumEdit* formatter_ = nullptr;
};

class CSceltaVFO : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CSceltaVFO(QWidget* parent = nullptr);
    int selectedVfo = 0;  // 1 VFO A, 0 VFO B

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
};

class CInProgress : public CTabPageSSL {
    Q_OBJECT
public:
    explicit CInProgress(QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    int HelpContextId() const override { return 0; }
};

// The main window's page, created with its other pages and kept out of the tab control.
extern CInProgress* g_pInProgress;
