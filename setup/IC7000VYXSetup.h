#pragma once
// CIC7000VYXSetup: the setup dialog. For now the modal dialog and its OK: the settings are
// stored, the main window learns that the setup ran and the bound rig driver is freed, so the
// next connection loads the driver that was chosen.
#include "controls/MyFontDialog.h"

namespace vyx {
class MainDialogHost;
}

class CIC7000VYXSetup : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 130;
    explicit CIC7000VYXSetup(QWidget* parent = nullptr) : CMyFontDialog(kTemplateId, parent) {}

    vyx::MainDialogHost* mainDialog = nullptr;

protected:
    void OnOK() override;
};
