#pragma once
// CToniSelect: picks one of the 50 CTCSS tones with one click. The caller sets selectedTone,
// runs the dialog modally and, on IDOK, takes the chosen tone back.
#include "controls/MyFontDialog.h"

class CToniSelect : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 304;
    static constexpr int kFirstButton = 1112;  // 1112 + i: tone i of the table

    CToniSelect();
    double selectedTone = 0.0;

    void OnToneButton(int id);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;
    // No help topic of its own.
    bool OnHelpInfo() override { return true; }
};

namespace vyx {
// Runs the picker with `tone` as the current tone; true with the picked tone after OK, false
// (tone untouched) otherwise.
bool pickTone(double& tone);
}
