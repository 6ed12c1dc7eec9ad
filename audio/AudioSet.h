#pragma once
// CAudioSet: the audio settings dialog. For now the dialog and its OK, which writes the
// recorder's settings: audio support on or off, and while on the folder, the file name and
// whether the recorder stays in front.
#include "controls/MyFontDialog.h"

class CIni;

class CAudioSet : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 251;
    static constexpr int kEnabledId = 1202;
    static constexpr int kFolderId = 1200;
    static constexpr int kFileId = 1205;
    static constexpr int kFrontId = 1187;

    explicit CAudioSet(CIni& ini, QWidget* parent = nullptr);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CIni& ini_;
};
