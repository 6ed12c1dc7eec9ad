#pragma once
// CNoPort: the CAT link failed. Names the COM port and offers Setup, Exit and Work off line; the
// caller reads the choice after DoModal:
//
//     CNoPort dlg;
//     dlg.portNumber = comPort;      // 0 with a rig driver
//     dlg.showSetup = false;         // hides Setup (link test, Sync)
//     dlg.DoModal();
//     switch (dlg.choice) { case NOPORT_SETUP: ...; case NOPORT_OFFLINE: ...; default: exit }
//
// Escape and the close box count as Exit. Work off line asks first (message 175); No leaves the
// dialog open and the choice unchanged.
#include "controls/MyFontDialog.h"

class CNoPort : public CMyFontDialog {
    Q_OBJECT
public:
    enum Choice : int { None = 0, Exit = 1, Setup = 2, Offline = 3 };

    explicit CNoPort(QWidget* parent = nullptr);

    int portNumber = 0;
    int choice = None;
    bool showSetup = true;

    void OnWorkOffline();

protected:
    bool OnInitDialog() override;
    void OnOK() override;      // Setup
    void OnCancel() override;  // Exit, Escape, the close box
};
