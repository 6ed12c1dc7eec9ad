/*
 * Shows each tone of vyx::kToneTable on its own button, pressed when it equals the current tone. A
 * click reads the tone back from the button's text and ends the dialog with result 1. pickTone
 * hands the current tone in and copies the pick out only on that result.
 */
#include "mainwindow/TonePicker.h"

#include "app/Conversions.h"
#include "shared/Language.h"

#include <QAbstractButton>

CToniSelect::CToniSelect() : CMyFontDialog(kTemplateId, nullptr) {}

bool CToniSelect::OnInitDialog() {
    for (int i = 0; i < vyx::kToneCount; ++i) {
        auto* b = DlgItem<QAbstractButton>(kFirstButton + i);
        if (!b) continue;
        b->setText(QString::asprintf("%.1f", vyx::kToneTable[i]));
        b->setDown(vyx::kToneTable[i] == selectedTone);
    }
    return true;
}

bool CToniSelect::OnCommand(int id, int code) {
    // Ids from kFirstButton up to kFirstButton + kToneCount - 1 are the tone buttons.
    if (id >= kFirstButton && id < kFirstButton + vyx::kToneCount) {
        OnToneButton(id);
        return true;
    }
    return CMyFontDialog::OnCommand(id, code);
}

bool vyx::pickTone(double& tone) {
    CToniSelect picker;
    picker.selectedTone = tone;
    if (picker.DoModal() != 1) return false;
    tone = picker.selectedTone;
    return true;
}

void CToniSelect::OnToneButton(int id) {
    bool ok = false;
    const double tone = GetDlgItemText(id).toDouble(&ok);
    // Text that is not a number, or lies outside 67.0–254.1, leaves the dialog open and
    // selectedTone unchanged.
    if (!ok || tone < 67.0 || tone > 254.1) return;
    selectedTone = tone;
    EndDialog(1);
}
