#pragma once
// The main window: the front panel of the radio. For now the bare window with its caption.
#include "controls/MyFontDialog.h"

#include <QString>

class CIC7000VYXDlg : public CMyFontDialog {
    Q_OBJECT
public:
    explicit CIC7000VYXDlg(QWidget* parent = nullptr);
    ~CIC7000VYXDlg() override;

    // The font of the floating windows (memory banks, PTT window, recorder, quick set, compact
    // window); empty face or size 0 means none chosen.
    QString otherFontFace;
    int otherFontSize = 0;
    // The caption: program title and version.
    QString captionText;

protected:
    bool OnInitDialog() override;
    int HelpContextId() const override { return 102; }
};
