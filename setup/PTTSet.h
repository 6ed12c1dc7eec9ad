#pragma once
// CPTTSet: the settings of transmit keying: the Tune carrier (mode, power, seconds), the key
// that keys the rig while held, whether the PTT window stays in front, and the two clipboard
// texts that switch transmit on and off. Its OK writes the INI keys itself.
#include "controls/MyFontDialog.h"

#include <QString>

class CIni;
class CIC7000VYXSetup;

class CPTTSet : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 243;
    explicit CPTTSet(CIni& ini, QWidget* parent = nullptr);

    // Set by the caller before DoModal.
    // Opened from the setup dialog: OK copies the values into its PTT values as well.
    CIC7000VYXSetup* setupDialog = nullptr;  // none when the PTT window opens the dialog
    bool fromPttWindow = false;       // disables "Key PTT keep in front"
    bool driverMode = false;

    // The values, read at opening and taken from the controls at OK.
    QString tuneMode;
    unsigned tunePower = 20;
    QString pttCopyOn;
    QString pttCopyOff;
    int pttFront = 0;
    QString keyName;
    int tuneSeconds = 5;

    // The virtual-key code of keyName: NONE 0, CTRL 17, ALT GR 18, F11 122, F12 123, else 0.
    int GetPttKeyCode() const { return KeyCodeForName(keyName); }
    static int KeyCodeForName(const QString& name);
    // The key name of a code ("NONE" for any code not in the list).
    static QString KeyNameForCode(int code);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    CIni& ini_;
};
