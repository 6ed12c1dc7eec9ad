#pragma once
// CComSet: the COM port and driver settings. The operator chooses a serial port with its line
// settings, or a rig driver library of the Drivers folder, and can run the chosen driver's own
// setup. It works on the setup dialog's values: it reads them when it opens and writes them back
// at OK; the setup dialog stores them when it is itself confirmed.
//
// The same file holds the port callback through which the serial-port enumeration reports each
// port of the system.
#include "app/SerialEnum.h"
#include "controls/MyFontDialog.h"

#include <QString>

class CIC7000VYXSetup;

namespace vyx {
class MainDialogHost;
}

class CComSet : public CMyFontDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 242;
    CComSet();
    ~CComSet() override;

    // Set by the caller before DoModal.
    CIC7000VYXSetup* setupDialog = nullptr;
    vyx::MainDialogHost* mainDialog = nullptr;

    // Appends "%s - %s " (port name, friendly name, trailing blank) to the descriptions and the
    // port name to the names; the enumerator name is not used. Returns 1 (go on) for every port.
    static int AddPortCallback(void* context, const vyx::SerialPortInfo* info);

    // The key of the entry chosen in the list (port name or driver entry text).
    QString ChosenKey() const;

    bool OnCommand(int id, int code) override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void fillSerialPorts();
    void fillDrivers();
    void enableControls();
    void onDriverSetup();

};
